// The catalog's contents: its shape, the texts other modules parse or compare,
// and the rules the build step enforces.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "foundation/katalog.hpp"
#include "foundation/sprache.hpp"

namespace qv {
namespace {
namespace sp = sprache;

// Finds one text by walking the whole catalog, first by key, then by language code. When nothing
// matches it records a failure and returns an empty view, so the calling test goes on and its own
// comparison fails too.
std::string_view text(std::string_view schluessel, std::string_view code) {
  for (const auto& e : sp::katalog())
    if (e.schluessel == schluessel)
      for (const auto& f : e.fassungen)
        if (f.code == code) return f.text;
  // Reached both for an unknown key and for a known key that lacks the asked language; the message
  // names only the key.
  ADD_FAILURE() << "fehlt: " << schluessel;
  return {};
}

// Splits at whitespace through stream extraction, so runs of spaces count as one gap and no empty
// word is ever produced; an empty text gives an empty list.
std::vector<std::string> woerter(std::string_view s) {
  std::istringstream ein{std::string(s)};
  std::vector<std::string> aus;
  for (std::string w; ein >> w;) aus.push_back(w);
  return aus;
}

TEST(Katalog, UmfangUndFamilien) {
  const auto katalog = sp::katalog();
  // This total and the family table at the end of the test move together: the table's numbers add
  // up to 1183, so a new key changes both.
  EXPECT_EQ(katalog.size(), 1183u);
  std::map<std::string, int> familien;
  int zweiteilig = 0, eins = 0, mit_platzhaltern = 0, gleich = 0;
  std::set<std::string, std::less<>> namen, schluessel;
  // The keys are gathered in a pass of their own, so the partner check below works whatever order
  // the catalog lists "_eins" and its partner in.
  for (const auto& e : katalog) schluessel.emplace(e.schluessel);
  for (const auto& e : katalog) {
    const std::string k(e.schluessel);
    const auto punkte = std::count(k.begin(), k.end(), '.');
    // A key counts here only with exactly one dot: "videzar.titel" does, "videzar.ansicht.titel"
    // does not.
    zweiteilig += punkte == 1;
    // Families as the catalog groups them: "videzar." splits into its sub-families.
    const auto erster = k.substr(0, k.find('.') + 1);
    // "videzar.ansicht.titel" has two dots and is counted under "videzar.ansicht.", while
    // "videzar.build" stays under "videzar.". Deeper keys of other families, such as
    // "statistik.bereich.perk", count under their first part. A key without a dot would land in a
    // family named by the empty string, which the expected table does not have.
    familien[erster == "videzar." && punkte == 2 ? k.substr(0, k.rfind('.') + 1) : erster]++;
    if (k.ends_with("_eins")) {
      ++eins;
      // Cuts the five characters of "_eins". A singular may pair with the bare stem or with the
      // stem plus "_viele"; either one satisfies the check.
      const auto stamm = k.substr(0, k.size() - 5);
      EXPECT_TRUE(schluessel.contains(stamm) || schluessel.contains(stamm + "_viele")) << k << " ohne Partner";
    }
    // Joins the placeholder names of both languages, so a key counts as having placeholders even
    // if just one of its texts does. That is the case with "zahlen.tausender", which has {sp} in
    // German and a bare comma in English.
    auto n = sp::platzhalter_namen(e.fassungen[0].text);
    n.merge(sp::platzhalter_namen(e.fassungen[1].text));
    // Has to be read before the next merge: merging moves out of n each name that namen does not
    // hold yet, so afterwards n could be empty although the key has placeholders.
    mit_platzhaltern += !n.empty();
    namen.merge(n);
    // The count here must equal the number of keys in the allowed list of the next test, 49 in
    // both.
    gleich += e.fassungen[0].text == e.fassungen[1].text;
  }
  EXPECT_EQ(zweiteilig, 704);
  EXPECT_EQ(eins, 24);
  EXPECT_EQ(mit_platzhaltern, 334);
  EXPECT_EQ(namen.size(), 126u);
  EXPECT_EQ(gleich, 49);
  // The loop above catches a singular without its plural. These five are checked the other way
  // round, from "_viele" back to "_eins".
  for (const char* viele : {"eigen.kopf_viele", "eigen.spiele_viele", "builds.bilanz_gespielt_viele",
                            "builds.fussnote_fremd_viele", "builds.fussnote_nur_spieldatei_viele"}) {
    // Dropping the six characters of "_viele" turns "eigen.spiele_viele" into "eigen.spiele", to
    // which "_eins" is added.
    const std::string k = viele;
    EXPECT_TRUE(schluessel.contains(k.substr(0, k.size() - 6) + "_eins")) << k;
  }
  // The maps are compared as a whole, so a family that appears or vanishes fails the test just
  // like a changed number.
  const std::map<std::string, int> erwartet{
      {"ergebnis.", 3},          {"bewertung.", 4},         {"zahlen.", 5},          {"dauer.", 5},
      {"datum.", 4},             {"tabelle.", 3},           {"videzar.", 17},        {"videzar.seltenheit.", 7},
      {"videzar.demo.", 19},     {"videzar.ansicht.", 120}, {"bausteine.", 43},      {"bots.", 14},
      {"eigen.", 54},            {"statistik.", 144},       {"uebersicht.", 66},     {"builds.", 159},
      {"einstellungen.", 197},   {"lauf.", 44},             {"anwendung.", 82},      {"befehlszeile.", 147},
      {"start.", 12},            {"grund.", 21},            {"netz.", 11},         {"konsole.", 2}};
  EXPECT_EQ(familien, erwartet);
}

TEST(Katalog, GleicheFassungenNurWoErlaubt) {
  // Keys whose German and English texts may be identical, mostly units, names and bare
  // placeholders. An entry here is a statement that the sameness is meant and not a forgotten
  // translation.
  const std::set<std::string_view> erlaubt{
      "dauer.sekunden", "dauer.minuten", "dauer.minuten_sekunden", "dauer.stunden", "dauer.stunden_minuten",
      "datum.mit_zeit", "videzar.build", "videzar.bestes_mit", "bausteine.leiste.untertitel",
      "bausteine.leiste.builds", "bausteine.leiste.videzar", "bausteine.status.version", "bausteine.tabelle.build",
      "eigen.name_label", "statistik.bereich.perk", "statistik.gruppe_gewaehlt", "statistik.hp_tag_zusatz",
      "statistik.fehler_rechte", "statistik.sp_build", "statistik.sp_delta", "uebersicht.videzar_schalter", "uebersicht.pid",
      "uebersicht.spalte_build", "uebersicht.tag_zusatz", "uebersicht.tag_zusatz_ohne", "videzar.ansicht.titel",
      "videzar.ansicht.takt_normal", "builds.titel", "builds.reiter_builds", "builds.abschnitt_zahl", "builds.tier",
      "builds.neutral", "builds.kuerzel_aktiv", "builds.bereich_zahl", "builds.bereich.perk", "builds.spalte.perk",
      "builds.spalte.option", "builds.spalte.text", "builds.zusatz.bonus", "einstellungen.bericht_datei_stand",
      "einstellungen.bericht_stand", "einstellungen.ordner_build", "lauf.build", "anwendung.nav.builds",
      "anwendung.nav.videzar", "anwendung.untertitel", "anwendung.d.gold", "anwendung.r.build", "befehlszeile.art.text"};
  std::set<std::string_view> gleich;
  for (const auto& e : sp::katalog())
    if (e.fassungen[0].text == e.fassungen[1].text) gleich.insert(e.schluessel);
  // Set equality works in both directions: an unlisted pair of equal texts fails, and so does a
  // listed key whose texts have since come to differ, which must then leave the list.
  EXPECT_EQ(gleich, erlaubt);
}

TEST(Katalog, TexteAufDieSichAndereVerlassen) {
  struct Fall {
    const char* schluessel;
    const char* de;
    const char* en;
  };
  // Placeholders are compared unfilled, braces included. Their names may differ by language:
  // "datum.lang" uses tt and mm in German but mon and tag in English, so renaming one here affects
  // whoever fills it in.
  const Fall faelle[] = {
      {"ergebnis.sieg", "Sieg", "Victory"},
      {"ergebnis.niederlage", "Niederlage", "Defeat"},
      {"ergebnis.unbekannt", "unbekannt", "unknown"},
      {"bewertung.kern", "Kern", "Core"},
      {"bewertung.gut", "Gut", "Good"},
      {"bewertung.situativ", "Situativ", "Situational"},
      {"bewertung.auslassen", "Auslassen", "Skip"},
      {"zahlen.tausender", "{sp}", ","},
      {"zahlen.komma", ",", "."},
      {"zahlen.zu_wenige", "zu wenige Durchgänge", "too few runs"},
      {"zahlen.von", "{treffer} von {gesamt}", "{treffer} of {gesamt}"},
      {"zahlen.prozent_von", "{prozent}{sp}% ({treffer} von {gesamt})", "{prozent}% ({treffer} of {gesamt})"},
      {"dauer.sekunden", "{s} s", "{s} s"},
      {"dauer.minuten", "{min} min", "{min} min"},
      {"dauer.minuten_sekunden", "{min} min {s} s", "{min} min {s} s"},
      {"dauer.stunden", "{h} h", "{h} h"},
      {"dauer.stunden_minuten", "{h} h {min} min", "{h} h {min} min"},
      {"datum.monate_kurz", "Jan Feb Mrz Apr Mai Jun Jul Aug Sep Okt Nov Dez",
       "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec"},
      {"datum.lang", "{tt}.{mm}.{jjjj}", "{mon} {tag}, {jjjj}"},
      {"datum.kurz", "{tt}.{mm}.", "{mon} {tag}"},
      {"datum.mit_zeit", "{datum} {zeit}", "{datum} {zeit}"},
      {"tabelle.leer", "Keine Einträge.", "No entries."},
      {"tabelle.ja", "ja", "yes"},
      {"tabelle.nein", "nein", "no"},
      {"anwendung.bereit", "Bereit.", "Ready."},
      {"videzar.automatik", "Automatisch (nach Zezez)", "Automatic (by tower)"},
      {"builds.alle_pakete", "Alle Pakete", "All packs"},
      {"builds.alle_seltenheiten", "Alle Seltenheiten", "All rarities"},
      {"uebersicht.tastennamen", "Strg Alt Umschalt Windows", "Ctrl Alt Shift Win"},
      {"einstellungen.bestand_items", "{anzahl} Gegenstände", "{anzahl} items"},
      {"einstellungen.bestand_builds", "{anzahl} Builds", "{anzahl} builds"},
      {"einstellungen.bestand_bilder", "{anzahl} Bilder", "{anzahl} images"},
      {"statistik.diagramm_legende", "Von links nach rechts: älter → neuer.\nSieg = gefüllter Punkt, Niederlage = offener Punkt.",
       "Left to right: older → newer.\nWin = filled dot, defeat = open dot."},
      {"videzar.turm_belegt", "{belegt}/{gesamt} belegt", "{belegt}/{gesamt} filled"},
      {"videzar.vorschlag", "Vorschlag: {build}", "Suggestion: {build}"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(text(f.schluessel, "de"), f.de) << f.schluessel;
    EXPECT_EQ(text(f.schluessel, "en"), f.en) << f.schluessel;
  }
  // States the structure apart from the wording: splitting at whitespace must give twelve months
  // and four key names in each language. A name that itself contained a space would shift the
  // words after it.
  for (const char* code : {"de", "en"}) {
    EXPECT_EQ(woerter(text("datum.monate_kurz", code)).size(), 12u);
    EXPECT_EQ(woerter(text("uebersicht.tastennamen", code)).size(), 4u);
  }
}

TEST(Katalog, ZeilenumbruecheNurInDenVierTexten) {
  std::map<std::string_view, std::pair<long, long>> umbrueche;
  for (const auto& e : sp::katalog()) {
    const auto zaehlen = [](std::string_view s) { return static_cast<long>(std::count(s.begin(), s.end(), '\n')); };
    const auto de = zaehlen(e.fassungen[0].text), en = zaehlen(e.fassungen[1].text);
    // Only keys with a break in at least one language enter the map, so the comparison below
    // reports an unexpected multi-line text as well as a lost break. The pair also shows when the
    // two languages are broken differently.
    if (de || en) umbrueche[e.schluessel] = {de, en};
  }
  // Paragraphs are separated by one empty line.
  const std::map<std::string_view, std::pair<long, long>> erwartet{{"videzar.keine_items", {1, 1}},
                                                                   {"statistik.diagramm_legende", {1, 1}},
                                                                   {"einstellungen.reset_frage_text", {2, 2}},
                                                                   {"einstellungen.einsenden_absatz", {4, 4}}};
  EXPECT_EQ(umbrueche, erwartet);
}

// The rules the build step applies, on small broken tables.
TEST(Katalog, RegelnFindenJedenMangel) {
  struct Fall {
    sp::Eintrag eintrag;
    const char* mangel;  // empty: sound
  };
  // Each row is an entry and a part of the fault text expected for it. The rows for "a.b" with {n}
  // {m} against {n} and for "zahlen.tausender" with {sp} against a comma belong together:
  // differing placeholders are a fault for an ordinary key but accepted for a contract key, as
  // long as each name is within the contract. "a.b_eins.c" shows that "_eins" in a middle part of
  // a key raises nothing.
  const Fall faelle[] = {
      {{"a.b", {{{"de", "Haus {n}"}, {"en", "House {n}"}}}}, ""},
      {{"a.b_eins.c", {{{"de", "x"}, {"en", "y"}}}}, ""},
      {{"A.b", {{{"de", "x"}, {"en", "y"}}}}, "Schema"},
      {{"ab", {{{"de", "x"}, {"en", "y"}}}}, "Schema"},
      {{"1a.b", {{{"de", "x"}, {"en", "y"}}}}, "Schema"},
      {{"a..b", {{{"de", "x"}, {"en", "y"}}}}, "Schema"},
      {{"a.b", {{{"de", "x"}, {"en", "  "}}}}, "'en' ist leer"},
      {{"a.b", {{{"de", ""}, {"en", "y"}}}}, "'de' ist leer"},
      {{"a.b", {{{"de", "x"}, {"fr", "y"}}}}, "Sprachen"},
      {{"a.b", {{{"de", "1\u202f000"}, {"en", "1,000"}}}}, "unsichtbar"},
      {{"a.b", {{{"de", "a\u00a0b"}, {"en", "a b"}}}}, "unsichtbar"},
      {{"a.b", {{{"de", "a\tb"}, {"en", "a b"}}}}, "unsichtbar"},
      {{"a.b", {{{"de", "a\nb"}, {"en", "a b"}}}}, "Zeilenumbruch"},
      {{"a.b", {{{"de", "{{x}}"}, {"en", "{x}"}}}}, "unbrauchbar"},
      {{"a.b", {{{"de", "{}"}, {"en", "y"}}}}, "unbrauchbar (leeres Feld)"},
      {{"a.b", {{{"de", "{0}"}, {"en", "y"}}}}, "unbrauchbar (nummeriertes Feld)"},
      {{"a.b", {{{"de", "{n:>3}"}, {"en", "{n}"}}}}, "unbrauchbar"},
      {{"a.b", {{{"de", "x }"}, {"en", "y"}}}}, "unbrauchbar ('}' ohne '{')"},
      {{"a.b", {{{"de", "{n} {m}"}, {"en", "{n}"}}}}, "Platzhalter weichen"},
      {{"zahlen.tausender", {{{"de", "{sp}"}, {"en", ","}}}}, ""},
      {{"zahlen.tausender", {{{"de", "{sp}"}, {"en", "{x}"}}}}, "ausserhalb des Vertrags"},
  };
  for (const auto& f : faelle) {
    // The contract keys must be present, or every table reports them missing.
    std::vector<sp::Eintrag> tabelle{f.eintrag};
    // The fillers are sound entries without placeholders. The key under test is left out, since
    // adding it again would report a duplicate.
    for (const auto& [k, namen] : sp::platzhalter_vertrag())
      if (k != f.eintrag.schluessel) tabelle.push_back({k, {{{"de", "x"}, {"en", "y"}}}});
    const auto maengel = sp::katalog_maengel(tabelle);
    // Holds just the first fault, so a row passes only if the fault it expects is reported before
    // any other.
    const std::string alle = maengel.empty() ? "" : maengel.front();
    if (std::string_view(f.mangel).empty())
      EXPECT_TRUE(maengel.empty()) << f.eintrag.schluessel << ": " << alle;
    else
      EXPECT_NE(alle.find(f.mangel), std::string::npos) << f.eintrag.fassungen[0].text << " -> " << alle;
  }
  // Two identical entries and no contract keys, so this table has several kinds of faults at once.
  // Both are therefore searched for in the whole list instead of at its front.
  const sp::Eintrag doppelt[] = {{"a.b", {{{"de", "x"}, {"en", "y"}}}}, {"a.b", {{{"de", "x"}, {"en", "y"}}}}};
  const auto maengel = sp::katalog_maengel(doppelt);
  EXPECT_TRUE(std::any_of(maengel.begin(), maengel.end(), [](auto& m) { return m.find("doppelt") != m.npos; }));
  EXPECT_TRUE(std::any_of(maengel.begin(), maengel.end(), [](auto& m) { return m.find("Vertragsschluessel") != m.npos; }));
}

TEST(Katalog, ZerlegenTrenntLiteraleUndPlatzhalter) {
  // Covers digits and a leading underscore in names, and a "%s" that has no meaning here and stays
  // literal text.
  const auto stuecke = sp::zerlegen("{a}: {b_2} %s {_c}");
  ASSERT_TRUE(stuecke);
  std::vector<std::pair<bool, std::string>> gesehen;
  // The pieces carry the names without their braces, and no empty literal is produced before a
  // placeholder that opens the text or after one that ends it.
  for (const auto& s : *stuecke) gesehen.emplace_back(s.platzhalter, std::string(s.text));
  EXPECT_EQ(gesehen, (std::vector<std::pair<bool, std::string>>{
                         {true, "a"}, {false, ": "}, {true, "b_2"}, {false, " %s "}, {true, "_c"}}));
  // An unclosed brace gives no pieces at all, only the reason.
  EXPECT_EQ(sp::zerlegen("offen {").error(), "'{' ohne '}'");
}

}  // namespace
}  // namespace qv
