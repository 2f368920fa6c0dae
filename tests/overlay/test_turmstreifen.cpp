// The tower strip's texts and chips and the build picker's choice rule.
#include <gtest/gtest.h>

#include "foundation/sprache.hpp"
#include "overlay/turmstreifen.hpp"

namespace qv {
namespace {
using namespace turmstreifen;

std::size_t zeichen(const std::string& s) {
  std::size_t n = 0;
  // Counts the bytes that aren't UTF-8 continuation bytes (10xxxxxx), so an umlaut of two bytes or
  // the ellipsis of three counts as one character.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(Turmstreifen, Kuerzen) {
  sprache::sprache_setzen("en");
  Turminfo info;
  // Uncut, the first four names and their separators take 44 characters and Silver Lance would
  // make 56. The cut falls after Silver, and the space before the ellipsis is dropped. The empty
  // cell leaves no separator.
  info.items = std::vector<std::optional<std::string>>{"Icy Axe", "Ice Spear", "Spyglass", "Spyglass", "Silver Lance",
                                                       std::nullopt};
  const std::string items = darstellen(info).items_text;
  EXPECT_EQ(items, "Icy Axe · Ice Spear · Spyglass · Spyglass · Silver…");
  EXPECT_EQ(zeichen(items), 51u);

  EXPECT_EQ(kuerzen("Embrace the Mace", 20), "Embrace the Mace");
  // The ellipsis counts towards the limit: 25 letters at limit 20 keep 19. The umlaut case shows
  // that characters are counted, not bytes, and at limit 1 one letter still stays in front of the
  // ellipsis.
  const std::string lang = kuerzen("abcdefghijklmnopqrstuvwxy", 20);
  EXPECT_EQ(lang, "abcdefghijklmnopqrs…");
  EXPECT_EQ(kuerzen("äöüäöü", 3), "äö…");
  EXPECT_EQ(kuerzen("abc", 1), "a…");
  sprache::sprache_setzen("de");
}

TEST(Turmstreifen, PackFarben) {
  struct Fall {
    const char* name;
    const char* farbe;
  };
  // German and English names share a colour, and case and outer spaces don't matter. With two
  // packs in one name the first decides: Dragon/Frost takes the colour of Dragon.
  const Fall faelle[] = {{"Frost", "#7dd3fc"},          {"Frost and Dragon", "#7dd3fc"}, {"Dragon/Frost", "#f87171"},
                         {"Drache", "#f87171"},         {" mond ", "#c4b5fd"},           {"Unbekannt", "#64748b"},
                         {"", "#64748b"},               {"frost", "#7dd3fc"},            {"Alle", "#cbd5e1"}};
  for (const auto& f : faelle) EXPECT_EQ(pack_color(f.name), f.farbe) << f.name;
}

TEST(Turmstreifen, ChipsBelegungUndVorschlag) {
  sprache::sprache_setzen("de");
  Turminfo info;
  // Of six themes four become chips. Goblin falls out with a count of 0 and the last one because
  // it has no name, despite its 9. A missing German name falls back to the English one.
  info.themes = std::vector<Thema>{{"Moon", "Mond", 1, 0.17},        {"Frost", "Frost", 3, 0.5},
                                   {"", "Drache", 1, 0.3},           {"Goblin", "Goblin", 0, 0.0},
                                   {"Frost and Dragon", "", 2, 0.2}, {"", "", 9, 1.0}};
  // Null and the empty text both count as free cells, which leaves four of six.
  info.items = std::vector<std::optional<std::string>>{"A", std::nullopt, "B", "", "C", "D"};
  info.suggested_build = "Ein sehr langer Buildname!";
  const auto b = darstellen(info);
  ASSERT_EQ(b.chips.size(), 4u);
  EXPECT_EQ(b.chips[0].text, "Frost 3");
  EXPECT_EQ(b.chips[1].text, "Frost and Dragon 2");
  EXPECT_EQ(b.chips[1].farbe, "#7dd3fc");
  EXPECT_EQ(b.chips[2].text, "Drache 1");  // equal count: the larger share first
  EXPECT_EQ(b.chips[2].farbe, "#f87171");
  EXPECT_EQ(b.chips[3].text, "Mond 1");
  EXPECT_EQ(b.belegt, "4/6 belegt");
  EXPECT_EQ(b.vorschlag, "Vorschlag: Ein sehr langer Bui…");
  EXPECT_EQ(b.archetyp, "Noch kein Schwerpunkt");

  Turminfo ohne;
  // An item list that is present but empty shows no text, yet the info no longer counts as leer;
  // that takes an info with nothing set.
  ohne.items.emplace();
  ohne.archetype = "  Frost  ";
  const auto o = darstellen(ohne);
  EXPECT_EQ(o.belegt, "");
  EXPECT_EQ(o.items_text, "");
  EXPECT_EQ(o.archetyp, "Frost");
  EXPECT_FALSE(ohne.leer());
  EXPECT_TRUE(Turminfo{}.leer());

  // A count of true is not a number: the chip stays but shows no figure, unlike a count of 0,
  // which removes it.
  const auto null = darstellen(aus_json({{"themes", {{{"pack", "Goblin"}, {"count", true}}}}}));
  ASSERT_EQ(null.chips.size(), 1u);
  EXPECT_EQ(null.chips[0].text, "Goblin");
}

TEST(Turmstreifen, WahlRegel) {
  sprache::sprache_setzen("de");
  const std::string autom = "Automatisch (nach Zezez)";
  const std::vector<std::string> namen{"Bomba", "Cleaver", "Silver Moon"};
  struct Fall {
    std::optional<std::string> gewuenscht;
    bool automatik;
    std::string aktuell;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {std::nullopt, true, "", autom},                          // fresh picker
      {"Cleaver", true, autom, "Cleaver"},                      // a listed choice wins
      {"Automatic (by tower)", true, "Bomba", autom},           // the other language's label
      {std::nullopt, true, "Automatic (by tower)", autom},      // kept across a language change
      {std::nullopt, true, "Bomba", "Bomba"},                   // current kept
      {"Geloescht", true, "Geloescht", autom},                  // a deleted build falls back
      {"Geloescht", false, "Geloescht", "Bomba"},               // ... to the first build without automatic entry
  };
  for (const auto& f : faelle) {
    const auto w = waehlen(namen, f.gewuenscht, f.automatik, f.aktuell);
    EXPECT_EQ(w.text, f.erwartet) << f.gewuenscht.value_or("(null)") << " / " << f.aktuell;
    // The automatic entry comes on top of the names: 3 + 1 = 4 values with it, 3 without.
    EXPECT_EQ(w.werte.size(), namen.size() + (f.automatik ? 1 : 0));
  }
  // With no names and no automatic entry there is nothing to fall back to, so the choice is empty.
  EXPECT_EQ(waehlen({}, std::nullopt, false, "").text, "");
  EXPECT_TRUE(ist_auto_label("Automatic (by tower)"));
  EXPECT_FALSE(ist_auto_label(""));
  // The label must match exactly, including upper and lower case.
  EXPECT_FALSE(ist_auto_label("automatisch (nach zezez)"));
}

}  // namespace
}  // namespace qv
