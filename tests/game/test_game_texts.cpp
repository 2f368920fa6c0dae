/*
 * Checks how the game's two locale files become one set of searchable German and English entries,
 * and what takes their place when they are missing or damaged. Most of the checks share one path:
 * write locale, item or cache files, point the environment at a game folder or clear it, drop the
 * loaded state, then query entries, statistics or console output. The module keeps its result for
 * the whole process, so files and variables have to be in place before the reload. Command line
 * checks run a child process with a data folder of its own instead.
 */
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "foundation/pfade.hpp"
#include "game/game_texts.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace gt = game_texts;
using gt::Json;

// Locale files with the shapes that make the reader's work: object, group and flat
// sections, tips, perks, star-level gaps and a section the reader does not know.
const Json EN = Json::parse(R"({
  "item": {"ice_spear": {"name": "Ice Spear", "texts": ["Deal {dmg} frost, then {dmg} {}", "", "Stars three", "", ""],
                         "rarity": "rare"},
           "late": {"name": "Late", "texts": ["", "From two"]},
           "even": {"name": "Even", "texts": ["One", "Two"]}},
  "potions": {"whetstone": {"name": "Whetstone", "texts": ["Sharpen"]}, "candy_caramel": {"name": "Caramel", "texts": "Sweet"}},
  "encounters": {"perk3Name": "Luck", "perk3Text": "More luck", "perk3Unlock": "Win once", "perk120Name": "Special",
                 "katya2Text": "First", "katya2Text2": "Second", "katya2Name": "Katya", "used": "Used",
                 "priest1Name": "Priest", "priest1Text": "Pray"},
  "encounter_tips": {"priest1Tip": "Be nice", "ghostTip": "Boo"},
  "slot_buffs": {"multicastName": "Multicast", "multicastText": "Twice", "midasSlotName": "Midas"},
  "types": {"fire": "Fire", "sword": "Sword"},
  "effects": {"bleed": "Bleed: loses {hp} each turn {0123456789012345678901234567890123456789x}"},
  "duos_info": {"visions_1": "Visions"},
  "brand_new": {"hello": "Hello"},
  "rarities": {"rare": "Rare"}
})");
// Deliberately thinner than the English data: what is absent here has to fall back to English, and
// "Rare" is spelled the same in both files so that it counts as untranslated.
const Json GE = Json::parse(R"({
  "item": {"ice_spear": {"name": "Eisspeer", "texts": ["Verursacht {dmg} Frost"], "rarity": "selten"}},
  "potions": {"whetstone": {"name": "Wetzstein", "texts": ["Schaerfen"]}},
  "encounters": {"perk3Name": "Glueck", "perk3Text": "Mehr Glueck", "perk3Unlock": "Einmal gewinnen", "priest1Name": "Priester"},
  "encounter_tips": {"priest1Tip": "Sei nett"},
  "types": {"fire": "Feuer"},
  "effects": {"bleed": "Blutung: verliert {hp}"},
  "rarities": {"rare": "Rare"}
})");

// Passing nullopt leaves that language's file out. The locales folder is created in either case,
// so a missing file can be told from a missing folder.
fs::path spiel_anlegen(const fs::path& ordner, const std::optional<Json>& en = EN, const std::optional<Json>& ge = GE) {
  if (en) test::schreiben(ordner / "locales" / "en.json", en->dump());
  if (ge) test::schreiben(ordner / "locales" / "ge.json", ge->dump());
  fs::create_directories(ordner / "locales");
  return ordner;
}

// The reload has to follow setenv: the folder search is remembered, so a changed variable alone
// would leave the earlier game in use.
void spiel_setzen(const fs::path& ordner) {
  ::setenv(gt::UMGEBUNGSVARIABLE, ordner.c_str(), 1);
  gt::neu_laden();
}

// Looks an entry up by scanning its area. A missing one is reported with area and key as a
// non-fatal failure, because googletest's fatal assertions can't be used in a function that
// returns a value.
Json eintrag(const char* bereich, const char* schluessel) {
  for (const auto& e : gt::alle(bereich))
    if (e["schluessel"] == schluessel) return e;
  ADD_FAILURE() << bereich << "/" << schluessel << " fehlt";
  return Json::object();
}

TEST(GameTexts, AbschnitteWerdenZuBereichen) {
  // Written before the game is set, since loading joins the list with the texts. "other" has no
  // text in the game, and its empty pack must not turn up among the recognised packs.
  test::schreiben(pfade::daten_dir() / "items.json",
                  R"([{"slug": "ice_spear", "sprite": "spr_iceSpear", "pack": "Fire"}, {"slug": "other", "pack": ""}])");
  // The content is no real image; what counts here is the file name, whose capital P differs from
  // the guessed spr_perk3.
  test::schreiben(pfade::daten_dir() / "sprites" / "spr_Perk3.png", "png");
  spiel_setzen(spiel_anlegen(test::neuer_ordner("spiel")));
  // Fatal on purpose: with another source the comparisons below would say nothing about these
  // locale files.
  ASSERT_EQ(gt::quelle(), "spiel");

  // Both entries come from the potions section but land in different areas. The caramel's texts
  // are a bare string in the file and still come out as a list of one.
  EXPECT_EQ(eintrag("suessigkeit", "candy_caramel")["texte_en"], (Json{"Sweet"}));
  EXPECT_EQ(eintrag("verbrauch", "whetstone")["name_de"], "Wetzstein");

  // Three flat keys, perk3Name, perk3Text and perk3Unlock, fold into the single entry perk3, which
  // remembers the keys it was made from.
  const Json perk = eintrag("perk", "perk3")["extra"];
  EXPECT_EQ(perk["nummer"], 3);
  EXPECT_EQ(perk["sonder"], false);
  EXPECT_EQ(perk["sprite_vermutet"], "spr_perk3");
  EXPECT_EQ(perk["freischaltung_en"], "Win once");
  EXPECT_EQ(perk["freischaltung_de"], "Einmal gewinnen");
  EXPECT_EQ(perk["quell_schluessel"], (Json{"perk3Name", "perk3Text", "perk3Unlock"}));
  // The picture exists in another case: spelled as the file is.
  EXPECT_EQ(perk["sprite"], "spr_Perk3");
  EXPECT_EQ(eintrag("perk", "perk120")["extra"]["sonder"], true);

  // The digit in katya2 belongs to the entry and gives level 2 of group katya, while the one
  // ending katya2Text2 numbers the text. So there is one entry with two texts, not a second entry.
  const Json katya = eintrag("begegnung", "katya2");
  EXPECT_EQ(katya["texte_en"], (Json{"First", "Second"}));
  EXPECT_EQ(katya["extra"]["gruppe"], "katya");
  EXPECT_EQ(katya["extra"]["stufe"], 2);
  // A key without a Name or Text ending is no encounter but a piece of interface text.
  EXPECT_EQ(eintrag("begegnung", "used")["extra"]["art"], "ui");
  EXPECT_EQ(eintrag("platz", "multicast")["extra"]["objekt_vermutet"], "obj_slotMulticast");
  // The key already ends in Slot, which must not appear twice: midasSlot gives obj_slotMidas, not
  // obj_slotMidasSlot.
  EXPECT_EQ(eintrag("platz", "midasSlot")["extra"]["objekt_vermutet"], "obj_slotMidas");

  // Tips live in a section of their own and are joined to the encounter with the same stem; the
  // tip's key is appended after the encounter's own keys.
  const Json priester = eintrag("begegnung", "priest1")["extra"];
  EXPECT_EQ(priester["tipp_en"], "Be nice");
  EXPECT_EQ(priester["tipp_de"], "Sei nett");
  EXPECT_EQ(priester["quell_schluessel"].back(), "priest1Tip");
  // ghostTip has no encounter to join, so it becomes an entry itself with the tip as its name. It
  // is the one orphaned tip in the statistics below.
  EXPECT_EQ(eintrag("begegnung", "ghost")["extra"]["art"], "tipp");
  EXPECT_EQ(eintrag("begegnung", "ghost")["name_en"], "Boo");

  struct Stufen {
    const char* slug;
    Json texte_en;
    Json sternstufen;
    bool luecken;
  };
  // A text's position is its star level, so inner blanks stay and trailing ones go. The five texts
  // of ice_spear shrink to three: levels 1 and 3 are filled and 2 is a gap. For late, level 1 is
  // blank, which is a gap too.
  const Stufen stufen[] = {{"ice_spear", {"Deal {dmg} frost, then {dmg} {}", "", "Stars three"}, {1, 3}, true},
                           {"late", {"", "From two"}, {2}, true},
                           {"even", {"One", "Two"}, {1, 2}, false}};
  for (const auto& s : stufen) {
    const Json e = eintrag("gegenstand", s.slug);
    EXPECT_EQ(e["texte_en"], s.texte_en) << s.slug;
    EXPECT_EQ(e["extra"]["sternstufen"], s.sternstufen) << s.slug;
    EXPECT_EQ(e["extra"]["textluecken"], s.luecken) << s.slug;
  }
  const Json speer = eintrag("gegenstand", "ice_spear")["extra"];
  // {dmg} stands twice in the text but is listed once, and the empty {} is no placeholder.
  EXPECT_EQ(speer["platzhalter"], (Json{"{dmg}"}));
  EXPECT_EQ(speer["in_items_json"], true);
  EXPECT_EQ(speer["sprite"], "spr_iceSpear");
  EXPECT_EQ(speer["seltenheit_de"], "selten");
  // The second brace pair in this text holds 41 characters, one more than a placeholder may have,
  // so {hp} remains alone.
  EXPECT_EQ(eintrag("effekt", "bleed")["extra"]["platzhalter"], (Json{"{hp}"}));
  EXPECT_EQ(eintrag("typ", "fire")["extra"]["ist_paket"], true);
  EXPECT_EQ(eintrag("seltenheit", "rare")["extra"]["unuebersetzt"], true);

  const Json stat = gt::laden()["statistik"];
  EXPECT_EQ(stat["verwaiste_tipps"], 1);
  EXPECT_EQ(stat["pakete_erkannt"], (Json{"fire"}));
  // The comparison runs both ways: "other" is known to the item list alone, "even" and "late" to
  // the game alone. Those two come out sorted, not in file order, and potions are not counted
  // among them.
  EXPECT_EQ(stat["items_abgleich"]["ohne_spieltext"], (Json{"other"}));
  EXPECT_EQ(stat["items_abgleich"]["nur_im_spiel"], (Json{"even", "late"}));
  // Counts entries, not occurrences: ice_spear uses {dmg} twice in English and once in German and
  // still adds one.
  EXPECT_EQ(stat["platzhalter"]["{dmg}"], 1);
  EXPECT_EQ(stat["mit_textluecken"], 2);
}

TEST(GameTexts, AnsichtSprachenUndSuche) {
  test::schreiben(pfade::daten_dir() / "items.json", R"([{"slug": "ice_spear", "sprite": "spr_iceSpear"}])");
  spiel_setzen(spiel_anlegen(test::neuer_ordner("spiel")));
  // English only: German falls back with the mark.
  const Json duo = *gt::text("duos", "visions_1");
  EXPECT_EQ(duo["extra"]["nur_englisch"], true);
  EXPECT_EQ(duo["name"], "Visions");
  EXPECT_EQ(duo["sprache_name"], "en");
  EXPECT_EQ(duo["rueckfall"], true);
  // An unknown area gives no value, while an unknown language below is answered in German.
  EXPECT_EQ(gt::text("gibtsnicht", "x"), std::nullopt);
  EXPECT_EQ(gt::laden("fr")["sprache"], "de");
  // The unknown section is an area of its own name after the known ones.
  EXPECT_EQ(gt::bereiche().back(), "brand_new");
  EXPECT_EQ(gt::bereiche().front(), "gegenstand");

  // Object name, sprite name, display name and slug must all lead to the same entry, whatever the
  // case or the blanks around them.
  for (const char* k : {"obj_iceSpear", "spr_iceSpear", "Ice Spear", "ice_spear", " ICE_SPEAR "}) {
    const auto e = gt::nach_slug(k, "en");
    ASSERT_TRUE(e) << k;
    EXPECT_EQ((*e)["schluessel"], "ice_spear") << k;
    EXPECT_EQ(gt::anzeige(*e, "en"), "Ice Spear");
  }
  // The caramel has no German name, so the default display falls back to the English one.
  EXPECT_EQ(gt::anzeige(*gt::nach_slug("candy_caramel")), "Caramel");
  // An effect is a single string in the file, and that whole string serves as its display text.
  EXPECT_EQ(gt::anzeige(eintrag("effekt", "bleed"), "de"), "Blutung: verliert {hp}");
  EXPECT_EQ(gt::anzeige(Json()), "");
  EXPECT_EQ(gt::nach_slug("perk3"), std::nullopt);  // only items, consumables and candy
  // The order is from exact to derived: the key as given, then lower case, then without its prefix
  // and with the inner capital turned into an underscore, iceSpear to ice_spear.
  EXPECT_EQ(gt::_slug_varianten("obj_iceSpear"), (std::vector<std::string>{"obj_iceSpear", "obj_icespear", "ice_spear"}));
}

TEST(GameTexts, Platzhalter) {
  // Unlike an entry's list, this one keeps repeats. Empty braces, a line break inside and 41
  // characters are refused; 40 is the longest accepted.
  EXPECT_EQ(gt::platzhalter_in("a {dmg} b {dmg} {} {x\ny} {" + std::string(41, 'a') + "} {" + std::string(40, 'b') + "}"),
            (std::vector<std::string>{"{dmg}", "{dmg}", "{" + std::string(40, 'b') + "}"}));
  // With doubled braces the inner pair is the match, so one brace on each side is left out.
  EXPECT_EQ(gt::platzhalter_in("{{stat}}"), (std::vector<std::string>{"{stat}"}));
}

TEST(GameTexts, SpielordnerSuche) {
  // One folder stands for all drives, with a subfolder per letter: c, d and e below.
  const fs::path laufwerke = std::getenv("QUARN_LAUFWERKE");
  ::unsetenv(gt::UMGEBUNGSVARIABLE);
  // Only the German file: not the game.
  spiel_anlegen(laufwerke / "c" / "SteamLibrary" / "steamapps" / "common" / "Quarn Zezez", std::nullopt);
  gt::neu_laden();
  EXPECT_EQ(gt::spielverzeichnis(), std::nullopt);
  EXPECT_FALSE(gt::verfuegbar());

  // A drive stand-in.
  const fs::path e = spiel_anlegen(laufwerke / "e" / "Program Files (x86)" / "Steam" / "steamapps" / "common" / "Quarn Zezez");
  // The game now exists on e, but the earlier failed search is remembered until the reload.
  EXPECT_EQ(gt::spielverzeichnis(), std::nullopt);  // searched once per process
  gt::neu_laden();
  EXPECT_EQ(gt::spielverzeichnis(), e);

  // A Steam library named in libraryfolders.vdf comes before the drives.
  const fs::path registry = test::wurzel() / "registry.json";
  // A JSON file plays the registry: key path, then value name. The doubled backslashes are JSON
  // escapes for single ones.
  test::schreiben(registry, R"({"HKEY_CURRENT_USER\\SOFTWARE\\Valve\\Steam": {"SteamPath": "C:/Steam"}})");
  ::setenv("QUARN_REGISTRY", registry.c_str(), 1);
  // After the C++ escapes the file holds doubled backslashes, as this format writes them;
  // D:\\Spiele\\Bibliothek has to be read as Spiele/Bibliothek under drive d.
  test::schreiben(laufwerke / "c" / "Steam" / "steamapps" / "libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n \"0\"\n {\n  \"path\"  \"C:\\\\Steam\"\n }\n \"1\"\n {\n"
                  "  \"path\"  \"D:\\\\Spiele\\\\Bibliothek\"\n  \"label\" \"\"\n }\n}\n");
  const fs::path d = spiel_anlegen(laufwerke / "d" / "Spiele" / "Bibliothek" / "steamapps" / "common" / "Quarn Zezez");
  gt::neu_laden();
  // The copy on e is still there, so this result shows precedence and not merely that d was found.
  EXPECT_EQ(gt::spielverzeichnis(), d);

  // The variable wins over everything.
  const fs::path eigen = spiel_anlegen(test::neuer_ordner("eigen"));
  spiel_setzen(eigen);
  EXPECT_EQ(gt::spielverzeichnis(), eigen);
  EXPECT_EQ(gt::sprachverzeichnis(), eigen / "locales");

}

// A broken locale file says so and leaves the cache as it was; the cache is used instead.
TEST(GameTexts, KaputteSprachdateiLaesstDieKonserveStehen) {
  // Just the first of the three entries is sound; the bare 7 and the one with a number as its area
  // must be dropped without losing the rest.
  const std::string konserve = R"({"erzeugt": "2026-01-01T00:00:00", "quelle": "spiel", "spielpfad": "",
    "eintraege": [{"bereich": "perk", "schluessel": "perk1", "name_de": "Alt", "name_en": "Old",
                   "texte_de": [], "texte_en": ["x"], "extra": {}}, 7, {"bereich": 3, "texte_en": "y"}],
    "statistik": {"eintraege": 1}})";
  test::schreiben(gt::konservendatei(), konserve);
  struct Fall {
    const char* name;
    std::optional<std::string> en;
    std::optional<std::string> ge;
  };
  // English cut in the middle, nesting 100000 levels deep that a recursive parser could not
  // survive, no German file, and a German file that breaks off after its byte order mark.
  const Fall faelle[] = {
      {"abgeschnitten", EN.dump().substr(0, 200), GE.dump()},
      {"verschachtelt", "{\"item\": " + std::string(100000, '[') + "}", GE.dump()},
      {"ohne_ge", EN.dump(), std::nullopt},
      {"kaputtes_ge", EN.dump(), std::string("\xEF\xBB\xBF{\"item\": ")},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path ordner = test::neuer_ordner(f.name);
    if (f.en) test::schreiben(ordner / "locales" / "en.json", *f.en);
    if (f.ge) test::schreiben(ordner / "locales" / "ge.json", *f.ge);
    spiel_setzen(ordner);
    // Asked before anything is parsed, the source is still the game, because en.json is there. The
    // damage shows on loading, and the source then changes to the cache.
    EXPECT_EQ(gt::quelle(), "spiel");
    testing::internal::CaptureStdout();
    const auto geschrieben = gt::speichern();
    const std::string ausgabe = testing::internal::GetCapturedStdout();
    // The path is returned although nothing was written; the byte comparison below is what proves
    // the cache was left alone.
    EXPECT_EQ(geschrieben, gt::konservendatei());
    EXPECT_NE(ausgabe.find("Daten stammen bereits aus der Konserve"), std::string::npos) << ausgabe;
    // A German file that is absent is not an unreadable one, so this message is expected just for
    // the cases that have the file.
    if (f.ge) { EXPECT_NE(ausgabe.find("game_texts: Sprachdateien nicht lesbar - "), std::string::npos) << ausgabe; }
    EXPECT_EQ(test::lesen(gt::konservendatei()), konserve);
    EXPECT_EQ(gt::laden()["quelle"], "zwischenspeicher");
    // The damaged entries of the cache are left out.
    EXPECT_EQ(gt::alle().size(), 1u);
    EXPECT_EQ(gt::text("perk", "perk1", "de").value()["name"], "Alt");
  }
  // A broken cache: one line, a copy set aside, no database, nothing raises.
  test::schreiben(gt::konservendatei(), "{\"eintraege\": [");
  // A folder without locale files rules the game out, leaving the broken cache as the sole
  // candidate.
  spiel_setzen(test::neuer_ordner("leer"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(gt::laden()["verfuegbar"], false);
  const std::string meldung = testing::internal::GetCapturedStdout();
  EXPECT_NE(meldung.find("spieltexte.json beschaedigt ("), std::string::npos) << meldung;
  EXPECT_NE(meldung.find(" - beiseitegelegt als spieltexte.kaputt-"), std::string::npos) << meldung;
  EXPECT_EQ(gt::laden()["hinweis"], "Spiel nicht gefunden und keine data/spieltexte.json vorhanden.");
  EXPECT_TRUE(gt::alle().empty());
  EXPECT_EQ(gt::nach_slug("x"), std::nullopt);
}

// Caches of the wrong shape through the command line: reported, set aside, never a crash.
TEST(GameTexts, KommandozeileMitBeschaedigterKonserve) {
  ::unsetenv(gt::UMGEBUNGSVARIABLE);
  // From the outside in: a list as the root, containers of the wrong kind, a number as the
  // timestamp, then statistics whose every field has the wrong type or an absurd size.
  for (const std::string inhalt : {"[1, 2, 3]", R"({"eintraege": {}, "statistik": []})", R"({"eintraege": [], "statistik": 5})",
                                   R"({"eintraege": [], "erzeugt": 7})",
                                   R"({"eintraege": [], "statistik": {"je_bereich": [1], "items_abgleich": 3, "platzhalter": "x",
                                       "pakete_erkannt": 4, "verwaiste_tipps": "a", "mit_sprite": 1e300}})"}) {
    SCOPED_TRACE(inhalt);
    const fs::path daten = test::neuer_ordner("daten");
    test::schreiben(daten / "data" / "spieltexte.json", inhalt);
    const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "game_texts"}, {"QUARN_DATEN=" + daten.string()});
    // Exit codes 0 and 1 both pass, as either is an orderly end.
    EXPECT_LT(lauf.code, 2) << lauf.ausgabe;
    EXPECT_EQ(test::lesen(daten / "data" / "spieltexte.json"), inhalt);
  }
}

// The report's sum line adds counts as the cache stores them: a sum past the range is
// shown as no figure, never wrapped into a negative one.
TEST(GameTexts, SummeDerBereicheBleibtImBereich) {
  ::unsetenv(gt::UMGEBUNGSVARIABLE);
  struct Fall {
    const char* a;
    const char* b;
    const char* summe_zeile;
    const char* abdeckung;
  };
  // The first pair adds up to exactly 9223372036854775807, the largest signed 64-bit value, and is
  // still shown. The last pair passes it by one, so both the sum and the coverage derived from it
  // become a dash.
  const Fall faelle[] = {
      {"4611686018427387903", "4611686018427387904", "9223372036854775807 9223372036854775807", "100.0 %"},
      {"9223372036854775807", "9223372036854775807", "– –", "–"},
      {"9223372036854775807", "1", "– –", "–"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.summe_zeile);
    // Doubled braces are literal ones for fmt. Total and German count get the same number, which
    // is why a sum that fits gives 100 %.
    test::schreiben(gt::konservendatei(), fmt::format(R"({{"eintraege": [], "statistik": {{"je_bereich": {{
      "gegenstand": {{"gesamt": {0}, "mit_deutsch": {0}}}, "perk": {{"gesamt": {1}, "mit_deutsch": {1}}}}}}}}})",
                                                      f.a, f.b));
    gt::neu_laden();
    testing::internal::CaptureStdout();
    (void)gt::selbstpruefung(0);
    const std::string bericht = testing::internal::GetCapturedStdout();
    // Returns the first line that begins with the given text, or an empty string. The newline in
    // the search keeps a match in the middle of a line from counting.
    const auto zeile = [&](const std::string& anfang) {
      const auto von = bericht.find("\n" + anfang);
      return von == std::string::npos ? std::string() : bericht.substr(von + 1, bericht.find('\n', von + 1) - von - 1);
    };
    // Splitting into words and joining them with single blanks makes the comparison independent of
    // the column widths.
    std::istringstream woerter(zeile("Summe"));
    std::string wort, summe;
    while (woerter >> wort) summe += (summe.empty() ? "" : " ") + wort;
    EXPECT_EQ(summe, std::string("Summe ") + f.summe_zeile) << bericht;
    EXPECT_EQ(zeile("Deutsche Abdeckung: "), std::string("Deutsche Abdeckung: ") + f.abdeckung) << bericht;
  }
}

TEST(GameTexts, KommandozeileSpeichertDieKonserve) {
  // Without game and cache (the shipped cache is not seeded into a test's data folder).
  ::unsetenv(gt::UMGEBUNGSVARIABLE);
  gt::neu_laden();
  testing::internal::CaptureStdout();
  EXPECT_EQ(gt::main_({"speichern"}), 1);
  const std::string ohne = testing::internal::GetCapturedStdout();
  EXPECT_NE(ohne.find("Keine Textquelle - Modul meldet sauber 'nicht verfuegbar'."), std::string::npos) << ohne;
  EXPECT_NE(ohne.find("game_texts: nichts zu speichern (weder Spiel noch Konserve gefunden)."), std::string::npos);
  EXPECT_FALSE(fs::exists(gt::konservendatei()));

  const fs::path daten = test::neuer_ordner("daten");
  const std::vector<std::string> umgebung = {"QUARN_DATEN=" + daten.string()};
  const fs::path spiel = spiel_anlegen(test::neuer_ordner("spiel"));
  auto mit = umgebung;
  mit.push_back(std::string(gt::UMGEBUNGSVARIABLE) + "=" + spiel.string());
  // The seeded cache holds far more texts than this game gives: it stays, and the command says why.
  const fs::path konserve_datei = daten / "data" / "spieltexte.json";
  const auto weniger = test::ausfuehren({test::programm("quarn-dev").string(), "game_texts", "speichern"}, mit);
  EXPECT_EQ(weniger.code, 1) << weniger.ausgabe;
  // The data folder was new, so equality with the source tree's file shows both that the cache was
  // seeded and that the refused save left it whole.
  EXPECT_EQ(test::lesen(konserve_datei), test::lesen(test::quellbaum() / "data" / "spieltexte.json"));
  EXPECT_NE(weniger.ausgabe.find("game_texts: Schreiben fehlgeschlagen - " + konserve_datei.string() +
                                 " nicht ersetzt - die Sprachdateien in " + (spiel / "locales").string() + " geben nur "),
            std::string::npos)
      << weniger.ausgabe;
  // A cache of this game's own size is replaced.
  test::schreiben(konserve_datei, R"({"eintraege": []})");
  // The stored list is now empty, so the game's texts are no loss against it and the same command
  // succeeds.
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "game_texts", "speichern"}, mit);
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Eintraege)."), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("nach_slug(obj_iceSpear) -> Eisspeer"), std::string::npos) << lauf.ausgabe;
  const Json konserve = Json::parse(test::lesen(daten / "data" / "spieltexte.json"));
  EXPECT_EQ(konserve["quelle"], "spiel");
  EXPECT_EQ(konserve["spielpfad"], spiel.string());
  // The stored count has to match the list actually written beside it.
  EXPECT_EQ(konserve["statistik"]["eintraege"], konserve["eintraege"].size());
}

}  // namespace
}  // namespace qv
