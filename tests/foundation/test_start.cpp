// The launcher: start-up log, rotation, exit codes; and the version numbers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
  // The box names the log where it really is.
  EXPECT_EQ(start::fehlertext("std::runtime_error: Fenster kaputt", log),
            "Der Start ist fehlgeschlagen.\n\nstd::runtime_error: Fenster kaputt\n\n"
            "Einzelheiten stehen in\n" + log.string());
  EXPECT_EQ(start::fehlertext("x", std::nullopt), "Der Start ist fehlgeschlagen.\n\nx");
}

// Started from a terminal: the program on a pseudo terminal of the test's own.
test::Lauf am_terminal(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung) {
  const int haupt = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (haupt < 0 || ::grantpt(haupt) != 0 || ::unlockpt(haupt) != 0) return {};
  const std::string neben = ::ptsname(haupt);
  std::vector<std::string> args = argumente, env_text = umgebung;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  std::vector<char*> argv, env;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env_text) env.push_back(e.data());
  argv.push_back(nullptr);
  env.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int fd = ::open(neben.c_str(), O_RDWR);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 0), ::dup2(fd, 1), ::dup2(fd, 2);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  test::Lauf lauf;
  char puffer[4096];
  for (;;) {
    const ssize_t n = ::read(haupt, puffer, sizeof puffer);
    if (n > 0) lauf.ausgabe.append(puffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the last holder of the terminal is gone
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(haupt);
  lauf.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return lauf;
}

TEST_F(Launcher, HilfeUndFehlerAuchAmTerminal) {
  struct Fall {
    std::vector<std::string> schalter;
    int code;
    std::vector<std::string> erwartet;
  };
  const Fall faelle[] = {
      {{"--help"}, 0, {"--minimiert", "--autostart", "beim Anmelden gestartet"}},
      {{"--unbekannt"}, 2, {"--unbekannt", "Fehler"}},
      {{"--sekunden", "abc"}, 2, {"--sekunden", "abc", "Fehler"}},
  };
  for (const auto& f : faelle) {
    std::vector<std::string> argv{test::programm("QuarnVidezar").string()};
    argv.insert(argv.end(), f.schalter.begin(), f.schalter.end());
    const auto lauf = am_terminal(argv, {"LOCALAPPDATA=" + lokal.string(), "DISPLAY="});
    EXPECT_EQ(lauf.code, f.code) << f.schalter[0];
    for (const auto& text : f.erwartet) EXPECT_NE(lauf.ausgabe.find(text), std::string::npos) << text << "\n" << lauf.ausgabe;
    EXPECT_EQ(lauf.ausgabe.find("Windows"), std::string::npos) << lauf.ausgabe;
    // The log keeps its copy.
    EXPECT_NE(test::lesen(log).find(f.schalter[0]), std::string::npos);
  }
}

TEST(DevWerkzeug, VersionDruckt) {
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "version"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_EQ(lauf.ausgabe.rfind("Quarn Zezez Videzar 0.14.8 (0.14.8.0)\n", 0), 0u) << lauf.ausgabe;
  EXPECT_EQ(lauf.ausgabe.find("FEHL"), std::string::npos);
}

}  // namespace
}  // namespace qv
