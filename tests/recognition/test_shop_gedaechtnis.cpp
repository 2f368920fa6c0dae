// The frozen-shop memory: which shops it resolves, why it refuses the others, and
// how its file behaves (format, write spacing, broken files).
#include <gtest/gtest.h>

#include <climits>

#include "foundation/json_io.hpp"
#include "recognition/shop_gedaechtnis.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace shop_gedaechtnis;

// Fields are one flat list, row after row. REIHEN gives the split into rows, and PREISE and SLUGS
// use the same index, so a change to one list must be made in all four. The y values 399 and 766
// give the row distance of 367 px on which the pattern numbers below rest. A slug may occur twice,
// as chopper does.
const std::vector<Punkt> ZENTREN = {{1635, 399}, {1888, 399}, {2139, 399}, {1710, 766}, {2013, 766}, {2317, 766}};
const std::vector<int> REIHEN = {3, 3};
const Preise PREISE = {25, 30, 25, 20, 25, 15};
const Slugs SLUGS = {"chopper", "elven_shield", "chopper", "hunter_s_tome", "silver_lance", "twilight_s_edge"};
constexpr double T0 = 1'700'000'000.0;

// A single memory serves the whole table, so the cases also show that a refusal leaves the entry
// in place: the cases after the first refusal still get answers that quote the remembered shop.
TEST(ShopGedaechtnis, BeispielladenUndJedeAblehnungsregel) {
  struct Fall {
    const char* name;
    std::vector<Punkt> zentren;
    Preise preise;
    std::vector<int> reihen;
    bool aufgeloest;
    // Matching prices divided by fields, rounded to three places: 4 of 6 gives 0.667. A refusal
    // gives 0.
    double sicherheit;
    std::string grund;
  };
  // Still six fields in rows of 3+3 with the same prices, but the top row has its gap at the
  // second column. That column now lies 504 / 367 = 1.373 row distances from the first instead of
  // 0.689, so the column pattern alone must refuse it.
  auto luecke = ZENTREN;
  luecke[1] = {2139, 399};
  luecke[2] = {2392, 399};
  // The same shop in a smaller window, its rows 205 px apart. Dividing by that distance cancels
  // the scale: 141 / 205 = 0.688 against the remembered 0.689.
  const std::vector<Punkt> klein = {{913, 223}, {1054, 223}, {1194, 223}, {954, 428}, {1124, 428}, {1293, 428}};
  // Stands for a price that was not read. Such a gap lowers the count of matching prices but is no
  // contradiction, unlike a price read differently.
  const std::optional<int> _;
  const std::vector<Fall> faelle = {
      {"gleicher Laden", ZENTREN, PREISE, REIHEN, true, 1.0, "6 von 6 Preisen stimmen"},
      {"vier Preise gelesen", ZENTREN, {25, 30, _, 20, _, 15}, REIHEN, true, 0.667, "4 von 6 Preisen stimmen"},
      {"Fenster 24/43", klein, PREISE, REIHEN, true, 1.0, "6 von 6 Preisen stimmen"},
      {"zu wenige Preise", ZENTREN, {25, 30, _, _, _, _}, REIHEN, false, 0.0,
       "nur 2 von 6 Preisen sicher lesbar und gleich (mindestens 4 noetig)"},
      {"ein Preis anders", ZENTREN, {25, 30, 25, 20, 25, 20}, REIHEN, false, 0.0, "Preis in Feld 6: 15 gemerkt, jetzt 20"},
      {"fuenf Felder", {ZENTREN.begin(), ZENTREN.end() - 1}, {25, 30, 25, 20, 25}, {3, 2}, false, 0.0,
       "6 Felder gemerkt, jetzt 5"},
      {"Reihen 4+2", ZENTREN, PREISE, {4, 2}, false, 0.0, "Reihen 3+3 gemerkt, jetzt 4+2"},
      {"ausgekaufte Spalte", luecke, PREISE, REIHEN, false, 0.0, "Spaltenmuster weicht ab"},
      {"Reihen passen nicht", ZENTREN, PREISE, {3, 2}, false, 0.0, "Reihenaufteilung passt nicht zur Feldzahl"},
  };
  Ladengedaechtnis g(NurImSpeicher{});
  ASSERT_EQ(g.merken(ZENTREN, SLUGS, PREISE, REIHEN), "neu gemerkt: 6 Felder, Reihen 3+3");
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const Aufloesung a = g.aufloesen(f.zentren, f.preise, f.reihen);
    EXPECT_EQ(a.slugs.has_value(), f.aufgeloest);
    if (f.aufgeloest) { EXPECT_EQ(*a.slugs, SLUGS); }
    EXPECT_DOUBLE_EQ(a.sicherheit, f.sicherheit);
    EXPECT_EQ(a.grund, f.grund);
  }
}

TEST(ShopGedaechtnis, SpaltenmusterToleranzGiltJeWert) {
  // Each x is taken relative to the first field of its own row, divided by the row distance and
  // rounded to four places: (1888 - 1635) / 367 = 0.6894 and (2013 - 1710) / 367 = 0.8256.
  const Muster gemerkt = spaltenmuster(ZENTREN, REIHEN);
  EXPECT_EQ(gemerkt, (Muster{{0.0, 0.6894, 1.3733}, {0.0, 0.8256, 1.654}}));
  // 0.08 of the 367 px row distance is 29.36 px: 29 px off still matches, 30 px does not.
  auto nah = ZENTREN, fern = ZENTREN;
  // Only the last field of the top row moves, so one value alone changes, from 1.3733 to 1.4523 or
  // 1.4550. One value out of tolerance is enough to refuse, however well the others fit.
  nah[2].first += 29;
  fern[2].first += 30;
  EXPECT_TRUE(muster_gleich(gemerkt, spaltenmuster(nah, REIHEN)));
  EXPECT_FALSE(muster_gleich(gemerkt, spaltenmuster(fern, REIHEN)));
  // A single row has no row distance to divide by; here its own 800 px gap becomes the unit,
  // giving 1.0.
  EXPECT_EQ(spaltenmuster({{100, 5}, {900, 5}}, {2}), (Muster{{0.0, 1.0}}));
  // Coordinates at the ends of the int range (a crafted file): their distances are no overflow.
  constexpr int G = 2147483647;
  // The distance is 4294967294, about twice what an int holds, so the subtraction needs a wider
  // type.
  EXPECT_EQ(spaltenmuster({{-G, 0}, {G, 0}}, {2}), (Muster{{0.0, 1.0}}));
  EXPECT_EQ(spaltenmuster({{-G, -G}, {G, -G}, {0, G}}, {2, 1}), (Muster{{0.0, 1.0}, {0.0}}));
}

TEST(ShopGedaechtnis, VerfallNachDreissigMinutenUndUhrInDerZukunft) {
  double jetzt = T0;
  // The clock reads the local variable by reference, so each assignment to jetzt moves the
  // memory's time without waiting.
  Ladengedaechtnis g(NurImSpeicher{}, VERFALL_S, [&] { return jetzt; });
  g.merken(ZENTREN, SLUGS, PREISE, REIHEN);
  jetzt = T0 + 1800;  // exactly the expiry still counts
  EXPECT_TRUE(g.aufloesen(ZENTREN, PREISE, REIHEN).slugs);
  g.bestaetigen();  // renews the time
  // 3600 s after the shop was stored but only 1800 s after the confirmation: this resolves only
  // because confirming restarted the age.
  jetzt = T0 + 3600;
  EXPECT_TRUE(g.aufloesen(ZENTREN, PREISE, REIHEN).slugs);
  // 1801 s after the confirmation, one second too old. The message shows whole minutes, hence 30
  // min for both age and limit.
  jetzt = T0 + 1800 + 1801;
  EXPECT_EQ(g.aufloesen(ZENTREN, PREISE, REIHEN).grund, "Erinnerung ist 30 min alt (Verfall 30 min)");
  // Expiry removes the entry instead of just refusing it, so the next part has to store the shop
  // again.
  EXPECT_FALSE(g.eintrag());

  jetzt = T0;
  g.merken(ZENTREN, SLUGS, PREISE, REIHEN);
  // A clock set back slightly is tolerated: 59 s passes and 61 s does not.
  jetzt = T0 - 59;
  EXPECT_TRUE(g.aufloesen(ZENTREN, PREISE, REIHEN).slugs);
  jetzt = T0 - 61;
  EXPECT_EQ(g.aufloesen(ZENTREN, PREISE, REIHEN).grund, "Erinnerung liegt in der Zukunft - Uhr verstellt, verworfen");
}

TEST(ShopGedaechtnis, DateiformatUndSchreibabstand) {
  const fs::path pfad = test::neuer_ordner("gedaechtnis") / "shop_gedaechtnis.json";
  // The quarter second shows that the time keeps its fraction; 0.25 is exact in binary, so the
  // comparison with == below holds.
  double jetzt = T0 + 0.25;
  Ladengedaechtnis g(pfad, VERFALL_S, [&] { return jetzt; });
  // The last price is left unread so that the later merge has something to add.
  g.merken(ZENTREN, SLUGS, {25, 30, 25, 20, 25, std::nullopt}, REIHEN);
  const std::string erst = test::lesen(pfad);
  const auto j = json_io::parsen(erst).value();
  std::vector<std::string> schluessel;
  // The keys are collected in the order they are iterated, so the order of the fields is part of
  // the expected format, not just their presence.
  for (const auto& [k, v] : j.items()) schluessel.push_back(k);
  EXPECT_EQ(schluessel, (std::vector<std::string>{"version", "zeit", "gemerkt_am", "zentren", "reihen", "slugs", "preise",
                                                  "bestaetigt"}));
  EXPECT_EQ(j["zeit"].get<double>(), T0 + 0.25);
  EXPECT_EQ(j["gemerkt_am"].get<std::string>().size(), 19u);
  EXPECT_EQ(j["preise"][5], nullptr);
  EXPECT_EQ(erst, json_io::text(j, 2));

  // Merges and confirmations wait 20 s after the last write; a new shop is written at once.
  jetzt += 10;
  // Only 10 s after the last write: the entry in memory has the new price, while the file keeps
  // its old text.
  EXPECT_EQ(g.merken(ZENTREN, SLUGS, PREISE, REIHEN), "Erinnerung ergaenzt");
  EXPECT_EQ(test::lesen(pfad), erst);
  jetzt += 10;
  g.bestaetigen();
  // The count is 2 because the held-back merge counted as a confirmation too. This write, 20 s
  // after the first, also carries the merged price 15.
  EXPECT_EQ(json_io::lesen(pfad).value()["bestaetigt"], 2);
  EXPECT_EQ(json_io::lesen(pfad).value()["preise"][5], 15);
  jetzt += 1;
  // Same positions but other slugs and prices, so the entry is replaced and its count starts again
  // at 0. It reaches the file although the last write was only 1 s ago.
  g.merken(ZENTREN, {"a", "b", "c", "d", "e", "f"}, Preise(6, 40), REIHEN);
  EXPECT_EQ(json_io::lesen(pfad).value()["slugs"][0], "a");

  // A fresh instance reads it back, confirmation count included.
  Ladengedaechtnis zweite(pfad, VERFALL_S, [&] { return jetzt; });
  EXPECT_EQ(zweite.eintrag()->bestaetigt, 0);
  EXPECT_EQ(zweite.aufloesen(ZENTREN, Preise(6, 40), REIHEN).slugs->at(5), "f");
  zweite.vergessen();
  EXPECT_FALSE(fs::exists(pfad));

  // A count at the end of its range, from the file, stays there when confirmed again.
  g.merken(ZENTREN, SLUGS, PREISE, REIHEN);
  json_io::Json voll = json_io::lesen(pfad).value();
  // One more confirmation would overflow a signed int, which is undefined behaviour, so the count
  // must stop at INT_MAX. Both bestaetigen and merken are tried.
  voll["bestaetigt"] = INT_MAX;
  test::schreiben(pfad, json_io::text(voll, 2));
  Ladengedaechtnis dritte(pfad, VERFALL_S, [&] { return jetzt; });
  jetzt += 30;
  dritte.bestaetigen();
  EXPECT_EQ(dritte.eintrag()->bestaetigt, INT_MAX);
  EXPECT_EQ(dritte.merken(ZENTREN, SLUGS, PREISE, REIHEN), "unveraendert gemerkt");
  EXPECT_EQ(dritte.eintrag()->bestaetigt, INT_MAX);
}

TEST(ShopGedaechtnis, UnbrauchbareDateienWerdenIgnoriertUndNichtAngefasst) {
  const fs::path pfad = test::neuer_ordner("kaputt") / "shop_gedaechtnis.json";
  // Neither gemerkt_am nor bestaetigt is present: a file without them still loads, with a count of
  // 0. A null slug or price is valid and means unknown.
  const std::string gut =
      R"({"version": 1, "zeit": 1700000000.0, "zentren": [[1, 2], [3, 2]], "reihen": [2], "slugs": ["a", null], "preise": [5, null]})";
  // Past the first two, each text is a whole entry with one defect: a wrong version, a time that
  // is text or far out of range, a centre of three numbers, rows that add up to 2 for one field,
  // too few slugs, a count that is text.
  const std::vector<std::string> kaputt = {
      "kein JSON",
      "[1, 2]",
      R"({"version": 2, "zeit": 1700000000.0, "zentren": [[1, 2]], "reihen": [1], "slugs": ["a"], "preise": [5]})",
      R"({"version": 1, "zeit": "gestern", "zentren": [[1, 2]], "reihen": [1], "slugs": ["a"], "preise": [5]})",
      R"({"version": 1, "zeit": -9223372036854775808999999990.0, "zentren": [[1, 2]], "reihen": [1], "slugs": ["a"], "preise": [5]})",
      R"({"version": 1, "zeit": 1e300, "zentren": [[1, 2]], "reihen": [1], "slugs": ["a"], "preise": [5]})",
      R"({"version": 1, "zeit": 1700000000.0, "zentren": [[1, 2, 3]], "reihen": [1], "slugs": ["a"], "preise": [5]})",
      R"({"version": 1, "zeit": 1700000000.0, "zentren": [[1, 2]], "reihen": [2], "slugs": ["a"], "preise": [5]})",
      R"({"version": 1, "zeit": 1700000000.0, "zentren": [[1, 2]], "reihen": [1], "slugs": [], "preise": [5]})",
      R"({"version": 1, "zeit": 1700000000.0, "zentren": [[1, 2]], "reihen": [1], "slugs": ["a"], "preise": [5], "bestaetigt": "oft"})",
  };
  for (const std::string& inhalt : kaputt) {
    SCOPED_TRACE(inhalt);
    test::schreiben(pfad, inhalt);
    Ladengedaechtnis g(pfad, VERFALL_S, [] { return T0; });
    // The reason tells that the file was dropped on loading, before any comparison of fields or
    // prices. The next check shows it was neither rewritten nor deleted.
    EXPECT_EQ(g.aufloesen({{1, 2}}, {5}, {1}).grund, "keine Erinnerung vorhanden");
    EXPECT_EQ(test::lesen(pfad), inhalt);
  }
  test::schreiben(pfad, gut);
  Ladengedaechtnis g(pfad, VERFALL_S, [] { return T0 + 5; });
  const auto e = g.eintrag();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->alter_s, 5.0);
  EXPECT_EQ(e->slugs, (Slugs{"a", std::nullopt}));
  EXPECT_EQ(e->bestaetigt, 0);
}

TEST(ShopGedaechtnis, NurImSpeicherSchreibtNieUndStandardLiegtImDatenordner) {
  Ladengedaechtnis g(NurImSpeicher{});
  g.merken(ZENTREN, SLUGS, PREISE, REIHEN);
  g.vergessen();
  EXPECT_FALSE(fs::exists(standard_pfad()));
  EXPECT_EQ(Ladengedaechtnis().pfad(), standard_pfad());
  EXPECT_EQ(standard_pfad().filename(), "shop_gedaechtnis.json");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Reference pictures of known shops in the pictures folder: the memory's self-check
// and the price command line read them with the shop search and the price reader.
TEST(ShopGedaechtnis, SelbstpruefungUndPreisbefehlAufReferenzbildern) {
  const fs::path wurzel = test::neuer_ordner("wurzel");
  const synth::Renderer r(test::probe_sprites());
  const auto namen = test::probe_sprite_namen();
  // Draws a shop and saves it under the fixed name the commands look for. A field without a price
  // gets no coin either.
  const auto laden = [&](const std::vector<std::vector<std::optional<int>>>& reihen, bool eis, const char* datei) {
    synth::Szene s;
    std::size_t i = 0;
    for (const auto& reihe : reihen) {
      s.shop.emplace_back();
      for (const auto& preis : reihe) {
        s.shop.back().push_back({.sprite = namen[i++ % namen.size()], .preis = preis, .paket = "Moon",
                                 .muenze = preis.has_value(), .eis = eis});
      }
    }
    synth::Renderer::speichern(r.zeichnen(s), wurzel / "shots" / "referenz" / datei);
  };
  laden({{30, 60, 35}, {15, 35, 15}}, true, "shop_eingefroren.png");
  // The field without a price counts as well: 6 + 6 + 7 fields make the 19 of the last check, so
  // reading nothing there is the right answer.
  laden({{25, 30, 25}, {std::nullopt, 20, 25}}, false, "shop6_stufe3.png");
  laden({{40, 25, 20, 30}, {20, 35, 30}}, false, "shop7_stufe2.png");
  // The commands run as their own processes, so the picture folder reaches them through the
  // environment.
  const std::vector<std::string> umgebung = {"QUARN_DATEN=" + wurzel.string()};
  const std::string dev = test::programm("quarn-dev").string();

  const auto gedaechtnis = test::ausfuehren({dev, "shop_gedaechtnis"}, umgebung);
  EXPECT_EQ(gedaechtnis.code, 0) << gedaechtnis.ausgabe;
  EXPECT_NE(gedaechtnis.ausgabe.find("OK    alle sechs Eispreise lesbar"), std::string::npos) << gedaechtnis.ausgabe;
  EXPECT_EQ(gedaechtnis.ausgabe.find("FEHL"), std::string::npos);

  const auto preise = test::ausfuehren({dev, "shop_preise"}, umgebung);
  EXPECT_EQ(preise.code, 0) << preise.ausgabe;
  // The line breaks on both sides pin the whole summary line, so a longer one that merely contains
  // this text does not pass.
  EXPECT_NE(preise.ausgabe.find("\n19/19 Preise richtig OK\n"), std::string::npos) << preise.ausgabe;
}

}  // namespace
}  // namespace qv
