// The theme's developer self-check: the formatting helpers in both languages,
// the palette, contrasts, spacings, sizes and radii against the design reference.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

#include <fmt/format.h>

#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/fensterlauf.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"

namespace qv::app_theme {
namespace {

// The design reference the tokens are checked against. holz_karte is the card
// colour every card, tile and table is drawn with.
constexpr Benannt REFERENZ_FARBEN[] = {
    {"holz_tief", "#150f0a"},  {"holz_karte", "#241a13"}, {"holz_erhoben", "#2b2018"}, {"linie", "#3a2c20"},
    {"achse", "#4d3b2c"},      {"tinte", "#f5e9d5"},      {"tinte_zweit", "#cbb794"},  {"tinte_matt", "#a89578"},
    {"kerze", "#e8b44a"},      {"sieg", "#9bdd8e"},       {"niederlage", "#e4695f"},   {"kern", "#7ec86a"},
    {"gut", "#cfd873"},        {"situativ", "#d9803f"},   {"auslassen", "#9a8873"},
};
// Numbers of their own, not references to MASSE: changing a size in one table alone makes
// masse_pruefen report a mismatch. Only names listed here are compared; balken_hoehe, for one,
// stands in MASSE alone.
constexpr Zahlwert REFERENZ_MASSE[] = {
    {"fenster_breite", 1180}, {"fenster_hoehe", 760},      {"fenster_min_breite", 980}, {"fenster_min_hoehe", 640},
    {"leiste_breite", 208},   {"leisteneintrag_hoehe", 42}, {"leiste_balken", 3},       {"kachel_hoehe", 104},
    {"tabellenzeile", 34},    {"tabellenkopf", 30},        {"schalterzeile", 44},       {"schalter_breite", 44},
    {"schalter_hoehe", 22},   {"knopf_hoehe", 36},         {"knopf_hoehe_klein", 30},   {"regler_schiene", 4},
    {"regler_griff", 14},     {"flyout_breite", 460},      {"rueckblick_breite", 520},  {"fokusring", 2},
};
// The comparison walks this table, so a radius added to RADIEN is checked only once it is entered
// here too.
constexpr Zahlwert REFERENZ_RADIEN[] = {
    {"karte", 8}, {"knopf", 6}, {"eingabe", 6}, {"marke", 4}, {"balken", 2}, {"videzar_zeile", 6},
};
// Palette names, resolved through farbe in kontraste_pruefen; a name missing from FARBEN throws
// there and is not counted as a failed check.
constexpr std::string_view TEXTFARBEN[] = {"tinte", "kerze", "tinte_zweit", "tinte_matt", "sieg",
                                           "niederlage", "kern", "gut", "situativ", "auslassen"};
// The WCAG level AA ratio for text of normal size; a colour that reaches it exactly passes.
constexpr double MINDESTKONTRAST = 4.5;
// The showcase is as wide as the main window and high enough for all its blocks.
constexpr int SCHAUFENSTER_HOEHE = 1010;

using Pruefer = pruefrahmen::Pruefung;

// One helper call with the text expected from it in German and in English.
struct Fall {
  std::string name;
  // A call to be made later, not a finished text: helfer_pruefen runs it twice, once after each
  // language switch, and the helper must see the language active at that moment.
  std::function<std::string()> aufruf;
  std::string de, en;
};

// Builds the table of cases. The expected texts are fixed here and do not depend on the active
// language, so the table may be built under either one.
std::vector<Fall> faelle() {
  // In the German texts ns separates the thousands and stands before the percent sign; the English
  // ones use a comma and no space. l is expected for a missing number in both languages.
  const std::string ns(SCHMALES_LEERZEICHEN), l(LEERWERT);
  const std::string wenig_de = "zu wenige Durchgänge", wenig_en = "too few runs";
  // The first cases cover the three forms of a rate: 1 of 2 is too few, 3 of 5 is a bare count, 9
  // of 20 is a percentage with its count (9 / 20 = 45%). Among the durations, 125 is 2 * 60 + 5,
  // and 5000 is 1 h 23 min with the remaining 20 s dropped.
  return {
      {"zahl_darstellen(0, 0)", [] { return zahl_darstellen(0, 0); }, wenig_de, wenig_en},
      {"zahl_darstellen(1, 2)", [] { return zahl_darstellen(1, 2); }, wenig_de, wenig_en},
      {"zahl_darstellen(3, 5)", [] { return zahl_darstellen(3, 5); }, "3 von 5", "3 of 5"},
      {"zahl_darstellen(6, 10)", [] { return zahl_darstellen(6, 10); }, "6 von 10", "6 of 10"},
      {"zahl_darstellen(9, 20)", [] { return zahl_darstellen(9, 20); }, "45" + ns + "% (9 von 20)", "45% (9 of 20)"},
      {"zahl_darstellen(None, 10)", [] { return zahl_darstellen(std::nullopt, 10); }, wenig_de, wenig_en},
      {"TEXT_ZU_WENIG", [] { return text_zu_wenig(); }, wenig_de, wenig_en},
      {"zahl(1871)", [] { return zahl(1871); }, "1" + ns + "871", "1,871"},
      {"zahl(1234.5, 1)", [] { return zahl(1234.5, 1); }, "1" + ns + "234,5", "1,234.5"},
      {"zahl(0.7, 1, ' s')", [] { return zahl(0.7, 1, " s"); }, "0,7 s", "0.7 s"},
      {"zahl(None)", [] { return zahl(nullptr); }, l, l},
      {"zahl_de(1871)", [] { return zahl_de(1871); }, "1" + ns + "871", "1,871"},
      {"datum lang", [] { return datum("2026-07-27"); }, "27.07.2026", "Jul 27, 2026"},
      {"datum kurz", [] { return datum("2026-07-27", false, true); }, "27.07.", "Jul 27"},
      {"datum mit Zeit", [] { return datum("2026-07-27T01:19:00", true); }, "27.07.2026 01:19",
       "Jul 27, 2026 01:19"},
      {"datum kurz mit Zeit", [] { return datum("2026-07-27T01:19:00", true, true); }, "27.07. 01:19",
       "Jul 27 01:19"},
      {"datum_de", [] { return datum_de("2026-07-27"); }, "27.07.2026", "Jul 27, 2026"},
      {"dauer(45)", [] { return dauer(45); }, "45 s", "45 s"},
      {"dauer(125)", [] { return dauer(125); }, "2 min 5 s", "2 min 5 s"},
      {"dauer(5000)", [] { return dauer(5000); }, "1 h 23 min", "1 h 23 min"},
      {"dauer_de(45)", [] { return dauer_de(45); }, "45 s", "45 s"},
      {"ergebnis_wort('sieg')", [] { return ergebnis_wort("sieg"); }, "Sieg", "Victory"},
      {"ergebnis_text('niederlage')", [] { return ergebnis_text("niederlage"); }, "\u2718 Niederlage",
       "\u2718 Defeat"},
      {"bewertung_wort('skip')", [] { return bewertung_wort("skip"); }, "Auslassen", "Skip"},
      {"tabelle.leer", [] { return sprache::t("tabelle.leer"); }, "Keine Einträge.", "No entries."},
  };
}

// Runs each case in both languages and records one check for it, which passes only when both texts
// match exactly. The try block sits inside the loop, so a helper that throws fails its own case
// and the rest still run. The language is left as the last case set it; the checks that follow
// choose their own.
void helfer_pruefen(Pruefer& p) {
  std::cout << "\nHelfer in beiden Sprachen:\n";
  for (const auto& f : faelle()) {
    std::string de, en;
    try {
      sprache::sprache_setzen("de");
      de = f.aufruf();
      sprache::sprache_setzen("en");
      en = f.aufruf();
    } catch (const std::exception& e) {
      // Overwrites both texts, also a German one that had already succeeded, so the case fails and
      // its line shows the error.
      de = en = std::string("Fehler: ") + e.what();
    }
    const bool ok = de == f.de && en == f.en;
    std::string zeile = fmt::format("{}: de='{}' en='{}'", f.name, de, en);
    if (!ok) zeile += fmt::format("  erwartet de='{}' en='{}'", f.de, f.en);
    p.pruefe(ok, zeile);
  }
}

// Signs, colours and yes/no answers must not change with the language: the same six calls are made
// under German and English and compared with each other and with a fixed value.
void sprachunabhaengig_pruefen(Pruefer& p) {
  std::cout << "\nSprachunabhaengige Antworten:\n";
  const auto antworten = [] {
    return std::vector<std::string>{ergebnis_zeichen("niederlage"), ergebnis_farbe("sieg"), bewertung_farbe("skip"),
                                    bewertung_farbe("good"),        ist_sieg("victory") ? "True" : "False",
                                    ist_niederlage("sieg") ? "True" : "False"};
  };
  sprache::sprache_setzen("de");
  const auto de = antworten();
  sprache::sprache_setzen("en");
  const auto en = antworten();
  // Same order as the calls in antworten and the labels in namen, since the loop below pairs all
  // three by index. A new entry has to go into each of them; a shorter list would be read past its
  // end.
  const std::vector<std::string> erwartet{"\u2718", farbe("sieg"), "#9a8873", "#cfd873", "True", "False"};
  const char* namen[] = {"ergebnis_zeichen('niederlage')", "ergebnis_farbe('sieg')", "bewertung_farbe('skip')",
                         "bewertung_farbe('good')",        "ist_sieg('victory')",    "ist_niederlage('sieg')"};
  for (std::size_t i = 0; i < erwartet.size(); ++i)
    p.pruefe(de[i] == en[i] && en[i] == erwartet[i], fmt::format("{}: de='{}' en='{}'", namen[i], de[i], en[i]));
  // English is still active from here to the end of the function, which the labels of these checks
  // rely on.
  p.pruefe(bewertung_farbe("skip") == "#9a8873", "bewertung_farbe('skip') auf Englisch: " + bewertung_farbe("skip"));
  p.pruefe(ist_zu_wenig(zahl_darstellen(1, 2)), "ist_zu_wenig(zahl_darstellen(1, 2)) auf Englisch");
  // The German wording must be recognised while English is active, so a text made before a
  // language switch still counts as too few.
  p.pruefe(ist_zu_wenig("zu wenige Durchgänge"), "ist_zu_wenig('zu wenige Durchgänge') auf Englisch");
  p.pruefe(!ist_zu_wenig("3 of 5"), "ist_zu_wenig('3 of 5') ist falsch");
}

// Each missing key is recorded as a failed check of its own. With none missing, only the heading
// with "keine" is printed and no check is counted.
void luecken_pruefen(Pruefer& p) {
  sprache::sprache_setzen("de");
  const auto fehlend = sprache::fehlende_schluessel();
  std::cout << "\nFehlende Katalogschluessel:" << (fehlend.empty() ? " keine" : "") << "\n";
  for (const auto& [schluessel, anzahl] : fehlend) p.pruefe(false, schluessel);
}

// Compares the text, not the colour: "#150F0A" would fail against "#150f0a". Palette names without
// a reference entry are not looked at.
void palette_pruefen(Pruefer& p) {
  std::cout << "\nPalette gegen die Designvorlage:\n";
  for (const auto& [name, wert] : REFERENZ_FARBEN) {
    const std::string ist = farbe(name);
    p.pruefe(ist == wert, fmt::format("{} = {}{}", name, ist, ist == wert ? "" : fmt::format(" (Vorlage {})", wert)));
  }
}

void kontraste_pruefen(Pruefer& p) {
  std::cout << "\nKontrast gegen holz_karte (mindestens 4.5:1 fuer Schrift):\n";
  const std::string grund = farbe("holz_karte");
  for (auto name : TEXTFARBEN) {
    const double k = kontrast(farbe(name), grund);
    p.pruefe(k >= MINDESTKONTRAST, fmt::format("{} {:.2f}:1", name, k));
  }
  // Reported without a threshold, so a low ratio of a decoration colour does not fail the
  // self-check.
  for (auto name : NUR_DEKOR)
    p.info(fmt::format("info    {} {:.2f}:1 - traegt nie Schrift", name, kontrast(farbe(name), grund)));
  // Here the roles are swapped: the dark colour is the text and kerze the ground, so the loop over
  // holz_karte does not cover this pair.
  const double knopf = kontrast(farbe("holz_tief"), farbe("kerze"));
  p.pruefe(knopf >= MINDESTKONTRAST, fmt::format("Hauptknopf: holz_tief auf kerze {:.2f}:1", knopf));
}

// Spacings are checked by a rule and therefore straight from ABSTAENDE, so a new one is included
// by itself. Sizes and radii are compared with the reference tables and looked up through mass and
// radius.
void masse_pruefen(Pruefer& p) {
  std::cout << "\nAbstaende (Vielfache von 4):\n";
  for (const auto& [name, wert] : ABSTAENDE)
    p.pruefe(wert % 4 == 0, fmt::format("{} = {}{}", name, wert, wert % 4 == 0 ? "" : " ist kein Vielfaches von 4"));
  std::cout << "\nMasse gegen die Designvorlage:\n";
  for (const auto& [name, wert] : REFERENZ_MASSE) {
    const int ist = mass(name);
    p.pruefe(ist == wert, fmt::format("{} = {}{}", name, ist, ist == wert ? "" : fmt::format(" (Vorlage {})", wert)));
  }
  std::cout << "\nRadien gegen die Designvorlage:\n";
  for (const auto& [name, wert] : REFERENZ_RADIEN) {
    const int ist = radius(name);
    p.pruefe(ist == wert, fmt::format("{} = {}{}", name, ist, ist == wert ? "" : fmt::format(" (Vorlage {})", wert)));
  }
}

// Title and contents are taken from the catalog in the language active now, so the language must
// be set first, and the root window must be empty.
void fenster_fuellen() {
  tk::rufen({"wm", "title", ".", sprache::t("bausteine.fenstertitel")});
  bausteinfenster_fuellen(".");
}

// The photo, and every text of the window that does not get the width it needs.
void fotografieren(Pruefer& p, fensterlauf::Fensterlauf& lauf, const std::string& name) {
  p.pruefe("Foto " + name, [&](std::string&) { return lauf.foto(name); });
  // Looks through the root window in its present state, so it has to run while the photographed
  // contents still stand. Each clipped text is a failed check; a single passed one is recorded
  // when there is none.
  const auto abgeschnitten = abgeschnittene_texte(".");
  for (const auto& t : abgeschnitten)
    p.pruefe(false, fmt::format("abgeschnitten: '{}' braucht {} px, hat {} ({})", t.text, t.noetig, t.vorhanden, t.pfad));
  if (abgeschnitten.empty()) p.pruefe(true, fmt::format("{} Texte, keiner abgeschnitten", texte(".").size()));
}

// Rebuilds the showcase in English inside the same root window. The language is switched first
// because the texts are fetched while the window is filled, and the old children go because
// filling expects an empty window.
void englisch_fuellen(Pruefer& p) {
  sprache::sprache_setzen("en");
  for (const auto& kind : tk::als_liste(tk::rufen({"winfo", "children", "."}))) tk::rufen({"destroy", kind});
  try {
    fenster_fuellen();
  } catch (const std::exception& e) {
    // Recorded instead of thrown: this runs as a step of the window run, and the exception must
    // not leave it.
    p.pruefe(false, std::string("Schaufenster (en) nicht gebaut: ") + e.what());
  }
}

// Builds the showcase in German, photographs it, rebuilds it in English and photographs it again,
// all within one Tk session that is started and ended here.
void schaufenster_pruefen(Pruefer& p) {
  std::cout << "\nSchaufenster der Bausteine:\n";
  sprache::sprache_setzen("de");
  // Without a display the showcase cannot be drawn: that is no fault of the theme.
  if (auto r = tk::starten(); !r) {
    // Counts as skipped, not failed. The early return leaves German active and does not call
    // tk::beenden, as nothing was started.
    p.ueberspringe("Schaufenster", "Tk startet nicht: " + r.error());
    return;
  }
  {
    // The showcase reads and writes no file of the user's: the copy holds none.
    fensterlauf::Fensterlauf lauf(p, "app_theme", {.nur_dateien = std::vector<std::string>{}});
    if (lauf.abgeschirmt()) {
      // Must precede every widget of the showcase, since the defaults only reach widgets created
      // afterwards.
      thema_setzen();
      try {
        // 1180 wide from the size table, 1010 high, at position 120, 30; both lengths lie above
        // the minimum of 980 x 640 set next.
        tk::rufen({"wm", "geometry", ".", fmt::format("{}x{}+120+30", mass("fenster_breite"), SCHAUFENSTER_HOEHE)});
        fenster_einrichten(".");
        fenster_fuellen();
      } catch (const std::exception& e) {
        // A failed build is recorded and the steps below are still handed over, so the root window
        // is still destroyed at the end.
        p.pruefe(false, std::string("Schaufenster nicht gebaut: ") + e.what());
      }
      using fensterlauf::Schritt;
      // The showcase on the screen with a size of its own: a photo now shows it.
      const auto steht = [] { return fensterlauf::steht("."); };
      constexpr const char* STEHT = "das Schaufenster ist abgebildet und hat seine Groesse";
      // The order is fixed: the German photo must be taken before the rebuild replaces its
      // contents. Both photo steps carry the condition steht with its description. The steps hold
      // p and lauf by reference, so both must outlive the main loop, which runs in this same
      // block. The last callback destroys the root window.
      lauf.starten({{"Schaufenster",
                     {Schritt{"Foto bausteine.png", [&] { fotografieren(p, lauf, "bausteine.png"); }, steht, STEHT},
                      Schritt{"Englisch", [&p] { englisch_fuellen(p); }},
                      Schritt{"Foto bausteine_en.png", [&] { fotografieren(p, lauf, "bausteine_en.png"); }, steht, STEHT}}}},
                   [] { tk::rufen({"destroy", "."}); });
      tk::hauptschleife();
    }
  }
  // The inner block has closed, so lauf is already destroyed when Tk is ended below. German is
  // restored because the English step changed the language for the whole program.
  sprache::sprache_setzen("de");
  tk::beenden();
}

}  // namespace

// All checks share one Pruefer, passed by reference, which gathers the results. The checks of
// helpers and tables come first and run without starting Tk; only the showcase needs a display, so
// they report even where it is skipped.
int selbstpruefung() {
  const std::string linie(72, '=');
  std::cout << linie << "\napp_theme - Selbstpruefung\n" << linie << "\n";
  Pruefer p(pruefrahmen::APP_THEME);
  helfer_pruefen(p);
  sprachunabhaengig_pruefen(p);
  luecken_pruefen(p);
  palette_pruefen(p);
  kontraste_pruefen(p);
  masse_pruefen(p);
  schaufenster_pruefen(p);
  std::cout << "\n" << linie << "\n";
  // Called after the last check, since its result is the exit code for everything recorded in p.
  const int code = p.abschluss();
  std::cout << linie << std::endl;
  return code;
}

}  // namespace qv::app_theme
