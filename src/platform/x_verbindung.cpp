#include "platform/x_verbindung.hpp"

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>

namespace qv::platform {
namespace {

// Lock-free on the handler's side: the handler runs inside Xlib with the
// connection's lock held, so it may only touch atomics.
constexpr int PLAETZE = 64;
struct Platz {
  std::atomic<Display*> display{nullptr};
  std::atomic<int> fehler{0};
};
std::array<Platz, PLAETZE> g_plaetze;
XErrorHandler g_vorheriger = nullptr;
std::once_flag g_eingerichtet;

int fehlerbehandlung(Display* d, XErrorEvent* e) {
  for (auto& p : g_plaetze) {
    if (p.display.load(std::memory_order_acquire) == d) {
      p.fehler.store(e->error_code, std::memory_order_release);
      return 0;
    }
  }
  return g_vorheriger ? g_vorheriger(d, e) : 0;
}

int platz_belegen(Display* d) {
  for (int i = 0; i < PLAETZE; ++i) {
    Display* frei = nullptr;
    if (g_plaetze[i].display.compare_exchange_strong(frei, d, std::memory_order_acq_rel)) {
      g_plaetze[i].fehler.store(0, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

}  // namespace

void x_fehlerbehandlung_einrichten() {
  std::call_once(g_eingerichtet, [] { g_vorheriger = XSetErrorHandler(fehlerbehandlung); });
}

namespace {
struct Halter {
  std::unique_ptr<XVerbindung> verbindung;
  bool versucht = false;
};
thread_local Halter t_halter;
}  // namespace

void x_verbindung_schliessen() {
  t_halter.verbindung.reset();
  t_halter.versucht = false;
}

XVerbindung* XVerbindung::dieses_threads() {
  Halter& halter = t_halter;
  if (!halter.versucht) {
    halter.versucht = true;
    x_fehlerbehandlung_einrichten();
    if (Display* d = XOpenDisplay(nullptr)) {
      const int platz = platz_belegen(d);
      if (platz < 0) {
        std::cerr << "  X: zu viele eigene Verbindungen\n";
        XCloseDisplay(d);
      } else {
        halter.verbindung.reset(new XVerbindung(d, platz));
      }
    }
  }
  return halter.verbindung.get();
}

int XVerbindung::fehler_nehmen() { return g_plaetze[slot_].fehler.exchange(0, std::memory_order_acq_rel); }

void XVerbindung::abgleichen() { XSync(display_, False); }

XVerbindung::~XVerbindung() {
  anhaenge_.clear();
  // Errors still in flight land in our slot; only then may the slot go, before the
  // close lets Xlib hand the address to a new connection.
  XSync(display_, False);
  g_plaetze[slot_].display.store(nullptr, std::memory_order_release);
  XCloseDisplay(display_);
}

}  // namespace qv::platform
