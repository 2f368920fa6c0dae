/*
 * Checks how a tower's items become a build name, and how runs are grouped and tallied under those
 * names. The helpers write a small item list and meta builds into a fresh folder, from which the
 * identity object is constructed. Classifying first looks for the closest meta build and otherwise
 * falls back on the strongest pack. Grouping and the tally for one name rest on that result and
 * must agree with each other. Runs go through the archive's list type first, and the item tally
 * works on the same list.
 */
#include <gtest/gtest.h>

#include "evaluation/build_identity.hpp"
#include "foundation/json_io.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace bi = build_identity;
using bi::Json;

// The German name is empty by default, so an item has one only where a test sets it, as for "f1".
Json item(const std::string& slug, const std::string& pack, const std::string& name_de = "",
          const std::string& rarity = "common") {
  return {{"slug", slug}, {"name", slug + " en"}, {"name_de", name_de}, {"pack", pack}, {"rarity", rarity}};
}

Json build(const std::string& slug, const std::string& name, const std::vector<std::string>& items,
           const std::vector<std::string>& core) {
  return {{"slug", slug}, {"name", name}, {"tier", "A"}, {"description", ""}, {"items", items}, {"core", core},
          {"flex", Json::array()}, {"url", nullptr}};
}

// Numbers start at 0: viele("x", 3) gives x0, x1, x2. A shorter list is therefore always the
// beginning of a longer one, which the coverage cases rely on.
std::vector<std::string> viele(const std::string& vorsilbe, int n) {
  std::vector<std::string> aus;
  for (int i = 0; i < n; ++i) aus.push_back(vorsilbe + std::to_string(i));
  return aus;
}

// A small item list and meta builds written into a fresh data folder.
fs::path datenordner(const Json& builds) {
  const fs::path ordner = test::neuer_ordner("daten");
  // The list covers the special packs too: Neutral, All, a combined pack, and one item with
  // neither pack nor rarity. The x items of the broad build are left out on purpose, so they bring
  // no pack.
  Json items = Json::array({item("f1", "Flame", "Feuer Eins"), item("f2", "Flame"), item("f3", "Flame"),
                            item("d1", "Dark"), item("d2", "Dark"), item("d3", "Dark"), item("n1", "Neutral"),
                            item("n2", "Neutral"), item("sf", "Storm and Flame"), item("a1", "All"),
                            item("u1", "", "", ""), item("m1", "Moon"), item("m2", "Moon"), item("m3", "Moon")});
  test::schreiben(ordner / "items.json", json_io::text(items));
  test::schreiben(ordner / "builds.json", json_io::text(builds));
  return ordner;
}

// One build without items, one small build with a core, and one of 50 items whose size makes a
// coverage of exactly 0.34 possible.
Json standard_builds() {
  auto fuenfzig = viele("x", 50);
  return Json::array({build("leer", "Ohne Items", {}, {}), build("mond", "Mondbau", {"m1", "m2", "m3"}, {"m1"}),
                      build("breit", "Breitbau", fuenfzig, {})});
}

Json lauf(const std::vector<std::string>& slugs, const std::string& ergebnis, int tag) {
  Json turm = Json::array();
  for (const auto& s : slugs) turm.push_back({{"slug", s}, {"name", s}});
  return {{"ergebnis", ergebnis}, {"tag", tag}, {"turm", turm}};
}

TEST(BuildIdentity, PacknamenUndZerlegung) {
  struct Fall {
    std::string pack;
    std::string de;
  };
  // Both names of a combined pack are translated and put in order, whichever separator joined
  // them. An unknown pack keeps its name, and an empty one reads as Neutral.
  for (const auto& f : std::vector<Fall>{{"Storm and Flame", "Flamme + Sturm"},
                                         {"All", "All"},
                                         {"", "Neutral"},
                                         {"Dark", "Dunkelheit"},
                                         {"Frost/Dragon", "Drache + Frost"},
                                         {"Flame & Zauber", "Flamme + Zauber"},
                                         {"Zauber", "Zauber"}})
    EXPECT_EQ(bi::pack_de(f.pack), f.de) << f.pack;
  // Blanks around names, empty parts and repeats drop out, and the rest comes back sorted.
  EXPECT_EQ(bi::split_packs(" Storm and Flame, Frost,,Storm "), (std::vector<std::string>{"Flame", "Frost", "Storm"}));
  EXPECT_TRUE(bi::split_packs("").empty());
}

TEST(BuildIdentity, SlugsUndSchluessel) {
  // Entries that are null, lack a slug or hold a null slug are skipped, while a repeated slug
  // stays, as a tower can hold an item twice.
  Json run = {{"turm", Json::array({Json{{"slug", "a"}}, nullptr, Json{{"name", "ohne"}}, Json{{"slug", nullptr}},
                                    Json{{"slug", "b"}}, Json{{"slug", "a"}}})}};
  const auto slugs = history_archive::Archivlauf::aus(run).turm_slugs;
  EXPECT_EQ(slugs, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(bi::eindeutige_slugs(slugs), (std::vector<std::string>{"a", "b"}));
  // Each slug keeps the place of its first appearance. The result is not sorted.
  EXPECT_EQ(bi::eindeutige_slugs({"", "c", "a", "c", ""}), (std::vector<std::string>{"c", "a"}));
  EXPECT_TRUE(history_archive::Archivlauf::aus(Json{{"tag", 3}}).turm_slugs.empty());
  EXPECT_TRUE(history_archive::Archivlauf::aus(Json{{"turm", nullptr}}).turm_slugs.empty());

  // The key ignores order and empty slugs but not repeats: two towers share a key only if they
  // hold the same items equally often.
  EXPECT_EQ(bi::key_for({"a", "b"}), bi::key_for({"b", "", "a"}));
  EXPECT_NE(bi::key_for({"a", "a"}), bi::key_for({"a"}));
  EXPECT_EQ(bi::key_for({"a", "b"}), "9abe6de24a87");  // sha1("a|b")[:12]
  // With no slug left the key stays empty instead of being the hash of an empty text.
  EXPECT_EQ(bi::key_for({"", ""}), "");
}

TEST(BuildIdentity, EinordnungDerRandfaelle) {
  const bi::BuildIdentity id(datenordner(standard_builds()));
  struct Fall {
    std::vector<std::string> slugs;
    std::string name, quelle, archetype, archetype_en;
    int count;
  };
  auto genau_034 = viele("x", 17);  // 17 of 50 is exactly 0.34
  // 16 of 50 is 0.32, just below the threshold, so the pair shows that 0.34 itself still counts.
  auto knapp_drunter = viele("x", 16);
  // Neutral and unknown items add to no pack. A single item of a pack sets the archetype but not
  // the name, so f1 with two neutral items is "Gemischt" with archetype "Flamme". On a tie of 3 to
  // 3 Dark comes before Flame. Two of the three moon items are 0.667 and earn the meta name.
  const std::vector<Fall> faelle = {
      {{}, "Unbekannt", "leer", "Gemischt", "", 0},
      {{"", "", ""}, "Unbekannt", "leer", "Gemischt", "", 0},
      {{"n1", "n2", "unbekannt"}, "Gemischt", "eigen", "Gemischt", "", 0},
      {{"f1", "n1", "n2"}, "Gemischt", "eigen", "Flamme", "Flame", 1},
      {{"d1", "d2", "d3", "f1", "f2", "f3"}, "Dunkelheit", "eigen", "Dunkelheit", "Dark", 3},
      // A combined field counts for each of its packs.
      {{"sf", "sf", "f1"}, "Flamme", "eigen", "Flamme", "Flame", 3},
      {{"a1", "a1"}, "All", "eigen", "All", "All", 2},
      // One of the three items of a meta build is 0.333: no meta name.
      {{"m1", "d1"}, "Gemischt", "eigen", "Dunkelheit", "Dark", 1},
      {{"m1", "m2", "d1"}, "Mondbau", "meta", "Mond", "Moon", 2},
      {genau_034, "Breitbau", "meta", "Gemischt", "", 0},
      {knapp_drunter, "Gemischt", "eigen", "Gemischt", "", 0},
  };
  for (const auto& f : faelle) {
    const auto e = id.classify(f.slugs);
    const std::string fall = f.slugs.empty() ? "leer" : f.slugs[0] + "...";
    EXPECT_EQ(e.name, f.name) << fall;
    EXPECT_EQ(e.quelle, f.quelle) << fall;
    EXPECT_EQ(e.archetype, f.archetype) << fall;
    EXPECT_EQ(e.archetype_en, f.archetype_en) << fall;
    EXPECT_EQ(e.archetype_count, f.count) << fall;
    EXPECT_EQ(e.key, bi::key_for(f.slugs)) << fall;
  }

  // Duplicates count twice for the pack and in the key, once in the meta overlap.
  const auto e = id.classify({"m1", "m1", "", "f1", "f2"});
  // Empty slugs are dropped here, while repeats and the given order stay.
  EXPECT_EQ(e.items, (std::vector<std::string>{"m1", "m1", "f1", "f2"}));
  EXPECT_EQ(e.packs, (std::vector<std::pair<std::string, int>>{{"Flamme", 2}, {"Mond", 2}}));
  ASSERT_TRUE(e.meta_best.has_value());
  EXPECT_EQ(e.meta_best->slug, "mond");
  EXPECT_EQ(e.meta_best->overlap, 1);
  // The repeated m1 counts once, so the overlap is 1 of the build's 3 items, rounded to three
  // places.
  EXPECT_DOUBLE_EQ(e.meta_best->coverage, 0.333);
  EXPECT_EQ(e.meta_best->core_hits, 1);
  EXPECT_DOUBLE_EQ(e.meta_best->jaccard, 0.2);  // {m1} of {m1, f1, f2, m2, m3}
  EXPECT_EQ(e.meta_match.size(), 2u);  // the build without items takes no part
  EXPECT_EQ(e.name, "Flamme");         // top count 2, Flame before Moon
  const Json j = e;
  EXPECT_EQ(j["meta_best"]["name"], "Mondbau");
  // The written fields keep their given order. Sorted keys would put "archetype" ahead of "name".
  EXPECT_EQ(j.begin().key(), "name");
}

TEST(BuildIdentity, KernTrefferEntscheidenVorDerSchwelle) {
  // The build with a core hit stays below 0.34; the other would reach it but has none.
  const Json builds = Json::array({build("kern", "Kernbau", {"f1", "x1", "x2", "x3", "x4"}, {"f1"}),
                                   build("schwelle", "Schwellenbau", {"d1", "d2"}, {"x9"})});
  const bi::BuildIdentity id(datenordner(builds));
  const auto e = id.classify({"f1", "d1", "d2"});
  // Core hits rank first, so the build with 1 of 5 items (0.2) beats the one with 2 of 2. The
  // threshold is then applied to this best build alone, and the name falls back to the pack.
  EXPECT_EQ(e.meta_best->slug, "kern");
  EXPECT_EQ(e.name, "Dunkelheit");
  EXPECT_EQ(e.quelle, "eigen");
}

// The two files are treated differently: broken builds only cost the meta names, while an item
// list that is missing or holds an entry without a slug makes construction throw.
TEST(BuildIdentity, FehlendeDatenUndKaputteBuilds) {
  const fs::path ordner = datenordner(Json::array());
  test::schreiben(ordner / "builds.json", "{kaputt");
  const bi::BuildIdentity id(ordner);
  EXPECT_TRUE(id.builds().empty());
  // These three items are the whole of "Mondbau", but with no builds loaded the pack gives the
  // name.
  EXPECT_EQ(id.classify({"m1", "m2", "m3"}).name, "Mond");
  EXPECT_EQ(id.by_slug("f1")->name_de, "Feuer Eins");

  fs::remove(ordner / "items.json");
  EXPECT_THROW(bi::BuildIdentity{ordner}, std::runtime_error);
  test::schreiben(ordner / "items.json", R"([{"name": "ohne slug"}])");
  EXPECT_THROW(bi::BuildIdentity{ordner}, std::runtime_error);
}

TEST(BuildIdentity, GruppenUndBilanzen) {
  const bi::BuildIdentity id(datenordner(standard_builds()));
  // The first, third and fourth run are Dark, the second and fifth Flame. The last has no tower at
  // all and still has to land in a group.
  const Json runs = Json::array({
      lauf({"d1", "d2"}, "sieg", 12),
      lauf({"f1", "f2", "f2"}, "niederlage", 5),
      lauf({"d1", "d3", "n1"}, "niederlage", 7),
      lauf({"d2", "d3"}, "unbekannt", 3),
      lauf({"f1", "f3"}, "sieg", 14),
      Json{{"ergebnis", "sieg"}, {"turm", nullptr}},  // no items, no day
  });
  const history_archive::Laufliste liste(runs);
  const auto gruppen = id.gruppieren(liste.runs()).gruppen;
  ASSERT_EQ(gruppen.size(), 3u);
  EXPECT_EQ(gruppen[0].name, "Dunkelheit");
  EXPECT_EQ(gruppen[0].anzahl, 3);
  EXPECT_EQ(gruppen[0].siege, 1);
  EXPECT_EQ(gruppen[0].niederlagen, 1);
  // The rate is wins over decided runs, 1 of 2. The run with an unknown result counts in anzahl
  // but not here.
  EXPECT_EQ(gruppen[0].siegquote, 0.5);
  // (12 + 7 + 3) / 3 = 7.33, rounded to one place. The undecided run's day counts as well.
  EXPECT_DOUBLE_EQ(gruppen[0].tag_schnitt, 7.3);
  EXPECT_EQ(gruppen[0].tag_bestes, 12);
  EXPECT_EQ(gruppen[0].items.size(), 4u);
  EXPECT_EQ(gruppen[0].items[0].second, 2);  // d1, d2 and d3 twice each, n1 once
  EXPECT_EQ(gruppen[0].items.back(), (std::pair<std::string, int>{"n1", 1}));
  EXPECT_EQ(gruppen[1].name, "Flamme");  // 2 runs with a rate of 0.5
  EXPECT_EQ(gruppen[1].items[0], (std::pair<std::string, int>{"f1", 2}));  // f2 twice in one run counts once
  EXPECT_EQ(gruppen[2].name, "Unbekannt");
  EXPECT_EQ(gruppen[2].quelle, "leer");
  // A group in which no run has a day reports 0.
  EXPECT_EQ(gruppen[2].tag_bestes, 0);
  EXPECT_EQ(id.gruppe_von(*liste.runs()[0]), "Dunkelheit");

  // Each run's group by index after the groups' sort, a repeated tower (also in another
  // order) filed like its first; each group counts the runs filed under it.
  Json mehr = runs;
  mehr.push_back(runs[4]);
  // The first tower with its items swapped. It shares that tower's key, so it must end in the same
  // group.
  mehr.push_back(lauf({"d2", "d1"}, "sieg", 2));
  const history_archive::Laufliste mehr_liste(mehr);
  const auto gruppierung = id.gruppieren(mehr_liste.runs());
  std::vector<std::string> namen;
  std::vector<int> je_gruppe(gruppierung.gruppen.size());
  // gruppe_je_lauf runs parallel to the list of runs and holds an index into gruppen. The indexes
  // must refer to the sorted order, or the names below would not match.
  for (const auto g : gruppierung.gruppe_je_lauf) {
    namen.push_back(gruppierung.gruppen.at(g).name);
    ++je_gruppe[g];
  }
  EXPECT_EQ(namen, (std::vector<std::string>{"Dunkelheit", "Flamme", "Dunkelheit", "Dunkelheit", "Flamme", "Unbekannt",
                                             "Flamme", "Dunkelheit"}));
  for (std::size_t g = 0; g < je_gruppe.size(); ++g)
    EXPECT_EQ(gruppierung.gruppen[g].anzahl, je_gruppe[g]) << gruppierung.gruppen[g].name;

  // The tally of a group counts what the grouping counts; an entry that is no record belongs to none.
  Json mit_fremdem = runs;
  // A text in place of a run must neither stop the tally nor change its counts.
  mit_fremdem.push_back("kein Datensatz");
  const history_archive::Laufliste fremd_liste(mit_fremdem);
  const auto b = id.bilanz_fuer(fremd_liste.runs(), "Dunkelheit");
  EXPECT_EQ(b.anzahl, gruppen[0].anzahl);
  EXPECT_EQ(b.siege, 1);
  EXPECT_EQ(b.niederlagen, 1);
  // The run marked "unbekannt" is neither win nor defeat, so 1 + 1 + 1 makes up the 3 runs.
  EXPECT_EQ(b.sonstige, 1);
  EXPECT_EQ(b.gewertet, 2);
  EXPECT_EQ(b.siegquote, 0.5);
  EXPECT_FALSE(b.quote.has_value());  // two decided runs are too few
  EXPECT_FALSE(b.quote_belegt);
  EXPECT_EQ(b.tag_schnitt, gruppen[0].tag_schnitt);
  EXPECT_EQ(b.tag_bestes_sieg, 12);
  EXPECT_LE(b.tag_bestes_sieg, b.tag_bestes);
  ASSERT_EQ(b.runs.size(), 3u);
  // The comparison is between the list's own entries, so the tally hands back the records it was
  // given and does not rebuild them.
  EXPECT_EQ(b.runs[1], fremd_liste.runs()[2]) << "the group's own records, in the given order";
  EXPECT_EQ(Json(b)["runs"], Json::array({runs[0], runs[2], runs[3]})) << "written out as stored";

  Json drei = runs;
  // The third decided run makes the quote available: 1 win of 3 is 0.333. As a defeat on day 20 it
  // raises tag_bestes but leaves tag_bestes_sieg at 12.
  drei.push_back(lauf({"d1", "d2", "d3"}, "niederlage", 20));
  const auto b3 = id.bilanz_fuer(history_archive::Laufliste(drei).runs(), "Dunkelheit");
  EXPECT_EQ(b3.quote, 0.333);
  EXPECT_TRUE(b3.quote_belegt);
  EXPECT_EQ(b3.tag_bestes, 20);
  EXPECT_EQ(b3.tag_bestes_sieg, 12);

  // A group goes by the stored word alone: another spelling of a win is neither win nor defeat.
  Json andere = runs;
  andere.push_back(lauf({"d1", "d2"}, "Victory", 30));
  const auto bv = id.bilanz_fuer(history_archive::Laufliste(andere).runs(), "Dunkelheit");
  EXPECT_EQ(bv.siege, 1);
  EXPECT_EQ(bv.sonstige, 2);
  // Day 30 of the "Victory" run must not become the best winning day.
  EXPECT_EQ(bv.tag_bestes_sieg, 12);

  // A name without runs gives an empty tally with zeros and no quote, not an error.
  const auto keine = id.bilanz_fuer(liste.runs(), "Gibt es nicht");
  EXPECT_EQ(keine.anzahl, 0);
  EXPECT_FALSE(keine.quote.has_value());
  EXPECT_EQ(keine.tag_bestes_sieg, 0);
  EXPECT_EQ(keine.tag_schnitt, 0.0);
  EXPECT_TRUE(keine.runs.empty());
}

TEST(BuildIdentity, ItemBilanzZaehltNurEntschiedeneLaeufe) {
  const bi::BuildIdentity id(datenordner(standard_builds()));
  const history_archive::Laufliste offen(Json::array({lauf({"f1", "f2"}, "unbekannt", 3), lauf({"f1"}, "unbekannt", 4)}));
  EXPECT_TRUE(id.item_bilanz(offen.runs()).empty());

  // Only the first four runs are decided. d1 is in three of them with two wins, f1 and zz in two
  // with one win each, and u1 in one. The last run holds all four items but must not change a
  // count.
  const Json runs = Json::array({lauf({"f1", "f1", "d1"}, "sieg", 10), lauf({"f1", "d1", "zz"}, "niederlage", 5),
                                 lauf({"d1", "zz"}, "sieg", 8), lauf({"u1"}, "sieg", 8),
                                 lauf({"f1", "d1", "zz", "u1"}, "unbekannt", 9)});
  const history_archive::Laufliste typisiert(runs);
  const auto liste = id.item_bilanz(typisiert.runs());
  ASSERT_EQ(liste.size(), 3u);  // u1 once only
  EXPECT_EQ(liste[0].slug, "d1");  // 2 of 3 before 1 of 2
  EXPECT_EQ(liste[0].vorkommen, 3);
  EXPECT_EQ(liste[0].in_niederlagen, 1);
  EXPECT_DOUBLE_EQ(liste[0].siegquote, 0.667);
  EXPECT_EQ(liste[1].slug, "f1");  // held twice in one run, counted once
  EXPECT_EQ(liste[1].name, "Feuer Eins");
  EXPECT_EQ(liste[1].pack, "Flamme");
  EXPECT_EQ(liste[1].vorkommen, 2);
  EXPECT_EQ(liste[2].slug, "zz");  // not in the item list
  // For a slug missing from the item list, the slug itself serves as the name, the pack reads as
  // Neutral and the rarity stays empty.
  EXPECT_EQ(liste[2].name, "zz");
  EXPECT_EQ(liste[2].pack, "Neutral");
  EXPECT_FALSE(liste[2].rarity.has_value());
  // Lowering the minimum number of appearances to 1 brings u1 back. The default leaves out items
  // seen only once.
  EXPECT_EQ(id.item_bilanz(typisiert.runs(), 1).size(), 4u);
}

}  // namespace
}  // namespace qv
