#pragma once
// The overlay-only developer entry: the recognition cycle with an overlay window
// of its own root, a save watch that archives finished runs and, at each round
// end, forgets the shop memory, writes the export and submits with consent; and
// one catch-up submission at start. No main window, no data update.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_io.hpp"
#include "overlay/videzar.hpp"

namespace qv::videzar_einzeln {

using Json = json_io::Json;

// The accepted --interval: faster would spin, slower would look dead.
inline constexpr double INTERVAL_MIN = 0.05;
inline constexpr double INTERVAL_MAX = 60.0;
inline constexpr int NACHSENDEN_HOECHSTENS = 8;

// The interval itself, or why it is refused.
std::expected<double, std::string> interval_pruefen(double sekunden);
// The stored videzar.taktrate_s; 0.7 when it is 0, unset or unreadable.
double gespeicherter_takt();

// Round end for one newly archived run (the save watch's thread): forget the
// shop memory, write the export, submit with consent, reset the advice counter
// and say the run's result and day.
void rundenende(videzar::VidezarApp& app, const Json& run);
// The catch-up submission at start: up to 8 requests while each sends something.
void nachsenden(videzar::VidezarApp& app, const std::stop_token& halt);

// The whole entry; argv without the program name. The exit code.
int main(const std::vector<std::string>& argumente);

}  // namespace qv::videzar_einzeln
