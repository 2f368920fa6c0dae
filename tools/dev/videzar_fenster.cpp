// Developer command lines of the overlay window and its sprite cache.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "overlay/sprite_cache.hpp"
#include "overlay/videzar_demo.hpp"

namespace {
qv::dev::Befehl videzar_fenster{"videzar_fenster",
                                "befehlszeile.modul.videzar_fenster",
                                [] { return qv::videzar_demo::selbstpruefung(); }};
qv::dev::Befehl sprite_cache{"sprite_cache", "befehlszeile.modul.sprite_cache",
                             [] { return qv::sprite_cache::pruefenster(qv::pfade::daten_dir()); }};
}  // namespace
