#pragma once
// Follows the own-builds store into the windows: a change written by any thread
// (a save in the statistics view, a rename or delete in the builds view, the
// automatic upkeep) reaches the UI thread once, and from there whoever shows own
// builds: the overlay control (the running rating engine and the overlay's
// picker) and every view already built. The main window follows the store so;
// a self-check hosting a view follows it the same way.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace qv::app {

class Ansicht;
class VidezarSteuerung;

// While one lives, a change of the own builds in `datenordner` runs `weiter` on
// the UI thread at its next idle moment; changes that come before it ran are
// answered by that one run. Build and destroy it on the UI thread.
class EigeneBuildsFolge {
 public:
  EigeneBuildsFolge(std::filesystem::path datenordner, std::function<void()> weiter);
  ~EigeneBuildsFolge();
  EigeneBuildsFolge(const EigeneBuildsFolge&) = delete;
  EigeneBuildsFolge& operator=(const EigeneBuildsFolge&) = delete;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> zustand_;
  std::function<void()> abmelden_;
};

// The answer to a change: the overlay control reloads the engine's own builds and
// refills the picker; then each view re-reads what it lists of them. Either may be
// missing; a failure of one never keeps the others from hearing of it.
void eigene_builds_weitergeben(VidezarSteuerung* steuerung, const std::vector<Ansicht*>& ansichten);

}  // namespace qv::app
