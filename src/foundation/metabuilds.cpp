#include "foundation/metabuilds.hpp"

#include "foundation/pfade.hpp"

namespace qv::metabuilds {

std::filesystem::path standardpfad() { return pfade::daten_dir() / DATEINAME; }

std::expected<json_io::Json, std::string> lesen(const std::filesystem::path& datei) {
  auto liste = quelldatei::json_lesen(datei);
  if (!liste) return std::unexpected(quelldatei::benennen(datei, liste.error()));
  if (auto grund = quelldatei::liste_mangel(*liste, FELDER, true)) return std::unexpected(quelldatei::benennen(datei, *grund));
  return liste;
}

}  // namespace qv::metabuilds
