// What the screen recognition reads from a rendered shop, merged under the item list.
#include <gtest/gtest.h>

#include "evaluation/scoring.hpp"
#include "recognition/bildfakten.hpp"
#include "support/etiketten.hpp"
#include "support/testumgebung.hpp"

namespace qv::scoring {
namespace {

// Pack and rarity are the two fields the merge can fill from the picture, so they alone vary. The
// slug is the same in each case.
itemliste::ItemDatensatz eintrag(const std::string& pack, const std::string& rarity) {
  itemliste::ItemDatensatz d;
  d.slug = "probe";
  d.pack = pack;
  d.rarity = rarity;
  return d;
}

TEST(BildfaktenZusammen, ListeVorBild) {
  // The label templates come from the package in the source tree's data folder, so the test
  // depends on that file being there.
  bildfakten::Bildfakten fakten(
      std::make_shared<const paket_lesen::PaketLeser>(test::quellbaum() / "data" / paket_lesen::VORLAGEN_NAME));
  // Dark and epic on screen (one of them frozen), two packs side by side, and a field that shows nothing.
  const auto shop = test::etikettenshop({{.paket = "Dark", .seltenheit = "epic"},
                                         {.paket = "Dark", .seltenheit = "epic", .eis = true},
                                         {.paket = "Holy", .zweites_paket = "Flame"},
                                         {.muenze = false}},
                                        "en");
  const auto b = fakten.beobachtungen(capture::bildrahmen(shop.frame.bild), shop.fund);
  // The cases below index b by field number, so a wrong count has to stop the test here.
  ASSERT_EQ(b.size(), 4u);
  ASSERT_EQ(b[0], (Beobachtung{"Dark", "epic"}));
  ASSERT_EQ(b[1], (Beobachtung{"Dark", "epic"}));
  // Two packs on one label become a single text joined by " and ", the form split_packs takes
  // apart at the end.
  ASSERT_EQ(b[2], (Beobachtung{"Holy and Flame", "common"}));
  ASSERT_EQ(b[3], std::nullopt);

  struct Fall {
    const char* name;
    itemliste::ItemDatensatz item;
    std::size_t feld;
    std::string pack, rarity;
    Quellen quellen;
    bool kopie;
  };
  // A rarity of one blank counts as missing, just like an empty text: the second case takes "epic"
  // from the picture.
  const std::vector<Fall> faelle = {
      {"Liste gefuellt, Bild widerspricht", eintrag("Moon", "rare"), 0, "Moon", "rare",
       {{"pack", QUELLE_DATEN}, {"rarity", QUELLE_DATEN}}, false},
      {"Liste leer", eintrag("", " "), 1, "Dark", "epic", {{"pack", QUELLE_BILD}, {"rarity", QUELLE_BILD}}, true},
      {"nur die Seltenheit fehlt", eintrag("Moon", ""), 0, "Moon", "epic",
       {{"pack", QUELLE_DATEN}, {"rarity", QUELLE_BILD}}, true},
      {"zwei Pakete aus dem Bild", eintrag("", "rare"), 2, "Holy and Flame", "rare",
       {{"rarity", QUELLE_DATEN}, {"pack", QUELLE_BILD}}, true},
      {"nichts gelesen", eintrag("", ""), 3, "", "", {}, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto z = zusammenfuehren(&f.item, b[f.feld]);
    EXPECT_EQ(z.datensatz()->pack, f.pack);
    EXPECT_EQ(z.datensatz()->rarity, f.rarity);
    EXPECT_EQ(z.quellen, f.quellen);
    EXPECT_EQ(z.kopie.has_value(), f.kopie);
    // When the picture adds nothing, datensatz() points at the very record passed in, and a copy
    // is made only if a field gets filled. The list's own record must never change.
    EXPECT_EQ(f.kopie ? z.datensatz() != &f.item : z.datensatz() == &f.item, true);
  }
  EXPECT_EQ(split_packs(*b[2]->pack), (std::vector<std::string>{"Flame", "Holy"}));
}

}  // namespace
}  // namespace qv::scoring
