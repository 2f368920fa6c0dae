/*
 * Reads the file through the shared checks of quelldatei and pulls plain strings out of one
 * build's list field, so that callers need no JSON handling for a damaged list.
 */
#include "foundation/metabuilds.hpp"

#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"

namespace qv::metabuilds {

std::filesystem::path standardpfad() { return pfade::daten_dir() / DATEINAME; }

std::expected<json_io::Json, std::string> lesen(const std::filesystem::path& datei) {
  auto liste = quelldatei::json_lesen(datei);
  if (!liste) return std::unexpected(quelldatei::benennen(datei, liste.error()));
  if (auto grund = quelldatei::liste_mangel(*liste, FELDER, true)) return std::unexpected(quelldatei::benennen(datei, *grund));
  return liste;
}

std::vector<std::string> slugs(const json_io::Json& build, std::string_view feld) {
  std::vector<std::string> aus;
  const json_io::Json& liste = json_io::feld(build, feld);
  if (!liste.is_array()) return aus;
  // Kept texts are not trimmed: ["a", " ", 3, " b"] gives "a" and " b".
  for (const auto& w : liste)
    if (w.is_string() && !helfer::getrimmt(w.get_ref<const std::string&>()).empty()) aus.push_back(w.get<std::string>());
  return aus;
}

}  // namespace qv::metabuilds
