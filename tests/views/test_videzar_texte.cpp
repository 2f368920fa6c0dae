// The overlay view's text helpers and the reading of the diagnosis output,
// without a window.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "support/testumgebung.hpp"
#include "views/videzar_settings/videzar_diagnose.hpp"
#include "views/videzar_settings/videzar_texte.hpp"

namespace qv {
namespace {
namespace vv = view_videzar;

// Checks the view's text helpers in German and English, then how the diagnosis output is parsed,
// judged and obtained from a child process. The active language is global state: the guard below
// puts it back to German when a test ends, even after an early return, and the diagnosis tests
// rely on that because they compare German messages without choosing a language. The path settings
// are global too and are reset by the test that changes them.
struct Sprachwache {
  ~Sprachwache() { sprache::sprache_setzen("de"); }
};

// The last comma or dot acts as the decimal separator and earlier ones count as grouping, whatever
// the language: "1.234,5" and "1,234.5" both give 1234.5, and "12,3,4" gives 123.4. Blanks, the
// narrow no-break space and a percent sign are tolerated. Other trailing characters void the whole
// input, and "inf" and "nan" are refused although the standard number parsers accept them.
TEST(VidezarTexte, ZahlLesenUnabhaengigVonDerSprache) {
  struct Fall {
    std::string eingabe;
    std::optional<double> wert;
  };
  const Fall faelle[] = {
      {"72,5 %", 72.5},     {"72.5", 72.5},        {" 72,5", 72.5},       {"1.234,5", 1234.5},
      {"1,234.5", 1234.5},  {"12,3,4", 123.4},     {"33,5", 33.5},        {"41.5", 41.5},
      {"999", 999},         {"1\u202F234,5", 1234.5}, {"", std::nullopt}, {"Unfug", std::nullopt},
      {"12a", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {",", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(vv::zahl_lesen(f.eingabe), f.wert) << f.eingabe;
  // Text that is not a number comes back unchanged.
  EXPECT_EQ(vv::zahl_text("abc"), "abc");
}

TEST(VidezarTexte, BeideSprachen) {
  const Sprachwache wache;
  struct Fall {
    std::string name;
    // Stored as a call rather than a finished string, so that the same case can be evaluated once
    // under each language.
    std::function<std::string()> aufruf;
    std::string de, en;
  };
  // The limits lie in the numbers: 87.4 loses its decimals while 0.873 and 1.5 keep two. Ages are
  // cut, not rounded, so 59.9 s stays 59 s, and 125 s splits into 2 min 5 s. An interval such as
  // 0.7 or 3.0 has its own label, others are shown as a custom value. A missing state reads like
  // "ok".
  const Fall faelle[] = {
      {"87", [] { return vv::punktwert(87LL); }, "87", "87"},
      {"87.4", [] { return vv::punktwert(87.4); }, "87", "87"},
      {"0.873", [] { return vv::punktwert(0.873); }, "0,87", "0.87"},
      {"1.5", [] { return vv::punktwert(1.5); }, "1,50", "1.50"},
      {"nichts", [] { return vv::punktwert({}); }, "", ""},
      {"1.9 s", [] { return vv::vor_wie_lange(1.9); }, "gerade eben", "just now"},
      {"59.9 s", [] { return vv::vor_wie_lange(59.9); }, "vor 59 s", "59 s ago"},
      {"60 s", [] { return vv::vor_wie_lange(60); }, "vor 1 min", "1 min ago"},
      {"125 s", [] { return vv::vor_wie_lange(125); }, "vor 2 min 5 s", "2 min 5 s ago"},
      {"0.7", [] { return vv::takt_beschriftung(0.7); }, "Normal (0,7 s)", "Normal (0.7 s)"},
      {"1.0", [] { return vv::takt_beschriftung(1.0); }, "Eigener Wert (1,0 s)", "Custom value (1.0 s)"},
      {"1.1", [] { return vv::takt_beschriftung(1.1); }, "Eigener Wert (1,1 s)", "Custom value (1.1 s)"},
      {"3.0", [] { return vv::takt_beschriftung(3.0); }, "Sehr sparsam (3,0 s)", "Very economical (3.0 s)"},
      {"ok", [] { return vv::zustandstext("ok"); }, "Erkennung läuft …", "Detection running …"},
      {"begegnung", [] { return vv::zustandstext("begegnung"); }, "Erkennung läuft …", "Detection running …"},
      {"nichts", [] { return vv::zustandstext(std::nullopt); }, "Erkennung läuft …", "Detection running …"},
      {"pausiert", [] { return vv::zustandstext("pausiert"); }, "Pausiert – Quarn Zezez ist nicht im Vordergrund.",
       "Paused – Quarn Zezez is not in the foreground."},
  };
  for (const auto& f : faelle) {
    sprache::sprache_setzen("de");
    EXPECT_EQ(f.aufruf(), f.de) << f.name;
    sprache::sprache_setzen("en");
    EXPECT_EQ(f.aufruf(), f.en) << f.name;
  }
  // The tables read the catalog at every call.
  sprache::sprache_setzen("de");
  const auto de = vv::anzeige_schalter();
  sprache::sprache_setzen("en");
  EXPECT_NE(vv::anzeige_schalter()[0].text, de[0].text);
  EXPECT_EQ(vv::anzeige_schalter().size(), 8u);
  EXPECT_EQ(vv::verhalten_schalter().size(), 3u);
  EXPECT_FALSE(vv::anzeige_schalter()[4].erklaerung);
}

TEST(VidezarTexte, DatentextNachSpracheMitMarke) {
  const Sprachwache wache;
  struct Fall {
    std::string sprache;
    std::string de, en;
    std::string text;
    bool nur_englisch;
  };
  const Fall faelle[] = {
      {"de", "Eisige Axt", "Icy Axe", "Eisige Axt", false},
      {"de", " ", "Duos Seer", "Duos Seer", true},
      {"de", "", "", "", false},
      {"en", "Eisige Axt", " Icy Axe ", "Icy Axe", false},
      {"en", "Eisspeer", "", "Eisspeer", false},
  };
  for (const auto& f : faelle) {
    sprache::sprache_setzen(f.sprache);
    EXPECT_EQ(vv::daten_text(f.de, f.en), std::pair(f.text, f.nur_englisch)) << f.de << " / " << f.en;
  }
  sprache::sprache_setzen("de");
  EXPECT_EQ(vv::mit_luecke("Duos Seer", true), "Duos Seer (EN)");
  sprache::sprache_setzen("en");
  EXPECT_EQ(vv::mit_luecke("Eisspeer", false), "Eisspeer");
}

// The sample is deliberately uneven: it announces 6 fields but lists 4 blocks, and its closing
// line counts 1 recognised although two blocks carry the taken mark. This tells figures read from
// the summary apart from figures counted from the blocks.
const std::string BEISPIEL =
    "6 Felder im Bild gefunden (dynamisch)\n"
    "--- Feld 1  Mitte (100,200) ---\n"
    "    0.912  Bomb Wagon           [bomba]  <-- genommen\n"
    "    0.401  Cannon               [bomba]\n"
    "\n"
    "--- Feld 2  Mitte (300,200) ---\n"
    "    0.402  Novice Blade         [cleaver]\n"
    "    -> verworfen: bester Wert 0.402 liegt unter der Schwelle 0.55\n"
    "--- Feld 3  Mitte (500,200) ---\n"
    "    keine Kandidaten\n"
    "--- Feld 4  Mitte (700,200) ---\n"
    "    0.300  Cannon               [bomba]\n"
    "    0.610  Silver Lance         [lancer]  <-- genommen\n"
    "============================================================\n"
    "1 von 6 Feldern erkannt, 128 ms\n";

TEST(VidezarDiagnose, AuswertungDerBeispielausgabe) {
  const auto e = vv::diagnose_auswerten(BEISPIEL);
  // Taken from the closing line; counting the marked blocks would give 2.
  EXPECT_EQ(e.erkannt, 1);
  EXPECT_EQ(e.gesamt, 6);
  EXPECT_EQ(e.dauer_ms, 128);
  EXPECT_EQ(e.quelle, "dynamisch");
  EXPECT_FALSE(e.kein_laden);
  // Fatal on purpose, since the checks below index into the list.
  ASSERT_EQ(e.felder.size(), 4u);
  EXPECT_EQ(e.felder[0].feld, "1");
  EXPECT_EQ(e.felder[0].name, "Bomb Wagon");
  EXPECT_EQ(e.felder[0].pack, "bomba");
  EXPECT_EQ(e.felder[0].punkte, 0.912);
  EXPECT_TRUE(e.felder[0].genommen);
  // A rejected field still keeps its best candidate's name; the reason alone says why it was not
  // taken.
  EXPECT_EQ(e.felder[1].name, "Novice Blade");
  EXPECT_FALSE(e.felder[1].genommen);
  EXPECT_EQ(e.felder[1].grund, "unter_schwelle");
  EXPECT_EQ(e.felder[2].grund, "leer");
  EXPECT_FALSE(e.felder[2].name);
  // A later candidate marked as taken wins over the first one.
  EXPECT_EQ(e.felder[3].name, "Silver Lance");
  EXPECT_EQ(e.felder[3].punkte, 0.61);
}

// Exit code 0 is not enough for success: the closing summary line must be there too, which is why
// "KEIN LADEN ERKANNT" passes with it and fails without it. A failed run still keeps the fields it
// printed, and its message is the first line of the error output without the "SystemExit: "
// prefix. A timeout and a failed start each have their own message.
TEST(VidezarDiagnose, ErgebnisDesKindlaufs) {
  using platform::Kindergebnis;
  struct Fall {
    std::string name;
    std::expected<Kindergebnis, std::string> lauf;
    bool ok;
    std::string meldung;
    std::size_t felder;
  };
  const Fall faelle[] = {
      {"Erfolg", Kindergebnis{.code = 0, .ausgabe = BEISPIEL}, true, "1 von 6 Feldern erkannt, 128 ms.", 4},
      {"kein Laden", Kindergebnis{.code = 0, .ausgabe = "KEIN LADEN ERKANNT\n0 von 0 Feldern erkannt, 9 ms\n"}, true,
       "Kein Laden erkannt – auf dem Bildschirm stand gerade kein Ladenbildschirm. Genau dann zeigt das Videzar "
       "bewusst nichts an. Ruf die Prüfung noch einmal auf, während der Laden offen ist.",
       0},
      {"ohne Bilanz", Kindergebnis{.code = 0, .ausgabe = "KEIN LADEN ERKANNT\n"}, false,
       "Die Prüfung lieferte kein Ergebnis.", 0},
      {"Abbruch mit Grund",
       Kindergebnis{.code = 1, .ausgabe = BEISPIEL, .fehlerausgabe = "SystemExit: Grund\nzweite Zeile\n"}, false,
       "Grund", 4},
      {"Zeitschranke", Kindergebnis{.code = -1, .signal = 9, .zeit_um = true}, false,
       "Die Prüfung hat länger als 120 s gebraucht und wurde abgebrochen.", 0},
      {"Startfehler", std::unexpected(std::string("kein Zugriff")), false,
       "Die Prüfung ließ sich nicht starten: kein Zugriff", 0},
  };
  for (const auto& f : faelle) {
    // The limit passed here only feeds the timeout message, which is where its "120 s" comes from;
    // no process runs in this test.
    const auto e = vv::diagnose_bewerten(f.lauf, std::chrono::seconds(120));
    EXPECT_EQ(e.ok, f.ok) << f.name;
    EXPECT_EQ(e.meldung, f.meldung) << f.name;
    EXPECT_EQ(e.felder.size(), f.felder) << f.name;
  }
}

// Goes through three states of one program folder: tool absent, tool present, and installed
// program. The order matters, because the script written for the second state is deleted again for
// the third.
TEST(VidezarDiagnose, LaeuftAlsKindprozessBeimProgramm) {
  namespace fs = std::filesystem;
  const fs::path ordner = test::neuer_ordner("programm");
  // Redirects the program folder for the whole process, so the lookup finds only what this test
  // puts there.
  pfade::vorgeben({.gefroren = false, .programm = ordner});
  // Missing tool: the message names the folder where it was expected.
  auto e = vv::diagnose_ausfuehren(std::chrono::seconds(30));
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(e.meldung, "diagnose fehlt im Programmordner (" + ordner.string() + ").");

  // A stand-in tool: the fixed argument vector reaches it, its output is read.
  const fs::path programm = ordner / vv::DIAGNOSE_PROGRAMM;
  // The script exits with 3 unless its first argument is "diagnose", so a wrong argument vector
  // fails the run. The quoted 'ENDE' keeps the shell from expanding anything in the sample, and
  // the sample's final newline puts the end marker on a line of its own.
  test::schreiben(programm, "#!/bin/sh\n[ \"$1\" = diagnose ] || exit 3\ncat <<'ENDE'\n" + BEISPIEL + "ENDE\n");
  // A freshly written file is normally not executable, and the child process could not be started
  // without this.
  fs::permissions(programm, fs::perms::owner_all);
  e = vv::diagnose_ausfuehren(std::chrono::seconds(30));
  EXPECT_TRUE(e.ok) << e.meldung;
  EXPECT_EQ(e.felder.size(), 4u);
  ASSERT_TRUE(e.ordner);
  EXPECT_TRUE(fs::is_directory(*e.ordner));

  // The installed program has no developer tool.
  fs::remove(programm);
  pfade::vorgeben({.gefroren = true, .programm = ordner});
  e = vv::diagnose_ausfuehren(std::chrono::seconds(30));
  EXPECT_FALSE(e.ok);
  // For the installed program the message points to the recording folder instead of the program
  // folder.
  EXPECT_NE(e.meldung.find(pfade::mitschnitt_dir().string()), std::string::npos) << e.meldung;
  // Drops the override again, so that later tests in the same process do not see this temporary
  // folder or the installed state.
  pfade::vorgeben({});
}

}  // namespace
}  // namespace qv
