// Encounter data and the player's tallies: reading the shipped file, the tally over
// runs, the offer rows, the report, and the builder from the game's locale files.
#include <gtest/gtest.h>

#include "evaluation/begegnungen.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "game/history_archive.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace bg = begegnungen;
namespace fs = std::filesystem;
using Json = json_io::Json;

// Builds one run in the shape the tally reads: the outcome under "ergebnis", the chosen sprites
// under "begegnungen". The list is passed on as given, so repeated choices reach bilanz
// unfiltered.
Json lauf(const char* ergebnis, std::vector<std::string> wahlen) {
  return Json{{"ergebnis", ergebnis}, {"begegnungen", wahlen}};
}

// A small encounter file: two characters, one option in German only.
const char* const KLEINE_DATEN = R"({
 "begegnungen": [
  {"wer": "sage", "namen": {"de": "Weiser", "en": "Sage"}, "optionen": [
   {"nummer": 1, "sprite": "spr_holyFavor", "zuordnung": "gemessen",
    "namen": {"de": "Heilige Gunst", "en": "Holy Favor"}, "texte": {"de": "Heilig stärker."}, "tipps": {"de": "Heilig.", "en": "Holy."}},
   {"nummer": 2, "sprite": "spr_sacredGift", "zuordnung": "gemessen",
    "namen": {"de": "Heilige Gabe"}, "texte": {"de": "Episch.", "en": "Epic."}, "tipps": {}}]},
  {"wer": "wolf", "namen": {}, "optionen": [
   {"nummer": 1, "sprite": "spr_heul", "zuordnung": "ueber_namen", "namen": {}, "texte": {}, "tipps": {}},
   {"nummer": 2, "sprite": null, "zuordnung": "keine", "namen": {}, "texte": {}, "tipps": {}},
   {"nummer": 3, "sprite": "spr_holyFavor", "zuordnung": "ueber_platz", "namen": {}, "texte": {}, "tipps": {}}]},
  {"wer": "sage", "namen": {"de": "Zweiter Weiser"}, "optionen": []}
 ],
 "perks": [], "sprachen": ["de", "en"]
})";

// Every test works on a shipped folder and a data folder of its own.
class Begegnungen : public ::testing::Test {
 protected:
  void SetUp() override {
    pfade::Zwischenstand::saat_ueberspringen();
    projekt_ = test::neuer_ordner("projekt");
    // The data folder must exist before a test starts: fs::copy_file in the builder test does not
    // create missing parent folders.
    fs::create_directories(projekt_ / "data");
    pfade::vorgeben({.projekt = projekt_});
  }
  // Writes the encounter file into the project folder's data, the place the loader reads. The same
  // file under pfade::daten_dir() is ignored, as the end of the broken-file test shows.
  void datei(const std::string& text) { test::schreiben(projekt_ / "data" / bg::DATEINAME, text); }
  // Wraps the runs in the archive's envelope and writes it where bewerten, bilanz and bericht look
  // when the caller passes no runs of its own.
  void archiv(const Json& laeufe) {
    test::schreiben(history_archive::archivpfad(), json_io::text(Json{{"version", 1}, {"durchgaenge", laeufe}}, 2));
  }
  fs::path projekt_;
};

TEST_F(Begegnungen, BilanzZaehltLaeufeEinmalUndNurSiegeAlsGewonnen) {
  // Worked tally: "a" stands in the first three runs, twice in the first but counted once there,
  // and two of them were won, hence "2 von 3". "b" stands in the first run alone, hence "1 von 1".
  std::vector<Json> laeufe = {lauf("sieg", {"a", "a", "b", ""}), lauf("sieg", {"a"}), lauf("niederlage", {"a", "c"}),
                              lauf("unbekannt", {"c"})};
  laeufe.push_back(Json{{"ergebnis", "sieg"}, {"begegnungen", {7, nullptr, "c"}}});  // odd entries are no choices
  // An element that is no object must be passed over without an error and without changing a
  // count. The win for "c" comes from the run above it, where "c" is the one usable entry; with
  // the lost and the unknown run that makes "1 von 3".
  laeufe.push_back(Json("kein Lauf"));
  const history_archive::Laufliste typisiert{Json(laeufe)};
  const auto b = bg::bilanz(typisiert.runs());
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b.at("a").durchgaenge, 3);
  EXPECT_EQ(b.at("a").siege, 2);
  EXPECT_EQ(b.at("a").text, "2 von 3");
  EXPECT_FALSE(b.at("a").belastbar);
  EXPECT_EQ(b.at("b").text, "1 von 1");
  EXPECT_EQ(b.at("c").text, "1 von 3");  // "unbekannt" counts as a run, not as a win

  // Reliable from eight runs on.
  for (const auto& [n, belastbar] : {std::pair{7, false}, {8, true}}) {
    // n equal losses. Identical runs are not merged, and reliability depends on the number of runs
    // alone: "x" has no win in either round, yet seven runs give false and eight give true.
    const history_archive::Laufliste gleiche{Json(std::vector<Json>(static_cast<std::size_t>(n), lauf("niederlage", {"x"})))};
    const auto viele = bg::bilanz(gleiche.runs());
    EXPECT_EQ(viele.at("x").belastbar, belastbar) << n;
  }
  EXPECT_TRUE(bg::bilanz(bg::Laeufe()).empty());
}

TEST_F(Begegnungen, ZeilenSortiertMitSprachenUndUnbekanntenAngeboten) {
  datei(KLEINE_DATEN);
  const history_archive::Laufliste laeufe(Json::array({lauf("sieg", {"spr_sacredGift"}), lauf("sieg", {"spr_sacredGift"}),
                                                       lauf("sieg", {"spr_heul"}), lauf("sieg", {"spr_heul"}),
                                                       lauf("niederlage", {"spr_heul"})}));
  // Wins first, then runs; equal rows keep the screen order; duplicates stay.
  const auto zeilen = bg::bewerten({"spr_unbekannt", "spr_holyFavor", "spr_sacredGift", "spr_heul", "spr_unbekannt"}, "de", laeufe.runs());
  std::vector<std::string> reihe;
  for (const auto& z : zeilen) reihe.push_back(z.sprite);
  // spr_heul and spr_sacredGift have two wins each, so the three runs of spr_heul against two put
  // it first. The other three rows have neither wins nor runs and stay in the order they were
  // offered, with both copies of spr_unbekannt kept.
  EXPECT_EQ(reihe, (std::vector<std::string>{"spr_heul", "spr_sacredGift", "spr_unbekannt", "spr_holyFavor", "spr_unbekannt"}));

  // The wolf record has no names, so its key stands in for the character's name and "Option 1" is
  // made from the option's number. Missing texts and tips become null instead of empty strings.
  // Comparing the whole row as JSON also pins the set of fields.
  EXPECT_EQ(Json(zeilen[0]), Json::parse(R"({"sprite": "spr_heul", "bekannt": true, "wer": "wolf", "wer_name": "wolf",
    "zuordnung": "ueber_namen", "name": "Option 1", "text": null, "tipp": null, "durchgaenge": 3, "siege": 2,
    "bilanz": "2 von 3", "belastbar": false})"));
  // A sprite that is not in the data still gets a full row, with the sprite as its own name. Zero
  // runs give a phrase of their own, not "0 von 0".
  EXPECT_EQ(Json(zeilen[2]), Json::parse(R"({"sprite": "spr_unbekannt", "bekannt": false, "wer": null, "wer_name": "",
    "zuordnung": "keine", "name": "spr_unbekannt", "text": null, "tipp": null, "durchgaenge": 0, "siege": 0,
    "bilanz": "noch nie genommen", "belastbar": false})"));
  // The later option wins a shared sprite.
  EXPECT_EQ(zeilen[3].wer, "wolf");
  EXPECT_EQ(zeilen[3].zuordnung, "ueber_platz");

  // In English a missing English name gives "Option <n>", a missing English text null, no German.
  const auto en = bg::bewerten({"spr_sacredGift"}, "en", bg::Laeufe());
  EXPECT_EQ(en[0].name, "Option 2");
  EXPECT_EQ(en[0].text, "Epic.");
  EXPECT_EQ(en[0].tipp, std::nullopt);
  EXPECT_EQ(en[0].wer_name, "Sage");
  const auto de = bg::bewerten({"spr_sacredGift"}, "de", bg::Laeufe());
  EXPECT_EQ(de[0].name, "Heilige Gabe");
  // The data holds a second sage record, "Zweiter Weiser", which must not replace this name. The
  // rule is the reverse of the one for shared sprites, where the later entry wins.
  EXPECT_EQ(de[0].wer_name, "Weiser");  // the first record of a key names it
}

TEST_F(Begegnungen, WerZuUndWerName) {
  datei(KLEINE_DATEN);
  struct Fall {
    std::vector<std::string> sprites;
    std::optional<std::string> wer;
  };
  // Sprites without a record are ignored, so one known sprite is enough to name the character.
  // Sprites of two characters, here sage and wolf, contradict each other and give no answer, and
  // neither does a list with no known sprite.
  for (const auto& f : std::vector<Fall>{{{"spr_sacredGift"}, "sage"},
                                        {{"spr_sacredGift", "spr_nie_gesehen"}, "sage"},
                                        {{"spr_sacredGift", "spr_heul"}, std::nullopt},
                                        {{"spr_nie_gesehen"}, std::nullopt},
                                        {{}, std::nullopt}}) {
    EXPECT_EQ(bg::wer_zu(f.sprites), f.wer) << f.sprites.size();
  }
  EXPECT_EQ(bg::wer_name("sage", "en"), "Sage");
  // The file has no Japanese name, and the fallback is English, not German, although sage has
  // both.
  EXPECT_EQ(bg::wer_name("sage", "ja"), "Sage");
  // A character without names and a key without a record end the same way: the key itself is
  // returned, so the caller has something to show.
  EXPECT_EQ(bg::wer_name("wolf"), "wolf");
  EXPECT_EQ(bg::wer_name("fremd"), "fremd");
  EXPECT_EQ(bg::wer_name(""), "");
  const auto karte = bg::je_sprite();
  // The five options give three keys: the option with a null sprite makes no entry, and the two
  // options for spr_holyFavor share one.
  EXPECT_EQ(karte.size(), 3u);
  EXPECT_EQ(karte.at("spr_holyFavor").option["nummer"], 3);
}

TEST_F(Begegnungen, FehlendeOderKaputteDateiGibtLeereDaten) {
  for (const char* inhalt : {"", "{kein json", "[1, 2]"}) {
    // A round with empty text writes nothing. It can stand for a missing file only while no
    // earlier round has left one behind, so it has to come first.
    if (*inhalt) datei(inhalt);
    // The three lists are present even when nothing could be read, so callers can go through them
    // without checking. "[1, 2]" is valid JSON but no object, and it is treated like text that
    // does not parse.
    EXPECT_EQ(bg::laden(), Json::parse(R"({"begegnungen": [], "perks": [], "sprachen": []})")) << inhalt;
    EXPECT_TRUE(bg::je_sprite().empty());
    EXPECT_EQ(bg::wer_zu({"spr_holyFavor"}), std::nullopt);
    EXPECT_EQ(bg::wer_name("sage"), "sage");
    const auto zeilen = bg::bewerten({"spr_holyFavor", "spr_sacredGift"}, "de", bg::Laeufe());
    // Without encounter data an offer still keeps its row and is merely marked as unknown.
    ASSERT_EQ(zeilen.size(), 2u);
    EXPECT_FALSE(zeilen[0].bekannt || zeilen[1].bekannt);
  }
  // Only the shipped file counts, never the writable copy.
  test::schreiben(pfade::daten_dir() / bg::DATEINAME, KLEINE_DATEN);
  // The project folder still holds "[1, 2]" from the last round, so any entry here could only have
  // come from the writable copy.
  EXPECT_TRUE(bg::je_sprite().empty());
}

TEST_F(Begegnungen, ArchivFehltIstLeerBelegtGibtDenFehlerWeiter) {
  datei(KLEINE_DATEN);
  // No archive yet: every offer never taken.
  auto zeilen = bg::bewerten({"spr_holyFavor"});
  EXPECT_EQ(zeilen[0].bilanz, "noch nie genommen");

  archiv(Json::array({lauf("sieg", {"spr_sacredGift"}), lauf("niederlage", {"spr_sacredGift"})}));
  // The call before found no archive; this one must see the file written since, so the absence may
  // not be remembered.
  zeilen = bg::bewerten({"spr_sacredGift"});
  EXPECT_EQ(zeilen[0].bilanz, "1 von 2");
  EXPECT_NE(bg::bericht().find("\n    1 von 2  Heilige Gabe   (noch duenn)\n"), std::string::npos) << bg::bericht();

  // A store that can be opened but never read is busy: the caller learns it, nothing crashes.
  fs::remove(history_archive::archivpfad());
  // A folder at the archive's path exists but cannot be read as a file. The real file has to be
  // removed first, because create_directories cannot make a folder where a file stands.
  fs::create_directories(history_archive::archivpfad());
  // A busy archive must not pass for an empty one, or offers taken many times would show as "noch
  // nie genommen".
  EXPECT_THROW(bg::bewerten({"spr_holyFavor"}), history_archive::ArchivGesperrt);
  EXPECT_THROW(bg::bilanz(), history_archive::ArchivGesperrt);
  // With the runs given, the archive is not read at all.
  EXPECT_EQ(bg::bewerten({"spr_holyFavor"}, "de", bg::Laeufe())[0].bilanz, "noch nie genommen");
}

TEST_F(Begegnungen, Bericht) {
  datei(KLEINE_DATEN);
  // The count of three is the number of records, not of different characters: sage appears twice
  // in the data.
  EXPECT_EQ(bg::bericht(), "Begegnungen\n" + std::string(60, '=') +
                               "\n3 Nichtspieler, 0 Vorteile, 2 Sprachen\n\nNoch keine Wahl im Archiv.\n");
  std::vector<Json> laeufe(8, lauf("sieg", {"spr_sacredGift"}));
  laeufe.push_back(lauf("niederlage", {"spr_fremd"}));
  archiv(Json(laeufe));
  // Eight runs reach the limit for a reliable tally, so the first line has no "(noch duenn)",
  // while the single run of spr_fremd has. That sprite is not in the encounter data and is printed
  // under its raw name, and a choice without a win is still listed.
  EXPECT_EQ(bg::bericht("de"), "Begegnungen\n" + std::string(60, '=') +
                                   "\n3 Nichtspieler, 0 Vorteile, 2 Sprachen\n\n"
                                   "Deine bisherigen Wahlen (Siege von Durchgaengen):\n"
                                   "    8 von 8  Heilige Gabe\n"
                                   "    0 von 1  spr_fremd   (noch duenn)\n");
}

// ---- Builder ----

// The game's locale files (German and English) as the sample data set's game texts know them.
void locales_aus_spieltexten(const fs::path& spiel) {
  // Works the sample texts backwards: an entry lists under "quell_schluessel" the locale keys it
  // was made from, and its names and texts are spread over those keys again so that the builder
  // has files to read.
  const auto texte = json_io::lesen(test::quellbaum() / "data" / "spieltexte.json");
  // ASSERT_TRUE leaves this helper only. The calling test goes on and then fails on its own check,
  // because no locale files were written.
  ASSERT_TRUE(texte);
  Json ge = {{"encounters", Json::object()}, {"encounter_tips", Json::object()}}, en = ge;
  // Guards the access to element 0, which an empty list does not have.
  const auto erster = [](const Json& liste) { return liste.empty() ? std::string() : liste[0].get<std::string>(); };
  for (const Json& e : (*texte)["eintraege"]) {
    if (e["bereich"] != "begegnung" && e["bereich"] != "perk") continue;
    const Json& x = e["extra"];
    for (const std::string k : x["quell_schluessel"]) {
      // The name is the default, and the key's ending decides otherwise: "Text" takes the first
      // text, "Tip" the tip, which also moves to the section encounter_tips, and "Unlock" the
      // unlocking condition. A key has at most one of these endings, so the order of the checks
      // does not matter.
      std::string de_text = e["name_de"], en_text = e["name_en"], abschnitt = "encounters";
      if (k.ends_with("Text")) de_text = erster(e["texte_de"]), en_text = erster(e["texte_en"]);
      if (k.ends_with("Tip")) de_text = x.value("tipp_de", ""), en_text = x.value("tipp_en", ""), abschnitt = "encounter_tips";
      if (k.ends_with("Unlock")) de_text = x.value("freischaltung_de", ""), en_text = x.value("freischaltung_en", "");
      ge[abschnitt][k] = de_text;
      en[abschnitt][k] = en_text;
    }
  }
  // The German file starts with a UTF-8 byte order mark and the English one does not, so the
  // builder has to cope with both forms.
  test::schreiben(spiel / "locales" / "ge.json", "\xEF\xBB\xBF" + json_io::text(ge, 1));
  test::schreiben(spiel / "locales" / "en.json", json_io::text(en, 1));
  test::schreiben(spiel / "data.win", "x");
}

TEST_F(Begegnungen, BauAusDenSpieltextenErgibtDieMitgelieferteDatei) {
  fs::copy_file(test::quellbaum() / "data" / bg::SAATDATEI, projekt_ / "data" / bg::SAATDATEI);
  const fs::path spiel = test::neuer_ordner("spiel");
  locales_aus_spieltexten(spiel);
  const auto r = bg::aus_spiel(spiel);
  ASSERT_TRUE(r.daten) << r.fehler;
  auto mitgeliefert = json_io::lesen(test::quellbaum() / "data" / bg::DATEINAME);
  ASSERT_TRUE(mitgeliefert);
  // Display names come only from German keys with a text; the game has none for
  // midasBlessing, so the builder gives it no names at all (the sample file carries
  // the English one).
  for (Json& npc : (*mitgeliefert)["begegnungen"])
    if (npc["wer"] == "midasBlessing") npc["namen"] = Json::object();
  // Serialized texts are compared, which covers the order of the keys as well as their values.
  EXPECT_EQ(json_io::text(*r.daten, 1), json_io::text(*mitgeliefert, 1));

  // Written in one step beside the file, nothing left over.
  ASSERT_TRUE(bg::bauen(true, spiel).daten);
  EXPECT_EQ(test::lesen(projekt_ / "data" / bg::DATEINAME), json_io::text(*r.daten, 1));
  EXPECT_EQ(test::temporaere_dateien(projekt_ / "data"), 0);
}

TEST_F(Begegnungen, BauregelnDerZuordnung) {
  test::schreiben(projekt_ / "data" / bg::SAATDATEI, R"({"begegnungen": {"Wolf_Rudel": {"optionen": [
    {"name": "Alpha", "sprite": "spr_a", "position": 2},
    {"name": "Beta!", "sprite": "spr_b", "position": 2},
    {"name": "Ohne Bild", "position": 1}]},
    "sage": {"optionen": [{"name": "Holy Favor", "sprite": "spr_falsch", "position": 1}]}}})");
  const fs::path spiel = test::neuer_ordner("spiel");
  test::schreiben(spiel / "locales" / "ge.json", R"({"encounters": {
    "wolfRudel1Name": "Alpha de", "wolfRudel1Tip": "alt", "wolfRudel2Name": "Zwei", "wolfRudel3Name": "Drei",
    "wolfRudel2Names": "kein Feld", "wolf_rudel": "Rudel", "sage1Name": "Gunst", "sage2Name": "Gabe",
    "perk2Name": "Vorteil", "perk2Unlock": "Gewinne", "perk1Name": "Erster", "leer": ""},
    "encounter_tips": {"wolfRudel1Tip": "neu"}})");
  test::schreiben(spiel / "locales" / "en.json", R"({"encounters": {
    "wolfRudel1Name": "Alpha", "wolfRudel2Name": "beta", "wolfRudel3Name": "", "wolf_rudel": "Pack", "sage1Name": "Holy Favor"}})");
  // An option's sprite is sought in steps: the builder's measured table, then the seed file by
  // name, then by position. "Wolf_Rudel" in the seed file belongs to wolfRudel, and "Beta!"
  // matches "beta", so case, underscores and punctuation do not count in the comparison.
  const auto r = bg::aus_spiel(spiel);
  ASSERT_TRUE(r.daten) << r.fehler;
  const Json& d = *r.daten;
  EXPECT_EQ(d["sprachen"], Json::parse(R"(["de", "en"])"));
  // "wolfRudel2Names" and "leer" fit no known key pattern and add no character, and the perk keys
  // go into a list of their own.
  ASSERT_EQ(d["begegnungen"].size(), 2u);
  EXPECT_EQ(d["begegnungen"][0]["wer"], "sage");  // measured beats the seed file's name
  EXPECT_EQ(d["begegnungen"][0]["optionen"][0]["sprite"], "spr_holyFavor");
  // The seed file has no second option for sage, so this result can only come from the measured
  // table.
  EXPECT_EQ(d["begegnungen"][0]["optionen"][1]["zuordnung"], "gemessen");
  const Json& wolf = d["begegnungen"][1];
  EXPECT_EQ(wolf["wer"], "wolfRudel");
  EXPECT_EQ(wolf["namen"], Json::parse(R"({"de": "Rudel", "en": "Pack"})"));
  // Option 1 takes spr_a by its name although the seed places Alpha at position 2. Its tip "neu"
  // from encounter_tips beats "alt" from encounters. Option 3 has neither a seed name nor a seed
  // position and stays without a sprite, and its empty English name is left out.
  EXPECT_EQ(json_io::text(wolf["optionen"], -1),
            R"([{"nummer": 1, "sprite": "spr_a", "zuordnung": "ueber_namen", "namen": {"de": "Alpha de", "en": "Alpha"}, )"
            R"("texte": {}, "tipps": {"de": "neu"}}, )"
            R"({"nummer": 2, "sprite": "spr_b", "zuordnung": "ueber_namen", "namen": {"de": "Zwei", "en": "beta"}, "texte": {}, "tipps": {}}, )"
            R"({"nummer": 3, "sprite": null, "zuordnung": "keine", "namen": {"de": "Drei"}, "texte": {}, "tipps": {}}])");
  // Perks are ordered by number, although the locale file lists perk2 before perk1.
  EXPECT_EQ(json_io::text(d["perks"], -1),
            R"([{"nummer": 1, "namen": {"de": "Erster"}, "texte": {}, "freischalten": {}}, )"
            R"({"nummer": 2, "namen": {"de": "Vorteil"}, "texte": {}, "freischalten": {"de": "Gewinne"}}])");

  // With the game's real sprite names, a seed picture the game doesn't have is dropped:
  // option 2 then falls back to its place, where spr_a stands.
  const auto echt = bg::aus_spiel(spiel, {"spr_a"});
  ASSERT_TRUE(echt.daten);
  // Without spr_b the Beta entry is out, and Alpha is the remaining seed entry at position 2.
  EXPECT_EQ((*echt.daten)["begegnungen"][1]["optionen"][1]["sprite"], "spr_a");
  EXPECT_EQ((*echt.daten)["begegnungen"][1]["optionen"][1]["zuordnung"], "ueber_platz");
}

TEST_F(Begegnungen, BauBrichtOhneDeutscheTexteOderBeiKaputtemJsonAb) {
  const fs::path spiel = test::neuer_ordner("spiel");
  test::schreiben(spiel / "locales" / "en.json", R"({"encounters": {}})");
  // An English file alone is not enough: without the German one the build stops.
  EXPECT_EQ(bg::aus_spiel(spiel).fehler, bg::OHNE_LOCALE);
  EXPECT_EQ(bg::aus_spiel().fehler, bg::OHNE_LOCALE);  // no game on this computer
  test::schreiben(spiel / "locales" / "ge.json", R"({"encounters": {}})");
  test::schreiben(spiel / "locales" / "pl.json", "{kaputt");
  // The German file now exists, so the build gets as far as the Polish one. A single unreadable
  // language ends the whole build instead of being skipped, and although writing was asked for, no
  // file may appear.
  const auto r = bg::bauen(true, spiel);
  EXPECT_FALSE(r.daten);
  EXPECT_NE(r.fehler.find("locales/pl.json"), std::string::npos) << r.fehler;
  EXPECT_FALSE(fs::exists(projekt_ / "data" / bg::DATEINAME));
}

TEST(BegegnungenBefehl, SelbsttestOhneSpielWirdUebersprungen) {
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "begegnungen"});
  EXPECT_EQ(lauf.code, 0);
  // Counted as skipped in the closing line, never as passed.
  EXPECT_EQ(lauf.ausgabe, std::string("  SPRUNG  Begegnungsdaten aus dem Spiel: ") + bg::SPIEL_FEHLT +
                              "\nErgebnis: 0 bestanden, 0 fehlgeschlagen (1 übersprungen)\n");
  const auto falsch = test::ausfuehren({test::programm("quarn-dev").string(), "begegnungen", "--gibts-nicht"});
  // A wrong argument has an exit code of its own, so a script can tell it from a skipped
  // self-test, which ends with 0.
  EXPECT_EQ(falsch.code, 2);
}

}  // namespace
}  // namespace qv
