// quarn-dev view_videzar: the overlay view's self-check in a window of its own
// (ends 0 when every check passed, else 1; photos in shots/app).
#include "dev/befehle.hpp"
#include "views/videzar_settings/videzar_selbsttest.hpp"

namespace {

qv::dev::Befehl view_videzar{"view_videzar", "befehlszeile.modul.view_videzar",
                             [] { return qv::view_videzar::selbsttest(); }};

}  // namespace
