// The Storage locations and Maintenance cards of the settings view.
#include "foundation/app_config.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pfadumschrift.hpp"
#include "game/game_control.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv::view_einstellungen {

using sprache::t;
using tk::rufen;
namespace sk = app_config::schluessel;

namespace {

// Reads a count from a job's result and hands 0 to ganzzahl::oder as the fallback, so the messages
// below can format a number without a check of their own.
long long zahl_von(const Json& j, std::string_view schluessel) {
  const Json& w = json_io::feld(j, schluessel);
  return ganzzahl::oder<long long>(w, 0);
}

}  // namespace

// Builds the four location rows with their folder buttons. The data, report and config paths are
// settled here, while the save game's place is looked up at the click from fakten_, which may
// still be empty now.
void Ansicht::karte_ablage() {
  auto karte = neue_karte(t("einstellungen.karte_ablage"));
  const std::string& in = karte.inhalt();
  const Json orte = pfade::umgebung();
  const auto ort = [&](const char* name) { return json_io::feldtext(orte, name); };
  // The environment's entry wins; an empty text falls back to the directory that pfade computes.
  // The same rule holds for the reports below.
  const fs::path daten = ort("daten").empty() ? pfade::daten_dir() : fs::path(ort("daten"));
  const fs::path berichte = ort("berichte").empty() ? pfade::berichte_dir() : fs::path(ort("berichte"));
  // The button's lambda holds its own copy of the path, because it runs long after this method's
  // locals are gone.
  w_ort_daten = wertzeile(in, t("einstellungen.ort_daten"), "", t("einstellungen.ort_daten_hinweis"),
                           {{t("einstellungen.ordner_oeffnen"), [this, daten] { oeffnen(daten); }}}, true, true);
  // Only the fourth argument, the full value, is set: value, note and tone stay as they are. The
  // label and the clipboard get the text from pfadumschrift, whereas the button opens the
  // untouched path.
  w_ort_daten->setzen({}, {}, {}, pfadumschrift::fuer_nutzer(daten.string()));
  w_ort_berichte = wertzeile(in, t("einstellungen.ort_berichte"), "", t("einstellungen.wird_gelesen"),
                              {{t("einstellungen.bericht_oeffnen"), [this] { bericht_oeffnen(); }},
                               {t("einstellungen.ordner_oeffnen"), [this, berichte] { oeffnen(berichte); }}},
                              true, true);
  w_ort_berichte->setzen({}, {}, {}, pfadumschrift::fuer_nutzer(berichte.string()));
  // fakten_ is read at the moment of the click, so the button follows the facts fetched later.
  // Until they exist it passes nullopt to oeffnen.
  w_ort_spielstand = wertzeile(in, t("einstellungen.spielstand"), t("einstellungen.wird_gesucht"),
                                t("einstellungen.ort_spielstand_hinweis"),
                                {{t("einstellungen.ordner_oeffnen"),
                                  [this] { oeffnen(fakten_ ? fakten_->spielstand : std::nullopt); }}},
                                true, true);
  w_ort_spielstand->setzen({}, {}, "matt");
  // The path the loaded configuration carries goes first; the default path serves only when that
  // one is empty.
  const fs::path konfigdatei = konfig_->pfad().empty() ? app_config::konfigpfad() : konfig_->pfad();
  w_ort_konfig = wertzeile(in, t("einstellungen.ort_konfig"), "", t("einstellungen.wird_gelesen"),
                            {{t("einstellungen.ordner_oeffnen"), [this, konfigdatei] { oeffnen(konfigdatei); }}},
                            true, true);
  w_ort_konfig->setzen({}, {}, {}, pfadumschrift::fuer_nutzer(konfigdatei.string()));
  const std::string hinweis = app_theme::beschriftung(in, t("einstellungen.pfad_klick"), "erklaertext", "tinte_matt");
  rufen({"pack", hinweis, "-side", "top", "-anchor", "w", "-pady", tk::Wort::liste({app_theme::abstand("klein"), 0})});
}

// Fills the optional rows that zeilenauftrag and sprites_neu later write to. emplace replaces a
// row from an earlier build, so anything running across a rebuild must fetch the row again from
// its member instead of keeping a reference.
void Ansicht::karte_wartung() {
  auto karte = neue_karte(t("einstellungen.karte_wartung"));
  const std::string& in = karte.inhalt();
  z_verlauf.emplace(in, t("einstellungen.verlauf_sichern"), t("einstellungen.wird_gelesen"),
                    t("einstellungen.jetzt_sichern"), [this] { verlauf_sichern(); });
  zeile(z_verlauf->pfad());
  z_bericht.emplace(in, t("einstellungen.bericht_neu"), t("einstellungen.wird_gelesen"),
                    t("einstellungen.neu_erzeugen"), [this] { bericht_erzeugen(); });
  zeile(z_bericht->pfad());
  z_sprites.emplace(in, t("einstellungen.bilder_neu"), t("einstellungen.bilder_neu_hinweis"),
                    t("einstellungen.neu_laden"), [this] { sprites_neu(); });
  zeile(z_sprites->pfad());
  trenner(in);
  z_reset.emplace(in, t("einstellungen.reset"), t("einstellungen.reset_hinweis"), t("einstellungen.zuruecksetzen"),
                  [this] { zuruecksetzen_fragen(); });
  zeile(z_reset->pfad());
}

void Ansicht::bericht_oeffnen() {
  // The report named in the facts is preferred; without facts, or without a report in them,
  // index.html in the report directory is tried.
  const fs::path ziel = fakten_ && fakten_->bericht ? *fakten_->bericht : pfade::berichte_dir() / "index.html";
  std::error_code ec;
  // The overload with an error code does not throw, so a path that cannot be queried is treated
  // like a missing report.
  if (!fs::is_regular_file(ziel, ec)) {
    melde(t("einstellungen.bericht_fehlt"), "warn");
    return;
  }
  // Without an opener in werkzeuge_ the default-made expected counts as success, and no error
  // message appears.
  const auto ok = werkzeuge_.datei_oeffnen ? werkzeuge_.datei_oeffnen(ziel) : std::expected<void, std::string>{};
  if (!ok) melde(t("einstellungen.bericht_oeffnen_fehler", {{"grund", ok.error()}}), "fehler");
}

// Runs one row's job: locks the button, shows the running text, does arbeit inside the job and
// passes the result back through zurueck, where the button is unlocked before fertig runs. The row
// comes as a pointer to member, so the callback finds whichever row the view holds by then.
void Ansicht::zeilenauftrag(std::optional<Aktionszeile> Ansicht::*zeile, const std::string& job,
                             const char* sperrtext, const char* laeuft_text, const char* knopftext,
                             std::function<Json()> arbeit, std::function<void(const Json&)> fertig) {
  if (!(this->*zeile)) return;
  (this->*zeile)->sperren(true, t(sperrtext));
  (this->*zeile)->melden(t(laeuft_text), "info");
  auto g = geteilt_;
  const bool gestartet = arbeiten(job, [this, g, zeile, knopftext, arbeit, fertig](std::stop_token) {
    Json ergebnis;
    try {
      // An exception becomes a result with the field "fehler". The way back is thus the same for
      // success and failure, the button is unlocked in both cases, and fertig has one place to
      // look for errors.
      ergebnis = arbeit();
    } catch (...) {
      ergebnis = {{"fehler", fehlertext()}};
    }
    // The row of the view as it is then: a language change may have rebuilt it.
    zurueck(g, [this, zeile, knopftext, fertig, ergebnis] {
      if (!(this->*zeile)) return;
      (this->*zeile)->sperren(false, t(knopftext));
      // fertig runs only after the row was found to exist, which is why the callers' lambdas may
      // use z_verlauf and z_bericht without checking them.
      fertig(ergebnis);
    });
  });
  // A job that did not start will send no callback, so the button has to be released here or it
  // would stay locked.
  if (!gestartet) (this->*zeile)->sperren(false, t(knopftext));
}

void Ansicht::verlauf_sichern() {
  zeilenauftrag(&Ansicht::z_verlauf, "verlauf", "einstellungen.sichert", "einstellungen.liest_spielstand",
                 "einstellungen.jetzt_sichern", werkzeuge_.verlauf_sichern, [this](const Json& bilanz) {
                   // An empty text means success; otherwise it is the reason, either from the tool
                   // itself or from an exception caught in zeilenauftrag.
                   const std::string fehler = json_io::feldtext(bilanz, "fehler");
                   if (!fehler.empty()) {
                     z_verlauf->melden(t("einstellungen.verlauf_fehler", {{"grund", fehler}}), "fehler");
                     melde(t("einstellungen.verlauf_nicht"), "fehler");
                     return;
                   }
                   const long long neu = zahl_von(bilanz, "neu");
                   // New entries colour the tally: neu = 3 gives the tone "gut", neu = 0 gives
                   // "matt", since nothing was added.
                   z_verlauf->melden(
                       t("einstellungen.verlauf_bilanz", {{"neu", app_theme::zahl(neu)},
                                                          {"bekannt", app_theme::zahl(zahl_von(bilanz, "bekannt"))},
                                                          {"gesamt", app_theme::zahl(zahl_von(bilanz, "gesamt"))}}),
                       neu > 0 ? "gut" : "matt");
                   melde(t("einstellungen.verlauf_melde", {{"neu", app_theme::zahl(neu)}}), "gut");
                   // The facts are fetched again after a success only; the error branch has
                   // returned before this.
                   fakten_holen();
                 });
}

void Ansicht::bericht_erzeugen() {
  zeilenauftrag(&Ansicht::z_bericht, "bericht", "einstellungen.erzeugt", "einstellungen.bericht_laeuft",
                 "einstellungen.neu_erzeugen", werkzeuge_.bericht_erzeugen, [this](const Json& ergebnis) {
                   const std::string fehler = json_io::feldtext(ergebnis, "fehler");
                   if (!fehler.empty()) {
                     z_bericht->melden(t("einstellungen.bericht_fehler", {{"grund", fehler}}), "fehler");
                     melde(t("einstellungen.bericht_nicht"), "fehler");
                     return;
                   }
                   const long long n = zahl_von(ergebnis, "anzahl");
                   // One has a sentence of its own; 0 and 5 both take the counted form.
                   z_bericht->melden(n == 1 ? t("einstellungen.bericht_geschrieben_eins")
                                            : t("einstellungen.bericht_geschrieben", {{"anzahl", app_theme::zahl(n)}}),
                                     "gut");
                   melde(t("einstellungen.bericht_fertig"), "gut");
                   fakten_holen();
                 });
}

// Works directly in the click instead of through zeilenauftrag, so the button is not locked and
// the row cannot be rebuilt in between.
void Ansicht::sprites_neu() {
  if (!z_sprites) return;
  if (!app_.sprites) {
    melde(t("einstellungen.kein_bildspeicher_melde"), "warn");
    z_sprites->melden(t("einstellungen.kein_bildspeicher"), "warn");
    return;
  }
  std::size_t n = 0;
  try {
    // The size is taken before the reload, because the message tells how many images were
    // discarded.
    n = app_.sprites->size();
    app_.sprites->reload();
  } catch (...) {
    z_sprites->melden(t("einstellungen.nicht_moeglich", {{"grund", fehlertext()}}), "fehler");
    melde(t("einstellungen.bilder_fehler"), "fehler");
    return;
  }
  z_sprites->melden(n == 1 ? t("einstellungen.bilder_verworfen_eins")
                           : t("einstellungen.bilder_verworfen", {{"anzahl", app_theme::zahl(static_cast<long long>(n))}}),
                    "gut");
  melde(t("einstellungen.bildspeicher_geleert"), "gut");
  fakten_holen();
}

void Ansicht::zuruecksetzen_fragen() {
  // The card answers through the callback: true from its confirm button, false from its cancel
  // button or Escape. Nothing is reset before that answer.
  rueckfragen.emplace_back(rahmen_, t("einstellungen.reset_frage"), t("einstellungen.reset_frage_text"),
                           t("einstellungen.zuruecksetzen"), t("einstellungen.abbrechen"),
                           [this](bool ja) { zuruecksetzen(ja); });
}

void Ansicht::zuruecksetzen(bool ja) {
  if (!ja) {
    melde(t("einstellungen.nichts_geaendert"), "info");
    return;
  }
  // Everything that shows or uses a setting hears the reset from the store (the overlay, the
  // footer, every view); the language is this view's own to switch.
  konfig_->zuruecksetzen();
  // The order matters: the defaults are in the store and saved before the language, the switches
  // and the advanced section are read from it again. Reading earlier would show the old settings.
  konfig_->speichern(true);
  const sprache::Ablage ablage = sprache::ablage_in(*konfig_);
  sprache::aus_konfiguration(&ablage);
  schalter_auffrischen();
  erweitert_zeigen(konfig_->lesen(sk::ANWENDUNG_ERWEITERTE_EINSTELLUNGEN), false);
  auto g = geteilt_;
  // The tool is copied so that the thread calls its own copy and does not reach into werkzeuge_.
  auto setzen = werkzeuge_.autostart_setzen;
  // Autostart is switched off by a call of its own in a thread, apart from the configuration
  // store. The closing success message below does not wait for it, so a warning about autostart
  // can arrive after that message.
  faden_starten("reset", [this, g, setzen](std::stop_token) {
    game_control::Autostartzustand z;
    try {
      z = setzen(false);
    } catch (...) {
      z = {};
      // The text is built inside the handler, while the exception is still at hand, and travels to
      // the callback by value.
      const std::string meldung = t("einstellungen.autostart_blieb", {{"grund", fehlertext()}});
      zurueck(g, [this, meldung] { melde(meldung, "warn"); });
    }
    zurueck(g, [this, z] {
      autostart_zeigen(z);
      // The known facts get the new state at once, so they do not hold the old one while
      // fakten_holen fetches them afresh.
      if (fakten_) fakten_->autostart = z;
      fakten_holen();
    });
  });
  melde(t("einstellungen.reset_fertig"), "gut");
}

}  // namespace qv::view_einstellungen
