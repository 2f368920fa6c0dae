#pragma once
// The overlay-only developer entry: the recognition cycle with an overlay window
// of its own root, a save watch that archives finished runs and, at each round
// end, forgets the shop memory, writes the export and submits with consent; and
// one catch-up submission at start. No main window, no data update.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"
#include "overlay/videzar.hpp"

namespace qv::videzar_einzeln {

using Json = json_io::Json;

// How long a warning of the save watch stands in the status line before the
// ticks may say theirs again (they would replace it within a second).
inline constexpr std::chrono::seconds WARNUNG_STEHT{20};

// The overlay window as the entry hands it to the cycle: a warning of the save
// watch stands for WARNUNG_STEHT; status texts of others meanwhile are dropped.
class Statushalter : public videzar::Anzeige {
 public:
  using Uhr = std::function<std::chrono::steady_clock::time_point()>;
  explicit Statushalter(std::shared_ptr<videzar::Anzeige> innen, Uhr uhr = {});
  void show_results(std::vector<ergebniszeilen::Ergebniszeile> zeilen) override;
  void show_rovaz(turmstreifen::Turminfo info) override;
  void set_status(std::string text, std::string ton) override;
  std::optional<std::string> current_build() const override;
  bool closed() const override;
  // Any thread: shows the text in the tone warn and holds it.
  void warnen(std::string text);

 private:
  std::chrono::steady_clock::time_point jetzt() const;
  std::shared_ptr<videzar::Anzeige> innen_;
  Uhr uhr_;
  mutable std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> steht_bis_;
};

// A save-watch warning: always on the console (not only with --verbose), and
// held in the status line.
void waechter_warnen(Statushalter& anzeige, const std::string& text);

// The accepted --interval: faster would spin, slower would look dead.
inline constexpr double INTERVAL_MIN = 0.05;
inline constexpr double INTERVAL_MAX = 60.0;
inline constexpr int NACHSENDEN_HOECHSTENS = 8;

// The stored videzar.taktrate_s; 0.7 when it is 0, unset or unreadable.
double gespeicherter_takt();

// Round end for one newly archived run (the save watch's thread): forget the
// shop memory, write the export, submit with consent, reset the advice counter
// and say the run's result (victory, defeat or unknown) and day.
void rundenende(videzar::VidezarApp& app, const history_archive::Archivlauf& run);
// The catch-up submission at start: up to 8 requests while each sends something.
void nachsenden(videzar::VidezarApp& app, const std::stop_token& halt);

// The whole entry; argv without the program name. The exit code. Ctrl+C ends
// it in order (save watch, capture log, matcher), then says "Abgebrochen.": 0.
int main(const std::vector<std::string>& argumente);

}  // namespace qv::videzar_einzeln
