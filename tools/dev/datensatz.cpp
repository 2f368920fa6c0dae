// quarn-dev datensatz [--ziel DIR] [--seed N]: writes the synthetic sample data set.
#include <charconv>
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
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hat_wert = i + 1 < args.size();
    if (args[i] == "--ziel" && hat_wert) {
      ziel = args[++i];
      ziel_gegeben = true;
    } else if (args[i] == "--seed" && hat_wert) {
      const std::string& wert = args[++i];
      const auto [ende, fehler] = std::from_chars(wert.data(), wert.data() + wert.size(), saat);
      if (fehler != std::errc{} || ende != wert.data() + wert.size()) {
        std::cerr << "datensatz: --seed erwartet eine ganze Zahl von 0 bis 4294967295, nicht " << wert << "\n";
        return 2;
      }
    } else {
      std::cerr << "Aufruf: quarn-dev datensatz [--ziel ORDNER] [--seed N]\n";
      return 2;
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

qv::dev::Befehl datensatz{"datensatz", "synthetischen Beispieldatensatz schreiben [--ziel ORDNER] [--seed N]",
                          {{"--ziel ORDNER", "Zielordner (Vorgabe: der mitgelieferte Datenordner)"},
                           {"--seed N", "Saat des Zufalls (0 bis 4294967295)"}},
                          ausfuehren};

}  // namespace
