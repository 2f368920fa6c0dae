// quarn-dev eigene_builds [--zeigen]: the own builds' self-check, or the list of
// own builds with their live tallies.

#include "dev/befehle.hpp"
#include "evaluation/eigene_builds.hpp"

namespace {
qv::dev::Befehl eigene_builds{"eigene_builds", "befehlszeile.modul.eigene_builds",
                              {{"--zeigen", "befehlszeile.modul.eigene_builds.zeigen"}},
                              [](const std::vector<std::string>& argumente) {
                                return argumente.empty() ? qv::eigene_builds::selbstpruefung()
                                                         : qv::eigene_builds::zeigen();
                              }};
}  // namespace
