// The frozen-shop memory: reading shop_gedaechtnis.json, matching a shop against it and
// confirming it once more.
#include "gemeinsam.hpp"
#include "recognition/shop_gedaechtnis.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv::shop_gedaechtnis;
  const auto datei = qv::fuzz::wurzel() / "laden" / "shop_gedaechtnis.json";
  qv::fuzz::ablegen(datei, qv::fuzz::als_text(daten, n));
  // The clock stands at the file's own time range, so that a stored shop counts as fresh.
  Ladengedaechtnis g(datei, VERFALL_S, [] { return 1.0e9; });
  (void)g.eintrag();
  (void)g.aufloesen({{100, 100}, {200, 100}, {300, 100}}, {3, std::nullopt, 5}, {3});
  g.bestaetigen();
  (void)g.eintrag();
  return 0;
}
