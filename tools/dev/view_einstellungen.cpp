// Developer command line of the settings view: its self-check.
#include "dev/befehle.hpp"
#include "views/videzar_settings/einstellungen_selbsttest.hpp"

namespace {
qv::dev::Befehl befehl{"view_einstellungen", "befehlszeile.modul.view_einstellungen",
                       [] { return qv::view_einstellungen::selbstpruefung(); }};
}  // namespace
