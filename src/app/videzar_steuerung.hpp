#pragma once
// The overlay control: the main window's one owner of the overlay window, the
// recognition object, the game-window position watcher and the pointer poll.
// The main window makes one and hands it to its views as
// Dienste::videzar_steuerung. Views and self-checks see only this interface, so
// a self-check can put a substitute in its place. Every operation runs on the
// UI thread and returns quickly, unless it says otherwise.
//
// The overlay follows the settings by itself: whoever stores a size, an opacity, a
// position, a display switch, the tick interval or the active build (a view, the
// overlay's own picker, a reset of everything), the control hears it from the store.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/taktbericht.hpp"

namespace qv::videzar_fenster {
class VidezarWindow;
}

namespace qv::app {

class Anwendung;
class Erkennung;

// Removes a listener while it is still registered; calling it twice does nothing.
using Entferner = std::function<void()>;

// A position in percent of the reference (game window's client area, or the screen).
struct Lage {
  double links = 0.0;
  double oben = 0.0;
};

class VidezarSteuerung {
 public:
  virtual ~VidezarSteuerung() = default;

  // True while an overlay window exists and is not closed.
  virtual bool ist_an() const = 0;
  // Switches on; ok and the footer text. Does not store videzar.aktiv.
  virtual std::pair<bool, std::string> einschalten() = 0;
  // Switches off. Does not store videzar.aktiv.
  virtual void ausschalten() = 0;
  // einschalten with its result dropped; ausschalten.
  virtual void zeigen() = 0;
  virtual void verbergen() = 0;
  // Stops and closes everything; once, at the main window's shutdown.
  virtual void beenden() = 0;

  // The last tick report, or nothing before the first one.
  virtual std::optional<videzar::Taktbericht> letzte_erkennung() const = 0;
  // Why the recognition object could not be built at the last try (a damaged item
  // list): then no tick report comes. Nothing while it loads, once it runs, or
  // before a try.
  virtual std::optional<std::string> erkennung_fehler() const { return std::nullopt; }
  // Called with every report on the recognition worker thread.
  virtual Entferner beim_erkennen(std::function<void(const videzar::Taktbericht& bericht)> horcher) = 0;
  // Called after every switch-on, switch-off, self-close, unlock and pin, in the thread of that call.
  virtual Entferner beim_zustandswechsel(std::function<void()> horcher) = 0;

  // Where the overlay stands, in percent (0..100 each) of its reference; nothing while off.
  virtual std::optional<Lage> position_lesen() const = 0;
  virtual bool entsperren() = 0;
  virtual std::optional<Lage> festnageln() = 0;
  virtual bool ist_entsperrt() const = 0;
  virtual void vorschau_an() = 0;
  virtual void vorschau_aus() = 0;
  // A round ended: the overlay hides until a tick reports ok.
  virtual void rundenende() = 0;
  // The position watcher found the game window at its last look (the main
  // window's game dot); kept while the overlay is off.
  virtual bool spielfenster_bekannt() const { return false; }

  // The recognition object once built (null before the first switch-on), and
  // the overlay window while the overlay is on (else null).
  virtual Erkennung* erkennung() = 0;
  virtual videzar_fenster::VidezarWindow* videzar() = 0;

  // The own builds changed on disk: the running rating engine reads them again
  // (it publishes its new tables in one step, so a rating on the recognition
  // worker sees the old or the new set, never a mixture) and the overlay's
  // picker is refilled keeping its choice. Whatever is missing is skipped;
  // failures are ignored. UI thread.
  virtual void eigene_builds_neu_laden();
};

// The parts that a change of the own builds reaches, for eigene_builds_auffrischen.
// An empty part is missing (no engine yet, overlay off) and skipped.
struct Buildauffrischung {
  std::function<void()> engine_neu_laden;
  std::function<std::vector<std::string>()> namen;       // the engine's build names, in list order
  std::function<std::string()> gewaehlt;                 // the picker's current entry
  std::function<void(std::vector<std::string>, std::string)> fuellen;  // refills the picker, choosing that entry
};
// The engine reads the own builds again first; then the picker gets the new list
// and keeps the entry the user had chosen. Failures are ignored. Stand-ins of the
// control in self-checks run the same steps on their recording parts.
void eigene_builds_auffrischen(const Buildauffrischung& teile);

}  // namespace qv::app
