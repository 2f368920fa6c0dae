// quarn-dev run_schema: self-check of the run model, its build recognition,
// migration, derivation from the archive and the mirror rules.
#include "dev/befehle.hpp"
#include "game/run_schema.hpp"

namespace {
qv::dev::Befehl run_schema{"run_schema", "Laufmodell, Build-Erkennung, Wanderung und Spiegel prüfen",
                           [] { return qv::run_schema::selbstpruefung(); }};
}  // namespace
