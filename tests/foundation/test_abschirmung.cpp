// The self-checks' temporary copy: the user's files stay byte for byte as they were,
// the copy holds the user's stores and settings, and leftovers of earlier versions
// come back once without either copy being lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "foundation/abschirmung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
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
    EXPECT_EQ(app_config::konfiguration().get("sprache"), "en");
    const fs::path kopie_spielstand = fs::path(std::getenv("LOCALAPPDATA")) / "ironShelf" / "zvSave.ini";
    EXPECT_NE(kopie_spielstand, spielstand);
    EXPECT_EQ(test::lesen(kopie_spielstand), "[save1]");
    test::schreiben(kopie / "eigene_builds.json", "[]");
    app_config::konfiguration().set("sprache", "de");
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

}  // namespace
}  // namespace qv
