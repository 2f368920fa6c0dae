// Click-through with a real X server: a window with an empty input region lets
// a click fall to the window below it; its whole shape again takes the click.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>

#include "platform/kindprozess.hpp"
#include "platform/klickdurchlass.hpp"
#include "support/anzeige.hpp"
#include "support/warten.hpp"

namespace qv {
namespace {

Window fenster(Display* d, int x, int y, int w, int h, bool oben) {
  XSetWindowAttributes a{};
  a.override_redirect = oben;
  a.event_mask = ButtonPressMask;
  const Window f = XCreateWindow(d, DefaultRootWindow(d), x, y, w, h, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
  XMapRaised(d, f);
  XSync(d, False);
  return f;
}

// The window that got the next button press, 0 when none came.
Window gedrueckt(Display* d) {
  Window wer = 0;
  test::warte_bis([&] {
    XSync(d, False);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ButtonPress) wer = e.xbutton.window;
    }
    return wer != 0;
  });
  return wer;
}

void klicken(int x, int y) {
  platform::Kindauftrag a;
  a.argumente = {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"};
  const auto r = platform::ausfuehren(a);
  ASSERT_TRUE(r && r->ok()) << (r ? r->fehlerausgabe : r.error());
}

TEST(Klickdurchlass, LeereEingabeflaecheLaesstDenKlickDurch) {
  test::EigeneAnzeige anzeige(800, 600);
  Display* d = XOpenDisplay(anzeige.name().c_str());
  ASSERT_NE(d, nullptr);
  const Window unten = fenster(d, 0, 0, 800, 600, false);
  const Window oben = fenster(d, 100, 100, 300, 200, true);
  const auto ganz = platform::eingaberechtecke(oben);
  ASSERT_TRUE(ganz);
  ASSERT_EQ(ganz->size(), 1u);
  EXPECT_EQ(ganz->front(), (platform::Rechteck{0, 0, 300, 200}));

  ASSERT_TRUE(platform::klickdurchlaessig_setzen(oben, true));
  EXPECT_TRUE(platform::eingaberechtecke(oben)->empty());
  klicken(150, 150);
  EXPECT_EQ(gedrueckt(d), unten);

  ASSERT_TRUE(platform::klickdurchlaessig_setzen(oben, false));
  EXPECT_EQ(platform::eingaberechtecke(oben)->size(), 1u);
  klicken(150, 150);
  EXPECT_EQ(gedrueckt(d), oben);

  // The pointer as the server has it; a vanished window gives false, no X error.
  const auto zeiger = platform::zeigerposition();
  ASSERT_TRUE(zeiger);
  EXPECT_EQ(*zeiger, std::pair(150, 150));
  XDestroyWindow(d, oben);
  XSync(d, False);
  EXPECT_FALSE(platform::klickdurchlaessig_setzen(oben, true));
  EXPECT_FALSE(platform::eingaberechtecke(oben));
  XCloseDisplay(d);
}

}  // namespace
}  // namespace qv
