// The program opens its themed root window and ends after --sekunden.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"

extern char** environ;

namespace qv {
namespace {
using namespace std::chrono_literals;

// Every window with that name below w, depth first.
void suchen(Display* d, Window w, const std::string& titel, std::vector<Window>& treffer) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    if (titel == name) treffer.push_back(w);
    XFree(name);
  }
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

TEST(Hauptfenster, LeeresFensterImThemaBisSekundenUm) {
  // A private X server: no other test's windows come and go under the search.
  test::EigeneAnzeige anzeige;
  const std::string programm = test::programm("QuarnVidezar").string();
  char* argv[] = {const_cast<char*>(programm.c_str()), const_cast<char*>("--kein-mutex"),
                  const_cast<char*>("--sekunden"), const_cast<char*>("1.5"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, programm.c_str(), nullptr, nullptr, argv, environ), 0);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const auto hinweise = mindestgroesse(d, "Quarn Videzar", 10s);
  ASSERT_TRUE(hinweise) << "no window titled Quarn Videzar with a minimum size";
  EXPECT_EQ(hinweise->min_width, 980);
  EXPECT_EQ(hinweise->min_height, 640);
  XCloseDisplay(d);

  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qv
