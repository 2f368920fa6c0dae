// Developer command line of the builds view: its self-check.
#include "dev/befehle.hpp"
#include "views/builds/selbstpruefung.hpp"

namespace {
qv::dev::Befehl view_builds{"view_builds", "befehlszeile.modul.view_builds",
                            [] { return qv::view_builds::selbstpruefung(); }};
}  // namespace
