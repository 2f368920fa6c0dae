#pragma once
// X errors without ending the process. Xlib's error handler is process-wide and
// its default ends the program; Tk puts its own in front of it. Every Display
// connection of our own (one per thread: hotkeys, window search, grabs) is
// registered here; an error on it is recorded in its slot instead, and the
// thread that made the request reads it afterwards. Errors on Tk's connection
// still reach Tk's handlers; an error nobody claims is printed and ignored.
//
// Requests without a reply (XChangeProperty, XGrabKey, ...) report their error
// only when the connection is synchronised: call XSync(d, False) before reading.
//
// The Display type stays out of this header (Xlib's macros break other code);
// a Display* converts to Anzeige by itself.
#include <string>

struct _XDisplay;

namespace qv::x11_fehler {

using Anzeige = _XDisplay*;

struct Fehler {
  int code = 0;                // BadWindow, BadAccess, ... (0: none)
  int anfrage = 0;             // major opcode of the failed request
  int unteranfrage = 0;        // minor opcode
  unsigned long kennung = 0;   // the resource the request named
  explicit operator bool() const { return code != 0; }
};

// Puts our handler in front. Safe to call more than once and from any thread;
// the Tk bridge calls it before and after Tk_Init so that Tk's own handler
// stays in the chain and its fallback no longer ends the process.
void installieren();

// Records errors on d from now on (installs the handler when needed).
// False when all slots are taken; the connection then keeps the default handling.
bool registrieren(Anzeige d);
// Before XCloseDisplay: forgets d (a later connection may reuse the address).
void abmelden(Anzeige d);

// The last error recorded on d since it was registered or last collected.
Fehler letzter_fehler(Anzeige d);
// The same, and clears the slot.
Fehler abholen(Anzeige d);

// "BadWindow (invalid Window parameter), Anfrage 20" (Xlib's text); never from inside the handler.
std::string beschreiben(Anzeige d, const Fehler& f);

}  // namespace qv::x11_fehler
