#include "platform/x_verbindung.hpp"

#include <X11/Xlib.h>

#include <iostream>

#include "platform/x11_fehler.hpp"

namespace qv::platform {
namespace {

thread_local std::unique_ptr<XVerbindung> t_verbindung;

}  // namespace

void x_verbindung_schliessen() { t_verbindung.reset(); }

XVerbindung* XVerbindung::dieses_threads() {
  // A failed open is tried again on the next call: a thread that started before
  // the display was reachable gets its connection once it is.
  if (!t_verbindung) {
    if (Display* d = XOpenDisplay(nullptr)) {
      if (x11_fehler::registrieren(d)) {
        t_verbindung.reset(new XVerbindung(d));
      } else {
        // Unregistered, an error on it would end the process: better no connection.
        std::cerr << "  X: zu viele eigene Verbindungen\n";
        XCloseDisplay(d);
      }
    }
  }
  return t_verbindung.get();
}

int XVerbindung::fehler_nehmen() { return x11_fehler::abholen(display_).code; }

void XVerbindung::abgleichen() { XSync(display_, False); }

XVerbindung::~XVerbindung() {
  anhaenge_.clear();
  // Errors still in flight land in our slot; only then may the registration go,
  // before the close lets Xlib hand the address to a new connection.
  XSync(display_, False);
  x11_fehler::abmelden(display_);
  XCloseDisplay(display_);
}

}  // namespace qv::platform
