// quarn-dev build_identity: self-check of the build identity on the real run archive.
#include <CLI/CLI.hpp>

#include "dev/befehle.hpp"
#include "evaluation/build_identity.hpp"
#include "foundation/kommandozeile.hpp"

namespace {
qv::dev::Befehl build_identity{"build_identity", "Build-Erkennung und Gruppen des Verlaufs pruefen",
                               [](const std::vector<std::string>& argumente) {
                                 CLI::App cli{"Selbsttest der Build-Erkennung", "quarn-dev build_identity"};
                                 if (auto code = qv::kommandozeile::parsen(cli, argumente, "quarn-dev build_identity"))
                                   return *code;
                                 return qv::build_identity::selbsttest();
                               }};
}  // namespace
