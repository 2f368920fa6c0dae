// Developer command line of the pack-label reader: which word templates are loaded
// from the template folder and which packs have none.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "dev/befehle.hpp"
#include "recognition/paket_lesen.hpp"

namespace {
namespace pl = qv::paket_lesen;

std::string verbunden(const std::vector<std::string>& namen) {
  std::string s;
  for (const auto& n : namen) s += (s.empty() ? "" : ", ") + n;
  return s.empty() ? "(nichts)" : s;
}

int vorlagen_zeigen() {
  const pl::PaketLeser leser;
  std::cout << "Vorlagenordner: " << leser.ordner().string() << "\n";
  if (leser.saetze().empty()) {
    std::cout << "Keine Wortvorlagen - die Vorlagen muessen zuerst gelernt werden.\n";
    return 1;
  }
  std::set<std::string> irgendwo;
  for (const auto& satz : leser.saetze()) {
    const auto pakete = satz.pakete();
    irgendwo.insert(pakete.begin(), pakete.end());
    std::cout << satz.sprache() << ": " << satz.size() << " Woerter - " << verbunden(pakete) << "\n";
  }
  std::vector<std::string> ohne;
  for (const auto& [paket, typ] : pl::PAKET_TYP)
    if (!irgendwo.count(paket)) ohne.emplace_back(paket);
  std::sort(ohne.begin(), ohne.end());
  std::cout << "Pakete ohne Vorlage in jeder Sprache: " << verbunden(ohne) << "\n";
  for (const auto& satz : leser.saetze()) {
    const auto pakete = satz.pakete();
    std::vector<std::string> fehlt;
    for (const auto& [paket, typ] : pl::PAKET_TYP)
      if (!std::binary_search(pakete.begin(), pakete.end(), std::string(paket))) fehlt.emplace_back(paket);
    std::sort(fehlt.begin(), fehlt.end());
    std::cout << "  " << satz.sprache() << " fehlt: " << verbunden(fehlt) << "\n";
  }
  std::cout << "Ein fehlendes Wort laesst den Leser nur bei diesem Wort schweigen.\n";
  return 0;
}

qv::dev::Befehl paket_lesen{"paket_lesen", "Paket-Etiketten: geladene Wortvorlagen je Sprache",
                            [] { return vorlagen_zeigen(); }};

}  // namespace
