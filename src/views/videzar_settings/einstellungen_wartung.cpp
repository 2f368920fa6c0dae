// The Storage locations and Maintenance cards of the settings view.
#include "foundation/app_config.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "game/game_control.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;
using tk::rufen;

namespace {

std::string text_von(const Json& j, std::string_view schluessel) {
  const Json& w = json_io::feld(j, schluessel);
  return w.is_string() ? w.get<std::string>() : std::string();
}

long long zahl_von(const Json& j, std::string_view schluessel) {
  const Json& w = json_io::feld(j, schluessel);
  return ganzzahl::oder<long long>(w, 0);
}

}  // namespace

void Ansicht::_karte_ablage() {
  auto karte = _neue_karte(t("einstellungen.karte_ablage"));
  const std::string& in = karte.inhalt();
  const Json orte = pfade::umgebung();
  const auto ort = [&](const char* name) {
    const Json& w = json_io::feld(orte, name);
    return w.is_string() ? w.get<std::string>() : std::string();
  };
  const fs::path daten = ort("daten").empty() ? pfade::daten_dir() : fs::path(ort("daten"));
  const fs::path berichte = ort("berichte").empty() ? pfade::berichte_dir() : fs::path(ort("berichte"));
  w_ort_daten = _wertzeile(in, t("einstellungen.ort_daten"), "", t("einstellungen.ort_daten_hinweis"),
                           {{t("einstellungen.ordner_oeffnen"), [this, daten] { _oeffnen(daten); }}}, true, true);
  w_ort_daten->setzen({}, {}, {}, daten.string());
  w_ort_berichte = _wertzeile(in, t("einstellungen.ort_berichte"), "", t("einstellungen.wird_gelesen"),
                              {{t("einstellungen.bericht_oeffnen"), [this] { _bericht_oeffnen(); }},
                               {t("einstellungen.ordner_oeffnen"), [this, berichte] { _oeffnen(berichte); }}},
                              true, true);
  w_ort_berichte->setzen({}, {}, {}, berichte.string());
  w_ort_spielstand = _wertzeile(in, t("einstellungen.spielstand"), t("einstellungen.wird_gesucht"),
                                t("einstellungen.ort_spielstand_hinweis"),
                                {{t("einstellungen.ordner_oeffnen"),
                                  [this] { _oeffnen(_fakten ? _fakten->spielstand : std::nullopt); }}},
                                true, true);
  w_ort_spielstand->setzen({}, {}, "matt");
  const fs::path konfigdatei = konfig_->pfad().empty() ? app_config::konfigpfad() : konfig_->pfad();
  w_ort_konfig = _wertzeile(in, t("einstellungen.ort_konfig"), "", t("einstellungen.wird_gelesen"),
                            {{t("einstellungen.ordner_oeffnen"), [this, konfigdatei] { _oeffnen(konfigdatei); }}},
                            true, true);
  w_ort_konfig->setzen({}, {}, {}, konfigdatei.string());
  const std::string hinweis = app_theme::beschriftung(in, t("einstellungen.pfad_klick"), "erklaertext", "tinte_matt");
  rufen({"pack", hinweis, "-side", "top", "-anchor", "w", "-pady", tk::Wort::liste({app_theme::abstand("klein"), 0})});
}

void Ansicht::_karte_wartung() {
  auto karte = _neue_karte(t("einstellungen.karte_wartung"));
  const std::string& in = karte.inhalt();
  z_verlauf.emplace(in, t("einstellungen.verlauf_sichern"), t("einstellungen.wird_gelesen"),
                    t("einstellungen.jetzt_sichern"), [this] { _verlauf_sichern(); });
  _zeile(z_verlauf->pfad());
  z_bericht.emplace(in, t("einstellungen.bericht_neu"), t("einstellungen.wird_gelesen"),
                    t("einstellungen.neu_erzeugen"), [this] { _bericht_erzeugen(); });
  _zeile(z_bericht->pfad());
  z_sprites.emplace(in, t("einstellungen.bilder_neu"), t("einstellungen.bilder_neu_hinweis"),
                    t("einstellungen.neu_laden"), [this] { _sprites_neu(); });
  _zeile(z_sprites->pfad());
  _trenner(in);
  z_reset.emplace(in, t("einstellungen.reset"), t("einstellungen.reset_hinweis"), t("einstellungen.zuruecksetzen"),
                  [this] { _zuruecksetzen_fragen(); });
  _zeile(z_reset->pfad());
}

void Ansicht::_bericht_oeffnen() {
  const fs::path ziel = _fakten && _fakten->bericht ? *_fakten->bericht : pfade::berichte_dir() / "index.html";
  std::error_code ec;
  if (!fs::is_regular_file(ziel, ec)) {
    _melde(t("einstellungen.bericht_fehlt"), "warn");
    return;
  }
  const auto ok = werkzeuge_.datei_oeffnen ? werkzeuge_.datei_oeffnen(ziel) : std::expected<void, std::string>{};
  if (!ok) _melde(t("einstellungen.bericht_oeffnen_fehler", {{"grund", ok.error()}}), "fehler");
}

void Ansicht::_zeilenauftrag(std::optional<Aktionszeile> Ansicht::*zeile, const std::string& job,
                             const char* sperrtext, const char* laeuft_text, const char* knopftext,
                             std::function<Json()> arbeit, std::function<void(const Json&)> fertig) {
  if (!(this->*zeile)) return;
  (this->*zeile)->sperren(true, t(sperrtext));
  (this->*zeile)->melden(t(laeuft_text), "info");
  auto g = geteilt_;
  const bool gestartet = _arbeiten(job, [this, g, zeile, knopftext, arbeit, fertig](std::stop_token) {
    Json ergebnis;
    try {
      ergebnis = arbeit();
    } catch (...) {
      ergebnis = {{"fehler", fehlertext()}};
    }
    // The row of the view as it is then: a language change may have rebuilt it.
    zurueck(g, [this, zeile, knopftext, fertig, ergebnis] {
      if (!(this->*zeile)) return;
      (this->*zeile)->sperren(false, t(knopftext));
      fertig(ergebnis);
    });
  });
  if (!gestartet) (this->*zeile)->sperren(false, t(knopftext));
}

void Ansicht::_verlauf_sichern() {
  _zeilenauftrag(&Ansicht::z_verlauf, "verlauf", "einstellungen.sichert", "einstellungen.liest_spielstand",
                 "einstellungen.jetzt_sichern", werkzeuge_.verlauf_sichern, [this](const Json& bilanz) {
                   const std::string fehler = text_von(bilanz, "fehler");
                   if (!fehler.empty()) {
                     z_verlauf->melden(t("einstellungen.verlauf_fehler", {{"grund", fehler}}), "fehler");
                     _melde(t("einstellungen.verlauf_nicht"), "fehler");
                     return;
                   }
                   const long long neu = zahl_von(bilanz, "neu");
                   z_verlauf->melden(
                       t("einstellungen.verlauf_bilanz", {{"neu", app_theme::zahl(neu)},
                                                          {"bekannt", app_theme::zahl(zahl_von(bilanz, "bekannt"))},
                                                          {"gesamt", app_theme::zahl(zahl_von(bilanz, "gesamt"))}}),
                       neu > 0 ? "gut" : "matt");
                   _melde(t("einstellungen.verlauf_melde", {{"neu", app_theme::zahl(neu)}}), "gut");
                   _fakten_holen();
                 });
}

void Ansicht::_bericht_erzeugen() {
  _zeilenauftrag(&Ansicht::z_bericht, "bericht", "einstellungen.erzeugt", "einstellungen.bericht_laeuft",
                 "einstellungen.neu_erzeugen", werkzeuge_.bericht_erzeugen, [this](const Json& ergebnis) {
                   const std::string fehler = text_von(ergebnis, "fehler");
                   if (!fehler.empty()) {
                     z_bericht->melden(t("einstellungen.bericht_fehler", {{"grund", fehler}}), "fehler");
                     _melde(t("einstellungen.bericht_nicht"), "fehler");
                     return;
                   }
                   const long long n = zahl_von(ergebnis, "anzahl");
                   z_bericht->melden(n == 1 ? t("einstellungen.bericht_geschrieben_eins")
                                            : t("einstellungen.bericht_geschrieben", {{"anzahl", app_theme::zahl(n)}}),
                                     "gut");
                   _melde(t("einstellungen.bericht_fertig"), "gut");
                   _fakten_holen();
                 });
}

void Ansicht::_sprites_neu() {
  if (!z_sprites) return;
  if (!app_.sprites) {
    _melde(t("einstellungen.kein_bildspeicher_melde"), "warn");
    z_sprites->melden(t("einstellungen.kein_bildspeicher"), "warn");
    return;
  }
  std::size_t n = 0;
  try {
    n = app_.sprites->size();
    app_.sprites->reload();
  } catch (...) {
    z_sprites->melden(t("einstellungen.nicht_moeglich", {{"grund", fehlertext()}}), "fehler");
    _melde(t("einstellungen.bilder_fehler"), "fehler");
    return;
  }
  z_sprites->melden(n == 1 ? t("einstellungen.bilder_verworfen_eins")
                           : t("einstellungen.bilder_verworfen", {{"anzahl", app_theme::zahl(static_cast<long long>(n))}}),
                    "gut");
  _melde(t("einstellungen.bildspeicher_geleert"), "gut");
  _fakten_holen();
}

void Ansicht::_zuruecksetzen_fragen() {
  rueckfragen.emplace_back(rahmen_, t("einstellungen.reset_frage"), t("einstellungen.reset_frage_text"),
                           t("einstellungen.zuruecksetzen"), t("einstellungen.abbrechen"),
                           [this](bool ja) { _zuruecksetzen(ja); });
}

void Ansicht::_zuruecksetzen(bool ja) {
  if (!ja) {
    _melde(t("einstellungen.nichts_geaendert"), "info");
    return;
  }
  konfig_->zuruecksetzen();
  konfig_->speichern(true);
  const sprache::Ablage ablage{
      [this](std::string_view pfad, const Json& rueckfall) { return konfig_->get(pfad, rueckfall); },
      [this](std::string_view pfad, const Json& wert) { return konfig_->set(pfad, wert); }};
  sprache::aus_konfiguration(&ablage);
  _schalter_auffrischen();
  _erweitert_zeigen(json_io::wahr(konfig_->get("anwendung.erweiterte_einstellungen")), false);
  auto g = geteilt_;
  auto setzen = werkzeuge_.autostart_setzen;
  _faden_starten("reset", [this, g, setzen](std::stop_token) {
    game_control::Autostartzustand z;
    try {
      z = setzen(false);
    } catch (...) {
      z = {};
      const std::string meldung = t("einstellungen.autostart_blieb", {{"grund", fehlertext()}});
      zurueck(g, [this, meldung] { _melde(meldung, "warn"); });
    }
    zurueck(g, [this, z] {
      _autostart_zeigen(z);
      if (_fakten) _fakten->autostart = z;
      _fakten_holen();
    });
  });
  _melde(t("einstellungen.reset_fertig"), "gut");
}

}  // namespace qv::view_einstellungen
