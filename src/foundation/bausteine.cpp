/*
 * Builds a kit of Tk widgets (buttons, cards, tiles, switch and slider rows, scroll areas) by
 * sending word lists to the interpreter through tk::rufen. A block creates an outer frame under a
 * fresh path, applies the caller's options and fills the frame with labels and canvases.
 * Interactive blocks draw themselves from a shared state; handlers refer to it weakly, and
 * tk::am_widget_halten ties its life to the widget. Further functions pass wheel steps to the area
 * under the pointer, fit texts to their room and walk finished windows for cut texts. Own fonts
 * and wheel targets are remembered per tk::sitzung() and set up anew when it changes.
 */
#include "foundation/bausteine.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <ranges>
#include <unordered_map>

#include <fmt/format.h>

#include "foundation/helfer.hpp"
#include "foundation/raum.hpp"

namespace qv::app_theme {
namespace {

using tk::Wort;
using tk::Worte;

using tk::rufen;

// A palette name or a colour given as "#rrggbb".
std::string farbwert(std::string_view name_oder_farbe) {
  // A leading '#' lets the text through unchecked. Anything else, the empty string included, is
  // looked up as a palette name.
  if (!name_oder_farbe.empty() && name_oder_farbe.front() == '#') return std::string(name_oder_farbe);
  return farbe(name_oder_farbe);
}

std::string hintergrund(const std::string& widget) { return rufen({widget, "cget", "-background"}); }

// A block's outer widget is a frame; options of its labels (a caller's -font,
// -foreground) don't exist there and are ignored instead of failing the block.
void konfigurieren(const std::string& widget, const Worte& optionen) {
  // Options are read as name and value pairs; a last name without a value is dropped, since the
  // loop needs i + 1 in range. Names the widget does not know are skipped, but a bad value for a
  // known name still throws, because the final call lies outside the try.
  Worte aufruf{Wort(widget), Wort("configure")};
  for (std::size_t i = 0; i + 1 < optionen.size(); i += 2) {
    try {
      // configure with a name and no value asks about the option and changes nothing, so it serves
      // as a test of whether the widget has it.
      rufen({widget, "configure", optionen[i]});
    } catch (const tk::TkFehler&) {
      continue;
    }
    aufruf.push_back(optionen[i]);
    aufruf.push_back(optionen[i + 1]);
  }
  // A bare configure would set nothing and only return the list of options, so the call is made
  // when at least one pair was accepted.
  if (aufruf.size() > 2) rufen(aufruf);
}

// The outer frame of a block: its class, the given background, no border.
std::string rahmen(const std::string& eltern, const char* klasse, const std::string& grund) {
  // Returns the path of a frame that is not laid out yet. The class given here is also how other
  // functions recognise a widget, for example "Rollinhalt" in in_sicht_bringen.
  const std::string p = neuer_pfad(eltern);
  rufen({"frame", p, "-class", klasse, "-background", grund, "-borderwidth", 0, "-highlightthickness", 0});
  return p;
}


// Fonts of the kit outside the role table: the design's family through the
// theme's substitution, at a size of their own.
std::string eigene_schrift(const std::string& name, std::string_view familie, int pixel, bool fett,
                           bool unterstrichen = false) {
  // Names already created, in the present session only. The lookup goes by name alone: a second
  // call with the same name and another size or family returns the first font unchanged, so each
  // variant needs a name of its own.
  static std::vector<std::string> angelegt;
  static std::uint64_t sitzung = 0;
  if (sitzung != tk::sitzung()) {
    angelegt.clear();
    sitzung = tk::sitzung();
  }
  if (std::ranges::find(angelegt, name) != angelegt.end()) return name;
  std::string installiert(familie);
  bool halbfett = false;
  // A family with an entry in the table is replaced by its substitute, and a substitute marked
  // bold makes the font bold even if the caller asked for a regular one.
  for (const auto& e : FAMILIEN_ERSATZ)
    if (e.familie == familie) {
      installiert = std::string(e.ersatz);
      halbfett = e.fett;
    }
  tk::schrift_anlegen(name, installiert, pixel, fett || halbfett, unterstrichen);
  angelegt.push_back(name);
  return name;
}

// Accepts the limits in either order, which a slider running from high to low needs: begrenzt(5,
// 10, 0) clamps to 0..10 and gives 5. std::clamp itself requires the lower limit first.
double begrenzt(double x, double von, double bis) { return std::clamp(x, std::min(von, bis), std::max(von, bis)); }

// Tk's frames are square: a block with rounded corners keeps its frame in the
// parent's colour and draws its face on a canvas laid under its children.
struct Rundgrund {
  std::string leinwand;
  int radius = 0;
  std::string fuellung, rand;  // rand empty: no border
  int randbreite = 0;
  std::string kante;  // the light top edge of a card, or empty

  // Redraws the whole face at the canvas's present size. Before the first layout a canvas measures
  // 1 by 1, so the call just clears it; the <Configure> binding draws again once the real size is
  // known. A changed field shows after the next call.
  void zeichnen() const {
    const int w = tk::rufen_als<int>({"winfo", "width", leinwand});
    const int h = tk::rufen_als<int>({"winfo", "height", leinwand});
    tk::rufen({leinwand, "delete", "all"});
    if (w < 2 || h < 2) return;
    // Tk centres an outline on its path, so the path moves in by half the border to keep the line
    // inside the canvas. With a border of 1 and a width of 100 it runs from 0.5 to 98.5.
    const double d = randbreite / 2.0;
    const double x1 = d, y1 = d, x2 = w - 1 - d, y2 = h - 1 - d;
    // The radius is cut to half the shorter side, so opposite corners never overlap: a face 20
    // pixels high without a border has 19 between its edges and at most a radius of 9.5.
    const double r = std::min<double>({static_cast<double>(radius), (x2 - x1) / 2, (y2 - y1) / 2});
    // Under -smooth Tk draws curves through the polygon. A point listed twice pins the curve,
    // which keeps the sides straight, while each corner point stands once and is rounded off.
    // Dropping a doubled point would bend the sides.
    const Worte punkte{x1 + r, y1, x1 + r, y1, x2 - r, y1, x2 - r, y1, x2, y1, x2, y1 + r, x2, y1 + r, x2, y2 - r,
                       x2, y2 - r, x2, y2, x2 - r, y2, x2 - r, y2, x1 + r, y2, x1 + r, y2, x1, y2, x1, y2 - r,
                       x1, y2 - r, x1, y1 + r, x1, y1 + r, x1, y1};
    Worte polygon{leinwand, "create", "polygon"};
    polygon.insert(polygon.end(), punkte.begin(), punkte.end());
    polygon.insert(polygon.end(), {"-smooth", 1, "-fill", fuellung, "-outline", randbreite > 0 ? rand : std::string(),
                                   "-width", std::max(1, randbreite)});
    tk::rufen(polygon);
    if (!kante.empty()) tk::rufen({leinwand, "create", "line", radius, 0, w - radius, 0, "-fill", kante});
  }
};

std::shared_ptr<Rundgrund> rund_hinterlegen(const std::string& rahmen_pfad, int radius, const std::string& fuellung,
                                            const std::string& rand_farbe = "", int randbreite = 0,
                                            const std::string& kante = "") {
  // Lays a canvas under the children of a frame and returns the face, so that a caller can change
  // its colours and call zeichnen. The canvas takes the frame's background at this moment, so that
  // colour has to be set beforehand; it is what shows outside the rounded corners.
  auto g = std::make_shared<Rundgrund>();
  g->leinwand = neuer_pfad(rahmen_pfad);
  g->radius = radius, g->fuellung = fuellung, g->rand = rand_farbe, g->randbreite = randbreite, g->kante = kante;
  tk::rufen({"canvas", g->leinwand, "-background", hintergrund(rahmen_pfad), "-borderwidth", 0, "-highlightthickness",
             0, "-width", 1, "-height", 1});
  // place stretches the canvas over the frame without affecting the size the frame asks for, which
  // is left to its packed or gridded children. The lower call then puts the canvas beneath those
  // children.
  tk::rufen({"place", g->leinwand, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1});
  tk::rufen({"lower", g->leinwand});
  // The binding refers to the face weakly; the owner is the canvas widget through am_widget_halten
  // below. An event that finds the face gone does nothing.
  std::weak_ptr<Rundgrund> schwach = g;
  tk::widget_binden(g->leinwand, "<Configure>", [schwach] {
    if (auto g = schwach.lock()) g->zeichnen();
  });
  tk::am_widget_halten(g->leinwand, g);
  return g;
}

}  // namespace

void rund_hinterlegt(const std::string& rahmen_pfad, int radius, const std::string& fuellung,
                     const std::string& rand_farbe, int randbreite) {
  // The returned face is dropped here, yet drawing goes on at each change of size, since the
  // canvas widget holds it.
  rund_hinterlegen(rahmen_pfad, radius, fuellung, rand_farbe, randbreite);
}

// Hands out a name and creates nothing. The counter runs on for the whole process, so no path
// comes up twice, and tables keyed by path cannot confuse a new widget with a destroyed one. Under
// "." the prefix is empty: "." gives ".q1", and ".q1" gives ".q1.q2".
std::string neuer_pfad(const std::string& eltern) {
  static std::uint64_t zaehler = 0;
  return fmt::format("{}.q{}", eltern == "." ? "" : eltern, ++zaehler);
}

std::string beschriftung(const std::string& eltern, const std::string& text, std::string_view rolle,
                         std::string_view farbname, Optionen optionen) {
  // The label copies its parent's background at this moment and does not follow later changes;
  // blocks that change colour under the pointer recolour their labels themselves.
  const std::string p = neuer_pfad(eltern);
  Worte w{"label", p, "-text", text, "-font", schrift(rolle).name, "-foreground", farbwert(farbname),
          "-background", hintergrund(eltern), "-borderwidth", 0, "-highlightthickness", 0, "-padx", 0, "-pady", 0,
          "-anchor", "w", "-justify", "left"};
  // The caller's options come after the defaults, and Tk lets the last of two equal options win.
  // So {"-anchor", "center"} replaces the "w" above.
  w.insert(w.end(), optionen.begin(), optionen.end());
  rufen(w);
  return p;
}

// Shows keyboard focus by widening the widget's highlight border and puts the earlier thickness
// back when the focus leaves. A widget without that option is left without bindings.
void fokusring(const std::string& widget) {
  const auto breite = tk::versuchen_als<int>({widget, "cget", "-highlightthickness"});
  if (!breite) return;
  const int vorher = *breite;
  tk::widget_binden(widget, "<FocusIn>", [widget] {
    tk::rufen({widget, "configure", "-highlightthickness", mass("fokusring"), "-highlightcolor", farbe("kerze")});
  });
  tk::widget_binden(widget, "<FocusOut>", [widget, vorher] {
    tk::rufen({widget, "configure", "-highlightthickness", vorher, "-highlightbackground", farbe("achse")});
  });
}

// ---------------------------------------------------------------- buttons

struct Knopf::Zustand {
  // The whole look of a button follows from these fields: handlers and setters change a field and
  // call zeichnen. befehl may be empty, in which case a click changes the look but runs nothing.
  enum class Art { haupt, zweit, text } art;
  std::string rahmen, label, grund;
  std::shared_ptr<Rundgrund> flaeche;
  Aktion befehl;
  bool gesperrt = false, drueber = false, gedrueckt = false, fokus = false;
  std::string randfarbe;  // of the outlined button
  std::optional<std::string> textfarbe;  // a caller's own, while enabled

  void zeichnen() const {
    // Starts from the button's own background, which the text kind keeps. For the other kinds
    // being locked outranks the pointer: a locked button looks the same with the pointer over it.
    std::string hg = grund, vg;
    switch (art) {
      case Art::haupt:
        hg = farbe(gesperrt ? "achse" : drueber ? "kerze_hell" : "kerze");
        vg = farbe(gesperrt ? "tinte_matt" : "holz_tief");
        break;
      case Art::zweit:
        if (drueber && !gesperrt) hg = farbe("holz_erhoben");
        vg = farbe(gesperrt ? "tinte_tot" : "tinte_zweit");
        break;
      case Art::text:
        vg = farbe(gesperrt ? "tinte_matt" : "kerze");
        break;
    }
    // A caller's text colour replaces the one chosen above while the button is enabled. Locked,
    // the grey of the kind wins, so the state stays visible.
    if (textfarbe && !gesperrt) vg = *textfarbe;
    const char* zeiger = gesperrt ? "arrow" : "hand2";
    // The focus ring is drawn on the face, so the button keeps its size.
    flaeche->fuellung = hg;
    // Focus takes precedence over the outline. Without focus an empty randfarbe means no border at
    // all, and the width of 0 makes Rundgrund pass an empty outline.
    flaeche->rand = fokus ? farbe("kerze") : randfarbe;
    flaeche->randbreite = fokus ? mass("fokusring") : randfarbe.empty() ? 0 : 1;
    flaeche->zeichnen();
    for (const auto& w : {rahmen, flaeche->leinwand}) tk::rufen({w, "configure", "-cursor", zeiger});
    tk::rufen({label, "configure", "-background", hg, "-foreground", vg, "-cursor", zeiger});
    if (art == Art::text)
      tk::rufen({label, "configure", "-font",
                 drueber && !gesperrt ? std::string("qv_textknopf_unterstrichen") : schrift("knopf").name});
    // Pressed: the label sinks by one pixel.
    tk::rufen({"grid", "configure", label, "-pady", tk::Wort::liste({gedrueckt ? 1 : 0, 0})});
  }
};

namespace {

// Shared construction of the three button kinds. The order matters: the frame is made in the
// parent's colour, the caller's options are applied, and then the background is read back and
// given to the face and the label. hoehe is a minimum for the grid row, so a taller label still
// makes a taller button.
std::shared_ptr<Knopf::Zustand> knopf_bauen(Knopf::Zustand::Art art, const char* klasse, const std::string& eltern,
                                            const std::string& text, Aktion befehl, int hoehe, Optionen optionen) {
  auto z = std::make_shared<Knopf::Zustand>();
  z->art = art;
  z->befehl = std::move(befehl);
  z->grund = hintergrund(eltern);
  z->rahmen = rahmen(eltern, klasse, z->grund);
  // Set before the caller's options, so that a caller can take the button out of the Tab order.
  rufen({z->rahmen, "configure", "-takefocus", 1});
  if (art == Knopf::Zustand::Art::zweit) z->randfarbe = farbe("achse");
  konfigurieren(z->rahmen, std::move(optionen));
  z->grund = hintergrund(z->rahmen);  // the parent's, unless the caller gave one
  z->flaeche = rund_hinterlegen(z->rahmen, radius("knopf"), z->grund);
  // The label stays clear of the rounded corners: the inner spacing lies around it.
  const int innen = art == Knopf::Zustand::Art::text ? 0 : abstand("knopf_innen");
  z->label = beschriftung(z->rahmen, text, "knopf", "tinte", {"-anchor", "center"});
  rufen({"grid", z->label, "-row", 0, "-column", 0, "-padx", innen});
  rufen({"grid", "rowconfigure", z->rahmen, 0, "-weight", 1, "-minsize", hoehe});
  rufen({"grid", "columnconfigure", z->rahmen, 0, "-weight", 1});

  std::weak_ptr<Knopf::Zustand> schwach = z;
  // Wraps a handler so that it locks the state first and does nothing once the state is gone. The
  // lock also keeps the state alive during the call, which matters when a command destroys the
  // very button that started it.
  const auto mit = [schwach](auto fn) {
    return [schwach, fn](const tk::Argumente& a) {
      if (auto z = schwach.lock()) fn(*z, a);
    };
  };
  // Label and canvas cover the frame, and Tk delivers pointer events to the widget directly under
  // the pointer. All three therefore get the same bindings and act as one button.
  for (const auto& w : {z->rahmen, z->label, z->flaeche->leinwand}) {
    tk::widget_binden(w, "<Enter>", mit([](Knopf::Zustand& z, const tk::Argumente&) {
                        z.drueber = true;
                        z.zeichnen();
                      }));
    // Leaving also forgets the press, so letting go after that does not run the command, and the
    // label rises again.
    tk::widget_binden(w, "<Leave>", mit([](Knopf::Zustand& z, const tk::Argumente&) {
                        z.drueber = false;
                        z.gedrueckt = false;
                        z.zeichnen();
                      }));
    tk::widget_binden(w, "<ButtonPress-1>", mit([](Knopf::Zustand& z, const tk::Argumente&) {
                        if (z.gesperrt) return;
                        z.gedrueckt = true;
                        z.zeichnen();
                      }));
    tk::widget_binden(
        w, "<ButtonRelease-1>",
        mit([](Knopf::Zustand& z, const tk::Argumente& a) {
          // The press is remembered and cleared first, so one press runs the command at most once.
          const bool war = z.gedrueckt;
          z.gedrueckt = false;
          // The interpreter or the button may be gone when the release arrives; drawing would then
          // address a widget that does not exist.
          if (!tk::aktiv() || tk::rufen({"winfo", "exists", z.rahmen}) != "1") return;
          z.zeichnen();
          // The command runs if the pointer is still over one of the button's own three widgets,
          // tested by root coordinates. It comes last, after drawing, because it may destroy the
          // button.
          const std::string unter = tk::rufen({"winfo", "containing", a.at(0), a.at(1)});
          const bool drin = unter == z.rahmen || unter == z.label || unter == z.flaeche->leinwand;
          if (war && !z.gesperrt && drin && z.befehl) z.befehl();
        }),
        {"%X", "%Y"});
  }
  // Keys act at once, without the pressed look and without a look at the pointer. They and the
  // focus bindings sit on the frame, the one part of the button made to take the focus.
  for (const char* taste : {"<KeyPress-Return>", "<KeyPress-space>"})
    tk::widget_binden(z->rahmen, taste, mit([](Knopf::Zustand& z, const tk::Argumente&) {
                        if (!z.gesperrt && z.befehl) z.befehl();
                      }));
  tk::widget_binden(z->rahmen, "<FocusIn>", mit([](Knopf::Zustand& z, const tk::Argumente&) {
                      z.fokus = true;
                      z.zeichnen();
                    }));
  tk::widget_binden(z->rahmen, "<FocusOut>", mit([](Knopf::Zustand& z, const tk::Argumente&) {
                      z.fokus = false;
                      z.zeichnen();
                    }));
  // From here on the widget keeps the state alive. The weak handlers above go on working when the
  // Knopf object that the caller held is gone, as with buttons built as temporaries.
  tk::am_widget_halten(z->rahmen, z);
  z->zeichnen();
  return z;
}

}  // namespace

// Locking stops clicks, keys and ausloesen, since each of them tests the same field, and takes the
// button out of the Tab order. Without a text the label keeps the one it has.
void Knopf::sperren(bool gesperrt, std::optional<std::string> text) {
  z_->gesperrt = gesperrt;
  if (text) rufen({z_->label, "configure", "-text", *text});
  rufen({z_->rahmen, "configure", "-takefocus", gesperrt ? 0 : 1});
  z_->zeichnen();
}

bool Knopf::gesperrt() const { return z_->gesperrt; }
void Knopf::beschriften(const std::string& text) { rufen({z_->label, "configure", "-text", text}); }
std::string Knopf::text() const { return rufen({z_->label, "cget", "-text"}); }
const std::string& Knopf::label() const { return z_->label; }

// Runs the command as a click would, under the same lock, but without touching the look or needing
// the pointer.
void Knopf::ausloesen() {
  if (!z_->gesperrt && z_->befehl) z_->befehl();
}

// An empty optional leaves that colour as it is. The text colour set here stays in force through
// later locking and unlocking and shows whenever the button is enabled.
void Knopf::farben_setzen(std::optional<std::string> rand_farbe, std::optional<std::string> text) {
  if (rand_farbe) z_->randfarbe = farbwert(*rand_farbe);
  if (text) z_->textfarbe = farbwert(*text);
  z_->zeichnen();
}

// A lower bound: a label that needs more room still widens the button.
void Knopf::breite_setzen(int pixel) { rufen({"grid", "columnconfigure", z_->rahmen, 0, "-minsize", pixel}); }

Hauptknopf::Hauptknopf(const std::string& eltern, const std::string& text, Aktion befehl, bool klein,
                       Optionen optionen) {
  z_ = knopf_bauen(Zustand::Art::haupt, "Hauptknopf", eltern, text, std::move(befehl),
                   mass(klein ? "knopf_hoehe_klein" : "knopf_hoehe"), std::move(optionen));
  pfad_ = z_->rahmen;
}

Zweitknopf::Zweitknopf(const std::string& eltern, const std::string& text, Aktion befehl, bool klein,
                       Optionen optionen) {
  z_ = knopf_bauen(Zustand::Art::zweit, "Zweitknopf", eltern, text, std::move(befehl),
                   mass(klein ? "knopf_hoehe_klein" : "knopf_hoehe"), std::move(optionen));
  pfad_ = z_->rahmen;
}

Textknopf::Textknopf(const std::string& eltern, const std::string& text, Aktion befehl, Optionen optionen) {
  const auto& knopf = schrift("knopf");
  // The underlined font has to exist before the pointer first enters, because zeichnen refers to
  // it by name. It has the pixel size of the normal button font.
  eigene_schrift("qv_textknopf_unterstrichen", FAMILIE_HALBFETT, knopf.pixel, false, true);
  z_ = knopf_bauen(Zustand::Art::text, "Textknopf", eltern, text, std::move(befehl), mass("knopf_hoehe_klein"),
                   std::move(optionen));
  pfad_ = z_->rahmen;
  breite_anpassen();
}

// Reserves the width of the text in the normal button font plus 16 pixels, so a text measured at
// 60 gives a minimum of 76. This keeps the button's width steady when the font switches to the
// underlined one. If the measurement fails, the earlier minimum stays. The parameter hides the
// method of the same name, hence the qualified call.
void Textknopf::breite_anpassen(std::optional<std::string> text) {
  const std::string t = text ? *text : Knopf::text();
  const auto breite = tk::versuchen_als<int>({"font", "measure", schrift("knopf").name, t});
  if (breite) rufen({"grid", "columnconfigure", z_->rahmen, 0, "-minsize", *breite + 16});
}

void Textknopf::beschriften(const std::string& text) {
  Knopf::beschriften(text);
  breite_anpassen(text);
}

// ---------------------------------------------------------------- card, tile, tag, bar, separator

Karte::Karte(const std::string& eltern, std::optional<std::string> titel, const std::string& nebenaktion,
             Aktion befehl, Optionen optionen) {
  // The options are used up here, and the face colour comes back. The header and content frames
  // below need that colour explicitly, because the card's own frame now wears the parent's.
  const std::string fuellung = karten_grund(eltern, "Karte", optionen);
  // The light top edge stops short of the rounded corners.
  rund_hinterlegen(pfad_, radius("karte"), fuellung, farbe("linie"), 1, farbe("kante_licht"));
  const int innen = abstand("karte_innen");
  // A title that is given but empty still creates the header row, which can carry the side action.
  // Without a title there is no header, and nebenaktion and its command are not used.
  if (titel) {
    kopfzeile_ = rahmen(pfad_, "Kopfzeile", fuellung);
    rufen({"pack", kopfzeile_, "-side", "top", "-fill", "x", "-padx", innen, "-pady",
           Wort::liste({innen, abstand("ueberschrift_inhalt")})});
    titel_label_ = beschriftung(kopfzeile_, *titel, "kartenueberschrift", "tinte");
    if (!nebenaktion.empty()) {
      // The button is packed before the title. The packer serves widgets in order, so in a narrow
      // card the title gives way and the button keeps its room.
      nebenaktion_knopf_.emplace(kopfzeile_, nebenaktion, std::move(befehl));
      rufen({"pack", nebenaktion_knopf_->pfad(), "-side", "right"});
    }
    rufen({"pack", titel_label_, "-side", "left", "-fill", "x", "-expand", 1});
  }
  inhalt_ = rahmen(pfad_, "Karteninhalt", fuellung);
  // Under a header with text the content needs no padding above, as the header brings its own gap
  // below. Otherwise the content gets the full inner spacing on top.
  const bool mit_titel = titel && !titel->empty();
  rufen({"pack", inhalt_, "-side", "top", "-fill", "both", "-expand", 1, "-padx", innen, "-pady",
         Wort::liste({mit_titel ? 0 : innen, innen})});
}

// The frame of a card or tile in the parent's colour; its face colour is
// holz_karte or the background a caller passes.
std::string Baustein::karten_grund(const std::string& eltern, const char* klasse, Optionen& optionen) {
  // The frame is first made in the card colour so that a caller's -background can replace it; the
  // result is read back as the face colour, and then the frame is given the parent's. This has to
  // happen before rund_hinterlegen, whose canvas copies the frame's colour for the area outside
  // the corners.
  const std::string grund = hintergrund(eltern);
  pfad_ = rahmen(eltern, klasse, farbe("holz_karte"));
  konfigurieren(pfad_, std::move(optionen));
  const std::string fuellung = hintergrund(pfad_);
  rufen({pfad_, "configure", "-background", grund});
  return fuellung;
}

// A card built without a title has no label to change, so the call does nothing there.
void Karte::titel_setzen(const std::string& text) {
  if (!titel_label_.empty()) rufen({titel_label_, "configure", "-text", text});
}

Kennzahl::Kennzahl(const std::string& eltern, const std::string& titel, const std::string& wert,
                   const std::string& zusatz, std::optional<std::string> farbe_wert, Optionen optionen) {
  const std::string fuellung = karten_grund(eltern, "Kennzahl", optionen);
  rund_hinterlegen(pfad_, radius("karte"), fuellung, farbe("linie"), 1);
  const int innen = abstand("karte_innen");
  // The tile's frame wears the parent's colour, and a label would copy that. The face colour is
  // therefore passed to each label explicitly.
  const Worte auf_karte{"-background", fuellung};
  titel_ = beschriftung(pfad_, versalien(titel), "kachelbeschriftung", "tinte_matt", auf_karte);
  wert_ = beschriftung(pfad_, wert, "kachelzahl", farbe_wert.value_or("tinte"), auf_karte);
  zusatz_ = beschriftung(pfad_, zusatz, "erklaertext", "tinte_matt", auf_karte);
  // Fixed rows: caption 14 + 15 + 2, value 38, extra line 2 + 16 + 14, so that
  // the tile is kachel_hoehe high with its border whatever it shows.
  struct Reihe {
    const std::string& w;
    int oben, hoehe, unten;
  };
  const Reihe reihen[] = {{titel_, 14, 15, 2}, {wert_, 0, zeilenhoehe("kachelzahl"), 0}, {zusatz_, 2, 16, 14}};
  // The sum of the three rows decides how much the empty fourth row adds up to kachel_hoehe. With
  // a value line of 38 they come to 31 + 38 + 32 = 101. If they already reach the height, the
  // fourth row gets 0, never a negative size.
  int summe = 0;
  for (int i = 0; i < 3; ++i) {
    const auto& r = reihen[i];
    rufen({"grid", r.w, "-row", i, "-column", 0, "-sticky", "ew", "-padx", innen, "-pady", Wort::liste({r.oben, r.unten})});
    rufen({"grid", "rowconfigure", pfad_, i, "-minsize", r.oben + r.hoehe + r.unten});
    summe += r.oben + r.hoehe + r.unten;
  }
  rufen({"grid", "rowconfigure", pfad_, 3, "-minsize", std::max(0, mass("kachel_hoehe") - summe)});
  rufen({"grid", "columnconfigure", pfad_, 0, "-weight", 1});
  // The label was made in the basic font; this call picks the font that suits the length of the
  // value.
  setzen(wert);
}

// Chooses the size by the number of characters alone, before any measuring: up to 6 keep the basic
// font, 7 to 9 get 24 pixels and longer ones 19. "21" stays large, while "Drag'n'Bone" with its 11
// characters gets the smallest of the three.
std::string Kennzahl::wertschrift(const std::string& wert) {
  const int n = static_cast<int>(helfer::zeichenzahl(wert));
  if (n <= 6) return schrift("kachelzahl").name;
  if (n <= 9) return eigene_schrift("qv_kachelzahl_mittel", FAMILIE_ZIFFERN, 24, true);
  return eigene_schrift("qv_kachelzahl_klein", FAMILIE_ZIFFERN, 19, true);
}

// Arguments left out keep their present text or colour. A new value first gets the font for its
// length and may then be made smaller, so the text must be in the label before wert_einpassen
// reads it back.
void Kennzahl::setzen(std::optional<std::string> wert, std::optional<std::string> zusatz,
                      std::optional<std::string> farbe_wert) {
  if (wert) {
    rufen({wert_, "configure", "-text", *wert, "-font", wertschrift(*wert)});
    wert_einpassen();
  }
  if (zusatz) rufen({zusatz_, "configure", "-text", *zusatz});
  if (farbe_wert) rufen({wert_, "configure", "-foreground", farbwert(*farbe_wert)});
}

void Kennzahl::platz_setzen(int breite) {
  // A width of 0 or less turns the fitting off. The font in use then stays until the next value is
  // set.
  platz_ = breite;
  wert_einpassen();
}

// A value that its length's size does not fit into a narrow tile gets smaller
// still, down to the table heads' size, so that it never breaks over two lines.
void Kennzahl::wert_einpassen() {
  if (platz_ <= 0) return;
  const std::string wert = rufen({wert_, "cget", "-text"});
  // Starts again from the size for the text's length and not from the font in use, so a value
  // grows back when the tile gets wider.
  std::string font = wertschrift(wert);
  const auto breite = [&](const std::string& f) { return tk::rufen_als<int>({"font", "measure", f, wert}); };
  // Tk reports font sizes given in pixels as negative numbers, hence the absolute value.
  int px = std::abs(tk::rufen_als<int>({"font", "configure", font, "-size"}));
  // Goes down one pixel at a time until the value fits or the size of the table heads is reached,
  // so a very long value can still be wider than the room. Each size gets a font name with its
  // pixel number, because eigene_schrift tells fonts apart by name alone.
  while (breite(font) > platz_ && px > schrift("tabellenkopf").pixel) {
    --px;
    font = eigene_schrift("qv_kachelzahl_" + std::to_string(px), FAMILIE_ZIFFERN, px, true);
  }
  rufen({wert_, "configure", "-font", font});
}

Marke::Marke(const std::string& eltern, const std::string& text, std::optional<std::string> farbe_marke,
             bool gefuellt, Optionen optionen)
    : gefuellt_(gefuellt) {
  const std::string ton = farbwert(farbe_marke.value_or("tinte_matt"));
  pfad_ = rahmen(eltern, "Marke", hintergrund(eltern));
  konfigurieren(pfad_, std::move(optionen));
  // A filled tag wears its colour as the face, with dark text and no border. An outlined one keeps
  // the frame's background and uses the colour for border and text.
  const std::string grund = gefuellt ? ton : hintergrund(pfad_);
  auto flaeche = rund_hinterlegen(pfad_, radius("marke"), grund, gefuellt ? "" : ton, gefuellt ? 0 : 1);
  flaeche_ = flaeche;
  label_ = beschriftung(pfad_, "  " + text + "  ", "marke", gefuellt ? farbe("holz_tief") : ton,
                        {"-anchor", "center", "-background", grund});
  rufen({"grid", label_, "-row", 0, "-column", 0, "-padx", 2});
  rufen({"grid", "rowconfigure", pfad_, 0, "-minsize", 20});
}

void Marke::setzen(const std::string& text, std::optional<std::string> farbe_marke) {
  rufen({label_, "configure", "-text", "  " + text + "  "});
  // Without a colour nothing of the face changes. If the new text changes the tag's size, the
  // canvas redraws itself through its <Configure> binding.
  if (!farbe_marke) return;
  const std::string ton = farbwert(*farbe_marke);
  // The cast back is valid because the constructor stores the Rundgrund of rund_hinterlegen in
  // this field.
  auto flaeche = std::static_pointer_cast<Rundgrund>(flaeche_);
  if (gefuellt_) {
    // A filled tag takes the colour as its fill; its text stays dark.
    flaeche->fuellung = ton;
    rufen({label_, "configure", "-background", ton});
  } else {
    flaeche->rand = ton;
    rufen({label_, "configure", "-foreground", ton});
  }
  flaeche->zeichnen();
}

Balken::Balken(const std::string& eltern, std::optional<double> anteil, std::optional<std::string> farbe_balken,
               int hoehe, Optionen optionen)
    : anteil_(std::make_shared<double>(0.0)) {
  // A height of 0 or less stands for the theme's standard height. The frame keeps the height it is
  // given, since its one child is placed and so does not resize it.
  const int h = hoehe > 0 ? hoehe : mass("balken_hoehe");
  pfad_ = rahmen(eltern, "Balken", farbe("achse"));
  rufen({pfad_, "configure", "-height", h});
  konfigurieren(pfad_, std::move(optionen));
  fuellung_ = neuer_pfad(pfad_);
  rufen({"frame", fuellung_, "-background", farbwert(farbe_balken.value_or("kerze")), "-borderwidth", 0,
         "-highlightthickness", 0});
  tk::am_widget_halten(pfad_, anteil_);
  setzen(anteil);
}

void Balken::setzen(std::optional<double> anteil, std::optional<std::string> farbe_balken) {
  // A missing share counts as 0, and so do NaN and infinity; other values are cut to 0..1, so 1.4
  // fills the bar completely while infinity empties it.
  const double a = std::isfinite(anteil.value_or(0.0)) ? std::clamp(anteil.value_or(0.0), 0.0, 1.0) : 0.0;
  *anteil_ = a;
  if (farbe_balken) rufen({fuellung_, "configure", "-background", farbwert(*farbe_balken)});
  // An empty bar takes the fill out of the layout, because a window cannot be drawn with a width
  // of 0. Placing it again at the next positive share brings it back.
  if (a <= 0.0)
    rufen({"place", "forget", fuellung_});
  else
    rufen({"place", fuellung_, "-in", pfad_, "-x", 0, "-y", 0, "-relheight", 1, "-relwidth", a});
}

Trenner::Trenner(const std::string& eltern, bool senkrecht, int dicke, Optionen optionen) {
  // A plain frame of the given thickness; colour and border stay the kit's.
  Optionen erlaubt;
  // Walks the options in pairs and drops those that would change colour, border or relief; the
  // rest reach the frame. A last name without a value is ignored.
  for (std::size_t i = 0; i + 1 < optionen.size(); i += 2) {
    const std::string& name = optionen[i].text();
    if (name == "-background" || name == "-bg" || name == "-borderwidth" || name == "-bd" ||
        name == "-highlightthickness" || name == "-relief")
      continue;
    erlaubt.push_back(optionen[i]);
    erlaubt.push_back(optionen[i + 1]);
  }
  pfad_ = rahmen(eltern, "Trenner", farbe("linie"));
  // The thickness goes to the width of an upright line or to the height of a level one and is at
  // least 1. The length is left to the caller's layout, for example a fill along x.
  rufen({pfad_, "configure", senkrecht ? "-width" : "-height", std::max(1, dicke)});
  konfigurieren(pfad_, std::move(erlaubt));
}

std::string leer_zustand(const std::string& eltern, const std::string& text, const std::string& hinweis,
                         const std::string& zeichen, const std::string& knopf, Aktion befehl) {
  const std::string p = rahmen(eltern, "LeerZustand", hintergrund(eltern));
  const std::string zeichenschrift = eigene_schrift("qv_leerzeichen", FAMILIE, 34, false);
  const std::string z = beschriftung(p, zeichen, "text", "achse", {"-font", zeichenschrift, "-anchor", "center"});
  rufen({"pack", z, "-side", "top", "-pady", Wort::liste({0, 8})});
  static constexpr int UMBRUCH = 420;
  const Worte mittig{"-anchor", "center", "-justify", "center", "-wraplength", UMBRUCH};
  std::vector<std::string> zeilen{beschriftung(p, text, "text", "tinte_zweit", mittig)};
  rufen({"pack", zeilen.back(), "-side", "top"});
  if (!hinweis.empty()) {
    zeilen.push_back(beschriftung(p, hinweis, "erklaertext", "tinte_matt", mittig));
    rufen({"pack", zeilen.back(), "-side", "top", "-pady", Wort::liste({6, 0})});
  }
  // In a narrower place the lines wrap at its width instead of being cut.
  tk::widget_binden(p, "<Configure>", [zeilen](const tk::Argumente& a) {
    // The wrap width follows the frame within 40 to 420: a frame of 300 wraps at 300, one of 900
    // at 420, and one not laid out yet at 40.
    const int breite = std::clamp(std::stoi(a.at(0)), 40, UMBRUCH);
    for (const auto& z : zeilen) tk::rufen({z, "configure", "-wraplength", breite});
  }, {"%w"});
  if (!knopf.empty()) {
    // The button object ends with this block, but its widget holds the state and with it the
    // command.
    Zweitknopf k(p, knopf, std::move(befehl), true);
    rufen({"pack", k.pfad(), "-side", "top", "-pady", Wort::liste({16, 0})});
  }
  return p;
}

// ---------------------------------------------------------------- switch row

struct Schalterzeile::Zustand {
  // There are two locks. gesperrt stops the whole row, while schalter_gesperrt stops just the
  // switch itself, so that a click on the row's text still toggles it. an is the value shown.
  std::string zeile, links, text, erklaerung, schalter, leinwand;
  std::string grund;
  Schalterzeile::Befehl befehl;
  bool an = false, gesperrt = false, schalter_gesperrt = false, drueber = false, griff_drueber = false;

  // Colours every part of the row by hand, since labels and canvas do not inherit a changed
  // background, and draws the switch anew from the fields.
  void zeichnen() const {
    const std::string hg = drueber && !gesperrt ? farbe("holz_erhoben") : grund;
    for (const auto& w : {zeile, links, text, schalter, leinwand}) tk::rufen({w, "configure", "-background", hg});
    if (!erklaerung.empty()) tk::rufen({erklaerung, "configure", "-background", hg});
    tk::rufen({text, "configure", "-foreground", farbe(gesperrt ? "tinte_tot" : "tinte_zweit")});
    const int b = mass("schalter_breite"), h = mass("schalter_hoehe");
    const bool aus = gesperrt || schalter_gesperrt;
    tk::rufen({leinwand, "delete", "all"});
    // A line with round caps reaches half its width beyond both ends. Running from h/2 to b - h/2
    // with width h, it makes a pill that fills the canvas exactly.
    tk::rufen({leinwand, "create", "line", h / 2, h / 2, b - h / 2, h / 2, "-width", h, "-capstyle", "round",
               "-fill", farbe(an ? "kerze" : "achse")});
    // The knob keeps 3 pixels of distance on all sides. On a switch of 40 by 22 its diameter is
    // 16, and its left edge lies at 3 when off and at 40 - 3 - 16 = 21 when on.
    const int d = h - 6, x = an ? b - 3 - d : 3;
    const std::string griff = aus ? "tinte_tot" : griff_drueber ? "tinte" : "tinte_matt";
    tk::rufen({leinwand, "create", "oval", x, 3, x + d, 3 + d, "-fill", farbe(griff), "-outline", ""});
    tk::rufen({leinwand, "configure", "-cursor", aus ? "arrow" : "hand2"});
  }
  // The new state is stored and drawn before the command runs, so a command that asks the row sees
  // the new value and may set it back. The locks are the callers' business; they are not tested
  // here.
  void wechseln() {
    an = !an;
    zeichnen();
    if (befehl) befehl(an);
  }
};

Schalterzeile::Schalterzeile(const std::string& eltern, const std::string& text, bool an,
                             std::optional<std::string> erklaerung, Befehl befehl, Optionen optionen)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  z.an = an;
  z.befehl = std::move(befehl);
  z.grund = hintergrund(eltern);
  pfad_ = z.zeile = rahmen(eltern, "Schalterzeile", z.grund);
  konfigurieren(z.zeile, std::move(optionen));
  // Read back after the options, so a background given by the caller becomes the resting colour to
  // which the row returns when the pointer leaves.
  z.grund = hintergrund(z.zeile);
  rufen({"grid", "rowconfigure", z.zeile, 0, "-minsize", mass("schalterzeile")});
  rufen({"grid", "columnconfigure", z.zeile, 0, "-weight", 1});
  z.links = rahmen(z.zeile, "Frame", z.grund);
  rufen({"grid", z.links, "-row", 0, "-column", 0, "-sticky", "ew", "-padx", Wort::liste({8, 0})});
  z.text = beschriftung(z.links, text, "text", "tinte_zweit");
  rufen({"pack", z.text, "-side", "top", "-fill", "x", "-pady", Wort::liste({erklaerung ? 5 : 0, 0})});
  if (erklaerung) {
    z.erklaerung = beschriftung(z.links, *erklaerung, "erklaertext", "tinte_matt");
    rufen({"pack", z.erklaerung, "-side", "top", "-fill", "x"});
  }
  // In a narrow place the texts wrap and the row grows, rather than being cut.
  tk::widget_binden(z.links, "<Configure>", [text = z.text, erklaerung = z.erklaerung](const tk::Argumente& a) {
    // The label column takes the spare width of the row, so its own width is the room the texts
    // have. The lower bound of 40 covers the time before the layout: Tk takes a wrap length of 0
    // as no wrapping.
    const int breite = std::max(40, std::stoi(a.at(0)));
    tk::rufen({text, "configure", "-wraplength", breite});
    if (!erklaerung.empty()) tk::rufen({erklaerung, "configure", "-wraplength", breite});
  }, {"%w"});
  z.schalter = rahmen(z.zeile, "Schalter", z.grund);
  rufen({z.schalter, "configure", "-takefocus", 1});
  z.leinwand = neuer_pfad(z.schalter);
  rufen({"canvas", z.leinwand, "-width", mass("schalter_breite"), "-height", mass("schalter_hoehe"),
         "-borderwidth", 0, "-highlightthickness", 0, "-background", z.grund});
  rufen({"pack", z.leinwand});
  rufen({"grid", z.schalter, "-row", 0, "-column", 1, "-padx", Wort::liste({8, 8})});
  // The ring goes round the switch's frame, which is the part of the row that takes the keyboard
  // focus.
  fokusring(z.schalter);

  std::weak_ptr<Zustand> schwach = z_;
  const auto mit = [schwach](auto fn) {
    return [schwach, fn] {
      if (auto z = schwach.lock()) fn(*z);
    };
  };
  std::vector<std::string> flaechen{z.zeile, z.links, z.text};
  if (!z.erklaerung.empty()) flaechen.push_back(z.erklaerung);
  // The row's frame and the widgets covering it each need the bindings, as events go to the widget
  // under the pointer. A click anywhere on them toggles unless the whole row is locked.
  for (const auto& w : flaechen) {
    tk::widget_binden(w, "<Enter>", mit([](Zustand& z) { z.drueber = true, z.zeichnen(); }));
    tk::widget_binden(w, "<Leave>", mit([](Zustand& z) { z.drueber = false, z.zeichnen(); }));
    tk::widget_binden(w, "<ButtonRelease-1>", mit([](Zustand& z) {
                        if (!z.gesperrt) z.wechseln();
                      }));
  }
  // Over the switch both flags are set: the row lights up as it does elsewhere, and the knob gets
  // its brighter colour as well.
  tk::widget_binden(z.leinwand, "<Enter>", mit([](Zustand& z) { z.drueber = z.griff_drueber = true, z.zeichnen(); }));
  tk::widget_binden(z.leinwand, "<Leave>", mit([](Zustand& z) { z.drueber = z.griff_drueber = false, z.zeichnen(); }));
  // Click and keys on the switch itself respect both locks, unlike the click on the row above.
  const auto schalter_bedient = mit([](Zustand& z) {
    if (!z.gesperrt && !z.schalter_gesperrt) z.wechseln();
  });
  tk::widget_binden(z.leinwand, "<ButtonRelease-1>", schalter_bedient);
  tk::widget_binden(z.schalter, "<KeyPress-space>", schalter_bedient);
  tk::widget_binden(z.schalter, "<KeyPress-Return>", schalter_bedient);
  tk::am_widget_halten(z.zeile, z_);
  z.zeichnen();
}

// Does what a click on the row does: it respects the lock of the whole row but not the one on the
// switch alone.
void Schalterzeile::umschalten() {
  if (!z_->gesperrt) z_->wechseln();
}

void Schalterzeile::setzen(bool an, bool still) {
  // Views set their switches at every visit: one that shows the value already is not
  // drawn again, which would lay out and redraw its six widgets.
  if (z_->an != an) {
    z_->an = an;
    z_->zeichnen();
  }
  // The command runs even when the value was already set, unless still is given. A command that
  // sets its own row must therefore pass still, or it would call itself again without end.
  if (!still && z_->befehl) z_->befehl(an);
}

void Schalterzeile::sperren(bool gesperrt, std::optional<std::string> erklaerung) {
  z_->gesperrt = gesperrt;
  rufen({z_->schalter, "configure", "-takefocus", gesperrt ? 0 : 1});
  // Has an effect only on a row that was built with an explanation, since erklaerung_setzen
  // creates no label later.
  if (erklaerung) erklaerung_setzen(*erklaerung);
  z_->zeichnen();
}

void Schalterzeile::erklaerung_setzen(const std::string& text) {
  if (!z_->erklaerung.empty()) rufen({z_->erklaerung, "configure", "-text", text});
}

void Schalterzeile::schalter_sperren(bool gesperrt) {
  // The switch stays in the Tab order and the row stays clickable; the switch just ignores clicks
  // and keys and looks locked.
  z_->schalter_gesperrt = gesperrt;
  z_->zeichnen();
}

bool Schalterzeile::gesperrt() const { return z_->gesperrt; }
bool Schalterzeile::an() const { return z_->an; }
const std::string& Schalterzeile::schalter() const { return z_->schalter; }
const std::string& Schalterzeile::text_label() const { return z_->text; }
const std::string& Schalterzeile::erklaerung_label() const { return z_->erklaerung; }

// ---------------------------------------------------------------- status dot

Statuspunkt::Statuspunkt(const std::string& eltern, const std::string& text, const std::string& ton,
                         Optionen optionen) {
  pfad_ = rahmen(eltern, "Statuspunkt", hintergrund(eltern));
  konfigurieren(pfad_, std::move(optionen));
  punkt_ = beschriftung(pfad_, "\u25CF", "erklaertext", "tinte_matt",
                        {"-font", eigene_schrift("qv_statuspunkt", FAMILIE, 12, false), "-anchor", "w"});
  text_ = beschriftung(pfad_, text, "erklaertext", "tinte_matt");
  rufen({"grid", punkt_, "-row", 0, "-column", 0, "-sticky", "w"});
  rufen({"grid", text_, "-row", 0, "-column", 1, "-sticky", "ew"});
  rufen({"grid", "columnconfigure", pfad_, 0, "-minsize", 14});
  rufen({"grid", "columnconfigure", pfad_, 1, "-weight", 1});
  // The text is in its label already, so only the colour of the dot is set here.
  setzen({}, ton);
}

std::string Statuspunkt::tonfarbe(const std::string& ton) {
  static const std::pair<const char*, const char*> TOENE[] = {
      {"gut", "sieg"}, {"warn", "situativ"}, {"fehler", "niederlage"}, {"aus", "tinte_matt"}, {"info", "kerze"}};
  // Maps a tone to a palette name: "warn" gives "situativ", for example. An unknown tone is no
  // error and looks like "aus".
  for (const auto& [t, f] : TOENE)
    if (ton == t) return f;
  return "tinte_matt";
}

void Statuspunkt::setzen(std::optional<std::string> text, std::optional<std::string> ton) {
  if (text) rufen({text_, "configure", "-text", *text});
  if (ton) rufen({punkt_, "configure", "-foreground", farbe(tonfarbe(*ton))});
}

// ---------------------------------------------------------------- slider row

struct Reglerzeile::Zustand {
  // wert lies between von and bis, which may run downwards. It is kept snapped, because bewegen
  // and setzen both pass it through gerastert. Without schritte the slider moves freely.
  std::string zeile, text, regler, leinwand, wertlabel, einheit;
  double wert = 0, von = 0, bis = 1;
  int nachkomma = 0;
  std::optional<int> schritte;
  Reglerzeile::Befehl befehl;
  bool griff_drueber = false;

  static constexpr int RAND = 5;
  int breite() const { return tk::rufen_als<int>({"winfo", "width", leinwand}); }
  // Equal limits would divide by zero, so such a slider stands at its start.
  double anteil() const { return bis == von ? 0.0 : (wert - von) / (bis - von); }

  void zeichnen() const {
    // Half the knob and RAND are kept free at each end, so the knob is never cut. With a canvas of
    // 120 and a knob of 14 the track runs from 12 to 108, and a share of 0.5 puts the knob at 60.
    // The minimum width keeps the sums sensible before the layout.
    const int w = std::max(breite(), 2 * RAND + 20), griff = mass("regler_griff");
    const int x0 = RAND + griff / 2, x1 = w - RAND - griff / 2, y = RAND + griff / 2;
    const int x = x0 + static_cast<int>(std::lround(anteil() * (x1 - x0)));
    tk::rufen({leinwand, "delete", "all"});
    const int schiene = mass("regler_schiene");
    tk::rufen({leinwand, "create", "line", x0, y, x1, y, "-width", schiene, "-capstyle", "round", "-fill", farbe("achse")});
    if (x > x0)
      tk::rufen({leinwand, "create", "line", x0, y, x, y, "-width", schiene, "-capstyle", "round", "-fill", farbe("kerze")});
    tk::rufen({leinwand, "create", "oval", x - griff / 2, y - griff / 2, x + griff / 2, y + griff / 2, "-outline", "",
               "-fill", farbe(griff_drueber ? "kerze_hell" : "tinte")});
  }
  double gerastert(double v) const {
    v = begrenzt(v, von, bis);
    if (schritte && *schritte > 0 && bis != von) {
      // The step carries the sign of the range, so the rounding works in both directions. From 0
      // to 100 in 4 steps, 30 gives round(1.2) = 1 and thus 25; from 100 to 0 the step is -25, 30
      // gives round(2.8) = 3 and again 25.
      const double schritt = (bis - von) / *schritte;
      v = von + std::round((v - von) / schritt) * schritt;
    }
    return v;
  }
  void zeigen() const {
    tk::rufen({wertlabel, "configure", "-text", zahl(wert, nachkomma, einheit)});
    zeichnen();
  }
  // The way of all user input, from mouse or keys. The command gets the snapped value and runs
  // even if snapping left it where it was.
  void bewegen(double neu) {
    wert = gerastert(neu);
    zeigen();
    if (befehl) befehl(wert);
  }
  void an_stelle(int x) {
    // The reverse of zeichnen: it has to use the same ends x0 and x1, or the knob would not land
    // under the pointer. With a track from 12 to 108, x = 60 gives 48 / 96 = 0.5 of the range.
    // Positions beyond the ends, as in a drag past the edge, are held at the limits.
    const int w = std::max(breite(), 2 * RAND + 20), griff = mass("regler_griff");
    const int x0 = RAND + griff / 2, x1 = w - RAND - griff / 2;
    bewegen(von + (bis - von) * std::clamp(static_cast<double>(x - x0) / std::max(1, x1 - x0), 0.0, 1.0));
  }
  // The distance of one arrow key: a grid step if there are any, otherwise a hundredth of the
  // range, such as 0.7 between 30 and 100.
  double schritt() const { return schritte && *schritte > 0 ? (bis - von) / *schritte : (bis - von) / 100.0; }
};

Reglerzeile::Reglerzeile(const std::string& eltern, const std::string& text, double wert, double von, double bis,
                         const std::string& einheit, int nachkomma, std::optional<int> schritte, Befehl befehl,
                         Optionen optionen)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  z.von = von, z.bis = bis, z.einheit = einheit, z.nachkomma = nachkomma, z.schritte = schritte;
  pfad_ = z.zeile = rahmen(eltern, "Reglerzeile", hintergrund(eltern));
  rufen({z.zeile, "configure", "-height", mass("schalterzeile")});
  konfigurieren(z.zeile, std::move(optionen));
  z.text = beschriftung(z.zeile, text, "text", "tinte_zweit");
  z.wertlabel = beschriftung(z.zeile, "", "zahl", "tinte", {"-anchor", "e"});
  z.regler = rahmen(z.zeile, "Regler", hintergrund(z.zeile));
  rufen({z.regler, "configure", "-takefocus", 1});
  z.leinwand = neuer_pfad(z.regler);
  rufen({"canvas", z.leinwand, "-height", mass("regler_griff") + 2 * Zustand::RAND, "-width", 120, "-borderwidth", 0,
         "-highlightthickness", 0, "-background", hintergrund(z.zeile), "-cursor", "hand2"});
  rufen({"pack", z.leinwand, "-fill", "x", "-expand", 1});
  rufen({"grid", z.text, "-row", 0, "-column", 0, "-sticky", "w", "-padx", Wort::liste({8, 12})});
  rufen({"grid", z.regler, "-row", 0, "-column", 1, "-sticky", "ew"});
  rufen({"grid", z.wertlabel, "-row", 0, "-column", 2, "-sticky", "e", "-padx", Wort::liste({12, 8})});
  // The sums are column widths with their pads: 150 + 8 + 12 = 170 for the label and 96 + 12 + 8 =
  // 116 for the value. The pads repeat the -padx values above and have to change together with
  // them.
  static constexpr int TEXT = 150 + 8 + 12, WERT = 96 + 12 + 8, REGLER_MIN = 60;
  rufen({"grid", "columnconfigure", z.zeile, 0, "-minsize", TEXT});
  rufen({"grid", "columnconfigure", z.zeile, 1, "-weight", 1, "-minsize", REGLER_MIN});
  rufen({"grid", "columnconfigure", z.zeile, 2, "-minsize", WERT});
  // In a row narrower than the fixed widths allow, the label gives way (and
  // wraps) so that the slider keeps a usable length.
  tk::widget_binden(z.zeile, "<Configure>", [zeile = z.zeile, text = z.text](const tk::Argumente& a) {
    // The label column gets what the value and the shortest slider leave, between 60 and 170. A
    // row of 300 gives 300 - 116 - 60 = 124 and a wrap length of 104 without the pads; a row of
    // 400 stays at the full 170.
    const int spalte = std::clamp(std::stoi(a.at(0)) - WERT - REGLER_MIN, 60, TEXT);
    tk::rufen({"grid", "columnconfigure", zeile, 0, "-minsize", spalte});
    tk::rufen({text, "configure", "-wraplength", spalte - 20});
  }, {"%w"});
  fokusring(z.regler);

  std::weak_ptr<Zustand> schwach = z_;
  const auto mit = [schwach](auto fn) {
    return [schwach, fn](const tk::Argumente& a) {
      if (auto z = schwach.lock()) fn(*z, a);
    };
  };
  // Pressing and dragging share one handler, so a click on the track moves the knob there at once,
  // and the drag goes on from that point.
  const auto ziehen = mit([](Zustand& z, const tk::Argumente& a) { z.an_stelle(std::stoi(a.at(0))); });
  tk::widget_binden(z.leinwand, "<ButtonPress-1>", ziehen, {"%x"});
  tk::widget_binden(z.leinwand, "<B1-Motion>", ziehen, {"%x"});
  tk::widget_binden(z.leinwand, "<Configure>", mit([](Zustand& z, const tk::Argumente&) { z.zeichnen(); }));
  tk::widget_binden(z.leinwand, "<Enter>", mit([](Zustand& z, const tk::Argumente&) {
                      z.griff_drueber = true;
                      z.zeichnen();
                    }));
  tk::widget_binden(z.leinwand, "<Leave>", mit([](Zustand& z, const tk::Argumente&) {
                      z.griff_drueber = false;
                      z.zeichnen();
                    }));
  tk::widget_binden(z.regler, "<KeyPress-Left>",
                    mit([](Zustand& z, const tk::Argumente&) { z.bewegen(z.wert - z.schritt()); }));
  tk::widget_binden(z.regler, "<KeyPress-Right>",
                    mit([](Zustand& z, const tk::Argumente&) { z.bewegen(z.wert + z.schritt()); }));
  tk::am_widget_halten(z.zeile, z_);
  // The starting value is set while no command is stored yet, so building the row never reports a
  // change. Moving the next line up would do so whenever setzen is not silent.
  setzen(wert);
  z.befehl = std::move(befehl);
}

void Reglerzeile::setzen(double wert, bool still) {
  // The stored value can differ from the one passed in, being cut to the limits and snapped to a
  // step. The command gets the stored one.
  z_->wert = z_->gerastert(wert);
  z_->zeigen();
  if (!still && z_->befehl) z_->befehl(z_->wert);
}

double Reglerzeile::wert() const { return z_->wert; }
const std::string& Reglerzeile::regler() const { return z_->regler; }
const std::string& Reglerzeile::wertlabel() const { return z_->wertlabel; }
const std::string& Reglerzeile::text_label() const { return z_->text; }
int Reglerzeile::nachkomma() const { return z_->nachkomma; }
const std::string& Reglerzeile::einheit() const { return z_->einheit; }

// ---------------------------------------------------------------- view header

Ansichtskopf::Ansichtskopf(const std::string& eltern, const std::string& titel, const std::string& beischrift,
                           const std::string& aktion, Aktion befehl, Optionen optionen) {
  pfad_ = rahmen(eltern, "Ansichtskopf", hintergrund(eltern));
  konfigurieren(pfad_, std::move(optionen));
  links_ = rahmen(pfad_, "Frame", hintergrund(pfad_));
  titel_ = beschriftung(links_, titel, "ansichtstitel", "tinte");
  beischrift_ = beschriftung(links_, beischrift, "beischrift", "tinte_matt");
  rufen({"pack", titel_, "-side", "top", "-fill", "x"});
  rufen({"pack", beischrift_, "-side", "top", "-fill", "x", "-pady", Wort::liste({2, 0})});
  if (!aktion.empty()) {
    // Packed before the text column on purpose: the action takes its place on the right first, and
    // the text shares what remains.
    aktion_.emplace(pfad_, aktion, std::move(befehl));
    rufen({"pack", aktion_->pfad(), "-side", "right", "-anchor", "n", "-padx", Wort::liste({16, 0}), "-pady",
           Wort::liste({4, 0})});
  }
  rufen({"pack", links_, "-side", "left", "-fill", "x", "-expand", 1});
}

void Ansichtskopf::setzen(std::optional<std::string> titel, std::optional<std::string> beischrift) {
  if (titel) rufen({titel_, "configure", "-text", *titel});
  if (beischrift) rufen({beischrift_, "configure", "-text", *beischrift});
}

void Ansichtskopf::rechts_anhaengen(const std::string& widget, Optionen platzierung) {
  Worte pack{"pack", widget};
  // Puts the widget on the right unless the caller's placement names a side of its own.
  const bool mit_seite = std::ranges::any_of(platzierung, [](const Wort& w) { return w.text() == "-side"; });
  if (!mit_seite) pack.insert(pack.end(), {"-side", "right"});
  pack.insert(pack.end(), platzierung.begin(), platzierung.end());
  rufen(pack);
  // Packing the text column again moves it to the end of the packing order. Left where it was, it
  // would be served before the new widget and could leave it no room.
  rufen({"pack", "forget", links_});
  rufen({"pack", links_, "-side", "left", "-fill", "x", "-expand", 1});
  // The wrapping is set up at the first added widget; further calls find the binding and leave it
  // alone.
  if (rufen({"bind", links_, "<Configure>"}).empty()) {
    const std::string beischrift = beischrift_;
    const auto umbrechen = [beischrift](const std::string& breite) {
      const int b = std::stoi(breite);
      if (b > 40) tk::rufen({beischrift, "configure", "-wraplength", b});
    };
    tk::widget_binden(links_, "<Configure>", [umbrechen](const tk::Argumente& a) { umbrechen(a.at(0)); }, {"%w"});
    // The binding answers only to the next change of size, so the present width is applied at
    // once. Widths up to 40, as before the layout, are ignored.
    umbrechen(rufen({"winfo", "width", links_}));
  }
}

// ---------------------------------------------------------------- scroll area

void Rollbereich::nach_oben() const { rufen({leinwand_, "yview", "moveto", 0}); }

// Builds a canvas with a scroll bar and, inside the canvas, a window item that carries the content
// frame. Callers put their widgets into that frame. Its height sets the scroll region, while its
// width is dictated by the canvas.
Rollbereich::Rollbereich(const std::string& eltern, Optionen optionen) {
  const std::string grund = farbe("holz_tief");
  pfad_ = rahmen(eltern, "Rollbereich", grund);
  konfigurieren(pfad_, std::move(optionen));
  const std::string leinwand = leinwand_ = neuer_pfad(pfad_), leiste = neuer_pfad(pfad_);
  rufen({"canvas", leinwand, "-background", hintergrund(pfad_), "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"scrollbar", leiste, "-orient", "vertical", "-width", 10, "-borderwidth", 0, "-elementborderwidth", 0,
         "-relief", "flat", "-highlightthickness", 0, "-troughcolor", hintergrund(pfad_), "-background", farbe("achse"),
         "-activebackground", farbe("linie"), "-command", Wort::liste({leinwand, "yview"})});
  // The bar shows only while there is something to scroll.
  rufen({leinwand, "configure", "-yscrollcommand", tk::widget_befehl(leinwand, [leiste, leinwand](const tk::Argumente& a) {
           if (a.size() < 2) return;
           tk::rufen({leiste, "set", a[0], a[1]});
           // Tk passes the visible part as two fractions: "0.0 0.6" means there is more below and
           // the bar is needed, "0.0 1.0" that everything shows. The bar is packed or forgotten
           // only when that changes.
           const bool noetig = std::stod(a[0]) > 0.0 || std::stod(a[1]) < 1.0;
           const bool da = tk::rufen({"winfo", "manager", leiste}) == "pack";
           // Packed ahead of the canvas, the bar gets its strip first. Behind it, the expanding
           // canvas would have used up the room.
           if (noetig && !da) tk::rufen({"pack", leiste, "-side", "right", "-fill", "y", "-before", leinwand});
           if (!noetig && da) tk::rufen({"pack", "forget", leiste});
         })});
  rufen({"pack", leinwand, "-side", "left", "-fill", "both", "-expand", 1});
  inhalt_ = rahmen(leinwand, "Rollinhalt", hintergrund(pfad_));
  // The content is always as wide as the canvas, never as wide as it asks to be: content
  // that asks for the width it was given (a table, wrapped text) would otherwise resize
  // itself in a loop until the canvas is first laid out, and a view hidden before its
  // first layout never is. A width of 0 would hand the content its own request again.
  const auto breite = [](int w) { return std::max(1, w); };
  const std::string fenster = rufen({leinwand, "create", "window", 0, 0, "-anchor", "nw", "-window", inhalt_, "-width",
                                     breite(tk::rufen_als<int>({"winfo", "width", leinwand}))});
  // When the content changes size, the scroll region is measured anew; without this, added rows
  // could not be scrolled to.
  tk::widget_binden(inhalt_, "<Configure>", [leinwand] {
    tk::rufen({leinwand, "configure", "-scrollregion", tk::rufen({leinwand, "bbox", "all"})});
  });
  tk::widget_binden(leinwand, "<Configure>", [leinwand, fenster, breite](const tk::Argumente& a) {
    tk::rufen({leinwand, "itemconfigure", fenster, "-width", breite(tk::lesen_als<int>(a.at(0)).value_or(0))});
  }, {"%w"});
  // A canvas that its content covers whole gets no Expose and redraws nothing when it
  // is shown again: content narrowed or widened while a parent was hidden (the bar came
  // or went with new rows) would keep its old width until a click redrew it. Shown
  // again, the content takes the canvas's width at once.
  tk::widget_binden(leinwand, "<Visibility>", [leinwand, fenster, inhalt = inhalt_] {
    const int breite = tk::wert_oder({"winfo", "width", leinwand}, 0);
    if (breite <= 1 || tk::wert_oder({"winfo", "width", inhalt}, 0) == breite) return;
    // The item already carries the right width, and setting it again would be no change. One pixel
    // less first makes the second setting a real one.
    tk::rufen({leinwand, "itemconfigure", fenster, "-width", breite - 1});
    tk::rufen({leinwand, "itemconfigure", fenster, "-width", breite});
  });
  rad_anmelden(leinwand, [leinwand](int schritt) {
    const auto sicht = tk::rufen_als<std::vector<double>>({leinwand, "yview"});
    // An area that shows its whole content declines the step, so that rad_verteilen can offer it
    // to an area further out. An area scrolled to its end still accepts, and the outer one stays
    // still.
    if (sicht.size() != 2 || (sicht[0] <= 0.0 && sicht[1] >= 1.0)) return false;
    // One notch of 120 moves three units: +120 gives -3, which is upwards, and -120 gives +3.
    tk::rufen({leinwand, "yview", "scroll", -3 * schritt / 120, "units"});
    return true;
  });
}

// ---------------------------------------------------------------- mouse wheel

namespace {

// The wheel handlers by widget path, valid for the session noted beside them.
struct Radanmeldung {
  std::map<std::string, std::function<bool(int)>> ziele;
  std::uint64_t sitzung = 0;
};
Radanmeldung& rad() {
  static Radanmeldung r;
  return r;
}

// Offers the step to the widget under the pointer and then to its ancestors until a handler
// accepts it. The way up is cut from the path text: ".q1.q5", ".q1", ".", and then the empty
// string that ends the loop. So it goes on even if a handler has destroyed the widget.
void rad_verteilen(const std::string& unter_zeiger, int schritt) {
  std::string w = unter_zeiger;
  while (!w.empty()) {
    if (auto it = rad().ziele.find(w); it != rad().ziele.end()) {
      auto rollen = it->second;  // the handler may destroy widgets
      if (rollen(schritt)) return;
    }
    const auto punkt = w.rfind('.');
    w = punkt == std::string::npos || punkt == 0 ? (w == "." ? "" : ".") : w.substr(0, punkt);
  }
}

// Removes the registration when its widget goes.
struct Radabmeldung {
  std::string widget;
  ~Radabmeldung() { rad().ziele.erase(widget); }
};

}  // namespace

void rad_anmelden(const std::string& widget, std::function<bool(int schritt)> rollen) {
  auto& r = rad();
  // The first registration of a session drops the old targets and binds the wheel once for all
  // widgets. X11 reports the wheel as buttons 4 and 5, which become +120 and -120; %W hands over
  // the widget that got the event.
  if (r.sitzung != tk::sitzung()) {
    r.ziele.clear();
    r.sitzung = tk::sitzung();
    for (const auto& [taste, schritt] : {std::pair{"<Button-4>", 120}, std::pair{"<Button-5>", -120}}) {
      const int s = schritt;
      const std::string name = tk::widget_befehl(".", [s](const tk::Argumente& a) { rad_verteilen(a.at(0), s); });
      rufen({"bind", "all", taste, Wort::liste({name, "%W"})});
    }
  }
  // Registering a widget again replaces its handler. The entry goes with the widget, through the
  // object tied to it below.
  r.ziele[widget] = std::move(rollen);
  auto abmeldung = std::make_shared<Radabmeldung>();
  abmeldung->widget = widget;
  tk::am_widget_halten(widget, std::move(abmeldung));
}

// ---------------------------------------------------------------- checks of built windows

namespace {

void sammeln(const std::string& w, std::vector<Textstelle>& aus) {
  // A widget that is not on the screen is skipped together with everything below it, so hidden
  // views report nothing.
  if (tk::wert_oder({"winfo", "ismapped", w}, 0) != 1) return;
  const std::string klasse = rufen({"winfo", "class", w});
  if (klasse == "Canvas") {
    const int sichtbar = tk::wert_oder({"winfo", "width", w}, 0);
    for (const auto& id : tk::als_liste(rufen({w, "find", "all"}))) {
      if (rufen({w, "type", id}) != "text") continue;
      const std::string text = rufen({w, "itemcget", id, "-text"});
      if (text.empty() || rufen({w, "itemcget", id, "-state"}) == "hidden") continue;
      const auto box = tk::rufen_als<std::vector<int>>({w, "bbox", id});
      if (box.size() != 4) continue;
      const int x0 = box[0], x1 = box[2];
      // A canvas text is reported under the canvas path, "#" and its item number, with the part
      // lying inside the canvas as its room. A text from 80 to 130 in a canvas 100 wide needs 50
      // and has 20.
      aus.push_back({w + "#" + id, text, x1 - x0, std::max(0, std::min(x1, sichtbar) - std::max(x0, 0))});
    }
  } else if (auto text = tk::versuchen({w, "cget", "-text"}); text && !text->empty()) {
    int noetig = tk::wert_oder({"winfo", "reqwidth", w}, 0);
    // A label given a width of its own asks for that width whatever its text: the
    // text's own lines say what it needs.
    if (tk::wert_oder({w, "cget", "-width"}, 0) > 0 && tk::wert_oder({w, "cget", "-wraplength"}, 0) == 0 &&
        tk::versuchen({w, "cget", "-image"}).value_or("").empty()) {
      const std::string font = rufen({w, "cget", "-font"});
      int zeile = 0;
      for (const auto& teil : std::views::split(*text, '\n'))
        zeile = std::max(zeile, tk::wert_oder({"font", "measure", font, std::string(teil.begin(), teil.end())}, 0));
      // The widest line plus padding, border and highlight on both sides replaces the requested
      // width.
      noetig = zeile + 2 * (tk::wert_oder({w, "cget", "-padx"}, 0) + tk::wert_oder({w, "cget", "-borderwidth"}, 0) +
                            tk::wert_oder({w, "cget", "-highlightthickness"}, 0));
    }
    int vorhanden = tk::wert_oder({"winfo", "width", w}, 0);
    // A widget that reaches past its parent's edge is cut there.
    if (const std::string eltern = rufen({"winfo", "parent", w}); !eltern.empty()) {
      const int x = tk::wert_oder({"winfo", "x", w}, 0);
      // A child at x = 150 in a parent 200 wide has 50 pixels to show, even if its own width is
      // 80.
      vorhanden = std::min(vorhanden, tk::wert_oder({"winfo", "width", eltern}, 0) - x);
    }
    // A label that lacks height counts as cut too. The record holds widths only, so the room is
    // set one below the need, which is enough for abgeschnittene_texte to pick it up.
    if (tk::wert_oder({"winfo", "reqheight", w}, 0) > tk::wert_oder({"winfo", "height", w}, 0))
      vorhanden = std::min(vorhanden, noetig - 1);
    aus.push_back({w, *text, noetig, vorhanden});
  }
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", w}))) sammeln(kind, aus);
}

void klassen_zaehlen(const std::string& w, const std::string& klasse, int& n) {
  if (rufen({"winfo", "class", w}) == klasse) ++n;
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", w}))) klassen_zaehlen(kind, klasse, n);
}

}  // namespace

// ---------------------------------------------------------------- scrolling areas

namespace {

// The canvas and the scroll bar of a scrolling area, found by their classes.
struct Rollteile {
  std::string leinwand, leiste;
};
// Looks at the direct children alone. A part that is not there stays an empty string, which
// callers test before they use it.
Rollteile rollteile(const std::string& rollbereich) {
  Rollteile t;
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", rollbereich}))) {
    const std::string klasse = rufen({"winfo", "class", kind});
    if (klasse == "Canvas") t.leinwand = kind;
    if (klasse == "Scrollbar") t.leiste = kind;
  }
  return t;
}

}  // namespace

void leistenplatz_halten(const std::string& rollbereich) {
  const auto [leinwand, leiste] = rollteile(rollbereich);
  if (leinwand.empty() || leiste.empty()) return;
  // The bar is packed while there is something to scroll and forgotten otherwise;
  // the canvas takes its room as a pad of its own while it is away.
  const auto halten = [leinwand, leiste] {
    // The pad on the right equals the bar's width while the bar is away and 0 while it is packed.
    // The content therefore keeps its width when the bar comes or goes.
    const bool da = tk::versuchen({"winfo", "manager", leiste}).value_or("") == "pack";
    const int rand = da ? 0 : tk::wert_oder({leiste, "cget", "-width"}, 0);
    (void)tk::versuchen({"pack", "configure", leinwand, "-padx", Wort::liste({0, rand})});
  };
  tk::widget_binden(leiste, "<Map>", halten);
  tk::widget_binden(leiste, "<Unmap>", halten);
  // The bindings report changes only, so the present state is applied once by hand.
  halten();
}

namespace {

struct Streifen {
  int links = 0, rechts = 0, oben = 0, unten = 0;  // root coordinates, right and bottom exclusive
};

Streifen streifen_von(const std::string& w) {
  const int x = tk::wert_oder({"winfo", "rootx", w}, 0), y = tk::wert_oder({"winfo", "rooty", w}, 0);
  return {x, x + tk::wert_oder({"winfo", "width", w}, 0), y, y + tk::wert_oder({"winfo", "height", w}, 0)};
}

// A widget that is its own toplevel is a window; the walk in sichtbare_breite ends there, and
// windows among the siblings are left out.
bool ist_fenster(const std::string& w) { return tk::versuchen({"winfo", "toplevel", w}).value_or("") == w; }

}  // namespace

// Returns how many pixels are visible in one piece from the widget's left edge, or nothing if the
// widget is not shown or that edge itself is hidden.
std::optional<int> sichtbare_breite(const std::string& widget) {
  if (tk::wert_oder({"winfo", "ismapped", widget}, 0) != 1) return std::nullopt;
  const Streifen selbst = streifen_von(widget);
  if (selbst.rechts <= selbst.links) return std::nullopt;
  // Along the widget's middle line, as X draws it: each window is cut by its parent's
  // edges, and a sibling stacked above it (later in `winfo children`) hides what it covers.
  const int y = (selbst.oben + selbst.unten) / 2;
  const int links = selbst.links;
  int rechts = selbst.rechts;
  // Climbs to the window. On each level the parent's right edge and the siblings above w can move
  // rechts to the left, while links stays fixed.
  for (std::string w = widget; !ist_fenster(w);) {
    const std::string eltern = rufen({"winfo", "parent", w});
    if (eltern.empty()) break;
    const Streifen e = streifen_von(eltern);
    if (links < e.links || links >= e.rechts || y < e.oben || y >= e.unten) return std::nullopt;
    rechts = std::min(rechts, e.rechts);
    const auto geschwister = tk::als_liste(rufen({"winfo", "children", eltern}));
    for (auto it = std::find(geschwister.begin(), geschwister.end(), w); it != geschwister.end(); ++it) {
      if (*it == w || ist_fenster(*it) || tk::wert_oder({"winfo", "ismapped", *it}, 0) != 1) continue;
      const Streifen g = streifen_von(*it);
      if (y < g.oben || y >= g.unten || g.rechts <= links || g.links >= rechts) continue;
      // A sibling over the left edge leaves nothing to count; one starting further right cuts the
      // width there. For a widget from 10 to 110 and a sibling from 80 on, 70 remain.
      if (g.links <= links) return std::nullopt;
      rechts = g.links;
    }
    w = eltern;
  }
  return rechts - links;
}

void in_sicht_bringen(const std::string& widget) {
  // Positions are read from the finished layout, so pending layout work is carried out first.
  rufen({"update", "idletasks"});
  int oben = 0;
  std::string inhalt = widget;
  // Adds up the y positions on the way to the content frame, which gives the widget's top within
  // the whole content. Reaching the main window first means there is nothing to scroll.
  for (; rufen({"winfo", "class", inhalt}) != "Rollinhalt"; inhalt = rufen({"winfo", "parent", inhalt})) {
    if (inhalt.empty() || inhalt == ".") return;  // in no scrolling area
    oben += tk::wert_oder({"winfo", "y", inhalt}, 0);
  }
  const std::string leinwand = rufen({"winfo", "parent", inhalt});
  const int hoehe = tk::wert_oder({"winfo", "height", widget}, 0);
  const int gesamt = tk::wert_oder({"winfo", "height", inhalt}, 0);
  const int sicht = tk::wert_oder({"winfo", "height", leinwand}, 0);
  const auto lage = tk::rufen_als<std::vector<double>>({leinwand, "yview"});
  if (gesamt <= 0 || sicht <= 1 || lage.size() != 2) return;
  const int von = static_cast<int>(std::lround(lage[0] * gesamt));
  int ziel = von;
  // Scrolls no further than needed. With 400 visible from 0, a widget at 500 that is 30 high needs
  // a start of 130. The second test comes last and wins: a widget taller than the view is shown
  // from its top.
  if (oben + hoehe > von + sicht) ziel = oben + hoehe - sicht;
  if (oben < ziel) ziel = oben;
  if (ziel != von) rufen({leinwand, "yview", "moveto", static_cast<double>(ziel) / gesamt});
}

// Makes the canvas as high as its content asks to be, so the area needs no scrolling where the
// layout grants that height. It is a single adjustment and has to be repeated after the content
// changes.
void hoehe_nach_inhalt(const std::string& rollbereich) {
  const std::string leinwand = rollteile(rollbereich).leinwand;
  if (leinwand.empty()) return;
  rufen({"update", "idletasks"});
  // The canvas holds one window: the content's frame.
  const auto inhalt = tk::als_liste(rufen({"winfo", "children", leinwand}));
  if (!inhalt.empty())
    rufen({leinwand, "configure", "-height", tk::wert_oder({"winfo", "reqheight", inhalt.front()}, 0)});
}

void leiste_faerben(const std::string& rollbereich, std::string_view balken, std::string_view aktiv) {
  const std::string leiste = rollteile(rollbereich).leiste;
  // The colours go to Tk as they are; palette names are not looked up here, unlike in farbwert.
  if (!leiste.empty()) rufen({leiste, "configure", "-background", balken, "-activebackground", aktiv});
}

// ---------------------------------------------------------------- drop-down arrow

void aufklapp_pfeil(const std::string& rahmen, const std::string& knopf, const std::string& menue, int rand) {
  // The resting colour is read once, while building, and is what both parts return to when the
  // pointer leaves. The button has to wear its normal background at this moment.
  const std::string grund = rufen({knopf, "cget", "-background"});
  const std::string pfeil = beschriftung(rahmen, "\u25BE", "text", "tinte_zweit",
                                         {"-background", grund, "-cursor", "hand2"});
  // Anchored at the right edge, half way down and rand pixels inwards, so the arrow keeps its
  // place when the frame changes size.
  rufen({"place", pfeil, "-relx", 1.0, "-x", -rand, "-rely", 0.5, "-anchor", "e"});
  tk::widget_binden(pfeil, "<ButtonRelease-1>", [knopf, menue] {
    // The arrow is a label of its own, so it has to respect the button's disabled state itself.
    // The menu opens at the button's lower left corner.
    if (rufen({knopf, "cget", "-state"}) == "disabled") return;
    (void)tk::versuchen({menue, "post", rufen({"winfo", "rootx", knopf}),
                         tk::wert_oder({"winfo", "rooty", knopf}, 0) + tk::wert_oder({"winfo", "height", knopf}, 0)});
  });
  tk::widget_binden(pfeil, "<Enter>", [pfeil, knopf] {
    const std::string hell = rufen({knopf, "cget", "-activebackground"});
    (void)tk::versuchen({pfeil, "configure", "-background", hell});
    (void)tk::versuchen({knopf, "configure", "-background", hell});
  });
  tk::widget_binden(pfeil, "<Leave>", [pfeil, knopf, grund] {
    (void)tk::versuchen({pfeil, "configure", "-background", grund});
    (void)tk::versuchen({knopf, "configure", "-background", grund});
  });
  // Over the button itself, Tk lights only the button: the arrow goes along.
  tk::widget_binden(knopf, "<Enter>", [pfeil, knopf] {
    (void)tk::versuchen({pfeil, "configure", "-background", rufen({knopf, "cget", "-activebackground"})});
  });
  tk::widget_binden(knopf, "<Leave>", [pfeil, grund] { (void)tk::versuchen({pfeil, "configure", "-background", grund}); });
}

// ---------------------------------------------------------------- texts fitted to their room

std::string eingepasst(const std::string& text, const std::string& font, int platz) {
  // Returns the text itself if it fits, otherwise its longest start that fits together with the
  // ellipsis. If not even one character fits, the ellipsis stands alone, though it may be wider
  // than platz.
  const auto breite = [&](const std::string& t) { return tk::rufen_als<int>({"font", "measure", font, t}); };
  if (text.empty() || breite(text) <= platz) return text;
  std::vector<std::size_t> grenzen;  // byte offsets where each code point starts
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so just the other positions are places
  // to cut. A two-byte letter gives one offset and is never split.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) grenzen.push_back(i);
  const auto anfang = [&](std::size_t m) { return text.substr(0, m < grenzen.size() ? grenzen[m] : text.size()); };
  std::size_t lo = 0, hi = grenzen.size();  // the longest start that fits with the ellipsis
  while (lo < hi) {
    // Rounded up, so that lo always moves: with lo = 0 and hi = 1 the middle is 1, while rounding
    // down would give 0 again and loop for ever. lo is the largest length known to fit.
    const std::size_t mitte = (lo + hi + 1) / 2;
    if (breite(anfang(mitte) + "\u2026") <= platz)
      lo = mitte;
    else
      hi = mitte - 1;
  }
  std::string kurz = anfang(lo);
  while (!kurz.empty() && kurz.back() == ' ') kurz.pop_back();
  return kurz + "\u2026";
}

int polster(std::string_view wert) {
  // Tk writes a pad as one number for both sides or as two for left and right: "8" gives 16, "8 4"
  // gives 12. Text that cannot be read counts as 0.
  const auto teile = tk::lesen_als<std::vector<int>>(wert).value_or(std::vector<int>{});
  int summe = 0;
  for (const int t : teile) summe += t;
  return teile.size() == 1 ? 2 * summe : summe;
}

namespace {

// The width a label packed left or right in its row may take: the row's width
// less what its neighbours beside it ask for, pads included. 0 before the layout.
int raum_in_zeile(const std::string& label) {
  const std::string zeile = rufen({"winfo", "parent", label});
  int frei = tk::wert_oder({"winfo", "width", zeile}, 0);
  if (frei <= 1) return 0;
  for (const auto& w : tk::als_liste(rufen({"pack", "slaves", zeile}))) {
    const auto info = tk::als_liste(rufen({"pack", "info", w}));
    std::map<std::string, std::string> werte;
    for (std::size_t i = 0; i + 1 < info.size(); i += 2) werte[info[i]] = info[i + 1];
    // Widgets packed at the top or bottom do not stand beside the label and take none of its
    // width.
    if (werte["-side"] == "top" || werte["-side"] == "bottom") continue;
    // In a row of 300 with a label padded by 8 and a neighbour of 60 padded "0 8", 300 - 16 - 60 -
    // 8 = 216 remain. The label's own requested width is not taken off, since it is the one being
    // fitted.
    frei -= polster(werte["-padx"]) + 2 * tk::lesen_als<int>(werte["-ipadx"]).value_or(0);
    if (w != label) frei -= tk::wert_oder({"winfo", "reqwidth", w}, 0);
  }
  return std::max(1, frei);
}

// The width a fitted label gives its text: its own width, or what its row leaves it,
// less its pads and border. Nothing before the layout.
std::optional<int> textplatz(const std::string& label, bool neben) {
  const int breite = neben ? raum_in_zeile(label) : tk::wert_oder({"winfo", "width", label}, 0);
  if (breite <= 1) return std::nullopt;
  const int rand = 2 * (tk::wert_oder({label, "cget", "-padx"}, 0) + tk::wert_oder({label, "cget", "-borderwidth"}, 0));
  return std::max(0, breite - rand);
}

void einpassen_mit(const std::string& label, const std::string& volltext, bool neben) {
  // A label refilled again and again (a pooled list row) keeps one binding and
  // one stored full text instead of gaining another with every fill.
  static std::unordered_map<std::string, std::weak_ptr<std::string>> volltexte;
  std::shared_ptr<std::string> text;
  // An entry whose widget is gone has expired and yields null, which is treated like a label seen
  // for the first time.
  if (const auto it = volltexte.find(label); it != volltexte.end()) text = it->second.lock();
  // Fits the full text to the present room and sets the label only if its text changes. Setting it
  // can itself cause a <Configure>, so the comparison also lets the cycle come to rest. It keeps
  // the neben of the first call, so a label should stay with one of the two public functions.
  const auto passen = [label, neben](const std::string& ganz) {
    const auto platz = textplatz(label, neben);
    if (!platz) return;  // not laid out yet
    const std::string font = rufen({label, "cget", "-font"});
    // The same text set again would ask the geometry manager anew for nothing.
    const std::string text = eingepasst(ganz, font, *platz);
    if (tk::versuchen({label, "cget", "-text"}).value_or("") != text) {
      (void)tk::versuchen({label, "configure", "-text", text});
    }
  };
  rufen({label, "configure", "-text", volltext});
  if (!text) {
    static std::size_t aufraeumen_ab = 64;
    // Expired entries are cleared when the table reaches a limit, which is then set to twice the
    // remaining number, at least 64. With 100 labels alive the next sweep comes at 200, so the
    // cost per label stays small.
    if (volltexte.size() >= aufraeumen_ab) {
      std::erase_if(volltexte, [](const auto& paar) { return paar.second.expired(); });
      aufraeumen_ab = std::max<std::size_t>(64, 2 * volltexte.size());
    }
    text = std::make_shared<std::string>();
    volltexte[label] = text;
    tk::am_widget_halten(label, text);
    tk::widget_binden(label, "<Configure>", [passen, t = std::weak_ptr<std::string>(text)] {
      if (const auto ganz = t.lock()) passen(*ganz);
    });
    if (neben) {
      // A label that keeps its own width does not grow with its row: the row's
      // size says when there is room for more of the text again.
      const std::string zeile = rufen({"winfo", "parent", label});
      auto befehl = std::make_shared<tk::Befehl>([passen, t = std::weak_ptr<std::string>(text)] {
        if (const auto ganz = t.lock()) passen(*ganz);
      });
      // The "+" adds the command to the row's binding instead of replacing what others have bound
      // there.
      rufen({"bind", zeile, "<Configure>", "+" + befehl->name()});
      // The command is tied to the label, not to the row, since a row can outlive its labels.
      tk::am_widget_halten(label, std::move(befehl));
    }
  }
  *text = volltext;
  passen(volltext);
}

}  // namespace

void einpassen(const std::string& label, const std::string& volltext) { einpassen_mit(label, volltext, false); }

void einpassen_neben(const std::string& label, const std::string& volltext) { einpassen_mit(label, volltext, true); }

// Checks a label served by einpassen: the fitting is worked out again from the full text and
// compared with what the label shows. For a label fitted to its row the room would be a different
// one, as neben is false here.
Einpassung einpassung(const std::string& label, const std::string& volltext) {
  rufen({"update", "idletasks"});
  Einpassung e;
  e.gezeigt = rufen({label, "cget", "-text"});
  const std::string font = rufen({label, "cget", "-font"});
  e.noetig = tk::wert_oder({"font", "measure", font, volltext}, 0);
  const auto platz = textplatz(label, false);
  e.platz = platz.value_or(0);
  // Before its layout the label holds the whole text.
  e.richtig = e.gezeigt == (platz ? eingepasst(volltext, font, *platz) : volltext);
  e.gekuerzt = e.gezeigt != volltext;
  return e;
}

namespace {

// The widest piece between blanks and line breaks, in pixels. It is the narrowest width at which a
// wrapping label need not break inside a word; an empty text gives 0.
int breitestes_wort(const std::string& font, const std::string& text) {
  int breit = 0;
  for (const auto& wort : std::views::split(text, ' '))
    for (const auto& teil : std::views::split(std::string_view(wort.begin(), wort.end()), '\n'))
      breit = std::max(breit, tk::wert_oder({"font", "measure", font, std::string(teil.begin(), teil.end())}, 0));
  return breit;
}

// Lines a wrapping label shows its text in.
int zeilen_von(const std::string& label) {
  const int rand = 2 * (tk::wert_oder({label, "cget", "-pady"}, 0) + tk::wert_oder({label, "cget", "-borderwidth"}, 0) +
                        tk::wert_oder({label, "cget", "-highlightthickness"}, 0));
  const int zeile = std::max(1, tk::wert_oder({"font", "metrics", rufen({label, "cget", "-font"}), "-linespace"}, 0));
  // Divides rounding up: a requested height of 50 with 4 of edges and lines of 15 gives (46 + 14)
  // / 15 = 4 lines. It measures the label as it is now, so font and text have to be set first.
  return (tk::wert_oder({"winfo", "reqheight", label}, 0) - rand + zeile - 1) / zeile;
}

}  // namespace

Schriftgroessen::Schriftgroessen(const std::string& grund, int kleinste)
    : namen_{grund},
      familie_(rufen({"font", "configure", grund, "-family"})),
      pixel_(std::abs(tk::wert_oder({"font", "configure", grund, "-size"}, 0))),
      fett_(rufen({"font", "configure", grund, "-weight"}) == "bold") {
  // The list starts with the given font and goes down pixel by pixel, so index i stands for pixel_
  // - i. A 14 pixel font with kleinste 12 gives the font itself, then the names ending in _13 and
  // _12. If kleinste is not below the size, the font itself is the sole entry.
  for (int px = pixel_ - 1; px >= kleinste; --px) namen_.push_back(fmt::format("{}_{}", grund, px));
}

const std::string& Schriftgroessen::operator[](std::size_t i) const {
  // A smaller font is created when it is first asked for; until then its name stands for no font.
  // Index 0 is the caller's own and exists already. at() throws for an index past the end.
  if (i > 0) (void)eigene_schrift(namen_.at(i), familie_, pixel_ - static_cast<int>(i), fett_);
  return namen_.at(i);
}

Schriftgroessen schriftgroessen(const std::string& grund, int kleinste) { return Schriftgroessen(grund, kleinste); }

// Undoes the naming of Schriftgroessen: a trailing underscore with digits is cut off, so "a_b_12"
// gives "a_b". Names ending in anything else, or in the underscore itself, come back unchanged.
std::string grundschrift(const std::string& font) {
  const auto strich = font.find_last_of('_');
  if (strich == std::string::npos || strich + 1 == font.size() ||
      font.find_first_not_of("0123456789", strich + 1) != std::string::npos)
    return font;
  return font.substr(0, strich);
}

std::size_t stufe_fuer_worte(const Schriftgroessen& schriften, const std::string& text, int platz) {
  // Index of the largest size at which no single word is wider than platz. If none fits, the last
  // and smallest is returned, so the caller always gets a valid index.
  for (std::size_t i = 0; i < schriften.size(); ++i)
    if (breitestes_wort(schriften[i], text) <= platz) return i;
  return schriften.size() - 1;
}

// Says whether a long identifier may be broken before position g: after "_", "." or "-", or where
// a capital follows a small letter or a digit. In "fooBar" that is 3, in "foo_bar" 4; "ABC" has
// none. The start and the end are no joints.
bool kennungsfuge(std::string_view wort, std::size_t g) {
  if (g == 0 || g >= wort.size()) return false;
  // The character tests of <cctype> take values of unsigned char; a negative char from a UTF-8
  // byte would be outside their range.
  const auto vorher = static_cast<unsigned char>(wort[g - 1]), jetzt = static_cast<unsigned char>(wort[g]);
  if (vorher == '_' || vorher == '.' || vorher == '-') return true;
  return std::isupper(jetzt) && (std::islower(vorher) || std::isdigit(vorher));
}

namespace {

// Each word wider than platz broken after its last joint (kennungsfuge) that fits, as
// often as it takes; a word without such a joint stays whole.
std::string an_fugen_umbrechen(const std::string& text, const std::string& font, int platz) {
  const auto breite = [&font](const std::string& w) { return tk::wert_oder({"font", "measure", font, w}, 0); };
  std::string aus;
  std::size_t start = 0;
  while (true) {
    const auto ende = text.find_first_of(" \n", start);
    std::string wort = text.substr(start, ende == std::string::npos ? std::string::npos : ende - start);
    // Cuts off the longest fitting part that ends at a joint, then looks at the rest. If "alpha_"
    // fits and "alpha_beta" does not, the result is "alpha_", a line break and "beta". Each round
    // removes at least one character, and a word without a usable joint ends the loop, so it
    // cannot hang.
    while (breite(wort) > platz) {
      std::size_t teil = 0;
      for (std::size_t g = 1; g < wort.size(); ++g)
        if (kennungsfuge(wort, g) && breite(wort.substr(0, g)) <= platz) teil = g;
      if (teil == 0) break;
      aus += wort.substr(0, teil) + "\n";
      wort.erase(0, teil);
    }
    aus += wort;
    if (ende == std::string::npos) return aus;
    // The blank or line break found in the text is kept as it was; the only additions are the
    // breaks at joints.
    aus += text[ende];
    start = ende + 1;
  }
}

}  // namespace

// Tries three things in turn and stops at the first that fits: smaller fonts, breaks at the joints
// of long words, and a shortened text with an ellipsis. The room is the label's own -wraplength,
// which must be set beforehand; at 0 only the number of lines counts.
void in_zeilen_einpassen(const std::string& label, const std::string& ganz, const std::string& font, int zeilen,
                         int kleinste) {
  const int platz = tk::wert_oder({label, "cget", "-wraplength"}, 0);
  const auto schriften = schriftgroessen(font, kleinste);
  // The line count is taken from the label itself, so the label must already wear font f and text
  // t when this is asked. Each use below configures it first.
  const auto passt = [&](const std::string& f, const std::string& t) {
    return (platz <= 0 || breitestes_wort(f, t) <= platz) && zeilen_von(label) <= zeilen;
  };
  for (std::size_t i = 0; i < schriften.size(); ++i) {
    const std::string& f = schriften[i];
    rufen({label, "configure", "-font", f, "-text", ganz});
    if (passt(f, ganz)) return;
  }
  // The loop has been through all sizes, so the smallest font exists by now and the label is
  // wearing it.
  const std::string& kleinste_schrift = schriften.back();
  const std::string text = platz > 0 ? an_fugen_umbrechen(ganz, kleinste_schrift, platz) : ganz;
  rufen({label, "configure", "-text", text});
  if (passt(kleinste_schrift, text)) return;
  // The longest start that the lines hold with "…" after it, no word of it wider than a line.
  std::vector<std::size_t> grenzen;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) grenzen.push_back(i);
  const auto gekuerzt = [&](std::size_t m) {
    // Takes the first m characters, drops blanks and line breaks at the end, so that the ellipsis
    // follows a letter and opens no line of its own, and then adds it.
    std::string kurz = text.substr(0, m < grenzen.size() ? grenzen[m] : text.size());
    while (!kurz.empty() && (kurz.back() == ' ' || kurz.back() == '\n')) kurz.pop_back();
    return kurz + "\u2026";
  };
  std::size_t lo = 0, hi = grenzen.size();
  while (lo < hi) {
    const std::size_t mitte = (lo + hi + 1) / 2;
    const std::string kurz = gekuerzt(mitte);
    rufen({label, "configure", "-text", kurz});
    if (passt(kleinste_schrift, kurz))
      lo = mitte;
    else
      hi = mitte - 1;
  }
  // The last text tried may have been one that did not fit, so the best one is set again. With lo
  // = 0 the ellipsis stands alone.
  rufen({label, "configure", "-text", gekuerzt(lo)});
}

void umbrechen_in(const std::string& label, const std::string& rahmen) {
  tk::widget_binden(rahmen, "<Configure>", [label](const tk::Argumente& a) {
    // A frame that has not been laid out reports a width of 1, which would wrap the text at every
    // letter; such events are passed over.
    const int breite = std::stoi(a.at(0));
    if (breite > 1) (void)tk::versuchen({label, "configure", "-wraplength", breite, "-justify", "left"});
  }, {"%w"});
}

std::vector<Textstelle> texte(const std::string& wurzel) {
  // Pending layout is carried out first, as sammeln compares the present sizes of the widgets.
  rufen({"update", "idletasks"});
  std::vector<Textstelle> aus;
  sammeln(wurzel, aus);
  return aus;
}

std::vector<Textstelle> abgeschnittene_texte(const std::string& wurzel) {
  auto alle = texte(wurzel);
  // Keeps the texts with less room than they need; equal is enough.
  std::erase_if(alle, [](const Textstelle& t) { return t.vorhanden >= t.noetig; });
  return alle;
}

std::vector<Textstelle> gekuerzte_texte(const std::string& wurzel) {
  auto alle = texte(wurzel);
  // Keeps the texts drawn on a canvas, known by the "#" in their path, that end in an ellipsis.
  // Labels are left out even if they end in one.
  std::erase_if(alle, [](const Textstelle& t) { return t.pfad.find('#') == std::string::npos || !t.text.ends_with("\u2026"); });
  return alle;
}

std::vector<Textstelle> verdeckte_texte(const std::string& wurzel) {
  // Joins both lists, each from its own walk through the window. A canvas text that is both cut
  // off and shortened stands in the result twice.
  auto aus = abgeschnittene_texte(wurzel);
  for (auto& t : gekuerzte_texte(wurzel)) aus.push_back(std::move(t));
  return aus;
}

// Counts the root itself as well if it has the class, and widgets that are not on the screen.
int anzahl_klasse(const std::string& wurzel, const std::string& klasse) {
  int n = 0;
  klassen_zaehlen(wurzel, klasse, n);
  return n;
}

}  // namespace qv::app_theme
