// quarn-dev referenzbild [--ziel PNG]: draws every reference picture the developer
// checks read into the pictures folder (game.png, referenz/*, screens/*), each with
// its ground truth beside it; with --ziel only game.png, to that path.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "synth/ladenszenen.hpp"

namespace {

namespace fs = std::filesystem;

int ausfuehren(const std::vector<std::string>& args) {
  std::optional<fs::path> ziel;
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
    if (ziel) {
      qv::synth::Renderer::speichern(r.zeichnen(qv::synth::referenz_szene()), *ziel);
      std::cout << "Referenzbild geschrieben: " << ziel->string() << "\n";
      return 0;
    }
    const fs::path ordner = qv::pfade::bilder_dir();
    for (const auto& [pfad, szene] : qv::synth::referenz_szenen()) {
      const fs::path datei = ordner / pfad;
      fs::create_directories(datei.parent_path());
      qv::synth::Renderer::speichern(r.zeichnen(szene), datei);
      std::cout << "Referenzbild geschrieben: " << datei.string() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "FEHLER: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

qv::dev::Befehl referenzbild{"referenzbild", "Referenzbilder der Entwicklerprüfungen zeichnen [--ziel PNG]",
                             {{"--ziel PNG", "nur game.png zeichnen, an diesen Ort"}}, ausfuehren};

}  // namespace
