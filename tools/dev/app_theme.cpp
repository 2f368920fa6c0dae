// Developer command line of the theme: its self-check.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/app_theme.hpp"

namespace {
qv::dev::Befehl app_theme{"app_theme", "Selbstprüfung der Formatierhelfer, der Palette und der Maße",
                          [] { return qv::app_theme::selbstpruefung(); }};
}  // namespace
