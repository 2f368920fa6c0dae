#include "platform/fenster.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/ascii.hpp"
#include "platform/x_verbindung.hpp"

namespace qv::platform {
namespace {

// A request on our connection that met an X error since the last check.
struct Sitzung {
  XVerbindung* v = XVerbindung::dieses_threads();
  Sitzung() {
    if (v) v->fehler_nehmen();
  }
  explicit operator bool() const { return v != nullptr; }
  Display* d() const { return v->display(); }
  Window root() const { return DefaultRootWindow(v->display()); }
  Atom atom(const char* name) const { return XInternAtom(v->display(), name, False); }
  bool fehlerfrei() const { return v->fehler_nehmen() == 0; }
  // A call's status with the errors it met, taken in any case: an error left behind
  // would fail the next request.
  bool gelungen(Status status) const {
    const bool frei = fehlerfrei();
    return status != 0 && frei;
  }
};

struct XFrei {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};

struct Eigenschaft {
  Atom typ = 0;
  int format = 0;
  unsigned long anzahl = 0;
  std::unique_ptr<unsigned char, XFrei> daten;
};

// One window property; empty when the window or the property is missing.
std::optional<Eigenschaft> eigenschaft(const Sitzung& s, Window w, Atom name, Atom typ = AnyPropertyType) {
  Eigenschaft e;
  unsigned long rest = 0;
  unsigned char* daten = nullptr;
  const int status = XGetWindowProperty(s.d(), w, name, 0, 1 << 16, False, typ, &e.typ, &e.format, &e.anzahl,
                                        &rest, &daten);
  e.daten.reset(daten);
  if (!s.gelungen(status == Success) || e.typ == 0 || !e.daten) return std::nullopt;
  return e;
}

std::optional<unsigned long> erste_zahl(const Sitzung& s, Window w, const char* name, Atom typ) {
  auto e = eigenschaft(s, w, s.atom(name), typ);
  if (!e || e->format != 32 || e->anzahl < 1) return std::nullopt;
  return reinterpret_cast<const unsigned long*>(e->daten.get())[0];
}

std::vector<Window> kinder(const Sitzung& s, Window w) {
  Window wurzel = 0, eltern = 0, *liste = nullptr;
  unsigned int n = 0;
  if (!s.gelungen(XQueryTree(s.d(), w, &wurzel, &eltern, &liste, &n))) return {};
  std::vector<Window> ergebnis(liste, liste + n);
  if (liste) XFree(liste);
  return ergebnis;
}

std::optional<Window> eltern(const Sitzung& s, Window w) {
  Window wurzel = 0, e = 0, *liste = nullptr;
  unsigned int n = 0;
  if (!s.gelungen(XQueryTree(s.d(), w, &wurzel, &e, &liste, &n))) return std::nullopt;
  if (liste) XFree(liste);
  return e;
}

bool hat_wm_state(const Sitzung& s, Window w) { return eigenschaft(s, w, s.atom("WM_STATE")).has_value(); }

// A window manager puts the application's window inside its frame; the application
// window is the one carrying WM_STATE. Without a window manager the root's child is
// it. Only the frame's own children are searched: below them lie the application's
// widgets, hundreds of round trips for nothing.
Window client_von(const Sitzung& s, Window oben) {
  if (hat_wm_state(s, oben)) return oben;
  for (Window k : kinder(s, oben)) {
    if (hat_wm_state(s, k)) return k;
  }
  return oben;
}

// The root's child that holds w (w itself when it is one).
std::optional<Window> oberstes_von(const Sitzung& s, Window w) {
  const Window wurzel = s.root();
  for (int schritte = 0; schritte < 64; ++schritte) {
    auto e = eltern(s, w);
    if (!e || *e == 0) return std::nullopt;
    if (*e == wurzel) return w;
    w = *e;
  }
  return std::nullopt;
}

std::optional<XWindowAttributes> attribute(const Sitzung& s, Window w) {
  XWindowAttributes a{};
  if (!s.gelungen(XGetWindowAttributes(s.d(), w, &a))) return std::nullopt;
  return a;
}

std::string latin1_zu_utf8(const char* text, std::size_t n) {
  std::string aus;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      aus += static_cast<char>(c);
    } else {
      aus += static_cast<char>(0xC0 | (c >> 6));
      aus += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return aus;
}

std::string text_der_eigenschaft(const Sitzung& s, const Eigenschaft& e) {
  if (e.format != 8) return {};
  const char* roh = reinterpret_cast<const char*>(e.daten.get());
  if (e.typ == s.atom("UTF8_STRING")) return std::string(roh, e.anzahl);
  if (e.typ == XA_STRING) return latin1_zu_utf8(roh, e.anzahl);
  XTextProperty tp{};
  tp.value = e.daten.get();
  tp.encoding = e.typ;
  tp.format = e.format;
  tp.nitems = e.anzahl;
  char** liste = nullptr;
  int n = 0;
  std::string aus;
  if (Xutf8TextPropertyToTextList(s.d(), &tp, &liste, &n) >= Success && liste) {
    if (n > 0 && liste[0]) aus = liste[0];
    XFreeStringList(liste);
  }
  return aus;
}

// How long a window may take to appear or to become active after we asked:
// a window manager answers within milliseconds, and this leaves room for a busy machine.
constexpr auto FRIST = std::chrono::seconds(3);
constexpr auto TAKT = std::chrono::milliseconds(10);

template <class Bedingung>
bool bis(Bedingung&& erfuellt) {
  const auto ende = std::chrono::steady_clock::now() + FRIST;
  for (;;) {
    if (erfuellt()) return true;
    if (std::chrono::steady_clock::now() >= ende) return false;
    std::this_thread::sleep_for(TAKT);
  }
}

bool fenstermanager_da(const Sitzung& s) {
  const auto pruef = erste_zahl(s, s.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (!pruef || *pruef == 0) return false;
  const auto selbst = erste_zahl(s, *pruef, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return selbst && *selbst == *pruef;
}

bool aktiv(const Sitzung& s, Window f) {
  const auto a = erste_zahl(s, s.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return a && *a == f;
}

bool hat_fokus(const Sitzung& s, Window f) {
  Window fokus = 0;
  int zurueck = 0;
  XGetInputFocus(s.d(), &fokus, &zurueck);
  if (!s.fehlerfrei() || fokus == None || fokus == PointerRoot) return false;
  // The focus may rest on a window inside f (Tk gives it to the wrapper's child).
  for (int schritte = 0; schritte < 64 && fokus != s.root(); ++schritte) {
    if (fokus == f) return true;
    const auto e = eltern(s, fokus);
    if (!e || *e == 0) return false;
    fokus = *e;
  }
  return false;
}

// The X input focus may only go to a viewable window (else BadMatch), and a
// window just mapped by Tk or restored by a window manager becomes viewable a
// little later: wait for it instead of taking the error as failure.
bool fokus_geben(const Sitzung& s, Window f) {
  const auto sichtbar = [&] {
    const auto a = attribute(s, f);
    return a && a->map_state == IsViewable;
  };
  // A window manager restores a minimised window it is asked to activate.
  if (fenstermanager_da(s) && hat_wm_state(s, f)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = f;
    e.xclient.message_type = s.atom("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // asked for by a tool: no focus-stealing guard applies
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(s.d(), s.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    s.v->abgleichen();
    // The manager may still name f active (focus taken from it the X way) while
    // the keyboard is elsewhere: done once the focus itself has arrived.
    if (bis([&] { return sichtbar() && aktiv(s, f) && hat_fokus(s, f); })) return true;
  }
  // No window manager, a window it does not manage, or one that refused: the X way.
  if (!bis(sichtbar)) return false;
  XSetInputFocus(s.d(), f, RevertToParent, CurrentTime);
  s.v->abgleichen();
  return s.fehlerfrei() && hat_fokus(s, f);
}

}  // namespace

bool anzeige_vorhanden() { return XVerbindung::dieses_threads() != nullptr; }

std::vector<FensterId> fenster_aufzaehlen() {
  Sitzung s;
  if (!s) return {};
  std::vector<FensterId> ergebnis;
  // A window manager lists its application windows bottom to top in one property;
  // one that has gone leaves its last list behind on the root window.
  if (auto liste = fenstermanager_da(s) ? eigenschaft(s, s.root(), s.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW)
                                        : std::nullopt;
      liste && liste->format == 32 && liste->anzahl > 0) {
    const auto* fenster = reinterpret_cast<const unsigned long*>(liste->daten.get());
    for (unsigned long i = liste->anzahl; i-- > 0;) ergebnis.push_back(fenster[i]);
    return ergebnis;
  }
  auto oben = kinder(s, s.root());  // bottom to top
  std::reverse(oben.begin(), oben.end());
  for (Window w : oben) {
    const FensterId c = client_von(s, w);
    if (std::find(ergebnis.begin(), ergebnis.end(), c) == ergebnis.end()) ergebnis.push_back(c);
  }
  return ergebnis;
}

bool fenster_existiert(FensterId f) {
  Sitzung s;
  return s && f != 0 && attribute(s, f).has_value();
}

std::string fenster_titel(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return {};
  if (auto e = eigenschaft(s, f, s.atom("_NET_WM_NAME"), s.atom("UTF8_STRING")); e && e->anzahl > 0) {
    return text_der_eigenschaft(s, *e);
  }
  if (auto e = eigenschaft(s, f, XA_WM_NAME)) return text_der_eigenschaft(s, *e);
  return {};
}

std::string fenster_klasse(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return {};
  XClassHint hinweis{};
  if (!s.gelungen(XGetClassHint(s.d(), f, &hinweis))) return {};
  std::string klasse = hinweis.res_class ? hinweis.res_class : "";
  if (klasse.empty() && hinweis.res_name) klasse = hinweis.res_name;
  if (hinweis.res_class) XFree(hinweis.res_class);
  if (hinweis.res_name) XFree(hinweis.res_name);
  return klasse;
}

std::optional<long> fenster_pid(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return std::nullopt;
  auto pid = erste_zahl(s, f, "_NET_WM_PID", XA_CARDINAL);
  if (!pid) return std::nullopt;
  return static_cast<long>(*pid);
}

bool ist_sichtbar(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return false;
  auto a = attribute(s, f);
  return a && a->map_state == IsViewable;
}

bool ist_minimiert(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return false;
  const Atom wm_state = s.atom("WM_STATE");
  if (auto zustand = erste_zahl(s, f, "WM_STATE", wm_state); zustand && *zustand == IconicState) return true;
  if (auto e = eigenschaft(s, f, s.atom("_NET_WM_STATE"), XA_ATOM); e && e->format == 32) {
    const Atom versteckt = s.atom("_NET_WM_STATE_HIDDEN");
    const auto* atome = reinterpret_cast<const unsigned long*>(e->daten.get());
    for (unsigned long i = 0; i < e->anzahl; ++i) {
      if (atome[i] == versteckt) return true;
    }
  }
  return false;
}

std::optional<Rechteck> client_rechteck(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return std::nullopt;
  auto a = attribute(s, f);
  if (!a) return std::nullopt;
  int x = 0, y = 0;
  Window kind = 0;
  if (!s.gelungen(XTranslateCoordinates(s.d(), f, s.root(), 0, 0, &x, &y, &kind))) return std::nullopt;
  return Rechteck{x, y, a->width, a->height};
}

std::optional<Rechteck> aussen_rechteck(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return std::nullopt;
  auto oben = oberstes_von(s, f);
  if (!oben) return std::nullopt;
  auto a = attribute(s, *oben);
  if (!a) return std::nullopt;
  Rechteck r{a->x, a->y, a->width + 2 * a->border_width, a->height + 2 * a->border_width};
  // A window manager that draws its frame without reparenting says how wide it is.
  if (*oben == f) {
    if (auto e = eigenschaft(s, f, s.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
        e && e->format == 32 && e->anzahl >= 4) {
      const auto* rand = reinterpret_cast<const unsigned long*>(e->daten.get());  // left, right, top, bottom
      r.x -= static_cast<int>(rand[0]);
      r.y -= static_cast<int>(rand[2]);
      r.breite += static_cast<int>(rand[0] + rand[1]);
      r.hoehe += static_cast<int>(rand[2] + rand[3]);
    }
  }
  return r;
}

std::optional<FensterId> oberstes_fenster(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return std::nullopt;
  auto oben = oberstes_von(s, f);
  if (!oben) return std::nullopt;
  return static_cast<FensterId>(*oben);
}

std::optional<FensterId> vordergrund_fenster() {
  Sitzung s;
  if (!s) return std::nullopt;
  // Only a running window manager's active window counts: a gone one leaves its last behind.
  if (auto aktiv = fenstermanager_da(s) ? erste_zahl(s, s.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW) : std::nullopt;
      aktiv && *aktiv != 0) {
    return static_cast<FensterId>(*aktiv);
  }
  Window fokus = 0;
  int zurueck = 0;
  XGetInputFocus(s.d(), &fokus, &zurueck);
  if (!s.fehlerfrei() || fokus == None || fokus == PointerRoot || fokus == s.root()) return std::nullopt;
  auto oben = oberstes_von(s, fokus);
  if (!oben) return std::nullopt;
  return static_cast<FensterId>(client_von(s, *oben));
}

std::optional<FensterId> anwendungsfenster_von(FensterId innen) {
  Sitzung s;
  if (!s || innen == 0) return std::nullopt;
  const auto oben = oberstes_von(s, innen);
  if (!oben) return std::nullopt;
  return static_cast<FensterId>(client_von(s, *oben));
}

std::optional<FensterId> fenster_der_klasse(std::string_view klasse) {
  for (const FensterId f : fenster_aufzaehlen()) {
    // A minimised window is unmapped on X11 but still the one to bring back.
    if (gleich_ohne_fall(fenster_klasse(f), klasse) && (ist_sichtbar(f) || ist_minimiert(f))) return f;
  }
  return std::nullopt;
}

bool ist_rahmenlos(FensterId f) {
  Sitzung s;
  if (!s || f == 0) return false;
  if (auto e = eigenschaft(s, f, s.atom("_NET_WM_STATE"), XA_ATOM); e && e->format == 32) {
    const Atom vollbild = s.atom("_NET_WM_STATE_FULLSCREEN");
    const auto* atome = reinterpret_cast<const unsigned long*>(e->daten.get());
    for (unsigned long i = 0; i < e->anzahl; ++i)
      if (atome[i] == vollbild) return true;
  }
  const Atom motif = s.atom("_MOTIF_WM_HINTS");
  if (auto e = eigenschaft(s, f, motif, motif); e && e->format == 32 && e->anzahl >= 3) {
    const auto* h = reinterpret_cast<const unsigned long*>(e->daten.get());  // flags, functions, decorations
    constexpr unsigned long DEKORATIONEN = 2;
    if ((h[0] & DEKORATIONEN) && h[2] == 0) return true;
  }
  const auto innen = client_rechteck(f);
  const auto aussen = aussen_rechteck(f);
  return innen && aussen && *innen == *aussen;
}

bool fenstermanager_laeuft() {
  Sitzung s;
  return s && fenstermanager_da(s);
}

bool eingabefokus_geben(FensterId f) {
  Sitzung s;
  return s && f != 0 && fokus_geben(s, f);
}

bool hat_eingabefokus(FensterId f) {
  Sitzung s;
  return s && f != 0 && hat_fokus(s, f);
}

bool nach_vorn_bringen(FensterId f) {
  Sitzung s;
  if (!s || f == 0 || !attribute(s, f)) return false;
  // A minimised window is unmapped: mapping it again restores it (a window
  // manager hears it as a request to do so; without one it is mapped at once).
  XMapRaised(s.d(), f);
  s.v->abgleichen();
  return s.fehlerfrei() && fokus_geben(s, f);
}

std::optional<std::pair<int, int>> bildschirmgroesse() {
  Sitzung s;
  if (!s) return std::nullopt;
  const int schirm = DefaultScreen(s.d());
  return std::pair{DisplayWidth(s.d(), schirm), DisplayHeight(s.d(), schirm)};
}

std::optional<Rechteck> arbeitsbereich() {
  Sitzung s;
  if (!s || !fenstermanager_da(s)) return std::nullopt;
  const auto e = eigenschaft(s, s.root(), s.atom("_NET_WORKAREA"), XA_CARDINAL);
  if (!e || e->format != 32 || e->anzahl < 4) return std::nullopt;
  // Four values per desktop: x, y, width, height.
  unsigned long desktop = 0;
  if (const auto d = eigenschaft(s, s.root(), s.atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
      d && d->format == 32 && d->anzahl >= 1)
    desktop = *reinterpret_cast<const unsigned long*>(d->daten.get());
  if ((desktop + 1) * 4 > e->anzahl) desktop = 0;
  const auto* w = reinterpret_cast<const unsigned long*>(e->daten.get()) + 4 * desktop;
  return Rechteck{static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), static_cast<int>(w[3])};
}

}  // namespace qv::platform
