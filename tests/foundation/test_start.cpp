// The launcher: start-up log, rotation, exit codes; and the version numbers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <fmt/format.h>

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

TEST_F(Launcher, UnbekannterSchalterEndetMitZweiInEinerZeileMitNutzung) {
  const auto lauf = starten({"--bogus"});
  EXPECT_EQ(lauf.code, 2);
  // Through a pipe to the caller, and into the log: the fault, then the usage line.
  const std::string erwartet =
      "QuarnVidezar: unerwartetes Argument „--bogus“\n"
      "Aufruf: QuarnVidezar [SCHALTER] – alle Schalter zeigt „QuarnVidezar --help“\n";
  EXPECT_EQ(lauf.ausgabe, erwartet);
  EXPECT_NE(test::lesen(log).find(erwartet), std::string::npos);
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
  // The box says what failed and what to do, and names the log where it really is; the
  // failure's C++ kind and text stay in the log.
  const auto k = start::klartext(std::make_exception_ptr(std::runtime_error("Fenster kaputt")));
  EXPECT_EQ(start::fehlertext(k, log), "Der Start ist fehlgeschlagen.\n\nEin unerwarteter Fehler. Bitte melde ihn "
                                       "zusammen mit dem Protokoll.\n\nEinzelheiten stehen in\n" + log.string());
  EXPECT_EQ(start::fehlertext(k, std::nullopt),
            "Der Start ist fehlgeschlagen.\n\nEin unerwarteter Fehler. Bitte melde ihn zusammen mit dem Protokoll.");
  EXPECT_EQ(start::fehlertitel(), "Quarn Videzar lässt sich nicht starten");
}

void stueckweise_melden() {
  const char* argv[] = {"QuarnVidezar"};
  std::_Exit(start::main(1, const_cast<char**>(argv), [](const auto&) -> int {
    std::cerr << "Erkennung ließ sich nicht bauen: ";
    std::cout << "  OK    und wieder zurück" << std::endl;
    std::cerr << "items.json nicht lesbar" << std::endl;
    return 0;
  }));
}

// A message written to standard error in pieces while a line of standard output is
// written between them (another thread's check line) stands whole in the log, and so
// does the line.
TEST_F(Launcher, ZeilenBeiderStroemeBleibenImLogGanz) {
  ::setenv("LOCALAPPDATA", lokal.c_str(), 1);
  ::setenv("DISPLAY", "", 1);
  EXPECT_EXIT(stueckweise_melden(), ::testing::ExitedWithCode(0), "");
  const auto text = "\n" + test::lesen(log);
  EXPECT_NE(text.find("\n  OK    und wieder zurück\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nErkennung ließ sich nicht bauen: items.json nicht lesbar\n"), std::string::npos) << text;
}

// Where the caller's standard output and standard error go.
enum class Ziel { terminal, pipe, datei };

// The program with both streams on a pseudo terminal of the test's own, or in a file.
test::Lauf starten_an(Ziel ziel, const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung) {
  if (ziel == Ziel::pipe) return test::ausfuehren(argumente, umgebung);
  int haupt = -1;
  std::string neben;
  const fs::path datei = test::neuer_ordner("ausgabe") / "ausgabe.txt";
  if (ziel == Ziel::terminal) {
    haupt = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (haupt < 0 || ::grantpt(haupt) != 0 || ::unlockpt(haupt) != 0) return {};
    neben = ::ptsname(haupt);
  }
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
    const int fd = ziel == Ziel::terminal ? ::open(neben.c_str(), O_RDWR) : ::open(datei.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 1), ::dup2(fd, 2);
    if (ziel == Ziel::terminal) ::dup2(fd, 0);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  test::Lauf lauf;
  char puffer[4096];
  while (haupt >= 0) {
    const ssize_t n = ::read(haupt, puffer, sizeof puffer);
    if (n > 0) lauf.ausgabe.append(puffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the last holder of the terminal is gone
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (haupt >= 0) ::close(haupt);
  else lauf.ausgabe = test::lesen(datei);
  lauf.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return lauf;
}

// The help, a refused command line and a failed start reach the caller wherever its
// streams go (`QuarnVidezar --help | less`, `> hilfe.txt`), in the language of the
// settings, and the log keeps its copy. A fault is one line and the usage line.
TEST_F(Launcher, HilfeUndFehlerErreichenDenAufruferWohinErAuchSchreibt) {
  struct Fall {
    std::vector<std::string> schalter;
    const char* sprache;
    int code;
    std::vector<std::string> erwartet;
    std::vector<std::string> im_log = {};  // empty: what the caller got
    std::string anzeige = "";              // DISPLAY
  };
  const Fall faelle[] = {
      {{"--help"}, "de", 0, {"Aufruf: QuarnVidezar [SCHALTER]", "--minimiert", "diese Hilfe zeigen und beenden",
                            "beim Anmelden gestartet", "--sekunden ZAHL"}},
      {{"--unbekannt"}, "de", 2, {"QuarnVidezar: unerwartetes Argument „--unbekannt“\n"}},
      {{"--sekunden", "abc"}, "de", 2, {"QuarnVidezar: --sekunden braucht eine Zahl, nicht „abc“\n"}},
      {{"--sekunden"}, "de", 2, {"QuarnVidezar: --sekunden braucht einen Wert (ZAHL)\n"}},
      // A failed start: what failed and what to do, in the settings' language, and the log's
      // path; the failure's C++ kind and its inner text only in the log.
      {{"--kein-mutex"}, "de", 1,
       {"Der Start ist fehlgeschlagen: keine Anzeige. Starte das Programm in einer Desktop-Sitzung. "
        "Einzelheiten stehen in " + log.string() + "\n"},
       {"Startfehler: keine Anzeige: DISPLAY ist nicht gesetzt"}},
      {{"--kein-mutex"}, "en", 1,
       {"The start failed: no display. Start the program inside a desktop session. Details are in " + log.string() + "\n"},
       {"Startfehler: keine Anzeige: DISPLAY ist nicht gesetzt"}},
      {{"--kein-mutex"}, "de", 1,
       {"Der Start ist fehlgeschlagen: die Anzeige „:9999“ ist nicht erreichbar. Starte das Programm in einer "
        "laufenden Desktop-Sitzung oder prüfe die Variable DISPLAY. Einzelheiten stehen in " + log.string() + "\n"},
       {"Startfehler: Tk laesst sich nicht starten: couldn't connect to display"}, ":9999"},
      {{"--help"}, "en", 0, {"Usage: QuarnVidezar [OPTIONS]", "show this help and exit", "--sekunden NUMBER"}},
      {{"--sekunden", "abc"}, "en", 2, {"QuarnVidezar: --sekunden needs a number, not “abc”\n",
                                        "Usage: QuarnVidezar [OPTIONS] – “QuarnVidezar --help” shows every option\n"}},
  };
  const std::regex englisch(R"(Usage|OPTIONS|Options|Print|message|expected|Could not|convert|required|missing|FLOAT)");
  const std::regex deutsch(R"(Aufruf|SCHALTER|Hilfe|braucht|nicht)");
  for (const auto& f : faelle) {
    test::schreiben(lokal / "QuarnVidezar" / "config.json",
                    fmt::format(R"({{"version": 2, "anwendung": {{"sprache": "{}"}}}})", f.sprache));
    std::vector<std::string> argv{test::programm("QuarnVidezar").string()};
    argv.insert(argv.end(), f.schalter.begin(), f.schalter.end());
    for (const Ziel ziel : {Ziel::terminal, Ziel::pipe, Ziel::datei}) {
      const std::string vorher = test::lesen(log);
      auto lauf = starten_an(ziel, argv, {"LOCALAPPDATA=" + lokal.string(), "DISPLAY=" + f.anzeige});
      std::erase(lauf.ausgabe, '\r');  // the terminal's line ends
      const std::string fall = fmt::format("{} {} {}", f.schalter[0], f.sprache, static_cast<int>(ziel));
      EXPECT_EQ(lauf.code, f.code) << fall;
      for (const auto& text : f.erwartet)
        EXPECT_NE(lauf.ausgabe.find(text), std::string::npos) << fall << ": " << text << "\n" << lauf.ausgabe;
      // The log keeps its copy.
      for (const auto& text : f.im_log.empty() ? f.erwartet : f.im_log)
        EXPECT_NE(test::lesen(log).find(text, vorher.size()), std::string::npos) << fall << ": " << text;
      EXPECT_FALSE(std::regex_search(lauf.ausgabe, f.sprache == std::string("de") ? englisch : deutsch))
          << fall << "\n" << lauf.ausgabe;
      EXPECT_EQ(lauf.ausgabe.find("Windows"), std::string::npos) << lauf.ausgabe;
      for (const char* technisch : {"std::", "Startfehler", "Tk laesst", "DISPLAY ist nicht gesetzt"})
        EXPECT_EQ(lauf.ausgabe.find(technisch), std::string::npos) << fall << "\n" << lauf.ausgabe;
      // A refused command line is no help: the fault and the usage line, nothing more.
      if (f.code == 2) {
        EXPECT_EQ(std::count(lauf.ausgabe.begin(), lauf.ausgabe.end(), '\n'), 2) << fall << "\n" << lauf.ausgabe;
      }
    }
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
