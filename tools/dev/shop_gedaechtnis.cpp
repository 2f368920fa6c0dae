// Developer command line of the frozen-shop memory: its self-check.
#include <iostream>

#include "dev/befehle.hpp"
#include "recognition/shop_gedaechtnis.hpp"

namespace {
qv::dev::Befehl shop_gedaechtnis{"shop_gedaechtnis", "befehlszeile.modul.shop_gedaechtnis",
                                 [] { return qv::shop_gedaechtnis::selbstpruefung(); }};
}  // namespace
