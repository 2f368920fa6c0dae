#include "tk/tk.hpp"

#include <cxxabi.h>
#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <typeinfo>

#include <fmt/format.h>
#include <opencv2/core/mat.hpp>

#include "platform/x11_fehler.hpp"
#include "tk/intern.hpp"

namespace qv::tk {
namespace {

struct Zeitgeber {
  Tcl_TimerToken token = nullptr;
  std::function<void()> fn;
};

struct Bruecke {
  Tcl_Interp* ip = nullptr;
  std::atomic<std::thread::id> ui{};  // read by any thread asking auf_ui_thread
  std::uint64_t zaehler = 0;  // unique names of commands and photos
  std::uint64_t sitzung = 0;
  std::map<ZeitgeberId, Zeitgeber> zeitgeber;
  std::map<Tk_Window, std::vector<std::shared_ptr<void>>> gehalten;
  // Named fonts kept loaded while the interpreter lives (see schrift_anlegen).
  std::map<std::string, Tk_Font> schriften;
  bool endet = false;  // the UI is being torn down: no timer is planned any more
};
Bruecke g;

void nur_ui_thread(const char* was) {
  if (!g.ip) throw std::logic_error(std::string("Tk ist nicht gestartet: ") + was);
  if (std::this_thread::get_id() != g.ui.load()) throw std::logic_error(std::string("Tk-Aufruf ausserhalb des UI-Fadens: ") + was);
}

Tcl_Obj* als_obj(const Wort& w) {
  if (!w.ist_liste()) return Tcl_NewStringObj(w.text().data(), static_cast<int>(w.text().size()));
  Tcl_Obj* liste = Tcl_NewListObj(0, nullptr);
  for (const auto& e : w.worte()) Tcl_ListObjAppendElement(nullptr, liste, als_obj(e));
  return liste;
}

std::string ergebnis(Tcl_Interp* ip) { return Tcl_GetStringResult(ip); }

// Where a failed call came from, for its message: " (bei: <command and words>)".
std::string bei(const Worte& worte) {
  std::string befehl;
  for (const auto& w : worte) befehl += (befehl.empty() ? "" : " ") + (w.ist_liste() ? "{...}" : w.text());
  return " (bei: " + befehl + ")";
}

// A Tcl value as the number Tcl reads it as; the text it holds when it is no such value.
std::expected<int, std::string> als_wert(Tcl_Obj* o, int*) {
  int n = 0;
  if (Tcl_GetIntFromObj(nullptr, o, &n) != TCL_OK)
    return std::unexpected(fmt::format("keine ganze Zahl: \"{}\"", Tcl_GetString(o)));
  return n;
}

std::expected<double, std::string> als_wert(Tcl_Obj* o, double*) {
  double x = 0.0;
  if (Tcl_GetDoubleFromObj(nullptr, o, &x) != TCL_OK)
    return std::unexpected(fmt::format("keine Zahl: \"{}\"", Tcl_GetString(o)));
  return x;
}

template <class Zahl>
std::expected<std::vector<Zahl>, std::string> als_wert(Tcl_Obj* o, std::vector<Zahl>*) {
  int n = 0;
  Tcl_Obj** elemente = nullptr;
  if (Tcl_ListObjGetElements(nullptr, o, &n, &elemente) != TCL_OK)
    return std::unexpected(fmt::format("keine Liste: \"{}\"", Tcl_GetString(o)));
  std::vector<Zahl> werte;
  werte.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto x = als_wert(elemente[i], static_cast<Zahl*>(nullptr));
    if (!x) return std::unexpected(x.error());
    werte.push_back(*x);
  }
  return werte;
}

// Held while it is read: reading it as a number may replace its inner form.
template <class T>
std::expected<T, std::string> gelesen(Tcl_Obj* o) {
  Tcl_IncrRefCount(o);
  auto wert = als_wert(o, static_cast<T*>(nullptr));
  Tcl_DecrRefCount(o);
  return wert;
}

std::function<void(const std::string&)> g_fehlerhoerer;

void drucken_fehler(const std::string& wo, const std::string& text) {
  std::cerr << "[tk] " << wo << ": " << text << std::endl;
}

// A callback that ended in an exception: printed, and told to whoever records them.
void rueckruf_fehler(const std::string& wo, const std::string& text) {
  drucken_fehler(wo, text);
  if (!g_fehlerhoerer) return;
  try {
    g_fehlerhoerer(text);
  } catch (...) {
  }
}

// A callback's exception must not unwind through Tcl's C frames.
int rueckruf_aufrufen(ClientData daten, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[]) {
  auto* fn = static_cast<Rueckruf*>(daten);
  Argumente argumente;
  argumente.reserve(objc > 0 ? static_cast<std::size_t>(objc - 1) : 0);
  for (int i = 1; i < objc; ++i) argumente.emplace_back(Tcl_GetString(objv[i]));
  try {
    const std::string r = (*fn)(argumente);
    Tcl_SetObjResult(ip, Tcl_NewStringObj(r.data(), static_cast<int>(r.size())));
  } catch (...) {
    rueckruf_fehler(std::string("Rueckruf ") + Tcl_GetString(objv[0]) + " scheiterte",
                   ausnahme_text(std::current_exception()));
    Tcl_ResetResult(ip);
  }
  return TCL_OK;
}

void rueckruf_freigeben(ClientData daten) { delete static_cast<Rueckruf*>(daten); }

// Errors of scripts run by Tk itself (bindings, -command of widgets) go to the
// error stream instead of Tk's dialog box.
int hintergrundfehler(ClientData, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[]) {
  std::string text = objc > 1 ? Tcl_GetString(objv[1]) : "";
  if (objc > 2) {
    Tcl_Obj* schluessel = Tcl_NewStringObj("-errorinfo", -1);
    Tcl_IncrRefCount(schluessel);
    Tcl_Obj* info = nullptr;
    if (Tcl_DictObjGet(nullptr, objv[2], schluessel, &info) == TCL_OK && info) text = Tcl_GetString(info);
    Tcl_DecrRefCount(schluessel);
  }
  rueckruf_fehler("Hintergrundfehler", text);
  Tcl_ResetResult(ip);
  return TCL_OK;
}

// Tk frees a font with its last user and loads it anew for the next one: each time a
// fontconfig match and a sort of every installed face for the fallbacks (0.8 ms with
// 740 faces, 0.2 ms with 30), and `font measure` before any widget uses the font pays
// it on every call. Held once, a configure still reaches the loaded font.
void schrift_halten(const std::string& name) {
  if (g.schriften.contains(name) || !Tk_MainWindow(g.ip)) return;
  Tcl_Obj* obj = Tcl_NewStringObj(name.data(), static_cast<int>(name.size()));
  Tcl_IncrRefCount(obj);
  if (Tk_Font f = Tk_AllocFontFromObj(g.ip, Tk_MainWindow(g.ip), obj)) g.schriften.emplace(name, f);
  Tcl_DecrRefCount(obj);
}

// Before the root's font tables go: a font freed after them would free freed memory.
void schriften_freigeben() {
  for (const auto& [name, f] : g.schriften) Tk_FreeFont(f);
  g.schriften.clear();
}

void wurzel_ereignis(ClientData, XEvent* e) {
  if (e->type != DestroyNotify) return;
  intern::uebergabe_wurzel_weg();
  schriften_freigeben();
}

void widget_weg(ClientData daten, XEvent* e) {
  if (e->type != DestroyNotify) return;
  auto w = static_cast<Tk_Window>(daten);
  auto it = g.gehalten.find(w);
  if (it == g.gehalten.end()) return;
  // Released after the map is consistent again: a destructor may destroy widgets.
  auto weg = std::move(it->second);
  g.gehalten.erase(it);
  Tk_DeleteEventHandler(w, StructureNotifyMask, widget_weg, daten);
  weg.clear();
}

// Input methods (compose and dead keys, the input of other scripts) serve where text is
// typed. While they are on, Tk gives every window an input context at its first event,
// and libX11 asks the X server for the window's attributes to make it: a round trip per
// window, 0.1 to 0.3 ms, so a view shown for the first time or a card rebuilt with a few
// hundred widgets waited tens of milliseconds on the server. They are on while a text
// field has the focus: this sees the field's FocusIn before Tk does, so the field gets
// its context and the context the focus, as with input methods always on.
bool ist_textfeld(Tk_Window w) {
  static constexpr std::string_view KLASSEN[] = {"Entry", "Spinbox", "Text", "TEntry", "TCombobox", "TSpinbox"};
  const char* klasse = Tk_Class(w);
  return klasse && std::ranges::find(KLASSEN, std::string_view(klasse)) != std::end(KLASSEN);
}

int eingabemethode_folgen(ClientData, XEvent* e) {
  if ((e->type != FocusIn && e->type != FocusOut) || !g.ip || Tcl_InterpDeleted(g.ip)) return 0;
  // Only the window that gains or loses the focus itself; its ancestors hear of it as
  // "virtual", and the pointer's window as "pointer".
  const int art = e->xfocus.detail;
  if (art != NotifyAncestor && art != NotifyInferior && art != NotifyNonlinear) return 0;
  Tk_Window w = Tk_IdToWindow(e->xany.display, e->xany.window);
  if (!w || !Tk_PathName(w)) return 0;
  const bool textfeld = ist_textfeld(w);
  if (e->type == FocusOut && !textfeld) return 0;
  Tcl_InterpState zustand = Tcl_SaveInterpState(g.ip, TCL_OK);
  intern::ausfuehren(g.ip, Worte{"tk", "useinputmethods", "-displayof", Tk_PathName(w), e->type == FocusIn && textfeld});
  Tcl_RestoreInterpState(g.ip, zustand);
  return 0;
}

void erste_runde(ClientData) { intern::uebergabe_bereit(); }

void zeitgeber_faellig(ClientData daten) {
  const auto id = static_cast<ZeitgeberId>(reinterpret_cast<std::uintptr_t>(daten));
  auto it = g.zeitgeber.find(id);
  if (it == g.zeitgeber.end()) return;
  auto fn = std::move(it->second.fn);
  g.zeitgeber.erase(it);
  try {
    fn();
  } catch (...) {
    rueckruf_fehler("Zeitgeber scheiterte", ausnahme_text(std::current_exception()));
  }
}

std::string neuer_name(const char* praefix) { return fmt::format("{}{}", praefix, ++g.zaehler); }

}  // namespace

Wort::Wort(double x) : text_(fmt::format("{}", x)) {}

Wort Wort::liste(std::vector<Wort> worte) {
  Wort w;
  w.liste_ = std::move(worte);
  w.ist_liste_ = true;
  return w;
}

namespace intern {

int ausfuehren(Tcl_Interp* ip, std::span<const Wort> worte) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(worte.size());
  for (const auto& w : worte) {
    Tcl_Obj* o = als_obj(w);
    Tcl_IncrRefCount(o);
    objv.push_back(o);
  }
  const int rc = Tcl_EvalObjv(ip, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  for (auto* o : objv) Tcl_DecrRefCount(o);
  return rc;
}

Tcl_Interp* interpreter() { return g.ip; }

}  // namespace intern

std::expected<void, std::string> starten() {
  if (g.ip) {
    if (std::this_thread::get_id() != g.ui.load()) return std::unexpected("Tk laeuft bereits in einem anderen Faden");
    return {};
  }
  const char* anzeige = std::getenv("DISPLAY");
  if (!anzeige || !*anzeige) return std::unexpected("keine Anzeige: DISPLAY ist nicht gesetzt");
  Tcl_FindExecutable(nullptr);
  Tcl_Interp* ip = Tcl_CreateInterp();
  // Before Tk_Init, so that Tk's handler, which chains to the one it finds,
  // chains to ours; after it, so that ours comes first for our own connections.
  x11_fehler::installieren();
  if (Tcl_Init(ip) != TCL_OK || Tk_Init(ip) != TCL_OK) {
    std::string grund = ergebnis(ip);
    Tcl_DeleteInterp(ip);
    return std::unexpected("Tk laesst sich nicht starten: " + grund);
  }
  x11_fehler::installieren();
  g.ip = ip;
  ++g.sitzung;
  g.ui = std::this_thread::get_id();
  Tcl_CreateObjCommand(ip, "qv_hintergrundfehler", hintergrundfehler, nullptr, nullptr);
  intern::ausfuehren(ip, Worte{"interp", "bgerror", "", "qv_hintergrundfehler"});
  Tk_CreateEventHandler(Tk_MainWindow(ip), StructureNotifyMask, wurzel_ereignis, nullptr);
  // A new widget loads its default font before its own -font replaces it; held by no
  // widget (each one gets a font of the theme), the default was loaded and freed again
  // for every label, button and entry made. Entries and menus start with fonts of their
  // own that look as TkDefaultFont does on X11 (TkTextFont, TkMenuFont): every class
  // takes TkDefaultFont itself from the option database (a text widget, which the kit
  // does not use, too), so one held font serves all.
  schrift_halten("TkDefaultFont");
  intern::ausfuehren(ip, Worte{"option", "add", "*font", "TkDefaultFont", "widgetDefault"});
  intern::ausfuehren(ip, Worte{"tk", "useinputmethods", "0"});
  Tk_CreateGenericHandler(eingabemethode_folgen, nullptr);
  intern::uebergabe_oeffnen(Tcl_GetCurrentThread());
  Tcl_DoWhenIdle(erste_runde, nullptr);
  return {};
}

void wurzelklasse_setzen(const std::string& klasse) {
  nur_ui_thread("wurzelklasse_setzen");
  Tk_SetClass(Tk_MainWindow(g.ip), Tk_GetUid(klasse.c_str()));
}

bool aktiv() { return g.ip && !Tcl_InterpDeleted(g.ip) && Tk_MainWindow(g.ip) != nullptr; }

std::uint64_t sitzung() { return g.sitzung; }

bool auf_ui_thread() { return std::this_thread::get_id() == g.ui.load(); }

std::expected<std::string, std::string> versuchen(const Worte& worte) {
  nur_ui_thread(worte.empty() ? "" : worte.front().text().c_str());
  if (intern::ausfuehren(g.ip, worte) != TCL_OK) return std::unexpected(ergebnis(g.ip));
  return ergebnis(g.ip);
}

std::string rufen(const Worte& worte) {
  auto r = versuchen(worte);
  if (!r) throw TkFehler(r.error() + bei(worte));
  return *r;
}

template <Ergebnisart T>
std::expected<T, std::string> versuchen_als(const Worte& worte) {
  nur_ui_thread(worte.empty() ? "" : worte.front().text().c_str());
  if (intern::ausfuehren(g.ip, worte) != TCL_OK) return std::unexpected(ergebnis(g.ip) + bei(worte));
  auto wert = gelesen<T>(Tcl_GetObjResult(g.ip));
  if (!wert) return std::unexpected(wert.error() + bei(worte));
  return wert;
}

template <Ergebnisart T>
std::expected<T, std::string> lesen_als(std::string_view text) {
  return gelesen<T>(Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
}

template std::expected<int, std::string> versuchen_als<int>(const Worte&);
template std::expected<double, std::string> versuchen_als<double>(const Worte&);
template std::expected<std::vector<int>, std::string> versuchen_als<std::vector<int>>(const Worte&);
template std::expected<std::vector<double>, std::string> versuchen_als<std::vector<double>>(const Worte&);
template std::expected<int, std::string> lesen_als<int>(std::string_view);
template std::expected<double, std::string> lesen_als<double>(std::string_view);
template std::expected<std::vector<int>, std::string> lesen_als<std::vector<int>>(std::string_view);
template std::expected<std::vector<double>, std::string> lesen_als<std::vector<double>>(std::string_view);

std::vector<std::string> als_liste(std::string_view tcl_liste) {
  Tcl_Obj* o = Tcl_NewStringObj(tcl_liste.data(), static_cast<int>(tcl_liste.size()));
  Tcl_IncrRefCount(o);
  int n = 0;
  Tcl_Obj** elemente = nullptr;
  std::vector<std::string> teile;
  if (Tcl_ListObjGetElements(nullptr, o, &n, &elemente) == TCL_OK) {
    for (int i = 0; i < n; ++i) teile.emplace_back(Tcl_GetString(elemente[i]));
  }
  Tcl_DecrRefCount(o);
  return teile;
}

Befehl::Befehl(Rueckruf fn, int) {
  nur_ui_thread("Befehl");
  name_ = neuer_name("qv_r");
  Tcl_CreateObjCommand(g.ip, name_.c_str(), rueckruf_aufrufen, new Rueckruf(std::move(fn)), rueckruf_freigeben);
}

Befehl& Befehl::operator=(Befehl&& b) noexcept {
  if (this != &b) {
    loeschen();
    name_ = std::move(b.name_);
    b.name_.clear();
  }
  return *this;
}

Befehl::~Befehl() { loeschen(); }

void Befehl::loeschen() {
  if (name_.empty()) return;
  // After the interpreter was deleted, its commands (and their callbacks) are gone already.
  if (g.ip && !Tcl_InterpDeleted(g.ip) && std::this_thread::get_id() == g.ui.load()) Tcl_DeleteCommand(g.ip, name_.c_str());
  name_.clear();
}

Wort Befehl::mit(Worte argumente) const {
  argumente.insert(argumente.begin(), Wort(name_));
  return Wort::liste(std::move(argumente));
}

Befehl binden_rueckruf(const std::string& ziel, const std::string& ereignis, Rueckruf fn,
                       const std::vector<std::string>& felder) {
  Befehl b(std::move(fn));
  Worte skript{b.name()};
  for (const auto& f : felder) skript.emplace_back(f);
  rufen({"bind", ziel, ereignis, Wort::liste(std::move(skript))});
  return b;
}

void am_widget_halten(const std::string& widget, std::shared_ptr<void> etwas) {
  nur_ui_thread("am_widget_halten");
  Tk_Window w = Tk_NameToWindow(g.ip, widget.c_str(), Tk_MainWindow(g.ip));
  if (!w) {
    Tcl_ResetResult(g.ip);
    return;
  }
  auto [it, neu] = g.gehalten.try_emplace(w);
  if (neu) Tk_CreateEventHandler(w, StructureNotifyMask, widget_weg, w);
  it->second.push_back(std::move(etwas));
}

ZeitgeberId nach(std::chrono::milliseconds verzoegerung, std::function<void()> fn) {
  nur_ui_thread("nach");
  const ZeitgeberId id = ++g.zaehler;
  // A widget destroyed during the teardown may still plan its next step; whoever
  // planned it may be gone by the time it would run.
  if (g.endet) return id;
  auto& z = g.zeitgeber[id];
  z.fn = std::move(fn);
  const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, verzoegerung.count()));
  z.token = Tcl_CreateTimerHandler(ms, zeitgeber_faellig, reinterpret_cast<ClientData>(static_cast<std::uintptr_t>(id)));
  return id;
}

void abbrechen(ZeitgeberId id) {
  nur_ui_thread("abbrechen");
  auto it = g.zeitgeber.find(id);
  if (it == g.zeitgeber.end()) return;
  Tcl_DeleteTimerHandler(it->second.token);
  g.zeitgeber.erase(it);
}

std::expected<std::string, std::string> foto(const cv::Mat& bild, const std::string& name) {
  nur_ui_thread("foto");
  if (bild.depth() != CV_8U || (bild.channels() != 1 && bild.channels() != 3 && bild.channels() != 4))
    return std::unexpected(fmt::format("Bildformat nicht darstellbar (Tiefe {}, {} Kanaele)", bild.depth(), bild.channels()));
  if (bild.dims != 2) return std::unexpected("kein zweidimensionales Bild");
  const std::string ziel = name.empty() ? neuer_name("qv_foto") : name;
  Tk_PhotoHandle foto = Tk_FindPhoto(g.ip, ziel.c_str());
  if (!foto) {
    if (auto r = versuchen({"image", "create", "photo", ziel}); !r) return std::unexpected(r.error());
    foto = Tk_FindPhoto(g.ip, ziel.c_str());
    if (!foto) return std::unexpected("Foto " + ziel + " nicht gefunden");
  }
  Tk_PhotoImageBlock block{};
  block.pixelPtr = const_cast<unsigned char*>(bild.data);
  block.width = bild.cols;
  block.height = bild.rows;
  block.pitch = static_cast<int>(bild.step[0]);
  block.pixelSize = bild.channels();
  if (bild.channels() == 1) {
    block.offset[0] = block.offset[1] = block.offset[2] = 0;
  } else {
    block.offset[0] = 2;  // OpenCV keeps blue, green, red
    block.offset[1] = 1;
    block.offset[2] = 0;
  }
  // An alpha offset outside the pixel means: opaque.
  block.offset[3] = bild.channels() == 4 ? 3 : block.pixelSize;
  Tk_PhotoBlank(foto);
  if (Tk_PhotoSetSize(g.ip, foto, bild.cols, bild.rows) != TCL_OK ||
      Tk_PhotoPutBlock(g.ip, foto, &block, 0, 0, bild.cols, bild.rows, TK_PHOTO_COMPOSITE_SET) != TCL_OK)
    return std::unexpected(ergebnis(g.ip));
  return ziel;
}

void schrift_anlegen(const std::string& name, const std::string& familie, int pixel, bool fett, bool unterstrichen) {
  const auto vorhanden = als_liste(rufen({"font", "names"}));
  const bool da = std::ranges::find(vorhanden, name) != vorhanden.end();
  const Worte einstellungen{"-family", familie, "-size", -std::abs(pixel), "-weight", fett ? "bold" : "normal",
                            "-underline", unterstrichen ? 1 : 0};
  // Any configure loads the font anew (a sort of every installed face) and makes Tk lay
  // out every widget again: a view built a second time asks for what is already there.
  if (da) {
    const auto jetzt = als_liste(rufen({"font", "configure", name}));
    bool gleich = true;
    for (std::size_t i = 0; i + 1 < einstellungen.size(); i += 2) {
      const auto it = std::ranges::find(jetzt, einstellungen[i].text());
      gleich = gleich && it != jetzt.end() && std::next(it) != jetzt.end() && *std::next(it) == einstellungen[i + 1].text();
    }
    if (gleich) return schrift_halten(name);
  }
  Worte befehl{"font", da ? "configure" : "create", name};
  befehl.insert(befehl.end(), einstellungen.begin(), einstellungen.end());
  rufen(befehl);
  schrift_halten(name);
}

std::vector<std::string> schriftfamilien() { return als_liste(rufen({"font", "families"})); }

void abarbeiten() {
  nur_ui_thread("abarbeiten");
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
  }
}

bool abarbeiten(std::chrono::steady_clock::time_point bis) {
  nur_ui_thread("abarbeiten");
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT))
    if (std::chrono::steady_clock::now() > bis) return false;
  return true;
}

void hauptschleife() {
  nur_ui_thread("hauptschleife");
  Tk_MainLoop();
}

void beenden() {
  if (!g.ip) return;
  nur_ui_thread("beenden");
  intern::uebergabe_wurzel_weg();
  // The program's timers go before the widgets: a timer still pending belongs to
  // an object that may already be gone, and none may fire while the root falls.
  const auto zeitgeber_weg = [] {
    for (auto& [id, z] : g.zeitgeber) Tcl_DeleteTimerHandler(z.token);
    g.zeitgeber.clear();
  };
  zeitgeber_weg();
  g.endet = true;
  Tk_DeleteGenericHandler(eingabemethode_folgen, nullptr);
  schriften_freigeben();
  if (Tk_MainWindow(g.ip)) {
    // Tk's own idle work (theme set-up) would fail once the root is gone.
    while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
    }
    intern::ausfuehren(g.ip, Worte{"destroy", "."});
  }
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
  }
  zeitgeber_weg();
  auto gehalten = std::move(g.gehalten);
  g.gehalten.clear();
  gehalten.clear();
  Tcl_DeleteInterp(g.ip);
  g.ip = nullptr;
  g.endet = false;
  g.ui.store(std::thread::id{});
}

std::string ausnahme_text(std::exception_ptr ausnahme) {
  const auto typname = [](const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> n(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), &std::free);
    return std::string(status == 0 && n ? n.get() : t.name());
  };
  try {
    std::rethrow_exception(ausnahme);
  } catch (const std::exception& e) {
    return typname(typeid(e)) + ": " + e.what();
  } catch (...) {
    const auto* t = abi::__cxa_current_exception_type();
    return t ? typname(*t) : std::string("unbekannter Fehler");
  }
}

void rueckruf_fehler_melden(std::function<void(const std::string& text)> hoerer) {
  g_fehlerhoerer = std::move(hoerer);
}

}  // namespace qv::tk
