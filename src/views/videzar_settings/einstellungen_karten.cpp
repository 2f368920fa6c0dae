// The Data, Game and Application cards of the settings view.
#include <iostream>

#include "exchange/ausfuhr.hpp"
#include "foundation/app_config.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "foundation/spielfakten.hpp"
#include "game/game_control.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;
using tk::rufen;

// ------------------------------------------------------------------ Data card

std::string Ansicht::_einsenden_erklaerung(bool an) {
  if (an) return t("einstellungen.einsenden_an", {{"ziel", werkzeuge_.einsende_host}});
  return t("einstellungen.einsenden_hinweis");
}

std::string Ansicht::_eingesendet_text() {
  try {
    const Json stand = werkzeuge_.einsende_stand ? werkzeuge_.einsende_stand() : Json::object();
    const auto zahl = [&](const char* feld) {
      const Json& w = json_io::feld(stand, feld);
      return ganzzahl::oder<long long>(w, 0);
    };
    const long long gesendet = zahl("gesendet"), offen = zahl("offen");
    if (gesendet == 0 && offen == 0) return t("einstellungen.eingesendet_nie");
    return t("einstellungen.eingesendet_wert", {{"gesendet", gesendet}, {"offen", offen}});
  } catch (...) {
    return t("einstellungen.eingesendet_nie");
  }
}

void Ansicht::_karte_daten() {
  auto karte = _neue_karte(t("einstellungen.karte_daten"));
  const std::string& in = karte.inhalt();
  w_bestand = _wertzeile(in, t("einstellungen.bestand"), t("einstellungen.wird_gelesen"),
                         t("einstellungen.bestand_hinweis"), {}, false, false);
  w_bestand->setzen({}, {}, "matt");
  _trenner(in);
  s_mitschnitt.emplace(in, t("einstellungen.mitschnitt"), json_io::wahr(konfig_->get("daten.mitschnitt")),
                       t("einstellungen.mitschnitt_hinweis"),
                       [this](bool an) { _einstellen("daten.mitschnitt", an); });
  _zeile(s_mitschnitt->pfad());
  auto absatz = _absatz(in, t("einstellungen.mitschnitt_absatz"), "text", "tinte_matt", 8);
  rufen({"pack", absatz.pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0}), "-pady",
         tk::Wort::liste({0, 8})});
  _trenner(in);
  const bool einsenden = json_io::wahr(konfig_->get("daten.einsenden"));
  s_einsenden.emplace(in, t("einstellungen.einsenden"), einsenden, _einsenden_erklaerung(einsenden),
                      [this](bool an) { _einsenden_umschalten(an); });
  _zeile(s_einsenden->pfad());
  auto absatz2 = _absatz(in, t("einstellungen.einsenden_absatz", {{"ziel", werkzeuge_.einsende_host}}), "text", "tinte_matt", 8);
  rufen({"pack", absatz2.pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0}), "-pady",
         tk::Wort::liste({0, 8})});
  w_eingesendet = _wertzeile(in, t("einstellungen.eingesendet"), _eingesendet_text(), "",
                             {{t("einstellungen.eingesendet_zeigen"), [this] { _eingesendet_zeigen(); }}}, false, false);
  w_eingesendet->setzen({}, {}, "matt");
}

void Ansicht::_einsenden_umschalten(bool an) {
  _einstellen("daten.einsenden", an);
  try {
    if (s_einsenden) s_einsenden->erklaerung_setzen(_einsenden_erklaerung(an));
    if (w_eingesendet) w_eingesendet->setzen(_eingesendet_text(), {}, "matt");
  } catch (const std::exception&) {
  }
  if (!an) return;
  if (w_eingesendet) w_eingesendet->setzen(t("einstellungen.eingesendet_laeuft"), {}, "matt");
  auto senden = werkzeuge_.senden;
  const auto fertig = [this](Sendeergebnis e) {
    if (w_eingesendet) w_eingesendet->setzen(_eingesendet_text(), {}, "matt");
    if (e.anzahl > 0)
      _melde(t("einstellungen.eingesendet_jetzt", {{"anzahl", e.anzahl}}), "gut");
    else if (!e.grund.empty() && e.grund != einsenden::NICHTS_OFFEN && e.grund != einsenden::KEINE_EINWILLIGUNG)
      _melde(t("einstellungen.eingesendet_fehler", {{"grund", e.grund}}), "warn");
  };
  auto g = geteilt_;
  _arbeiten("einsenden", [g, senden, fertig](std::stop_token) {
    Sendeergebnis e;
    try {
      e = senden_schleife(senden);
    } catch (...) {
      // Handed back like any other reason: the row must not keep "Sende …".
      e.grund = fehlertext();
    }
    zurueck(g, [fertig, e] { fertig(e); });
  });
}

void Ansicht::_eingesendet_zeigen() {
  try {
    const fs::path ziel = ausfuhr::zielpfad();
    std::error_code ec;
    if (!fs::is_regular_file(ziel, ec)) ausfuhr::schreiben();
    _oeffnen(ziel);
  } catch (...) {
    _melde(fehlertext(), "warn");
  }
}

// ------------------------------------------------------------------ Game card

Knoepfe Ansicht::_spielordner_knoepfe(const std::optional<std::string>& quelle) {
  Knoepfe k;
  if (quelle == "hand") k.emplace_back(t("einstellungen.automatik"), [this] { _spielordner_automatik(); });
  k.emplace_back(t("einstellungen.waehlen"), [this] { _spielordner_waehlen(); });
  k.emplace_back(t("einstellungen.oeffnen"), [this] { _oeffnen(_fakten ? _fakten->spielordner : std::nullopt); });
  return k;
}

void Ansicht::_karte_spiel() {
  auto karte = _neue_karte(t("einstellungen.karte_spiel"));
  const std::string& in = karte.inhalt();
  w_spielordner = _wertzeile(in, t("einstellungen.spielordner"), t("einstellungen.wird_gesucht"), "",
                             _spielordner_knoepfe(), true, true);
  w_spielordner->setzen({}, {}, "matt");
  w_spielstand = _wertzeile(in, t("einstellungen.spielstand"), t("einstellungen.wird_gesucht"), "",
                            {{t("einstellungen.zeigen"), [this] { _oeffnen(_fakten ? _fakten->spielstand : std::nullopt); }}},
                            true, true);
  w_spielstand->setzen({}, {}, "matt");
  w_steam = _wertzeile(in, t("einstellungen.start_steam"), t("einstellungen.immer"),
                       t("einstellungen.start_steam_hinweis"), {}, false, false);
  w_appid = _wertzeile(in, t("einstellungen.appid"), steam_appid(konfig_->get("spiel.appid")), spielfakten::NAME,
                       {{t("einstellungen.steam_ansehen"), [this] { _steam_seite(); }}}, true, false);
  _trenner(in);
  s_mitstarten.emplace(in, t("einstellungen.mitstarten"), json_io::wahr(konfig_->get("spiel.mitstarten")),
                       t("einstellungen.mitstarten_hinweis"), [this](bool an) { _einstellen("spiel.mitstarten", an); });
  _zeile(s_mitstarten->pfad());
  s_mitbeenden.emplace(in, t("einstellungen.mitbeenden"), json_io::wahr(konfig_->get("spiel.mit_spiel_beenden")),
                       t("einstellungen.mitbeenden_hinweis"),
                       [this](bool an) { _einstellen("spiel.mit_spiel_beenden", an); });
  _zeile(s_mitbeenden->pfad());
}

void Ansicht::_spielordner_waehlen() {
  if (!werkzeuge_.ordner_waehlen) return;
  fs::path start = _fakten && _fakten->spielordner ? *_fakten->spielordner : app_config::programmordner();
  const auto gewaehlt = werkzeuge_.ordner_waehlen(_fenster(), t("einstellungen.ordner_dialog"), start);
  if (!gewaehlt) return;
  std::error_code ec;
  if (!fs::is_regular_file(*gewaehlt / game_control::EXE_NAME, ec)) {
    _melde(t("einstellungen.keine_exe", {{"exe", game_control::EXE_NAME}}), "warn");
    if (w_spielordner)
      w_spielordner->setzen({}, t("einstellungen.keine_exe_zusatz",
                                  {{"ordner", pfad_kurz(gewaehlt->string(), 40)}, {"exe", game_control::EXE_NAME}}));
    return;
  }
  _einstellen("spiel.pfad", gewaehlt->string());
  _fakten_holen();
}

void Ansicht::_spielordner_automatik() {
  _einstellen("spiel.pfad", nullptr, true);
  _melde(t("einstellungen.ordner_automatik"), "gut");
  _fakten_holen();
}

void Ansicht::_steam_seite() { _netz_oeffnen(steam_seite(konfig_->get("spiel.appid"))); }

// ----------------------------------------------------------- Application card

std::optional<std::function<void(const std::string&)>> Ansicht::_sprachhaken() const {
  if (app_.sprache_gewechselt) return app_.sprache_gewechselt;
  return std::nullopt;
}

void Ansicht::_karte_anwendung() {
  auto karte = _neue_karte(t("einstellungen.karte_anwendung"));
  const std::string& in = karte.inhalt();
  const std::string aktiv = sprache::aktuelle_sprache();
  std::string name = aktiv;
  Knoepfe knoepfe;
  for (const auto& s : sprache::verfuegbare_sprachen()) {
    if (s.code == aktiv) {
      name = std::string(s.name);
      continue;
    }
    const std::string code(s.code);
    knoepfe.emplace_back(t("einstellungen.sprache_wechseln", {{"name", std::string(s.name)}}),
                         [this, code] { _sprache_umschalten(code, true); });
  }
  w_sprache = _wertzeile(in, t("einstellungen.sprache"), name, t("einstellungen.sprache_hinweis"), std::move(knoepfe),
                         false, false);
  a_sprache = _absatz(in, t(_sprachhaken() ? "einstellungen.sprache_sofort" : "einstellungen.sprache_teilweise"),
                      "erklaertext", "tinte_matt", 8);
  rufen({"pack", a_sprache->pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0})});
  a_sprachluecke = _absatz(in, t("einstellungen.wird_gelesen"), "erklaertext", "tinte_matt", 8);
  rufen({"pack", a_sprachluecke->pfad(), "-side", "top", "-fill", "x", "-padx", tk::Wort::liste({8, 0}), "-pady",
         tk::Wort::liste({app_theme::abstand("winzig"), 0})});
  _trenner(in);
  s_autostart.emplace(in, t("einstellungen.autostart"), false, t("einstellungen.wird_gelesen"),
                      [this](bool an) { _autostart_gewuenscht(an); });
  _zeile(s_autostart->pfad());
  s_minimiert.emplace(in, t("einstellungen.minimiert"), json_io::wahr(konfig_->get("anwendung.minimiert_starten")),
                      t("einstellungen.minimiert_hinweis"),
                      [this](bool an) { _einstellen("anwendung.minimiert_starten", an); });
  _zeile(s_minimiert->pfad());
}

void Ansicht::_sprache_umschalten(const std::string& code, bool speichern) {
  if (code == sprache::aktuelle_sprache()) return;
  const std::string neu = sprache::sprache_setzen(code);
  if (speichern) konfig_->set(sprache::KONFIG_PFAD, neu);
  std::string name = neu;
  for (const auto& s : sprache::verfuegbare_sprachen())
    if (s.code == neu) name = std::string(s.name);
  _melde(t("einstellungen.sprache_gesetzt", {{"name", name}}), "gut");
  if (auto haken = _sprachhaken()) {
    try {
      (*haken)(neu);
    } catch (...) {
      std::cerr << "[einstellungen] sprache_gewechselt scheiterte: " << tk::ausnahme_text(std::current_exception())
                << std::endl;
    }
  }
}

void Ansicht::_autostart_zeigen(const game_control::Autostartzustand& zustand) {
  if (!s_autostart) return;
  s_autostart->setzen(zustand.wirklich_aktiv);
  std::string text, farbe = "tinte_matt";
  if (zustand.eingetragen && zustand.freigegeben == false) {
    text = t("einstellungen.autostart_blockiert");
    farbe = "situativ";
  } else if (zustand.wirklich_aktiv) {
    text = t("einstellungen.autostart_an");
  } else {
    text = t("einstellungen.autostart_aus");
  }
  s_autostart->erklaerung_setzen(text);
  rufen({s_autostart->erklaerung_label(), "configure", "-foreground", app_theme::farbe(farbe)});
}

void Ansicht::_autostart_gewuenscht(bool an) {
  {
    std::lock_guard l(geteilt_->m);
    if (geteilt_->laeuft.contains("autostart")) {
      if (s_autostart) s_autostart->setzen(!an);
      return;
    }
    geteilt_->laeuft.insert("autostart");
  }
  if (s_autostart) {
    s_autostart->schalter_sperren(true);
    s_autostart->erklaerung_setzen(t("einstellungen.autostart_setzt"));
    rufen({s_autostart->erklaerung_label(), "configure", "-foreground", app_theme::farbe("kerze")});
  }
  auto g = geteilt_;
  auto setzen = werkzeuge_.autostart_setzen;
  _faden_starten("autostart", [this, g, setzen, an](std::stop_token) {
    game_control::Autostartzustand z;
    std::string meldung;
    try {
      z = setzen(an);
    } catch (...) {
      z = {};
      meldung = t("einstellungen.registry_fehler", {{"grund", fehlertext()}});
    }
    {
      std::lock_guard l(g->m);
      g->laeuft.erase("autostart");
    }
    zurueck(g, [this, z, an, meldung] { _autostart_fertig(z, an, meldung); });
  });
}

void Ansicht::_autostart_fertig(const game_control::Autostartzustand& zustand, bool gewuenscht,
                                const std::string& meldung) {
  if (!lebt()) return;
  if (s_autostart) s_autostart->schalter_sperren(false);
  _autostart_zeigen(zustand);
  if (_fakten) _fakten->autostart = zustand;
  konfig_->set("anwendung.autostart", zustand.wirklich_aktiv);
  if (!meldung.empty())
    _melde(meldung, "fehler");
  else if (zustand.wirklich_aktiv == gewuenscht)
    _melde(t(gewuenscht ? "einstellungen.autostart_meldung_an" : "einstellungen.autostart_meldung_aus"), "gut");
  else
    _melde(t("einstellungen.autostart_fehler"), "fehler");
}

}  // namespace qv::view_einstellungen
