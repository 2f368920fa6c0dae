// Only one main window per user: a second start brings the first one forward
// and ends; once the first is killed outright, a new start takes over.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>


#include "platform/bildcodec.hpp"
#include "platform/fenster.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"

extern char** environ;

namespace qv {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t starten(const std::vector<std::string>& argumente) {
  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int warten(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string startprotokoll() {
  return test::lesen(fs::path(std::getenv("LOCALAPPDATA")) / "QuarnVidezar" / "protokoll" / "start.log");
}

// The window that has the input focus, or 0.
platform::FensterId fokus() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  Window w = 0;
  int zurueck = 0;
  XGetInputFocus(d, &w, &zurueck);
  XCloseDisplay(d);
  return w;
}

TEST(Einzelinstanz, ZweiterStartHoltDasFensterNachVornNachKill9GehtEsWeiter) {
  test::EigeneAnzeige anzeige;
  const std::string programm = test::programm("QuarnVidezar").string();
  const pid_t erster = starten({programm, "--sekunden", "120"});
  ASSERT_GT(erster, 0);
  std::optional<platform::FensterId> fenster;
  ASSERT_TRUE(test::warten_bis([&] { return (fenster = platform::fenster_der_klasse("QuarnVidezar")).has_value(); }))
      << startprotokoll();

  // A window above it that carries the program's title and Tk's class (another
  // Tk program, or the overlay of old) is not the one brought forward.
  const fs::path bild = test::neuer_ordner("koeder") / "bild.png";
  qv::bildcodec::schreiben(bild.string(), cv::Mat(200, 300, CV_8UC3, cv::Scalar(40, 40, 40)));
  test::FakeSpielfenster koeder({.bild = bild, .titel = "Quarn Videzar", .klasse = "Tk", .fokus = true});
  ASSERT_NE(fokus(), *fenster);

  EXPECT_EQ(warten(starten({programm, "--sekunden", "1"})), 0);
  EXPECT_NE(startprotokoll().find("] Läuft bereits – vorhandenes Fenster nach vorn geholt."), std::string::npos)
      << startprotokoll();
  EXPECT_EQ(fokus(), *fenster);

  ::kill(erster, SIGKILL);
  warten(erster);
  const auto laenge = startprotokoll().size();
  EXPECT_EQ(warten(starten({programm, "--sekunden", "0.5"})), 0);
  EXPECT_EQ(startprotokoll().find("Läuft bereits", laenge), std::string::npos) << startprotokoll();
}

// The usual desktop: a window manager minimised the first window, and it has to
// come back before it can take the focus.
TEST(Einzelinstanz, ZweiterStartHoltDasMinimierteFensterZurueck) {
  if (!test::Fenstermanager::vorhanden()) GTEST_SKIP() << "openbox fehlt";
  test::EigeneAnzeige anzeige;
  test::Fenstermanager fenstermanager;
  const std::string programm = test::programm("QuarnVidezar").string();
  const pid_t erster = starten({programm, "--sekunden", "120"});
  ASSERT_GT(erster, 0);
  std::optional<platform::FensterId> fenster;
  ASSERT_TRUE(test::warten_bis([&] {
    fenster = platform::fenster_der_klasse("QuarnVidezar");
    return fenster && platform::ist_sichtbar(*fenster);
  })) << startprotokoll();
  test::xdotool({"windowminimize", std::to_string(*fenster)});
  ASSERT_TRUE(test::warten_bis([&] { return platform::ist_minimiert(*fenster) && !platform::ist_sichtbar(*fenster); }));

  EXPECT_EQ(warten(starten({programm, "--sekunden", "1"})), 0);
  EXPECT_NE(startprotokoll().find("] Läuft bereits – vorhandenes Fenster nach vorn geholt."), std::string::npos)
      << startprotokoll();
  EXPECT_FALSE(platform::ist_minimiert(*fenster));
  EXPECT_TRUE(platform::ist_sichtbar(*fenster));
  EXPECT_EQ(platform::vordergrund_fenster(), *fenster);
  ::kill(erster, SIGKILL);
  warten(erster);
}

}  // namespace
}  // namespace qv
