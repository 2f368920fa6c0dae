// quarn-dev gegner_lesen [bild]: both towers of a battle picture, or the self-check.
#include "dev/befehle.hpp"
#include "recognition/gegner_lesen.hpp"

namespace {
qv::dev::Befehl gegner_lesen{"gegner_lesen", "befehlszeile.modul.gegner_lesen",
                             {{.name = "bild", .hilfe = "befehlszeile.modul.gegner_lesen.bild", .bild = true}},
                             [](const std::vector<std::string>& argumente) {
                               return qv::gegner_lesen::kommandozeile(argumente);
                             }};
}  // namespace
