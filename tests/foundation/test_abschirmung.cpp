// The self-checks' temporary copy: the user's files stay byte for byte as they were,
// the copy holds the user's stores and settings, and leftovers of earlier versions
// come back once without either copy being lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "foundation/abschirmung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/zeit.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;

struct Abschirmung : ::testing::Test {
  fs::path daten = pfade::daten_dir();
  fs::path konfig = pfade::konfig_dir() / "config.json";

  std::vector<std::string> inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename().string());
    std::ranges::sort(namen);
    return namen;
  }
};

TEST_F(Abschirmung, ArbeitetAufEinerKopieUndLaesstDieDateienDesNutzersStehen) {
  test::schreiben(daten / "eigene_builds.json", "[{\"slug\": \"mein\"}]");
  test::schreiben(konfig, "{\"sprache\": \"en\"}");
  const fs::path spielstand = fs::path(std::getenv("LOCALAPPDATA")) / "ironShelf" / "zvSave.ini";
  test::schreiben(spielstand, "[save1]");
  const auto vorher = inhalt(daten);
  fs::path kopie;
  {
    abschirmung::Abschirmung schirm("test");
    ASSERT_FALSE(schirm.fehler()) << *schirm.fehler();
    EXPECT_EQ(schirm.echte_daten(), daten);
    kopie = pfade::daten_dir();
    EXPECT_NE(kopie, daten);
    EXPECT_EQ(test::lesen(kopie / "eigene_builds.json"), "[{\"slug\": \"mein\"}]");
    EXPECT_EQ(app_config::roh::get(app_config::konfiguration(), "sprache"), "en");
    const fs::path kopie_spielstand = fs::path(std::getenv("LOCALAPPDATA")) / "ironShelf" / "zvSave.ini";
    EXPECT_NE(kopie_spielstand, spielstand);
    EXPECT_EQ(test::lesen(kopie_spielstand), "[save1]");
    test::schreiben(kopie / "eigene_builds.json", "[]");
    app_config::roh::set(app_config::konfiguration(), "sprache", "de");
  }
  EXPECT_EQ(test::lesen(daten / "eigene_builds.json"), "[{\"slug\": \"mein\"}]");
  EXPECT_EQ(test::lesen(konfig), "{\"sprache\": \"en\"}");
  EXPECT_EQ(inhalt(daten), vorher);
  EXPECT_EQ(pfade::daten_dir(), daten);
  EXPECT_FALSE(fs::exists(kopie));
}

TEST_F(Abschirmung, AlteSicherungenKommenEinmalZurueckOhneEtwasZuVerlieren) {
  using namespace std::chrono_literals;
  const fs::path daten = test::neuer_ordner("altlasten");
  const auto jetzt = fs::file_time_type::clock::now();
  // Only the backup is left: it becomes the file again.
  test::schreiben(daten / "eigene_builds.json.vor-selbsttest", "A");
  // The same bytes twice: the backup goes.
  test::schreiben(daten / "bot_builds.json", "B");
  test::schreiben(daten / "bot_builds.json.selbstpruefung", "B");
  // A newer own file than the backup: it stays in use, the backup is kept beside it.
  test::schreiben(daten / "gegnertuerme.json", "neu");
  test::schreiben(daten / "gegnertuerme.json.selbstpruefung", "alt");
  fs::last_write_time(daten / "gegnertuerme.json.selbstpruefung", jetzt - 1h);
  // An older own file than the backup: the backup comes back, the older file is kept beside it.
  test::schreiben(daten / "ausfuhr.json", "alt");
  test::schreiben(daten / "ausfuhr.json.vor-selbsttest", "neu");
  fs::last_write_time(daten / "ausfuhr.json", jetzt - 1h);

  const auto zeilen = abschirmung::altlasten_zurueckholen(daten);
  EXPECT_EQ(zeilen.size(), 4u);
  EXPECT_EQ(test::lesen(daten / "eigene_builds.json"), "A");
  EXPECT_EQ(test::lesen(daten / "bot_builds.json"), "B");
  EXPECT_EQ(test::lesen(daten / "gegnertuerme.json"), "neu");
  EXPECT_EQ(test::lesen(daten / "ausfuhr.json"), "neu");
  std::map<std::string, std::string> beiseite;
  for (const auto& name : inhalt(daten)) {
    for (const char* endung : abschirmung::ALTE_ENDUNGEN) EXPECT_FALSE(name.ends_with(endung)) << name;
    if (name.find(".aus-selbsttest-") != std::string::npos) beiseite[name.substr(0, name.find(".aus-"))] = test::lesen(daten / name);
  }
  EXPECT_EQ(beiseite, (std::map<std::string, std::string>{{"ausfuhr.json", "alt"}, {"gegnertuerme.json", "alt"}}));
  EXPECT_TRUE(abschirmung::altlasten_zurueckholen(daten).empty());  // once only
}


// A check killed mid-run leaves its copy in the temporary folder; the next check
// (or start of the program) removes it, and never the copy of a process that lives.
TEST_F(Abschirmung, DieKopieEinesGetoetetenLaufsRaeumtDerNaechsteStartWeg) {
  // A process id that is surely gone: a child that ended and was reaped.
  const pid_t kind = ::fork();
  if (kind == 0) ::_exit(0);
  ASSERT_GT(kind, 0);
  ::waitpid(kind, nullptr, 0);
  const fs::path tmp = fs::temp_directory_path();
  const fs::path tot = tmp / fmt::format("qv-builds-pid{}-AbC123", kind);
  const fs::path tot_eigen = tmp / fmt::format("quarn_eigene_pid{}-xYz789", kind);
  const fs::path lebt = tmp / fmt::format("qv-builds-pid{}-Lebt00", ::getppid());
  const fs::path fremd = tmp / fmt::format("anderes-pid{}-AbC123", kind);
  for (const auto& o : {tot, tot_eigen, lebt, fremd}) test::schreiben(o / "daten" / "data" / "items.json", "[]");

  fs::path kopie;
  {
    abschirmung::Abschirmung schirm("test");
    ASSERT_FALSE(schirm.fehler()) << *schirm.fehler();
    kopie = pfade::daten_dir();
    // The copy names its owner, so a later start can tell whether it still runs.
    EXPECT_NE(kopie.string().find(fmt::format("qv-test-pid{}-", ::getpid())), std::string::npos) << kopie;
  }
  EXPECT_FALSE(fs::exists(tot));
  EXPECT_FALSE(fs::exists(tot_eigen));
  EXPECT_TRUE(fs::exists(lebt));
  EXPECT_TRUE(fs::exists(fremd));
  for (const auto& o : {lebt, fremd}) fs::remove_all(o);
}

// What the program prints about a file of the copy names the user's file, on both
// streams, and only while the copy stands.
TEST_F(Abschirmung, AusgabeNenntDieDateienDesNutzers) {
  const fs::path echte = daten / "items.json";
  std::string ausgabe, fehler;
  fs::path kopie;
  {
    abschirmung::Abschirmung schirm("test");
    ASSERT_FALSE(schirm.fehler()) << *schirm.fehler();
    kopie = pfade::daten_dir() / "items.json";
    ASSERT_NE(kopie, echte);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::cout << "items.json nicht lesbar: " << kopie.string() << " (kaputt)\n" << std::flush;
    std::cerr << "Konfiguration: " << (pfade::konfig_dir() / "config.json").string() << "\n";
    std::cerr << "Bericht: " << (pfade::daten_dir().parent_path() / "reports").string() << std::endl;
    ausgabe = testing::internal::GetCapturedStdout();
    fehler = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(ausgabe, "items.json nicht lesbar: " + echte.string() + " (kaputt)\n");
  // The settings of the copy are the user's settings; a folder made for the check alone keeps its name.
  EXPECT_NE(fehler.find("Konfiguration: " + konfig.string() + "\n"), std::string::npos) << fehler;
  EXPECT_NE(fehler.find("Bericht: " + (kopie.parent_path().parent_path() / "reports").string()), std::string::npos) << fehler;
  testing::internal::CaptureStdout();
  std::cout << kopie.string() << std::endl;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kopie.string() + "\n");
  // Of two folders, one inside the other, each gets its own replacement.
  EXPECT_EQ(pfadumschrift::umschreiben("/k/daten/data/a, /k/daten/b", {{"/k/daten", "/n"}, {"/k/daten/data", "/u/data"}}),
            "/u/data/a, /n/b");
}

// What the check wrote into the copy is no longer the user's file: a line about it
// names it as the check's copy, never as a write into the user's folder, while a file
// it left alone still names the user's. Pictures the check makes for the user go into
// the user's pictures folder, also from a copy inside the copy.
TEST_F(Abschirmung, GeschriebenesHeisstArbeitskopieUndPruefbilderBleibenBeimNutzer) {
  test::schreiben(daten / "eigene_builds.json", "[]");
  test::schreiben(daten / "ziffern" / "vorlagen.json", "{}");
  const fs::path echte_bilder = pfade::bilder_dir();
  std::string ausgabe;
  {
    abschirmung::Abschirmung schirm("test", {.ordner = {"ziffern"}});
    ASSERT_FALSE(schirm.fehler()) << *schirm.fehler();
    const fs::path kopie = pfade::daten_dir();
    ASSERT_NE(kopie, daten);
    EXPECT_NE(pfade::bilder_dir(), echte_bilder);
    EXPECT_EQ(pfade::pruefbilder_dir(), echte_bilder);
    EXPECT_EQ(pfade::app_bilder_dir(), echte_bilder / "app");
    EXPECT_EQ(schirm.echte_bilder(), echte_bilder / "app");
    test::schreiben(kopie / "eigene_builds.json", "[1]");
    test::schreiben(kopie / "ziffern" / "0.png", "neu");
    test::schreiben(kopie / "neu.json", "{}");
    fs::remove(kopie / "builds.json");
    testing::internal::CaptureStdout();
    std::cout << "gespeichert: " << (kopie / "eigene_builds.json").string() << "\n"
              << "Ziffernsatz gespeichert  " << (kopie / "ziffern").string() << ".\n"
              << (kopie / "items.json").string() << ": nicht lesbar\n"
              << "neu " << (kopie / "neu.json").string() << ", weg " << (kopie / "builds.json").string() << "\n";
    {
      abschirmung::Abschirmung innen("innen", {.nur_dateien = std::vector<std::string>{"items.json"}});
      ASSERT_FALSE(innen.fehler()) << *innen.fehler();
      EXPECT_EQ(pfade::pruefbilder_dir(), echte_bilder);
      test::schreiben(pfade::daten_dir() / "items.json", "[]");
      std::cout << "innen: " << (pfade::daten_dir() / "items.json").string() << "\n" << std::flush;
    }
    ausgabe = testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(pfade::pruefbilder_dir(), echte_bilder);
  const std::string kopie_von(pfadumschrift::KOPIE_VON);
  EXPECT_EQ(ausgabe, "gespeichert: " + kopie_von + (daten / "eigene_builds.json").string() + "\n" +
                         "Ziffernsatz gespeichert  " + kopie_von + (daten / "ziffern").string() + ".\n" +
                         (daten / "items.json").string() + ": nicht lesbar\n" +
                         "neu " + kopie_von + (daten / "neu.json").string() + ", weg " + kopie_von +
                         (daten / "builds.json").string() + "\n" +
                         "innen: " + kopie_von + (daten / "items.json").string() + "\n");
  EXPECT_EQ(test::lesen(daten / "eigene_builds.json"), "[]");
}

// How the user's settings file changed meanwhile: which keys, and whether the checked
// view wrote any of them.
TEST(KonfigUnterschied, NenntDieSchluesselUndObSieVonDerAnsichtSind) {
  const fs::path datei = test::neuer_ordner("konfig") / "config.json";
  test::schreiben(datei, "{}");
  fs::last_write_time(datei, fs::file_time_type::clock::now());
  const std::string zeit = zeit::lokal_format("%H:%M:%S", std::chrono::time_point_cast<zeit::Uhr::duration>(
                                                             std::chrono::file_clock::to_sys(fs::last_write_time(datei))));
  const std::string basis = R"({"version": 2, "builds": {"automatisch": true, "aktives": null}, "sprache": "de"})";
  struct Fall {
    std::optional<std::string> vorher, nachher;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {basis, basis, ""},
      {std::nullopt, std::nullopt, ""},
      {basis, R"({"version": 2, "builds": {"automatisch": false, "aktives": "bomba"}, "sprache": "de"})",
       "2 Schluessel anders (builds.aktives, builds.automatisch), geschrieben " + zeit +
           "; davon builds.*: builds.aktives, builds.automatisch"},
      {basis, R"({"version": 2, "builds": {"automatisch": true, "aktives": null}, "sprache": "en", "neu": {"a": 1}})",
       "2 Schluessel anders (neu.a, sprache), geschrieben " + zeit +
           "; kein builds.*-Schluessel darunter - also NICHT von dieser Ansicht"},
      {basis, R"({"version":2,"builds":{"automatisch":true,"aktives":null},"sprache":"de"})",
       "0 Schluessel anders (nur Formatierung), geschrieben " + zeit +
           "; kein builds.*-Schluessel darunter - also NICHT von dieser Ansicht"},
      {R"({"a": 1})", "{ kaputt", "2 Schluessel anders (<unlesbar>, a), geschrieben " + zeit +
                                       "; kein builds.*-Schluessel darunter - also NICHT von dieser Ansicht"},
      {std::nullopt, R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6, "g": 7})",
       "7 Schluessel anders (a, b, c, d, e, f), geschrieben " + zeit +
           "; kein builds.*-Schluessel darunter - also NICHT von dieser Ansicht"},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(abschirmung::konfig_unterschied(f.vorher, f.nachher, datei, "builds."), f.erwartet)
        << f.vorher.value_or("-") << " / " << f.nachher.value_or("-");
  // A file that can't be looked at has no time.
  EXPECT_EQ(abschirmung::konfig_unterschied(R"({"a": 1})", std::nullopt, datei.parent_path() / "fehlt.json", "statistik."),
            "1 Schluessel anders (a), geschrieben -; kein statistik.*-Schluessel darunter - also NICHT von dieser Ansicht");
}

}  // namespace
}  // namespace qv
