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
#include <map>
#include <memory>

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

  // A slot for an object that lives as long as this connection (the grabber with
  // its shared memory) and is destroyed before the connection closes.
  std::shared_ptr<void>& anhang(const void* schluessel) { return anhaenge_[schluessel]; }

  XVerbindung(const XVerbindung&) = delete;
  XVerbindung& operator=(const XVerbindung&) = delete;
  ~XVerbindung();

 private:
  explicit XVerbindung(_XDisplay* d, int slot) : display_(d), slot_(slot) {}
  _XDisplay* display_;
  int slot_;
  std::map<const void*, std::shared_ptr<void>> anhaenge_;
};

// Closes the calling thread's connection now; the next call opens a new one with
// the current DISPLAY. For tests that stop their X server before the thread ends.
void x_verbindung_schliessen();

// Installs the process-wide handler now (idempotent). Opening a connection does it
// too; a program that initialises Tk calls it after Tk_Init and before any worker
// thread starts, so Tk's handler stays the one for Tk's own Display.
void x_fehlerbehandlung_einrichten();

}  // namespace qv::platform
