// The program opens its themed root window and ends after --sekunden.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "support/testumgebung.hpp"

extern char** environ;

namespace qv {
namespace {
using namespace std::chrono_literals;

// Depth-first search for a window with that name below w.
Window suchen(Display* d, Window w, const std::string& titel) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool passt = titel == name;
    XFree(name);
    if (passt) return w;
  }
  Window wurzel, eltern, *kinder = nullptr;
  unsigned int n = 0;
  Window gefunden = 0;
  if (XQueryTree(d, w, &wurzel, &eltern, &kinder, &n)) {
    for (unsigned int i = 0; i < n && !gefunden; ++i) gefunden = suchen(d, kinder[i], titel);
    if (kinder) XFree(kinder);
  }
  return gefunden;
}

TEST(Hauptfenster, LeeresFensterImThemaBisSekundenUm) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "keine Anzeige";
  const std::string programm = test::programm("QuarnVidezar").string();
  char* argv[] = {const_cast<char*>(programm.c_str()), const_cast<char*>("--kein-mutex"),
                  const_cast<char*>("--sekunden"), const_cast<char*>("1.5"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, programm.c_str(), nullptr, nullptr, argv, environ), 0);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window fenster = 0;
  const auto ende = std::chrono::steady_clock::now() + 10s;
  while (!fenster && std::chrono::steady_clock::now() < ende) {
    fenster = suchen(d, DefaultRootWindow(d), "Quarn Videzar");
    if (!fenster) std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(fenster, 0u) << "no window titled Quarn Videzar";
  XSizeHints hinweise{};
  long geliefert = 0;
  ASSERT_TRUE(XGetWMNormalHints(d, fenster, &hinweise, &geliefert));
  EXPECT_TRUE(hinweise.flags & PMinSize);
  EXPECT_EQ(hinweise.min_width, 980);
  EXPECT_EQ(hinweise.min_height, 640);
  XCloseDisplay(d);

  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qv
