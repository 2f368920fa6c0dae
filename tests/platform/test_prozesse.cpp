// Processes, the child-process runner, the opener, the lock and the autostart entry.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/autostart.hpp"
#include "platform/dateisperre.hpp"
#include "platform/kindprozess.hpp"
#include "platform/oeffner.hpp"
#include "platform/prozesse.hpp"
#include "support/hintergrund.hpp"
#include "support/testumgebung.hpp"
#include "support/warten.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Matches by pid and not by the number of hits, so an unrelated process of the same name cannot
// decide a test.
bool gefunden(const std::vector<platform::Prozessfund>& funde, pid_t pid) {
  for (const auto& f : funde)
    if (f.pid == pid) return true;
  return false;
}

using test::warte_bis;

TEST(Prozesse, GefundenUnterDemNamenOhneRuecksichtAufGrossschreibung) {
  // A renamed copy of sleep gives the search a real running image whose file name is in mixed
  // case.
  const fs::path programm = test::programmkopie("/bin/sleep", "quarnRovaz.exe");
  test::Hintergrundprozess p(programm);
  // The search is repeated because a process that was just started may not show its new image yet.
  ASSERT_TRUE(warte_bis([&] { return gefunden(platform::prozesse_finden("QUARNROVAZ.EXE"), p.pid()); }));
  const auto funde = platform::prozesse_finden("quarnrovaz.exe");
  // This loop checks nothing when the pid is absent; it relies on the wait above having found the
  // process already.
  for (const auto& f : funde)
    if (f.pid == p.pid()) { EXPECT_EQ(f.pfad, programm.string()); }
  EXPECT_TRUE(platform::prozess_laeuft(p.pid()));
  // The name has to match as a whole: without ".exe" it finds nothing.
  EXPECT_TRUE(platform::prozesse_finden("quarnRovaz").empty());
  p.beenden();
  EXPECT_FALSE(gefunden(platform::prozesse_finden("quarnRovaz.exe"), p.pid()));
}

TEST(Prozesse, WineProzessZaehltMitSeinemWindowsPfadInArgv0) {
  // Under Wine the image is the loader; the command line names the Windows program.
  const fs::path lader = test::programmkopie("/bin/sleep", "wine64-preloader");
  // The third argument becomes argv[0], so the image is called wine64-preloader while the command
  // line names a Windows path. The path must come back unchanged, though the search compares only
  // its last part.
  test::Hintergrundprozess p(lader, {"600"}, "C:\\Spiele\\Quarn Zezez\\QuarnRovaz.EXE");
  ASSERT_TRUE(warte_bis([&] { return gefunden(platform::prozesse_finden("quarnRovaz.exe"), p.pid()); }));
  for (const auto& f : platform::prozesse_finden("quarnRovaz.exe"))
    if (f.pid == p.pid()) { EXPECT_EQ(f.pfad, "C:\\Spiele\\Quarn Zezez\\QuarnRovaz.EXE"); }
  // A piece of the path with a folder in it is no program name, even though argv[0] ends with it.
  EXPECT_FALSE(gefunden(platform::prozesse_finden("Zezez\\QuarnRovaz.EXE"), p.pid()));
}

TEST(Prozesse, WartenEndetMitDemProzessOderDemAbbruch) {
  const fs::path programm = test::programmkopie("/bin/sleep", "quarnRovaz.exe");
  test::Hintergrundprozess p(programm);
  auto handle = platform::Prozesshandle::oeffnen(p.pid());
  ASSERT_TRUE(handle);
  EXPECT_FALSE(handle->beendet());

  platform::Abbruchsignal abbruch;
  // The signal may come before or after the wait begins. Both orders work because it stays set
  // until it is reset.
  std::thread wecker([&] { abbruch.ausloesen(); });
  EXPECT_EQ(platform::warten_auf(*handle, abbruch), platform::Wachgrund::abgebrochen);
  wecker.join();
  EXPECT_TRUE(abbruch.ausgeloest());  // manual reset: stays signalled
  // Without the reset the next wait would find the old signal and report abgebrochen instead of
  // beendet.
  abbruch.zuruecksetzen();
  EXPECT_FALSE(abbruch.ausgeloest());

  std::thread moerder([&] { ::kill(p.pid(), SIGKILL); });
  EXPECT_EQ(platform::warten_auf(*handle, abbruch), platform::Wachgrund::beendet);
  moerder.join();
  // Ended, not yet reaped: still "ended" for the handle and for prozess_laeuft.
  EXPECT_TRUE(handle->beendet());
  EXPECT_FALSE(platform::prozess_laeuft(p.pid()));
  // Once the process is reaped its pid names nothing, so a new handle can no longer be opened.
  p.beenden();
  EXPECT_FALSE(platform::Prozesshandle::oeffnen(p.pid()));
}

TEST(Kindprozess, AusgabenWerdenGeleertUndEingabeGeliefert) {
  // More than a pipe holds on both streams: only a draining runner gets through.
  const std::string gross(300'000, 'x');
  // cat sends its input back while it is still being fed. A runner that wrote all 300,000 bytes
  // before reading would block: cat stalls on its full output pipe and stops taking input. The
  // exit code 3 shows that a failing program is still a result and not an error of the runner.
  auto e = platform::ausfuehren({.argumente = {"sh", "-c", "cat; head -c 200000 /dev/zero >&2; exit 3"},
                                 .eingabe = gross,
                                 .frist = 60s});
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->code, 3);
  EXPECT_EQ(e->ausgabe, gross);
  EXPECT_EQ(e->fehlerausgabe.size(), 200'000u);
  EXPECT_FALSE(e->zeit_um);
}

TEST(Kindprozess, ArgumenteBleibenWoerterUndKeinShellText) {
  // A shell would run the substitution and the backticks and stumble over the open quote. Passed
  // as one argument, the text comes back from printf byte for byte, and the marker file is never
  // created.
  const std::string feindlich = "$(touch /tmp/qv-geknackt); `id` && echo ja; 'x\" \\";
  auto e = platform::ausfuehren({.argumente = {"printf", "%s", feindlich}});
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->ausgabe, feindlich);
  EXPECT_FALSE(fs::exists("/tmp/qv-geknackt"));
}

TEST(Kindprozess, FristBeendetDieGanzeGruppe) {
  const fs::path marke = test::neuer_ordner("gruppe") / "enkel.pid";
  // The grandchild keeps the output pipe open; the time limit must end it too.
  auto e = platform::ausfuehren({.argumente = {"sh", "-c", "sleep 600 & echo $! > \"$1\"; wait", "sh", marke.string()},
                                 .frist = 300ms});
  ASSERT_TRUE(e) << e.error();
  EXPECT_TRUE(e->zeit_um);
  EXPECT_EQ(e->signal, SIGKILL);
  std::ifstream ein(marke);
  long enkel = 0;
  ASSERT_TRUE(ein >> enkel);
  // The grandchild is not a child of this test and cannot be waited for, so its end is polled by
  // pid.
  EXPECT_TRUE(warte_bis([&] { return !platform::prozess_laeuft(enkel); }));
}

TEST(Kindprozess, StoppTokenUndNichtStartbaresProgramm) {
  std::stop_source quelle;
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    quelle.request_stop();
  });
  // A limit of 0ms has to mean no limit. If it expired at once, the run would end before the stop
  // request 100 ms later and gestoppt would stay false.
  auto e = platform::ausfuehren({.argumente = {"sleep", "600"}, .frist = 0ms, .stopp = quelle.get_token()});
  stopper.join();
  ASSERT_TRUE(e) << e.error();
  EXPECT_TRUE(e->gestoppt);

  // A program that cannot be started and an empty argument list give an error, unlike a program
  // that runs and exits with a non-zero code.
  EXPECT_FALSE(platform::ausfuehren({.argumente = {"/gibt/es/nicht"}}));
  EXPECT_FALSE(platform::ausfuehren({.argumente = {}}));
  EXPECT_FALSE(platform::loslassen({"/gibt/es/nicht"}));
  // With a watch time of 5 s, an early exit with code 4 counts as a failed start and the message
  // carries the code. An early exit with 0, as from "true" below, is a success.
  const auto frueh = platform::loslassen({"sh", "-c", "exit 4"}, 5s);
  ASSERT_FALSE(frueh);
  EXPECT_NE(frueh.error().find("4"), std::string::npos);
  EXPECT_TRUE(platform::loslassen({"true"}, 5s));
}

// Reads the whole record anew on each call, one JSON document per line; a request spread over two
// lines would make the parser throw. The variable must be set, since a null path is not allowed
// here.
std::vector<nlohmann::json> protokoll() {
  std::vector<nlohmann::json> zeilen;
  std::ifstream ein(std::getenv(platform::SCHALTER_OEFFNER_PROTOKOLL));
  std::string zeile;
  while (std::getline(ein, zeile)) zeilen.push_back(nlohmann::json::parse(zeile));
  return zeilen;
}

TEST(Oeffner, ZeichnetJedeAnfrageAlsEineZeileAuf) {
  // The folder name holds a blank, a semicolon and a substitution, and the file name begins with a
  // dash: a shell or an option parser would misread them.
  const fs::path ordner = test::neuer_ordner("mit blank ; $(x)");
  const fs::path datei = ordner / "-bericht.html";
  test::schreiben(datei, "<html></html>");
  ASSERT_TRUE(platform::url_oeffnen("steam://rungameid/5172038"));
  ASSERT_TRUE(platform::ordner_oeffnen(ordner));
  ASSERT_TRUE(platform::datei_oeffnen(datei));
  const auto zeilen = protokoll();
  ASSERT_EQ(zeilen.size(), 3u);
  EXPECT_EQ(zeilen[0]["art"], "url");
  EXPECT_EQ(zeilen[0]["argumente"], nlohmann::json({"xdg-open", "steam://rungameid/5172038"}));
  EXPECT_EQ(zeilen[1]["art"], "ordner");
  EXPECT_EQ(zeilen[1]["ziel"], ordner.string());
  EXPECT_EQ(zeilen[2]["ziel"], datei.string());

  // Refused before anything is started or recorded.
  struct Fall {
    std::string url;
  };
  // The cases cover an empty text, options in place of a URL, schemes that are not accepted, a
  // bare path, and a line break followed by an option.
  for (const Fall& f : {Fall{""}, Fall{"-h"}, Fall{"--manual"}, Fall{"javascript:alert(1)"}, Fall{"/etc/passwd"},
                        Fall{"https://x\n--help"}, Fall{"ftp://x"}})
    EXPECT_FALSE(platform::url_oeffnen(f.url)) << f.url;
  EXPECT_FALSE(platform::ordner_oeffnen(ordner / "fehlt"));
  EXPECT_FALSE(platform::datei_oeffnen(ordner / "fehlt.txt"));
  // The count is still 3, so none of the refused calls left a line.
  EXPECT_EQ(protokoll().size(), 3u);
}

TEST(Oeffner, SchemaHandlerAusDenDesktopOrdnern) {
  // Both search lists point to one empty folder, so desktop entries installed system-wide cannot
  // answer for the test.
  const fs::path daten = test::neuer_ordner("xdg-daten");
  ::setenv("XDG_DATA_DIRS", daten.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", daten.c_str(), 1);
  EXPECT_FALSE(platform::url_schema_registriert("steam"));
  test::schreiben(daten / "applications" / "steam.desktop",
                  "[Desktop Entry]\nName=Steam\nExec=steam %U\nMimeType=x-scheme-handler/steam;x-scheme-handler/steamlink;\n");
  EXPECT_TRUE(platform::url_schema_registriert("steam"));
  // The scheme must match as a whole: "stea" is only the beginning of a registered one.
  EXPECT_FALSE(platform::url_schema_registriert("stea"));
}

TEST(Dateisperre, ZweiterProzessFindetSieBesetztNachKill9IstSieFrei) {
  const fs::path datei = test::neuer_ordner("sperre") / "instanz.lock";
  // The pipe tells the parent when the child has tried to take the lock; without it the second
  // attempt could come first and succeed.
  int rohr[2];
  ASSERT_EQ(::pipe(rohr), 0);
  const pid_t erster = ::fork();
  if (erster == 0) {
    platform::Dateisperre halter;
    const auto e = platform::Dateisperre::nehmen(datei, halter);
    const char c = e && *e == platform::Dateisperre::Ergebnis::genommen ? '1' : '0';
    [[maybe_unused]] auto n = ::write(rohr[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(rohr[1]);
  char c = 0;
  // Blocks until the child has written its digit. As the parent has closed its own writing end, a
  // child that dies early gives 0 bytes here and not an endless wait.
  ASSERT_EQ(::read(rohr[0], &c, 1), 1);
  ::close(rohr[0]);
  ASSERT_EQ(c, '1');

  platform::Dateisperre zweiter;
  auto e = platform::Dateisperre::nehmen(datei, zweiter);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, platform::Dateisperre::Ergebnis::besetzt);
  EXPECT_FALSE(zweiter.gehalten());

  ::kill(erster, SIGKILL);
  ::waitpid(erster, nullptr, 0);
  // SIGKILL lets no destructor run, so the lock has to vanish with the process itself. waitpid
  // makes sure that the process is gone before this attempt.
  e = platform::Dateisperre::nehmen(datei, zweiter);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, platform::Dateisperre::Ergebnis::genommen);
  EXPECT_TRUE(zweiter.gehalten());

  // A child program started by the holder does not inherit the lock.
  auto kind = platform::ausfuehren({.argumente = {"sh", "-c", "ls -l /proc/$$/fd | grep -c instanz.lock"}});
  ASSERT_TRUE(kind);
  // grep -c prints 0 but exits with 1 when nothing matches, so the output is compared and not the
  // exit code.
  EXPECT_EQ(kind->ausgabe, "0\n");
}

TEST(Autostart, ExecZeileNachDenRegelnDerDesktopEintraege) {
  struct Fall {
    std::vector<std::string> argumente;
    std::string befehl;
  };
  // The program is quoted in every case, further arguments only where they need it, such as "a;b"
  // or the empty one. Inside quotes $, backtick, quote and backslash get a backslash, and each %
  // is doubled: 50% becomes 50%%.
  const Fall faelle[] = {
      {{"/opt/qv/QuarnVidezar", "--autostart"}, "\"/opt/qv/QuarnVidezar\" --autostart"},
      {{"/home/a b/Quarn Videzar", "--autostart"}, "\"/home/a b/Quarn Videzar\" --autostart"},
      {{"/x/$HOME`id`\"q\\", "--autostart"}, "\"/x/\\$HOME\\`id\\`\\\"q\\\\\" --autostart"},
      {{"/x/100%", "50%"}, "\"/x/100%%\" 50%%"},
      {{"/x", "a;b", ""}, "\"/x\" \"a;b\" \"\""},
  };
  for (const auto& f : faelle) {
    const auto befehl = platform::exec_befehl(f.argumente);
    ASSERT_TRUE(befehl);
    EXPECT_EQ(*befehl, f.befehl);
    // Splitting the line again must give back the very arguments it was built from.
    EXPECT_EQ(platform::exec_argumente(*befehl), f.argumente) << *befehl;
    // Through the file's string escapes and back.
    const auto eintrag = platform::autostart_eintrag_lesen(platform::desktop_eintrag_text(*befehl));
    EXPECT_EQ(eintrag.befehl, *befehl);
    EXPECT_EQ(eintrag.freigegeben, std::nullopt);
  }
  // A line break would end the Exec line and let the rest count as a key of its own, here
  // Hidden=true.
  EXPECT_FALSE(platform::exec_befehl({"/x", "a\nHidden=true"}));
  EXPECT_FALSE(platform::exec_befehl({}));
}

TEST(Autostart, AbschaltmarkenDerSitzung) {
  struct Fall {
    std::string zusatz;
    std::optional<bool> freigegeben;
  };
  // Three states are told apart: no key gives no value, Hidden counts inverted, and
  // X-GNOME-Autostart-enabled counts as it stands. A Hidden in another group does not apply to the
  // entry.
  const Fall faelle[] = {{"", std::nullopt},
                         {"Hidden=true\n", false},
                         {"Hidden=false\n", true},
                         {"X-GNOME-Autostart-enabled=false\n", false},
                         {"X-GNOME-Autostart-enabled=true\n", true},
                         {"[Andere Gruppe]\nHidden=true\n", std::nullopt}};
  for (const auto& f : faelle) {
    const auto e = platform::autostart_eintrag_lesen("[Desktop Entry]\nExec=\"/x\" --autostart\n" + f.zusatz);
    EXPECT_EQ(e.freigegeben, f.freigegeben) << f.zusatz;
    EXPECT_EQ(e.befehl, "\"/x\" --autostart");
  }
  EXPECT_EQ(platform::autostart_datei("QuarnVidezar"),
            fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart" / "QuarnVidezar.desktop");
}

}  // namespace
}  // namespace qv
