// quarn-dev referenzbild [--ziel PNG]: draws the reference picture of the developer
// checks (matcher, rovaz) into the pictures folder as game.png, or where --ziel says.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "synth/ladenszenen.hpp"

namespace {

namespace fs = std::filesystem;

int ausfuehren(const std::vector<std::string>& args) {
  fs::path ziel = qv::pfade::bilder_dir() / "game.png";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--ziel" && i + 1 < args.size()) {
      ziel = args[++i];
    } else {
      std::cerr << "Aufruf: quarn-dev referenzbild [--ziel PNG]\n";
      return 2;
    }
  }
  try {
    const qv::synth::Renderer r(qv::pfade::sprites_dir());
    qv::synth::Renderer::speichern(r.zeichnen(qv::synth::referenz_szene()), ziel);
  } catch (const std::exception& e) {
    std::cerr << "FEHLER: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Referenzbild geschrieben: " << ziel.string() << "\n";
  return 0;
}

qv::dev::Befehl referenzbild{"referenzbild", "Referenzbild der Entwicklerpruefungen zeichnen [--ziel PNG]",
                             {{"--ziel PNG", "wohin das Bild geht (Vorgabe: game.png im Bilderordner)"}}, ausfuehren};

}  // namespace
