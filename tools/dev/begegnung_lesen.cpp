// quarn-dev begegnung_lesen [bild]: read the encounter box of a picture and show the
// offers with the player's tallies, or run the self-check on the reference pictures.
#include "dev/befehle.hpp"
#include "evaluation/begegnungen.hpp"
#include "recognition/begegnung_lesen.hpp"

namespace {
qv::dev::Befehl begegnung_lesen{"begegnung_lesen", "befehlszeile.modul.begegnung_lesen",
                                {{.name = "bild", .hilfe = "befehlszeile.modul.begegnung_lesen.bild", .bild = true}},
                                [](const std::vector<std::string>& argumente) {
                                  qv::begegnungen::an_erkennung_anbinden();
                                  return qv::begegnung_lesen::kommandozeile(argumente);
                                }};
}  // namespace
