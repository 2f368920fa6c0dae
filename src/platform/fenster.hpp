#pragma once
// Window services on X11: the top-level windows of the display, their titles,
// classes, owning processes, state and rectangles, the foreground window and the
// screen size. Every call uses the calling thread's own connection; a window that
// vanished in between gives an empty value, never an X error. Without a display
// every call answers "nothing".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::platform {

// An X window id; 0 names no window.
using FensterId = std::uint64_t;

// Position and size in screen pixels.
struct Rechteck {
  int x = 0;
  int y = 0;
  int breite = 0;
  int hoehe = 0;
  bool operator==(const Rechteck&) const = default;
};

// Whether an X display can be reached from this thread.
bool anzeige_vorhanden();

// Application windows (the client windows a window manager would frame, or the
// root's children when none runs), topmost first.
std::vector<FensterId> fenster_aufzaehlen();

bool fenster_existiert(FensterId f);
// _NET_WM_NAME, else WM_NAME; empty when the window has no title or vanished.
std::string fenster_titel(FensterId f);
// The class part of WM_CLASS (its instance part when the class is empty).
std::string fenster_klasse(FensterId f);
// _NET_WM_PID; empty when the window does not say.
std::optional<long> fenster_pid(FensterId f);
// Mapped and viewable on screen.
bool ist_sichtbar(FensterId f);
// Iconic in WM_STATE or hidden in _NET_WM_STATE.
bool ist_minimiert(FensterId f);
// The window's inside, in screen coordinates.
std::optional<Rechteck> client_rechteck(FensterId f);
// The outer rectangle including the frame a window manager put around it.
std::optional<Rechteck> aussen_rechteck(FensterId f);
// The root's child that holds f (f itself when it is one): the wrapper Tk puts
// around a toplevel, or a window manager's frame. Nothing when f is gone.
std::optional<FensterId> oberstes_fenster(FensterId f);
// _NET_ACTIVE_WINDOW, else the application window holding the input focus.
std::optional<FensterId> vordergrund_fenster();
// The application window that holds the window innen (one of its widgets, or
// itself): the one a window manager frames; nothing when innen is gone.
std::optional<FensterId> anwendungsfenster_von(FensterId innen);
// The first application window, topmost first, that is shown or minimised and
// whose class is klasse (compared ignoring case).
std::optional<FensterId> fenster_der_klasse(std::string_view klasse);
// No frame drawn around it: full-screen state, Motif hints without decorations,
// or an outer rectangle that is the window itself.
bool ist_rahmenlos(FensterId f);
// A window manager runs: the root names its check window, and that window
// names itself (a stale property of one that ended does not count).
bool fenstermanager_laeuft();
// Gives the window the keyboard focus once it is viewable (waiting for that a
// moment): a window the window manager manages is activated through it
// (_NET_ACTIVE_WINDOW); one it does not manage (override-redirect) or one on a
// display without a window manager gets the X input focus directly. False when
// the window is gone, never became viewable or the focus could not be set.
bool eingabefokus_geben(FensterId f);
// The X input focus lies on the window or on one inside it.
bool hat_eingabefokus(FensterId f);
// Restores the window when minimised, raises it and gives it the input focus as
// eingabefokus_geben does; false when the window is gone or did not come back.
bool nach_vorn_bringen(FensterId f);
std::optional<std::pair<int, int>> bildschirmgroesse();
// The area a window manager lets windows take on the current desktop (_NET_WORKAREA,
// the screen less its panels); nothing when no window manager runs or it does not say.
std::optional<Rechteck> arbeitsbereich();

}  // namespace qv::platform
