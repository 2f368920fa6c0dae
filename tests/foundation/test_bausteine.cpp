// The widget kit, the table and the window photo on a private X server.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <filesystem>
#include <memory>
#include <ranges>
#include <string_view>


#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/raum.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tabelle.hpp"
#include "platform/bildcodec.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
namespace at = app_theme;
using at::Json;

// Needs no window: sort keys belong to the cells and can be compared before Tk is started.
TEST(Tabelle, SortschluesselOhneFenster) {
  // Numbers (truth values among them) first, then empty cells, then texts by lower case.
  using Z = at::Zelle;
  // As text, 10 would come before 2; the key keeps the number and compares that.
  EXPECT_LT(Z::zahl(2).sortwert, Z::zahl(10).sortwert);
  EXPECT_LT(Z::zahl(10).sortwert, Z::leer().sortwert);
  EXPECT_LT(Z::leer().sortwert, Z::text_zelle("A").sortwert);
  EXPECT_LT(Z::text_zelle("A").sortwert, Z::text_zelle("b").sortwert);
  EXPECT_EQ(Z::wert(true).sortwert, Z::zahl(1).sortwert);
  // Here the shown word and the sort key differ: the cell reads Sieg but sorts as 1. nach_text
  // does the same with a text key, so a shown date can sort by a name.
  EXPECT_EQ(Z::nach_zahl("Sieg", "sieg", 1).sortwert, Z::zahl(1).sortwert);
  EXPECT_EQ(Z::text_zelle("Ärger").sortwert, Z::nach_text("27.07.", "tinte_zweit", "ärger").sortwert);
  // An empty text shares the key of an empty cell, so it stands before the other texts and not as
  // one of them.
  EXPECT_EQ(Z::text_zelle("").sortwert, Z::leer().sortwert);
}

// RapidCheck runs this with many random strings. An empty one can occur too and must give an empty
// key.
RC_GTEST_PROP(Tabelle, TexteSortierenNachKleinschreibung, ()) {
  // Plain ASCII and text with umlauts alike: a text sorts by its lower case.
  struct Zeichen {
    std::string_view klein, gross;
  };
  // The last four signs border the letters in ASCII or lie between upper and lower case, so a
  // conversion that shifts a whole range of codes would change them. Ä and É take two bytes in
  // UTF-8 and fail a conversion that works byte by byte.
  static constexpr Zeichen ZEICHEN[] = {{"a", "A"}, {"q", "Q"}, {"z", "Z"}, {"ä", "Ä"}, {"é", "É"},
                                        {"7", "7"}, {" ", " "}, {"@", "@"}, {"[", "["}, {"_", "_"}};
  // Each element is an index into the table and a flag for upper case. The upper bound of inRange
  // is exclusive, so the size itself is never drawn as an index.
  const auto wahl = *rc::gen::container<std::vector<std::pair<int, bool>>>(
      rc::gen::pair(rc::gen::inRange(0, static_cast<int>(std::size(ZEICHEN))), rc::gen::arbitrary<bool>()));
  std::string text, erwartet;
  // Both strings grow side by side, so the expected key comes from the table and not from a second
  // lower-casing routine that could share the same mistake.
  for (const auto& [i, gross] : wahl) {
    text += gross ? ZEICHEN[i].gross : ZEICHEN[i].klein;
    erwartet += ZEICHEN[i].klein;
  }
  RC_ASSERT(at::Zelle::text_zelle(text).sortwert.text == erwartet);
  RC_ASSERT(at::Zelle::nach_text("", "tinte_zweit", text).sortwert.text == erwartet);
}

// Whole numbers lose their decimals, so 3.0 shows as 3. Others get one decimal with ties to even,
// so 0.25 shows as 0.2. Texts pass through untouched, brackets included.
TEST(Tabelle, ZellenZeigen) {
  struct Fall {
    Json zelle;
    std::string de, en;
  };
  const std::string ns = "\u202F";
  const Fall faelle[] = {
      {1871, "1" + ns + "871", "1,871"}, {3.0, "3", "3"},       {0.25, "0,2", "0.2"},
      {true, "ja", "yes"},               {nullptr, "\u2013", "\u2013"}, {"[exit 3]", "[exit 3]", "[exit 3]"},
  };
  // The cell is built again after each switch, because its text is formatted when it is created
  // and doesn't follow a later change of language.
  for (const auto& f : faelle) {
    sprache::sprache_setzen("de");
    EXPECT_EQ(at::Zelle::wert(f.zelle).text, f.de) << f.zelle.dump();
    sprache::sprache_setzen("en");
    EXPECT_EQ(at::Zelle::wert(f.zelle).text, f.en) << f.zelle.dump();
  }
  sprache::sprache_setzen("de");
  // The colour may be a role name or a ready hex value. An unknown role falls back to the ordinary
  // cell colour, unlike farbe, which throws for an unknown name.
  EXPECT_EQ(at::zellfarbe(at::Zelle::wert(nullptr)), at::farbe("tinte_matt"));
  EXPECT_EQ(at::zellfarbe(at::Zelle::text_zelle("x", "sieg")), at::farbe("sieg"));
  EXPECT_EQ(at::zellfarbe(at::Zelle::wert("x")), at::farbe("tinte_zweit"));
  EXPECT_EQ(at::zellfarbe(at::Zelle::text_zelle("x", "#123456")), "#123456");
  EXPECT_EQ(at::zellfarbe(at::Zelle::text_zelle("x", "keine_rolle")), at::farbe("tinte_zweit"));
}

TEST(Tabelle, SpaltenbreitenTitelDannKurzeZellenDannGewicht) {
  struct Fall {
    const char* was;
    // boden is the width a column keeps even when space runs out, bedarf is what its cells need to
    // show whole, and gewicht shares out only what is left after all needs are met.
    std::vector<int> boden, bedarf, gewicht;
    int platz;
    std::vector<int> erwartet;
  };
  // Row two: the floors take 150 of 250, the short columns need 10 and 20 more, and the remaining
  // 70 go to the long one, 50 + 70 = 120. In row three the weights 3 and 1 change nothing, since
  // no need is fully met. In the last row 101 spare pixels split into 50 and 51, the odd one going
  // to the last column.
  const Fall faelle[] = {
      {"alles passt, der Rest nach Gewicht", {50, 50}, {80, 60}, {1, 1}, 200, {110, 90}},
      {"kurze Zellen zuerst ganz, die lange nimmt den Rest", {50, 50, 50}, {60, 300, 70}, {1, 1, 1}, 250, {60, 120, 70}},
      {"zwei lange teilen gleich", {50, 50}, {300, 300}, {3, 1}, 200, {100, 100}},
      {"zu schmal: die Titel", {50, 50}, {80, 80}, {1, 1}, 80, {50, 50}},
      {"Gewicht 0 bekommt keinen Rest", {50, 50}, {50, 50}, {0, 2}, 200, {50, 150}},
      {"ohne Gewichte gleich verteilt", {50, 50}, {50, 50}, {0, 0}, 201, {100, 101}},
  };
  for (const auto& f : faelle) EXPECT_EQ(at::spaltenbreiten(f.boden, f.bedarf, f.gewicht, f.platz), f.erwartet) << f.was;
}

// Gives each test a fresh Tk and a main window of fixed size on the test display. Tests create
// their widgets straight in that window.
class Bausteine : public ::testing::Test {
 protected:
  // The display has to exist before Tk starts, since Tk connects to it then, and the theme has to
  // be set before the first widget is made.
  void SetUp() override {
    test::prozessanzeige(1280, 1024);
    auto r = tk::starten();
    ASSERT_TRUE(r) << r.error();
    at::thema_setzen();
    // A fixed size keeps the main window from shrinking around its contents, so widths measured in
    // the tests depend on the layout and not on what a widget asks for.
    tk::rufen({"wm", "geometry", ".", "900x700+0+0"});
  }
  void TearDown() override { tk::beenden(); }
  // Packing alone only schedules the layout. The update carries it out and draws, and without it
  // Tk would still report the sizes from before.
  static void zeigen(const std::string& w) {
    tk::rufen({"pack", w, "-fill", "x"});
    tk::rufen({"update"});
  }
};

// Reads one column in display order. reihenfolge yields indexes into zeilen, so sorted output is
// checked through those indexes. The empty mark is replaced by a hyphen to keep the expected lists
// readable.
std::vector<std::string> texte_der_reihe(const at::Tabelle& t, std::size_t spalte) {
  std::vector<std::string> aus;
  for (auto i : t.reihenfolge()) {
    const std::string& text = t.zeilen()[i][spalte].text;
    aus.push_back(text == at::LEERWERT ? "-" : text);
  }
  return aus;
}

TEST_F(Bausteine, TabelleSortiertGemischtStabilUndWechseltRichtung) {
  // Column 0 mixes numbers, texts and an empty cell; column 1 tells tied rows apart.
  const auto z = [](const Json& wert, const char* name) {
    return at::Tabellenzeile{at::Zelle::wert(wert), at::Zelle::text_zelle(name)};
  };
  // The value 2 and the text b each occur twice, under different names. Those ties show whether
  // sorting keeps the given order.
  std::vector<at::Tabellenzeile> zeilen{z(10, "a"), z("b", "b"), z(nullptr, "c"), z("A", "d"),
                                        z(2, "e"),  z(2, "f"),   z("b", "g")};
  at::Tabelle t(".", {"Wert", "Name"}, zeilen);
  zeigen(t);
  // Before the first click the rows stand in the order they were passed in.
  EXPECT_EQ(texte_der_reihe(t, 1), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));

  const std::string kopf = t.kopf_label(0);
  // The header reacts to the release of the button, so no press is sent. The update lets the table
  // redraw before anything is read.
  const auto klicken = [&] {
    tk::rufen({"event", "generate", kopf, "<ButtonRelease-1>", "-x", 2, "-y", 2});
    tk::rufen({"update"});
  };
  klicken();
  EXPECT_EQ(texte_der_reihe(t, 0), (std::vector<std::string>{"2", "2", "10", "-", "A", "b", "b"}));
  // Rows e and f tie on 2, and b and g tie on the text b; both pairs keep their original order.
  EXPECT_EQ(texte_der_reihe(t, 1), (std::vector<std::string>{"e", "f", "a", "c", "d", "b", "g"}));
  EXPECT_EQ(tk::rufen({kopf, "cget", "-text"}), at::versalien("Wert") + " \u25B2");
  EXPECT_EQ(tk::rufen({kopf, "cget", "-foreground"}), at::farbe("tinte"));
  EXPECT_EQ(tk::rufen({t.kopf_label(1), "cget", "-foreground"}), at::farbe("tinte_matt"));
  klicken();
  EXPECT_TRUE(t.absteigend());
  // Descending is not the ascending list read backwards: that would give g before b and f before
  // e. Tied rows keep their given order in this direction as well.
  EXPECT_EQ(texte_der_reihe(t, 1), (std::vector<std::string>{"b", "g", "d", "c", "a", "e", "f"}));
  EXPECT_EQ(tk::rufen({kopf, "cget", "-text"}), at::versalien("Wert") + " \u25BC");
  // A third click returns to ascending order; there is no unsorted state in the cycle.
  klicken();
  EXPECT_FALSE(t.absteigend());

  // From code, also on a table whose headers do not react; the limit applies after sorting.
  at::Tabellenoptionen o;
  o.sortierbar = false;
  o.max_zeilen = 3;
  at::Tabelle fest(".", {"Wert", "Name"}, zeilen, std::move(o));
  zeigen(fest);
  tk::rufen({"event", "generate", fest.kopf_label(0), "<ButtonRelease-1>", "-x", 2, "-y", 2});
  // The click has no effect: no sort column is recorded, and the header shows no special cursor
  // that would promise one.
  EXPECT_FALSE(fest.sortspalte());
  EXPECT_EQ(tk::rufen({fest.kopf_label(0), "cget", "-cursor"}), "");
  fest.sortieren(1, true);
  // Sorting all seven names downwards and then keeping three gives g, f, e. Cutting to three rows
  // first would have left c, b, a.
  EXPECT_EQ(texte_der_reihe(fest, 1), (std::vector<std::string>{"g", "f", "e"}));
}

// Checks that the number of canvas items follows the visible part and not the data, and that a
// click still finds the right row after sorting and scrolling.
TEST_F(Bausteine, TabelleMitTausendenZeilenZeichntNurWasZuSehenIst) {
  std::vector<at::Tabellenzeile> zeilen;
  for (int i = 0; i < 5000; ++i)
    zeilen.push_back({at::Zelle::zahl(i), at::Zelle::text_zelle("Zeile " + std::to_string(i))});
  std::optional<std::size_t> geklickt;
  at::Tabellenoptionen o;
  // The callback gets the row's index in the data as passed in, not its place on screen. The
  // variable it writes to is declared before the table and so outlives it.
  o.auf_zeile = [&](std::size_t nr) { geklickt = nr; };
  at::Spalte n("Nummer"), name("Name");
  n.typ = "zahl";
  at::Tabelle t(".", {n, name}, std::move(zeilen), std::move(o));
  zeigen(t);
  const auto items = tk::als_liste(tk::rufen({t.koerper(), "find", "all"}));
  // Twenty visible rows with at most three canvas items each. Drawing all 5000 rows would exceed
  // this many times over.
  EXPECT_LE(items.size(), 20u * 3);
  // 680 pixels are twenty rows of 34, the row height that the clicks below rely on too.
  EXPECT_EQ(tk::rufen({t.koerper(), "cget", "-height"}), "680");
  t.sortieren(0, true);
  t.rollen_zu(10);
  tk::rufen({"update"});
  tk::rufen({"event", "generate", t.koerper(), "<ButtonRelease-1>", "-x", 5, "-y", 34 * 2 + 5});
  // In descending order, position p holds row 4999 - p. The list starts at position 10 and y = 73
  // falls into the third visible row, which is position 12 and so row 4987.
  EXPECT_EQ(geklickt, 4999u - 12);
  // The wheel scrolls the body by three rows.
  tk::rufen({"event", "generate", t.koerper(), "<Button-5>", "-x", 5, "-y", 5});
  // The wheel moved the start from 10 to 13, so the same spot now hits position 15, which is row
  // 4984.
  tk::rufen({"event", "generate", t.koerper(), "<ButtonRelease-1>", "-x", 5, "-y", 34 * 2 + 5});
  EXPECT_EQ(geklickt, 4999u - 15);
  // Empty: the empty text instead of rows.
  t.zeilen_setzen({});
  tk::rufen({"update"});
  bool leertext = false;
  for (const auto& s : at::texte(t.pfad())) leertext |= s.text == "Keine Einträge.";
  EXPECT_TRUE(leertext);
}

TEST_F(Bausteine, TexteMitTclZeichenErscheinenWoertlich) {
  // Each text would do something if it reached Tcl as code: brackets run a command, a dollar sign
  // reads a variable, lone braces and backslashes break the parsing, and percent signs are
  // replaced in bindings. The set command would leave a variable behind as a trace.
  const std::vector<std::string> gefaehrlich = {"[exit 3]", "$x", "{", "}", "a}b{", "\\", "a;b", "%W %%",
                                                "[set ::geknackt 1]", "Grün €"};
  // The same text goes through all the widgets that show one, as title, label, explanation, column
  // header and cell, so a missing quotation in any of these turns up.
  for (const auto& text : gefaehrlich) {
    at::Karte karte(".", text, text, [] {});
    at::Hauptknopf knopf(karte.inhalt(), text);
    at::Marke marke(karte.inhalt(), text);
    at::Schalterzeile zeile(karte.inhalt(), text, false, text);
    at::Kennzahl kachel(karte.inhalt(), text, text, text);
    at::Spalte spalte(text);
    // Wide enough for the texts in the list to fit, since a cell shortened with an ellipsis would
    // fail the exact comparison below.
    spalte.minbreite = 300;
    at::Tabelle tabelle(karte.inhalt(), {spalte}, {{at::Zelle::text_zelle(text)}});
    for (const auto& w : {knopf.pfad(), marke.pfad(), zeile.pfad(), kachel.pfad(), tabelle.pfad()})
      tk::rufen({"pack", w});
    zeigen(karte);
    EXPECT_EQ(tk::rufen({karte.titel_label(), "cget", "-text"}), text);
    EXPECT_EQ(knopf.text(), text);
    // The tag pads its text with two spaces on each side, so the expected string includes them.
    EXPECT_EQ(tk::rufen({marke.label(), "cget", "-text"}), "  " + text + "  ");
    EXPECT_EQ(tk::rufen({zeile.erklaerung_label(), "cget", "-text"}), text);
    bool in_tabelle = false;
    for (const auto& s : at::texte(tabelle.pfad())) in_tabelle |= s.text == text;
    EXPECT_TRUE(in_tabelle) << text;

    // Clicking and hovering run no part of the text.
    tk::rufen({"event", "generate", knopf.label(), "<Enter>"});
    tk::rufen({"event", "generate", zeile.text_label(), "<ButtonRelease-1>"});
    // The click must still toggle the row, which shows that the binding itself survives a text
    // full of special characters.
    EXPECT_TRUE(zeile.an());
    // Destroying the card takes its child widgets along, so the next text starts with an empty
    // window.
    tk::rufen({"destroy", karte.pfad()});
  }
  // Asked once after all the texts: a global variable set in any round would still exist here.
  EXPECT_EQ(tk::rufen({"info", "exists", "::geknackt"}), "0");
}

TEST_F(Bausteine, AbschneidemessungFindetEinenZuLangenText) {
  const std::string rahmen = at::neuer_pfad(".");
  tk::rufen({"frame", rahmen, "-width", 300, "-height", 40});
  // Without this the frame would grow to fit the long label, and nothing would be cut off.
  tk::rufen({"pack", "propagate", rahmen, 0});
  tk::rufen({"pack", rahmen});
  const std::string lang = at::beschriftung(rahmen, std::string(200, 'W'), "text", "tinte");
  const std::string kurz = at::beschriftung(rahmen, "kurz", "text", "tinte");
  tk::rufen({"pack", lang, "-side", "top", "-anchor", "w"});
  tk::rufen({"pack", kurz, "-side", "top", "-anchor", "w"});
  tk::rufen({"update"});
  const auto abgeschnitten = at::abgeschnittene_texte(".");
  // ASSERT and not EXPECT, because the next lines read element 0.
  ASSERT_EQ(abgeschnitten.size(), 1u);
  EXPECT_EQ(abgeschnitten[0].pfad, lang);
  // Two hundred wide letters need far more than the frame's 300 pixels. The label's full need is
  // reported next to the room it really has.
  EXPECT_GT(abgeschnitten[0].noetig, 2000);
  EXPECT_LE(abgeschnitten[0].vorhanden, 300);
}

// A table cell shortened with "…" fits its place, so the clip measure passes it; the
// self-checks' "nothing clipped" counts it all the same, since the reader misses the rest.
TEST_F(Bausteine, GekuerzteZelleZaehltAlsVerdeckt) {
  const std::string rahmen = at::neuer_pfad(".");
  tk::rufen({"frame", rahmen, "-width", 200, "-height", 200});
  tk::rufen({"pack", "propagate", rahmen, 0});
  tk::rufen({"pack", rahmen});
  at::Tabelle tabelle(rahmen, {at::Spalte("Name")},
                      {{at::Zelle::text_zelle("Ein sehr langer Gruppenname, " + std::string(60, 'W'))}});
  tk::rufen({"pack", tabelle.pfad(), "-fill", "both", "-expand", 1});
  tk::rufen({"update"});
  // The cell's text is already shortened and fits its place, so this measure finds nothing, while
  // verdeckte_texte below reports the same cell.
  EXPECT_TRUE(at::abgeschnittene_texte(rahmen).empty());
  const auto verdeckt = at::verdeckte_texte(rahmen);
  ASSERT_EQ(verdeckt.size(), 1u);
  EXPECT_TRUE(verdeckt[0].text.starts_with("Ein sehr")) << verdeckt[0].text;
  EXPECT_TRUE(verdeckt[0].text.ends_with("\u2026")) << verdeckt[0].text;
}

// A long name beside a column with a long title and short numbers: the numbers keep
// their width, the name gets the rest and shows whole; header and cells share edges.
TEST_F(Bausteine, TabelleGibtDenPlatzDenZellenDieIhnBrauchen) {
  const std::string rahmen = at::neuer_pfad(".");
  tk::rufen({"frame", rahmen, "-width", 560, "-height", 200});
  tk::rufen({"pack", "propagate", rahmen, 0});
  tk::rufen({"pack", rahmen, "-anchor", "w"});
  at::Spalte name("Build"), zahl("Trophäen insgesamt"), tag("Tag");
  zahl.typ = tag.typ = "zahl";
  // The larger weight goes to the columns that need the least room. Weight shares out only what is
  // left, so the long name must still get its full width first.
  zahl.gewicht = tag.gewicht = 3;
  const std::string lang = "Embrace the Mace of the Silver Moon";
  at::Tabelle tabelle(rahmen, {name, zahl, tag},
                      {{at::Zelle::text_zelle(lang), at::Zelle::zahl(12), at::Zelle::zahl(7)},
                       {at::Zelle::text_zelle("Bomba"), at::Zelle::zahl(3), at::Zelle::zahl(18)}});
  tk::rufen({"pack", tabelle.pfad(), "-fill", "x"});
  tk::rufen({"update"});
  // The message is built only when the check fails, so its element 0 is not read from an empty
  // list in the good case.
  EXPECT_TRUE(at::verdeckte_texte(rahmen).empty()) << at::verdeckte_texte(rahmen)[0].text;
  // The body's parent holds the grid whose columns give header and cells their common edges.
  const std::string gitter = tk::rufen({"winfo", "parent", tabelle.koerper()});
  int summe = 0;
  // grid bbox returns x, y, width and height; index 2 is the width. The three widths must add up
  // to the grid's width, with no gap and no overhang.
  for (int i = 0; i < 3; ++i) summe += tk::rufen_als<std::vector<int>>({"grid", "bbox", gitter, i, 0}).at(2);
  EXPECT_EQ(summe, tk::rufen_als<int>({"winfo", "width", gitter}));
  // The right-aligned number ends one margin inside its column's right edge.
  const auto box = tk::rufen_als<std::vector<int>>({"grid", "bbox", gitter, 1, 0});
  // The tag z0 picks the items of the first row, which include its background or lines as well as
  // its texts, so the loop filters by type and content.
  const auto posten = tk::als_liste(tk::rufen({tabelle.koerper(), "find", "withtag", "z0"}));
  bool gefunden = false;
  for (const auto& p : posten) {
    if (tk::rufen({tabelle.koerper(), "type", p}) != "text" || tk::rufen({tabelle.koerper(), "itemcget", p, "-text"}) != "12")
      continue;
    gefunden = true;
    const int x = static_cast<int>(tk::rufen_als<std::vector<double>>({tabelle.koerper(), "coords", p}).at(0));
    // The text's x coordinate is its right edge. The column's edge comes from the grid and the
    // text's from the canvas, so this relies on both counting from the same left border.
    EXPECT_EQ(x, box.at(0) + box.at(2) - at::abstand("zelle_waagerecht"));
  }
  // Without this the test would pass if the loop found no matching item at all.
  EXPECT_TRUE(gefunden);
}

// Too narrow for all: a column whose cells show whole keeps its widest cell, the long
// name gives way with "…"; two columns stand one margin apart, so a text fits a room
// of its width and one margin beside a number column.
TEST_F(Bausteine, TabelleGanzeSpalteUndEinRandZwischenSpalten) {
  const std::string rahmen = at::neuer_pfad(".");
  tk::rufen({"frame", rahmen, "-width", 320, "-height", 200});
  tk::rufen({"pack", "propagate", rahmen, 0});
  tk::rufen({"pack", rahmen, "-anchor", "w"});
  at::Spalte name("Build"), bilanz("Bilanz"), tag("Tag");
  name.minbreite = bilanz.minbreite = 100;
  tag.typ = "zahl";
  // Marks the column whose cells may not be shortened. The missing width then has to come from the
  // name column, although both have the same minimum.
  bilanz.ganz = true;
  const std::string lang = "Embrace the Mace and the Long Winter Campaign", wenig = "zu wenige Durchgänge";
  at::Tabelle tabelle(rahmen, {name, bilanz, tag},
                      {{at::Zelle::text_zelle(lang), at::Zelle::text_zelle(wenig), at::Zelle::zahl(12)}});
  tk::rufen({"pack", tabelle.pfad(), "-fill", "x"});
  tk::rufen({"update"});
  std::vector<std::string> gezeigt;
  for (const auto& s : at::texte(tabelle.koerper())) gezeigt.push_back(s.text);
  // The indexes below stand for the columns from left to right, so there must be exactly one text
  // per column.
  ASSERT_EQ(gezeigt.size(), 3u);
  EXPECT_TRUE(gezeigt[0].starts_with("Embrace") && gezeigt[0].ends_with("\u2026")) << gezeigt[0];
  EXPECT_EQ(gezeigt[1], wenig);
  EXPECT_EQ(gezeigt[2], "12");
  const std::string gitter = tk::rufen({"winfo", "parent", tabelle.koerper()});
  const int innen = at::abstand("zelle_waagerecht");
  const int breite = tk::rufen_als<std::vector<int>>({"grid", "bbox", gitter, 1, 0}).at(2);
  const int text = tk::rufen_als<int>({"font", "measure", at::schrift("tabellenzelle").name, wenig});
  // The text's width plus one margin, not two; 100 is the column's minimum and applies if the text
  // needs less.
  EXPECT_EQ(breite, std::max(100, text + innen));
}

TEST_F(Bausteine, SchalterReglerBalkenKachelUndPunkt) {
  // The lists record what the callbacks report, so a missing or surplus call shows up as a wrong
  // list. They are declared before the widgets and outlive them.
  std::vector<bool> schalter;
  at::Schalterzeile zeile(".", "Schalter", false, {}, [&](bool an) { schalter.push_back(an); });
  std::vector<double> regler;
  at::Reglerzeile regel(".", "Regler", 50, 0, 100, " %", 0, {}, [&](double w) { regler.push_back(w); });
  at::Balken balken(".", 0.5);
  at::Kennzahl kachel(".", "Siege", "1");
  at::Statuspunkt punkt(".", "Status", "gut");
  at::Trenner trenner(".", false, 1, {"-background", "#ff0000", "-height", 3});
  // A card without a title has no header and therefore no action button, even though an action
  // text is given. An empty title, as in the next card, still creates the header.
  at::Karte ohne(".", std::nullopt, "Aktion");
  at::Karte leer(".", "");
  for (const auto& w : {zeile.pfad(), regel.pfad(), balken.pfad(), kachel.pfad(), punkt.pfad(), trenner.pfad()})
    zeigen(w);

  tk::rufen({"event", "generate", zeile.text_label(), "<ButtonRelease-1>"});
  zeile.sperren();
  tk::rufen({"event", "generate", zeile.text_label(), "<ButtonRelease-1>"});
  zeile.umschalten();
  zeile.setzen(false);
  // One entry for five actions: the first click reports true, the click and the toggle after
  // locking do nothing, and setzen(false) changes the state in spite of the lock but without a
  // report.
  EXPECT_EQ(schalter, std::vector<bool>{true});
  EXPECT_FALSE(zeile.an());
  EXPECT_EQ(tk::rufen({zeile.text_label(), "cget", "-foreground"}), at::farbe("tinte_tot"));
  zeile.erklaerung_setzen("ohne Erklaerung");  // no second line appears
  EXPECT_TRUE(zeile.erklaerung_label().empty());

  // Creating the slider with a start value of 50 must not call the callback, or opening a page
  // would look like a change by the user.
  EXPECT_TRUE(regler.empty());
  EXPECT_EQ(tk::rufen({regel.wertlabel(), "cget", "-text"}), "50 %");
  // Called with false as the second argument, setzen passes the new value on to the callback.
  regel.setzen(40, false);
  EXPECT_EQ(regler, std::vector<double>{40.0});
  // 140 lies above the range and is held at the upper limit of 100.
  regel.setzen(140);
  EXPECT_EQ(regel.wert(), 100.0);

  // Shares are held between 0 and 1: -1.0 gives 0 and 1.7 gives 1. A missing share, set
  // afterwards, counts as 0.
  for (auto [anteil, erwartet] : {std::pair{-1.0, 0.0}, {0.0, 0.0}, {1.7, 1.0}, {0.25, 0.25}}) {
    balken.setzen(anteil);
    EXPECT_EQ(balken.anteil(), erwartet);
  }
  balken.setzen(std::nullopt);
  EXPECT_EQ(balken.anteil(), 0.0);

  struct Fall {
    const char* wert;
    std::string schrift;
  };
  // The tile picks one of three font sizes by its value: the short number gets the full size, the
  // phrase the middle one and ten digits the small one.
  for (const auto& f : {Fall{"1\u202F871", at::schrift("kachelzahl").name}, Fall{"6 von 10", "qv_kachelzahl_mittel"},
                        Fall{"1234567890", "qv_kachelzahl_klein"}}) {
    kachel.setzen(f.wert);
    EXPECT_EQ(tk::rufen({kachel.wert_label(), "cget", "-font"}), f.schrift) << f.wert;
  }
  // A missing value leaves the number as it is and changes only the extra text.
  kachel.setzen(std::nullopt, "nur Zusatz");
  EXPECT_EQ(tk::rufen({kachel.wert_label(), "cget", "-text"}), "1234567890");
  tk::rufen({"update"});
  EXPECT_EQ(tk::rufen({"winfo", "height", kachel.pfad()}), "104");


  punkt.setzen({}, "ok");
  EXPECT_EQ(tk::rufen({punkt.punkt(), "cget", "-foreground"}), at::farbe("tinte_matt"));
  // The caller's background is overridden by the line colour, while the height is taken over.
  // Appearance stays with the theme and measures with the caller.
  EXPECT_EQ(tk::rufen({trenner.pfad(), "cget", "-background"}), at::farbe("linie"));
  EXPECT_EQ(tk::rufen({trenner.pfad(), "cget", "-height"}), "3");
  EXPECT_TRUE(ohne.kopfzeile().empty());
  EXPECT_FALSE(ohne.nebenaktion_knopf());
  EXPECT_FALSE(leer.kopfzeile().empty());
}

TEST_F(Bausteine, KopfLeerzustandUndTextknopf) {
  // Two words of 60 letters: the caption can break between them but not inside, so it has to wrap
  // once the window becomes narrower.
  at::Ansichtskopf kopf(".", "Titel", std::string(60, 'x') + " " + std::string(60, 'y'), "Aktion", [] {});
  at::Zweitknopf rechts(kopf.pfad(), "Rechts");
  kopf.rechts_anhaengen(rechts.pfad());
  zeigen(kopf);
  // Shrinking after the header is built checks that the wrap width is worked out again on a resize
  // and not just once at creation.
  tk::rufen({"wm", "geometry", ".", "500x400"});
  tk::rufen({"update"});
  // The appended widget keeps its width; the caption wraps to what is left.
  EXPECT_EQ(tk::rufen({"winfo", "width", rechts.pfad()}), tk::rufen({"winfo", "reqwidth", rechts.pfad()}));
  EXPECT_GT(tk::rufen_als<int>({kopf.beischrift_label(), "cget", "-wraplength"}), 40);
  EXPECT_TRUE(at::abgeschnittene_texte(kopf.pfad()).empty());
  // Needed for the count further down: the button appended here is a Zweitknopf too and would
  // raise the expected 1.
  tk::rufen({"destroy", kopf.pfad()});

  const std::string leer = at::leer_zustand(".", "Nichts da", "Tu etwas", "\u00B7", "Los", [] {});
  zeigen(leer);
  const auto kinder = tk::als_liste(tk::rufen({"winfo", "children", leer}));
  // Tk lists the children in creation order: symbol, title, hint, button. The indexes below depend
  // on all four being there.
  ASSERT_EQ(kinder.size(), 4u);
  EXPECT_EQ(tk::rufen({kinder[0], "cget", "-text"}), "\u00B7");
  EXPECT_EQ(tk::rufen({kinder[1], "cget", "-text"}), "Nichts da");
  EXPECT_EQ(tk::rufen({kinder[2], "cget", "-text"}), "Tu etwas");
  EXPECT_EQ(tk::rufen({"winfo", "class", kinder[3]}), "Zweitknopf");
  EXPECT_EQ(at::anzahl_klasse(".", "Zweitknopf"), 1);

  // A caller's label options on a block are ignored, its frame options still taken.
  at::Karte karte(".", "Karte", "", {}, {"-font", "TkFixedFont", "-foreground", "red", "-height", 77});
  zeigen(karte.pfad());
  EXPECT_EQ(tk::rufen({karte.pfad(), "cget", "-height"}), "77");
  tk::rufen({"destroy", karte.pfad()});

  at::Textknopf text(".", "Alle ansehen", [] {});
  zeigen(text);
  const int gemessen = tk::rufen_als<int>({"font", "measure", at::schrift("knopf").name, "Alle ansehen"});
  // The button asks for exactly the width of its text plus 16 pixels, so it follows the font and
  // the wording.
  EXPECT_EQ(tk::rufen_als<int>({"winfo", "reqwidth", text.pfad()}), gemessen + 16);
  tk::rufen({"event", "generate", text.label(), "<Enter>"});
  // Hovering swaps the label's font for an underlined one, so the underline is read from whichever
  // font the label names now. Leaving has to bring back the original font name.
  EXPECT_EQ(tk::rufen({"font", "configure", tk::rufen({text.label(), "cget", "-font"}), "-underline"}), "1");
  tk::rufen({"event", "generate", text.label(), "<Leave>"});
  EXPECT_EQ(tk::rufen({text.label(), "cget", "-font"}), at::schrift("knopf").name);
}

TEST_F(Bausteine, KnopfReagiertAufTastenUndNichtGesperrt) {
  int geklickt = 0;
  at::Hauptknopf knopf(".", "Los", [&] { ++geklickt; });
  zeigen(knopf);
  // Key events go to the widget with the focus. With -force the window takes it even if the
  // application doesn't hold it at that moment.
  tk::rufen({"focus", "-force", knopf.pfad()});
  tk::rufen({"update"});
  tk::rufen({"event", "generate", knopf.pfad(), "<KeyPress-Return>"});
  EXPECT_EQ(geklickt, 1);
  // The face (the canvas under the label) carries the focus ring and the fill.
  std::string flaeche;
  for (const auto& k : tk::als_liste(tk::rufen({"winfo", "children", knopf.pfad()})))
    if (tk::rufen({"winfo", "class", k}) == "Canvas") flaeche = k;
  ASSERT_FALSE(flaeche.empty());
  // Asks the canvas itself for the value; with the tag all, Tk answers for the first item that has
  // it.
  const auto form = [&](const char* option) { return tk::rufen({flaeche, "itemcget", "all", option}); };
  EXPECT_EQ(form("-outline"), at::farbe("kerze"));
  EXPECT_EQ(form("-width"), "2.0");
  knopf.sperren(true, "Gesperrt");
  tk::rufen({"event", "generate", knopf.pfad(), "<KeyPress-Return>"});
  // The lock has to stop both ways in, the key and the direct call, so the count stays at 1.
  knopf.ausloesen();
  EXPECT_EQ(geklickt, 1);
  EXPECT_EQ(form("-fill"), at::farbe("achse"));
  EXPECT_EQ(knopf.text(), "Gesperrt");
}

// Takes the picture of a window that another one covers completely, then asks for pictures that
// can't be taken.
TEST_F(Bausteine, FotoEinesVerdecktenFenstersUndEinesOhneGroesse) {
  tk::rufen({"toplevel", ".f", "-background", "#00ff00", "-width", 200, "-height", 150});
  tk::rufen({"wm", "geometry", ".f", "200x150+10+10"});
  tk::rufen({"update"});
  // Same place and size as the green window and opened later, so it lies on top. A picture taken
  // from the screen would come out red.
  tk::rufen({"toplevel", ".deckel", "-background", "#ff0000", "-width", 200, "-height", 150});
  tk::rufen({"wm", "geometry", ".deckel", "200x150+10+10"});
  tk::rufen({"update"});
  const auto ziel = test::wurzel() / "fotos" / "f.png";
  ASSERT_TRUE(at::bildschirmfoto(".f", ziel));
  const cv::Mat bild = qv::bildcodec::lesen(ziel.string());
  ASSERT_FALSE(bild.empty());
  // OpenCV takes row before column, so this is the centre of the 200 by 150 window. Its colours
  // run blue, green, red, and pure green reads the same in either order.
  EXPECT_EQ(bild.at<cv::Vec3b>(75, 100), cv::Vec3b(0, 255, 0));

  tk::rufen({"wm", "withdraw", ".f"});
  const auto nichts = test::wurzel() / "fotos" / "weg.png";
  // A withdrawn window gives false and leaves no file behind. An unknown window path gives false
  // as well and doesn't throw.
  EXPECT_FALSE(at::bildschirmfoto(".f", nichts));
  EXPECT_FALSE(std::filesystem::exists(nichts));
  EXPECT_FALSE(at::bildschirmfoto(".gibt_es_nicht", nichts));
}

// ---- room on screen: a title beside its tags, a long word in a narrow tile, a panel
// below the visible part of a scrolling area, a scroll bar that comes and goes

int zahl(const tk::Worte& w) { return tk::rufen_als<int>(w); }

// Whether the widget is on show with its whole width inside its parent (the packer
// unmaps a slave it has no room for).
bool ganz_drin(const std::string& w) {
  // Whether it is mapped is asked first. After that the right edge must lie inside the parent, and
  // the width must reach what the widget asks for, since a squeezed label would otherwise pass.
  return zahl({"winfo", "ismapped", w}) == 1 &&
         zahl({"winfo", "x", w}) + zahl({"winfo", "width", w}) <= zahl({"winfo", "width", tk::rufen({"winfo", "parent", w})}) &&
         zahl({"winfo", "width", w}) >= zahl({"winfo", "reqwidth", w});
}

// The title gives way and the tags don't: in rows of 900, 420 and 260 pixels, all three tags must
// show whole.
TEST_F(Bausteine, TitelWeichtSeinenMarkenMitAuslassung) {
  struct Fall {
    int breite;
    std::string titel;
    bool gekuerzt;
  };
  const std::string lang = "Silbermond mit Frostschild und Kettenblitz, aber mit H\u00e4mmern";
  const Fall faelle[] = {{900, lang, false}, {420, lang, true}, {420, "Bomba", false}, {260, lang, true}};
  for (const auto& f : faelle) {
    const std::string zeile = at::neuer_pfad(".");
    tk::rufen({"frame", zeile, "-width", f.breite, "-height", 30});
    // Keeps the row at the width of the case, so the title can't make room for itself by
    // stretching it.
    tk::rufen({"pack", "propagate", zeile, 0});
    tk::rufen({"pack", zeile, "-anchor", "w"});
    // Packed first but left empty. Its text is set once the tags have been laid out, so their
    // widths are known when the title's room is worked out.
    const std::string titel = at::beschriftung(zeile, "", "kartenueberschrift", "tinte");
    tk::rufen({"pack", titel, "-side", "left"});
    at::Marke eigen(zeile, "EIGEN"), paket(zeile, "Hexe"), aktiv(zeile, "AKTIV", std::string("kerze"));
    for (const auto* m : {&eigen, &paket}) tk::rufen({"pack", m->pfad(), "-side", "left", "-padx", tk::Wort::liste({8, 0})});
    tk::rufen({"pack", aktiv.pfad(), "-side", "right"});
    tk::rufen({"update"});
    at::einpassen_neben(titel, f.titel);
    tk::rufen({"update"});
    const std::string gezeigt = tk::rufen({titel, "cget", "-text"});
    EXPECT_EQ(gezeigt.ends_with("\u2026"), f.gekuerzt) << f.breite << ": " << gezeigt;
    // The ellipsis alone proves little, so a title that was not cut must also match the whole
    // text.
    if (!f.gekuerzt) {
      EXPECT_EQ(gezeigt, f.titel);
    }
    for (const auto& w : {titel, eigen.pfad(), paket.pfad(), aktiv.pfad()})
      EXPECT_TRUE(ganz_drin(w)) << f.breite << " " << w << " x " << tk::rufen({"winfo", "x", w}) << " w "
                                << tk::rufen({"winfo", "width", w}) << " req " << tk::rufen({"winfo", "reqwidth", w});
    tk::rufen({"destroy", zeile});
  }
}

// What a check reads off a fitted line: right is the whole text where it has room and the
// text cut to the room where it has not; a line cut with room to spare, or left whole
// without room, is wrong.
TEST_F(Bausteine, EinpassungUrteiltNachDemPlatzDerZeile) {
  const std::string zeile = "67 % (29 von 43) gewonnen, bester Tag 17";
  struct Fall {
    int breite;
    std::optional<std::string> gesetzt;  // a text put over the fitted one afterwards
    bool richtig, gekuerzt;
  };
  // The first two rows keep the fitted text and are right. Row three puts a cut text into 600
  // pixels, where the whole line would fit; row four puts the whole line into 120 pixels, where it
  // doesn't. Both are wrong.
  const Fall faelle[] = {{600, std::nullopt, true, false},
                         {120, std::nullopt, true, true},
                         {600, "67 % (29 von 43) gewonnen, bester\u2026", false, true},
                         {120, zeile, false, false}};
  for (const auto& f : faelle) {
    const std::string rahmen = at::neuer_pfad(".");
    tk::rufen({"frame", rahmen, "-width", f.breite, "-height", 30});
    tk::rufen({"pack", "propagate", rahmen, 0});
    tk::rufen({"pack", rahmen, "-anchor", "w"});
    const std::string label = at::beschriftung(rahmen, "", "erklaertext", "tinte_matt", {"-anchor", "w"});
    tk::rufen({"pack", label, "-fill", "x"});
    // Called before the row has been laid out. The fit has to be in place after the update, when
    // the label has its real width.
    at::einpassen(label, zeile);
    tk::rufen({"update"});
    if (f.gesetzt) tk::rufen({label, "configure", "-text", *f.gesetzt});
    const auto e = at::einpassung(label, zeile);
    EXPECT_EQ(e.richtig, f.richtig) << f.breite << ": " << e.gezeigt;
    EXPECT_EQ(e.gekuerzt, f.gekuerzt) << f.breite << ": " << e.gezeigt;
    // The need is measured from the full line and not from the text on show, so it exceeds the
    // room in both 120 pixel rows, cut or not.
    EXPECT_EQ(e.noetig > e.platz, f.breite == 120) << e.noetig << " / " << e.platz;
    tk::rufen({"destroy", rahmen});
  }
}

// The room a widget shows is read off the window itself: cut by its parent's edge, by a
// sibling stacked over it, gone when its left edge is outside; another program's window
// over the whole window takes nothing of it.
TEST_F(Bausteine, SichtbareBreiteAusDerGeometrieDesFensters) {
  const std::string rahmen = at::neuer_pfad(".");
  tk::rufen({"frame", rahmen, "-width", 400, "-height", 100});
  tk::rufen({"place", rahmen, "-x", 10, "-y", 10});
  const auto label = [&](int x, int y, int breite) {
    const std::string l = at::neuer_pfad(rahmen);
    tk::rufen({"label", l, "-text", "Ein Text"});
    tk::rufen({"place", l, "-x", x, "-y", y, "-width", breite, "-height", 20});
    return l;
  };
  // In a frame 400 wide, the first label shows all of its 200 pixels. The second starts at 300 and
  // keeps 100. The third starts at -10 and counts as not visible, although part of it lies inside.
  const std::string ganz = label(20, 5, 200), am_rand = label(300, 5, 200), links_draussen = label(-10, 75, 100);
  const std::string unterm_nachbarn = label(20, 40, 200);
  const std::string nachbar = at::neuer_pfad(rahmen);  // created later: stacked above
  tk::rufen({"frame", nachbar, "-width", 50, "-height", 20});
  tk::rufen({"place", nachbar, "-x", 150, "-y", 40});
  tk::rufen({"update"});
  const auto messen = [&] {
    return std::vector<std::optional<int>>{at::sichtbare_breite(ganz), at::sichtbare_breite(am_rand),
                                           at::sichtbare_breite(links_draussen), at::sichtbare_breite(unterm_nachbarn)};
  };
  // The fourth label runs from 20 to 220 and is covered from 150 to 200. 130 pixels count, from
  // its left edge to the neighbour; the 20 that reappear behind it don't.
  const std::vector<std::optional<int>> soll{200, 100, std::nullopt, 130};
  EXPECT_EQ(messen(), soll);

  // This window is as large as the main window and belongs to another program. The results must
  // stay the same, since they come from the widgets' own geometry.
  test::FakeSpielfenster fremd({.bild = test::quellbaum() / "data/paket_vorlagen/de/Witch.png", .breite = 900,
                                .hoehe = 700});
  tk::rufen({"update"});
  EXPECT_EQ(messen(), soll);
}

TEST_F(Bausteine, LangesWortVerkleinertDieSchriftStattZuTrennen) {
  const std::string grund = at::schrift("marke").name;
  const auto breitestes = [](const std::string& font, const std::string& wort) { return zahl({"font", "measure", font, wort}); };
  const auto schriften = at::schriftgroessen(grund, 9);
  ASSERT_EQ(schriften.front(), grund);
  // The sign is dropped because Tk reports pixel sizes as negative numbers.
  EXPECT_EQ(std::abs(zahl({"font", "configure", schriften.back(), "-size"})), 9);
  // Fits already: the font stays.
  EXPECT_EQ(at::stufe_fuer_worte(schriften, "Eis Dorn", 100), 0u);
  // One word too wide: a smaller size of the same font in which it fits.
  const std::string wort = "ENCOUNTERMASTER";
  // Six pixels less than the word needs in the base font, so the first size is ruled out.
  const int platz = breitestes(grund, wort) - 6;
  // The word in front shows that the widest single word decides and not the whole line, which may
  // still break at the space.
  const std::string kleiner = schriften[at::stufe_fuer_worte(schriften, "THE " + wort, platz)];
  EXPECT_NE(kleiner, grund);
  EXPECT_LE(breitestes(kleiner, wort), platz);
  EXPECT_EQ(tk::rufen({"font", "configure", kleiner, "-family"}), tk::rufen({"font", "configure", grund, "-family"}));
  // Words end at line breaks too; the least size is kept even where it is not enough.
  EXPECT_EQ(at::stufe_fuer_worte(schriften, "Platz-\n" + wort, 10), schriften.size() - 1);
}

// Every font loaded sorts all installed faces: a text that fits in a size loads none
// below it, and a word too wide loads the sizes down to the first that holds it.
TEST_F(Bausteine, KleinereSchriftNurWennDerTextSieBraucht) {
  // A name of its own keeps the font roles used elsewhere out of the count, so no smaller size
  // exists when the test begins.
  tk::schrift_anlegen("qv_leiterprobe", "Liberation Sans", 14, true);
  // The trailing underscore leaves out the base font itself and finds just the sizes derived from
  // it. Tk promises no order for the names, so they are sorted.
  const auto geladen = [] {
    std::vector<std::string> aus;
    for (const auto& n : tk::als_liste(tk::rufen({"font", "names"})))
      if (n.starts_with("qv_leiterprobe_")) aus.push_back(n);
    std::ranges::sort(aus);
    return aus;
  };
  const auto schriften = at::schriftgroessen("qv_leiterprobe", 9);
  // 14 down to 9 are six sizes. The list holds their names; the fonts behind them are not created
  // yet, as the empty list further down shows.
  ASSERT_EQ(schriften.size(), 6u);
  EXPECT_EQ(at::stufe_fuer_worte(schriften, "Eis Dorn", 200), 0u);
  at::in_zeilen_einpassen(at::beschriftung(".", "Eis Dorn", "text", "tinte"), "Eis Dorn", "qv_leiterprobe", 2, 9);
  EXPECT_EQ(geladen(), std::vector<std::string>{});
  const std::string wort = "ENCOUNTERMASTER";
  const int platz = zahl({"font", "measure", "qv_leiterprobe", wort}) - 4;
  const std::size_t stufe = at::stufe_fuer_worte(schriften, wort, platz);
  // The chosen size must lie strictly between the first and the last, otherwise the test couldn't
  // show that smaller ones stay unloaded.
  ASSERT_GT(stufe, 0u);
  ASSERT_LT(stufe, schriften.size() - 1);
  EXPECT_LE(zahl({"font", "measure", schriften[stufe], wort}), platz);
  std::vector<std::string> bis_dahin;
  // Starts at 1 because entry 0 is the base font, which existed from the beginning.
  for (std::size_t i = 1; i <= stufe; ++i) bis_dahin.push_back(schriften[i]);
  std::ranges::sort(bis_dahin);
  EXPECT_EQ(geladen(), bis_dahin);
}

// Shrinking comes before cutting: a name that ends in an ellipsis is already set in a smaller
// font. A long identifier without spaces gets line breaks put in.
TEST_F(Bausteine, KachelnameInZweiZeilenKleinerOderGekuerzt) {
  struct Fall {
    std::string name;
    bool kleiner, gekuerzt;
  };
  const Fall faelle[] = {
      {"Elfenstab", false, false},
      {"Elfenstab der ewigen D\u00e4mmerung", true, false},
      {"Elfenstab der ewigen D\u00e4mmerung und des langen Winters am Ende der Welt", true, true},
      // Raw identifiers of objects the item list lacks: one word each, 29 and 50 characters.
      {"obj_ReliquaryOfTheEastAndWest", true, false},
      {"obj_ReliquaryOfTheEastAndWestAndTheLongWinterNorth", true, true},
      {"reliquaryoftheeastandwestandthelongwinternorthxyzq", true, true},
  };
  const std::string grund = at::schrift("marke").name;
  for (const auto& f : faelle) {
    // The wrap width is the room the name is fitted to, so the label must have it before the
    // fitting call.
    const std::string l = at::beschriftung(".", "", "marke", "tinte", {"-wraplength", 100});
    at::in_zeilen_einpassen(l, f.name, grund, 2, 9);
    const std::string font = tk::rufen({l, "cget", "-font"}), text = tk::rufen({l, "cget", "-text"});
    EXPECT_EQ(font != grund, f.kleiner) << f.name << ": " << font;
    EXPECT_EQ(text.ends_with("\u2026"), f.gekuerzt) << text;
    // What shows is the name's start, broken only where its words or parts meet: no
    // word wider than the line, which the label would split at any letter.
    std::string ohne_umbruch = text.ends_with("\u2026") ? text.substr(0, text.size() - 3) : text;
    // The breaks put into long identifiers are taken out again before comparing, since the names
    // themselves contain none. The three bytes cut off above are the ellipsis in UTF-8.
    std::erase(ohne_umbruch, '\n');
    EXPECT_TRUE(f.name.starts_with(ohne_umbruch)) << text;
    for (const auto& wort : std::views::split(text, ' '))
      for (const auto& teil : std::views::split(std::string_view(wort.begin(), wort.end()), '\n'))
        EXPECT_LE(zahl({"font", "measure", font, std::string(teil.begin(), teil.end())}), 100) << text;
    if (!f.gekuerzt) {
      EXPECT_EQ(ohne_umbruch, f.name);
    }
    const int zeile = zahl({"font", "metrics", font, "-linespace"});
    // Two lines of the font actually used. A third line would show in the requested height even if
    // the text itself looked right.
    EXPECT_LE(zahl({"winfo", "reqheight", l}), 2 * zeile) << f.name;
    tk::rufen({"destroy", l});
  }
}

TEST_F(Bausteine, PanelUnterDerSichtWirdGezeigtUndDieBreiteBleibt) {
  tk::rufen({"wm", "geometry", ".", "400x300"});
  at::Rollbereich bereich(".");
  tk::rufen({"pack", bereich.pfad(), "-fill", "both", "-expand", 1});
  // Reserves room for the scroll bar from the start, so the content doesn't become narrower when
  // the bar appears.
  at::leistenplatz_halten(bereich.pfad());
  const std::string oben = at::neuer_pfad(bereich.inhalt());
  tk::rufen({"frame", oben, "-height", 200});
  tk::rufen({"pack", oben, "-fill", "x"});
  tk::rufen({"update"});
  // Measured while 200 pixels of content fit into 300 and no bar is needed; it is the value to
  // compare with once the bar has come.
  const int breite_ohne = zahl({"winfo", "width", bereich.inhalt()});
  // The panel opens below the 300 px that show: the area scrolls to it, and the bar
  // that comes takes the room kept for it, not the content's.
  const std::string panel = at::neuer_pfad(bereich.inhalt());
  tk::rufen({"frame", panel, "-height", 400});
  tk::rufen({"pack", panel, "-fill", "x"});
  const std::string feld = at::neuer_pfad(panel);
  tk::rufen({"entry", feld});
  // 360 inside a panel that starts at 200 puts the field at 560, well below the visible 300.
  tk::rufen({"place", feld, "-x", 0, "-y", 360});
  // Called right after the panel is packed, with no update in between, so the call has to cope
  // with a layout that is still pending.
  at::in_sicht_bringen(feld);
  tk::rufen({"update"});
  // Both positions are screen coordinates. Their difference is where the field stands in the
  // visible part, whatever the scroll position.
  const int feld_y = zahl({"winfo", "rooty", feld}) - zahl({"winfo", "rooty", bereich.pfad()});
  EXPECT_GE(feld_y, 0);
  EXPECT_LE(feld_y + zahl({"winfo", "height", feld}), 300);
  EXPECT_EQ(zahl({"winfo", "width", bereich.inhalt()}), breite_ohne);
  // Back at the top, a widget in view leaves the area where it is.
  const std::string lage = tk::rufen({tk::rufen({"winfo", "parent", bereich.inhalt()}), "yview"});
  // The field is already in view, so a second call must not move the area.
  at::in_sicht_bringen(feld);
  EXPECT_EQ(tk::rufen({tk::rufen({"winfo", "parent", bereich.inhalt()}), "yview"}), lage);
}

// A view built and hidden again before its first layout: its scroll area's canvas is
// never laid out. The content still takes the area's width, never the width it asks
// for: content that asks for the width it was given (a table) would otherwise feed its
// own size back into itself, and with a lag that never settles. Shown, it fills the area.
TEST_F(Bausteine, RollinhaltNimmtDieBreiteDesBereichsAuchVorDemErstenAuslegen) {
  const std::string ansicht = at::neuer_pfad(".");
  // Created but not packed, so everything built inside it stays hidden at first.
  tk::rufen({"frame", ansicht});
  at::Rollbereich bereich(ansicht);
  tk::rufen({"pack", bereich.pfad(), "-fill", "both", "-expand", 1});
  at::Karte karte(bereich.inhalt(), std::string("Verlauf"));
  tk::rufen({"pack", karte.pfad(), "-fill", "x", "-padx", 32});
  std::vector<at::Tabellenzeile> zeilen;
  for (int i = 0; i < 2; ++i) zeilen.push_back({at::Zelle::text_zelle("20.07."), at::Zelle::zahl(10 + i)});
  at::Tabelle tabelle(karte.inhalt(), {at::Spalte("Datum"), at::Spalte("Tag")}, zeilen);
  tk::rufen({"pack", tabelle.pfad(), "-fill", "x"});
  const std::string leinwand = tk::rufen({"winfo", "parent", bereich.inhalt()});
  // Handles events until none are left or twenty seconds have passed. A plain update would not
  // return if the layout kept triggering itself; here that becomes a failed check.
  const auto zur_ruhe = [] { return tk::abarbeiten(std::chrono::steady_clock::now() + std::chrono::seconds(20)); };

  ASSERT_TRUE(zur_ruhe()) << "the hidden view keeps laying itself out";
  // Even while hidden, the content takes the width of the canvas around it and not the width that
  // the card and its table ask for.
  EXPECT_EQ(zahl({"winfo", "width", bereich.inhalt()}), zahl({"winfo", "width", leinwand}));

  tk::rufen({"pack", ansicht, "-fill", "both", "-expand", 1});
  ASSERT_TRUE(zur_ruhe()) << "the shown view keeps laying itself out";
  EXPECT_EQ(zahl({"winfo", "width", bereich.inhalt()}), zahl({"winfo", "width", leinwand}));
  // Equal widths alone would also hold if both had stayed tiny. In a window 900 wide, more than
  // 800 shows that the area was really laid out.
  EXPECT_GT(zahl({"winfo", "width", leinwand}), 800);
}

}  // namespace
}  // namespace qv
