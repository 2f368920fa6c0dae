// quarn-dev datensatz [--ziel DIR] [--seed ZAHL]: writes the synthetic sample data set.
#include <cstdint>
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "synth/datensatz.hpp"

namespace {

namespace fs = std::filesystem;

int ausfuehren(const std::vector<std::string>& args) {
  fs::path ziel = qv::pfade::res_daten_dir();
  bool ziel_gegeben = false;
  std::uint32_t saat = qv::synth::STANDARD_SAAT;
  // The parse took the switches, each with its value, and the seed as a whole number in range.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--ziel") {
      ziel = args[i + 1];
      ziel_gegeben = true;
    } else if (args[i] == "--seed") {
      saat = static_cast<std::uint32_t>(std::stoull(args[i + 1]));
    }
  }
  // The icon lies beside the data folder (the program folder holds both).
  fs::path ordner = fs::absolute(ziel).lexically_normal();
  if (!ordner.has_filename()) ordner = ordner.parent_path();
  const fs::path icon = (ziel_gegeben ? ordner.parent_path() : qv::pfade::res_dir()) / "quarn.ico";
  const auto bericht = qv::synth::datensatz_schreiben(ziel, icon, saat, [](const std::string& zeile) {
    std::cout << "  " << zeile << std::endl;
  });
  std::cout << "datensatz: " << bericht.geschrieben << " Dateien (" << bericht.bytes / 1024 << " kB) nach " << ziel.string()
            << ", Symbol " << icon.string();
  if (bericht.entfernt > 0) std::cout << ", " << bericht.entfernt << " veraltete Dateien entfernt";
  std::cout << std::endl;
  return 0;
}

qv::dev::Befehl datensatz{"datensatz", "befehlszeile.modul.datensatz",
                          {{"--ziel ORDNER", "befehlszeile.modul.datensatz.ziel"},
                           {.name = "--seed ZAHL", .hilfe = "befehlszeile.modul.datensatz.seed", .ganze_zahl = std::pair{0.0, 4294967295.0}}},
                          ausfuehren};

}  // namespace
