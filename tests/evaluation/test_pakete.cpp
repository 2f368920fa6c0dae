// Pack fields, pack names in ability texts and the merge of the item list with the image.
#include <gtest/gtest.h>

#include "evaluation/scoring.hpp"

namespace qv::scoring {
namespace {

using V = std::vector<std::string>;

// split_packs returns its packs sorted, not in field order: "Frost and Dragon" gives Dragon,
// Frost. themed_packs drops Neutral but keeps All, and pack_beschriftung joins the German labels
// with commas. An empty field gives two empty lists, yet its phrase is "Paket unbekannt".
TEST(Pakete, FelderLesen) {
  struct Fall {
    const char* feld;
    V packs, themed;
    const char* phrase;
  };
  const Fall faelle[] = {
      {"Frost and Dragon", {"Dragon", "Frost"}, {"Dragon", "Frost"}, "Drache, Frost"},
      {"Neutral", {"Neutral"}, {}, "Neutral"},
      {"", {}, {}, "Paket unbekannt"},
      {"All", {"All"}, {"All"}, "Alle"},
      {"Moon  AND Dark", {"Moon  AND Dark"}, {"Moon  AND Dark"}, "Moon  AND Dark"},  // only lower-case "and" splits
      {"Holy\tand\nNeutral", {"Holy", "Neutral"}, {"Holy"}, "Heilig, Neutral"},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(split_packs(f.feld), f.packs) << f.feld;
    EXPECT_EQ(themed_packs(f.feld), f.themed) << f.feld;
    EXPECT_EQ(pack_beschriftung(f.feld), f.phrase) << f.feld;
  }
  // A pack without a German label comes back unchanged. The unsplit "Moon  AND Dark" above reaches
  // its phrase the same way.
  EXPECT_EQ(pack_label("Dark"), "Dunkelheit");
  EXPECT_EQ(pack_label("Pirate"), "Pirate");
}

// The search ignores case but returns the pack's own spelling, so "frost" yields Frost. A hyphen
// ends a word, and the hits come back sorted rather than in the order of the text.
TEST(Pakete, NamenInTextenNurAlsGanzeWoerter) {
  struct Fall {
    const char* text;
    V packs;
  };
  const Fall faelle[] = {
      {"Your frost items freeze.", {"Frost"}},
      {"Frostbite deals damage.", {}},
      {"MOON-light and dark_magic", {"Moon"}},  // "_" joins a word
      {"Heals Holy, Elven and Witch allies", {"Elven", "Holy", "Witch"}},
      {"Darkö and öFlame", {}},  // a letter beyond ASCII is still part of the word
      {"", {}},
  };
  for (const Fall& f : faelle) EXPECT_EQ(packs_named_in(f.text), f.packs) << f.text;
}

TEST(Zusammenfuehren, BildFuelltNurLeereFelder) {
  struct Fall {
    const char* pack;
    const char* rarity;
    // Two kinds of nothing are covered: nullopt is no observation at all, an empty Beobachtung one
    // in which no field was read. Both leave the record and its sources untouched.
    std::optional<Beobachtung> b;
    const char* pack_danach;
    const char* rarity_danach;
    Quellen quellen;
    // True when a field was filled, because the filled record is then a new object. Blanks count
    // as empty on both sides, and a value read from the picture is trimmed: " Dark " fills a pack
    // of two spaces as Dark.
    bool kopie;
  };
  const Beobachtung dunkel_episch{"Dark", "epic"};
  const Fall faelle[] = {
      {"Moon", "rare", dunkel_episch, "Moon", "rare", {{"pack", "items.json"}, {"rarity", "items.json"}}, false},
      {"", "", dunkel_episch, "Dark", "epic", {{"pack", "bild"}, {"rarity", "bild"}}, true},
      {"Moon", "", dunkel_episch, "Moon", "epic", {{"pack", "items.json"}, {"rarity", "bild"}}, true},
      {"", "", std::nullopt, "", "", {}, false},
      {"  ", "rare", Beobachtung{" Dark ", "  "}, "Dark", "rare", {{"rarity", "items.json"}, {"pack", "bild"}}, true},
      {"", "", Beobachtung{}, "", "", {}, false},
  };
  for (const Fall& f : faelle) {
    itemliste::ItemDatensatz item;
    item.slug = "x";
    item.pack = f.pack;
    item.rarity = f.rarity;
    // The raw JSON carries the same values as the typed fields, so the check on roh below shows
    // that a filled pack is written to both.
    item.roh = {{"slug", "x"}, {"pack", f.pack}, {"rarity", f.rarity}};
    const auto z = zusammenfuehren(&item, f.b);
    EXPECT_EQ(z.datensatz()->pack, f.pack_danach);
    EXPECT_EQ(z.datensatz()->rarity, f.rarity_danach);
    EXPECT_EQ(z.datensatz()->roh["pack"], f.pack_danach);
    EXPECT_EQ(z.quellen, f.quellen);
    // Without anything to fill, the result points at the caller's own item. The item must
    // therefore outlive the result.
    EXPECT_EQ(z.datensatz() == &item, !f.kopie);
    EXPECT_EQ(item.pack, f.pack);  // the given record is never changed
  }
  const auto ohne = zusammenfuehren(nullptr, std::nullopt);
  EXPECT_EQ(ohne.datensatz(), nullptr);
  // A picture alone is enough to build a record. The rarity that was not read gets no entry in the
  // sources.
  const auto nur_bild = zusammenfuehren(nullptr, Beobachtung{"Moon", std::nullopt});
  EXPECT_EQ(nur_bild.datensatz()->pack, "Moon");
  EXPECT_EQ(nur_bild.quellen, (Quellen{{"pack", "bild"}}));
}

TEST(Zusammenfuehren, NotizenZurHerkunft) {
  const Quellen daten{{"pack", "items.json"}, {"rarity", "items.json"}};
  const Quellen pack_bild{{"rarity", "items.json"}, {"pack", "bild"}};
  const Quellen rarity_bild{{"pack", "items.json"}, {"rarity", "bild"}};
  const Quellen beide{{"pack", "bild"}, {"rarity", "bild"}};
  EXPECT_EQ(bild_notiz(daten), "");
  EXPECT_EQ(bild_notiz(pack_bild), "Paket aus der Beschriftung im Spiel gelesen");
  EXPECT_EQ(bild_notiz(rarity_bild), "Seltenheit aus der Preisfarbe gelesen");
  EXPECT_EQ(bild_notiz(beide), "Paket und Seltenheit aus dem Bild gelesen");
  EXPECT_EQ(herkunft_notiz(pack_bild, false), "Paket aus der Beschriftung im Spiel gelesen");
  const std::string vorn = "Kein Datensatz zu diesem Gegenstand - bewertet allein nach ";
  EXPECT_EQ(herkunft_notiz(beide, true), vorn + "Paket und Seltenheit aus dem Bild, ohne seine Faehigkeit");
  EXPECT_EQ(herkunft_notiz({{"rarity", "bild"}}, true), vorn + "Seltenheit aus dem Bild, ohne seine Faehigkeit");
  EXPECT_EQ(herkunft_notiz({}, true), vorn + "dem, was im Bild steht aus dem Bild, ohne seine Faehigkeit");
}

}  // namespace
}  // namespace qv::scoring
