// quarn-dev run_schema: self-check of the run model, its build recognition,
// migration, derivation from the archive and the mirror rules.
#include "dev/befehle.hpp"
#include "game/run_schema.hpp"

namespace {
qv::dev::Befehl run_schema{"run_schema", "befehlszeile.modul.run_schema",
                           [] { return qv::run_schema::selbstpruefung(); }};
}  // namespace
