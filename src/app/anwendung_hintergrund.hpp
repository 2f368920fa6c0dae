#pragma once
// What the main window shares with its start-up thread and with the callbacks
// of the game control, the save watch and the hotkeys, which all run on other
// threads: it outlives the window while they run, and they reach the window
// only through auf_ui, on the UI thread, while it still exists.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/anwendung.hpp"
#include "game/game_control.hpp"

namespace qv::app {

struct Anwendung::Hintergrund : std::enable_shared_from_this<Hintergrund> {
  Anwendung* anwendung = nullptr;  // UI thread only; null once the window is gone
  app_config::Konfiguration* config = nullptr;
  std::shared_ptr<game_control::Spielsteuerung> spiel;

  // Any thread: fn runs with the window on the UI thread; dropped once the
  // shutdown began or the window is gone.
  void auf_ui(std::function<void(Anwendung&)> fn);
  // Start-up thread: starts the save watch with a silent first pass and keeps
  // it, or stops it again at once when the shutdown has begun meanwhile. What stopped
  // that first pass, for the start to tell after its own messages (which would cover it).
  std::optional<game_control::Stoerung> spielstand_beobachten();
  // Shutdown: the save watch to stop (null when none runs); none is kept after this.
  std::shared_ptr<game_control::SpielstandBeobachter> beobachter_nehmen();

  std::mutex mutex;
  bool beendet = false;
  std::shared_ptr<game_control::SpielstandBeobachter> beobachter;
};

}  // namespace qv::app
