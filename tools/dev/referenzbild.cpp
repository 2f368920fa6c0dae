// quarn-dev referenzbild [--ziel PNG] [--schrift DATEI] [--dicke ZAHL]: draws every
// reference picture the developer checks read into the pictures folder (game.png,
// referenz/*, screens/*), each with its ground truth beside it; with --ziel only
// game.png, to that path. --schrift letters every number in that outline face (a
// TrueType or OpenType file) at its own width, --dicke draws the game's stroke font
// with that stroke thickness: the checks then read a game drawn in another face, with
// templates cut from those pictures as a user cuts them from the screen.
#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "synth/ladenszenen.hpp"

namespace {

namespace fs = std::filesystem;

int ausfuehren(const std::vector<std::string>& args) {
  std::optional<fs::path> ziel;
  qv::synth::Schriftbild schrift;
  // The parse took the switches, each with its value, and the thickness as a whole number from 1.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--ziel") {
      ziel = args[i + 1];
    } else if (args[i] == "--schrift") {
      schrift.schriftdatei = args[i + 1];
      schrift.eigene_breite = true;
    } else if (args[i] == "--dicke") {
      schrift.dicke = static_cast<int>(std::min(std::stoll(args[i + 1]), 1000000LL));
    }
  }
  const auto in_schrift = [&](qv::synth::Szene s) {
    s.schrift = schrift;
    return s;
  };
  try {
    const qv::synth::Renderer r(qv::pfade::sprites_dir());
    if (ziel) {
      qv::synth::Renderer::speichern(r.zeichnen(in_schrift(qv::synth::referenz_szene())), *ziel);
      std::cout << "Referenzbild geschrieben: " << ziel->string() << "\n";
      return 0;
    }
    const fs::path ordner = qv::pfade::bilder_dir();
    for (const auto& [pfad, szene] : qv::synth::referenz_szenen()) {
      const fs::path datei = ordner / pfad;
      fs::create_directories(datei.parent_path());
      qv::synth::Renderer::speichern(r.zeichnen(in_schrift(szene)), datei);
      std::cout << "Referenzbild geschrieben: " << datei.string() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "FEHLER: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

qv::dev::Befehl referenzbild{"referenzbild", "befehlszeile.modul.referenzbild",
                             {{"--ziel PNG", "befehlszeile.modul.referenzbild.ziel"},
                              {.name = "--schrift DATEI",
                               .hilfe = "befehlszeile.modul.referenzbild.schrift",
                               .vorhanden = true},
                              {.name = "--dicke ZAHL", .hilfe = "befehlszeile.modul.referenzbild.dicke",
                               .ganze_zahl = std::pair{1.0, std::numeric_limits<double>::infinity()}}},
                             ausfuehren};

}  // namespace
