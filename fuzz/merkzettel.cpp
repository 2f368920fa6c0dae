// The manifest `stand.json` from the website: checked, compared with an installed
// program folder and downloaded (from a website that refuses every connection).
// Besides no crash: neither the program folder nor the backup `alt` of the staging
// folder ever changes; a download writes only below the staging folder.
#include <cstdlib>
#include <map>

#include "exchange/update.hpp"
#include "foundation/json_io.hpp"
#include "gemeinsam.hpp"

namespace fs = std::filesystem;

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  static const fs::path programm = [] {
    const fs::path p = fuzz::wurzel() / "programm";
    // A port nobody listens on: every file download fails at once.
    ::setenv("QUARN_WEBSEITE", "http://127.0.0.1:9", 1);
    fuzz::ablegen(p / "quarn-installiert", "");
    fuzz::ablegen(p / "a.txt", "alt-a");
    fuzz::ablegen(p / "sub" / "b.txt", "alt-b");
    fs::create_directory_symlink(fuzz::wurzel() / "draussen", p / "link");
    fuzz::ablegen(fuzz::wurzel() / "draussen" / "x.txt", "draussen");
    return p;
  }();
  const fs::path ablage = fuzz::wurzel() / "aktualisierung";
  fuzz::leeren(ablage);
  fuzz::ablegen(ablage / "alt" / "a.txt", "vorige");
  const auto vorher = fuzz::inhalt(fuzz::wurzel());

  const auto m = json_io::parsen(fuzz::als_text(daten, n));
  if (!m) return 0;
  const bool gueltig = !update::merkzettel_fehler(*m);
  const auto u = update::unterschied(*m, programm);
  if (!gueltig && u.grund.empty()) std::abort();
  // Only a handful of files: each failed connection costs a little time.
  if (u.dateien.size() <= 4) (void)update::laden(*m, programm, ablage);

  const auto nachher = fuzz::inhalt(fuzz::wurzel());
  const auto in_ablage = [&](const std::string& pfad) {
    return pfad.starts_with(ablage.string() + "/") && !pfad.starts_with((ablage / "alt").string() + "/");
  };
  for (const auto& [pfad, text] : vorher)
    if (!in_ablage(pfad) && (!nachher.contains(pfad) || nachher.at(pfad) != text)) std::abort();
  for (const auto& [pfad, text] : nachher)
    if (!vorher.contains(pfad) && !in_ablage(pfad)) std::abort();
  return 0;
}
