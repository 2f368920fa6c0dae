// quarn-dev spielversion: self-check of the game build stamp.
#include "dev/befehle.hpp"
#include "game/spielversion.hpp"

namespace {
qv::dev::Befehl spielversion{"spielversion", "Spielfassung (data.win) und Wertungen prüfen",
                             [] { return qv::spielversion::selbstpruefung(); }};
}  // namespace
