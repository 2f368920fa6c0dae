// The update order `auftrag.json` as the in-process swap reads it back from the
// user-writable staging folder. Besides no crash: whatever the order says, the
// installed program folder keeps every file, old or new and whole, and an order
// that is refused leaves it byte for byte as it was.
#include <cstdlib>
#include <map>

#include "exchange/update.hpp"
#include "foundation/pfade.hpp"
#include "gemeinsam.hpp"

namespace {
namespace fs = std::filesystem;

// The installed program folder and the staged update the seeds name (their
// SHA-256 sums are those of the staged files).
const std::map<std::string, std::string> VORHER = {{"quarn-installiert", ""}, {"a.txt", "alt-a"}, {"sub/b.txt", "alt-b"}};
const std::map<std::string, std::string> GELADEN = {{"a.txt", "neu-a"}, {"sub/b.txt", "neu-b"}, {"c.txt", "neu-c"}};

}  // namespace

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  const fs::path programm = fuzz::wurzel() / "programm";
  const fs::path ablage = fuzz::wurzel() / "aktualisierung";
  // This process runs as the program installed there: the swap writes only into its own folder.
  pfade::vorgeben({.gefroren = true, .programm = programm});
  std::error_code ec;
  fs::remove_all(programm, ec);
  fuzz::leeren(ablage);
  for (const auto& [rel, text] : VORHER) fuzz::ablegen(programm / rel, text);
  for (const auto& [rel, text] : GELADEN) fuzz::ablegen(ablage / rel, text);
  // The seeds name their target as @ZIEL@: this process's program folder.
  std::string auftrag(fuzz::als_text(daten, n));
  for (auto pos = auftrag.find("@ZIEL@"); pos != std::string::npos; pos = auftrag.find("@ZIEL@", pos + 1))
    auftrag.replace(pos, 6, programm.string());
  fuzz::ablegen(ablage / update::AUFTRAG, auftrag);
  const auto vorher = fuzz::inhalt(programm);

  const auto befund = update::austauschen(0, ablage, false);
  const auto nachher = fuzz::inhalt(programm);
  if (befund["getauscht"].get<int>() == 0) {
    if (nachher != vorher) std::abort();
  } else {
    for (const auto& [pfad, text] : vorher) {
      const auto it = nachher.find(pfad);
      if (it == nachher.end()) std::abort();
      const auto neu = GELADEN.find(fs::path(pfad).lexically_relative(programm).string());
      if (it->second != text && (neu == GELADEN.end() || it->second != neu->second)) std::abort();
    }
  }
  return 0;
}
