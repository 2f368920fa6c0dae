// How the main window follows the game and the finished runs: the game dot,
// the game's start and end, and the round end of every newly archived run.
#include <iostream>
#include <mutex>

#include "app/anwendung.hpp"
#include "app/anwendung_hintergrund.hpp"
#include "app/erkennung.hpp"
#include "app/konsole.hpp"
#include "app/videzar_steuerung.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/gegner_archiv.hpp"
#include "exchange/ausfuhr.hpp"
#include "exchange/einsenden.hpp"
#include "exchange/http.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"
#include "game/spielsteuerung.hpp"
#include "recognition/shop_gedaechtnis.hpp"

namespace qv::app {

using json_io::Json;
using sprache::t;
namespace sk = app_config::schluessel;

// The round end's submission: one worker at a time; a round end while it runs
// makes it go round once more, so that no new run waits for the next round end.
struct Anwendung::Einsendung {
  std::mutex sperre;
  bool laeuft = false;
  bool nochmal = false;
};

namespace {

// Each step of the round end on its own: a failure is printed and the next one taken.
template <class F>
void still(const char* schritt, F&& f) {
  try {
    f();
  } catch (...) {
    std::cerr << "Rundenende, " << schritt << ": " << tk::ausnahme_text(std::current_exception()) << std::endl;
  }
}

}  // namespace

void Anwendung::spielzustand_pruefen() {
  spielpunkt_job_.reset();
  if (beendet_) return;
  const std::optional<long> pid = spiel_pid ? spiel_pid() : std::nullopt;
  if (pid)
    punkt_spiel_->setzen(t("anwendung.spiel_erkannt", {{"pid", *pid}}), "gut");
  else
    punkt_spiel_->setzen(t("anwendung.spiel_laeuft_nicht"), "aus");
  spielpunkt_job_ = tk::nach(SPIELPUNKT_TAKT, [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (!lebt.expired()) spielzustand_pruefen();
  });
}

void Anwendung::spiel_da(const game_control::Spielzustand& zustand) {
  const long pid = zustand.pid.value_or(0);
  melde([pid] { return t("anwendung.m.spiel_erkannt", {{"pid", pid}}); }, "gut");
  punkt_spiel_->setzen(t("anwendung.spiel_erkannt", {{"pid", pid}}), "gut");
  auto* steuerung = dienste_.videzar_steuerung;
  if (config.lesen(sk::VIDEZAR_AKTIV) && steuerung && !steuerung->ist_an()) videzar_still_an();
}

void Anwendung::spiel_weg(const game_control::Spielzustand&) {
  punkt_spiel_->setzen(t("anwendung.spiel_laeuft_nicht"), "aus");
  melde([] { return t("anwendung.m.spiel_beendet"); }, "info");
  std::shared_ptr<game_control::SpielstandBeobachter> watch;
  {
    std::lock_guard sperre(hintergrund_->mutex);
    watch = hintergrund_->beobachter;
  }
  if (watch) {
    // One more look at the save file: the game writes the finished run as it closes.
    nachlese_ = faeden::Faden("quarn-nachlese", [watch](std::stop_token) {
      try {
        watch->einmal_pruefen(true);
      } catch (...) {
      }
    });
  }
  if (config.lesen(sk::SPIEL_MIT_SPIEL_BEENDEN)) {
    tk::nach(BEENDEN_NACH_SPIELENDE, [this, lebt = std::weak_ptr<int>(lebendig_)] {
      if (!lebt.expired()) beenden();
    });
  }
}

void Anwendung::neuer_durchgang(const Json& run) {
  auto* steuerung = dienste_.videzar_steuerung;
  if (steuerung) still("Videzar", [steuerung] { steuerung->rundenende(); });
  try {
    gegner_archiv::Gegnerarchiv().verknuepfen();
    eigene_builds::automatisch_pflegen();
  } catch (...) {
    log("Vorlagen nach Rundenende nicht gepflegt: " + helfer::ausnahme_meldung(std::current_exception()));
  }
  still("Ladengedächtnis", [steuerung] {
    if (Erkennung* erkennung = steuerung ? steuerung->erkennung() : nullptr)
      erkennung->laden_vergessen();
    else
      shop_gedaechtnis::Ladengedaechtnis().vergessen();
  });
  still("Ausfuhr", [] { ausfuhr::schreiben(); });
  // The submission may wait for the website up to its time-out: never on this thread.
  still("Einsenden", [this] { einsenden_lassen(); });
  still("Beratungszähler", [] { history_archive::beratung_zuruecksetzen(); });
  ansichten_auffrischen({"uebersicht", "statistik", "builds"});

  bool gezeigt = false;
  try {
    gezeigt = tk::rufen({"wm", "state", root}) == "normal" && tk::rufen({"winfo", "viewable", root}) == "1";
  } catch (...) {
  }
  auto lauf = history_archive::Archivlauf::aus(run);
  if (gezeigt) {
    // A card that waited for the window belongs to an older round end: this one replaces it.
    offener_rueckblick_.reset();
    rueckblick_zeigen(lauf);
  } else {
    offener_rueckblick_ = std::move(lauf);
    melde([] { return t("anwendung.m.durchgang_gesichert"); }, "gut");
  }
}

void Anwendung::einsenden_lassen() {
  if (!einsendung_) einsendung_ = std::make_shared<Einsendung>();
  const auto e = einsendung_;
  {
    std::lock_guard sperre(e->sperre);
    if (e->laeuft) {
      e->nochmal = true;
      return;
    }
    e->laeuft = true;
  }
  // The thread shares only this state; its handle stays with the window, so the
  // thread never ends up destroying (and joining) itself.
  einsende_faden_ = faeden::Faden("quarn-einsenden", [e](std::stop_token halt) {
    for (;;) {
      if (!halt.stop_requested()) still("Einsenden", [] {
          // A closing window cuts a submission off that still waits for the website.
          if (einsenden::senden().grund == http::ABGEBROCHEN) log(einsenden::ABGEBROCHEN_HINWEIS);
        });
      std::lock_guard sperre(e->sperre);
      if (!e->nochmal || halt.stop_requested()) {
        e->laeuft = false;
        return;
      }
      e->nochmal = false;
    }
  });
}

void Anwendung::ansichten_auffrischen(const std::vector<std::string>& namen) {
  for (const auto& name : namen) {
    Ansicht* a = ansicht(name);
    if (!a) continue;
    try {
      a->aktualisieren();
    } catch (...) {
      std::cerr << "Ansicht " << name << " auffrischen: " << tk::ausnahme_text(std::current_exception()) << std::endl;
    }
  }
}

}  // namespace qv::app
