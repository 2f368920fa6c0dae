// Developer command line of the theme: its self-check.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/app_theme.hpp"

namespace {
qv::dev::Befehl app_theme{"app_theme", "befehlszeile.modul.app_theme",
                          [] { return qv::app_theme::selbstpruefung(); }};
}  // namespace
