// Developer command lines of the foundation.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "foundation/version.hpp"

namespace {
qv::dev::Befehl version{"version", "befehlszeile.modul.version", [] {
                          return qv::version::selbstpruefung();
                        }};
}  // namespace
