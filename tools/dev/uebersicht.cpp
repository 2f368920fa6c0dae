// Developer command line of the start view: its self-check in a window of its own.
#include "dev/befehle.hpp"
#include "views/uebersicht/uebersicht.hpp"

namespace {
qv::dev::Befehl uebersicht{"uebersicht", "befehlszeile.modul.uebersicht",
                           [] { return qv::uebersicht::selbstpruefung(); }};
}  // namespace
