// The self-checks' frame: each console protocol's verdict, detail, information,
// progress and closing lines, skips that never read as "all passed", the exit
// code and the process-wide tally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "foundation/pruefrahmen.hpp"

namespace qv {
namespace {
using namespace pruefrahmen;

// One run over a format: a pass with detail, a pass without, a failure with
// detail, a failure without; the lines it printed and its exit code.
struct Lauf {
  // Everything the run printed, closing lines included.
  std::string zeilen;
  int code;
};
// Puts the same checks through any format: two passes always, two failures and two skips on
// request. The expected texts below therefore differ only by what the format itself decides.
Lauf laufen(const Format& f, bool mit_fehlern, bool mit_sprung) {
  std::ostringstream aus;
  Pruefung p(f, aus);
  p.pruefe(true, "eins", "1 von 1");
  // An empty detail has to drop the separator as well, so no arrow or bracket is left dangling
  // after the title.
  p.pruefe(true, "zwei", "");
  if (mit_fehlern) {
    p.pruefe(false, "drei", "3 statt 4");
    // Leaving the detail out must print the same as an empty one.
    p.pruefe(false, "vier");
  }
  if (mit_sprung) {
    p.ueberspringe("fuenf", "kein Archiv");
    p.ueberspringe("sechs", "kein Bild");
  }
  // The closing lines are printed here, so this has to come before the stream is read.
  const int code = p.abschluss();
  return {aus.str(), code};
}

TEST(Pruefrahmen, JedesProtokollDruecktSeineZeilen) {
  struct Fall {
    const char* name;
    // A reference, so each row uses the shared format object itself and copies nothing.
    const Format& format;
    bool fehler, sprung;
    std::string erwartet;
    int code;
  };
  // A single failure is enough for a code other than 0: it is 1 in these formats, 2 for GLYPHEN.
  // Skips alone leave the code at 0 but are added to the closing line. They do not count towards
  // the total either: VIDEZAR_FENSTER with two passes, two failures and two skips reports 2/4, not
  // 2/6. Some formats hold lines back: BUILD_IDENTITAET prints no detail for a pass, while
  // RUN_SCHEMA and CODEX print no line for a pass at all.
  const Fall faelle[] = {
      {"Statistik bestanden", STATISTIK, false, false,
       "  OK      eins  -> 1 von 1\n  OK      zwei\n\nAlle Prüfungen bestanden.\n", 0},
      {"Statistik gescheitert", STATISTIK, true, false,
       "  OK      eins  -> 1 von 1\n  OK      zwei\n  FEHLER  drei  -> 3 statt 4\n  FEHLER  vier\n\n2 FEHLER.\n", 1},
      {"Statistik übersprungen", STATISTIK, false, true,
       "  OK      eins  -> 1 von 1\n  OK      zwei\n  SPRUNG  fuenf  -> kein Archiv\n  SPRUNG  sechs  -> kein Bild\n\n"
       "Alle Prüfungen bestanden. (2 übersprungen)\n",
       0},
      {"Builds", BUILDS_ANSICHT, true, true,
       "  OK      eins   -> 1 von 1\n  OK      zwei\n  FEHLER  drei   -> 3 statt 4\n  FEHLER  vier\n"
       "  SPRUNG  fuenf   -> kein Archiv\n  SPRUNG  sechs   -> kein Bild\n\n"
       "2 FEHLER: drei; vier (2 uebersprungen)\n",
       1},
      {"Build-Identitaet: Wert nur beim Fehler", BUILD_IDENTITAET, true, false,
       "  OK    eins\n  OK    zwei\n  FEHLER drei  -> 3 statt 4\n  FEHLER vier\n2 FEHLER: drei; vier\n", 1},
      {"eigene Builds zeilenweise", EIGENE_BUILDS, true, false,
       "  OK    eins\n  OK    zwei\n  FEHLER drei  -> 3 statt 4\n  FEHLER vier\n2 FEHLER:\n  drei\n  vier\n", 1},
      {"eigene Builds übersprungen", EIGENE_BUILDS, false, true,
       "  OK    eins\n  OK    zwei\n  SPRUNG fuenf  -> kein Archiv\n  SPRUNG sechs  -> kein Bild\n"
       "eigene_builds: alle Pruefungen bestanden. (2 uebersprungen)\n",
       0},
      {"Hauptfenster", HAUPTFENSTER, true, false,
       "  OK    eins  \u2013 1 von 1\n  OK    zwei\n  FEHL  drei  \u2013 3 statt 4\n  FEHL  vier\n"
       "2 von 4 Prüfungen bestanden.\n",
       1},
      {"Videzar", VIDEZAR_ANSICHT, true, false,
       "  [ok ] eins  (1 von 1)\n  [ok ] zwei\n  [FEHL] drei  (3 statt 4)\n  [FEHL] vier\n"
       "FEHLGESCHLAGEN: 2 Prüfung(en): drei, vier\n",
       1},
      {"Übersicht", UEBERSICHT, false, true,
       "ok      eins -> 1 von 1\nok      zwei\nSPRUNG  fuenf -> kein Archiv\nSPRUNG  sechs -> kein Bild\n"
       "Selbstpruefung BESTANDEN (2 uebersprungen)\n",
       0},
      {"Modul", MODUL, true, true,
       "  OK    eins: 1 von 1\n  OK    zwei\n  FEHL  drei: 3 statt 4\n  FEHL  vier\n"
       "  SPRUNG  fuenf: kein Archiv\n  SPRUNG  sechs: kein Bild\n"
       "Ergebnis: 2 bestanden, 2 fehlgeschlagen (2 übersprungen)\n",
       1},
      {"Ablagen: ein Fehler je Zeile", PFADE, true, false,
       "OK    eins (1 von 1)\nOK    zwei\nFEHL  drei (3 statt 4)\nFEHL  vier\n2 FEHLER:\ndrei\nvier\n", 1},
      {"Theme", APP_THEME, false, false, "  ok      eins: 1 von 1\n  ok      zwei\nSelbstpruefung BESTANDEN\n", 0},
      {"Laufmodell: nur Fehler haben Zeilen", RUN_SCHEMA, true, true,
       "  FEHLER: drei: 3 statt 4\n  FEHLER: vier\n  SPRUNG: fuenf: kein Archiv\n  SPRUNG: sechs: kein Bild\n"
       "  Fehler: 2 (2 uebersprungen)\n",
       1},
      {"Kompendium ohne Fehler", CODEX, false, false, "Selbstpruefung bestanden.\n", 0},
      {"Kompendium gescheitert", CODEX, true, false,
       "FEHLER: drei: 3 statt 4\nFEHLER: vier\nSelbstpruefung FEHLGESCHLAGEN.\n", 1},
      {"Videzar-Fenster: zwei Schlusszeilen", VIDEZAR_FENSTER, true, true,
       "  OK    eins  -> 1 von 1\n  OK    zwei\n  FEHL  drei  -> 3 statt 4\n  FEHL  vier\n"
       "  SPRUNG  fuenf  -> kein Archiv\n  SPRUNG  sechs  -> kein Bild\n"
       "2/4 Pruefungen bestanden.\nSelbstpruefung MIT FEHLERN beendet. (2 uebersprungen)\n",
       1},
      {"Glyphen: falsch gelesen endet mit 2", GLYPHEN, true, false,
       "  ok      eins  1 von 1\n  ok      zwei\n  FEHLER  drei  3 statt 4\n  FEHLER  vier\nFEHLER: drei; vier\n", 2},
      {"Mitschnitt", MITSCHNITT, true, false,
       "  OK      eins -> 1 von 1\n  OK      zwei\n  FEHLER  drei -> 3 statt 4\n  FEHLER  vier\n"
       "2 FEHLER: drei; vier\n",
       1},
      {"Mitschnitt übersprungen", MITSCHNITT, false, true,
       "  OK      eins -> 1 von 1\n  OK      zwei\n  SPRUNG  fuenf -> kein Archiv\n  SPRUNG  sechs -> kein Bild\n"
       "Selbstpruefung BESTANDEN (2 uebersprungen)\n",
       0},
      {"Einstellungsspeicher", EINSTELLUNGSSPEICHER, true, false,
       "  ok   eins 1 von 1\n  ok   zwei\n  FEHLER  drei 3 statt 4\n  FEHLER  vier\nSelbstpruefung mit 2 Fehlern\n", 1},
  };
  for (const auto& f : faelle) {
    // Each row gets a new frame and stream, so no count or line carries over from the row before.
    const Lauf l = laufen(f.format, f.fehler, f.sprung);
    // The text is compared whole, so a changed column width or a missing blank line shows up too.
    EXPECT_EQ(l.zeilen, f.erwartet) << f.name;
    EXPECT_EQ(l.code, f.code) << f.name;
  }
}

// A probe that throws has shown nothing: it fails with the exception as its detail.
// The closing sentence takes what the check measured.
TEST(Pruefrahmen, ProbeMitAusnahmeScheitertUndDerSchlussNimmtDenZusatz) {
  std::ostringstream aus;
  Pruefung p(SPRACHE, aus);
  // The return type has to be spelled out: the body only throws, and the compiler would otherwise
  // deduce void.
  EXPECT_FALSE(p.pruefe("wirft", [](std::string&) -> bool { throw std::runtime_error("kaputt"); }));
  // The probe receives its detail by reference, so it can report what it measured along with the
  // verdict.
  EXPECT_TRUE(p.pruefe("setzt sein Detail", [](std::string& d) {
    d = "42";
    return true;
  }));
  // The code is 1 because of the probe that threw. The text passed in ends up in brackets after
  // the closing sentence.
  EXPECT_EQ(p.abschluss("812 Schluessel"), 1);
  EXPECT_EQ(aus.str(),
            "  FEHL  wirft  -> Ausnahme: kaputt\n  ok    setzt sein Detail  -> 42\n"
            "Selbstpruefung mit 1 Fehlern  (812 Schluessel)\n");
}

TEST(Pruefrahmen, InformationUndFortschrittFolgenDemProtokoll) {
  std::ostringstream aus;
  Pruefung p(BUILDS_ANSICHT, aus);
  p.info("12 Durchgaenge");
  // The first number is the time on the clock, padded to 6 places, the second the duration of the
  // step, padded to 5. Both are rounded to whole milliseconds: 1234.4 becomes 1234 and 56.6
  // becomes 57. The name is padded to 22 places.
  p.fortschritt("daten_laden", 1234.4, 56.6);
  // The optional last number is a wait, shown as "+3600 ms"; without it, as in the call before,
  // that part is missing.
  p.fortschritt("auf_liste_warten", 123456, 3, 3600);
  EXPECT_EQ(aus.str(),
            "          12 Durchgaenge\n"
            "          [  1234 ms] daten_laden            (   57 ms)\n"
            "          [123456 ms] auf_liste_warten       (    3 ms +3600 ms)\n");
  // The statistics view's step: its name in 26, its duration in 5, the wait after the bracket.
  std::ostringstream statistik;
  Pruefung s(STATISTIK, statistik);
  // This format leaves out the first number, so 431 does not appear; 141.2 is rounded to 141.
  s.fortschritt("schritt_zahlen", 431, 141.2, 289);
  // At 29 characters the name is longer than its column of 26. It is printed in full and pushes
  // the duration to the right.
  s.fortschritt("schritt_englisch_gegenstaende", 9000, 7);
  EXPECT_EQ(statistik.str(),
            "    [schritt_zahlen               141 ms] +289 ms\n"
            "    [schritt_englisch_gegenstaende     7 ms]\n");
  // A protocol without progress lines (the overlay window's) prints none for its steps.
  std::ostringstream fenster;
  Pruefung f(VIDEZAR_FENSTER, fenster);
  f.fortschritt("Build-Wahl", 12, 3, 40);
  // Information lines do not depend on the progress lines: this one is printed although the step
  // before it was not.
  f.info("6 Zeilen");
  EXPECT_EQ(fenster.str(), "  6 Zeilen\n");
}

TEST(Pruefrahmen, ZeitenWerdenUnterDenTestsNurGemeldet) {
  std::ostringstream aus;
  Pruefung p(MODUL, aus);
  // The test run may have set the variable itself, so its value is kept and put back at the end.
  const char* vorher = std::getenv("QV_ZEITEN_NUR_MELDEN");
  // A copy is needed, because the calls to setenv and unsetenv below may invalidate the pointer
  // from getenv.
  const std::string gemerkt = vorher ? vorher : "";
  ::setenv("QV_ZEITEN_NUR_MELDEN", "1", 1);
  // The condition is false, yet the call returns true: the time is reported but not judged.
  EXPECT_TRUE(p.pruefe_zeit(false, "Lesen unter 50 ms", "80 ms"));
  ::unsetenv("QV_ZEITEN_NUR_MELDEN");
  // The same frame judges now that the variable is gone, so it is read at each call and not once
  // in the constructor.
  EXPECT_FALSE(p.pruefe_zeit(false, "Lesen unter 50 ms", "80 ms"));
  // If the variable was not set before, the unsetenv above has already restored that state.
  if (vorher) ::setenv("QV_ZEITEN_NUR_MELDEN", gemerkt.c_str(), 1);
  EXPECT_EQ(aus.str(), "  ZEIT  Lesen unter 50 ms: 80 ms (nicht bewertet)\n  FEHL  Lesen unter 50 ms: 80 ms\n");
  // Only the second call counts as a failure. The first one entered neither number, which is why
  // nothing has passed either.
  EXPECT_EQ(p.fehlgeschlagen(), 1);
  EXPECT_EQ(p.bestanden(), 0);
}

TEST(Pruefrahmen, DerGesamtstandZaehltJedenRahmenDesProzesses) {
  // Other tests in the same process have already added to the tally, so only the difference to
  // this starting point says anything.
  const Stand vorher = gesamtstand();
  std::ostringstream aus;
  {
    // Both frames end with this block and neither is closed with abschluss. Their results must be
    // in the tally all the same.
    Pruefung a(MODUL, aus), b(STATISTIK, aus);
    a.pruefe(true, "a");
    b.pruefe(false, "b");
    b.ueberspringe("c", "kein Spiel");
  }
  const Stand nachher = gesamtstand();
  // One result of each kind, although they come from two frames with different formats.
  EXPECT_EQ(nachher.bestanden - vorher.bestanden, 1);
  EXPECT_EQ(nachher.fehlgeschlagen - vorher.fehlgeschlagen, 1);
  EXPECT_EQ(nachher.uebersprungen - vorher.uebersprungen, 1);
}

// Judged means seen: a check over nothing, or without what it needs, is never passed,
// whatever its condition says over the empty set.
TEST(Pruefrahmen, UeberNichtsWirdNichtsBestanden) {
  std::ostringstream aus;
  Pruefung p(MODUL, aus);
  // The condition is true, but it was checked over 0 items. That makes it a skip with the given
  // reason, and the call returns false.
  EXPECT_FALSE(p.pruefe_ueber(0, "kein Durchgang im Archiv", true, "Vertrauensregel", "0"));
  // With 3 items the condition decides, and the reason is not printed.
  EXPECT_TRUE(p.pruefe_ueber(3, "kein Durchgang im Archiv", true, "Vertrauensregel", "0"));
  // A given reason means that something needed is missing, so the true condition is not used.
  // Without a reason, as in the next call, the condition is judged and here fails.
  EXPECT_FALSE(p.pruefe_ohne(std::string("Schritt x gescheitert"), true, "Titel"));
  EXPECT_FALSE(p.pruefe_ohne(std::nullopt, false, "Titel"));
  EXPECT_EQ(aus.str(),
            "  SPRUNG  Vertrauensregel: kein Durchgang im Archiv\n  OK    Vertrauensregel: 0\n"
            "  SPRUNG  Titel: Schritt x gescheitert\n  FEHL  Titel\n");
  EXPECT_EQ(p.bestanden(), 1);
  // The two skips come from the empty set and the missing step; the failed check is not among
  // them.
  EXPECT_EQ(p.uebersprungen(), 2);
}

// One cause, one line: a damaged store is named once, with its file and reason, by the
// first check that meets it; the checks that need it skip. In a run of several
// self-checks it is named once for all of them; run on its own each names it itself.
TEST(Pruefrahmen, EineUrsacheEineZeile) {
  // The second text goes into the line that names the failure, the third, shorter one into the
  // line of each check that is skipped for it.
  const Ursache liste{"/d/items.json", "items.json nicht lesbar: /d/items.json (kein JSON)", "Gegenstandsliste nicht lesbar"};
  std::ostringstream aus;
  {
    Pruefung p(MODUL, aus);
    // The first round prints the failure and its own skip, the other two only their skips: one
    // failure, three skips, four lines.
    for (const char* feld : {"Feld 1", "Feld 2", "Feld 3"}) p.ueberspringe(feld, liste, "Gegenstandsliste lesbar");
    EXPECT_EQ(p.fehlgeschlagen(), 1);
    EXPECT_EQ(p.uebersprungen(), 3);
  }
  EXPECT_EQ(aus.str(),
            "  FEHL  Gegenstandsliste lesbar: items.json nicht lesbar: /d/items.json (kein JSON)\n"
            "  SPRUNG  Feld 1: Gegenstandsliste nicht lesbar\n  SPRUNG  Feld 2: Gegenstandsliste nicht lesbar\n"
            "  SPRUNG  Feld 3: Gegenstandsliste nicht lesbar\n");
  // Runs the given steps with two frames that write to one stream. The sum of their failures tells
  // how often the cause was named, whichever frame did it.
  const auto nennt = [&](auto&& lauf) {
    std::ostringstream a;
    Pruefung gesamt(SELBSTTEST, a), modul(MODUL, a);
    lauf(gesamt, modul);
    return std::pair{gesamt.fehlgeschlagen() + modul.fehlgeschlagen(), a.str()};
  };
  {
    // Joins the frames for as long as it lives, so it has to stay in this block: what one frame
    // has named, the other does not name again.
    const Sammellauf sammellauf;
    const auto [fehler, text] = nennt([&](Pruefung& gesamt, Pruefung& modul) {
      EXPECT_TRUE(gesamt.nenne("Gegenstandsliste lesbar", liste));
      // gesamt has already named the cause, so modul only adds a skip and the sum stays at 1.
      modul.ueberspringe("Feld 1", liste, "Gegenstandsliste lesbar");
    });
    EXPECT_EQ(fehler, 1) << text;
  }
  // After the run the next one names it again.
  const auto [fehler, text] = nennt([&](Pruefung&, Pruefung& modul) { modul.ueberspringe("Feld 1", liste, "Gegenstandsliste lesbar"); });
  // The joint run ended with the block above, so modul names the cause itself this time. Had it
  // been remembered beyond that, the sum would be 0.
  EXPECT_EQ(fehler, 1) << text;
}

}  // namespace
}  // namespace qv
