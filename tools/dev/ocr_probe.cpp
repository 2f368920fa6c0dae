// Developer command line of the glyph reader: the check on a reference screenshot,
// or --anker to cut the top-bar anchors from the pictures folder's game.png.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "recognition/ocr_probe.hpp"

namespace {
qv::dev::Befehl ocr_probe{"ocr_probe", "befehlszeile.modul.ocr_probe",
                          {{"--anker", "befehlszeile.modul.ocr_probe.anker", true},
                           {"bild", "befehlszeile.modul.ocr_probe.bild", true}},
                          [](const std::vector<std::string>& argumente) {
                            if (!argumente.empty() && argumente[0] == "--anker") return qv::ocr_probe::anker_befehl();
                            return qv::ocr_probe::selbstpruefung(argumente.empty() ? qv::pfade::bilder_dir() / "game.png"
                                                                               : std::filesystem::path(argumente[0]));
                          }};
}  // namespace
