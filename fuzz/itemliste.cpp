// The item list reader (items.json), plain and in the report's form (a list inside an object).
#include "foundation/itemliste.hpp"
#include "gemeinsam.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  const auto datei = fuzz::wurzel() / "items" / "items.json";
  fuzz::ablegen(datei, fuzz::als_text(daten, n));
  for (const bool im_objekt : {false, true}) {
    const auto liste = itemliste::laden(datei, {.liste_in_objekt = im_objekt});
    if (!liste) continue;
    for (const auto& e : liste->eintraege()) {
      (void)liste->nach_slug(e.slug);
      (void)itemliste::anzeigename(e, "de");
    }
  }
  return 0;
}
