// The program opens its main window on the overview and ends after --sekunden.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/pfade.hpp"
#include "platform/fenster.hpp"
#include "platform/x11_fehler.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"

extern char** environ;

namespace qv {
namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The window's UTF-8 title (_NET_WM_NAME), empty when it has none.
std::string utf8_titel(Display* d, Window w) {
  const Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom typ = 0;
  int format = 0;
  unsigned long anzahl = 0, rest = 0;
  unsigned char* daten = nullptr;
  std::string titel;
  if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &typ, &format, &anzahl, &rest, &daten) == Success &&
      daten) {
    titel.assign(reinterpret_cast<char*>(daten), anzahl);
    XFree(daten);
  }
  return titel;
}

// Every window with that title below w, depth first.
void suchen(Display* d, Window w, const std::string& titel, std::vector<Window>& treffer) {
  if (utf8_titel(d, w) == titel) treffer.push_back(w);
  Window wurzel, eltern, *kinder = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &wurzel, &eltern, &kinder, &n)) {
    for (unsigned int i = 0; i < n; ++i) suchen(d, kinder[i], titel, treffer);
    if (kinder) XFree(kinder);
  }
}

// Waits for a window of that title whose minimum size is set.
std::optional<XSizeHints> mindestgroesse(Display* d, const std::string& titel, std::chrono::seconds bis) {
  const auto ende = std::chrono::steady_clock::now() + bis;
  while (std::chrono::steady_clock::now() < ende) {
    std::vector<Window> treffer;
    suchen(d, DefaultRootWindow(d), titel, treffer);
    for (Window w : treffer) {
      XSizeHints hinweise{};
      long geliefert = 0;
      if (XGetWMNormalHints(d, w, &hinweise, &geliefert) && (hinweise.flags & PMinSize) && hinweise.min_width > 1)
        return hinweise;
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

TEST(Hauptfenster, FensterMitTitelDerAnsichtBisSekundenUm) {
  // A private X server: no other test's windows come and go under the search.
  test::EigeneAnzeige anzeige;
  const std::string programm = test::programm("QuarnVidezar").string();
  char* argv[] = {const_cast<char*>(programm.c_str()), const_cast<char*>("--kein-mutex"),
                  const_cast<char*>("--sekunden"), const_cast<char*>("1.5"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, programm.c_str(), nullptr, nullptr, argv, environ), 0);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // Tk makes and drops windows while it starts: one gone in the middle of the search is
  // an error of that request, not the end of this process.
  ASSERT_TRUE(x11_fehler::registrieren(d));
  const auto hinweise = mindestgroesse(d, "Quarn Videzar \u2013 \u00DCbersicht", 10s);
  x11_fehler::abmelden(d);
  XCloseDisplay(d);
  ASSERT_TRUE(hinweise) << "no window titled Quarn Videzar \u2013 \u00DCbersicht with a minimum size";
  EXPECT_EQ(hinweise->min_width, 980);
  EXPECT_EQ(hinweise->min_height, 640);

  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The start-up log names the first view's build, the moment the window was
  // shown and the shutdown's length.
  const std::string log = test::lesen(pfade::protokoll_dir() / "start.log");
  for (const char* zeile : {"] Ansicht uebersicht gebaut in ", "] Sichtbar nach ", "] Beendet in "})
    EXPECT_NE(log.find(zeile), std::string::npos) << zeile << "\n" << log;
}

TEST(Hauptfenster, StrgCEndetGeordnetMitNull) {
  test::EigeneAnzeige anzeige;
  const std::string programm = test::programm("QuarnVidezar").string();
  char* argv[] = {const_cast<char*>(programm.c_str()), const_cast<char*>("--kein-mutex"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, programm.c_str(), nullptr, nullptr, argv, environ), 0);
  const fs::path log = pfade::protokoll_dir() / "start.log";
  // Once the window is up and its start-up steps ran, Ctrl+C ends it in order.
  ASSERT_TRUE(test::warten_bis([&] { return test::lesen(log).find("] Sichtbar nach ") != std::string::npos; }));
  ASSERT_TRUE(test::warten_bis([] { return platform::fenster_der_klasse("QuarnVidezar").has_value(); }));
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(test::lesen(log).find("] Beendet in "), std::string::npos) << test::lesen(log);
}

}  // namespace
}  // namespace qv
