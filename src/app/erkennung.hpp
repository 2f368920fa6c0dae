#pragma once
// The recognition object of the main window: the recognition cycle with its
// own worker, built once (rating engine, matcher, shop memory: about half a
// second) and kept while the overlay is off. Each start binds the cycle to one
// overlay window with a stop signal of its own: a worker that outlives its
// stop finishes its tick without showing anything, and never in the window of
// a later start. All operations run on the UI thread; the object itself may be
// built on a loader thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_io.hpp"
#include "overlay/videzar.hpp"
#include "overlay/videzar_fenster.hpp"

namespace qv::app {

inline constexpr double TAKT_MIN = 0.2;
inline constexpr double TAKT_MAX = 5.0;

class Erkennung {
 public:
  struct Rueckrufe {
    // Every tick's report, on the worker thread.
    std::function<void(const videzar::Taktbericht& bericht)> takt_gemeldet{};
    // A build picked in the overlay's picker (after the cycle's own handling), UI thread.
    std::function<void(const std::optional<std::string>& name)> build_gewaehlt{};
  };

  // The cycle on the live game's services.
  Erkennung(Rueckrufe rueckrufe, double interval);
  // The cycle on the given services (tests, self-checks).
  Erkennung(videzar::Dienste dienste, Rueckrufe rueckrufe, double interval);
  ~Erkennung();
  Erkennung(const Erkennung&) = delete;
  Erkennung& operator=(const Erkennung&) = delete;

  // The rating engine's build names in its order; empty on any error.
  std::vector<std::string> build_namen() const;
  // Nothing for an empty name or on an error.
  std::optional<std::string> build_slug(const std::string& name) const;
  // The display name of the first build with that slug; nothing when none has it.
  std::optional<std::string> build_name(const std::string& slug) const;

  // The interval held to 0.2..5.0 s; the running worker uses it from its next
  // wait. Returns the value taken.
  double takt_setzen(double sekunden);
  double takt() const;

  // Stops any running worker, binds the cycle to the window and starts a new
  // worker (thread quarn-worker).
  void starten(std::shared_ptr<videzar::Anzeige> fenster);
  // The same for an overlay window; its picker reports to the cycle.
  void starten(videzar_fenster::VidezarWindow& fenster);
  // Unbinds the window (nothing reaches it from now on), stops the worker and
  // waits for it up to warten_s.
  void stoppen(double warten_s = 1.5);
  // stoppen, then the capture log and the matcher.
  void schliessen();
  // The next shop tick rates and posts everything again.
  void neu_bewerten();
  // The shop memory forgets the remembered shop and deletes its file; errors ignored.
  void laden_vergessen();

  bool laeuft() const;
  videzar::VidezarApp& app();

 private:
  class App;
  class Bindung;
  std::unique_ptr<App> app_;
  std::shared_ptr<Bindung> bindung_;
};

// The overlay window of the main window: every font, gap, image and the window
// itself scaled by skala (the overlay size setting, 0.25..2.0). geometrie is in
// design pixels (width, height) and screen pixels (x, y).
std::unique_ptr<videzar_fenster::VidezarWindow> skaliertes_videzar(
    const std::string& master, videzar_fenster::Geometrie geometrie, double alpha, double skala, bool zeige_bilder,
    std::optional<std::filesystem::path> data_dir = std::nullopt, bool fokus = true);

}  // namespace qv::app
