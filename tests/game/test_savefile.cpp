/*
 * Checks how save files are found, unpacked, read, watched and reported, mostly by building a
 * synthetic save in memory, writing it into the test environment and comparing the JSON that comes
 * back. Builders produce runs and saves, and damaged cases replace or append encoded entries
 * behind the builders' backs. The folders come from environment variables such as LOCALAPPDATA,
 * APPDATA and QUARN_LAUFWERKE, so files written by one step are what later searches in the same
 * test find. Two tests go further than direct calls: one runs a writer thread against the blocking
 * watch, the other starts the command-line program and checks its exit code and output.
 */
#include <zlib.h>

#include <atomic>
#include <optional>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/spielfakten.hpp"
#include "game/savefile.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using savefile::Json;
using test::SJson;
using test::SynthLauf;
using test::SynthSpielstand;

// items.json after the seeding ran, so the test's list is the one the index sees.
void itemliste_setzen(const std::string& text) { test::schreiben(pfade::daten_dir() / "items.json", text); }

// Maps a drive path to its place below QUARN_LAUFWERKE, with the drive letter as a plain first
// folder: "C/Program Files (x86)" stands for that folder on drive C. The variable must be set,
// because a path cannot be built from a null pointer.
fs::path laufwerk_pfad(const std::string& rest) { return fs::path(std::getenv("QUARN_LAUFWERKE")) / rest; }

// Sends one run through the whole cycle of encoding, writing and reading, and returns it as
// read_save reports it. The size check is an EXPECT because the fatal ASSERT macros need a
// function that returns void.
Json einziger_lauf(const SynthLauf& l) {
  SynthSpielstand s;
  s.lauf(l);
  const Json inhalt = savefile::read_save(test::spielstand_ablegen(s));
  EXPECT_EQ(inhalt["durchgaenge"].size(), 1u);
  return inhalt["durchgaenge"][0];
}

TEST(Savefile, LiestDenSpielstandMitKopfwertenTurmUndLager) {
  SynthLauf l = SynthLauf::mit(10, 2, 12);
  l.kopf["level"] = 7;
  l.kopf["slot1"] = "obj_slotMulticast";
  l.kopf["enc2"] = "spr_encB";
  l.kopf["enc1"] = "none";
  // Slot 3 is added before slot 1, and the figures mix numbers with text, so the checks below
  // cover both the ordering by slot and the conversion of "12" and "1.5".
  l.item(3, "obj_third", {{"damage", 3}}).item(1, "obj_first", {{"damage", "12"}, {"cooldown", "1.5"}});
  l.felder["2"] = Json{{"item", "obj_second"}, {"damage", 12.5}};  // the object itself, not JSON text
  l.felder["-2"] = Json{{"item", "obj_stored"}}.dump();
  l.felder["4"] = Json{{"x", 1}}.dump();       // no item: nothing
  l.felder["7"] = Json{{"item", "obj_x"}}.dump();   // no slot
  l.felder["-99"] = Json{{"item", "obj_y"}}.dump(); // no storage place
  l.felder["abc"] = "not json at all";
  SynthSpielstand s;
  s.lauf(l);
  const fs::path p = test::spielstand_ablegen(s);
  const Json inhalt = savefile::read_save(p);

  EXPECT_EQ(inhalt["pfad"], fs::absolute(p).string());
  EXPECT_EQ(inhalt["groesse"], static_cast<std::int64_t>(fs::file_size(p)));
  EXPECT_EQ(inhalt["wertung"], 1520);
  EXPECT_EQ(inhalt["rang"], 0);  // "Gold" is no number
  EXPECT_EQ(inhalt["starts"], 3);
  EXPECT_EQ(inhalt["sprache"], "de");
  EXPECT_EQ(inhalt["einstellungen"]["rank"], "Gold");
  // Values in these sections stay the text the file holds; they do not go through the number
  // conversion used for the run's figures.
  EXPECT_EQ(inhalt["perks"]["obj_perkLuck"], "1.000000");
  EXPECT_EQ(inhalt["begegnungs_pool"]["enc_merchant"], "1.000000");
  EXPECT_EQ(inhalt["freigeschaltete_typen"]["frost"], "1.000000");

  const Json& r = inhalt["durchgaenge"][0];
  std::vector<std::string> schluessel;
  for (const auto& [k, v] : r.items()) schluessel.push_back(k);
  // Comparing vectors makes the order of the keys part of the expectation, so a key that is added,
  // dropped or moved fails here.
  EXPECT_EQ(schluessel, (std::vector<std::string>{"quelle", "datum", "ergebnis", "tag", "trophaeen", "leben", "stufe",
                                                  "max_lp", "gold", "einkommen", "glueck", "bonbons", "schockschaden",
                                                  "platz_verbesserungen", "begegnungen", "turm", "lager",
                                                  "build_signatur", "schaden_summe_turm", "schaden_roh",
                                                  "schaden_status", "schaden_je_zyklus", "kampfkraft"}));
  EXPECT_EQ(r["quelle"], "match1");
  EXPECT_EQ(r["datum"], "2026-07-27");
  EXPECT_EQ(r["ergebnis"], "sieg");
  EXPECT_EQ(r["stufe"], 7);
  EXPECT_EQ(r["platz_verbesserungen"], (Json{{"slot1", "obj_slotMulticast"}}));
  // enc2 is set before enc1 above, yet the list follows the numbers, and "none" is kept as an
  // entry instead of being dropped.
  EXPECT_EQ(r["begegnungen"], (Json{"none", "spr_encB"}));
  // Slots 1, 2 and 3 remain. The entry without an item, the numbers 7 and -99 and the key that is
  // no number drop out without failing the run.
  ASSERT_EQ(r["turm"].size(), 3u);
  EXPECT_EQ(r["turm"][0]["objekt"], "obj_first");
  EXPECT_EQ(r["turm"][0]["platz"], 1);
  // Text that holds a whole number becomes an integer, not 12.0; the type is checked separately
  // because 12 and 12.0 compare equal in JSON.
  EXPECT_TRUE(r["turm"][0]["schaden"].is_number_integer());
  EXPECT_EQ(r["turm"][0]["schaden"], 12);
  EXPECT_EQ(r["turm"][0]["abklingzeit"], 1.5);
  EXPECT_EQ(r["turm"][0]["krit"], 0);
  EXPECT_EQ(r["turm"][1]["schaden"], 12.5);
  EXPECT_EQ(r["turm"][2]["platz"], 3);
  ASSERT_EQ(r["lager"].size(), 1u);
  EXPECT_EQ(r["lager"][0]["objekt"], "obj_stored");
  EXPECT_FALSE(r["lager"][0].contains("platz"));
  // 12 + 12.5 + 3 from the three tower slots.
  EXPECT_EQ(r["schaden_summe_turm"], 27.5);
  // The signature is built from the tower; obj_stored does not appear in it.
  EXPECT_EQ(r["build_signatur"], "obj_first+obj_second+obj_third");
}

// A save without [default] is still a save: its runs are read, its [default] values are
// those of an empty section (numbers 0, the language null).
TEST(Savefile, OhneDefaultAbschnittZaehlenDieLaeufe) {
  SynthSpielstand s;
  s.mit_standard = false;
  s.lauf(SynthLauf::mit(10, 2, 12)).lauf(SynthLauf::mit(3, 0, 7));
  const Json inhalt = savefile::read_save(test::spielstand_ablegen(s));
  EXPECT_EQ(inhalt["wertung"], 0);
  EXPECT_EQ(inhalt["rang"], 0);
  EXPECT_EQ(inhalt["starts"], 0);
  EXPECT_TRUE(inhalt["sprache"].is_null());
  EXPECT_EQ(inhalt["einstellungen"], Json::object());
  EXPECT_EQ(inhalt["perks"]["obj_perkLuck"], "1.000000");
  ASSERT_EQ(inhalt["durchgaenge"].size(), 2u);
  EXPECT_EQ(inhalt["durchgaenge"][0]["ergebnis"], "sieg");
  EXPECT_EQ(inhalt["durchgaenge"][1]["ergebnis"], "niederlage");
}

// Worked figures for one item: damage 8 and burn 53 give 61 per trigger. The upgrade in slot 2
// matches the item's platz and makes two triggers, so the strength is 61 * 2 / 1.5 = 81.33,
// rounded to 81.3. With one trigger it is 61 / 1.5 = 40.67, rounded to 40.7. The three damage sums
// themselves are not multiplied by the triggers.
TEST(Savefile, StaerkeDesBeispielturms) {
  const Json turm = Json::array({Json{{"schaden", 8}, {"brand", 53}, {"abklingzeit", 1.5}, {"platz", 2}}});
  const auto k = savefile::kampfkraft(turm, Json{{"slot2", "obj_slotMulticast"}});
  EXPECT_DOUBLE_EQ(k.schaden_roh, 8.0);
  EXPECT_DOUBLE_EQ(k.schaden_status, 53.0);
  EXPECT_DOUBLE_EQ(k.schaden_je_zyklus, 61.0);
  EXPECT_DOUBLE_EQ(k.kampfkraft, 81.3);
  // Fixes the written form as well: key order, a space after colon and comma, and whole doubles
  // with ".0". Anything that reads this text depends on it.
  EXPECT_EQ(json_io::text(Json(k), -1),
            R"({"schaden_roh": 8.0, "schaden_status": 53.0, "schaden_je_zyklus": 61.0, "kampfkraft": 81.3})");
  // Without the upgrade, or in storage, one trigger; no cooldown adds nothing.
  EXPECT_DOUBLE_EQ(savefile::kampfkraft(turm).kampfkraft, 40.7);
  // The item has no platz and the upgrade's key has no number. The result is a whole count
  // although multicast is 1.9.
  EXPECT_EQ(savefile::ausloesungen(Json{{"multicast", 1.9}, {"dreifach", 1}}, Json{{"slot", "obj_slotMulticast"}}), 4);
  EXPECT_DOUBLE_EQ(savefile::kampfkraft(Json::array({Json{{"schaden", 5}}})).kampfkraft, 0.0);
  EXPECT_DOUBLE_EQ(savefile::kampfkraft(Json::array()).schaden_roh, 0.0);
}

// Numbers no game writes: the run is read, its figures stay defined and finite (a count
// beyond any game state counts as 0, a sum past 64 bits stays a fraction).
TEST(Savefile, ZahlenAusserhalbJedesBereichs) {
  struct Fall {
    const char* name;
    SJson werte;
  };
  // Each case has damage 10 and cooldown 2, so one plain trigger gives 10 / 2 = 5. A different
  // strength would mean that the absurd count had got into the triggers. 9e18 still fits in a
  // signed 64-bit integer, so a check for integer overflow alone would let it pass.
  const Fall faelle[] = {
      {"multicast 1e19", {{"damage", 10}, {"cooldown", 2}, {"multicast", 1e19}}},
      {"multicast als Text 1e300", {{"damage", 10}, {"cooldown", 2}, {"multicast", "1e300"}}},
      {"triple 9e18", {{"damage", 10}, {"cooldown", 2}, {"triple", 9e18}}},
      {"multicast -1e300", {{"damage", 10}, {"cooldown", 2}, {"multicast", -1e300}}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const Json lauf = einziger_lauf(SynthLauf::mit(10, 1, 5).item(1, "obj_a", f.werte));
    EXPECT_DOUBLE_EQ(lauf["kampfkraft"].get<double>(), 5.0);
  }
  SynthLauf gross = SynthLauf::mit(10, 1, 5);
  // Each value fits in a signed 64-bit integer, but two of them already exceed it, and six make
  // 5.4e19, which is beyond the unsigned range too. The sum must therefore change to floating
  // point instead of wrapping round.
  for (int platz = 1; platz <= 6; ++platz) gross.item(platz, "obj_a", {{"damage", 9'000'000'000'000'000'000LL}});
  const Json lauf = einziger_lauf(gross);
  EXPECT_TRUE(lauf["schaden_summe_turm"].is_number_float());
  EXPECT_DOUBLE_EQ(lauf["schaden_summe_turm"].get<double>(), 5.4e19);
}

// A number beyond any double (1e400, a 400-digit integer) in an item text or the head
// is one missing value: the run is still read, the rest of its values with it.
TEST(Savefile, UeberlaufendeZahlKostetNichtDenLauf) {
  SynthLauf l = SynthLauf::mit(10, 1, 5);
  l.item(1, "obj_a", {{"damage", 10}});
  // Written as raw text because no double can hold these numbers, so they could not be put in
  // through a JSON value. The quoted 1e400 shows that replacing oversized numbers must leave
  // string contents alone, and -1E+999 covers the sign and the other exponent spelling.
  l.felder["2"] = R"({"item": "obj_b", "damage": 1e400, "note": "1e400 im Text bleibt", "cooldown": -1E+999})";
  l.felder["3"] = R"({"item": "obj_c", "damage": 1)" + std::string(400, '0') + "}";
  l.kopf["day"] = "x";
  const std::string kopf = l.kopf.dump();
  SynthSpielstand s;
  SJson m = l.match_objekt();
  // The head is itself JSON text inside the match object. Its closing brace is cut off and the
  // oversized number is added as one more key, followed by a new brace.
  m["__playerhp"] = kopf.substr(0, kopf.size() - 1) + R"(, "extra": 1e400})";
  // Encoded by hand and pushed straight into the list, so that the altered head is what gets
  // stored.
  s.verlauf.push_back(test::match_kodieren(m));
  const Json inhalt = savefile::read_save(test::spielstand_ablegen(s));
  ASSERT_EQ(inhalt["durchgaenge"].size(), 1u) << inhalt.dump();
  const Json& lauf = inhalt["durchgaenge"][0];
  ASSERT_EQ(lauf["turm"].size(), 3u) << lauf.dump();
  EXPECT_EQ(lauf["turm"][0]["schaden"], 10);
  EXPECT_EQ(lauf["turm"][1]["objekt"], "obj_b");
  EXPECT_EQ(lauf["turm"][1]["schaden"], 0);  // missing, by the number rule
  EXPECT_EQ(lauf["turm"][2]["schaden"], 0);
}

TEST(Savefile, ErgebnisDatumUndZahlregel) {
  struct Fall {
    Json kopf;
    std::string ergebnis;
    Json datum;
  };
  // Trophies are looked at before lives: 10 trophies win even with 0 lives. With 9, a remaining
  // life leaves the result open, while missing or unreadable lives count as 0 and mean defeat.
  // Date parts lose their fraction and are padded, so "2026", "7.9" and 1 become 2026-07-01; a
  // date that does not exist gives null.
  const std::vector<Fall> faelle = {
      {{{"trophies", 10}, {"lives", 0}, {"year", 2026}, {"month", 7}, {"date", 27}}, "sieg", "2026-07-27"},
      {{{"trophies", 9}, {"lives", 1}, {"year", "2026"}, {"month", "7.9"}, {"date", 1}}, "unbekannt", "2026-07-01"},
      {{{"trophies", 9}, {"month", 7}, {"date", 1}}, "niederlage", nullptr},            // no year, no lives
      {{{"trophies", "10"}, {"year", 2026}, {"month", 2}, {"date", 30}}, "sieg", nullptr},  // no such day
      {{{"trophies", "nan"}, {"lives", "inf"}, {"year", "zwei"}, {"month", 1}, {"date", 1}}, "niederlage", nullptr},
  };
  for (const auto& f : faelle) {
    SynthLauf l;
    // Replaces the whole head, so keys missing from a case are really absent and not filled from
    // the builder.
    l.kopf = f.kopf;
    const Json r = einziger_lauf(l);
    EXPECT_EQ(r["ergebnis"], f.ergebnis) << f.kopf.dump();
    EXPECT_EQ(r["datum"], f.datum) << f.kopf.dump();
  }
  SynthLauf l = SynthLauf::mit(1, 1, 3);
  l.kopf["gold"] = "12.5";
  l.kopf["luck"] = true;
  l.kopf["income"] = " 12 ";
  l.kopf["candy"] = "nan";
  l.kopf["shockdmg"] = "-inf";
  // Hexadecimal is not accepted as a number, so this reads as 0, as do "nan" and "-inf".
  // Surrounding blanks are tolerated, and true counts as 1.
  l.kopf["level"] = "0x10";
  const Json r = einziger_lauf(l);
  EXPECT_EQ(r["gold"], 12.5);
  EXPECT_EQ(r["glueck"], 1);
  EXPECT_TRUE(r["einkommen"].is_number_integer());
  EXPECT_EQ(r["einkommen"], 12);
  for (const char* k : {"bonbons", "schockschaden", "stufe"}) EXPECT_EQ(r[k], 0) << k;
}

TEST(Savefile, ZehnEintraegeInZahlenfolgeUndDefekteFallenEinzeln) {
  // A stream that inflates far past any real entry: refused, not expanded.
  std::string riesig(savefile::ENTPACKT_GRENZE + 1024, ' ');
  // With the braces the inflated text would be a valid empty object, so its size is the sole
  // reason to refuse it.
  riesig = "{" + riesig + "}";
  const std::string ganz = test::match_kodieren(SynthLauf::mit(3, 0, 5).match_objekt());
  std::string abgeschnitten = std::string(ganz.rbegin(), ganz.rend());
  // Reversed, cut to about half and reversed back in the table below. Rounding down to a multiple
  // of four keeps whole Base64 groups, so the failure comes from the zlib stream and not from the
  // decoding: 204 characters give 102, then 100.
  abgeschnitten = abgeschnitten.substr(0, abgeschnitten.size() / 2 / 4 * 4);
  struct Defekt {
    int platz;
    std::string wert;
  };
  const std::vector<Defekt> defekte = {
      {2, test::text_kodieren(riesig)},
      {4, std::string(abgeschnitten.rbegin(), abgeschnitten.rend())},  // truncated zlib stream
      {6, "AAA"},                                                      // incomplete Base64 group
      {7, test::text_kodieren(R"({"__playerhp": {"day": 3}})")},      // head is no JSON text
      {8, test::text_kodieren(R"({"1": "{broken")")},                // slot JSON broken
      {9, test::text_kodieren("no braces at all")},
  };
  SynthSpielstand s;
  // Ten is the smallest count at which text order and number order differ, since "match10" sorts
  // before "match2" as text.
  for (int i = 1; i <= 10; ++i) s.lauf(SynthLauf::mit(i, 1, i));
  // platz counts from 1, like the match names, while the list counts from 0.
  for (const auto& d : defekte) s.verlauf[d.platz - 1] = d.wert;
  const Json laeufe = savefile::read_save(test::spielstand_ablegen(s))["durchgaenge"];
  // A broken entry keeps its place in the result, so the sound runs around it do not shift.
  ASSERT_EQ(laeufe.size(), 10u);
  for (int i = 1; i <= 10; ++i) {
    const Json& r = laeufe[i - 1];
    EXPECT_EQ(r["quelle"], "match" + std::to_string(i));
    const bool defekt = std::any_of(defekte.begin(), defekte.end(), [&](const Defekt& d) { return d.platz == i; });
    if (defekt) {
      // The two keys are quelle and fehler; no half-read values of the run are passed on.
      EXPECT_EQ(r.size(), 2u) << r.dump();
      EXPECT_TRUE(r["fehler"].is_string());
    } else {
      EXPECT_EQ(r["tag"], i) << "match10 must follow match9";
    }
  }
  // The oversized entry must be turned away while inflating, not by a later JSON step.
  EXPECT_NE(laeufe[1]["fehler"].get<std::string>().find("zlib"), std::string::npos);
}

TEST(Savefile, WolkenkopieUndLokaleKopieGebenDieselbenLaeufe) {
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(10, 1, 12).item(1, "obj_a")).lauf(SynthLauf::mit(0, 0, 4));
  const fs::path lokal = test::spielstand_ablegen(s);
  test::schreiben(fs::path(std::getenv("APPDATA")) / "ironShelf" / "zvSave.ini", s.lokal());
  // Steam's folder as Windows keeps it; the drive lies below QUARN_LAUFWERKE, parts in other case.
  test::schreiben(std::getenv("QUARN_REGISTRY"),
                  R"({"HKEY_CURRENT_USER\\Software\\Valve\\Steam": {"SteamPath": "c:/program files (x86)/steam"}})");
  std::string zeilen;  // the cloud copy's Base64 with line breaks, as lenient Base64 allows
  const std::string b64 = s.wolke();
  for (std::size_t i = 0; i < b64.size(); i += 60) zeilen += b64.substr(i, 60) + "\n";
  // The folder for 222 is written before the one for 111, while the search is expected to return
  // 111 first, so the result cannot rest on the order of creation.
  const fs::path wolke_b = laufwerk_pfad("C/Program Files (x86)/Steam/userdata/222/5172038/remote/zvSave");
  const fs::path wolke_a = laufwerk_pfad("C/Program Files (x86)/Steam/userdata/111/5172038/remote/zvSave");
  test::schreiben(wolke_b, zeilen);
  test::schreiben(wolke_a, zeilen);
  test::schreiben(laufwerk_pfad("C/Program Files (x86)/Steam/userdata/333/anderes/remote/zvSave"), zeilen);

  // Slashes become backslashes and the lower case is kept, although the folders above are spelled
  // with capitals. Finding the cloud copies therefore depends on matching path parts without
  // regard to case.
  EXPECT_EQ(savefile::_steam_pfad(), "c:\\program files (x86)\\steam");
  const auto gefunden = savefile::find_save_files();
  // The local copy, the one below APPDATA and two cloud copies; the file under "anderes" is not
  // taken.
  ASSERT_EQ(gefunden.size(), 4u);
  EXPECT_EQ(gefunden[0], lokal.string());
  EXPECT_NE(gefunden[1].find("APPDATA"), std::string::npos);
  EXPECT_EQ(gefunden[2], wolke_a.string());
  EXPECT_EQ(gefunden[3], wolke_b.string());
  // The runs alone are compared, because pfad and groesse belong to the file and differ between
  // the copies.
  EXPECT_EQ(savefile::read_save(wolke_a)["durchgaenge"], savefile::read_save(lokal)["durchgaenge"]);

  // The same file named twice (another spelling) is listed once.
  ::setenv("APPDATA", (lokal.parent_path().parent_path() / "." ).c_str(), 1);
  // APPDATA now leads to the local copy, so those two candidates merge and the two cloud copies
  // remain beside it.
  EXPECT_EQ(savefile::find_save_files().size(), 3u);
}

TEST(Savefile, ObjektnamenZuSlugsUndNamen) {
  // moon_blade has an empty sprite and an empty German name, which forces the match through the
  // slug and the fallback to the English name.
  itemliste_setzen(R"([
    {"slug": "ice_spear", "name": "Ice Spear", "name_de": "Eisspeer", "sprite": "spr_IceSpear"},
    {"slug": "moon_blade", "name": "Moon Blade", "name_de": "", "sprite": ""},
    {"slug": "icy_axe", "name": "Icy Axe", "name_de": "Eisaxt", "sprite": "spr_other"}
  ])");
  struct Fall {
    std::string objekt;
    std::optional<std::string> slug;
    std::string name;
  };
  // A missing slug and a missing name are reported differently: item_slug returns no value, while
  // item_name returns the object name unchanged, even when an alias gave a slug that the list
  // lacks.
  const std::vector<Fall> faelle = {
      {"obj_iceSpear", "ice_spear", "Eisspeer"},    // sprite, case ignored
      {"obj_moonBlade", "moon_blade", "Moon Blade"},  // camel case to slug
      {"moonBlade", "moon_blade", "Moon Blade"},      // no obj_ prefix
      {"obj_icyAxe", "icy_axe", "Eisaxt"},            // alias
      {"obj_toxins", "toxins", "obj_toxins"},         // alias the list doesn't hold
      {"obj_unknown", std::nullopt, "obj_unknown"},
      {"", std::nullopt, ""},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(savefile::item_slug(f.objekt), f.slug) << f.objekt;
    EXPECT_EQ(savefile::item_name(f.objekt), f.name) << f.objekt;
  }
  // An entry is named by its slug, then by its objekt, then by "?". The parts are sorted, so "?"
  // comes before "b" and "obj_a", and neither slot nor order in the array changes the signature.
  // This lets the same build be recognised in different arrangements.
  const Json a = Json::array({Json{{"slug", "b"}, {"platz", 1}}, Json{{"objekt", "obj_a"}, {"slug", nullptr}}, Json::object()});
  const Json b = Json::array({Json::object(), Json{{"slug", "b"}, {"platz", 6}}, Json{{"objekt", "obj_a"}, {"platz", 2}}});
  EXPECT_EQ(savefile::build_signatur(a), "?+b+obj_a");
  EXPECT_EQ(savefile::build_signatur(a), savefile::build_signatur(b));
  EXPECT_EQ(savefile::build_signatur(Json::array()), "");
}

TEST(Savefile, OhneItemlisteNurDieAliasse) {
  itemliste_setzen("[]");
  EXPECT_EQ(savefile::item_slug("obj_icyAxe"), "icy_axe");
  // The camel-case form is not returned as a guess; without a list entry to confirm it there is no
  // slug.
  EXPECT_EQ(savefile::item_slug("obj_iceSpear"), std::nullopt);
  EXPECT_EQ(savefile::item_name("obj_iceSpear"), "obj_iceSpear");
}

TEST(Savefile, NachsichtigesBase64UndIni) {
  struct Fall {
    std::string text;
    std::optional<std::string> bytes;
  };
  // Line breaks, blanks and stray ASCII signs are skipped, so "TW\r\nF u!" reads as "TWFu".
  // Reading ends at the padding, an incomplete last group fails, and bytes outside ASCII fail even
  // after a complete group. Empty text is a success with no bytes, not a failure.
  const std::vector<Fall> faelle = {
      {"TWFu", "Man"},          {"TW\r\nF u!", "Man"}, {"TWE=", "Ma"},     {"TWE", std::nullopt},
      {"TWE=ignored", "Ma"},    {"TQ==", "M"},         {"T", std::nullopt}, {"TWFu\xC3\xA4", std::nullopt},
      {"", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(savefile::base64_nachsichtig(f.text), f.bytes) << f.text;

  // Covers a key before the first section, which lands under the empty name, and a section that
  // appears twice: both parts are merged and the later k wins. The value is split off at the first
  // "=", so "y=z" survives whole, and "ohne" adds no key.
  const auto ini = savefile::_parse_ini("vorab=\"1\"\r\n[a]\r\n k = \"\"x\"\" \rohne\n[b]\nk=1\n[a]\nk=\"y=z\"\nz=2");
  EXPECT_EQ(ini.at("").at("vorab"), "1");
  EXPECT_EQ(ini.at("a").at("k"), "y=z");
  EXPECT_EQ(ini.at("a").at("z"), "2");
  EXPECT_EQ(ini.at("a").size(), 2u);
  EXPECT_EQ(ini.at("b").at("k"), "1");
}

TEST(Savefile, AeussereSchichtenMeldenFehler) {
  const fs::path ordner = test::neuer_ordner("aussen");
  // The wrapper is intact, but its Base64 ends in an incomplete group, so the decoding step is
  // what fails.
  test::schreiben(ordner / "kaputt.ini", "[save1]\r\nstring=\"TWE\"\r\n");
  EXPECT_THROW(savefile::read_save(ordner / "kaputt.ini"), std::runtime_error);
  EXPECT_THROW(savefile::entpacke_ini(ordner / "fehlt.ini"), std::runtime_error);
  // Text that the lenient Base64 reads but that holds no save: none of its sections.
  for (const std::string inneres : {"Hallo, kein Spielstand", "[save2]\r\nmatch1=\"1\"\r\n"}) {
    test::schreiben(ordner / "muell.ini", "[save1]\r\nstring=\"" + pruefsummen::base64_kodieren(inneres) + "\"\r\n");
    // Caught by hand because the message matters here: it must show that the missing sections were
    // the reason.
    try {
      savefile::read_save(ordner / "muell.ini");
      ADD_FAILURE() << "kein Fehler: " << inneres;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("kein bekannter Abschnitt"), std::string::npos) << e.what();
    }
  }
  // Without the wrapper the whole text is the payload.
  test::schreiben(ordner / "nackt", "  W2RlZmF1bHRdCg==  \n");
  EXPECT_EQ(savefile::entpacke_ini(ordner / "nackt"), "[default]\n");
}

TEST(Savefile, BeobachtungMeldetAenderungen) {
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(1, 1, 1));
  const fs::path p = test::spielstand_ablegen(s);
  // Added after the file was written, so the disk holds one run and the rewritten file two. A
  // report of the starting state would fail the size check below.
  s.lauf(SynthLauf::mit(2, 1, 2));
  std::atomic<int> gesehen{0};
  // Shared by both sides: the first report stops the watch as well as the writer.
  std::stop_source halt;
  // Rewritten until the watch reports it, so that no write can fall before the watch's
  // first look; the first report ends the watch.
  std::thread schreiber([&] {
    do {
      // Replaced in one step, so the poll never meets a half-written file.
      test::schreiben(fs::path(p).concat(".neu"), s.lokal());
      fs::rename(fs::path(p).concat(".neu"), p);
    } while (faeden::warten(halt.get_token(), std::chrono::milliseconds(100)));
  });
  // No path is given, so the watch has to find the save by itself. The call blocks until the
  // callback requests the stop or the time limit ends it.
  savefile::watch_save(
      [&](const std::string& pfad, const Json& inhalt) {
        EXPECT_EQ(pfad, p.string());
        EXPECT_EQ(inhalt["durchgaenge"].size(), 2u);
        ++gesehen;
        halt.request_stop();
      },
      std::nullopt, 0.05, 120.0, halt.get_token());
  // Needed if the watch returns without a report: nothing else would then stop the writer, and
  // join would wait for ever.
  halt.request_stop();
  // Must come before the removal below, or the writer could put the file back and the last check
  // would find a save.
  schreiber.join();
  EXPECT_EQ(gesehen, 1);
  fs::remove(p);
  EXPECT_THROW(savefile::watch_save([](const std::string&, const Json&) {}, std::nullopt, 0.05, 0.1),
               std::runtime_error);
}

// The command line's exit code is the number of failed entries, held at 255 so that
// 256 failures never read as success; without a save or without runs it ends with 1.
TEST(Savefile, SelbstpruefungEndetMitDerZahlDerDefektenEintraege) {
  struct Fall {
    const char* name;
    std::optional<SynthSpielstand> spielstand;
    int code;
    std::vector<std::string> texte;
  };
  // Two sound runs come first, so the first broken entry is match3 and the total is n + 2: 300
  // broken entries make 302 runs. "AAA" fails as an incomplete Base64 group.
  const auto mit_defekten = [](int n) {
    SynthSpielstand s;
    s.lauf(SynthLauf::mit(10, 1, 12).item(1, "obj_icyAxe", {{"damage", 8}})).lauf(SynthLauf::mit(0, 0, 4));
    for (int i = 0; i < n; ++i) s.verlauf.push_back("AAA");
    return s;
  };
  // The case without a save must stay first, since files put down by later cases remain in place
  // and would be found.
  const std::vector<Fall> faelle = {
      {"ohne Spielstand",
       std::nullopt,
       1,
       {"1) Spielstanddateien\n   gesucht: " + (fs::path(std::getenv("LOCALAPPDATA")) / spielfakten::SPIELSTAND_ORDNER /
                                                  spielfakten::SPIELSTAND_DATEI)
                                                     .string() +
            "\n",
        "FEHLER: nichts gefunden"}},
      {"ohne Durchgang", SynthSpielstand{}, 1, {"FEHLER: kein Verlauf"}},
      {"heil", mit_defekten(0), 0, {"2 Durchgaenge", "icy_axe", "Build-Signatur: icy_axe", "1S 0N  icy_axe",
                                    "0 Aenderung(en) gesehen", "\nOK\n"}},
      {"zwei defekt", mit_defekten(2), 2, {"4 Durchgaenge", "match3   DEFEKT", "match4   DEFEKT", "\n2 Fehler\n"}},
      {"300 defekt", mit_defekten(300), 255, {"302 Durchgaenge", "match302 DEFEKT", "\n300 Fehler\n"}},
  };
  for (const Fall& f : faelle) {
    if (f.spielstand) test::spielstand_ablegen(*f.spielstand);
    // Runs the real program as a child process, because the exit code and the printed text are
    // what is being checked.
    const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "savefile"});
    EXPECT_EQ(lauf.code, f.code) << f.name << "\n" << lauf.ausgabe;
    for (const auto& text : f.texte) EXPECT_NE(lauf.ausgabe.find(text), std::string::npos) << f.name << ": " << text;
  }
}

}  // namespace
}  // namespace qv
