// The manifest `stand.json` from the website: checked, compared with an installed
// program folder and downloaded (from a website that refuses every connection).
// Besides no crash: neither the program folder nor the backup `alt` of the staging
// folder ever changes; a download writes only below the staging folder.
#include <cstdlib>
#include <map>

#include "exchange/update.hpp"
#include "foundation/json_io.hpp"
#include "gemeinsam.hpp"

namespace {
namespace fs = std::filesystem;

std::map<std::string, std::string> inhalt(const fs::path& ordner) {
  std::map<std::string, std::string> alles;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(ordner, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink(ec)) {
      alles[it->path().string()] = "-> " + fs::read_symlink(it->path(), ec).string();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    std::string text;
    if (std::FILE* f = std::fopen(it->path().c_str(), "rb")) {
      char puffer[256];
      for (std::size_t n; (n = std::fread(puffer, 1, sizeof puffer, f)) > 0;) text.append(puffer, n);
      std::fclose(f);
    }
    alles[it->path().string()] = text;
  }
  return alles;
}

}  // namespace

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
  const auto vorher = inhalt(fuzz::wurzel());

  const auto m = json_io::parsen(fuzz::als_text(daten, n));
  if (!m) return 0;
  const bool gueltig = !update::merkzettel_fehler(*m);
  const auto u = update::unterschied(*m, programm);
  if (!gueltig && !u.contains("grund")) std::abort();
  // Only a handful of files: each failed connection costs a little time.
  if (u["dateien"].size() <= 4) (void)update::laden(*m, programm, ablage);

  const auto nachher = inhalt(fuzz::wurzel());
  const auto in_ablage = [&](const std::string& pfad) {
    return pfad.starts_with(ablage.string() + "/") && !pfad.starts_with((ablage / "alt").string() + "/");
  };
  for (const auto& [pfad, text] : vorher)
    if (!in_ablage(pfad) && (!nachher.contains(pfad) || nachher.at(pfad) != text)) std::abort();
  for (const auto& [pfad, text] : nachher)
    if (!vorher.contains(pfad) && !in_ablage(pfad)) std::abort();
  return 0;
}
