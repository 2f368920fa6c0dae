/*
 * Builds the Tk widgets of the builds view and keeps their looks in step with C++ state.
 * Constructors create frames and labels through flacher_rahmen and app_theme, store the Tk paths
 * and bind mouse events; the handlers change a few members and then repaint through malen. Calls
 * that must succeed go through tk::rufen, while repaints and hiding go through still, which drops
 * errors. The grid fills a reusable pool of tiles, attaches the tooltip to them and lays them out
 * again from a timer after a resize. Many handlers and timers capture this, so an object has to
 * stay at its address while its widgets can still fire events.
 */
#include "views/builds/widgets.hpp"

#include <algorithm>
#include <iostream>

#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "foundation/raum.hpp"
#include "platform/oeffner.hpp"
#include "views/builds/texte.hpp"

namespace qv::view_builds {
namespace {

using app_theme::farbe;
using app_theme::schrift;
using sprache::t;
using tk::Wort;

void hand_zeiger(const std::string& widget) { still({widget, "configure", "-cursor", "hand2"}); }

// The search field's text starts this far inside its frame.
constexpr int FELD_RAND = 10;

}  // namespace

// Options in mehr follow the defaults, and Tk lets the later of two equal options win. That is how
// the active bar and the search field get a highlight ring of 1 despite the 0 set here.
std::string flacher_rahmen(const std::string& eltern, const std::string& grund, tk::Worte mehr) {
  const std::string p = app_theme::neuer_pfad(eltern);
  tk::Worte w{"frame", p, "-background", grund, "-borderwidth", 0, "-highlightthickness", 0};
  w.insert(w.end(), mehr.begin(), mehr.end());
  tk::rufen(w);
  return p;
}

void still(const tk::Worte& worte) { (void)tk::versuchen(worte); }

// Tk answers with the manager's name, such as "pack", "grid" or "place", and with an empty string
// for a widget that is not shown by one, so non-empty means managed.
bool gepackt(const std::string& widget) {
  auto r = tk::versuchen({"winfo", "manager", widget});
  return r && !r->empty();
}

void zeigen_falls_nicht(const std::string& widget, const tk::Worte& optionen) {
  // Packing a managed widget again would move it within the packing order and could disturb its
  // neighbours, so a repeated call ends here and ignores the options.
  if (gepackt(widget)) return;
  tk::Worte w{"pack", widget};
  w.insert(w.end(), optionen.begin(), optionen.end());
  tk::rufen(w);
}

void verbergen_falls(const std::string& widget) {
  auto r = tk::versuchen({"winfo", "manager", widget});
  if (!r || r->empty()) return;
  // Each geometry manager forgets only its own widgets, so the command must match the reported
  // one; anything other than place and grid is treated as pack.
  still({*r == "place" ? "place" : *r == "grid" ? "grid" : "pack", "forget", widget});
}

void dazubinden(const std::string& widget, const std::string& ereignis, std::function<void(const tk::Argumente&)> fn,
                const std::vector<std::string>& felder) {
  // The command object gives a C++ function a name that a Tk script can call. With the fields %X
  // and %Y the script becomes "+", the name, then " %X %Y", and Tk puts in the event's values when
  // it fires. The leading "+" makes bind append to the existing script instead of replacing it.
  auto befehl = std::make_shared<tk::Befehl>(std::move(fn));
  // Only the command's own name and Tk's %-fields go into the script.
  std::string skript = "+" + befehl->name();
  for (const auto& f : felder) skript += " " + f;
  tk::rufen({"bind", widget, ereignis, skript});
  // The binding knows the command only by name. Handing the object to the widget keeps it alive
  // beyond this function; otherwise the script would name a command whose object has ended.
  tk::am_widget_halten(widget, std::move(befehl));
}

bool oeffenbare_adresse(std::string_view url) {
  // Trimming and lower-casing happen on a copy for the test only, so surrounding blanks or a
  // scheme in capitals do not matter. The caller has to trim again before it opens the address.
  const std::string klein = helfer::klein_ascii(helfer::getrimmt(url));
  return klein.starts_with("http://") || klein.starts_with("https://");
}

// ---------------------------------------------------------------- tooltip

std::pair<int, int> hinweis_lage(int x, int y, int w, int h, int bildschirm_w, int bildschirm_h) {
  // With a 300 by 120 tooltip, a 1920 by 1080 screen and the pointer at (1900, 1000), the left
  // edge is min(1916, 1612) = 1612.
  const int links = std::min(x + 16, bildschirm_w - w - 8);
  int oben = y + 22;
  // In the same example 1000 + 22 + 120 = 1142 passes 1072, so the top becomes 1000 + 22 - 120 -
  // 40 = 862 and the tooltip ends at 982, 18 px above the pointer. The lower bound of 8 keeps the
  // top on the screen for a tall tooltip.
  if (y + 22 + h > bildschirm_h - 8) oben = std::max(8, y + 22 - h - 40);
  return {links, oben};
}

Hinweis::Hinweis(std::string ansicht) : ansicht_(std::move(ansicht)) {}

Hinweis::~Hinweis() {
  *lebt_ = false;
  // The timer's function captures this, so a pending one is cancelled, but only while Tk is still
  // there to take the call.
  if (auftrag_ && tk::aktiv()) tk::abbrechen(*auftrag_);
}

// Binds through dazubinden, so a widget keeps the hover and click handlers it already has.
// Entering plans the tooltip, leaving or pressing the button hides it. The content function is
// stored, not its result, and runs when the tooltip is due.
void Hinweis::anhaengen(const std::string& widget, HinweisInhalt inhalt) {
  auto geteilt = std::make_shared<HinweisInhalt>(std::move(inhalt));
  // The bindings belong to the widget and may outlive this object. The weak pointer expires when
  // lebt_ is released with the object, and the handlers test it before they touch this.
  std::weak_ptr<bool> lebt = lebt_;
  dazubinden(widget, "<Enter>", [this, lebt, geteilt](const tk::Argumente& a) {
    if (lebt.expired()) return;
    // %X and %Y are the pointer's position on the screen, not in the widget, which is what
    // hinweis_lage expects.
    planen(*geteilt, std::stoi(a.at(0)), std::stoi(a.at(1)));
  }, {"%X", "%Y"});
  dazubinden(widget, "<Leave>", [this, lebt](const tk::Argumente&) {
    if (!lebt.expired()) verbergen();
  });
  dazubinden(widget, "<ButtonPress-1>", [this, lebt](const tk::Argumente&) {
    if (!lebt.expired()) verbergen();
  });
}

void Hinweis::planen(HinweisInhalt inhalt, int x, int y) {
  // Hiding first also cancels a timer still pending from another widget, so moving quickly across
  // several tiles shows only the tooltip of the last one.
  verbergen();
  std::weak_ptr<bool> lebt = lebt_;
  // Content and position are captured by value because the arguments of planen are gone when the
  // timer fires.
  auftrag_ = tk::nach(std::chrono::milliseconds(HINWEIS_VERZOEGERUNG_MS), [this, lebt, inhalt, x, y] {
    if (lebt.expired()) return;
    // The timer has fired, so its id is dropped before anything could try to cancel it; geplant()
    // then reports false.
    auftrag_.reset();
    zeigen(inhalt, x, y);
  });
}

void Hinweis::verbergen() {
  if (auftrag_) {
    tk::abbrechen(*auftrag_);
    auftrag_.reset();
  }
  // The window is only withdrawn, so the next bauen can reuse it. aufraeumen is the call that
  // destroys it.
  if (!fenster_.empty()) still({"wm", "withdraw", fenster_});
}

void Hinweis::aufraeumen() {
  verbergen();
  if (!fenster_.empty()) still({"destroy", fenster_});
  fenster_.clear();
  teile_.clear();
}

// Returns true when a usable window stands ready. An existing one is reused; if it was never
// built, or Tk has destroyed it along with its toplevel, a new one is made. A failure gives false,
// and zeigen then shows nothing.
bool Hinweis::bauen() {
  if (!fenster_.empty() && tk::versuchen({"winfo", "exists", fenster_}).value_or("0") == "1") return true;
  try {
    std::string oben = tk::rufen({"winfo", "toplevel", ansicht_});
    const std::string pfad = app_theme::neuer_pfad(oben);
    tk::rufen({"toplevel", pfad, "-background", farbe("achse"), "-borderwidth", 0, "-highlightthickness", 0,
               "-class", "BuildsHinweis"});
    // Withdrawn at once so that no empty window appears before zeigen has filled and placed it.
    still({"wm", "withdraw", pfad});
    still({"wm", "overrideredirect", pfad, 1});
    still({"wm", "attributes", pfad, "-topmost", 1});
    // The inner frame leaves 1 px free on every side, and the window's own background shows there
    // as a thin border.
    const std::string innen = flacher_rahmen(pfad, farbe("holz_erhoben"));
    tk::rufen({"pack", innen, "-fill", "both", "-expand", 1, "-padx", 1, "-pady", 1});
    struct Teil {
      const char* name;
      const char* rolle;
      const char* farbe;
      int wrap;
    };
    // Paths from an earlier window would point to labels that no longer exist.
    teile_.clear();
    // A wrap length of 0 leaves a line unbroken, so only the part "text" wraps, at 320 px; the
    // others widen the tooltip as needed.
    for (const Teil& teil : {Teil{"titel", "kartenueberschrift", "tinte", 0}, Teil{"zeile2", "erklaertext", "tinte_matt", 0},
                             Teil{"text", "text", "tinte_zweit", 320}, Teil{"fuss", "erklaertext", "kerze", 0}}) {
      teile_[teil.name] = app_theme::beschriftung(innen, "", teil.rolle, teil.farbe,
                                                  {"-background", farbe("holz_erhoben"), "-wraplength", teil.wrap});
    }
    // Set only after the parts exist, so that a build which threw half way is not taken for a
    // finished window next time.
    fenster_ = pfad;
    return true;
  } catch (...) {
    return false;
  }
}

void Hinweis::zeigen(const HinweisInhalt& inhalt, int x, int y) {
  auftrag_.reset();
  std::optional<HinweisTeile> teile;
  try {
    // Content is asked for at the moment of showing. An empty function, a missing result or an
    // exception all end without a tooltip and without building a window.
    teile = inhalt ? inhalt() : std::nullopt;
  } catch (...) {
    return;
  }
  if (!teile || !bauen()) return;
  const std::array<const char*, 4> namen{"titel", "zeile2", "text", "fuss"};
  const std::array<std::pair<int, int>, 4> abstand{{{8, 0}, {0, 0}, {6, 0}, {6, 8}}};
  // All four labels are taken out and the filled ones packed again in order. That keeps the
  // sequence title, second line, text, footer, and an empty part takes up no space.
  for (const auto* name : namen) still({"pack", "forget", teile_[name]});
  for (std::size_t i = 0; i < namen.size(); ++i) {
    const std::string& label = teile_[namen[i]];
    still({label, "configure", "-text", (*teile)[i]});
    if ((*teile)[i].empty()) continue;
    still({"pack", label, "-side", "top", "-fill", "x", "-padx", app_theme::abstand("klein") + 2, "-pady",
           Wort::liste({abstand[i].first, abstand[i].second})});
  }
  // Tk computes requested sizes when idle. Without this step the sizes read below could still be
  // those of the previous content.
  still({"update", "idletasks"});
  const int w = tk::wert_oder({"winfo", "reqwidth", fenster_}, 0);
  const int h = tk::wert_oder({"winfo", "reqheight", fenster_}, 0);
  const int sw = tk::wert_oder({"winfo", "screenwidth", fenster_}, 0);
  const int sh = tk::wert_oder({"winfo", "screenheight", fenster_}, 0);
  const auto [links, oben] = hinweis_lage(x, y, w, h, sw, sh);
  // Position comes before deiconify, so the window does not flash up at its old place; raise then
  // lifts it above its siblings.
  still({"wm", "geometry", fenster_, "+" + std::to_string(links) + "+" + std::to_string(oben)});
  still({"wm", "deiconify", fenster_});
  still({"raise", fenster_});
}

// ---------------------------------------------------------------- tab bar

Reiterleiste::Reiterleiste(const std::string& eltern, const std::vector<std::pair<std::string, std::string>>& reiter,
                           Befehl befehl)
    : befehl_(std::move(befehl)) {
  const std::string grund = tk::rufen({eltern, "cget", "-background"});
  pfad_ = flacher_rahmen(eltern, grund, {"-class", "Reiterleiste"});
  for (const auto& [schluessel, text] : reiter) {
    Knopf k;
    const std::string spalte = flacher_rahmen(pfad_, grund);
    tk::rufen({"pack", spalte, "-side", "left", "-padx", Wort::liste({0, app_theme::abstand("klein")})});
    k.rahmen = flacher_rahmen(spalte, grund, {"-width", 132, "-height", app_theme::mass("knopf_hoehe"), "-class", "Reiter"});
    // Without propagation the frame keeps its width of 132 and the button height however long the
    // label is, so the tabs stay equally wide.
    tk::rufen({"pack", "propagate", k.rahmen, 0});
    tk::rufen({"pack", k.rahmen, "-side", "top"});
    k.label = app_theme::beschriftung(k.rahmen, text, "knopf", "tinte_matt", {"-anchor", "center"});
    tk::rufen({"pack", k.label, "-fill", "both", "-expand", 1});
    k.balken = flacher_rahmen(spalte, grund, {"-height", app_theme::mass("leiste_balken")});
    tk::rufen({"pack", k.balken, "-side", "top", "-fill", "x", "-pady", Wort::liste({app_theme::abstand("winzig"), 0})});
    const std::string s = schluessel;
    // The label covers the whole frame and receives the mouse events there, so both widgets get
    // the same handlers.
    for (const auto& w : {k.rahmen, k.label}) {
      hand_zeiger(w);
      tk::widget_binden(w, "<ButtonRelease-1>", [this, s] { waehlen(s); });
      // k is copied into the handler with its paths already filled in. The chosen tab keeps its
      // look under the pointer.
      tk::widget_binden(w, "<Enter>", [this, s, k] {
        if (s != gewaehlt_) {
          still({k.rahmen, "configure", "-background", farbe("holz_erhoben")});
          still({k.label, "configure", "-background", farbe("holz_erhoben")});
        }
      });
      tk::widget_binden(w, "<Leave>", [this] { malen(); });
    }
    knoepfe_.emplace_back(schluessel, k);
  }
  // The first tab starts out chosen without a call to befehl_; the owner has to show the matching
  // page itself.
  if (!knoepfe_.empty()) gewaehlt_ = knoepfe_.front().first;
  malen();
}

// Repaints every tab from gewaehlt_ alone, which also clears a hover colour. Tabs not chosen take
// the background of the bar itself.
void Reiterleiste::malen() {
  const std::string grund = tk::rufen({pfad_, "cget", "-background"});
  for (const auto& [schluessel, k] : knoepfe_) {
    const bool an = schluessel == gewaehlt_;
    const std::string fuellung = an ? farbe("holz_karte") : grund;
    still({k.rahmen, "configure", "-background", fuellung});
    still({k.label, "configure", "-background", fuellung, "-foreground", farbe(an ? "tinte" : "tinte_matt")});
    still({k.balken, "configure", "-background", farbe(an ? "kerze" : "holz_tief")});
  }
}

// An unknown key changes nothing. Choosing the current tab again repaints but does not report, and
// melden = false changes the tab silently.
void Reiterleiste::waehlen(const std::string& schluessel, bool melden) {
  const bool bekannt = std::any_of(knoepfe_.begin(), knoepfe_.end(), [&](const auto& p) { return p.first == schluessel; });
  if (!bekannt) return;
  const bool neu = schluessel != gewaehlt_;
  gewaehlt_ = schluessel;
  malen();
  // Called last, so that the callback already finds the new key in gewaehlt() and the new look on
  // screen.
  if (melden && neu && befehl_) befehl_(schluessel);
}

// Matches by key, so the order of reiter is free and tabs it does not name keep their text.
void Reiterleiste::beschriften(const std::vector<std::pair<std::string, std::string>>& reiter) {
  for (const auto& [schluessel, text] : reiter)
    for (const auto& [s, k] : knoepfe_)
      if (s == schluessel) still({k.label, "configure", "-text", text});
}

// ---------------------------------------------------------------- active bar

Aktivleiste::Aktivleiste(const std::string& eltern, std::function<void()> auf_automatik) {
  const std::string karte = farbe("holz_karte");
  pfad_ = flacher_rahmen(eltern, karte,
                 {"-height", app_theme::mass("knopf_hoehe"), "-highlightthickness", 1, "-highlightbackground",
                  farbe("linie"), "-highlightcolor", farbe("linie"), "-class", "Aktivleiste"});
  // Keeps the bar at the button height, whatever its contents ask for.
  tk::rufen({"pack", "propagate", pfad_, 0});
  punkt_ = app_theme::beschriftung(pfad_, "\u25CF", "erklaertext", "kerze", {"-width", 1});
  tk::rufen({"pack", punkt_, "-side", "left", "-padx", Wort::liste({app_theme::abstand("karte_innen"), 8})});
  beschriftung_ = app_theme::beschriftung(pfad_, app_theme::versalien(t("builds.aktiv_im_videzar")),
                                          "kachelbeschriftung", "tinte_matt");
  tk::rufen({"pack", beschriftung_, "-side", "left", "-padx", Wort::liste({0, app_theme::abstand("karten")})});
  // Built here but not packed; setzen decides whether it shows.
  zurueck_.emplace(pfad_, t("builds.auf_automatik"), std::move(auf_automatik));
  wert_ = app_theme::beschriftung(pfad_, automatik_voll(), "text", "tinte");
  tk::rufen({"pack", wert_, "-side", "left", "-fill", "x", "-expand", 1});
}

void Aktivleiste::setzen(const std::string& text, bool automatik) {
  // A long own name ends in "…" where the bar runs out, never mid-letter at its edge.
  app_theme::einpassen(wert_, text);
  if (automatik) {
    verbergen_falls(zurueck_->pfad());
  } else {
    // pack hands out space in order, so the button goes before the expanding value label. It then
    // keeps its full width at the right and the text gets what remains.
    zeigen_falls_nicht(zurueck_->pfad(), {"-side", "right", "-padx", Wort::liste({8, 20}), "-before", wert_});
  }
}

// Renews the fixed words only. The value was given by the caller, who passes it again through
// setzen after a change of language.
void Aktivleiste::texte_erneuern() {
  still({beschriftung_, "configure", "-text", app_theme::versalien(t("builds.aktiv_im_videzar"))});
  zurueck_->beschriften(t("builds.auf_automatik"));
}

// ---------------------------------------------------------------- list entry

Listeneintrag::Listeneintrag(const std::string& eltern, const std::string& text, std::optional<std::string> zweitzeile,
                             std::function<void()> befehl) {
  const std::string karte = farbe("holz_karte");
  // The presence of a second line, not its content, selects the taller form; propagation is
  // switched off below so that this height holds.
  const int hoehe = zweitzeile ? EINTRAG_HOEHE_AUTO : EINTRAG_HOEHE;
  pfad_ = flacher_rahmen(eltern, karte, {"-height", hoehe, "-class", "Listeneintrag"});
  tk::rufen({"pack", "propagate", pfad_, 0});
  balken_ = flacher_rahmen(pfad_, karte, {"-width", app_theme::mass("leiste_balken")});
  tk::rufen({"pack", balken_, "-side", "left", "-fill", "y", "-padx", Wort::liste({0, 8})});
  spalte_ = flacher_rahmen(pfad_, karte);
  tk::rufen({"pack", spalte_, "-side", "left", "-fill", "both", "-expand", 1});
  // The active mark shares the first line with the name, so that the second line
  // keeps the column's whole width (a record line of an active build fits).
  kopfzeile_ = flacher_rahmen(spalte_, karte);
  tk::rufen({"pack", kopfzeile_, "-side", "top", "-fill", "x", "-pady", Wort::liste({zweitzeile ? 6 : 0, 0})});
  // Expanding without vertical fill centres the single line in the entry's height; with a second
  // line the header stays at the top, 6 px down.
  if (!zweitzeile) tk::rufen({"pack", "configure", kopfzeile_, "-expand", 1});
  // Created but left unpacked until malen finds the entry active.
  marke_.emplace(kopfzeile_, t("builds.kuerzel_aktiv"), "kerze");
  text_ = app_theme::beschriftung(kopfzeile_, "", "text", "tinte_zweit", {"-background", karte, "-anchor", "w"});
  app_theme::einpassen(text_, text);
  tk::rufen({"pack", text_, "-side", "left", "-fill", "x", "-expand", 1});
  // These surfaces share one background and the same mouse handlers. The bar stays out because
  // malen colours it by a rule of its own.
  flaechen_ = {pfad_, spalte_, kopfzeile_, text_};
  if (zweitzeile) {
    zweit_ = app_theme::beschriftung(spalte_, "", "erklaertext", "tinte_matt", {"-background", karte, "-anchor", "w"});
    app_theme::einpassen(zweit_, *zweitzeile);
    tk::rufen({"pack", zweit_, "-side", "top", "-fill", "x"});
    flaechen_.push_back(zweit_);
  }
  // The surfaces' click handlers share one copy of the callback. An empty one is allowed, and a
  // click then does nothing.
  auto geteilt = std::make_shared<std::function<void()>>(std::move(befehl));
  for (const auto& f : flaechen_) {
    hand_zeiger(f);
    // A viewed entry keeps its raised colour under the pointer; only a resting one takes the hover
    // colour.
    tk::widget_binden(f, "<Enter>", [this] {
      if (!angesehen_) malen(farbe("holz_zebra"));
    });
    tk::widget_binden(f, "<Leave>", [this] { malen(); });
    tk::widget_binden(f, "<ButtonRelease-1>", [geteilt] {
      if (*geteilt) (*geteilt)();
    });
  }
  malen();
}

void Listeneintrag::zustand_setzen(bool angesehen, bool aktiv) {
  angesehen_ = angesehen;
  aktiv_ = aktiv;
  malen();
}

// Without flaeche the background follows angesehen_; the hover handler passes a colour for that
// one painting, and the next plain call returns to the state's colour.
void Listeneintrag::malen(std::optional<std::string> flaeche) {
  const std::string fuellung = flaeche.value_or(farbe(angesehen_ ? "holz_erhoben" : "holz_karte"));
  for (const auto& f : flaechen_) still({f, "configure", "-background", fuellung});
  still({text_, "configure", "-foreground", farbe(angesehen_ ? "tinte" : "tinte_zweit")});
  // The bar is not removed from an inactive entry but painted in the background colour, so the
  // text does not shift when the entry becomes active.
  still({balken_, "configure", "-background", aktiv_ ? farbe("kerze") : fuellung});
  if (aktiv_)
    zeigen_falls_nicht(marke_->pfad(), {"-side", "right", "-padx", Wort::liste({0, 8}), "-before", text_});
  else
    verbergen_falls(marke_->pfad());
}

// ---------------------------------------------------------------- tile

Plaettchen::Plaettchen(const std::string& eltern) {
  const std::string grund = farbe("holz_erhoben");
  const int klein = app_theme::abstand("klein");
  const int namenhoehe = PLAETTCHEN_NAME_ZEILEN * app_theme::zeilenhoehe("kachelbeschriftung");
  // From top to bottom: margin, picture, small gap, name lines, margin. The sum is fixed, so tiles
  // with short and long names are equally tall.
  const int hoehe = klein + PLAETTCHEN_BILD + app_theme::abstand("winzig") + namenhoehe + klein;
  pfad_ = flacher_rahmen(eltern, grund, {"-width", PLAETTCHEN_BREITE, "-height", hoehe, "-class", "Plaettchen"});
  rahmen_bild_ = flacher_rahmen(pfad_, grund, {"-width", PLAETTCHEN_BILD, "-height", PLAETTCHEN_BILD});
  // Placed children do not change their parent's size, so the tile keeps its width and height
  // without switching propagation off. Half the spare width on each side centres the picture.
  tk::rufen({"place", rahmen_bild_, "-x", (PLAETTCHEN_BREITE - PLAETTCHEN_BILD) / 2, "-y", klein});
  bild_ = app_theme::beschriftung(rahmen_bild_, "", "zahl_gross", "achse", {"-anchor", "center", "-background", grund});
  tk::rufen({"place", bild_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1});
  name_ = app_theme::beschriftung(pfad_, "", "marke", "tinte_zweit",
                                  {"-anchor", "n", "-justify", "center", "-wraplength", PLAETTCHEN_UMBRUCH,
                                   "-background", grund});
  // Counted from the foot, this start equals the margin plus picture plus gap, so the name begins
  // just below the picture. It keeps 2 px free on the left and right.
  tk::rufen({"place", name_, "-x", 2, "-y", hoehe - klein - namenhoehe, "-width", PLAETTCHEN_BREITE - 4, "-height",
             namenhoehe});
  // The picture's frame is missing here because bild_ covers it completely and receives its
  // events.
  flaechen_ = {pfad_, bild_, name_};
  for (const auto& f : flaechen_) {
    hand_zeiger(f);
    tk::widget_binden(f, "<Enter>", [this] { malen(true); });
    tk::widget_binden(f, "<Leave>", [this] { malen(false); });
    tk::widget_binden(f, "<ButtonRelease-1>", [this] { klicken(); });
  }
}

// Can be called again on the same tile, which is how the grid reuses it; the closing malen(false)
// also drops a hover look left from the earlier entry.
void Plaettchen::fuellen(const std::string& slug, const std::string& name, BildPtr bild, BildPtr hell,
                         std::optional<std::string> url) {
  slug_ = slug;
  url_ = std::move(url);
  // The label refers to a picture by name only, so the tile holds on to both pictures for later
  // repaints.
  normal_ = std::move(bild);
  hell_ = std::move(hell);
  // A long name shrinks into the tile's two lines rather than splitting a word or
  // running out of the tile at its foot.
  app_theme::in_zeilen_einpassen(name_, kachelname(name), app_theme::schrift("marke").name, PLAETTCHEN_NAME_ZEILEN,
                                 KACHEL_SCHRIFT_MIN);
  malen(false);
}

void Plaettchen::malen(bool hover) {
  const std::string grund = farbe(hover ? "linie" : "holz_erhoben");
  for (const auto& w : {pfad_, rahmen_bild_, bild_, name_}) still({w, "configure", "-background", grund});
  // Without a bright version the normal picture stays under the pointer; without any picture a
  // hollow square stands in its place. A Tk label prefers its image to its text, so the image has
  // to be emptied for the square to appear.
  const BildPtr& b = hover && hell_ ? hell_ : normal_;
  if (b)
    still({bild_, "configure", "-image", b->name(), "-text", ""});
  else
    still({bild_, "configure", "-image", "", "-text", "\u25A1"});
}

void Plaettchen::klicken() {
  // A tile without an address, or with one that is not http or https, ignores the click. A failed
  // opening is only logged.
  if (!url_ || !oeffenbare_adresse(*url_)) return;
  if (auto r = platform::url_oeffnen(helfer::getrimmt(*url_)); !r)
    std::cerr << "Adresse nicht geoeffnet: " << r.error() << std::endl;
}

// ---------------------------------------------------------------- tile grid

PlaettchenGitter::PlaettchenGitter(const std::string& eltern, Bilder bilder, Hinweis& hinweis, Inhalt hinweistext)
    : bilder_(std::move(bilder)), hinweis_(hinweis), hinweistext_(std::move(hinweistext)) {
  const std::string grund = tk::rufen({eltern, "cget", "-background"});
  pfad_ = flacher_rahmen(eltern, grund, {"-class", "PlaettchenGitter"});
  // While the user drags the window edge, each size change replaces the pending timer, so the
  // tiles are laid out once the size has rested for UMBRUCH_MS. The retry count starts afresh
  // because a new size was reported.
  tk::widget_binden(pfad_, "<Configure>", [this] {
    if (auftrag_) tk::abbrechen(*auftrag_);
    versuche_ = 0;
    planen();
  });
}

PlaettchenGitter::~PlaettchenGitter() {
  if (!tk::aktiv() || !tk::auf_ui_thread()) return;
  // Destroyed before the timer is cancelled, so that no further size event can plan a new one
  // afterwards. The timer's function holds this and must not run once the grid is gone.
  still({"destroy", pfad_});
  if (auftrag_) tk::abbrechen(*auftrag_);
}

void PlaettchenGitter::planen() {
  auftrag_ = tk::nach(std::chrono::milliseconds(UMBRUCH_MS), [this] { ordnen(); });
}

// Tiles are created only when the list outgrows the pool and are otherwise refilled. After 6
// entries, a list of 4 refills tiles 0 to 3 and takes 4 and 5 out of the grid, keeping them for
// later.
void PlaettchenGitter::setzen(const std::vector<Eintrag>& eintraege) {
  while (plaettchen_.size() < eintraege.size()) {
    auto p = std::make_unique<Plaettchen>(pfad_);
    // The pointer stays valid when the vector grows, since only the unique_ptrs move, not the
    // tiles. The tooltip reads the slug when it is due, so a reused tile describes its current
    // entry.
    Plaettchen* roh = p.get();
    for (const auto& f : p->flaechen())
      hinweis_.anhaengen(f, [this, roh]() -> std::optional<HinweisTeile> {
        if (!roh->slug() || !hinweistext_) return std::nullopt;
        return hinweistext_(*roh->slug());
      });
    plaettchen_.push_back(std::move(p));
  }
  for (std::size_t i = 0; i < plaettchen_.size(); ++i) {
    if (i < eintraege.size()) {
      const auto& e = eintraege[i];
      auto [bild, hell] = bilder_ ? bilder_(e.slug) : std::pair<BildPtr, BildPtr>{};
      plaettchen_[i]->fuellen(e.slug, e.name, bild, hell, e.url);
    } else {
      still({"grid", "forget", plaettchen_[i]->pfad()});
      // Without a slug the tooltip function returns nothing for the spare tile.
      plaettchen_[i]->leeren();
    }
  }
  anzahl_ = eintraege.size();
  // Forces a new layout. With an unchanged column count ordnen would return early and newly added
  // tiles would never reach the grid.
  spalten_ = 0;
  versuche_ = 0;
  ordnen();
}

// Ends only the pending layout; a later resize or setzen starts it again.
void PlaettchenGitter::stoppen() {
  if (auftrag_) tk::abbrechen(*auftrag_);
  auftrag_.reset();
}

void PlaettchenGitter::ordnen() {
  auftrag_.reset();
  if (tk::versuchen({"winfo", "exists", pfad_}).value_or("0") != "1" || anzahl_ == 0) return;
  const int breite = tk::wert_oder({"winfo", "width", pfad_}, 0);
  // Tk reports a width of 1 until a widget has been laid out. The layout is then tried again up to
  // UMBRUCH_VERSUCHE times, after which it waits for a size event or a new setzen.
  if (breite <= 1) {
    if (++versuche_ <= UMBRUCH_VERSUCHE) planen();
    return;
  }
  versuche_ = 0;
  // If a tile and its gap took 100 px, a width of 350 with 7 tiles would give 3 columns, and tile
  // 5 would go to row 1, column 2. A very narrow grid still gets one column. The check for zero
  // entries above keeps the upper bound of clamp at 1 or more.
  const int je_zeile =
      std::clamp(breite / (PLAETTCHEN_BREITE + PLAETTCHEN_LUECKE), 1, static_cast<int>(anzahl_));
  // Placing tiles can change the frame's size and so trigger another layout; the equal count ends
  // that round without touching the grid.
  if (je_zeile == spalten_) return;
  spalten_ = je_zeile;
  for (std::size_t i = 0; i < anzahl_; ++i)
    tk::rufen({"grid", plaettchen_[i]->pfad(), "-row", static_cast<int>(i) / je_zeile, "-column",
               static_cast<int>(i) % je_zeile, "-padx", Wort::liste({0, PLAETTCHEN_LUECKE}), "-pady",
               Wort::liste({0, PLAETTCHEN_LUECKE}), "-sticky", "nw"});
}

// ---------------------------------------------------------------- option menu

Auswahl::Auswahl(const std::string& eltern, std::vector<std::string> werte, int breite, Befehl befehl)
    : befehl_(std::move(befehl)) {
  const std::string erhoben = farbe("holz_erhoben");
  pfad_ = flacher_rahmen(eltern, erhoben,
                         {"-width", breite, "-height", app_theme::mass("knopf_hoehe"), "-class", "Auswahl"});
  tk::rufen({"pack", "propagate", pfad_, 0});
  knopf_ = app_theme::neuer_pfad(pfad_);
  // Tk requires the menu of a menubutton to be its child, hence the path below the button's.
  menue_ = knopf_ + ".m";
  tk::rufen({"menubutton", knopf_, "-font", app_theme::schrift("text").name, "-background", erhoben, "-foreground",
             farbe("tinte_zweit"), "-activebackground", farbe("linie"), "-activeforeground", farbe("tinte_zweit"),
             "-borderwidth", 0, "-highlightthickness", 0, "-relief", "flat", "-anchor", "w", "-padx", 12,
             "-indicatoron", 0, "-direction", "below", "-menu", menue_});
  tk::rufen({"menu", menue_, "-tearoff", 0, "-font", app_theme::schrift("text").name, "-background", farbe("holz_karte"),
             "-foreground", farbe("tinte_zweit"), "-activebackground", erhoben, "-activeforeground", farbe("tinte"),
             "-borderwidth", 0, "-relief", "flat"});
  tk::rufen({"pack", knopf_, "-fill", "both", "-expand", 1});
  app_theme::aufklapp_pfeil(pfad_, knopf_, menue_, 12);
  // Last, because it fills the menu and writes to the button. As no value is shown yet, the first
  // one appears, without a call to befehl_.
  werte_setzen(std::move(werte));
}

void Auswahl::werte_setzen(std::vector<std::string> werte) {
  werte_ = std::move(werte);
  still({menue_, "delete", 0, "end"});
  for (std::size_t i = 0; i < werte_.size(); ++i) {
    // Each menu command keeps its own copy of the value, independent of later changes to werte_.
    const std::string wert = werte_[i];
    tk::rufen({menue_, "add", "command", "-label", wert, "-command",
               tk::widget_befehl(menue_, [this, wert] { waehlen(wert); })});
  }
  // If "B" is shown and the new values are "A" and "C", "A" appears; an empty list shows an empty
  // text. This goes through setzen, so the callback is not told and the caller reads wert() if it
  // matters.
  if (std::find(werte_.begin(), werte_.end(), wert_) == werte_.end()) setzen(werte_.empty() ? "" : werte_.front());
}

void Auswahl::setzen(const std::string& wert) {
  wert_ = wert;
  still({knopf_, "configure", "-text", wert});
}

// Reports every choice, even of the value already shown, unlike the tab bar.
void Auswahl::waehlen(const std::string& wert) {
  setzen(wert);
  if (befehl_) befehl_(wert);
}

// ---------------------------------------------------------------- search field

Suchfeld::Suchfeld(const std::string& eltern, const std::string& platzhalter, int breite)
    : platzhalter_(platzhalter), breite_(breite) {
  const std::string erhoben = farbe("holz_erhoben");
  pfad_ = flacher_rahmen(eltern, erhoben,
                         {"-width", breite, "-height", app_theme::mass("knopf_hoehe"), "-highlightthickness", 1,
                          "-highlightbackground", farbe("achse"), "-highlightcolor", farbe("kerze"), "-class", "Suchfeld"});
  tk::rufen({"pack", "propagate", pfad_, 0});
  feld_ = app_theme::neuer_pfad(pfad_);
  tk::rufen({"entry", feld_, "-font", app_theme::schrift("text").name, "-background", erhoben, "-foreground",
             farbe("tinte"), "-insertbackground", farbe("tinte"), "-borderwidth", 0, "-highlightthickness", 0,
             "-relief", "flat", "-selectbackground", farbe("linie"), "-selectforeground", farbe("tinte")});
  tk::rufen({"pack", feld_, "-fill", "both", "-expand", 1, "-padx", FELD_RAND});
  // Needs the entry to exist, because the text is measured in the entry's own font.
  breite_anpassen();
  // The placeholder is real text inside the entry, and only zeigt_platzhalter_ tells it from typed
  // text. Focus removes it once; typed text stays when the field is entered again.
  tk::widget_binden(feld_, "<FocusIn>", [this] {
    if (zeigt_platzhalter_) {
      zeigt_platzhalter_ = false;
      still({feld_, "delete", 0, "end"});
      still({feld_, "configure", "-foreground", farbe("tinte")});
    }
  });
  tk::widget_binden(feld_, "<FocusOut>", [this] {
    if (text().empty()) platzhalter_zeigen();
  });
  platzhalter_zeigen();
}

// The field is at least as wide as its placeholder (in either language), so that
// the hint reads whole up to its "…".
void Suchfeld::breite_anpassen() {
  const int text = tk::wert_oder({"font", "measure", tk::rufen({feld_, "cget", "-font"}), platzhalter_}, 0);
  // Tk's entry keeps one pixel beside its text; the frame has its padding and ring.
  const int noetig = text + 2 * (1 + FELD_RAND + 1);
  still({pfad_, "configure", "-width", std::max(breite_, noetig)});
}

void Suchfeld::platzhalter_zeigen() {
  // A focused field gets no placeholder, or the user would type into the hint.
  if (tk::versuchen({"focus"}).value_or("") == feld_) return;
  zeigt_platzhalter_ = true;
  // Clearing first lets platzhalter_setzen call this while an older placeholder still stands in
  // the field.
  still({feld_, "delete", 0, "end"});
  still({feld_, "insert", 0, platzhalter_});
  still({feld_, "configure", "-foreground", farbe("tinte_matt")});
}

std::string Suchfeld::text() const {
  if (zeigt_platzhalter_) return "";
  return tk::versuchen({feld_, "get"}).value_or("");
}

// An empty text clears the field and brings the placeholder back unless the user is in the field.
// Any other text ends the placeholder state first, so that text() returns it and a later focus
// does not delete it.
void Suchfeld::text_setzen(const std::string& text) {
  if (text.empty()) {
    if (!zeigt_platzhalter_) still({feld_, "delete", 0, "end"});
    if (tk::versuchen({"focus"}).value_or("") != feld_) platzhalter_zeigen();
    return;
  }
  zeigt_platzhalter_ = false;
  still({feld_, "configure", "-foreground", farbe("tinte")});
  still({feld_, "delete", 0, "end"});
  still({feld_, "insert", 0, text});
}

void Suchfeld::platzhalter_setzen(const std::string& platzhalter) {
  platzhalter_ = platzhalter;
  breite_anpassen();
  // Typed text is left alone; the new placeholder then appears the next time the field is left
  // empty.
  if (zeigt_platzhalter_) platzhalter_zeigen();
}

}  // namespace qv::view_builds
