// quarn-dev spielversion: self-check of the game build stamp.
#include "dev/befehle.hpp"
#include "game/spielversion.hpp"

namespace {
qv::dev::Befehl spielversion{"spielversion", "befehlszeile.modul.spielversion",
                             [] { return qv::spielversion::selbstpruefung(); }};
}  // namespace
