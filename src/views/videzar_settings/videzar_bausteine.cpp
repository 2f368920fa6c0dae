/*
 * Builds Tk widgets for a settings page by sending Tcl commands and keeps what they show in step
 * with their state. The stateful controls put their data in a shared Zustand that is tied to the
 * widget, while event callbacks hold it weakly and do nothing once it is gone. User input and the
 * loud form of setzen take the same path: the state and the display change first, then the command
 * runs. With still = true the command is left out, so a view can refill its controls without
 * writing settings. A Zustand must be filled with widget paths before its drawing methods are
 * used, which fixes the order inside the constructors.
 */
#include "views/videzar_settings/videzar_bausteine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/videzar_texte.hpp"

namespace qv::view_videzar {

namespace at = app_theme;
using at::farbe;
using at::mass;
using sprache::t;
using tk::rufen;
using tk::Wort;

namespace {

std::string grund(const std::string& widget) { return rufen({widget, "cget", "-background"}); }

// The class is passed at creation because Tk does not let a frame change it later. The frame is
// only created here; the caller has to pack or grid it.
std::string rahmen(const std::string& eltern, const char* klasse, const std::string& hintergrund) {
  const std::string p = at::neuer_pfad(eltern);
  rufen({"frame", p, "-class", klasse, "-background", hintergrund, "-borderwidth", 0, "-highlightthickness", 0});
  return p;
}

// A frame of its parent's background.
std::string durchsichtig(const std::string& eltern, const char* klasse = "Frame") {
  return rahmen(eltern, klasse, grund(eltern));
}

// Without a colour name the label keeps the foreground it has.
void text_setzen(const std::string& label, const std::string& text, std::optional<std::string> farbname = {}) {
  if (farbname)
    rufen({label, "configure", "-text", text, "-foreground", farbe(*farbname)});
  else
    rufen({label, "configure", "-text", text});
}

}  // namespace

// Propagation is switched off for both geometry managers, so the caller may pack or grid into the
// box. Otherwise the frame would take on the size its content asks for. The caller places the box
// itself.
std::string fester_kasten(const std::string& eltern, int breite, int hoehe) {
  const std::string k = durchsichtig(eltern);
  rufen({k, "configure", "-width", breite, "-height", hoehe});
  rufen({"pack", "propagate", k, 0});
  rufen({"grid", "propagate", k, 0});
  return k;
}

// ---------------------------------------------------------------- number slider row

struct Zahlreglerzeile::Zustand {
  std::optional<at::Reglerzeile> basis;
  Befehl befehl;
  double von = 0, bis = 1;
  int nachkomma = 0;
  std::string feld, einheit;
  double gezeigt = 0;  // the row's value: what the field shows when nothing is typed

  // NaN and both infinities become the lower bound, because clamp alone would let NaN through. In
  // a row from 0 to 100, 140 gives 100 and -5 gives 0. Needs von <= bis.
  double geklemmt(double wert) const { return std::clamp(std::isfinite(wert) ? wert : von, von, bis); }
  // Remembers the clamped value unrounded and shows it rounded to nachkomma places. The value is
  // kept even while no entry exists yet. Equal text is left alone, so the cursor and selection in
  // the field survive a refresh that changes nothing.
  void feld_zeigen(double wert) {
    gezeigt = geklemmt(wert);
    if (feld.empty()) return;
    const std::string text = at::zahl(gezeigt, nachkomma);
    if (rufen({feld, "get"}) == text) return;
    rufen({feld, "delete", 0, "end"});
    rufen({feld, "insert", 0, text});
  }
};

Zahlreglerzeile::Zahlreglerzeile(const std::string& eltern, const std::string& text, double wert, double von,
                                 double bis, const std::string& einheit, int nachkomma, std::optional<int> schritte,
                                 Befehl befehl)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  z.befehl = std::move(befehl);
  z.von = von, z.bis = bis, z.nachkomma = nachkomma;
  // The slider row is part of the state, so a strong pointer in its callback would make the state
  // keep itself alive forever.
  std::weak_ptr<Zustand> schwach = z_;
  // Dragging: the field follows each move, then the command gets the value.
  z.basis.emplace(eltern, text, wert, von, bis, "", nachkomma, schritte, [schwach](double w) {
    auto z = schwach.lock();
    if (!z) return;
    z->feld_zeigen(w);
    if (z->befehl) z->befehl(z->geklemmt(w));
  });
  pfad_ = z.basis->pfad();
  // The base row's value label is only taken off the grid, not destroyed, so the base row can
  // still configure it.
  rufen({"grid", "remove", z.basis->wertlabel()});
  const std::string block = durchsichtig(pfad_);
  const std::string kasten = at::neuer_pfad(block);
  // 24 high in a row of 28: the boxes of rows one under the other keep a gap.
  rufen({"frame", kasten, "-width", 58, "-height", 24, "-background", farbe("holz_erhoben"), "-borderwidth", 0,
         "-highlightthickness", 0});
  // Keeps the box at 58 by 24; without this it would shrink or grow to the entry's own size.
  rufen({"pack", "propagate", kasten, 0});
  z.feld = at::neuer_pfad(kasten);
  rufen({"entry", z.feld, "-justify", "right", "-font", at::schrift("zahl").name, "-foreground", farbe("tinte"),
         "-background", farbe("holz_erhoben"), "-insertbackground", farbe("tinte"), "-relief", "flat",
         "-borderwidth", 0, "-highlightthickness", 1, "-highlightbackground", farbe("achse"), "-highlightcolor",
         farbe("kerze"), "-selectbackground", farbe("linie"), "-selectforeground", farbe("tinte"), "-width", 4});
  rufen({"pack", z.feld, "-fill", "both", "-expand", 1});
  // The unit gets a fixed width, so the fields of several rows line up whatever the unit's text
  // is, even an empty one.
  const std::string einheitskasten = fester_kasten(block, 16, 24);
  z.einheit = at::beschriftung(einheitskasten, einheit, "erklaertext", "tinte_matt");
  rufen({"pack", z.einheit, "-fill", "both", "-expand", 1});
  rufen({"pack", kasten, "-side", "left"});
  rufen({"pack", einheitskasten, "-side", "left", "-padx", Wort::liste({4, 0})});
  rufen({"grid", block, "-row", 0, "-column", 2, "-sticky", "e", "-padx", Wort::liste({12, 8}), "-pady", 2});
  at::fokusring(z.feld);
  // The handle may go out of scope while the row is still on screen. This keeps the state alive
  // for the widget, otherwise the weak pointers in the bindings would find nothing.
  tk::am_widget_halten(pfad_, z_);
  const auto mit = [schwach](auto fn) {
    return [schwach, fn] {
      if (auto z = schwach.lock()) fn(*z);
    };
  };
  // Builds a short-lived handle around the shared state, so Return, the keypad's Enter and leaving
  // the field run the same method that outside callers use.
  const auto uebernehmen = [schwach] {
    if (auto z = schwach.lock()) Zahlreglerzeile(std::move(z)).feld_uebernehmen();
  };
  tk::widget_binden(z.feld, "<Return>", uebernehmen);
  tk::widget_binden(z.feld, "<KP_Enter>", uebernehmen);
  tk::widget_binden(z.feld, "<FocusOut>", uebernehmen);
  tk::widget_binden(z.feld, "<Escape>", mit([](Zustand& z) { z.feld_zeigen(z.gezeigt); }));
  // Comes last because the entry has to exist; it shows the clamped start value and runs no
  // command.
  z.feld_zeigen(wert);
}

// Wraps an existing row instead of creating one. The base class is initialised before z_, so the
// path is read before the pointer is moved away.
Zahlreglerzeile::Zahlreglerzeile(std::shared_ptr<Zustand> z) : Baustein(z->basis->pfad()), z_(std::move(z)) {}

// The base row is moved silently so that its drag callback does not run the command as well.
// Typing 140 in a row from 0 to 100 moves the slider to 100, shows 100 and hands 100 to the
// command.
void Zahlreglerzeile::setzen(double wert, bool still) {
  auto& z = *z_;
  const double w = z.geklemmt(wert);
  z.basis->setzen(w, true);
  // The slider snaps to its steps; the field keeps the exact value the setting gets.
  z.feld_zeigen(w);
  if (!still && z.befehl) z.befehl(w);
}

// Reads the slider, not the field. After a value between two steps was typed, this can differ from
// what the field shows and the command received.
double Zahlreglerzeile::wert() const { return z_->basis->wert(); }

// The new value is not compared with the old one, so Return followed by leaving the field runs the
// command again.
void Zahlreglerzeile::feld_uebernehmen() {
  const auto wert = zahl_lesen(feldtext());
  if (!wert) {
    feld_zuruecksetzen();
    return;
  }
  setzen(*wert, false);
}

void Zahlreglerzeile::feld_zuruecksetzen() { z_->feld_zeigen(z_->gezeigt); }
const std::string& Zahlreglerzeile::feld() const { return z_->feld; }
std::string Zahlreglerzeile::feldtext() const { return rufen({z_->feld, "get"}); }
const std::string& Zahlreglerzeile::regler() const { return z_->basis->regler(); }
const std::string& Zahlreglerzeile::text_label() const { return z_->basis->text_label(); }
// The callbacks look at this function when they run, so a replacement works at once and an empty
// function simply silences the row.
Zahlreglerzeile::Befehl& Zahlreglerzeile::eigener_befehl() { return z_->befehl; }

// ---------------------------------------------------------------- choice row

struct Auswahlzeile::Zustand {
  Befehl befehl;
  std::vector<std::string> eintraege;
  std::string gezeigt, auswahl, menue;
  std::vector<tk::Befehl> befehle;  // the menu entries' commands

  // Does not check the entry against the list, so a text that the menu does not offer can be
  // shown.
  void zeigen(const std::string& eintrag) {
    gezeigt = eintrag;
    rufen({auswahl, "configure", "-text", eintrag});
  }
};

Auswahlzeile::Auswahlzeile(const std::string& eltern, const std::string& text, std::vector<std::string> eintraege,
                           const std::string& gezeigt, std::optional<std::string> erklaerung, Befehl befehl)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  z.befehl = std::move(befehl);
  pfad_ = durchsichtig(eltern, "Auswahlzeile");
  rufen({pfad_, "configure", "-height", mass("schalterzeile")});
  // The row keeps its configured height instead of following its content, which is why the
  // explanation's handler below has to set the height itself.
  rufen({"pack", "propagate", pfad_, 0});
  const std::string links = durchsichtig(pfad_);
  const std::string label = at::beschriftung(links, text, "text", "tinte_zweit");
  rufen({"pack", label, "-anchor", "w", "-pady", Wort::liste({0, erklaerung ? 5 : 0})});
  if (erklaerung) {
    const std::string e = at::beschriftung(links, *erklaerung, "erklaertext", "tinte_matt");
    rufen({"pack", e, "-anchor", "w"});
    // A narrow window wraps the explanation and the row grows by its extra lines.
    tk::widget_binden(links, "<Configure>", [p = pfad_, links, e](const tk::Argumente& a) {
      (void)tk::versuchen({e, "configure", "-wraplength", std::max(1, std::stoi(a.at(0))), "-justify", "left"});
      // The height is read in a later turn of the event loop, when Tk has had a chance to work in
      // the new wrap length. With a minimum of 44, a requested 60 makes the row 60 high and a
      // requested 30 leaves it at 44, so the row also shrinks back. The lambda holds paths only,
      // and the widgets may be gone when it runs, hence the tolerant calls.
      tk::nach(std::chrono::milliseconds(0), [p, links] {
        const auto noetig = tk::versuchen_als<int>({"winfo", "reqheight", links});
        if (noetig) (void)tk::versuchen({p, "configure", "-height", std::max(mass("schalterzeile"), *noetig)});
      });
    }, {"%w"});
  }
  const std::string kasten = fester_kasten(pfad_, 190, mass("knopf_hoehe_klein"));
  z.auswahl = at::neuer_pfad(kasten);
  // Tk wants the menu of a menubutton to be its child, so the path is derived from the button's.
  z.menue = z.auswahl + ".menue";
  rufen({"menubutton", z.auswahl, "-text", "", "-menu", z.menue, "-indicatoron", 0, "-relief", "flat",
         "-borderwidth", 0, "-highlightthickness", 0, "-anchor", "w", "-padx", 10, "-font", at::schrift("text").name,
         "-background", farbe("holz_erhoben"), "-foreground", farbe("tinte"), "-activebackground", farbe("linie"),
         "-activeforeground", farbe("tinte"), "-direction", "below"});
  rufen({"menu", z.menue, "-tearoff", 0, "-font", at::schrift("text").name, "-background", farbe("holz_erhoben"),
         "-foreground", farbe("tinte_zweit"), "-activebackground", farbe("linie"), "-activeforeground",
         farbe("tinte"), "-borderwidth", 0, "-activeborderwidth", 0, "-relief", "flat"});
  // The arrow button at the dropdown's right end opens the same menu.
  const std::string pfeil = at::neuer_pfad(kasten);
  rufen({"label", pfeil, "-text", "\u25BE", "-font", at::schrift("text").name, "-width", 3, "-background",
         farbe("achse"), "-foreground", farbe("tinte"), "-borderwidth", 0, "-highlightthickness", 0,
         "-cursor", "hand2"});
  // Packed before the button, so the arrow keeps its width and the button takes what is left.
  rufen({"pack", pfeil, "-side", "right", "-fill", "y"});
  rufen({"pack", z.auswahl, "-side", "left", "-fill", "both", "-expand", 1});
  rufen({"pack", kasten, "-side", "right", "-padx", Wort::liste({0, 8})});
  // A plain label does not post a menu by itself. The menu goes to the button's lower left corner:
  // with the button's top at 300 and a height of 28, y is 328.
  tk::widget_binden(pfeil, "<ButtonPress-1>", [auswahl = z.auswahl, menue = z.menue] {
    const int x = tk::rufen_als<int>({"winfo", "rootx", auswahl});
    const int y = tk::rufen_als<int>({"winfo", "rooty", auswahl}) + tk::rufen_als<int>({"winfo", "height", auswahl});
    rufen({menue, "post", x, y});
  });
  for (const auto& [ereignis, grundfarbe] : {std::pair{"<Enter>", "linie"}, std::pair{"<Leave>", "achse"}})
    tk::widget_binden(pfeil, ereignis, [pfeil, grundfarbe = grundfarbe] {
      // The callback carries the colour's name, so the theme is asked anew at each event.
      rufen({pfeil, "configure", "-background", farbe(grundfarbe)});
    });
  // The text side is packed after the dropdown box. Pack serves its widgets in order, so in a
  // narrow window the text gives way and the dropdown keeps its width.
  rufen({"pack", links, "-side", "left", "-fill", "x", "-expand", 1, "-padx", Wort::liste({8, 12})});
  tk::am_widget_halten(pfad_, z_);
  // Needs the button and the menu created above, and shows the first entry without running the
  // command.
  werte_setzen(std::move(eintraege), gezeigt);
}

void Auswahlzeile::setzen(const std::string& eintrag, bool still) {
  z_->zeigen(eintrag);
  if (!still && z_->befehl) z_->befehl(eintrag);
}

// Rebuilds the whole menu. The old entries are deleted before the commands they refer to are
// dropped, and each new entry gets a command of its own. An empty list leaves an empty menu.
void Auswahlzeile::werte_setzen(std::vector<std::string> eintraege, std::optional<std::string> eintrag) {
  auto& z = *z_;
  z.eintraege = std::move(eintraege);
  rufen({z.menue, "delete", 0, "end"});
  z.befehle.clear();
  std::weak_ptr<Zustand> schwach = z_;
  for (std::size_t i = 0; i < z.eintraege.size(); ++i) {
    // The entry goes to the callback by its index, never as script text.
    auto& b = z.befehle.emplace_back([schwach, i] {
      if (auto z = schwach.lock(); z && i < z->eintraege.size()) {
        // A copy, because the command may call werte_setzen and replace the list while the text is
        // still in use.
        const std::string gewaehlt = z->eintraege[i];
        z->zeigen(gewaehlt);
        if (z->befehl) z->befehl(gewaehlt);
      }
    });
    rufen({z.menue, "add", "command", "-label", z.eintraege[i], "-command", b.name()});
  }
  // Without an entry the button keeps its present text, even if the new list no longer contains
  // it.
  if (eintrag) z.zeigen(*eintrag);
}

std::string Auswahlzeile::variable() const { return z_->gezeigt; }
const std::vector<std::string>& Auswahlzeile::eintraege() const { return z_->eintraege; }
const std::string& Auswahlzeile::auswahl() const { return z_->auswahl; }
const std::string& Auswahlzeile::menue() const { return z_->menue; }
// The menu has no tear-off line, so its index i is also the index in eintraege. Invoking runs the
// entry's command, which shows the entry and calls the row's command.
void Auswahlzeile::waehlen(std::size_t i) { rufen({z_->menue, "invoke", static_cast<long long>(i)}); }

// ---------------------------------------------------------------- header switch

struct KopfSchalter::Zustand {
  Befehl befehl;
  bool an = false, drueber = false;
  std::string rahmen, wort, schalter;

  // Draws the track as two circles joined by a rectangle and puts the knob on top, so it has to
  // come last. With a width of 40 and a height of 20, r is 10, the rectangle runs from 10 to 30,
  // and the knob of radius 7 is centred at 30 when on and at 10 when off. Clearing first keeps old
  // shapes from piling up under repeated draws.
  void zeichnen() const {
    const int b = mass("schalter_breite"), h = mass("schalter_hoehe"), r = h / 2;
    rufen({schalter, "delete", "all"});
    const std::string bahn = farbe(an ? "kerze" : "achse");
    rufen({schalter, "create", "oval", 0, 0, h, h, "-outline", "", "-fill", bahn});
    rufen({schalter, "create", "oval", b - h, 0, b, h, "-outline", "", "-fill", bahn});
    rufen({schalter, "create", "rectangle", r, 0, b - r, h, "-outline", "", "-fill", bahn});
    const int x = an ? b - r : r, k = r - 3;
    rufen({schalter, "create", "oval", x - k, r - k, x + k, r + k, "-outline", "", "-fill",
           farbe(drueber ? "tinte" : "tinte_matt")});
  }
  // Ends by drawing the switch, so the word and the knob change together. Hovering redraws only
  // the canvas, since the word does not depend on it.
  void wort_zeigen() const {
    if (an)
      text_setzen(wort, t("videzar.ansicht.an"), "kerze");
    else
      text_setzen(wort, t("videzar.ansicht.aus"), "tinte_matt");
    zeichnen();
  }
};

KopfSchalter::KopfSchalter(const std::string& eltern, bool an, Befehl befehl) : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  z.befehl = std::move(befehl);
  z.an = an;
  pfad_ = z.rahmen = durchsichtig(eltern, "KopfSchalter");
  // A box of fixed width keeps the switch in place when the word changes its length.
  const std::string kasten = fester_kasten(pfad_, 40, mass("schalter_hoehe"));
  z.wort = at::beschriftung(kasten, "", "marke", "tinte_matt", {"-anchor", "e"});
  rufen({"pack", z.wort, "-fill", "both", "-expand", 1});
  z.schalter = at::neuer_pfad(pfad_);
  rufen({"canvas", z.schalter, "-width", mass("schalter_breite"), "-height", mass("schalter_hoehe"),
         "-borderwidth", 0, "-highlightthickness", 0, "-background", grund(pfad_), "-cursor", "hand2"});
  rufen({"pack", kasten, "-side", "left"});
  rufen({"pack", z.schalter, "-side", "left", "-padx", Wort::liste({8, 0})});
  std::weak_ptr<Zustand> schwach = z_;
  tk::widget_binden(z.schalter, "<ButtonRelease-1>", [schwach] {
    if (auto z = schwach.lock()) KopfSchalter(std::move(z)).umschalten();
  });
  for (const auto& [ereignis, drueber] : {std::pair{"<Enter>", true}, std::pair{"<Leave>", false}}) {
    tk::widget_binden(z.schalter, ereignis, [schwach, drueber = drueber] {
      if (auto z = schwach.lock()) {
        z->drueber = drueber;
        z->zeichnen();
      }
    });
  }
  tk::am_widget_halten(pfad_, z_);
  z.wort_zeigen();
}

// The state stores the frame's path so that a callback can make a handle from the state alone. The
// base class reads it before the pointer is moved.
KopfSchalter::KopfSchalter(std::shared_ptr<Zustand> z) : Baustein(z->rahmen), z_(std::move(z)) {}

// The command runs last, so a command that sets the switch back, for example after a failed start,
// has the final say over what is shown.
void KopfSchalter::setzen(bool an, bool still) {
  z_->an = an;
  z_->wort_zeigen();
  if (!still && z_->befehl) z_->befehl(an);
}

void KopfSchalter::umschalten() { setzen(!z_->an, false); }
bool KopfSchalter::an() const { return z_->an; }
const std::string& KopfSchalter::schalter() const { return z_->schalter; }
const std::string& KopfSchalter::wort_label() const { return z_->wort; }

// ---------------------------------------------------------------- hint strip

Hinweisstreifen::Hinweisstreifen(const std::string& eltern, const std::string& text, std::optional<std::string> wort,
                                 const std::string& ton) {
  pfad_ = rahmen(eltern, "Hinweisstreifen", farbe("holz_karte"));
  // Tk's highlight ring serves as a thin border. Both of its colours are equal, so focus does not
  // alter the look.
  rufen({pfad_, "configure", "-highlightthickness", 1, "-highlightbackground", farbe("linie"), "-highlightcolor",
         farbe("linie")});
  balken_ = rahmen(pfad_, "Frame", farbe(ton));
  // The bar has no children, so nothing overrides this width; packing stretches it to the strip's
  // height.
  rufen({balken_, "configure", "-width", 4});
  block_ = durchsichtig(pfad_);
  wort_ = at::beschriftung(block_, wort.value_or(t("videzar.ansicht.hinweis_wort")), "marke", ton);
  text_ = at::beschriftung(block_, text, "text", "tinte_zweit", {"-wraplength", 760});
  rufen({"pack", wort_, "-anchor", "w"});
  rufen({"pack", text_, "-anchor", "w", "-fill", "x", "-pady", Wort::liste({2, 0})});
  rufen({"pack", balken_, "-side", "left", "-fill", "y", "-padx", Wort::liste({10, 0}), "-pady", 10});
  rufen({"pack", block_, "-side", "left", "-fill", "both", "-expand", 1, "-padx", Wort::liste({10, 20}), "-pady",
         12});
  umbruch_koppeln(text_, block_);
}

// The text is always replaced, while an omitted word or tone stays as it is. A new tone recolours
// the bar and the word but not the text.
void Hinweisstreifen::setzen(const std::string& text, std::optional<std::string> wort, std::optional<std::string> ton) {
  rufen({text_, "configure", "-text", text});
  if (wort) rufen({wort_, "configure", "-text", *wort});
  if (ton) {
    rufen({balken_, "configure", "-background", farbe(*ton)});
    rufen({wort_, "configure", "-foreground", farbe(*ton)});
  }
}

// ---------------------------------------------------------------- preview row

Erkennungszeile::Erkennungszeile(const std::string& eltern) {
  pfad_ = durchsichtig(eltern, "Erkennungszeile");
  rufen({pfad_, "configure", "-height", mass("tabellenzeile") - 6});
  rufen({"pack", "propagate", pfad_, 0});
  balken_ = rahmen(pfad_, "Frame", farbe("achse"));
  rufen({balken_, "configure", "-width", 4});
  // Returns the fixed box, which gets packed, and the label inside it, which gets filled. The
  // fixed widths make the columns line up from row to row.
  const auto spalte = [&](int breite, const char* rolle, const char* farbname, const char* anker) {
    const std::string k = fester_kasten(pfad_, breite, mass("tabellenzeile") - 6);
    const std::string l = at::beschriftung(k, "", rolle, farbname, {"-anchor", anker});
    rufen({"pack", l, "-fill", "both", "-expand", 1});
    return std::pair{k, l};
  };
  const auto [wortkasten, wort] = spalte(90, "text", "tinte_matt", "w");
  const auto [sternkasten, stern] = spalte(16, "text", "kerze", "center");
  const auto [paketkasten, paket] = spalte(120, "erklaertext", "tinte_matt", "e");
  const auto [punktkasten, punkte] = spalte(54, "tabellenzahl", "tinte_zweit", "e");
  wort_ = wort, stern_ = stern, paket_ = paket, punkte_ = punkte;
  name_ = at::beschriftung(pfad_, "", "tabellenzelle", "tinte");
  rufen({"pack", balken_, "-side", "left", "-fill", "y", "-pady", 3});
  rufen({"pack", wortkasten, "-side", "left", "-padx", Wort::liste({8, 0})});
  rufen({"pack", sternkasten, "-side", "left", "-padx", Wort::liste({0, 4})});
  // Packed to the right before the pack column, so the score stands at the outer edge. The name
  // comes last and takes the space that remains.
  rufen({"pack", punktkasten, "-side", "right"});
  rufen({"pack", paketkasten, "-side", "right", "-padx", Wort::liste({0, 8})});
  rufen({"pack", name_, "-side", "left", "-fill", "x", "-expand", 1});
  // The flag is shared, so filling the row through one copy of the handle also updates what the
  // other copies report.
  tk::am_widget_halten(pfad_, nur_englisch_);
}

// Handles three cases: a slug means a rated offer, a name without a slug an encounter, and neither
// an empty row. Rows are refilled in place, so each case has to overwrite or clear every label
// left from the previous content.
void Erkennungszeile::fuellen(const ergebniszeilen::Ergebniszeile& z) {
  const bool leer = z.slug.empty();
  const auto [name, name_en] = daten_text(z.name_de, z.name);
  // An encounter row names its offer but carries no slug: it is no empty field.
  const bool begegnung = leer && !name.empty();
  // Without a slug the verdict is ignored, so encounter and empty rows get the neutral bar and the
  // placeholder word.
  const std::string verdict = leer ? std::string() : z.verdict;
  const std::string wort = verdict.empty() ? "" : at::bewertung_wort(verdict);
  const std::string gezeigt = verdict.empty() ? farbe("achse") : at::bewertung_farbe(verdict);
  rufen({balken_, "configure", "-background", gezeigt});
  if (wort.empty())
    text_setzen(wort_, std::string(at::LEERWERT), "tinte_matt");
  else
    rufen({wort_, "configure", "-text", wort, "-foreground", gezeigt});
  // Only a row with a slug can get the star; a rank of 1 alone is not enough.
  const bool bestes = !leer && z.relative_rank == 1;
  rufen({stern_, "configure", "-text", bestes ? std::string(STERN) : std::string()});
  *nur_englisch_ = false;
  // The bar, the verdict word, the star and the flag are already set at this point, so only the
  // remaining labels need clearing before the early return.
  if (leer && !begegnung) {
    text_setzen(name_, t("videzar.ansicht.zeile_leer"), "tinte_matt");
    rufen({paket_, "configure", "-text", ""});
    rufen({punkte_, "configure", "-text", ""});
    return;
  }
  const auto [paket, paket_en] = daten_text(z.pack_de, z.pack);
  *nur_englisch_ = name_en || paket_en;
  // An offer with a slug but no name in the data gets the text for an unknown one instead of a
  // blank cell.
  text_setzen(name_, name.empty() ? t("videzar.ansicht.zeile_unbekannt") : mit_luecke(name, name_en), "tinte");
  rufen({paket_, "configure", "-text", paket.empty() ? "" : mit_luecke(paket, paket_en)});
  rufen({punkte_, "configure", "-text", begegnung ? std::string() : punktwert(z.score)});
}

}  // namespace qv::view_videzar
