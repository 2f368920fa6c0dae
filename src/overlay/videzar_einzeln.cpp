/*
 * Runs the overlay as a program of its own, from the command line to the ordered end. main reads
 * the switches, sets up the data, builds the app and its window, starts the worker, the save
 * watcher and the resend thread, and then stays in the window's event loop. Status texts of the
 * app and of the watcher pass through one Statushalter, which lets a warning stand for a while
 * against ordinary messages. The threads use the app, the window and the display by reference or
 * raw pointer, so they have to end before those are taken down.
 */
#include "overlay/videzar_einzeln.hpp"

#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "evaluation/eigene_builds.hpp"
#include "exchange/ausfuhr.hpp"
#include "exchange/einsenden.hpp"
#include "exchange/http.hpp"
#include "foundation/app_config.hpp"
#include "foundation/faeden.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/kommandozeile.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "foundation/sprache.hpp"
#include "foundation/version.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"
#include "overlay/videzar_fenster.hpp"
#include "platform/bildcodec.hpp"
#include "tk/tk.hpp"
#include "tk/uebergabe.hpp"
#include "tk/unterbrechung.hpp"

namespace qv::videzar_einzeln {

namespace {

using sprache::t;

// The defaults describe a call without switches. interval and replay stay empty when not given,
// which lets main tell that apart from a value and fall back to the stored rate or the live
// screen.
struct Schalter {
  std::optional<double> interval;
  bool no_savewatch = false;
  bool no_update = false;
  bool no_rovaz = false;
  double seconds = 0.0;
  bool verbose = false;
  bool mitschnitt = false;
  bool bericht = false;
  std::optional<std::string> replay;
};

// A returned value is the exit code main ends with at once; nullopt means go on with the filled s.
std::optional<int> schalter_lesen(const std::vector<std::string>& argumente, Schalter& s) {
  CLI::App cli{std::string(version::PRODUKT), "videzar"};
  kommandozeile::zahlenbereich(cli.add_option("--interval", s.interval, t("befehlszeile.videzar.interval")),
                               INTERVAL_MIN, INTERVAL_MAX);
  cli.add_flag("--no-savewatch", s.no_savewatch, t("befehlszeile.videzar.no_savewatch"));
  // Accepted for old calls; it changes nothing, since this entry syncs no data.
  cli.add_flag("--no-update", s.no_update, t("befehlszeile.videzar.no_update"));
  cli.add_flag("--no-rovaz", s.no_rovaz, t("befehlszeile.videzar.no_rovaz"));
  kommandozeile::sekunden(cli.add_option("--seconds", s.seconds, t("befehlszeile.videzar.seconds")));
  cli.add_flag("--verbose", s.verbose, t("befehlszeile.videzar.verbose"));
  cli.add_flag("--mitschnitt", s.mitschnitt, t("befehlszeile.videzar.mitschnitt"));
  cli.add_flag("--bericht", s.bericht, t("befehlszeile.videzar.bericht"));
  cli.add_option("--replay", s.replay, t("befehlszeile.videzar.replay"))->type_name("PNG");
  return kommandozeile::parsen(cli, argumente, "videzar");
}

// The summary line appears only when files were created or renewed or pictures added; a start that
// merely kept files prints none. Notes and warnings are printed either way.
void saat_melden() {
  const auto b = pfade::bereit();
  if (!b.gesaet.empty() || !b.erneuert.empty() || b.sprites != 0) {
    std::cout << fmt::format("  Daten eingerichtet: {} Dateien angelegt, {} erneuert, {} behalten, {} Bilder ergaenzt -> {}",
                             b.gesaet.size(), b.erneuert.size(), b.behalten.size(), b.sprites,
                             pfade::daten_dir().string())
              << std::endl;
  }
  for (const auto& g : b.gesichert) std::cout << "  HINWEIS beim Einrichten der Daten: " << g << std::endl;
  for (const auto& f : b.fehler) std::cout << "  WARNUNG beim Einrichten der Daten: " << f << std::endl;
}

// The report in one console line, its rows only counted (--bericht).
void bericht_zeigen(const videzar::Taktbericht& bericht) {
  std::cout << videzar::konsolenzeile("takt", videzar::konsolensatz(bericht).dump()) << std::endl;
}

// An empty pointer means no watcher is running; main tests for it before stopping.
struct Waechter {
  std::unique_ptr<game_control::SpielstandBeobachter> beobachter;
};

// Started on the main thread before the event loop runs; its texts appear once it runs.
// A sync that fails or is refused (the archive's brake) reaches the user as a warning.
Waechter savewatch_starten(videzar::VidezarApp& app, Statushalter& anzeige) {
  Waechter w;
  try {
    w.beobachter = std::make_unique<game_control::SpielstandBeobachter>();
    // Both handlers are set before starten, so no event can arrive without one. They hold app and
    // anzeige by reference, so the watcher has to be stopped before main lets go of either.
    w.beobachter->beim_neuen_durchgang(
        [&app](const Json& run) { rundenende(app, history_archive::Archivlauf::aus(run)); });
    w.beobachter->beim_fehler([&anzeige](const game_control::Stoerung& stoerung) {
      waechter_warnen(anzeige, t("lauf.waechter_meldung", {{"fehler", stoerung.grund.text()}}));
    });
    // Without a save to watch the overlay still runs: the watcher is dropped and the user only
    // gets a warning. The catch below treats an exception the same way.
    if (!w.beobachter->starten(true)) {
      w.beobachter.reset();
      waechter_warnen(anzeige, t("lauf.spielstand_fehlt"));
    }
  } catch (const std::exception& e) {
    w.beobachter.reset();
    waechter_warnen(anzeige, t("lauf.waechter_fehler", {{"fehler", std::string(e.what())}}));
  }
  return w;
}

}  // namespace

Statushalter::Statushalter(std::shared_ptr<videzar::Anzeige> innen, Uhr uhr)
    : innen_(std::move(innen)), uhr_(std::move(uhr)) {}

// A clock passed to the constructor replaces the steady clock, so the holding time can be driven
// from outside; an empty one falls back to the real time.
std::chrono::steady_clock::time_point Statushalter::jetzt() const {
  return uhr_ ? uhr_() : std::chrono::steady_clock::now();
}

void Statushalter::show_results(std::vector<ergebniszeilen::Ergebniszeile> zeilen) {
  innen_->show_results(std::move(zeilen));
}
void Statushalter::show_rovaz(turmstreifen::Turminfo info) { innen_->show_rovaz(std::move(info)); }
std::optional<std::string> Statushalter::current_build() const { return innen_->current_build(); }
bool Statushalter::closed() const { return innen_->closed(); }

// A status that arrives while a warning stands is dropped, not queued. With a warning held until
// second 30, a text at 29 is lost and one at exactly 30 passes and clears the hold. The lock ends
// before the inner display is called, so that call never runs under the mutex.
void Statushalter::set_status(std::string text, std::string ton) {
  {
    std::lock_guard sperre(mutex_);
    if (steht_bis_ && jetzt() < *steht_bis_) return;
    steht_bis_.reset();
  }
  innen_->set_status(std::move(text), std::move(ton));
}

// A warning is not held back by an earlier one; it replaces the text and restarts the holding
// time. The deadline is set before the text is shown, so a status arriving in between is already
// refused.
void Statushalter::warnen(std::string text) {
  {
    std::lock_guard sperre(mutex_);
    steht_bis_ = jetzt() + WARNUNG_STEHT;
  }
  innen_->set_status(std::move(text), "warn");
}

// The console gets the text in every case, the window only while it is open.
void waechter_warnen(Statushalter& anzeige, const std::string& text) {
  std::cout << videzar::konsolenzeile("warn", text) << std::endl;
  if (!anzeige.closed()) anzeige.warnen(text);
}

// An unreadable setting does not stop the start: the default of the same key takes its place.
double gespeicherter_takt() {
  constexpr auto takt = app_config::schluessel::VIDEZAR_TAKTRATE_S;
  try {
    return app_config::konfiguration().lesen(takt);
  } catch (...) {
    return app_config::vorgabe(takt);
  }
}

// Called by the save watcher for a new run. Each step has its own try block, so a failed export or
// submission does not keep the later steps from running.
void rundenende(videzar::VidezarApp& app, const history_archive::Archivlauf& run) {
  const std::string wort = app_theme::ergebnis_wort(run.ergebnis_anzeige());
  try {
    // The app may have no shop memory, hence the null test.
    if (auto* g = app.gedaechtnis()) g->vergessen();
  } catch (...) {
  }
  try {
    ausfuhr::schreiben();
  } catch (const std::exception& e) {
    std::cerr << "Ausfuhr nicht geschrieben: " << e.what() << std::endl;
  }
  try {
    const auto bilanz = einsenden::senden();
    if (bilanz.angenommen > 0) app.say(t("lauf.eingesendet", {{"anzahl", bilanz.angenommen}}), "ok");
    if (bilanz.grund == http::ABGEBROCHEN) std::cout << einsenden::ABGEBROCHEN_HINWEIS << std::endl;
  } catch (...) {
  }
  try {
    history_archive::beratung_zuruecksetzen();
  } catch (...) {
  }
  // Comes last, so it follows the message about submitted runs.
  app.say(t("lauf.durchgang_gesichert", {{"ergebnis", wort}, {"tag", app_theme::zahl(run.ganzer_tag())}}), "ok");
}

// Sends in batches, at most NACHSENDEN_HOECHSTENS of them. The stop request is looked at only
// between batches, so a submission under way is finished first and can delay the end.
void nachsenden(videzar::VidezarApp& app, const std::stop_token& halt) {
  try {
    for (int i = 0; i < NACHSENDEN_HOECHSTENS; ++i) {
      if (halt.stop_requested()) return;
      const auto bilanz = einsenden::senden();
      if (bilanz.grund == http::ABGEBROCHEN) std::cout << einsenden::ABGEBROCHEN_HINWEIS << std::endl;
      // An empty batch means nothing is left, and a given reason means going on is pointless for
      // now; both end the loop.
      if (bilanz.gesendet == 0 || !bilanz.grund.empty()) return;
      if (bilanz.angenommen > 0 || bilanz.bekannt.value_or(0) > 0)
        app.say(t("lauf.eingesendet", {{"anzahl", bilanz.angenommen}}), "ok");
    }
  } catch (...) {
  }
}

// Returns the parser's code when the command line ends the call, 2 for an unreadable replay
// picture, 1 when Tk cannot start, and 0 otherwise, also when there are no builds.
int main(const std::vector<std::string>& argumente) {
  // The help and a refused command line speak the user's language.
  sprache::aus_konfiguration();
  Schalter s;
  if (const auto ende = schalter_lesen(argumente, s)) return *ende;
  // From here on Ctrl+C ends the entry in order instead of killing it.
  tk::Unterbrechung strg_c;
  // Besides answering whether Ctrl+C came, this prints the notice. The call after the shutdown
  // uses it for the notice alone.
  const auto abgebrochen = [&strg_c] {
    if (!strg_c.ausgeloest()) return false;
    std::cout << "\nAbgebrochen." << std::endl;
    return true;
  };

  saat_melden();
  const double interval = s.interval ? *s.interval : gespeicherter_takt();

  std::optional<cv::Mat> replay;
  if (s.replay) {
    cv::Mat bild = bildcodec::lesen(*s.replay, cv::IMREAD_COLOR);
    if (bild.empty()) {
      kommandozeile::melden("videzar", t("befehlszeile.videzar.replay_unlesbar", {{"pfad", *s.replay}}));
      return 2;
    }
    replay = std::move(bild);
  }

  std::cout << version::PRODUKT << "\n"
            << "  Escape im Videzar beendet das Programm.\n"
            << "  Das Fenster laesst sich an der Titelzeile verschieben.\n";
  if (!s.no_rovaz) std::cout << "  Bewertung richtet sich nach dem eigenen Turm (Build-Auswahl schaltet auf kombiniert).\n";
  if (replay) std::cout << "  TESTLAUF: wertet " << *s.replay << " aus, nicht den Bildschirm.\n";
  std::cout << std::endl;

  videzar::Optionen optionen;
  optionen.interval = interval;
  optionen.use_rovaz = !s.no_rovaz;
  optionen.verbose = s.verbose;
  optionen.replay = replay;
  // Without the switch the option keeps its own default instead of being forced to false.
  if (s.mitschnitt) optionen.mitschnitt = true;
  videzar::VidezarApp app(videzar::standard_dienste(), optionen);
  if (s.bericht) app.beim_bericht = bericht_zeigen;

  std::vector<std::string> namen;
  for (const auto& b : app.advisor()->list_builds()) namen.push_back(b.name.empty() ? b.slug : b.name);
  if (namen.empty()) {
    std::cout << "Keine Builds in " << (pfade::daten_dir() / "builds.json").string()
              << " - quarn-dev datensatz legt die Beispieldaten an." << std::endl;
    return 0;
  }
  if (abgebrochen()) return 0;

  if (const auto tk_ok = tk::starten(); !tk_ok) {
    std::cerr << "Videzar braucht eine Anzeige: " << tk_ok.error() << std::endl;
    return 1;
  }

  videzar_fenster::Optionen fo;
  fo.data_dir = pfade::daten_dir();
  auto fenster = std::make_unique<videzar_fenster::VidezarWindow>(fo);
  // With --no-rovaz there is no tower to go by, so the first build is preselected. front() is
  // valid because an empty list has already returned above.
  fenster->set_builds(namen, s.no_rovaz ? std::optional(namen.front()) : std::nullopt, true);
  fenster->on_build_change = [&app](const std::optional<std::string>& name) { app.on_build_change(name); };
  fenster->set_status("Starte ...");
  // The app and the watcher share this one holder; with two, a status from the app would overwrite
  // a watcher's warning at once.
  auto anzeige = std::make_shared<Statushalter>(std::make_shared<videzar::FensterAnzeige>(*fenster));
  app.anzeige_setzen(anzeige);
  // Damaged settings or own builds were set aside or left out: the log has the details,
  // the window says it in short and holds it like a watcher's warning.
  std::string schaden;
  for (const auto& m : app_config::konfiguration().meldungen())
    if (m.find("unlesbar") != std::string::npos) schaden = sprache::t("lauf.einstellungen_beschaedigt");
  // Only one text can be held, so damaged settings take precedence over damaged own builds.
  if (schaden.empty() && eigene_builds::letzter_fehler()) schaden = sprache::t("lauf.eigene_builds_beschaedigt");
  if (!schaden.empty()) anzeige->warnen(schaden);
  tk::uebergeben([&app] { app.ui_bereit(); });
  // The closed window ends the event loop; the ordered end follows below.
  strg_c.beim_ausloesen([f = fenster.get()] { f->close(); });

  // Ends at --seconds, or at once when the window closed first.
  faeden::Faden schliesser;
  // The default of 0 starts no closing thread.
  if (s.seconds > 0) {
    auto* f = fenster.get();
    const double sekunden = s.seconds;
    schliesser = faeden::Faden("quarn-autoclose", [f, sekunden](std::stop_token halt) {
      // A stop request during the wait ends the thread without closing anything. Fractions count:
      // 1.5 becomes 1500 ms.
      if (!faeden::warten(halt, std::chrono::milliseconds(static_cast<long long>(sekunden * 1000)))) return;
      std::cout << "\nTestlauf von " << fmt::format("{:.0f}", sekunden) << " s beendet - schliesse Videzar."
                << std::endl;
      // The close is posted to the window, not called directly on this thread.
      f->post([f] { f->close(); });
    });
  }

  app.worker_starten();
  Waechter waechter;
  // A replay starts no watcher, so a run on a test picture sets off no round end.
  if (!s.no_savewatch && !replay) waechter = savewatch_starten(app, *anzeige);
  faeden::Faden nach("quarn-nachsenden", [&app](std::stop_token halt) { nachsenden(app, halt); });

  // An exception from the event loop is printed and the ordered end still follows, so the threads
  // are stopped in this case too.
  try {
    fenster->run();
  } catch (const std::exception& e) {
    std::cerr << "Videzar: " << e.what() << std::endl;
  }

  // The ordered end: the worker, the save watch, the other threads, then the
  // capture log (its queue written out) and the matcher.
  bool alle_beendet = app.stoppen(std::chrono::milliseconds(2000));
  if (waechter.beobachter) {
    try {
      waechter.beobachter->stoppen(1.0);
    } catch (...) {
    }
  }
  // Both threads are asked to stop before either is joined, so they wind down side by side.
  schliesser.anhalten();
  nach.anhalten();
  // Without --seconds this thread was never started and must not count as unfinished.
  alle_beendet &= !schliesser.gestartet() || schliesser.beitreten(std::chrono::milliseconds(1000));
  alle_beendet &= nach.beitreten(std::chrono::milliseconds(1000));
  // A round end still busy (a submission waiting for the network) holds the window
  // and the cycle: end the process before either is taken down under it.
  alle_beendet &= !faeden::lebt("quarn-saveread") && !faeden::lebt("quarn-savewatch");
  app.beenden();
  abgebrochen();
  if (!alle_beendet) {
    std::string rest;
    for (const auto& name : faeden::lebende())
      if (name.starts_with("quarn-")) rest += (rest.empty() ? "" : ", ") + name;
    std::cerr << "Faeden laufen noch: " << rest << std::endl;
    std::cout << std::flush;
    std::cerr << std::flush;
    // _Exit runs no destructors, so nothing is destroyed under a thread that still uses it. It
    // need not flush the streams either, which is why both are flushed just before.
    std::_Exit(0);
  }
  // The order matters: the app lets go of the display, then the holder goes with its reference to
  // the window, then the window itself, and Tk last because the window is built on it.
  app.anzeige_setzen(nullptr);
  anzeige.reset();
  fenster.reset();
  if (tk::aktiv()) tk::beenden();
  return 0;
}

}  // namespace qv::videzar_einzeln
