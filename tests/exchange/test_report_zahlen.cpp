/*
 * Checks the figures, texts and drawings of the report by calling its functions directly on runs
 * built in memory. Expected values are worked out by hand and compared with formatted strings,
 * grouped builds, overall totals and item rankings. For HTML and SVG the output is searched with
 * regular expressions, and the first capture group of each match is compared. Several results and
 * the chart input are plain pointers into a vector of runs, so that vector has to be filled before
 * pointers are taken and must outlive them.
 */
#include <limits>
#include <regex>

#include <gtest/gtest.h>

#include "exchange/report.hpp"
#include "exchange/report_grafik.hpp"
#include "exchange/report_zahlen.hpp"
#include "foundation/pywerte.hpp"

namespace qv {
namespace {

using namespace report;
using run_schema::BuildArt;
using run_schema::Ergebnis;

// Rounding works on the decimal value and sends ties to the even digit: 2.5 gives 2, 0.125 gives
// 0,12 and 0.015 gives 0,02. Durations follow the same rule in minutes, so 30 s is 0 min and 90 s
// is 2 min. A difference in points keeps its sign even when it rounds to zero.
TEST(Berichtsformat, ZahlenUndTexte) {
  struct Fall {
    std::string ist, soll;
  } faelle[] = {
      {zahl(1234567.891, 1), "1.234.567,9"},
      {zahl(std::nullopt), "–"},
      {zahl(2.5), "2"},
      {zahl(0.125, 2), "0,12"},
      {zahl(0.015, 2), "0,02"},  // decimal tie, not the binary value 0.01499...
      {zahl(-1234.5), "-1.234"},
      {zahl(999.96, 1), "1.000,0"},
      {prozent(2.0 / 3.0, 0), "67 %"},
      {prozent(0.538), "53,8 %"},
      {punkte(-0.04), "\u22120,0 pp"},
      {punkte(0.0), "+0,0 pp"},
      {punkte(12.44), "+12,4 pp"},
      {datum("2026-06-11T17:51:00"), "11.06.2026 17:51"},
      {datum("2026-06-11T17:51:00", false), "11.06.2026"},
      {datum("2026-06-11"), "11.06.2026"},
      {datum("kein datum"), "–"},
      {datum(std::nullopt), "–"},
      {kurzdatum("2026-06-11"), "11.06."},
      {kurzdatum("x"), ""},
      {dauer(3725), "1 h 02 min"},
      {dauer(30), "0 min"},
      {dauer(90), "2 min"},
      {dauer(-1), "–"},
      {anzahl_wort(1, "Lauf", "Läufe"), "1 Lauf"},
      {anzahl_wort(1200, "Lauf", "Läufe"), "1.200 Läufe"},
      {item_name("heavy_bomb", itemliste::Itemliste{}), "Heavy Bomb"},
      {h("<a href='x'>&\"</a>"), "&lt;a href=&#x27;x&#x27;&gt;&amp;&quot;&lt;/a&gt;"},
  };
  for (const auto& f : faelle) EXPECT_EQ(f.ist, f.soll);
  // The fixed notation never switches to an exponent, neither for tiny nor for huge values; NaN
  // yields no text at all.
  EXPECT_EQ(pywerte::dezimal_fest(0.0001, 3), "0.000");
  EXPECT_EQ(pywerte::dezimal_fest(1e21, 0), "1000000000000000000000");
  EXPECT_FALSE(pywerte::dezimal_fest(NAN, 1));
}

// Builds a run with just the fields the tests vary. The day and the damage stay empty unless
// given, and the build is left at its default, so tests about groups set it afterwards. The id is
// the same for each run; a test that needs distinct ones overwrites it.
Durchgang lauf(Ergebnis e, std::vector<std::string> items, std::optional<std::int64_t> tag = {},
               std::optional<double> staerke = {}) {
  Durchgang d;
  d.run_id = "r";
  d.ergebnis = e;
  d.rovaz_items = std::move(items);
  d.tag_erreicht = tag;
  d.schaden_gesamt = staerke;
  return d;
}

// Figures from a damaged archive: beyond any whole number they show as missing,
// never as hundreds of digits or a wrapped negative count.
TEST(Berichtsformat, ZahlenAusserhalbJedesBereichs) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {1e300, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(zahl(x), LEER) << x;
    EXPECT_EQ(dauer(x), LEER) << x;
  }
  // 1e19 lies above the largest 64-bit integer, about 9.22e18, while 3e9 merely exceeds 32 bits
  // and must still be printed.
  EXPECT_EQ(zahl(1e19), LEER);
  EXPECT_EQ(dauer(6e20), LEER);  // 1e19 minutes
  EXPECT_EQ(zahl(3e9), "3.000.000.000");
  EXPECT_EQ(zahl(-3e9), "-3.000.000.000");
  EXPECT_EQ(zahl(9007199254740992.0), "9.007.199.254.740.992");
  // 2^53 seconds are 150119987579016.53 minutes, rounded up to ...017; taking off 2501999792983
  // full hours leaves 37 minutes.
  EXPECT_EQ(dauer(9007199254740992.0), "2501999792983 h 37 min");
}

TEST(Berichtsformat, BuildGruppenUndGesamtbilanz) {
  Protokoll p;
  // One win, one loss and one abandoned run: the last counts as played but not towards the win
  // rate, hence 3 games and a rate of 0.5 below.
  for (auto e : {Ergebnis::SIEG, Ergebnis::NIEDERLAGE, Ergebnis::ABGEBROCHEN}) {
    auto d = lauf(e, {"a", "b"}, 5);
    d.build.art = BuildArt::META;
    d.build.slug = "frost";
    p.durchgaenge.push_back(d);
  }
  // Two own-build groups that build recognition merges: one group under the target's key.
  for (int i = 0; i < 3; ++i) {
    auto d = lauf(Ergebnis::SIEG, {"a", "b", "c", "d", "e"});
    d.build.art = BuildArt::EIGEN;
    d.build.slug = "eigen:aaaaaa111111";
    p.durchgaenge.push_back(d);
  }
  // One item more than the three runs above and a different key, yet close enough to be merged,
  // which makes 4 games in that group.
  auto nah = lauf(Ergebnis::NIEDERLAGE, {"a", "b", "c", "d", "e", "f"}, 9, 120.0);
  nah.build.art = BuildArt::EIGEN;
  nah.build.slug = "eigen:bbbbbb222222";
  p.durchgaenge.push_back(nah);

  // The group with 4 games comes before frost with 3, although the frost runs were added first.
  const auto gruppen = sammle_builds(p);
  ASSERT_EQ(gruppen.size(), 2u);
  EXPECT_EQ(gruppen[0].schluessel, "eigen:aaaaaa111111");
  EXPECT_EQ(gruppen[0].name, "Eigenbau AAAAAA");
  EXPECT_EQ(gruppen[0].spiele(), 4);
  EXPECT_EQ(gruppen[1].name, "frost");
  EXPECT_EQ(gruppen[1].spiele(), 3);
  EXPECT_EQ(gruppen[1].siegquote(), 0.5);
  EXPECT_EQ(gruppen[1].item_haeufigkeit(), (std::vector<std::pair<std::string, std::int64_t>>{{"a", 3}, {"b", 3}}));

  const auto b = gesamtbilanz(p);
  EXPECT_EQ(b.spiele, 7);
  EXPECT_EQ(b.siege, 4);
  EXPECT_EQ(b.sonstige, 1);
  EXPECT_EQ(b.bester_tag, 9);
  EXPECT_EQ(b.schaden_gesamt, 120.0);
  EXPECT_FALSE(b.spielzeit_s);
  // The best run is a pointer into p, not a copy. The win on day 5 beats the loss on day 9, so the
  // best run need not be the one that set the best day.
  EXPECT_EQ(b.bester_lauf, &p.durchgaenge[0]);
}

// The last-runs table names every run as the build table names its group: own builds
// that build recognition merged into another group go by that group, never by a key
// of their own that has no row.
TEST(Berichtsformat, LetzteDurchgaengeHeissenWieIhreZeileDerBuildTabelle) {
  Protokoll p;
  int nummer = 0;
  // Numbers the runs so that each gets its own id and end date, from 2026-07-11 to 2026-07-17 for
  // the seven calls below.
  const auto dazu = [&](BuildArt art, std::optional<std::string> slug, std::vector<std::string> items) {
    auto d = lauf(Ergebnis::SIEG, std::move(items), 5);
    d.run_id = "lauf" + std::to_string(++nummer);
    d.ende = "2026-07-" + std::to_string(10 + nummer);
    d.build.art = art;
    d.build.slug = std::move(slug);
    p.durchgaenge.push_back(d);
  };
  for (int i = 0; i < 3; ++i) dazu(BuildArt::EIGEN, "eigen:08600c111111", {"a", "b", "c", "d", "e"});
  // This run and the next each add a different sixth item to the five shared ones; both join the
  // group of three, which gives the 5 rows counted at the end.
  dazu(BuildArt::EIGEN, "eigen:b696cd069c24", {"a", "b", "c", "d", "e", "f"});
  dazu(BuildArt::EIGEN, "eigen:6801c0ef6507", {"a", "b", "c", "d", "e", "g"});
  dazu(BuildArt::META, "frost", {"x", "y"});
  dazu(BuildArt::UNBEKANNT, std::nullopt, {});

  const itemliste::Itemliste keine;
  const std::string seite = erzeuge_html(p, &keine);
  // Cuts from the marker to the end of its table. A missing marker gives an empty string, so the
  // comparisons fail instead of substr throwing.
  const auto abschnitt = [&](const char* anfang) {
    const auto a = seite.find(anfang);
    return a == std::string::npos ? std::string() : seite.substr(a, seite.find("</table>", a) - a);
  };
  const std::string builds = abschnitt("id=\"build-tabelle\""), laeufe = abschnitt("class=\"laufliste\"");
  const auto alle = [](const std::string& text, const std::regex& muster) {
    std::vector<std::string> aus;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), muster); it != std::sregex_iterator(); ++it)
      aus.push_back((*it)[1]);
    return aus;
  };
  const auto zeilen = alle(builds, std::regex(R"(<span class="build-name">([^<]*)</span>)"));
  EXPECT_EQ(zeilen, (std::vector<std::string>{"Eigenbau 08600C", "Ohne Zuordnung", "frost"}));
  const auto namen = alle(laeufe, std::regex(R"(<td>([^<]*)</td><td class="klein">)"));
  // The count comes first because the loop would pass without checking anything if the pattern
  // matched no row.
  ASSERT_EQ(namen.size(), 7u);
  for (const auto& name : namen) EXPECT_NE(std::ranges::find(zeilen, name), zeilen.end()) << name;
  EXPECT_EQ(std::ranges::count(namen, "Eigenbau 08600C"), 5);
  EXPECT_EQ(laeufe.find("eigen:"), std::string::npos);
}

TEST(Berichtsformat, ItemBestenliste) {
  // An abandoned run decides nothing, so its item is not ranked and there is no win rate.
  Protokoll leer;
  leer.durchgaenge.push_back(lauf(Ergebnis::ABGEBROCHEN, {"a"}));
  EXPECT_TRUE(item_bestenliste(leer).empty());
  EXPECT_FALSE(gesamtbilanz(leer).siegquote);

  // Ten items all above the base rate: only the best eight are listed.
  Protokoll oben;
  // Item i wins 3 + i runs, 75 wins in all. With the 40 losses the base rate is 75/115, about
  // 0.65, and even gut0 lies above it.
  for (int i = 0; i < 10; ++i)
    for (int r = 0; r < 3 + i; ++r) oben.durchgaenge.push_back(lauf(Ergebnis::SIEG, {"gut" + std::to_string(i)}));
  for (int r = 0; r < 40; ++r) oben.durchgaenge.push_back(lauf(Ergebnis::NIEDERLAGE, {}));
  const auto beste = item_bestenliste(oben);
  ASSERT_EQ(beste.size(), 8u);
  EXPECT_EQ(beste[0].slug, "gut9");
  // The rate is smoothed as (wins + 1) / (games + 2): 12 wins in 12 games give 13/14, not 1.
  EXPECT_NEAR(beste[0].quote, 13.0 / 14.0, 1e-12);

  // Ten items all below it: the first eight and both of the last two.
  Protokoll unten;
  // The mirror image: the base rate is 40/115, about 0.35, and the smoothed rates run from 1/5
  // down to 1/14.
  for (int i = 0; i < 10; ++i)
    for (int r = 0; r < 3 + i; ++r) unten.durchgaenge.push_back(lauf(Ergebnis::NIEDERLAGE, {"schwach" + std::to_string(i)}));
  for (int r = 0; r < 40; ++r) unten.durchgaenge.push_back(lauf(Ergebnis::SIEG, {}));
  EXPECT_EQ(item_bestenliste(unten).size(), 10u);
}

TEST(Berichtsgrafik, Achsen) {
  // The limit is the highest value rounded up to a whole number of steps: 541 in steps of 200
  // gives 600, while 30 is kept. Zero and negative values get an axis from 0 to 1, so it never has
  // zero height.
  struct Fall {
    double hoechst, grenze;
    std::vector<double> striche;
  } faelle[] = {{14, 15, {0, 5, 10, 15}}, {30, 30, {0, 10, 20, 30}}, {150, 150, {0, 50, 100, 150}},
                {0, 1, {0, 1}},           {-3, 1, {0, 1}},          {541, 600, {0, 200, 400, 600}}};
  for (const auto& f : faelle) {
    const auto a = nette_grenze(f.hoechst);
    EXPECT_EQ(a.grenze, f.grenze) << f.hoechst;
    EXPECT_EQ(a.striche, f.striche) << f.hoechst;
  }
}

std::vector<std::string> alle(const std::string& text, const std::string& muster) {
  std::vector<std::string> aus;
  // The regex needs a name of its own because the iterator keeps a pointer to it while it walks
  // the text.
  const std::regex re(muster);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    aus.push_back((*it)[1]);
  return aus;
}

// A day beyond what the statistics view reads as a day (a whole int) is missing in
// every figure of the report: best day, means, the best run and the day chart.
TEST(Berichtsformat, TageAusserhalbDesBereichsFehlen) {
  Protokoll p;
  // Cut down to 32 bits, -3'000'000'000 would turn into 1294967296 and pass for the best day. Only
  // 9 and 12 may count, with a mean of 10.5.
  for (std::int64_t tag : {std::int64_t{3'000'000'000}, std::int64_t{-3'000'000'000}, std::int64_t{9},
                           std::int64_t{12}, std::numeric_limits<std::int64_t>::max(),
                           std::numeric_limits<std::int64_t>::min()}) {
    auto d = lauf(Ergebnis::NIEDERLAGE, {"a"}, tag);
    d.build.art = BuildArt::META;
    d.build.slug = "frost";
    p.durchgaenge.push_back(d);
  }
  const auto b = gesamtbilanz(p);
  EXPECT_EQ(b.bester_tag, 12);
  EXPECT_EQ(b.schnitt_tag, 10.5);
  EXPECT_EQ(b.bester_lauf, &p.durchgaenge[3]);
  const auto gruppen = sammle_builds(p);
  ASSERT_EQ(gruppen.size(), 1u);
  EXPECT_EQ(gruppen[0].bester_tag(), 12);
  EXPECT_EQ(gruppen[0].schnitt_tag(), 10.5);
  EXPECT_EQ(erreichter_tag(p.durchgaenge[0]), std::nullopt);
  // The bound is inclusive: the largest int is still a day.
  EXPECT_EQ(erreichter_tag(lauf(Ergebnis::SIEG, {}, std::numeric_limits<int>::max())), std::numeric_limits<int>::max());

  std::vector<const Durchgang*> zeiger;
  for (const auto& d : p.durchgaenge) zeiger.push_back(&d);
  const std::string svg = svg_verlauf(zeiger);
  EXPECT_EQ(alle(svg, R"re(<title>[^<]*Tag ([^ ]*) ·)re"), (std::vector<std::string>{"9", "12"})) << svg;
  // The axis is scaled to the sound days.
  for (const auto& strich : alle(svg, R"re(text-anchor="end">([^<]*)</text>)re")) EXPECT_LE(std::stod(strich), 20) << strich;
}

TEST(Berichtsgrafik, VerlaufsdiagrammGeometrie) {
  Durchgang eins = lauf(Ergebnis::SIEG, {}, 14);
  eins.ende = "2026-06-11";
  const std::string ein_lauf = svg_verlauf({&eins});
  EXPECT_NE(ein_lauf.find(R"(width="30.0")"), std::string::npos) << ein_lauf;
  EXPECT_NE(ein_lauf.find(R"(<rect x="464.0")"), std::string::npos) << ein_lauf;  // 52 + (854 - 30) / 2
  EXPECT_EQ(alle(ein_lauf, R"re(text-anchor="middle">([^<]*)</text>)re"),
            (std::vector<std::string>{"11.06.", "älter → neuer"}));
  EXPECT_EQ(alle(ein_lauf, R"re(<title>([^<]*)</title>)re"), (std::vector<std::string>{"11.06. · Tag 14 · ✔ Sieg"}));

  // Draws n runs without a date, so the axis shows running numbers, and drops the last centred
  // text, which is the caption and not a label.
  const auto beschriftet = [](int n) {
    std::vector<Durchgang> laeufe(static_cast<std::size_t>(n), lauf(Ergebnis::NIEDERLAGE, {}, 0));
    std::vector<const Durchgang*> zeiger;
    for (auto& d : laeufe) zeiger.push_back(&d);
    const std::string svg = svg_verlauf(zeiger);
    EXPECT_EQ(alle(svg, R"re(height="([0-9.]+)" rx)re").front(), "2.0");  // day 0 still gets a bar
    auto labels = alle(svg, R"re(text-anchor="middle">([^<]*)</text>)re");
    labels.pop_back();
    return labels;
  };
  // With 30 runs every third is labelled and the last one added. With 16 it is every second, but
  // 15 gives way to 16 because the two would stand side by side.
  EXPECT_EQ(beschriftet(30), (std::vector<std::string>{"1", "4", "7", "10", "13", "16", "19", "22", "25", "28", "30"}));
  EXPECT_EQ(beschriftet(16), (std::vector<std::string>{"1", "3", "5", "7", "9", "11", "13", "16"}));

  Durchgang ohne = lauf(Ergebnis::SIEG, {});
  EXPECT_EQ(svg_verlauf({&ohne}), R"(<p class="hinweis">Noch keine Tagesangaben erfasst.</p>)");
}

TEST(Berichtsgrafik, Staerkediagramm) {
  std::vector<Durchgang> laeufe(30, lauf(Ergebnis::SIEG, {}));
  std::vector<const Durchgang*> zeiger;
  for (auto& d : laeufe) zeiger.push_back(&d);
  // The pointers see later changes to the runs, as the vector is not resized. A single value makes
  // no line, so the result is empty.
  laeufe[4].schaden_gesamt = 50;
  EXPECT_EQ(svg_schaden(zeiger), "");
  laeufe[4].schaden_gesamt.reset();
  // Just the first and last run carry a value: the line spans the 28 runs between them without a
  // break, and equal values keep it level.
  laeufe[0].schaden_gesamt = 80;
  laeufe[29].schaden_gesamt = 80;
  const std::string svg = svg_schaden(zeiger);
  EXPECT_EQ(alle(svg, R"re(d="([^"]*)")re"), (std::vector<std::string>{"M 62.0 18.0 L 874.0 18.0"}));
}

}  // namespace
}  // namespace qv
