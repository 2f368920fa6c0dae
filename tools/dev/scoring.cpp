// Developer command line of the rating engine: demonstration tables and self-check.
#include "dev/befehle.hpp"
#include "evaluation/scoring_pruefung.hpp"

namespace {
qv::dev::Befehl scoring{"scoring", "befehlszeile.modul.scoring",
                        [] { return qv::scoring::selbstpruefung(); }};
}  // namespace
