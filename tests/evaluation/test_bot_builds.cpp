/*
 * Checks how coded bot towers, filed by game day in one JSON file, are read, stored, summed up per
 * day and printed. The helpers build such codes, and the fixture lays them where the reader looks,
 * below a folder named by an environment variable. Data then runs from reading either through
 * saving and loading or into the references per day. The command-line cases start the dev program
 * as a process of its own and judge its exit code and output. A test that wants towers from the
 * game file has to place it before reading, as the fixture creates none.
 */
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "evaluation/bot_builds.hpp"
#include "foundation/json_io.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace bb = bot_builds;
using bb::Json;

// A bot's code: stats, and the tower's entries under whole-number keys, some as JSON texts.
std::string code(const std::string& name, int tag, const std::vector<std::pair<std::string, int>>& teile) {
  test::SJson c = test::SJson::object();
  // The stats are a JSON text inside the JSON object, so a reader has to parse twice to reach name
  // and day.
  c["stats"] = json_io::text(Json{{"name", name}, {"rating", 1500}, {"rank", 3}, {"day", tag}, {"maxhp", 40}}, -1);
  int i = 0;
  for (const auto& [objekt, platz] : teile) {
    // Damage is a text with a fraction and the cooldown has three decimals, so the reader has to
    // convert both: the tests expect 12 and 1.23.
    Json eintrag = {{"item", objekt}, {"slot", platz}, {"damage", "12.9"}, {"cooldown", 1.234}, {"burn", 2}};
    const int nummer = i++;
    // Even numbers hold an object and odd ones the same data as a JSON text. With three parts, 0
    // and 2 are objects and 1 is a text, so a tower of two parts already covers both forms.
    c[std::to_string(nummer)] = nummer % 2 ? test::SJson(json_io::text(eintrag, -1)) : test::SJson::parse(eintrag.dump());
  }
  // A key that is no number and a value that is no part: the reader must pass over it without
  // rejecting the code.
  c["meta"] = "ignored";
  return test::match_kodieren(c);
}

// Tower parts get the slots 1, 2, 3 and so on, stored parts the slots 0, -1 and down. With two
// objects and lager = 2 the slots are 1, 2, 0, -1, and the sign alone tells tower from storage.
std::vector<std::pair<std::string, int>> turm(std::vector<std::string> objekte, int lager = 0) {
  std::vector<std::pair<std::string, int>> t;
  for (std::size_t i = 0; i < objekte.size(); ++i) t.emplace_back(objekte[i], static_cast<int>(i) + 1);
  for (int i = 0; i < lager; ++i) t.emplace_back("obj_spyglass", -i);
  return t;
}

class BotTuerme : public ::testing::Test {
 protected:
  void SetUp() override {
    laufwerke = test::neuer_ordner("laufwerke");
    // Set in this process for the direct calls. The command-line run in the first test gets the
    // variable passed explicitly.
    setenv("QUARN_LAUFWERKE", laufwerke.c_str(), 1);
    quelle = laufwerke / "c/Program Files (x86)/Steam/steamapps/common/Quarn Zezez/build_codes.json";
  }
  // The variable belongs to the whole process, so leaving it set would point later tests at this
  // test's folder.
  void TearDown() override { unsetenv("QUARN_LAUFWERKE"); }
  void ablegen(const Json& inhalt) { test::schreiben(quelle, json_io::text(inhalt, 1)); }
  fs::path laufwerke, quelle;
};

// A missing game file is an ordinary result with ok = false and a message, not an exception. The
// command turns it into exit code 1 with the same message.
TEST_F(BotTuerme, OhneSpieldateiNichtGefunden) {
  const Json d = bb::einlesen();
  EXPECT_EQ(d["ok"], false);
  EXPECT_EQ(d["meldung"], "build_codes.json nicht gefunden");
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "bot_builds"},
                                     {"QUARN_LAUFWERKE=" + laufwerke.string()});
  EXPECT_EQ(lauf.code, 1);
  EXPECT_NE(lauf.ausgabe.find("build_codes.json nicht gefunden"), std::string::npos) << lauf.ausgabe;
}

TEST_F(BotTuerme, EinlesenNachSpieltagen) {
  Json inhalt = Json::object();
  // The days are written as 10, 4, 2 and expected as 2, 4, 10. Sorting the keys as text would put
  // "10" before "2".
  inhalt["10"] = Json::array({code("Zehn", 10, turm({"obj_iceSpear"}))});
  // The first code lies under day 4 but names day 16 itself: the group keeps 4 and the tower keeps
  // 16. The broken text counts as unreadable. The code without parts counts neither as a tower nor
  // as unreadable, which leaves 3 towers in all.
  inhalt["4"] = Json::array({code("Vier", 16, turm({"obj_iceSpear", "obj_icyAxe"}, 2)), "kaputt!!",
                             code("Leer", 4, {})});
  inhalt["2"] = Json::array({code("Zwei", 2, turm({"obj_wildfire"}))});
  ablegen(inhalt);

  const Json d = bb::einlesen();
  ASSERT_EQ(d["ok"], true) << d.dump();
  EXPECT_EQ(d["unlesbar"], 1);
  EXPECT_EQ(d["gesamt"], 3);
  EXPECT_EQ(d["meldung"], "3 Bot-Tuerme ueber 3 Spieltage");
  ASSERT_EQ(d["tage"].size(), 3u);
  EXPECT_EQ(d["tage"][0]["tag"], 2);
  EXPECT_EQ(d["tage"][1]["tag"], 4);
  EXPECT_EQ(d["tage"][2]["tag"], 10);
  const Json& vier = d["tage"][1]["tuerme"][0];
  EXPECT_EQ(vier["tag"], 16);
  EXPECT_EQ(vier["name"], "Vier");
  EXPECT_EQ(vier["turm"].size(), 2u);
  EXPECT_EQ(vier["lager"].size(), 2u);
  EXPECT_EQ(vier["turm"][0]["slug"], "ice_spear");
  EXPECT_EQ(vier["turm"][0]["schaden"], 12);
  EXPECT_EQ(vier["turm"][0]["abklingzeit"], 1.23);
  // The code holds no critical value, and a missing number reads as 0.
  EXPECT_EQ(vier["turm"][0]["krit"], 0);

  const fs::path pfad = bb::speichern(d);
  // The loaded document must equal the one saved, so no field may be lost or rounded on the way
  // through the file.
  EXPECT_EQ(bb::laden(), d);
  EXPECT_EQ(pfad, bb::ziel());
}

TEST_F(BotTuerme, ReferenzenJeSpieltag) {
  Json inhalt = Json::object();
  // Day 3: towers of 6 (plus two in storage), 5 and 4 parts; ice_spear held twice in one tower.
  inhalt["3"] = Json::array({code("A", 3, turm({"obj_iceSpear", "obj_iceSpear", "obj_icyAxe", "obj_wildfire",
                                                "obj_chopper", "obj_amber"}, 2)),
                             code("B", 3, turm({"obj_iceSpear", "obj_chopper", "obj_amber", "obj_coldshot", "obj_moonKnife"})),
                             code("A", 3, turm({"obj_sapphireAmulet", "obj_kingslayer", "obj_turnboundRing", "obj_spyglass"}))});
  ablegen(inhalt);
  const auto refs = bb::referenzen(bb::einlesen());
  ASSERT_EQ(refs.size(), 1u);
  const auto& r = refs[0];
  EXPECT_EQ(r.tag, 3);
  EXPECT_EQ(r.tuerme, 3);
  EXPECT_EQ(r.vollstaendig, 1);
  // (6 + 5 + 4) / 3 = 5.0. Counting the two stored parts as well would give 17 / 3, and only the
  // tower with six parts is complete.
  EXPECT_EQ(r.plaetze_schnitt, 5.0);
  // Bot A has two towers that day but is listed once.
  EXPECT_EQ(r.bots, (std::vector<std::string>{"A", "B"}));
  // ice_spear: 2 of 3 towers, counted once per tower but three times for Frost.
  ASSERT_FALSE(r.mehrfach.empty());
  EXPECT_EQ(r.mehrfach[0].anzahl, 2);
  // One of three towers, 1 / 3, rounded to three places.
  EXPECT_EQ(r.einmal.front().anteil, 0.333);
  const auto frost = std::find_if(r.pakete.begin(), r.pakete.end(), [](const auto& p) { return p.first == "Frost"; });
  ASSERT_NE(frost, r.pakete.end());
  EXPECT_EQ(frost->second, 6);  // 3 ice_spear + icy_axe + coldshot + sapphire (Frost and Dragon)
  EXPECT_EQ(r.pakete.front().first, "Frost");
  EXPECT_NE(std::find_if(r.pakete.begin(), r.pakete.end(), [](const auto& p) { return p.first == "All"; }), r.pakete.end());
  // The first tower brings 5 different parts, the second adds 2 and the third 4. The spyglass
  // counts because the third tower holds it in a slot.
  EXPECT_EQ(r.verschieden, 11);
}

// The stored towers as `bot_builds --zeigen` prints them: numbers at the edges of their
// types as a user can read them, a file that can't be shown a failure with its reason.
TEST_F(BotTuerme, ZeigenMitRandwertenUndBeschaedigterDatei) {
  // Writes the stored file as raw text, past the saving code, so that cases can hold content
  // saving would not produce.
  const auto zeigen = [](const std::string& datei) {
    test::schreiben(bb::ziel(), datei);
    return test::ausfuehren({test::programm("quarn-dev").string(), "bot_builds", "--zeigen"});
  };
  // The rating and the rank sit at the two ends of a signed 64-bit integer.
  const std::string gross = R"({"name": "B", "wertung": 9223372036854775807, "rang": -9223372036854775808,)"
                            R"( "turm": [{"platz": 1, "slug": "chopper", "objekt": "obj_chopper"}], "lager": []})";
  struct Fall {
    std::string name, datei;
    int code;
    std::vector<std::string> enthalten, nicht;
  };
  // The first case averages two towers at the limit: a wrapped 64-bit sum would be -2 and its half
  // -1, which is why "Wertung    -1" must not appear. A day one past the limit prints as "?", and
  // a long text is cut to nine characters and dots. In the case with 1e400 the rating average uses
  // the 12 alone, while the ranks 3 and 1 still give 2.
  const std::vector<Fall> faelle = {
      {"zwei Tuerme am Rand", R"({"ok": true, "meldung": "2 Bot-Tuerme ueber 1 Spieltage", "unlesbar": 0, "tage": [)"
                              R"({"tag": 4, "tuerme": [)" + gross + ", " + gross + "]}]}",
       0, {"2 Bot-Tuerme ueber 1 Spieltage (0 unlesbar)", "Wertung 9223372036854775807",
           "Rang -9223372036854775808", "ab Tag 4"}, {"Wertung    -1"}},
      {"Tag jenseits des Typs, ohne unlesbar", R"({"ok": true, "meldung": "1 Bot-Tuerme", "tage": [)"
                                               R"({"tag": 9223372036854775808, "tuerme": [)" + gross + "]}]}",
       0, {"1 Bot-Tuerme\n", "Tag   ?", "ab Tag ?"}, {"None", "Tag 9223372036854775808", "Tag   9223372036854775808"}},
      {"Tag als langer Text", R"({"ok": true, "tage": [{"tag": "abcdefghijklmnopq", "tuerme": [)" + gross + "]}]}",
       0, {"Tag abcdefghi...", "ab Tag abcdefghi..."}, {"abcdefghijklmnopq"}},
      // One number beyond a double is one missing value: the other tower still counts.
      {"eine Wertung jenseits eines double", R"({"ok": true, "meldung": "2 Bot-Tuerme ueber 1 Spieltage", "unlesbar": 0,)"
                                             R"( "tage": [{"tag": 4, "tuerme": [{"name": "A", "wertung": 1e400, "rang": 3,)"
                                             R"( "turm": [], "lager": []}, {"name": "B", "wertung": 12, "rang": 1,)"
                                             R"( "turm": [], "lager": []}]}]})",
       0, {"2 Bot-Tuerme ueber 1 Spieltage (0 unlesbar)", "2 Tuerme  Wertung    12  Rang     2"}, {"kein gueltiges JSON"}},
      {"kein JSON", R"({"ok": true, "tage": [)", 1, {"bot_builds.json ist kein gueltiges JSON"}, {}},
      {"tage keine Liste", R"({"ok": true, "tage": 1})", 1, {"bot_builds.json hat keine Liste \"tage\""}, {}},
      {"nicht ok", R"({"ok": false, "tage": []})", 1, {"bot_builds.json enthaelt keine gueltigen Bot-Tuerme"}, {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto lauf = zeigen(f.datei);
    EXPECT_EQ(lauf.code, f.code) << lauf.ausgabe;
    for (const auto& t : f.enthalten) EXPECT_NE(lauf.ausgabe.find(t), std::string::npos) << t << "\n" << lauf.ausgabe;
    for (const auto& t : f.nicht) EXPECT_EQ(lauf.ausgabe.find(t), std::string::npos) << t << "\n" << lauf.ausgabe;
  }
}

TEST_F(BotTuerme, GleichzeitigesSpeichernVerliertNichts) {
  Json inhalt = Json::object();
  inhalt["1"] = Json::array({code("A", 1, turm({"obj_iceSpear"}))});
  ablegen(inhalt);
  const Json d = bb::einlesen();
  std::vector<std::thread> faeden;
  // Six threads save the same document 20 times each. They share d by reference, which works
  // because it is const and outlives the joins.
  for (int i = 0; i < 6; ++i)
    faeden.emplace_back([&] {
      for (int k = 0; k < 20; ++k) bb::speichern(d);
    });
  for (auto& f : faeden) f.join();
  // Whichever save came last, the file must hold one whole document and not a mix of two writes.
  EXPECT_EQ(bb::laden(), d);
  for (const auto& e : fs::directory_iterator(bb::ziel().parent_path()))
    EXPECT_EQ(e.path().extension(), e.path() == bb::ziel() ? ".json" : e.path().extension()) << e.path();
}

}  // namespace
}  // namespace qv
