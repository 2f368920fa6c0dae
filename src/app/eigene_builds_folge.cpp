/*
 * Carries a change in the own-builds store from the writing thread to the UI thread. The store's
 * listener holds the state only weakly, filters by folder and queues one run, which calls weiter.
 * The free function at the end tells the overlay control first and then the views.
 */
#include "app/eigene_builds_folge.hpp"

#include <atomic>
#include <exception>
#include <iostream>

#include "app/ansicht.hpp"
#include "app/videzar_steuerung.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/helfer.hpp"
#include "tk/uebergabe.hpp"

namespace qv::app {

namespace fs = std::filesystem;

struct EigeneBuildsFolge::Zustand {
  fs::path ordner;
  std::function<void()> weiter;
  // A run is queued and has not begun: later changes ride on it.
  std::atomic<bool> ausstehend = false;
};

EigeneBuildsFolge::EigeneBuildsFolge(fs::path datenordner, std::function<void()> weiter)
    : zustand_(std::make_shared<Zustand>()) {
  zustand_->ordner = datenordner.lexically_normal();
  zustand_->weiter = std::move(weiter);
  abmelden_ = eigene_builds::beim_aendern([schwach = std::weak_ptr<Zustand>(zustand_)](const fs::path& ordner) {
    const auto z = schwach.lock();
    // The exchange stands last so that a change in another folder leaves the flag alone; of
    // several simultaneous changes, only the one that reads false queues a run.
    if (!z || ordner.lexically_normal() != z->ordner || z->ausstehend.exchange(true)) return;
    // Looked up again on the UI thread: the follower may be gone by then.
    const bool gereicht = tk::uebergeben([schwach] {
      const auto z = schwach.lock();
      if (!z) return;
      // Cleared before weiter runs, so a change arriving during it queues a further run instead of
      // being lost.
      z->ausstehend = false;
      z->weiter();
    });
    // Left set, the flag would make every later change look already queued.
    if (!gereicht) z->ausstehend = false;
  });
}

EigeneBuildsFolge::~EigeneBuildsFolge() {
  if (abmelden_) abmelden_();
}

void eigene_builds_weitergeben(VidezarSteuerung* steuerung, const std::vector<Ansicht*>& ansichten) {
  const auto einzeln = [](const char* wer, const std::function<void()>& schritt) {
    try {
      schritt();
    } catch (...) {
      std::cerr << "Eigene Builds an " << wer << " nicht weitergegeben: "
                << helfer::ausnahme_meldung(std::current_exception()) << std::endl;
    }
  };
  if (steuerung) einzeln("das Videzar", [steuerung] { steuerung->eigene_builds_neu_laden(); });
  for (Ansicht* a : ansichten)
    if (a) einzeln("eine Ansicht", [a] { a->eigene_builds_geaendert(); });
}

}  // namespace qv::app
