// quarn-dev build_identity: self-check of the build identity on the real run archive.

#include "dev/befehle.hpp"
#include "evaluation/build_identity.hpp"

namespace {
qv::dev::Befehl build_identity{"build_identity", "befehlszeile.modul.build_identity",
                               [] { return qv::build_identity::selbstpruefung(); }};
}  // namespace
