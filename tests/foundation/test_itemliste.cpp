// The item list reader: fields, indexes, failures and the display rules.
#include <gtest/gtest.h>

#include "foundation/itemliste.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
using itemliste::Fehlerart;

// The repeats cross on purpose: entries 2 and 3 share the slug chopper, entries 2 and 4 the sprite
// spr_chopper. The slug index must therefore end at entry 3 and the sprite index at entry 4, while
// entry 2 stays reachable only by its position.
const char* const LISTE = R"([
 {"slug": "ice_spear", "name": "Ice Spear", "name_de": "Eisspeer", "pack": "Frost and Dragon", "rarity": "Rare",
  "sprite": "spr_iceSpear", "ability": null, "description": "x", "url": null, "damage_type": "ranged",
  "texte_de": ["", "", "Friert ein.", "Friert lange ein."], "ability_stufen": [3, 3000000000, -3000000000, 18446744073709551615, 4], "ability_quelle": "spiel",
  "eigenes_feld": {"bleibt": true}},
 {"slug": "chopper", "name": "Chopper", "name_de": "", "pack": null, "rarity": 7, "sprite": "spr_chopper"},
 {"slug": "chopper", "name": "Chopper 2", "sprite": "spr_chopperNeu"},
 {"slug": "zweites_bild", "sprite": "spr_chopper"}
])";

// The file has to be called items.json, since some of the expected error messages quote that name.
fs::path liste_schreiben(const std::string& text) {
  const fs::path p = test::neuer_ordner("items") / "items.json";
  test::schreiben(p, text);
  return p;
}

TEST(Itemliste, LiestFelderBehaeltUnbekannteUndIndiziertDenLetzten) {
  const auto liste = itemliste::laden(liste_schreiben(LISTE));
  ASSERT_TRUE(liste) << liste.error().text;
  ASSERT_EQ(liste->size(), 4u);

  const auto* eis = liste->nach_slug("ice_spear");
  ASSERT_NE(eis, nullptr);
  EXPECT_EQ(eis->pack, "Frost and Dragon");
  EXPECT_FALSE(eis->ability.has_value());  // null stays "no text"
  EXPECT_EQ(eis->url, std::nullopt);
  EXPECT_EQ(eis->texte_de->size(), 4u);
  EXPECT_FALSE(eis->texte_en.has_value());
  // Leaving numbers out closes the gap: the 4 stands fifth in the file and second here, so a
  // position in this vector says nothing about the position in the file.
  EXPECT_EQ(*eis->ability_stufen, (std::vector<int>{3, 4}));  // numbers past int are left out, never wrapped
  // A field the reader has no member for survives in roh, the entry's own JSON.
  EXPECT_EQ(eis->roh["eigenes_feld"], json_io::Json({{"bleibt", true}}));
  EXPECT_EQ(itemliste::rarity_klein(*eis), "rare");

  // Fields of a wrong type read as empty instead of failing the whole list.
  const auto& erster_chopper = liste->eintraege()[1];
  // pack is null and rarity the number 7 in the file. Both are plain strings and read as "",
  // unlike the optional ability above, which stays unset on null.
  EXPECT_EQ(erster_chopper.pack, "");
  EXPECT_EQ(erster_chopper.rarity, "");

  // A repeated slug or sprite: the later entry wins.
  EXPECT_EQ(liste->nach_slug("chopper")->name, "Chopper 2");
  EXPECT_EQ(liste->nach_sprite("spr_chopper")->slug, "zweites_bild");
  EXPECT_EQ(liste->nach_slug(""), nullptr);
  EXPECT_EQ(liste->nach_sprite("spr_fehlt"), nullptr);
}

TEST(Itemliste, FehlerStrengUndNachsichtig) {
  struct Fall {
    const char* text;  // nullptr: no file at all
    Fehlerart art;
    const char* meldung;
    std::size_t stelle;       // the line where JSON stops, the entry without slug
    std::size_t nachsichtig;  // entries the lenient reader keeps
  };
  const Fall faelle[] = {
      {nullptr, Fehlerart::fehlt, "items.json nicht gefunden: ", 0, 0},
      {"[{\"slug\": \"a\"},", Fehlerart::kein_json, "bricht nach", 1, 0},
      {"[\n  {\"slug\": \"a\"},\n  {\"slug\": \"b\",\n  {\"slug\": \"c\"}\n]\n", Fehlerart::kein_json, "kein gueltiges JSON", 4, 0},
      {"[{\"slug\": \"a\"}, \"\xff\"]", Fehlerart::unlesbar, "kein gueltiges UTF-8", 0, 1},
      // A number beyond any range: said in the file's own writing, on its line.
      {"[\n {\"slug\": \"a\"},\n {\"slug\": \"b\", \"ability_stufen\": [1e400]}\n]", Fehlerart::kein_json,
       "items.json enthaelt eine Zahl ausserhalb jedes Bereichs (1e400 ab Byte 53)", 3, 0},
      {"{\"slug\": \"a\"}", Fehlerart::keine_liste, "keine Liste", 0, 0},
      {"[{\"slug\": \"a\"}, {\"name\": \"ohne\"}, 3, {\"slug\": \"\"}]", Fehlerart::ohne_slug, "Eintrag 2: \"slug\" fehlt", 2, 1},
      {"[{\"slug\": 5}]", Fehlerart::ohne_slug, "Eintrag 1: \"slug\" ist kein Text, sondern eine Zahl", 1, 0},
  };
  for (const auto& f : faelle) {
    const fs::path p = f.text ? liste_schreiben(f.text) : test::neuer_ordner("leer") / "items.json";
    const auto liste = itemliste::laden(p);
    ASSERT_FALSE(liste) << (f.text ? f.text : "fehlt");
    EXPECT_EQ(liste.error().art, f.art) << liste.error().text;
    EXPECT_EQ(liste.error().stelle, f.stelle) << liste.error().text;
    EXPECT_NE(liste.error().text.find(f.meldung), std::string::npos) << liste.error().text;
    // The lenient reader reports no error. It leaves out what is no entry with a usable slug and
    // keeps the rest: of the four elements in the ohne_slug row only the first remains. Text that
    // does not parse gives an empty list.
    EXPECT_EQ(itemliste::laden_oder_leer(p).size(), f.nachsichtig);
  }
  // A folder in the file's place is there, but no file to read.
  const fs::path ordner = test::neuer_ordner("ordner") / "items.json";
  // This makes items.json itself a directory, so the path exists and the error must be unlesbar,
  // not fehlt.
  fs::create_directories(ordner);
  const auto liste = itemliste::laden(ordner);
  ASSERT_FALSE(liste);
  EXPECT_EQ(liste.error().art, Fehlerart::unlesbar) << liste.error().text;
}

TEST(Itemliste, ListeInObjektNurWennVerlangt) {
  const fs::path p = liste_schreiben(R"({"items": [{"slug": "a"}]})");
  // Without the option an object around the list is refused, even though it holds a good list
  // under "items".
  EXPECT_FALSE(itemliste::laden(p));
  EXPECT_EQ(itemliste::laden(p, {.liste_in_objekt = true})->size(), 1u);
  EXPECT_EQ(itemliste::laden_oder_leer(p, {.liste_in_objekt = true}).size(), 1u);
}

TEST(Itemliste, EineGeaenderteDateiWirdNeuGelesen) {
  // Readers share what was read from an unchanged file; a change of any kind is read anew,
  // a file gone is gone, whichever reader asked before.
  const auto slug_von = [](const fs::path& p) {
    // Both readers look at the same state of the file one after the other, so an old result kept
    // for just one of them shows as a difference. A failed read gives "", which the callers catch
    // by comparing with "aa" or "bb".
    const auto streng = itemliste::laden(p);
    const auto nachsichtig = itemliste::laden_oder_leer(p);
    const std::string a = streng && !streng->empty() ? streng->eintraege()[0].slug : "";
    const std::string b = nachsichtig.empty() ? "" : nachsichtig.eintraege()[0].slug;
    EXPECT_EQ(a, b);
    return a;
  };
  struct Fall {
    const char* was;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*aendern)(const fs::path&);
  };
  // Each change turns "aa" into "bb", which keeps the length: the file's size can never give the
  // change away.
  const Fall faelle[] = {
      {"in place, same size", [](const fs::path& p) { test::schreiben(p, R"([{"slug": "bb"}])"); }},
      {"same size, modification time set back",
       [](const fs::path& p) {
         // The time is taken before writing and put back after it, so size and modification time
         // both match the old file and cannot be the only things compared.
         const auto vorher = fs::last_write_time(p);
         test::schreiben(p, R"([{"slug": "bb"}])");
         fs::last_write_time(p, vorher);
       }},
      {"replaced by a rename",
       [](const fs::path& p) {
         // The new file is written into the same folder because a rename cannot cross file
         // systems.
         test::schreiben(p.parent_path() / "neu.json", R"([{"slug": "bb"}])");
         fs::rename(p.parent_path() / "neu.json", p);
       }},
  };
  for (const auto& f : faelle) {
    const fs::path p = liste_schreiben(R"([{"slug": "aa"}])");
    EXPECT_EQ(slug_von(p), "aa") << f.was;
    // The second read meets an unchanged file, so a shared result is in use before the change
    // comes.
    EXPECT_EQ(slug_von(p), "aa") << f.was;
    f.aendern(p);
    EXPECT_EQ(slug_von(p), "bb") << f.was;
    fs::remove(p);
    EXPECT_EQ(itemliste::laden(p).error().art, Fehlerart::fehlt) << f.was;
    EXPECT_TRUE(itemliste::laden_oder_leer(p).empty()) << f.was;
  }
}

TEST(Itemliste, StandardpfadLiegtImDatenordner) {
  // QUARN_DATEN must be set before this runs: getenv gives a null pointer otherwise, and no path
  // can be built from that.
  EXPECT_EQ(itemliste::standardpfad(), fs::path(std::getenv("QUARN_DATEN")) / "data" / "items.json");
}

TEST(Itemliste, AnzeigenameNachSprache) {
  struct Fall { const char* name; const char* name_de; const char* sprache; const char* erwartet; };
  // The language picks the first choice, the name in the other language steps in when that is
  // empty, and the slug comes last.
  const Fall faelle[] = {
      {"Chopper", "Hackbeil", "de", "Hackbeil"}, {"Chopper", "Hackbeil", "en", "Chopper"},
      {"Chopper", "", "de", "Chopper"},          {"", "Hackbeil", "en", "Hackbeil"},
      {"", "", "de", "chopper"},                 {"", "", "en", "chopper"},
  };
  for (const auto& f : faelle) {
    itemliste::ItemDatensatz e;
    e.slug = "chopper";
    e.name = f.name;
    e.name_de = f.name_de;
    EXPECT_EQ(itemliste::anzeigename(e, f.sprache), f.erwartet) << f.name << "/" << f.name_de << "/" << f.sprache;
    // The slug does not count as a name here: with both names empty, name_in_sprache has no value
    // while anzeigename still shows "chopper".
    EXPECT_EQ(itemliste::name_in_sprache(e, f.sprache).has_value(), *f.name || *f.name_de);
  }
}

TEST(Itemliste, PacksTeilen) {
  struct Fall { const char* pack; std::vector<std::string> erwartet; };
  // Only an "and" standing as a word of its own separates, with any whitespace around it. A
  // leading one leaves no empty part behind, and "All" is passed on as it is, not spread out into
  // packs.
  const Fall faelle[] = {
      {"Frost and Dragon", {"Frost", "Dragon"}},
      {" Frost \t and\n Dragon ", {"Frost", "Dragon"}},
      {"Holy", {"Holy"}},
      {"All", {"All"}},
      {"", {}},
      {" and Moon", {"Moon"}},
      {"Sand and Brandy", {"Sand", "Brandy"}},  // "and" inside a word is no separator
      {"Frostand Dragon", {"Frostand Dragon"}},
  };
  for (const auto& f : faelle) EXPECT_EQ(itemliste::packs_teilen(f.pack), f.erwartet) << f.pack;
}

TEST(Itemliste, EnglischeFaehigkeit) {
  struct Fall { std::optional<std::string> ability, description, erwartet; };
  const std::string einleitung = "Chopper is a common item in Quarn Zezez. It deals melee damage.";
  // A non-empty ability wins and the description is not looked at. Otherwise the two stock
  // sentences, kind of item and kind of damage, are taken off the description and the trimmed rest
  // is the ability. No rest, or a description without those sentences, gives no value rather than
  // an empty or misleading text.
  const Fall faelle[] = {
      {"Hits twice.", "egal", "Hits twice."},
      {"", einleitung + "  Hits twice. ", "Hits twice."},
      {std::nullopt, "A ranged item in Quarn Zezez. It deals ranged damage. Burns.", "Burns."},
      {"", einleitung, std::nullopt},
      {"", "Nur eine Beschreibung.", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& f : faelle) {
    itemliste::ItemDatensatz e;
    e.ability = f.ability;
    e.description = f.description;
    EXPECT_EQ(itemliste::ability_englisch(e), f.erwartet) << f.description.value_or("-");
  }
}

TEST(Itemliste, StufentexteBehaltenLueckenImZaehler) {
  // The level is the position counted from 1. Empty texts are dropped but still counted, so
  // "Friert ein." at index 2 is level 3, not level 1.
  const auto stufen = itemliste::stufentexte({"", "", "Friert ein.", "Friert lange ein."});
  ASSERT_EQ(stufen.size(), 2u);
  EXPECT_EQ(stufen[0].stufe, 3);
  EXPECT_EQ(stufen[0].text, "Friert ein.");
  EXPECT_EQ(stufen[1].stufe, 4);
  EXPECT_TRUE(itemliste::stufentexte({"", ""}).empty());
}

TEST(Itemliste, ObjektnameZuEintrag) {
  struct Fall { const char* name; const char* slug; };
  // An underscore goes in where a capital follows a small letter or a digit, as in item2Go. Within
  // a run of capitals there is none: hunterSTome breaks before the S but not before the T.
  const Fall namen[] = {{"iceSpear", "ice_spear"}, {"hunterSTome", "hunter_stome"}, {"item2Go", "item2_go"},
                        {"ABC", "abc"},            {"chopper", "chopper"},          {"already_snake", "already_snake"}};
  for (const auto& f : namen) EXPECT_EQ(itemliste::slug_aus_name(f.name), f.slug) << f.name;

  // The first and third entries compete for iceSpear, one by its sprite and one by its slug. The
  // second has an empty sprite and can be found by its slug alone.
  const auto liste = itemliste::aus_json_liste(json_io::parsen(R"([
    {"slug": "eisspeer_neu", "sprite": "spr_iceSpear"},
    {"slug": "fire_ball2_go", "sprite": ""},
    {"slug": "ice_spear", "sprite": "spr_anders"}
  ])").value());
  ASSERT_TRUE(liste);
  struct Treffer { const char* objekt; const char* slug; };
  // obj_ICESPEAR shows that sprites are compared without regard to case: the slug rule would make
  // it "icespear", which no entry has. The prefix obj_ may also be missing.
  const Treffer treffer[] = {{"obj_iceSpear", "eisspeer_neu"},  // the sprite wins over the slug rule
                             {"obj_ICESPEAR", "eisspeer_neu"},
                             {"obj_fireBall2Go", "fire_ball2_go"},
                             {"iceSpear", "eisspeer_neu"}};
  for (const auto& t : treffer) {
    const auto* e = liste->nach_objektname(t.objekt);
    ASSERT_NE(e, nullptr) << t.objekt;
    EXPECT_EQ(e->slug, t.slug) << t.objekt;
  }
  EXPECT_EQ(liste->nach_objektname("obj_unbekannt"), nullptr);
  // Nothing is left after the prefix, and that empty name must not match the entry whose sprite is
  // empty.
  EXPECT_EQ(liste->nach_objektname("obj_"), nullptr);
}

}  // namespace
}  // namespace qv
