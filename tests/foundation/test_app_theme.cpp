// Theme tokens, fonts and the formatting helpers in both languages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <regex>

#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
namespace at = app_theme;

// German expectations put this character between digit groups and before the percent sign, so an
// ordinary space in the output fails the comparison even though it looks alike on screen.
const std::string NS = "\u202F";  // narrow no-break space
// Stands for a value that can't be shown as a number, date or duration. It carries no unit:
// infinity with the unit " s" still gives the bare dash.
const std::string L = "\u2013";   // LEERWERT

// One row of a table. The call is kept as a function and not as a finished string, because it has
// to run again after the language changes; a string made while the table is built would hold one
// language for both checks.
struct Fall {
  const char* was;
  std::function<std::string()> aufruf;
  std::string de, en;
};

// Runs each row twice, first in German and then in English. The checks are EXPECT and not ASSERT,
// so one wrong row hides no later row and the reset at the end is still reached.
void pruefen(const std::vector<Fall>& faelle) {
  for (const auto& f : faelle) {
    sprache::sprache_setzen("de");
    EXPECT_EQ(f.aufruf(), f.de) << f.was << " (de)";
    sprache::sprache_setzen("en");
    EXPECT_EQ(f.aufruf(), f.en) << f.was << " (en)";
  }
  // The language is shared state that outlives this call, and the loop leaves it on English.
  // Checks that follow without choosing a language get German again.
  sprache::sprache_setzen("de");
}

// Ties go to the even digit: 0.125, 2.5 and 3.5 are exact in binary, so they are true ties and
// give 0.12, 2 and 4. A negative value that rounds to zero keeps its sign, as -0.04 with one
// decimal shows. Text comes back unchanged and without the unit, while true counts as the number
// 1.
TEST(Formatierung, Zahlen) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  pruefen({
      {"1871", [] { return at::zahl(1871); }, "1" + NS + "871", "1,871"},
      {"1234.5", [] { return at::zahl(1234.5, 1); }, "1" + NS + "234,5", "1,234.5"},
      {"0.7 s", [] { return at::zahl(0.7, 1, " s"); }, "0,7 s", "0.7 s"},
      {"-1234.56", [] { return at::zahl(-1234.56, 1); }, "-1" + NS + "234,6", "-1,234.6"},
      {"-0.04", [] { return at::zahl(-0.04, 1); }, "-0,0", "-0.0"},
      {"halbe zur geraden", [] { return at::zahl(0.125, 2) + " " + at::zahl(2.5) + " " + at::zahl(3.5); },
       "0,12 2 4", "0.12 2 4"},
      {"millionen", [] { return at::zahl(-1234567890); }, "-1" + NS + "234" + NS + "567" + NS + "890",
       "-1,234,567,890"},
      {"null", [] { return at::zahl(nullptr, 1, " s"); }, L, L},
      {"nan, inf", [=] { return at::zahl(nan) + at::zahl(inf, 0, " s") + at::zahl(-inf); }, L + L + L, L + L + L},
      {"text", [] { return at::zahl("12 Stück", 2, " s"); }, "12 Stück", "12 Stück"},
      {"wahr", [] { return at::zahl(true, 1); }, "1,0", "1.0"},
      // No number at all: its plain text form, never cut and without the unit.
      {"liste", [] { return at::zahl(at::Wert::array({1, at::Wert::object()}), 1, " s"); }, "[1,{}]", "[1,{}]"},
      // The console's form: the same rule, in no language.
      {"konsole", [] { return at::zahl_konsole(-1234.56, 1) + " " + at::zahl_konsole(3000000000LL); },
       "-1234.6 3000000000", "-1234.6 3000000000"},
      {"konsole jenseits", [] { return at::zahl_konsole(9223372036854775808ULL) + at::zahl_konsole(1e300) + at::zahl_konsole(nullptr); },
       L + L + L, L + L + L},
  });
}

// A figure that is not 0 keeps the decimals that show it; one that rounds to
// something keeps its own decimals; 0 and no number are zahl's.
TEST(Formatierung, ZahlNieNull) {
  // Decimals are added only where rounding would show zero: 0.5 with no decimals would round to
  // the even 0, so it appears as 0.5, and -0.04 with one decimal becomes -0.04. But 12.5 rounds to
  // 12, which is not zero, so it stays 12.
  pruefen({
      {"0.15", [] { return at::zahl_nie_null(0.15); }, "0,15", "0.15"},
      {"0.5 (halbe zur geraden: 0)", [] { return at::zahl_nie_null(0.5); }, "0,5", "0.5"},
      {"-0.04 s", [] { return at::zahl_nie_null(-0.04, 1, " s"); }, "-0,04 s", "-0.04 s"},
      {"1e-5", [] { return at::zahl_nie_null(1e-5); }, "0,00001", "0.00001"},
      {"rundet auf etwas", [] { return at::zahl_nie_null(12.5) + " " + at::zahl_nie_null(1.25, 1, " s"); }, "12 1,2 s",
       "12 1.2 s"},
      {"null, ganz, text", [] { return at::zahl_nie_null(0) + " " + at::zahl_nie_null(15) + " " + at::zahl_nie_null("x"); },
       "0 15 x", "0 15 x"},
  });
}

// The total picks the form: below 3 the text says too few, from 3 to 19 it gives bare counts, and
// from 20 on a percentage with the counts. So 19 of 19 has no percentage and 20 of 20 has one.
TEST(Formatierung, VertrauensregelUndAnteil) {
  const std::string WENIG_DE = "zu wenige Durchgänge", WENIG_EN = "too few runs";
  // Hits are held between 0 and the total before anything is shown: 25 of 20 becomes 20 of 20, and
  // -1 of 10 becomes 0 of 10. Percentages round ties to even, so 1 of 40 (2.5) gives 2 and 3 of 40
  // (7.5) gives 8. The counts in brackets get no digit grouping, as 1234 shows.
  pruefen({
      {"(0, 0)", [] { return at::zahl_darstellen(0, 0); }, WENIG_DE, WENIG_EN},
      {"(1, 2)", [] { return at::zahl_darstellen(1, 2); }, WENIG_DE, WENIG_EN},
      {"(2, 2)", [] { return at::zahl_darstellen(2, 2); }, WENIG_DE, WENIG_EN},
      {"(null, 10)", [] { return at::zahl_darstellen(std::nullopt, 10); }, WENIG_DE, WENIG_EN},
      {"(5, null)", [] { return at::zahl_darstellen(5, std::nullopt); }, WENIG_DE, WENIG_EN},
      {"(3, -4)", [] { return at::zahl_darstellen(3, -4); }, WENIG_DE, WENIG_EN},
      {"(3, 3)", [] { return at::zahl_darstellen(3, 3); }, "3 von 3", "3 of 3"},
      {"(3, 5)", [] { return at::zahl_darstellen(3, 5); }, "3 von 5", "3 of 5"},
      {"(19, 19)", [] { return at::zahl_darstellen(19, 19); }, "19 von 19", "19 of 19"},
      {"(20, 20)", [] { return at::zahl_darstellen(20, 20); }, "100" + NS + "% (20 von 20)", "100% (20 of 20)"},
      {"(9, 20)", [] { return at::zahl_darstellen(9, 20); }, "45" + NS + "% (9 von 20)", "45% (9 of 20)"},
      {"(25, 20)", [] { return at::zahl_darstellen(25, 20); }, "100" + NS + "% (20 von 20)", "100% (20 of 20)"},
      {"(-1, 10)", [] { return at::zahl_darstellen(-1, 10); }, "0 von 10", "0 of 10"},
      {"(1234, 2000)", [] { return at::zahl_darstellen(1234, 2000); }, "62" + NS + "% (1234 von 2000)",
       "62% (1234 of 2000)"},
      {"halbe zur geraden", [] { return at::zahl_darstellen(1, 40) + " " + at::zahl_darstellen(3, 40); },
       "2" + NS + "% (1 von 40) 8" + NS + "% (3 von 40)", "2% (1 of 40) 8% (3 of 40)"},
      {"too-few text", [] { return at::text_zu_wenig(); }, WENIG_DE, WENIG_EN},
  });
  // The verdict the views colour by is the one the text shows, in either language.
  for (const char* code : {"de", "en"}) {
    // Must be set before the values are built, since the text to be recognised is written in the
    // language active at that moment.
    sprache::sprache_setzen(code);
    // The optional type is spelled out so that numbers and missing values can stand in one list.
    // The pairs lie on both sides of the limit, including a missing hit count beside a large
    // enough total.
    for (const auto& [h, g] : std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>>{
             {0, 0}, {1, 2}, {2, 2}, {std::nullopt, 10}, {5, std::nullopt}, {3, -4}, {0, 3}, {3, 5}, {9, 20}}) {
      const auto wert = at::vertrauenswert(h, g);
      EXPECT_EQ(wert.zu_wenig, at::ist_zu_wenig(wert.text)) << code << " " << wert.text;
      // Works the verdict out a second time from the raw inputs, so text and flag can't agree on
      // the same wrong answer. The two missing-value tests come first because reading *g without a
      // value is undefined.
      EXPECT_EQ(wert.zu_wenig, !h || !g || *g < at::WERT_VERBERGEN_UNTER) << code << " " << wert.text;
    }
  }
  // The too-few text is recognised in both languages whichever one is active, so a text made
  // before a language switch keeps its meaning. A plain number such as 3 is no such text.
  sprache::sprache_setzen("en");
  EXPECT_TRUE(at::ist_zu_wenig(at::zahl_darstellen(1, 2)));
  EXPECT_TRUE(at::ist_zu_wenig(WENIG_DE));
  EXPECT_FALSE(at::ist_zu_wenig("3 of 5"));
  EXPECT_FALSE(at::ist_zu_wenig(3));
  sprache::sprache_setzen("de");
  EXPECT_TRUE(at::ist_zu_wenig(WENIG_EN));

  // The share follows the same limit as the text: 1 of 2 gives 0.0 and not 0.5, because the total
  // is below 3. Otherwise the result is held between 0 and 1, so 7 of 5 gives 1.0 and -2 of 5
  // gives 0.0. A missing side gives 0.0 too.
  EXPECT_DOUBLE_EQ(at::anteil_zeigen(3, 5), 0.6);
  EXPECT_DOUBLE_EQ(at::anteil_zeigen(1, 2), 0.0);
  EXPECT_DOUBLE_EQ(at::anteil_zeigen(7, 5), 1.0);
  EXPECT_DOUBLE_EQ(at::anteil_zeigen(nullptr, 5), 0.0);
  EXPECT_DOUBLE_EQ(at::anteil_zeigen(-2, 5), 0.0);
  EXPECT_DOUBLE_EQ(at::anteil_zeigen(3, nullptr), 0.0);
}

// Times are shown as written: an offset of +02:00 or a Z is read but shifts nothing, and seconds
// and fractions are dropped. Week dates follow ISO 8601, so day 1 of week 31 in 2026 is Monday,
// July 27, and day 7 is August 2.
TEST(Formatierung, Datum) {
  pruefen({
      {"lang", [] { return at::datum("2026-07-27"); }, "27.07.2026", "Jul 27, 2026"},
      {"kurz", [] { return at::datum("2026-07-27", false, true); }, "27.07.", "Jul 27"},
      {"mit zeit", [] { return at::datum("2026-07-27T01:19:00", true); }, "27.07.2026 01:19", "Jul 27, 2026 01:19"},
      {"kurz mit zeit", [] { return at::datum("2026-07-27T01:19:00", true, true); }, "27.07. 01:19",
       "Jul 27 01:19"},
      {"D.M.YYYY", [] { return at::datum("5.7.2026"); }, "05.07.2026", "Jul 5, 2026"},
      {"bruch und versatz bleiben", [] { return at::datum("2026-07-27T01:19:00.123+02:00", true); },
       "27.07.2026 01:19", "Jul 27, 2026 01:19"},
      {"Z, ohne sekunden", [] { return at::datum(" 2026-07-27T23:05Z ", true); }, "27.07.2026 23:05",
       "Jul 27, 2026 23:05"},
      {"einstellige felder", [] { return at::datum("2026-7-5 9:03:01", true); }, "05.07.2026 09:03",
       "Jul 5, 2026 09:03"},
      {"grundform", [] { return at::datum("20260727T0119", true); }, "27.07.2026 01:19", "Jul 27, 2026 01:19"},
      {"wochendatum", [] { return at::datum("2026-W31-1") + " " + at::datum("2026W317"); }, "27.07.2026 02.08.2026",
       "Jul 27, 2026 Aug 2, 2026"},
      {"kalendertag", [] { return at::datum(std::chrono::year{2026} / 12 / 24, true); }, "24.12.2026 00:00",
       "Dec 24, 2026 00:00"},
      {"unlesbar", [] {
         // Seven inputs must give seven dashes, so a single one that parses breaks the comparison.
         // February 30 and week 53 of 2027 don't exist, and the hour 24 is refused even though no
         // time was asked for. The German form is refused once a time follows it.
         return at::datum("27.07.2026 10:00") + at::datum("") + at::datum(nullptr) + at::datum("2026-02-30") +
                at::datum("2026-07-27T24:00") + at::datum("2027-W53") + at::datum("gestern");
       },
       L + L + L + L + L + L + L, L + L + L + L + L + L + L},
      {"monat_kurz", [] { return at::monat_kurz(3) + ", " + at::monat_kurz(13) + ", " + at::monat_kurz(0); },
       "Mrz, 13, 0", "Mar, 13, 0"},
  });
}

// The value is rounded to whole seconds before it is split, so 59.5 becomes 60 and shows as 1 min.
// Parts that are zero are left out, and from one hour on the seconds are dropped: 3659 is 1 h 0
// min 59 s and shows as 1 h. -0.4 rounds to zero and is still a duration, while -1 gives the dash.
TEST(Formatierung, Dauer) {
  pruefen({
      {"45, 125, 120", [] { return at::dauer(45) + ", " + at::dauer(125) + ", " + at::dauer(120); },
       "45 s, 2 min 5 s, 2 min", "45 s, 2 min 5 s, 2 min"},
      {"5000, 3600, 3659", [] { return at::dauer(5000) + ", " + at::dauer(3600) + ", " + at::dauer(3659); },
       "1 h 23 min, 1 h, 1 h", "1 h 23 min, 1 h, 1 h"},
      {"halbe zur geraden", [] { return at::dauer(2.5) + ", " + at::dauer(59.5) + ", " + at::dauer(-0.4); },
       "2 s, 1 min, 0 s", "2 s, 1 min, 0 s"},
      {"0.5, -1, kein wert", [] { return at::dauer(0.5) + ", " + at::dauer(-1) + ", " + at::dauer("lang"); },
       "0 s, " + L + ", " + L, "0 s, " + L + ", " + L},
      {"100 h", [] { return at::dauer(360000) + ", " + at::dauer(" 90 "); }, "100 h, 1 min 30 s",
       "100 h, 1 min 30 s"},
  });
}

// Words are matched without regard to case or outer spaces. An unknown result turns into the word
// for unknown, whereas an unknown rating such as meta is handed back as it came.
TEST(Formatierung, ErgebnisseUndBewertungen) {
  pruefen({
      {"ergebnis_text", [] { return at::ergebnis_text("niederlage"); }, "\u2718 Niederlage", "\u2718 Defeat"},
      {"ergebnis_wort", [] { return at::ergebnis_wort("  Victory ") + " " + at::ergebnis_wort(true); },
       "Sieg Sieg", "Victory Victory"},
      {"unbekannt", [] { return at::ergebnis_text("abgebrochen") + " " + at::ergebnis_text(nullptr); },
       "\u00b7 unbekannt \u00b7 unbekannt", "\u00b7 unknown \u00b7 unknown"},
      {"bewertung_wort", [] {
         return at::bewertung_wort("skip") + ", " + at::bewertung_wort(" Core ") + ", " + at::bewertung_wort("meta");
       },
       "Auslassen, Kern, meta", "Skip, Core, meta"},
  });
  // Two flags and not one, because a result may be neither win nor loss; both are false then.
  struct Ausgang { at::Wert e; bool sieg, niederlage; };
  // Truth values, numbers and words are mixed on purpose. Of the numbers, 1 and 0 count as win and
  // loss, while 2 counts as neither.
  const Ausgang ausgaenge[] = {
      {true, true, false},     {1, true, false},        {1.0, true, false},     {"GEWONNEN", true, false},
      {" win ", true, false},  {false, false, true},    {0, false, true},       {"loss", false, true},
      {"Verloren", false, true}, {"abgebrochen", false, false}, {"unbekannt", false, false},
      {nullptr, false, false}, {2, false, false},       {"", false, false},
  };
  for (const auto& a : ausgaenge) {
    EXPECT_EQ(at::ist_sieg(a.e), a.sieg) << a.e.dump();
    EXPECT_EQ(at::ist_niederlage(a.e), a.niederlage) << a.e.dump();
    // The colour is derived from the same two flags, so a value counted as a win can't be drawn as
    // a loss. Anything undecided gets the neutral colour.
    EXPECT_EQ(at::ergebnis_farbe(a.e), a.sieg ? "#9bdd8e" : a.niederlage ? "#e4695f" : "#a89578") << a.e.dump();
  }
  // Colours hang on the rating and not on its displayed name, so they stay the same in both
  // languages; the names in the table do change.
  for (const char* code : {"de", "en"}) {
    sprache::sprache_setzen(code);
    EXPECT_EQ(at::bewertung_farbe("skip"), "#9a8873");
    EXPECT_EQ(at::bewertung_farbe("good"), "#cfd873");
    EXPECT_EQ(at::bewertung_farbe(" KERN"), "#7ec86a");
    EXPECT_EQ(at::bewertung_farbe("meta"), "#cbb794");
    // One side is wrapped in std::string because comparing two character pointers would compare
    // addresses and not letters.
    EXPECT_EQ(at::bewertungen().at("situational"), code == std::string("de") ? "Situativ" : "Situational");
  }
  sprache::sprache_setzen("de");
}

TEST(Thema, FarbenUndTabellen) {
  EXPECT_EQ(at::farbe("holz-tief"), "#150f0a");
  EXPECT_EQ(at::farbe("holz_tief"), "#150f0a");
  // A plain EXPECT_THROW would prove the type but not the message, which has to list the known
  // names for whoever mistyped one.
  try {
    at::farbe("holz");
    FAIL() << "an unknown colour must fail";
  } catch (const std::invalid_argument& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Unbekannte Farbe 'holz'. Bekannt: achse, auslassen, gut, holz_erhoben, ", 0), 0u) << m;
    // Twenty commas separate twenty-one names, so adding or removing a colour means changing this
    // number too.
    EXPECT_EQ(std::count(m.begin(), m.end(), ','), 20);
  }
  // regex_match wants the whole string to fit, so a short form, a capital digit or a trailing
  // character fails. One spelling matters because other checks compare colours as text.
  const std::regex hex("#[0-9a-f]{6}");
  for (const auto& [name, wert] : at::FARBEN) EXPECT_TRUE(std::regex_match(std::string(wert), hex)) << name;
  EXPECT_EQ(at::farbe("holz_karte"), "#241a13");
  EXPECT_EQ(at::farbe("kerze"), "#e8b44a");
  EXPECT_EQ(at::mass("fenster_min_breite"), 980);
  EXPECT_EQ(at::abstand("fensterrand"), 32);
  EXPECT_EQ(at::zeilenhoehe("text"), 19);
  EXPECT_THROW(at::radius("rund"), std::invalid_argument);
  // knopf is a known font role but has no line height of its own, so asking for one throws and no
  // other role's value steps in.
  EXPECT_THROW(at::zeilenhoehe("knopf"), std::invalid_argument);
}

// The thin space stands between characters and not after the last one. Upper case comes first, so
// ß turns into two letters with a space between them, and Ä counts as one character although it
// takes two bytes in UTF-8.
TEST(Thema, Versalien) {
  const std::string D = "\u2009";
  EXPECT_EQ(at::versalien("Siege"), "S" + D + "I" + D + "E" + D + "G" + D + "E");
  EXPECT_EQ(at::versalien("a b"), "A" + D + " " + D + "B");
  EXPECT_EQ(at::versalien("Maß"), "M" + D + "A" + D + "S" + D + "S");
  EXPECT_EQ(at::versalien("Trophäen"), "T" + D + "R" + D + "O" + D + "P" + D + "H" + D + "Ä" + D + "E" + D + "N");
  EXPECT_EQ(at::versalien(""), "");
}

class ThemaMitTk : public ::testing::Test {
 protected:
  // Skipping here keeps the test body from running, but GoogleTest still calls TearDown, so
  // beenden also runs when Tk was not started.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "keine Anzeige";
    ASSERT_TRUE(tk::starten());
  }
  void TearDown() override { tk::beenden(); }
};

TEST_F(ThemaMitTk, SchriftenJeRolleEinmalInPixeln) {
  const auto& text = at::schrift("text");
  // Comparing addresses and not contents shows that the second request returns the same font
  // object and doesn't create another one.
  EXPECT_EQ(&text, &at::schrift("text"));
  struct Erwartet { const char* rolle; const char* familie; int pixel; const char* gewicht; };
  const Erwartet erwartet[] = {
      {"text", "Liberation Sans", 13, "normal"},
      {"knopf", "Liberation Sans", 13, "bold"},
      {"kachelzahl", "Liberation Mono", 32, "bold"},
      {"zahl", "Liberation Mono", 13, "normal"},
      {"ansichtstitel", "Liberation Sans", 28, "bold"},
  };
  for (const auto& e : erwartet) {
    const auto& s = at::schrift(e.rolle);
    EXPECT_EQ(tk::rufen({"font", "configure", s.name, "-family"}), e.familie) << e.rolle;
    // Tk reads a negative size as pixels and a positive one as points, which would grow with the
    // screen's resolution. 13 pixels therefore have to read back as -13.
    EXPECT_EQ(tk::rufen({"font", "configure", s.name, "-size"}), std::to_string(-e.pixel)) << e.rolle;
    EXPECT_EQ(tk::rufen({"font", "configure", s.name, "-weight"}), e.gewicht) << e.rolle;
    // The family really is installed: Tk falls back without a word otherwise.
    EXPECT_EQ(tk::rufen({"font", "actual", s.name, "-family"}), e.familie) << e.rolle;
  }
  try {
    at::schrift("riesig");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unbekannte Schriftrolle 'riesig'. Bekannt: ansichtstitel, beischrift, ", 0),
              0u);
  }
}

// The order matters: theme first, then the window, then a new widget. The window's minimum width
// is the 980 that the table of measures gives.
TEST_F(ThemaMitTk, FensterImThema) {
  at::thema_setzen();
  at::fenster_einrichten(".");
  EXPECT_EQ(tk::rufen({".", "cget", "-background"}), "#150f0a");
  EXPECT_EQ(tk::rufen({"wm", "minsize", "."}), "980 640");
  // Created after the theme and without a colour of its own, so the foreground read back has to
  // come from the defaults the theme installed.
  tk::rufen({"label", ".l"});
  EXPECT_EQ(tk::rufen({".l", "cget", "-foreground"}), "#f5e9d5");
  at::fenster_einrichten(".gibt_es_nicht");  // never fails outward
}

}  // namespace
}  // namespace qv
