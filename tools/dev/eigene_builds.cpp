// quarn-dev eigene_builds [--zeigen]: the own builds' self-check, or the list of
// own builds with their live tallies.

#include "dev/befehle.hpp"
#include "evaluation/eigene_builds.hpp"

namespace {
qv::dev::Befehl eigene_builds{"eigene_builds", "Eigene Builds prüfen (--zeigen: mit Bilanz auflisten)",
                              {{"--zeigen", "die eigenen Builds mit ihrer Bilanz auflisten"}},
                              [](const std::vector<std::string>& argumente) {
                                return argumente.empty() ? qv::eigene_builds::selbstpruefung()
                                                         : qv::eigene_builds::zeigen();
                              }};
}  // namespace
