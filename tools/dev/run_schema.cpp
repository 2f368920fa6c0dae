// quarn-dev run_schema: self-check of the run model, its build recognition,
// migration, derivation from the archive and the mirror rules.
#include <CLI/CLI.hpp>

#include "dev/befehle.hpp"
#include "foundation/kommandozeile.hpp"
#include "game/run_schema.hpp"

namespace {
qv::dev::Befehl run_schema{"run_schema", "Laufmodell, Build-Erkennung, Wanderung und Spiegel pruefen",
                           [](const std::vector<std::string>& argumente) {
                             CLI::App cli{"Selbsttest des Laufmodells", "quarn-dev run_schema"};
                             if (auto code = qv::kommandozeile::parsen(cli, argumente, "quarn-dev run_schema"))
                               return *code;
                             return qv::run_schema::selbsttest();
                           }};
}  // namespace
