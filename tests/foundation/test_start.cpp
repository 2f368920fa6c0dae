// The launcher: start-up log, rotation, exit codes; and the version numbers.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/start.hpp"
#include "foundation/version.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;

TEST(Version, Tupel) {
  struct Fall { const char* v; std::array<int, 4> t; };
  const Fall faelle[] = {{"0.14.8", {0, 14, 8, 0}}, {"1.0.0-rc1", {1, 0, 0, 0}}, {"2.11.3.4.5", {2, 11, 3, 4}},
                         {"1.x", {1, 0, 0, 0}},     {"1a2.3", {12, 3, 0, 0}},  {"", {0, 0, 0, 0}}};
  for (const auto& f : faelle) EXPECT_EQ(version::version_tupel(f.v), f.t) << f.v;
  EXPECT_EQ(version::version_tupel(), (std::array<int, 4>{0, 14, 8, 0}));
}

struct Launcher : ::testing::Test {
  fs::path lokal = test::neuer_ordner("lokal");
  fs::path log = lokal / "QuarnVidezar" / "protokoll" / "start.log";
  test::Lauf starten(const std::vector<std::string>& schalter) {
    std::vector<std::string> argv{test::programm("QuarnVidezar").string()};
    argv.insert(argv.end(), schalter.begin(), schalter.end());
    return test::ausfuehren(argv, {"LOCALAPPDATA=" + lokal.string(), "DISPLAY="});
  }
};

TEST_F(Launcher, RotiertUeberDerGrenzeUndHaengtSonstAn) {
  test::schreiben(log, std::string(1'000'001, 'a'));
  test::schreiben(log.parent_path() / "start.log.alt", "ganz alt");
  EXPECT_EQ(starten({"--help"}).code, 0);
  EXPECT_EQ(fs::file_size(log.parent_path() / "start.log.alt"), 1'000'001u);
  const auto erster = test::lesen(log);
  EXPECT_NE(erster.find("--minimiert"), std::string::npos);
  EXPECT_EQ(starten({"--help"}).code, 0);
  // The second start appends after the first one's lines.
  const auto beide = test::lesen(log);
  EXPECT_EQ(beide.rfind(erster, 0), 0u);
  EXPECT_NE(beide.find("--minimiert", erster.size()), std::string::npos);

  // Exactly at the limit the log stays and is appended to.
  test::schreiben(log, std::string(1'000'000, 'b'));
  starten({"--help"});
  EXPECT_GT(fs::file_size(log), 1'000'000u);
  EXPECT_EQ(fs::file_size(log.parent_path() / "start.log.alt"), 1'000'001u);
}

TEST_F(Launcher, UnbekannterSchalterEndetMitZweiUndNutzungImLog) {
  const auto lauf = starten({"--bogus"});
  EXPECT_EQ(lauf.code, 2);
  EXPECT_TRUE(lauf.ausgabe.empty());  // everything went into the log
  const auto text = test::lesen(log);
  EXPECT_NE(text.find("--bogus"), std::string::npos);
  EXPECT_NE(text.find("--sekunden"), std::string::npos);
}

TEST_F(Launcher, StartetOhneSchreibbaresLog) {
  // The per-user folder is a file: no log folder, the program still runs.
  const fs::path datei = test::neuer_ordner("blockiert") / "lokal";
  test::schreiben(datei, "");
  const auto lauf = test::ausfuehren({test::programm("QuarnVidezar").string(), "--help"},
                                     {"LOCALAPPDATA=" + datei.string(), "DISPLAY="});
  EXPECT_EQ(lauf.code, 0);
  EXPECT_NE(lauf.ausgabe.find("--minimiert"), std::string::npos);
}

void fehlstart() {
  const char* argv[] = {"QuarnVidezar"};
  std::_Exit(start::main(1, const_cast<char**>(argv), [](const auto&) -> int {
    throw std::runtime_error("Fenster kaputt");
  }));
}

TEST_F(Launcher, FehlerImEinstiegGibtEinsUndStehtImLog) {
  ::setenv("LOCALAPPDATA", lokal.c_str(), 1);
  ::setenv("DISPLAY", "", 1);
  EXPECT_EXIT(fehlstart(), ::testing::ExitedWithCode(1), "");
  const auto text = test::lesen(log);
  EXPECT_NE(text.find("std::runtime_error: Fenster kaputt"), std::string::npos);
  EXPECT_EQ(start::fehlertext("std::runtime_error: Fenster kaputt"),
            "Der Start ist fehlgeschlagen.\n\nstd::runtime_error: Fenster kaputt\n\n"
            "Einzelheiten stehen in\n%LOCALAPPDATA%\\QuarnVidezar\\protokoll\\start.log");
}

TEST(DevWerkzeug, VersionDruckt) {
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "version"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_EQ(lauf.ausgabe.rfind("Quarn Zezez Videzar 0.14.8 (0.14.8.0)\n", 0), 0u) << lauf.ausgabe;
  EXPECT_EQ(lauf.ausgabe.find("FEHL"), std::string::npos);
}

}  // namespace
}  // namespace qv
