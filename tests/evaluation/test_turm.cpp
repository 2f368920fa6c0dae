// The tower analysis and tower-mode rating, alone and combined with a build.
#include <gtest/gtest.h>

#include "bewertungsdaten.hpp"
#include "evaluation/scoring.hpp"

#include <fmt/format.h>

namespace qv::scoring {
namespace {

using V = std::vector<std::string>;
using Komponenten = std::vector<std::pair<std::string, double>>;
// Five known items and one empty slot. The empty slot stays out of the relative ranking, which is
// why the notes below say "von fuenf" for a list of six.
const std::vector<Feld> SHOP{"dark_rare", "frost_rare", "moon_b", "elven_a", "wild", std::nullopt};

class Turm : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees an engine used by another. The
  // points, packs and builds expected below depend on the records of test::bewertungsdaten():
  // changing one there can move numbers in several tables here.
  BuildAdvisor engine{test::bewertungsdaten()};
};

TEST_F(Turm, AnalyseZaehltBekannteItems) {
  // The empty slot is dropped without trace, while the slug without a record is listed as unknown.
  // Neither enters count, which does include both copies of neutral_x: 7 slots give 5.
  const auto a = engine.analyze_rovaz({std::nullopt, "frost_a", "neutral_x", "frost_b", "neutral_x", "moon_a", "ufo"});
  EXPECT_EQ(a.owned, (V{"frost_a", "neutral_x", "frost_b", "neutral_x", "moon_a"}));
  EXPECT_EQ(a.unknown, (V{"ufo"}));
  EXPECT_EQ(a.count, 5);
  EXPECT_EQ(a.duplicates, (Zaehlung{{"neutral_x", 2}}));
  // packs leaves Neutral out because it forms no theme; packs_all keeps it.
  EXPECT_EQ(a.packs, (Zaehlung{{"Frost", 2}, {"Moon", 1}}));
  EXPECT_EQ(a.packs_all, (Zaehlung{{"Frost", 2}, {"Neutral", 2}, {"Moon", 1}}));
  // Items without a damage type are gathered under "unbekannt", so the figures add up to count: 1
  // + 3 + 1 = 5.
  EXPECT_EQ(a.damage_types, (Zaehlung{{"melee", 1}, {"unbekannt", 3}, {"ranged", 1}}));
  ASSERT_EQ(a.themes.size(), 2u);
  EXPECT_EQ(a.themes[0].pack, "Frost");
  // The share is taken from all counted items, the Neutral ones included: 2 Frost of 5 is 0.4,
  // which is enough to be dominant. Moon with 1 of 5 is not.
  EXPECT_DOUBLE_EQ(a.themes[0].share, 0.4);
  EXPECT_TRUE(a.themes[0].dominant);
  EXPECT_EQ(a.themes[1].pack_de, "Mond");
  EXPECT_FALSE(a.themes[1].dominant);
  EXPECT_EQ(a.archetype, "leichter Frost-Schwerpunkt (2 von 5)");

  // Items outside the ordinary pack count: wild is tallied as a wildcard, ohne as lacking a pack,
  // and moon_lamp adds nothing to packs although it boosts Moon. Only dark_rune counts there,
  // under Arcane, not under the Dark it boosts.
  const auto f = engine.analyze_rovaz({"moon_lamp", "wild", "ohne", "moon_lamp", "dark_rune"});
  EXPECT_EQ(f.ohne_paket, 1);
  EXPECT_EQ(f.wildcards, 1);
  EXPECT_EQ(f.packs, (Zaehlung{{"Arcane", 1}}));
  // Copies of a booster merge into one entry with a copies figure. own_count is the number of
  // tower items in the boosted pack, here 0 for both, since boosting a pack doesn't make an item
  // part of it.
  EXPECT_EQ(to_json(f)["abilities"], json_io::Json::parse(R"([
    {"slug": "dark_rune", "name_de": "Dunkelrune", "copies": 1, "boosts": "Dark", "boosts_de": "Dunkelheit",
     "own_count": 0, "ability": "Dark items deal more damage."},
    {"slug": "moon_lamp", "name_de": "Mondlampe", "copies": 2, "boosts": "Moon", "boosts_de": "Mond",
     "own_count": 0, "ability": "Your Moon items heal."}])"));
  // Boosts are weighted by copies: two lamps give Moon 2.
  EXPECT_EQ(f.ability_packs, (Zaehlung{{"Dark", 1}, {"Moon", 2}}));
}

TEST_F(Turm, ArchetypSaetze) {
  struct Fall {
    std::vector<Feld> turm;
    const char* satz;
  };
  // A tower holding only empty or unknown slots reads as empty. A wildcard without a theme to join
  // is counted with the Neutral items, so neutral_x and wild give "(2)". An item of two packs
  // counts for both: two copies of frost_dragon make a double theme of 2+2 from just 2 items.
  const Fall faelle[] = {
      {{}, "Turm leer - noch keine Ausrichtung"},
      {{std::nullopt, "ufo"}, "Turm leer - noch keine Ausrichtung"},
      {{"ohne", "ohne"}, "kein Paket bekannt (2) - zu diesen Gegenstaenden gibt es keine Paketangabe"},
      {{"neutral_x", "wild", "ohne"}, "nur Neutral-Items (2) und 1 ohne Paketangabe - noch kein klarer Schwerpunkt"},
      {{"neutral_x", "wild"}, "nur Neutral-Items (2) - noch kein klarer Schwerpunkt"},
      {{"frost_a", "moon_a", "frost_b", "moon_b"}, "Frost/Mond-Doppelthema (2+2 von 4)"},
      {{"frost_dragon", "frost_dragon"}, "Drache/Frost-Doppelthema (2+2 von 2)"},
      {{"dark_a", "dark_b", "dark_c"}, "Dunkelheit-lastig (3 von 3)"},
      {{"elven_a", "moon_a", "dark_a", "neutral_x"}, "noch kein klarer Schwerpunkt (je 1 Item aus 3 Paketen)"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(engine.analyze_rovaz(f.turm).archetype, f.satz);
}

TEST_F(Turm, MetaBuildsNachUebereinstimmung) {
  const auto leer = engine.analyze_rovaz({});
  V reihe;
  for (const auto& m : leer.matching_builds) reihe.push_back(m.slug);
  EXPECT_EQ(reihe, (V{"big_core", "dark_lord", "frost_fortress"}));  // all 0: by name
  // frost_rare is not part of frost_fortress, so it is missing from the overlapping items. It
  // still counts in pack_overlap, which compares the number of items per pack and not their slugs.
  const auto a = engine.analyze_rovaz({"frost_a", "frost_c", "neutral_x", "dark_a", "frost_rare"});
  const auto& erst = a.matching_builds[0];
  EXPECT_EQ(erst.slug, "frost_fortress");
  EXPECT_EQ(erst.overlap_items, (V{"frost_a", "frost_c", "neutral_x"}));
  EXPECT_EQ(erst.overlap_names, (V{"Frost-A", "Frost C", "Neutral-X"}));
  EXPECT_EQ(erst.core_overlap, 2);
  EXPECT_EQ(erst.pack_overlap, 3);               // Frost: min(4, 3)
  // A core item weighs 2, another shared item 1, and each unit of pack overlap 0.5. Here
  // frost_fortress has two core hits and one other.
  EXPECT_DOUBLE_EQ(erst.match_score, 6.5);       // 2 * 2 + 1 + 0.5 * 3
  EXPECT_EQ(a.matching_builds[1].slug, "dark_lord");  // 2 + 0.5
  // The single dark_a is worth 2 as a core item of dark_lord and 0.5 for its pack.
  EXPECT_DOUBLE_EQ(a.matching_builds[1].match_score, 2.5);
  EXPECT_DOUBLE_EQ(a.matching_builds[2].match_score, 2);  // big_core: neutral_x is core
}

TEST_F(Turm, KomponentenUndGruende) {
  struct Fall {
    // nullopt stands for an item without a record; the loop then hands the engine a Moon legendary
    // read from the picture instead.
    Feld item;
    std::vector<Feld> turm;
    // In these rows Paket pays 8, 22 or 34 for one, two or three tower items of the same pack, and
    // a wildcard in the tower counts as one of them. Leitthema is 6 times the theme's share, so 2
    // of 4 gives 3; a single matching item earns none, even at half the tower. Turm-Faehigkeit
    // rises from 20 to 26 with a second copy of the booster. Eigene Faehigkeit pays 3, 9 or 16 for
    // none, one or two items of the pack it boosts.
    Komponenten teile;
    double raw;
    // The raw sum is rounded with halves going to the even number: 58.5 becomes 58, but 57.5 also
    // becomes 58, and 51.5 becomes 52. Ordinary rounding up would break several rows.
    int score;
    const char* verdict;
    const char* reason;
  };
  const Fall faelle[] = {
      {"dark_rare", {"dark_a", "dark_b", "dark_c"},
       {{"Seltenheit", 12}, {"Paket", 34}, {"Leitthema", 6}, {"Thema", 1.5}, {"Faehigkeit", 2}, {"Potenzial", 3}},
       58.5, 58, "good", "Verstaerkt dein Dunkelheit-Thema (3 von 3 Items)"},
      {"dark_rare", {}, {{"Seltenheit", 12}, {"Thema", 1.5}, {"Faehigkeit", 2}, {"Potenzial", 3}}, 18.5, 18, "skip",
       "Turm noch leer - Wert nur aus Seltenheit (rare); Dunkelheit hat 2 Verstaerker im Pool"},
      {"wild", {"dark_a", "dark_b", "dark_c"}, {{"Seltenheit", 16}, {"Paket", 34}, {"Leitthema", 6}, {"Thema", 1.5}},
       57.5, 58, "good", "Verstaerkt dein Dunkelheit-Thema (3 von 3 Items)"},
      {"moon_b", {"frost_a", "frost_b", "moon_a", "moon_b"},
       {{"Seltenheit", 12}, {"Paket", 22}, {"Leitthema", 3}, {"Thema", 1.5}, {"Doppelt", 3}, {"Potenzial", 1.5}},
       43, 43, "situational",
       "Verstaerkt dein Mond-Thema (2 von 4 Items); 2. Exemplar - ANNAHME: Doppelte werten sich zu Sternen auf"},
      {"elven_a", {"elven_a", "moon_a", "dark_a", "neutral_x"},
       {{"Seltenheit", 8}, {"Paket", 8}, {"Thema", 1.5}, {"Doppelt", 3}}, 20.5, 20, "skip",
       "2. Exemplar - ANNAHME: Doppelte werten sich zu Sternen auf; 1 weiteres Elfen-Item im Turm"},
      {"dark_rare", {"elven_a", "moon_a", "dark_a", "neutral_x"},
       {{"Seltenheit", 12}, {"Paket", 8}, {"Thema", 1.5}, {"Faehigkeit", 2}, {"Potenzial", 3}}, 26.5, 26,
       "situational",
       "Kein Bezug zu deinem Turm (Dunkelheit, rare); 1 weiteres Dunkelheit-Item im Turm; "
       "Dunkelheit hat 2 Verstaerker im Pool"},
      {"moon_b", {"moon_lamp", "moon_a"},
       {{"Seltenheit", 12}, {"Paket", 8}, {"Thema", 1.5}, {"Turm-Faehigkeit", 20}, {"Potenzial", 1.5}}, 43, 43,
       "situational", "Dein Mondlampe verstaerkt Mond-Items; 1 weiteres Mond-Item im Turm"},
      {"moon_b", {"moon_lamp", "moon_lamp", "moon_a"},
       {{"Seltenheit", 12}, {"Paket", 8}, {"Thema", 1.5}, {"Turm-Faehigkeit", 26}, {"Potenzial", 1.5}}, 49, 49,
       "good", "Dein Mondlampe verstaerkt Mond-Items; 1 weiteres Mond-Item im Turm"},
      {"moon_b", {"moon_lamp", "dark_rune", "wild"},
       {{"Seltenheit", 12}, {"Paket", 8}, {"Thema", 1.5}, {"Turm-Faehigkeit", 20}, {"Potenzial", 1.5}}, 43, 43,
       "situational", "Dein Mondlampe verstaerkt Mond-Items; 1 weiteres Mond-Item im Turm"},
      {"wild", {"moon_lamp", "dark_rune"},
       {{"Seltenheit", 16}, {"Paket", 8}, {"Thema", 1.5}, {"Turm-Faehigkeit", 26}}, 51.5, 52, "good",
       "2 deiner Items verstaerken Dunkelheit-Items; 1 weiteres Arkan-Item im Turm"},
      {"dragon_caller", {"frost_dragon", "frost_dragon"},
       {{"Seltenheit", 16}, {"Paket", 22}, {"Leitthema", 6}, {"Thema", 1.5}, {"Eigene Faehigkeit", 16},
        {"Faehigkeit", 2}, {"Potenzial", 1.5}},
       65, 65, "good", "Verstaerkt dein Drache-Thema (2 von 2 Items); Faehigkeit skaliert mit deinen 2 Drache-Items"},
      {"dark_rune", {"dark_a"}, {{"Seltenheit", 16}, {"Thema", 1.5}, {"Eigene Faehigkeit", 9}, {"Faehigkeit", 2}},
       28.5, 28, "situational", "Kein Bezug zu deinem Turm (Arkan, epic); Faehigkeit skaliert mit Dunkelheit (hast du 1x)"},
      {"dark_rune", {"frost_a"}, {{"Seltenheit", 16}, {"Thema", 1.5}, {"Eigene Faehigkeit", 3}, {"Faehigkeit", 2}},
       22.5, 22, "situational",
       "Kein Bezug zu deinem Turm (Arkan, epic); Faehigkeit braucht Dunkelheit-Items - hast du noch keine"},
      {"frost_a", {"frost_a", "frost_a"},
       {{"Seltenheit", 8}, {"Paket", 22}, {"Leitthema", 6}, {"Thema", 1.5}, {"Doppelt", 3.5}, {"Meta", 5}}, 46, 46,
       "good",
       "Verstaerkt dein Frost-Thema (2 von 2 Items); 3. Exemplar - ANNAHME: Doppelte werten sich zu Sternen auf"},
      {"frost_a", {"frost_a", "frost_a", "frost_a"},
       {{"Seltenheit", 8}, {"Paket", 34}, {"Leitthema", 6}, {"Thema", 1.5}, {"Doppelt", 3}, {"Meta", 5}}, 57.5, 58,
       "good",
       "Verstaerkt dein Frost-Thema (3 von 3 Items); 4. Exemplar - ANNAHME: Doppelte werten sich zu Sternen auf"},
      {"neutral_x", {"frost_a"}, {{"Seltenheit", 8}, {"Meta", 7}}, 15, 15, "skip",
       "Kein Bezug zu deinem Turm, aber in 2 Meta-Builds"},
      {"ohne", {"frost_a"}, {{"Seltenheit", 8}}, 8, 8, "skip", "Kein Bezug zu deinem Turm (Paket unbekannt, ?)"},
      {std::nullopt, {"moon_a", "moon_b"}, {{"Seltenheit", 20}, {"Paket", 22}, {"Leitthema", 6}, {"Thema", 1.5},
                                             {"Potenzial", 1.5}},
       51, 51, "good", ""},  // image-only Moon legendary, reason checked below
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.item.value_or("-") + " " + std::to_string(f.turm.size()));
    const std::optional<Beobachtung> b =
        f.item ? std::nullopt : std::optional<Beobachtung>(Beobachtung{"Moon", "legendary"});
    const auto r = engine.rate_adaptive(f.item, f.turm, nullptr, b);
    // The comparison covers the order of the parts as well as their values, so a row must list
    // them as the engine adds them. Exact equality works because the points are multiples of 0.5,
    // which a double holds exactly.
    EXPECT_EQ(*r.components, f.teile);
    EXPECT_DOUBLE_EQ(r.score_raw, f.raw);
    EXPECT_EQ(r.score, f.score);
    EXPECT_EQ(r.verdict, f.verdict);
    // An empty reason starts with the terminating zero and skips the check. The image-only row
    // uses this, as its ending is compared separately after the loop.
    if (*f.reason) {
      EXPECT_EQ(r.reason, f.reason);
    }
    EXPECT_EQ(r.build, "eigener Turm");
    EXPECT_EQ(r.mode, "adaptive");
  }
  const auto nur_bild = engine.rate_adaptive(std::nullopt, {"moon_a", "moon_b"}, nullptr, Beobachtung{"Moon", "legendary"});
  EXPECT_TRUE(nur_bild.reason.ends_with(
      "Kein Datensatz zu diesem Gegenstand - bewertet allein nach Paket und Seltenheit aus dem Bild, ohne seine "
      "Faehigkeit"));
  const auto wild = engine.rate_adaptive("wild", {"dark_a", "dark_b", "dark_c"});
  // A wildcard takes the pack of the tower's theme, so here it is rated as a Dark item with three
  // partners.
  EXPECT_EQ(wild.synergy_pack, SynergiePack::gefunden("Dark"));
  EXPECT_EQ(wild.synergy_count, 3);
  EXPECT_EQ(wild.archetype, "Dunkelheit-lastig (3 von 3)");
  // A slug without a record is not rated at all: it gets no place, no note and a default
  // SynergiePack, which means that no search took place.
  const auto fremd = engine.rate_adaptive("gibts_nicht", {"dark_a"});
  EXPECT_EQ(fremd.reason, "Item nicht erkannt");
  EXPECT_FALSE(fremd.bewertbar);
  EXPECT_EQ(fremd.relative_rank, RelativerRang::ausser_wertung());
  EXPECT_EQ(fremd.relative_note, "");
  EXPECT_EQ(fremd.synergy_pack, SynergiePack{});
  // The record's JSON keeps a pack found, a search without a pack (null) and no search (no key) apart.
  EXPECT_EQ(to_json(wild).at("synergy_pack"), "Dark");
  // elven_a is known but shares no pack with the tower. The search ran and found nothing, a
  // different state from that of the unknown slug above.
  const auto ohne = engine.rate_adaptive("elven_a", {"dark_a"});
  EXPECT_EQ(ohne.synergy_pack, SynergiePack::keins());
  EXPECT_TRUE(to_json(ohne).at("synergy_pack").is_null());
  EXPECT_FALSE(to_json(fremd).contains("synergy_pack"));
}

TEST_F(Turm, ShopNachTuermenEmpfehlung) {
  struct Fall {
    const char* name;
    std::vector<Feld> turm;
    const char* archetyp;
    // Each theme is written as pack, count, share and whether it is dominant. Unknown and empty
    // slots don't dilute the share: ufo and the empty slot beside three Frost items still give
    // "Frost 3 1 ja".
    V themen;
    const char* empfohlen;
    // The note weighs the winner's own worth as well as its lead. With three Dark items dark_rare
    // beats wild by 58.5 to 57.5 and is "knapp"; in the empty tower its 18.5 is best but
    // "schwach".
    const char* notiz;
  };
  const Fall faelle[] = {
      {"leer", {}, "Turm leer - noch keine Ausrichtung", {}, "dark_rare", "bestes von fuenf, aber schwach"},
      {"ein Thema", {"dark_a", "dark_b", "dark_c"}, "Dunkelheit-lastig (3 von 3)", {"Dark 3 1 ja"}, "dark_rare",
       "bestes von fuenf, knapp"},
      {"zwei Themen", {"frost_a", "frost_b", "moon_a", "moon_b"}, "Frost/Mond-Doppelthema (2+2 von 4)",
       {"Frost 2 0.5 ja", "Moon 2 0.5 ja"}, "wild", "bestes von fuenf, aber nur Mittelmass"},
      {"gemischt", {"elven_a", "moon_a", "dark_a", "neutral_x"},
       "noch kein klarer Schwerpunkt (je 1 Item aus 3 Paketen)",
       {"Dark 1 0.25 nein", "Elven 1 0.25 nein", "Moon 1 0.25 nein"}, "dark_rare",
       "bestes von fuenf, aber nur Mittelmass"},
      {"unbekannte", {std::nullopt, "ufo", "frost_a", "frost_b", "frost_c"}, "Frost-lastig (3 von 3)",
       {"Frost 3 1 ja"}, "wild", "bestes von fuenf, knapp"},
      {"nur unbekannte", {"ufo", "ufo2", std::nullopt}, "Turm leer - noch keine Ausrichtung", {}, "dark_rare",
       "bestes von fuenf, aber schwach"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto a = engine.analyze_rovaz(f.turm);
    EXPECT_EQ(a.archetype, f.archetyp);
    V themen;
    // fmt prints the shortest form of a double, so a share of 1.0 appears as "1".
    for (const auto& t : a.themes)
      themen.push_back(fmt::format("{} {} {} {}", t.pack, t.count, t.share, t.dominant ? "ja" : "nein"));
    EXPECT_EQ(themen, f.themen);
    const auto liste = engine.rate_shop_adaptive(SHOP, f.turm);
    int empfohlen = 0;
    for (const auto& r : liste) {
      // The archetype belongs to the tower, so the empty slot carries it too.
      EXPECT_EQ(r.archetype, f.archetyp);
      if (!*r.recommended) continue;
      ++empfohlen;
      EXPECT_EQ(r.slug, f.empfohlen);
      EXPECT_EQ(r.relative_note, f.notiz);
      // The note goes in front of the reason, and reason_base keeps the text without it.
      EXPECT_EQ(r.reason, std::string(f.notiz) + " - " + *r.reason_base);
    }
    // A shop with a rateable item has exactly one recommendation, and best_pick_adaptive must name
    // the same item as the list.
    EXPECT_EQ(empfohlen, 1);
    EXPECT_EQ(engine.best_pick_adaptive(SHOP, f.turm)->slug, f.empfohlen);
  }
}

TEST_F(Turm, RelativeRaengeUndNotizen) {
  // Two-theme tower: wild 45.5, moon_b 43, frost_rare 41.5, dark_rare 18.5, elven_a 9.5.
  const auto liste = engine.rate_shop_adaptive(SHOP, {"frost_a", "frost_b", "moon_a", "moon_b"});
  struct Erwartet {
    // rank orders all slots, so the empty one comes last with 6. relativ counts just the rateable
    // items and has no value for it.
    int rank;
    std::optional<int> relativ;
    const char* notiz;
    // The winner's lead over the second: wild 45.5 less moon_b 43 is 2.5. The others hold 0, the
    // empty slot included, so the margin can be read there as well.
    double abstand;
  };
  const Erwartet erwartet[] = {{4, 4, "Platz 4 von fuenf", 0},
                               {3, 3, "Platz 3 von fuenf", 0},
                               {2, 2, "zweitbeste Wahl von fuenf", 0},
                               {5, 5, "schwaechste Wahl von fuenf", 0},
                               {1, 1, "bestes von fuenf, aber nur Mittelmass", 2.5},
                               {6, std::nullopt, "", 0}};
  // The result stays in slot order; ranking fills in places but doesn't move entries.
  for (std::size_t i = 0; i < liste.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(liste[i].slot, static_cast<int>(i));
    EXPECT_EQ(liste[i].rank, erwartet[i].rank);
    EXPECT_EQ(liste[i].relative_rank.platz(), erwartet[i].relativ);
    EXPECT_EQ(liste[i].relative_note, erwartet[i].notiz);
    EXPECT_DOUBLE_EQ(*liste[i].relative_margin, erwartet[i].abstand);
  }
  // The record's JSON keeps a place apart from a field outside the ranking (null).
  EXPECT_EQ(to_json(liste[4]).at("relative_rank"), 1);
  EXPECT_TRUE(to_json(liste[5]).at("relative_rank").is_null());
  EXPECT_EQ(liste[5].reason, "Nichts erkannt");
  // An entry without a relative note has nothing put in front, so both reasons are equal.
  EXPECT_EQ(liste[5].reason_base, "Nichts erkannt");
  EXPECT_FALSE(*liste[5].recommended);

  const std::vector<Feld> leer(6);
  for (const auto& r : engine.rate_shop_adaptive(leer, {"dark_a"})) {
    EXPECT_EQ(r.relative_rank, RelativerRang::ausser_wertung());
    EXPECT_FALSE(*r.recommended);
  }
  // With nothing to rate there is no best pick, rather than a pick with a low score.
  EXPECT_FALSE(engine.best_pick_adaptive(leer, {"dark_a"}));

  // A lone item is first whatever its score, but the note still says that it doesn't fit. Empty
  // slots rank behind it in slot order, so slot 0 gets rank 2.
  std::vector<Feld> einer(6);
  einer[3] = "elven_a";
  const auto allein = engine.rate_shop_adaptive(einer, {"dark_a"});
  EXPECT_EQ(allein[3].relative_note, "einziges Item, passt aber nicht");
  EXPECT_EQ(allein[3].rank, 1);
  EXPECT_EQ(allein[0].rank, 2);

  // Identical offers share the raw score and take neighbouring places, the lower slot first;
  // an image-only Moon legendary leads a Moon tower while a truly empty field gets no place.
  const auto gleich = engine.rate_shop_adaptive({"moon_a", std::nullopt, "moon_b", "moon_b", std::nullopt},
                                                {"moon_a", "moon_lamp"}, std::nullopt,
                                                {std::nullopt, Beobachtung{"Moon", "legendary"}});
  EXPECT_EQ(gleich[1].relative_rank.platz(), 1);
  // Observations are matched to slots by position. The list may be shorter than the shop: slots 2
  // to 4 have none, and slot 4, with neither slug nor observation, is the truly empty one.
  EXPECT_TRUE(gleich[1].nur_bild);
  // Both copies of moon_b score 43, as in the component table for a tower of moon_lamp and moon_a.
  // That puts them just behind the 44 of moon_a.
  EXPECT_EQ(gleich[2].score_raw, gleich[3].score_raw);
  EXPECT_EQ(gleich[0].relative_rank.platz(), 2);  // moon_a, a copy of a tower item: 44
  EXPECT_EQ(gleich[2].relative_rank.platz(), 3);
  EXPECT_EQ(gleich[3].relative_rank.platz(), 4);
  EXPECT_EQ(gleich[4].relative_rank, RelativerRang::ausser_wertung());
}

TEST_F(Turm, KombiniertMitBuild) {
  const std::vector<Feld> turm{"dark_a", "dark_b", "dark_c"};
  // The build is found despite the leading space and the lower case; results carry its proper
  // name, Frost Fortress.
  const auto liste = engine.rate_shop_adaptive({"dark_rare", "frost_legend", "elven_a", std::nullopt}, turm,
                                               " frost fortress");
  // The tower rates dark_rare good (58.5), the build skip (16): 16 + 23.175 lifted to the floor 42.
  const auto& dunkel = liste[0];
  EXPECT_EQ(dunkel.mode, "combined");
  // The sum would be 39.175, so it is the floor that decides here. The tower's "good" thus raises
  // an item foreign to the build to "situational", but no further.
  EXPECT_DOUBLE_EQ(dunkel.score_raw, 42);
  EXPECT_EQ(dunkel.verdict, "situational");
  // The tower's own rating stays readable beside the combined one, rounded from 58.5 to the even
  // 58.
  EXPECT_EQ(dunkel.adaptive_score, 58);
  EXPECT_EQ(dunkel.adaptive_verdict, "good");
  EXPECT_EQ(dunkel.reason_build,
            "Gehoert nicht zu Frost Fortress (Dunkelheit-Paket); Synergie mit 3 deiner Dunkelheit-Items");
  // The build's reason comes first and the tower's follows after the bar. A lift large enough to
  // matter adds this second part.
  EXPECT_EQ(dunkel.reason_base, *dunkel.reason_build + " | Turm: Verstaerkt dein Dunkelheit-Thema (3 von 3 Items)");
  EXPECT_EQ(dunkel.synergy_pack, SynergiePack::gefunden("Dark"));
  EXPECT_EQ(liste[1].synergy_pack, SynergiePack::keins());  // the combined rating takes the tower's answer
  // A core item of the build stays core; the tower's 26.5 lifts it by 5.575.
  EXPECT_DOUBLE_EQ(liste[1].score_raw, 99.408);
  EXPECT_EQ(liste[1].verdict, "core");
  EXPECT_EQ(liste[1].reason_base, "Kernitem 3/4 von Frost Fortress | Turm: Kein Bezug zu deinem Turm, aber in 1 Meta-Build");
  // Three of the four slots can be rated, hence "von drei".
  EXPECT_EQ(liste[1].relative_note, "klar bestes von drei");
  // A small lift leaves the build's reason alone.
  EXPECT_DOUBLE_EQ(liste[2].score_raw, 2.95);
  EXPECT_EQ(liste[2].reason_base, "Gehoert nicht zu Frost Fortress (Elfen-Paket)");
  EXPECT_EQ(liste[3].mode, "combined");
  EXPECT_FALSE(liste[3].bewertbar);
  // An empty slot still carries the mode and the build's name, although it is neither rated nor
  // ranked.
  EXPECT_EQ(liste[3].build, "Frost Fortress");
  EXPECT_EQ(liste[3].relative_rank, RelativerRang::ausser_wertung());
}

}  // namespace
}  // namespace qv::scoring
