// A stand-in for the game's window, for tests and demos: an X11 window with a
// chosen title, class, size and process id property that shows a PNG.
//
//   fake_spielfenster --bild frame.png [--titel "Quarn Zezez"] [--klasse YYGameMakerYY]
//                     [--breite W --hoehe H] [--x X --y Y] [--pid N] [--fokus] [--oben]
//
// The picture is scaled to the window when the sizes differ. Once the window is
// mapped and drawn the program prints "bereit 0x<window id>" on its own line.
// Signals: SIGUSR1 reads the PNG path again (write a new picture there first) and
// prints "neu" when it shows; SIGUSR2 takes the input focus (there is no window
// manager under Xvfb, so "in front" means holding the focus) and prints "fokus".
// SIGTERM or SIGINT close the window. With --oben the window stays over every other
// one: it raises itself again whenever another window covers part of it (another
// program's window over the one a test looks at).
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/spielfakten.hpp"
#include "platform/bildcodec.hpp"
#include "platform/x11_fehler.hpp"

// Xlib last: its macros (None, Status, Success) break the C++ headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int g_rohr[2] = {-1, -1};

void signal_merken(int nummer) {
  const char c = static_cast<char>(nummer);
  [[maybe_unused]] const auto n = ::write(g_rohr[1], &c, 1);
}

// BGRX pixels of the picture at the window's size; empty when unreadable.
cv::Mat bild_laden(const std::string& pfad, int breite, int hoehe) {
  cv::Mat bild = qv::bildcodec::lesen(pfad, cv::IMREAD_COLOR);
  if (bild.empty()) return {};
  if (bild.cols != breite || bild.rows != hoehe) cv::resize(bild, bild, {breite, hoehe}, 0, 0, cv::INTER_AREA);
  cv::Mat bgrx;
  cv::cvtColor(bild, bgrx, cv::COLOR_BGR2BGRA);
  return bgrx;
}

void zeigen(Display* d, Window w, GC gc, cv::Mat& bgrx) {
  XImage* bild = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))),
                              ZPixmap, 0, reinterpret_cast<char*>(bgrx.data), static_cast<unsigned>(bgrx.cols),
                              static_cast<unsigned>(bgrx.rows), 32, static_cast<int>(bgrx.step));
  if (!bild) return;
  XPutImage(d, w, gc, bild, 0, 0, 0, 0, static_cast<unsigned>(bgrx.cols), static_cast<unsigned>(bgrx.rows));
  bild->data = nullptr;  // the pixels belong to the Mat
  XDestroyImage(bild);
  XSync(d, False);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Stand-in for the game's window"};
  std::string pfad, titel = qv::spielfakten::NAME, klasse = qv::spielfakten::FENSTERKLASSE;
  int breite = 0, hoehe = 0, x = 0, y = 0;
  long pid = static_cast<long>(::getpid());
  bool fokus = false, oben = false;
  app.add_option("--bild", pfad, "PNG shown in the window")->required();
  app.add_option("--titel", titel, "window title");
  app.add_option("--klasse", klasse, "window class (WM_CLASS)");
  app.add_option("--breite", breite, "window width (default: the picture's)");
  app.add_option("--hoehe", hoehe, "window height (default: the picture's)");
  app.add_option("--x", x, "screen x");
  app.add_option("--y", y, "screen y");
  app.add_option("--pid", pid, "value of _NET_WM_PID (0: leave it out)");
  app.add_flag("--fokus", fokus, "take the input focus once shown");
  app.add_flag("--oben", oben, "stay over every other window");
  CLI11_PARSE(app, argc, argv);

  const cv::Mat erstes = qv::bildcodec::lesen(pfad, cv::IMREAD_COLOR);
  if (erstes.empty()) {
    std::cerr << "Bild nicht lesbar: " << pfad << "\n";
    return 2;
  }
  if (breite <= 0) breite = erstes.cols;
  if (hoehe <= 0) hoehe = erstes.rows;
  cv::Mat bgrx = bild_laden(pfad, breite, hoehe);

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::cerr << "Keine X-Anzeige\n";
    return 2;
  }
  // A focus request for a window the server dropped is a failed request, not the end.
  qv::x11_fehler::registrieren(d);
  const int schirm = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, schirm), x, y, static_cast<unsigned>(breite),
                                       static_cast<unsigned>(hoehe), 0, BlackPixel(d, schirm), BlackPixel(d, schirm));
  XStoreName(d, w, titel.c_str());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(titel.data()), static_cast<int>(titel.size()));
  XClassHint hinweis{klasse.data(), klasse.data()};
  XSetClassHint(d, w, &hinweis);
  if (pid != 0) {
    const unsigned long wert = static_cast<unsigned long>(pid);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&wert), 1);
  }
  // Keep a window manager, if one runs, from placing it elsewhere.
  XSizeHints groesse{};
  groesse.flags = PPosition | PSize;
  groesse.x = x;
  groesse.y = y;
  groesse.width = breite;
  groesse.height = hoehe;
  XSetWMNormalHints(d, w, &groesse);
  XSelectInput(d, w, ExposureMask | StructureNotifyMask | (oben ? VisibilityChangeMask : 0));
  XMapWindow(d, w);
  const GC gc = XCreateGC(d, w, 0, nullptr);

  if (::pipe(g_rohr) != 0) return 2;
  std::signal(SIGUSR1, signal_merken);
  std::signal(SIGUSR2, signal_merken);
  std::signal(SIGTERM, signal_merken);
  std::signal(SIGINT, signal_merken);

  bool abgebildet = false;
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && !abgebildet) {
        abgebildet = true;
        if (fokus) XSetInputFocus(d, w, RevertToParent, CurrentTime);
        zeigen(d, w, gc, bgrx);
        std::cout << "bereit 0x" << std::hex << w << std::dec << std::endl;
      } else if (e.type == Expose && abgebildet && e.xexpose.count == 0) {
        zeigen(d, w, gc, bgrx);
      } else if (e.type == VisibilityNotify && oben && e.xvisibility.state != VisibilityUnobscured) {
        XRaiseWindow(d, w);
        XFlush(d);
      }
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {g_rohr[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      char c = 0;
      if (::read(g_rohr[0], &c, 1) != 1) continue;
      if (c == SIGUSR1) {
        cv::Mat neu = bild_laden(pfad, breite, hoehe);
        if (!neu.empty()) bgrx = neu;
        zeigen(d, w, gc, bgrx);
        std::cout << "neu" << std::endl;
      } else if (c == SIGUSR2) {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
        std::cout << "fokus" << std::endl;
      } else {
        break;
      }
    }
  }
  XFreeGC(d, gc);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return 0;
}
