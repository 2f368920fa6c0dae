// quarn-dev eigene_builds [--zeigen]: the own builds' self-check, or the list of
// own builds with their live tallies.
#include <CLI/CLI.hpp>

#include "dev/befehle.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/kommandozeile.hpp"

namespace {
qv::dev::Befehl eigene_builds{"eigene_builds", "Eigene Builds pruefen (--zeigen: mit Bilanz auflisten)",
                              [](const std::vector<std::string>& argumente) {
                                CLI::App cli{"Eigene Builds", "quarn-dev eigene_builds"};
                                bool zeigen = false;
                                cli.add_flag("--zeigen", zeigen, "die eigenen Builds mit ihrer Bilanz auflisten");
                                if (auto code = qv::kommandozeile::parsen(cli, argumente, "quarn-dev eigene_builds"))
                                  return *code;
                                return zeigen ? qv::eigene_builds::zeigen() : qv::eigene_builds::selbsttest();
                              }};
}  // namespace
