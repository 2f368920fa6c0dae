// Build mode: offers rated against a meta or own build; loading, lookups and the build list.
#include <gtest/gtest.h>

#include "bewertungsdaten.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"

namespace qv::scoring {
namespace {

using V = std::vector<std::string>;
// Shared start of the reason for an item rated from its picture alone; the rest of the sentence
// says which facts the picture gave.
const std::string KEIN_DATENSATZ = "Kein Datensatz zu diesem Gegenstand - bewertet allein nach ";

TEST(BuildModus, UrteilePunkteUndGruende) {
  const BuildAdvisor engine(test::bewertungsdaten());
  struct Fall {
    // No value means that nothing was recognised in the slot. That differs from a slug the item
    // list does not hold: the two get different reasons, "Nichts erkannt" and "Item nicht
    // erkannt".
    Feld item;
    const char* build;
    // Owned items raise the score through synergy: two Frost items lift frost_rare from 47.333 to
    // 55.333. A slug without a record, such as "unbekannt", adds nothing.
    V owned;
    std::optional<Beobachtung> b;
    const char* verdict;
    // The engine must round to three decimals itself: EXPECT_DOUBLE_EQ tolerates a few units in
    // the last place, so an unrounded 93.8333 would not match 93.833.
    double raw;
    // The raw score as a whole number, with halves going to the even neighbour: 96.5 gives 96, and
    // 93.833 gives 94.
    int score;
    std::string reason;
  };
  // A build can be given by slug or by display name, as the first two rows do for the same build.
  // The reason uses the display name either way.
  const Fall faelle[] = {
      {"frost_legend", "frost_fortress", {}, {}, "core", 93.833, 94, "Kernitem 3/4 von Frost Fortress"},
      {"frost_a", "Frost Fortress", {}, {}, "core", 97, 97, "Kernitem 1/4 von Frost Fortress"},
      {"neutral_x", "big_core", {}, {}, "core", 96.5, 96, "Kernitem 2/15 von big core"},
      {"moon_a", "frost_fortress", {}, {}, "good", 82, 82, "Flex-Item 1/1 von Frost Fortress"},
      {"neutral_x", "frost_fortress", {}, {}, "good", 60, 60, "Flex-Item 6/6 von Frost Fortress"},
      {"dark_idol", "dark_lord", {}, {}, "good", 62, 62,
       "Flex-Item 4/4 von Dark Lord; Faehigkeit staerkt Dunkelheit-Items"},
      {"frost_rare", "frost_fortress", {"frost_a", "frost_b", "unbekannt"}, {}, "situational", 55.333, 55,
       "Passt zum Frost-Paket (4 Build-Items nutzen es); Synergie mit 2 deiner Frost-Items"},
      // Copies of the rated item itself are no synergy.
      {"frost_rare", "frost_fortress", {"frost_rare", "frost_rare"}, {}, "situational", 47.333, 47,
       "Passt zum Frost-Paket (4 Build-Items nutzen es)"},
      {"wild", "frost_fortress", {}, {}, "situational", 49.333, 49, "Passt zum Frost-Paket (4 Build-Items nutzen es)"},
      {"frost_dragon", "frost_fortress", {}, {}, "situational", 47.333, 47,
       "Passt zum Frost-Paket (4 Build-Items nutzen es)"},
      {"dark_rune", "dark_lord", {}, {}, "situational", 46, 46, "Faehigkeit unterstuetzt das Dunkelheit-Paket des Builds"},
      {"moon_b", "frost_fortress", {}, {}, "skip", 12, 12, "Nur 1 Mond-Item im Build - schwache Synergie"},
      {"elven_a", "frost_fortress", {}, {}, "skip", 2, 2, "Gehoert nicht zu Frost Fortress (Elfen-Paket)"},
      {"ohne", "frost_fortress", {}, {}, "skip", 2, 2, "Gehoert nicht zu Frost Fortress (Paket unbekannt)"},
      {"moon_lamp", "frost_fortress", {}, {}, "skip", 8, 8,
       "Gehoert nicht zu Frost Fortress (Neutral-Paket); Faehigkeit staerkt Mond-Items"},
      // Image facts: a filled list value stays, an empty one is filled, an unknown field rests on the image.
      {"ohne", "frost_fortress", {}, Beobachtung{"Moon", "legendary"}, "skip", 16, 16,
       "Nur 1 Mond-Item im Build - schwache Synergie; Paket und Seltenheit aus dem Bild gelesen"},
      {"elven_a", "frost_fortress", {}, Beobachtung{"Moon", "legendary"}, "skip", 2, 2,
       "Gehoert nicht zu Frost Fortress (Elfen-Paket)"},
      {std::nullopt, "frost_fortress", {}, Beobachtung{"Moon", "legendary"}, "skip", 16, 16,
       "Nur 1 Mond-Item im Build - schwache Synergie; " + KEIN_DATENSATZ +
           "Paket und Seltenheit aus dem Bild, ohne seine Faehigkeit"},
      {std::nullopt, "frost_fortress", {}, Beobachtung{"Pirate", std::nullopt}, "skip", 2, 2,
       "Gehoert nicht zu Frost Fortress (Pirate-Paket); " + KEIN_DATENSATZ + "Paket aus dem Bild, ohne seine Faehigkeit"},
      {std::nullopt, "frost_fortress", {}, {}, "skip", 0, 0, "Nichts erkannt"},
      {"gibts_nicht", "frost_fortress", {}, Beobachtung{}, "skip", 0, 0, "Item nicht erkannt"},
  };
  for (const Fall& f : faelle) {
    const auto r = engine.rate(f.item, f.build, f.owned, f.b);
    // Adds item and build to the messages of this round, since the line number alone would not
    // tell which row failed.
    SCOPED_TRACE(f.item.value_or("-") + " / " + f.build);
    EXPECT_EQ(r.verdict, f.verdict);
    EXPECT_DOUBLE_EQ(r.score_raw, f.raw);
    EXPECT_EQ(r.score, f.score);
    EXPECT_EQ(r.reason, f.reason);
    // The colour is looked up from the verdict, so each verdict in the table needs its entry in
    // VERDICT_COLORS.
    EXPECT_EQ(r.color().hex, VERDICT_COLORS(f.verdict).hex);
  }
}

TEST(BuildModus, FelderDesDatensatzes) {
  const BuildAdvisor engine(test::bewertungsdaten());
  const auto ohne_bild = engine.rate("frost_dragon", "frost_fortress");
  // The full record of a single rating, which has no slot, rank or mode. The bgr list holds the
  // bytes of the hex colour in reverse: f9, 73, 16 are 249, 115, 22 and appear as 22, 115, 249.
  EXPECT_EQ(to_json(ohne_bild), json_io::Json::parse(R"J({"slug": "frost_dragon", "name": "Frost Dragon",
    "name_de": "Frostdrache", "pack": "Frost and Dragon", "pack_de": "Drache, Frost", "rarity": "rare",
    "pack_quelle": "items.json", "rarity_quelle": "items.json", "nur_bild": false, "bewertbar": true,
    "verdict": "situational", "score": 47, "score_raw": 47.333, "reason": "Passt zum Frost-Paket (4 Build-Items nutzen es)",
    "build": "Frost Fortress", "color": {"bgr": [22, 115, 249], "hex": "#f97316", "label": "OK"}})J"));

  // A pack read from the picture is enough to rate an item that was not recognised. Having no
  // record, it gets general names in both languages, and both sources say "bild".
  const auto nur_bild = engine.rate(std::nullopt, "frost_fortress", {}, Beobachtung{"Moon", "legendary"});
  EXPECT_TRUE(nur_bild.nur_bild);
  EXPECT_TRUE(nur_bild.bewertbar);
  EXPECT_EQ(nur_bild.name, "Unknown item");
  EXPECT_EQ(nur_bild.name_de, "Unbekannter Gegenstand");
  EXPECT_EQ(nur_bild.pack_quelle, "bild");
  EXPECT_EQ(nur_bild.rarity_quelle, "bild");

  const auto leer = engine.rate(std::nullopt, "frost_fortress");
  // With neither an item nor picture facts there is nothing to rate, and the pack fields have no
  // value at all.
  EXPECT_FALSE(leer.bewertbar);
  EXPECT_EQ(leer.name, "-");
  EXPECT_FALSE(leer.pack);
  EXPECT_FALSE(leer.pack_de);
  // A slug without a record serves as its own name, so the player still sees what was read.
  EXPECT_EQ(engine.rate("gibts_nicht", "frost_fortress").name_de, "gibts_nicht");
  // An item whose pack field is empty carries no pack source.
  const auto ohne = engine.rate("ohne", "frost_fortress");
  EXPECT_FALSE(ohne.pack_quelle);
  EXPECT_FALSE(ohne.rarity_quelle);
  // The German pack is present but empty here because the item has a record. For the unrecognised
  // slot above it has no value.
  EXPECT_EQ(ohne.pack_de, "");
}

TEST(BuildModus, ShopRangUndBesteWahl) {
  const BuildAdvisor engine(test::bewertungsdaten());
  const std::vector<Feld> shop{"frost_rare", std::nullopt, "frost_legend", "frost_rare", "gibts_nicht", "moon_a"};
  // The list of picture facts is shorter than the shop. Slots beyond its end are rated as if no
  // facts had been given.
  const auto liste = engine.rate_shop(shop, "frost_fortress", {}, {std::nullopt, Beobachtung{}});
  ASSERT_EQ(liste.size(), 6u);
  // The result keeps the shop's order, and the rank is a field. frost_legend and moon_a lead, the
  // two copies of frost_rare share a score and are ranked by slot as 3 and 4, and the two unrated
  // slots follow as 5 and 6 in the same way.
  const int raenge[] = {3, 5, 1, 4, 6, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(liste[i].slot, i);
    EXPECT_EQ(liste[i].rank, raenge[i]) << i;
    // The relative rank belongs to the other mode: here it keeps its default and is left out of
    // the JSON altogether.
    EXPECT_EQ(liste[i].relative_rank, RelativerRang{});
    EXPECT_FALSE(to_json(liste[i]).contains("relative_rank"));
    EXPECT_FALSE(liste[i].mode);
  }
  EXPECT_EQ(engine.best_pick(shop, "frost_fortress")->slug, "frost_legend");
  // elven_a is rated "skip" against this build, and the best of a shop with nothing worth taking
  // is no pick at all, not the least bad one.
  EXPECT_FALSE(engine.best_pick({"elven_a", std::nullopt}, "frost_fortress"));
  EXPECT_FALSE(engine.best_pick({}, "frost_fortress"));
  EXPECT_EQ(to_json(engine.rate_shop(shop, "frost_fortress")[0]), to_json(liste[0]));
}

TEST(BuildModus, UnbekannterBuild) {
  const BuildAdvisor engine(test::bewertungsdaten());
  const std::string text = "Unbekannter Build 'Nope'. Bekannt: big_core, dark_lord, frost_fortress";
  // Four ways into the engine have to report an unknown build with the same text, which lists the
  // known slugs in alphabetical order. A shop holding just an unrecognised slot throws as well.
  for (const auto& aufruf : std::vector<std::function<void()>>{
           [&] { engine.rate("frost_a", "Nope"); }, [&] { engine.rate_shop({std::nullopt}, "Nope"); },
           [&] { engine.best_pick({"frost_a"}, "Nope"); }, [&] { engine.build_packs("Nope"); }}) {
    try {
      aufruf();
      ADD_FAILURE() << "no error";
    } catch (const UnbekannterBuild& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
  // With no offers the build is not looked up, so the wrong name goes unnoticed.
  EXPECT_TRUE(engine.rate_shop({}, "Nope").empty());
  // The adaptive rating does not throw for an unknown build.
  EXPECT_EQ(engine.rate_shop_adaptive({"frost_a"}, {}, "Nope")[0].mode, "adaptive");
}

TEST(Engine, LadefehlerDerPflichtdateien) {
  struct Fall {
    const char* items;
    const char* builds;
  };
  // Each case spoils one file and leaves the other valid, so the error can be put down to that
  // file. The three kinds are a missing file, broken JSON and a record without a slug.
  for (const Fall& f : {Fall{nullptr, "[]"}, Fall{"[", "[]"}, Fall{R"([{"name": "x"}])", "[]"},
                        Fall{"[]", nullptr}, Fall{"[]", "{"}, Fall{"[]", R"([{"name": "ohne slug"}])"}}) {
    // A fresh folder for each round, because a null pointer stands for a missing file and one left
    // from the round before would hide that.
    const auto ordner = test::neuer_ordner("fehler");
    if (f.items) test::schreiben(ordner / "items.json", f.items);
    if (f.builds) test::schreiben(ordner / "builds.json", f.builds);
    // The braces matter: written with parentheses, the statement would declare a variable named
    // ordner instead of building an engine from the folder.
    EXPECT_THROW(BuildAdvisor{ordner}, std::runtime_error) << (f.items ? f.items : "-") << (f.builds ? f.builds : "-");
  }
}

// The first two records use the slug of a meta build, and the second also its name in capitals.
// The third leaves "items" empty and names its items under core and flex alone.
const char* EIGENE = R"({"version": 1, "builds": [
  {"slug": "frost_fortress", "name": "Meine Festung", "items": ["frost_rare"], "core": ["frost_rare"],
   "gruppe": "Frost", "quelle_ids": ["a", "b"], "notiz": "n"},
  {"slug": "frost_fortress", "name": "FROST FORTRESS", "items": []},
  {"slug": "eigen-dunkel", "name": "Dunkel", "items": [], "core": ["dark_rare", "dark_a"], "flex": ["dark_b"]}]})";

TEST(EigeneBuildsInDerEngine, SchluesselNamenUndListe) {
  const BuildAdvisor engine(test::bewertungsdaten(EIGENE));
  EXPECT_FALSE(engine.eigene_fehler());
  V keys;
  for (const auto& b : *engine.eigene()) keys.push_back(b.slug);
  // A taken slug gets a number from 2 upwards in file order, so the meta build keeps its own.
  EXPECT_EQ(keys, (V{"frost_fortress-2", "frost_fortress-3", "eigen-dunkel"}));
  // The raw record has to carry the new slug too, or a view reading it would point to the meta
  // build.
  EXPECT_EQ(engine.eigene()->at(0).roh["slug"], "frost_fortress-2");
  EXPECT_EQ(engine.eigene()->at(0).roh["herkunft"], "eigen");

  struct Suche {
    const char* eingabe;
    std::optional<std::string> slug;
    std::optional<std::string> herkunft;
  };
  // Input is trimmed and compared without regard to case. As the meta build wins the shared name,
  // the own build "FROST FORTRESS" can be reached by its slug frost_fortress-3 but not by name.
  for (const Suche& s : {Suche{"frost_fortress", "frost_fortress", "meta"},
                         Suche{"  frost FORTRESS ", "frost_fortress", "meta"},  // a meta build wins a name clash
                         Suche{"frost_fortress-3", "frost_fortress-3", "eigen"},
                         Suche{"meine festung", "frost_fortress-2", "eigen"}, Suche{"dunkel", "eigen-dunkel", "eigen"},
                         Suche{"", std::nullopt, std::nullopt}, Suche{"   ", std::nullopt, std::nullopt},
                         Suche{"fehlt", std::nullopt, std::nullopt}}) {
    EXPECT_EQ(engine.build_slug_for(s.eingabe), s.slug) << s.eingabe;
    EXPECT_EQ(engine.herkunft_von(s.eingabe), s.herkunft) << s.eingabe;
  }

  V namen, herkunft;
  for (const auto& u : engine.list_builds()) {
    namen.push_back(u.name);
    herkunft.push_back(u.herkunft);
  }
  // Meta builds come before own ones, and both groups are sorted by name without regard to case,
  // so "big core" stands before "Dark Lord".
  EXPECT_EQ(namen, (V{"big core", "Dark Lord", "Frost Fortress", "Dunkel", "FROST FORTRESS", "Meine Festung"}));
  EXPECT_EQ(herkunft, (V{"meta", "meta", "meta", "eigen", "eigen", "eigen"}));
  const auto eigene = engine.list_eigene();
  ASSERT_EQ(eigene.size(), 3u);
  EXPECT_EQ(to_json(eigene[0]), to_json(engine.list_builds("eigen")[0]));
  EXPECT_TRUE(engine.list_builds("andere").empty());
  EXPECT_EQ(to_json(eigene[2]), json_io::Json::parse(R"({"slug": "frost_fortress-2", "name": "Meine Festung",
    "item_count": 1, "core_count": 1, "flex_count": 0, "packs": [], "packs_de": [], "description": "",
    "herkunft": "eigen", "gruppe": "Frost", "archetyp": "", "quelle_ids": ["a", "b"], "kern_belegt": true,
    "kern_schwelle": 0.6, "erstellt": null, "geaendert": null, "notiz": "n"})"));
  const auto fortress = engine.list_builds("meta")[2];
  // One item of a pack is not enough to list the pack: Frost Fortress holds a single Moon item and
  // shows Frost alone, and the own build above, with one Frost item, shows no pack.
  EXPECT_EQ(fortress.packs, (V{"Frost"}));
  EXPECT_EQ(fortress.packs_de, (V{"Frost"}));
  EXPECT_EQ(fortress.item_count, 6);
  // The three Dark items come from core and flex, since the build's own "items" list is empty.
  EXPECT_EQ(engine.build_packs("Dunkel"), (Zaehlung{{"Dark", 3}}));
}

// Items a build names that the item list no longer holds can never be offered: the
// engine says which, counting each item of the build once.
TEST(EigeneBuildsInDerEngine, ItemlueckeNenntDieFehlendenGegenstaende) {
  const BuildAdvisor engine(test::bewertungsdaten(R"({"version": 1, "builds": [
    {"slug": "eigen-weg", "name": "Verschwunden", "items": [], "core": ["alt_a", "alt_b"], "flex": ["alt_a"]},
    {"slug": "eigen-halb", "name": "Halb", "items": [], "core": ["dark_rare", "alt_c"]}]})"));
  struct Fall {
    const char* build;
    std::optional<std::pair<std::size_t, V>> soll;  // distinct items, missing ones
  };
  // alt_a stands in core and in flex of the first build but counts once, giving two items, both
  // missing. A complete build gives an empty list, while an unknown build gives no answer at all.
  for (const Fall& f : {Fall{"eigen-weg", std::pair{std::size_t{2}, V{"alt_a", "alt_b"}}},
                        Fall{"Halb", std::pair{std::size_t{2}, V{"alt_c"}}},
                        Fall{"frost_fortress", std::pair{std::size_t{6}, V{}}}, Fall{"fehlt", std::nullopt}}) {
    const auto l = engine.itemluecke(f.build);
    ASSERT_EQ(l.has_value(), f.soll.has_value()) << f.build;
    if (!l) continue;
    EXPECT_EQ(l->gesamt, f.soll->first) << f.build;
    EXPECT_EQ(l->fehlen, f.soll->second) << f.build;
  }
  EXPECT_EQ(engine.itemluecke("eigen-weg")->name, "Verschwunden");
}

// An own build's lists mean to the engine what its record means to the views: blank texts
// and other values name no item (and so are no items the list lacks).
TEST(EigeneBuildsInDerEngine, ListenWieDerEigeneDatensatz) {
  const std::string satz = R"({"slug": "eigen-odd", "name": "Odd", "items": ["dark_a", "", "  ", 5, null, "dark_b"],
                               "core": ["", "dark_a", " "], "flex": [null, "  ", "dark_c"]})";
  const auto ordner = test::bewertungsdaten(R"({"version": 1, "builds": [)" + satz + "]}");
  const BuildAdvisor engine(ordner);
  ASSERT_EQ(engine.eigene()->size(), 1u);
  const MetaBuild& gelesen = engine.eigene()->at(0);
  // The record as the builds view reads it from the store.
  const auto bestand = eigene_builds::alle_mit_grund(ordner);
  ASSERT_EQ(bestand.builds.size(), 1u);
  const auto& datensatz = bestand.builds[0];
  EXPECT_EQ(gelesen.items, datensatz.items);
  EXPECT_EQ(gelesen.core, datensatz.kern);
  EXPECT_EQ(gelesen.flex, datensatz.flex);
  // The item list is completed from the others: dark_c comes in from flex, and dark_a from core is
  // not added a second time.
  EXPECT_EQ(gelesen.items, (V{"dark_a", "dark_b", "dark_c"}));
  EXPECT_EQ(gelesen.core, (V{"dark_a"}));
  EXPECT_EQ(gelesen.flex, (V{"dark_c"}));
  const auto luecke = engine.itemluecke("Odd");
  ASSERT_TRUE(luecke);
  EXPECT_EQ(luecke->gesamt, 3u);
  EXPECT_EQ(luecke->fehlen, V{});
  // Blank entries are dropped before places are counted. In the raw core list dark_a is the second
  // of three, yet it is rated as the first of one.
  EXPECT_EQ(engine.rate("dark_a", "Odd").reason, "Kernitem 1/1 von Odd");
}

TEST(EigeneBuildsInDerEngine, GleichberechtigtBewertetOhneMetaZuAendern) {
  const auto ordner = test::bewertungsdaten(EIGENE);
  // The second engine reads the same folder with own builds switched off, which makes it the
  // yardstick for the comparisons below.
  const BuildAdvisor mit(ordner), ohne(ordner, false);
  EXPECT_TRUE(ohne.eigene()->empty());
  EXPECT_FALSE(ohne.eigene_fehler());

  const auto eigen = mit.rate("dark_rare", "Dunkel");
  EXPECT_EQ(eigen.verdict, "core");
  EXPECT_EQ(eigen.score, 98);  // 97.5, halves to the even neighbour
  EXPECT_EQ(eigen.reason, "Kernitem 1/2 von Dunkel");
  EXPECT_EQ(eigen.build, "Dunkel");
  const auto meta = mit.rate("dark_rare", "dark_lord");
  std::vector<std::string> felder_eigen, felder_meta;
  // Both results need a name because items() merely refers to its JSON value; called on a
  // temporary in the loop header, it could outlive what it refers to.
  const auto json_eigen = to_json(eigen), json_meta = to_json(meta);
  for (const auto& [k, v] : json_eigen.items()) felder_eigen.push_back(k);
  for (const auto& [k, v] : json_meta.items()) felder_meta.push_back(k);
  // Names and order of the fields must agree, so that a view can show either kind of build with
  // the same code. The values may differ.
  EXPECT_EQ(felder_eigen, felder_meta);
  EXPECT_EQ(mit.rate_shop_adaptive({"dark_rare"}, {"dark_a"}, "eigen-dunkel")[0].verdict, "core");

  const std::vector<Feld> shop{"frost_rare", "dark_rare", std::nullopt, "wild", "moon_lamp", "dark_idol"};
  const std::vector<Feld> turm{"dark_a", "moon_lamp", "frost_a", std::nullopt};
  // Each meta build is rated in both modes by both engines, over a shop and a tower that each
  // include an unrecognised slot. Own builds must not shift a single field.
  for (const char* build : {"frost_fortress", "big_core", "dark_lord"}) {
    const auto a = mit.rate_shop(shop, build, {"frost_a"}), b = ohne.rate_shop(shop, build, {"frost_a"});
    const auto c = mit.rate_shop_adaptive(shop, turm, build), d = ohne.rate_shop_adaptive(shop, turm, build);
    for (std::size_t i = 0; i < shop.size(); ++i) {
      EXPECT_EQ(to_json(a[i]), to_json(b[i]));
      EXPECT_EQ(to_json(c[i]), to_json(d[i]));
    }
  }
  EXPECT_EQ(to_json(mit.analyze_rovaz(turm)), to_json(ohne.analyze_rovaz(turm)));
  // The first list is filtered and the second is not: without own builds, the full list is the
  // meta list.
  const auto meta_mit = mit.list_builds("meta"), meta_ohne = ohne.list_builds();
  ASSERT_EQ(meta_mit.size(), meta_ohne.size());
  for (std::size_t i = 0; i < meta_mit.size(); ++i) EXPECT_EQ(to_json(meta_mit[i]), to_json(meta_ohne[i]));
}

TEST(EigeneBuildsInDerEngine, NeuLadenBehaeltDenTurmIndexNeuesLadenNicht) {
  const auto ordner = test::bewertungsdaten(EIGENE);
  BuildAdvisor engine(ordner);
  const auto alte_builds = engine.builds();  // keeps the old tables alive for the comparison
  // Kept to compare addresses, which tells a reused index from a rebuilt one. It must not be read
  // through after reload().
  const auto* index = engine.adaptive_index();
  test::schreiben(ordner / "eigene_builds.json", R"({"builds": [{"slug": "eigen-x", "items": ["frost_a"]}]})");
  // The return value is the number of own builds now loaded. The file replaces the earlier ones
  // and is not merged with them, so "Dunkel" is gone afterwards.
  EXPECT_EQ(engine.eigene_neu_laden(), 1);
  EXPECT_EQ(engine.adaptive_index(), index);
  EXPECT_EQ(engine.builds(), alte_builds);
  EXPECT_EQ(engine.build_slug_for("eigen-x"), "eigen-x");
  EXPECT_FALSE(engine.build_slug_for("Dunkel"));
  engine.reload();
  EXPECT_NE(engine.adaptive_index(), index);
}

// A re-read for a second user of the same engine: the new engine has the file's own builds
// over the same item tables, while the old one keeps rating with the builds it had.
TEST(EigeneBuildsInDerEngine, MitNeuenEigenenLaesstDieAlteEngineWieSieWar) {
  const auto ordner = test::bewertungsdaten(EIGENE);
  const BuildAdvisor alt(ordner);
  const auto vorher = alt.list_eigene().size();
  // Makes sure that the old engine has builds to lose; with none, the later check for an unchanged
  // count would say little.
  ASSERT_GT(vorher, 0u);
  test::schreiben(ordner / "eigene_builds.json", R"({"builds": [{"slug": "eigen-x", "items": ["frost_a"]}]})");
  const auto neu = alt.mit_neuen_eigenen();
  EXPECT_EQ(neu->list_eigene().size(), 1u);
  EXPECT_EQ(neu->build_slug_for("eigen-x"), "eigen-x");
  // Equal pointers show that the tables are shared and not copied, so a re-read does not pay for
  // loading the items and building the index again.
  EXPECT_EQ(neu->builds(), alt.builds());
  EXPECT_EQ(neu->items(), alt.items());
  EXPECT_EQ(neu->adaptive_index(), alt.adaptive_index());
  EXPECT_EQ(alt.list_eigene().size(), vorher);
  EXPECT_FALSE(alt.build_slug_for("eigen-x"));
}

TEST(EigeneBuildsInDerEngine, KaputteOderFehlendeDatei) {
  // A broken file of own builds does not stop the engine, unlike a broken items.json or
  // builds.json: the three meta builds stay usable and the trouble is reported through
  // eigene_fehler.
  const BuildAdvisor kaputt(test::bewertungsdaten("kaputt"));
  EXPECT_TRUE(kaputt.eigene()->empty());
  EXPECT_EQ(kaputt.list_builds().size(), 3u);
  EXPECT_TRUE(kaputt.eigene_fehler().value_or("").starts_with("eigene_builds.json war unlesbar"));
  // One bad entry costs just itself. The number 7 is skipped and counted in the message, and the
  // valid build beside it is kept, even with an empty item list.
  const BuildAdvisor teils(test::bewertungsdaten(R"({"builds": [{"slug": "eigen-a", "items": []}, 7]})"));
  EXPECT_EQ(teils.eigene()->size(), 1u);
  EXPECT_EQ(teils.eigene_fehler(), "1 unbrauchbare(r) Eintrag in eigene_builds.json uebersprungen");
  const BuildAdvisor fehlt(test::bewertungsdaten());
  EXPECT_TRUE(fehlt.eigene()->empty());
  // Having no file of own builds is a normal state and must not be reported as an error.
  EXPECT_FALSE(fehlt.eigene_fehler());
}

}  // namespace
}  // namespace qv::scoring
