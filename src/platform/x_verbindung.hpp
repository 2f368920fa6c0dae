#pragma once
// Our own connections to the X server. Each thread that asks the window system
// something gets its own Display (Xlib connections must not be shared between
// threads that use them unsynchronised), registered with the one process-wide
// X error handler: an error on one of our connections is recorded in that
// connection's slot instead of ending the process, so a vanished window is a
// failure value. Errors on connections that are not ours (Tk's) go on to the
// handler that was installed before ours.
//
// No X11 header here: Xlib's macros (None, Status, Bool) break other C++ headers.
struct _XDisplay;

namespace qv::platform {

class XVerbindung {
 public:
  // The calling thread's connection, opened on first use and closed when the
  // thread ends; nullptr when no X display can be opened (no DISPLAY, server gone).
  static XVerbindung* dieses_threads();

  _XDisplay* display() const { return display_; }

  // Error code of the last X error on this connection since the last call (0: none),
  // and clears it. Requests without a reply report only after a round trip: call
  // abgleichen() first.
  int fehler_nehmen();
  // Round trip to the server (XSync), so every error of earlier requests is in.
  void abgleichen();

  XVerbindung(const XVerbindung&) = delete;
  XVerbindung& operator=(const XVerbindung&) = delete;
  ~XVerbindung();

 private:
  explicit XVerbindung(_XDisplay* d, int slot) : display_(d), slot_(slot) {}
  friend struct XVerbindungHalter;
  _XDisplay* display_;
  int slot_;
};

// Installs the process-wide handler now (idempotent). Opening a connection does it
// too; a program that initialises Tk calls it after Tk_Init and before any worker
// thread starts, so Tk's handler stays the one for Tk's own Display.
void x_fehlerbehandlung_einrichten();

}  // namespace qv::platform
