// The main window's start after construction: the steps 60 ms later on the UI
// thread, the slow work on thread quarn-start, the hotkeys and their actions.
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "app/anwendung.hpp"
#include "app/anwendung_hintergrund.hpp"
#include "app/konsole.hpp"
#include "app/uebersicht_daten.hpp"
#include "app/videzar_steuerung.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/gegner_archiv.hpp"
#include "foundation/ablage.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/helfer.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"
#include "platform/fenster.hpp"
#include "tk/uebergabe.hpp"

namespace qv::app {
namespace {

using sprache::t;
namespace sk = app_config::schluessel;

std::string fehlertext() { return helfer::ausnahme_meldung(std::current_exception()); }

// The start-up's slow steps, one after the other; a failure never stops the
// next. Every effect on the window goes through the hand-off.
void start_hintergrund(const std::shared_ptr<Anwendung::Hintergrund>& h, const std::stop_token& stopp) {
  auto melde = [&h](std::string text, std::string art) {
    h->auf_ui([text = std::move(text), art = std::move(art)](Anwendung& a) { a.melde(text, art); });
  };

  // A sync that failed leaves the save's runs out of the archive: the user learns it, in the
  // window's words; the log keeps every detail. No save at all is no failure, and a failed
  // write the store report tells already.
  std::optional<history_archive::Sicherungsbilanz> bilanz;
  std::optional<history_archive::Hindernis> nicht_gesichert;
  try {
    bilanz = history_archive::sichere(false);
    if (bilanz->fehler && !bilanz->ohne_spielstand && !bilanz->schreibfehler_gemeldet) {
      nicht_gesichert = bilanz->hindernis;
      log("Verlauf nicht gesichert: " + *bilanz->fehler);
    }
  } catch (...) {
    nicht_gesichert = history_archive::hindernis_von(std::current_exception());
    log("Verlauf nicht gesichert: " + fehlertext());
  }
  if (stopp.stop_requested()) return;

  try {
    gegner_archiv::Gegnerarchiv().verknuepfen();
  } catch (...) {
    log("Gegnertürme nicht zugeordnet: " + fehlertext());
  }
  if (stopp.stop_requested()) return;

  try {
    const auto bericht = eigene_builds::automatisch_pflegen();
    if (!bericht.angelegt.empty() || !bericht.erneuert.empty()) {
      melde(t("eigen.automatik_bilanz",
              {{"angelegt", bericht.angelegt.size()}, {"erneuert", bericht.erneuert.size()}}),
            "info");
    }
  } catch (...) {
    log("Eigene Builds nicht selbsttätig gepflegt: " + fehlertext());
  }
  if (stopp.stop_requested()) return;

  std::optional<game_control::Stoerung> erster_abgleich;
  try {
    erster_abgleich = h->spielstand_beobachten();
  } catch (...) {
    melde(t("anwendung.m.waechter_nicht_gestartet", {{"fehler", fehlertext()}}), "warn");
  }

  if (bilanz && bilanz->neu > 0)
    melde(bilanz->neu == 1 ? t("anwendung.m.archiv_uebernommen_eins")
                           : t("anwendung.m.archiv_uebernommen", {{"anzahl", app_theme::zahl(bilanz->neu)}}),
          "gut");
  // Runs whose write failed are shown all the same (the footer names the failed write).
  if (bilanz && (bilanz->neu > 0 || bilanz->ungesichert > 0))
    h->auf_ui([](Anwendung& a) { a.ansichten_auffrischen({"uebersicht", "statistik", "builds"}); });
  if (stopp.stop_requested()) return;

  try {
    if (h->config->lesen(sk::SPIEL_MITSTARTEN) && !h->spiel->laeuft()) {
      const auto [ok, meldung] = h->spiel->vorbedingungen_pruefen();
      if (ok) {
        h->spiel->starten_und_warten([w = std::weak_ptr<Anwendung::Hintergrund>(h)](bool hoch, const std::string& text) {
          if (auto stark = w.lock())
            stark->auf_ui([hoch, text](Anwendung& a) { a.melde(a.fremdtext(text), hoch ? "gut" : "warn"); });
        });
        melde(t("anwendung.m.spiel_wird_gestartet"), "info");
      } else {
        h->auf_ui([meldung](Anwendung& a) { a.melde(a.fremdtext(meldung), "warn"); });
      }
    }
  } catch (...) {
    melde(t("anwendung.m.mitstarten_unmoeglich", {{"fehler", fehlertext()}}), "warn");
  }

  bool spiel_laeuft = false;
  try {
    spiel_laeuft = h->config->lesen(sk::VIDEZAR_AKTIV) && h->spiel->laeuft();
  } catch (...) {
  }
  if (spiel_laeuft) h->auf_ui([](Anwendung& a) { a.videzar_still_an(); });
  // Told after the start's own messages, which would cover them at once: the save watch's
  // first pass, then the start's own sync.
  if (erster_abgleich) h->auf_ui([stoerung = *erster_abgleich](Anwendung& a) { a.stoerung_melden(stoerung); });
  if (nicht_gesichert)
    h->auf_ui([grund = *nicht_gesichert](Anwendung& a) {
      a.melde([grund] { return t("anwendung.m.verlauf_nicht_gesichert", {{"fehler", grund.text()}}); }, "warn");
    });

  // A store set aside, reset or not written at start (the settings while the window was
  // built, the archive by the syncs above, the own builds by the upkeep) is told after the
  // start's own messages, which would cover it at once; a later one as it happens.
  if (stopp.stop_requested()) return;
  ablage::beim_melden([w = std::weak_ptr<Anwendung::Hintergrund>(h)] {
    if (auto stark = w.lock()) stark->auf_ui([](Anwendung& a) { a.ablagen_melden(); });
  });
}

}  // namespace

// ---------------------------------------------------------------- shared with the start-up thread

void Anwendung::Hintergrund::auf_ui(std::function<void(Anwendung&)> fn) {
  // The window may be gone when the function's turn comes; it is looked up then, on the UI thread.
  tk::uebergeben([selbst = shared_from_this(), fn = std::move(fn)] {
    if (selbst->anwendung) fn(*selbst->anwendung);
  });
}

std::optional<game_control::Stoerung> Anwendung::Hintergrund::spielstand_beobachten() {
  auto watch = std::make_shared<game_control::SpielstandBeobachter>(
      game_control::SpielstandBeobachter::Optionen{.konfig = config});
  std::weak_ptr<Hintergrund> schwach = shared_from_this();
  watch->beim_neuen_durchgang([schwach](const json_io::Json& run) {
    if (auto h = schwach.lock()) h->auf_ui([run](Anwendung& a) { a.neuer_durchgang(run); });
  });
  // The first pass's failure is kept for the start; every later one is told as it happens.
  struct Erster {
    std::mutex mutex;
    bool laeuft = true;
    std::optional<game_control::Stoerung> stoerung;
  };
  auto erster = std::make_shared<Erster>();
  watch->beim_fehler([schwach, erster](const game_control::Stoerung& stoerung) {
    {
      std::lock_guard l(erster->mutex);
      if (erster->laeuft) {
        erster->stoerung = stoerung;
        return;
      }
    }
    if (auto h = schwach.lock()) h->auf_ui([stoerung](Anwendung& a) { a.stoerung_melden(stoerung); });
  });
  const bool gestartet = watch->starten(true);
  const auto erste_stoerung = [&erster] {
    std::lock_guard l(erster->mutex);
    erster->laeuft = false;
    return std::move(erster->stoerung);
  }();
  if (!gestartet) {
    auf_ui([](Anwendung& a) { a.melde([] { return t("anwendung.m.spielstand_fehlt"); }, "warn"); });
    return erste_stoerung;
  }
  std::unique_lock lock(mutex);
  if (beendet) {
    // The shutdown has passed the save watch's step already: this watch is stopped here.
    lock.unlock();
    watch->stoppen(1.0);
    return erste_stoerung;
  }
  beobachter = std::move(watch);
  return erste_stoerung;
}

void Anwendung::stoerung_melden(const game_control::Stoerung& stoerung) {
  // A failed write stands in the footer already, until it is mended.
  if (!stoerung.schon_gemeldet)
    melde([grund = stoerung.grund, ohne = stoerung.ohne_beobachtung] {
      return t(ohne ? "anwendung.m.waechter_nicht_gestartet" : "anwendung.m.verlauf_nicht_gesichert",
               {{"fehler", grund.text()}});
    }, "warn");
  // Runs a failed write left out of the file are shown all the same.
  ansichten_auffrischen({"uebersicht", "statistik", "builds"});
}

std::shared_ptr<game_control::SpielstandBeobachter> Anwendung::Hintergrund::beobachter_nehmen() {
  std::lock_guard lock(mutex);
  beendet = true;
  return std::exchange(beobachter, nullptr);
}

game_control::SpielstandBeobachter* Anwendung::beobachter() const {
  std::lock_guard lock(hintergrund_->mutex);
  return hintergrund_->beobachter.get();
}

// ---------------------------------------------------------------- steps after construction

void Anwendung::nachstart() {
  if (beendet_) return;
  fusszeile_auffrischen();
  kuerzel_anmelden();
  // The game control keeps its callbacks, and the shared part keeps the game control.
  std::weak_ptr<Hintergrund> w = hintergrund_;
  spiel_->beim_start([w](const game_control::Spielzustand& z) {
    if (auto h = w.lock()) h->auf_ui([z](Anwendung& a) { a.spiel_da(z); });
  });
  spiel_->beim_ende([w](const game_control::Spielzustand& z) {
    if (auto h = w.lock()) h->auf_ui([z](Anwendung& a) { a.spiel_weg(z); });
  });
  spiel_->beobachtung_starten();
  spielzustand_pruefen();
  start_faden_ = faeden::Faden("quarn-start", [h = hintergrund_](std::stop_token stopp) { start_hintergrund(h, stopp); });
}

void Anwendung::videzar_still_an() {
  auto* steuerung = dienste_.videzar_steuerung;
  if (!steuerung) return;
  const auto [ok, text] = steuerung->einschalten();
  if (!ok) melde(text, "fehler");
}

// ---------------------------------------------------------------- hotkeys

void Anwendung::kuerzel_anmelden() {
  const std::array<void (Anwendung::*)(), 3> aktionen{&Anwendung::videzar_umschalten, &Anwendung::fenster_zeigen,
                                                      &Anwendung::entsperren_umschalten};
  for (std::size_t i = 0; i < KUERZEL.size(); ++i) {
    const auto& zeile = KUERZEL[i];
    const auto aktion = aktionen[i];
    kuerzel_->anmelden(config.lesen(zeile.einstellung),
                       [h = hintergrund_, aktion] { h->auf_ui([aktion](Anwendung& a) { (a.*aktion)(); }); },
                       std::string(zeile.name));
  }
  kuerzel_->starten();
  tk::nach(KUERZEL_PRUEFUNG, [this, lebt = std::weak_ptr<int>(lebendig_), k = kuerzel_.get()] {
    if (!lebt.expired() && !beendet_ && k == kuerzel_.get()) kuerzel_pruefen();
  });
}

void Anwendung::kuerzel_pruefen() {
  const auto vergeben = kuerzel_->vergeben();
  if (!vergeben.empty())
    melde(t("anwendung.m.kuerzel_belegt", {{"kuerzel", fmt::format("{}", fmt::join(vergeben, ", "))}}), "warn");
}

void Anwendung::kuerzel_neu_anmelden() {
  kuerzel_neu_geplant_ = false;
  // Before the start-up steps took them, the hotkeys will be read then.
  if (beendet_ || !kuerzel_->gestartet()) return;
  // The old grabs must be gone before the new ones are taken, or ours would refuse them.
  kuerzel_->stoppen(std::chrono::milliseconds(1000));
  kuerzel_ = std::make_unique<Tastenkuerzel>();
  kuerzel_anmelden();
}

std::string Anwendung::kuerzel_lesbar(app_config::Text einstellung) const {
  const std::string text = config.lesen(einstellung);
  try {
    return uebersicht_daten::kuerzel_text(text);
  } catch (...) {
    return text;
  }
}

void Anwendung::videzar_umschalten() {
  auto* steuerung = dienste_.videzar_steuerung;
  if (!steuerung) return;
  if (steuerung->ist_an()) {
    steuerung->ausschalten();
    config.schreiben(sk::VIDEZAR_AKTIV, false);
    melde(t("anwendung.m.videzar_aus"), "info");
  } else {
    const auto [ok, text] = steuerung->einschalten();
    config.schreiben(sk::VIDEZAR_AKTIV, ok);
    melde(text.empty() ? t("anwendung.m.videzar_an") : text, ok ? "gut" : "fehler");
  }
  fusszeile_auffrischen();
  if (aktuelle_ == "videzar") {
    try {
      ansicht("videzar")->aktualisieren();
    } catch (...) {
    }
  }
}

void Anwendung::entsperren_umschalten() {
  auto* steuerung = dienste_.videzar_steuerung;
  if (!steuerung || !steuerung->ist_an()) {
    melde(t("anwendung.m.erst_videzar"), "warn");
    return;
  }
  if (steuerung->ist_entsperrt()) {
    if (const auto lage = steuerung->festnageln()) {
      config.videzar_lage_setzen(lage->links, lage->oben);
      melde(t("anwendung.m.lage_gespeichert",
              {{"links", app_theme::zahl(lage->links, 1)}, {"oben", app_theme::zahl(lage->oben, 1)}}),
            "gut");
    } else {
      melde(t("anwendung.m.festgenagelt"), "gut");
    }
  } else {
    steuerung->entsperren();
    melde(t("anwendung.m.entsperrt", {{"kuerzel", kuerzel_lesbar(KUERZEL[2].einstellung)}}),
          "info");
  }
}

void Anwendung::fenster_zeigen() {
  for (const tk::Worte& befehl : {tk::Worte{"wm", "deiconify", root}, tk::Worte{"raise", root},
                                  tk::Worte{"focus", "-force", root}})
    (void)tk::versuchen(befehl);
  // This window itself, not the first of its class: a second instance started for a test has it too.
  if (const auto fenster = eigenes_fenster()) platform::nach_vorn_bringen(*fenster);
  // A review card that waited for the window comes with it.
  offenen_rueckblick_zeigen();
}

bool eigenes_fenster_nach_vorn() {
  const auto fenster = platform::fenster_der_klasse(FENSTERKLASSE);
  return fenster && platform::nach_vorn_bringen(*fenster);
}

}  // namespace qv::app
