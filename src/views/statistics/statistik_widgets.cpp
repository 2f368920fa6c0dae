/*
 * Builds the widgets of a statistics page by sending Tk commands through tk::rufen: a segment bar,
 * a dropdown, wrapped text, a list of key figures, a trend chart, an item table and a row of
 * tiles. An object holds little more than a widget path and a shared pointer to its state, so the
 * copies captured in event bindings work on the same state as the original. New data comes in
 * through setzen or beschriftungen_setzen. The table and the tile row then destroy their children
 * and build them anew, while the chart clears its canvas and draws again. Chart and tiles depend
 * on the real pixel width, so they also react to Configure events and do nothing useful until Tk
 * has given them a size.
 */
#include "views/statistics/statistik_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <tuple>

#include <opencv2/core.hpp>

#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"
#include "foundation/raum.hpp"
#include "tk/tk.hpp"

namespace qv::view_statistik {
namespace {

using app_theme::farbe;
using app_theme::schrift;
using tk::rufen;
using tk::Wort;
using tk::Worte;

// The least size a tile's text shrinks to before a word of it is split.
constexpr int SCHRIFT_MIN = 9;

std::string grund_von(const std::string& widget) { return rufen({widget, "cget", "-background"}); }

// A frame of its own class in the parent's colour (the kit's "transparent").
std::string klar_rahmen(const std::string& eltern, const char* klasse, const std::string& grund = "") {
  const std::string p = app_theme::neuer_pfad(eltern);
  // An empty grund means that the parent's background is read once, here; a later change of the
  // parent's colour does not reach this frame.
  rufen({"frame", p, "-class", klasse, "-background", grund.empty() ? grund_von(eltern) : grund, "-borderwidth", 0,
         "-highlightthickness", 0});
  return p;
}

// A frame of exactly this size that never follows its content.
std::string fester_rahmen(const std::string& eltern, int breite, int hoehe, const std::string& grund,
                          const char* klasse = "Frame") {
  const std::string p = app_theme::neuer_pfad(eltern);
  rufen({"frame", p, "-class", klasse, "-background", grund, "-borderwidth", 0, "-highlightthickness", 0, "-width", breite, "-height",
         hoehe});
  // Propagation is switched off for both geometry managers, so the frame keeps its size whether
  // its content is packed or gridded.
  rufen({"pack", "propagate", p, 0});
  rufen({"grid", "propagate", p, 0});
  return p;
}

// Fonts of the chart outside the role table, at 11 px.
std::string messschrift(std::string_view familie) {
  const std::string name = familie == app_theme::FAMILIE_ZIFFERN ? "qv_diagramm_ziffern" : "qv_diagramm_text";
  // The flags note which of the two named fonts exist, index 0 for the digits and 1 for the text.
  // They are dropped as soon as tk::sitzung() returns another number, because a name handed out
  // without creating its font in the new session would have nothing behind it.
  static std::uint64_t sitzung = 0;
  static bool angelegt[2] = {false, false};
  if (sitzung != tk::sitzung()) {
    angelegt[0] = angelegt[1] = false;
    sitzung = tk::sitzung();
  }
  bool& da = angelegt[familie == app_theme::FAMILIE_ZIFFERN ? 0 : 1];
  if (!da) {
    std::string installiert(familie);
    bool fett = false;
    // A family without an entry in the table keeps its own name and is not bold. The loop does not
    // stop at a match, so the last matching entry would win.
    for (const auto& e : app_theme::FAMILIEN_ERSATZ)
      if (e.familie == familie) installiert = std::string(e.ersatz), fett = e.fett;
    tk::schrift_anlegen(name, installiert, 11, fett);
    da = true;
  }
  return name;
}

int messen(const std::string& schriftname, const std::string& text) {
  return tk::rufen_als<int>({"font", "measure", schriftname, text});
}

bool existiert(const std::string& w) { return rufen({"winfo", "exists", w}) == "1"; }

// Tk destroys the descendants of a child along with it, so the direct children are enough. Column
// settings of the grid belong to the parent and survive this; Kachelreihe::setzen resets them
// itself.
void kinder_entfernen(const std::string& w) {
  for (const auto& k : tk::als_liste(rufen({"winfo", "children", w}))) rufen({"destroy", k});
}

}  // namespace

int text_breite(const std::string& text, std::string_view rolle) { return messen(schrift(rolle).name, text); }

// ---------------------------------------------------------------- segment bar

struct Segmentwahl::Zustand {
  Befehl befehl;
  Paare eintraege;
  std::string gewaehlt;
  // The three maps are filled together under the same keys. malen relies on that: it walks knoepfe
  // and indexes the other two with operator[], which would insert an empty path for a key they
  // lack.
  std::map<std::string, std::string> knoepfe, labels, balken;

  // Repaints the whole bar from gewaehlt alone, not just the old and the new button, so it can be
  // called after any change without knowing what was selected before. If gewaehlt matches no key,
  // no button is highlighted.
  void malen() {
    for (const auto& [k, knopf] : knoepfe) {
      const bool an = k == gewaehlt;
      rufen({labels[k], "configure", "-foreground", farbe(an ? "tinte" : "tinte_matt")});
      rufen({balken[k], "configure", "-background", farbe(an ? "kerze" : "linie"), "-height", an ? 2 : 1});
    }
  }
};

Segmentwahl::Segmentwahl(const std::string& eltern, const Paare& eintraege, std::optional<std::string> gewaehlt,
                         Befehl befehl)
    : z_(std::make_shared<Zustand>()) {
  pfad_ = klar_rahmen(eltern, "Segmentwahl");
  z_->befehl = std::move(befehl);
  z_->eintraege = eintraege;
  // Without a given key the first entry is selected, and an empty list gives an empty key. The
  // constructor only paints this selection; it does not run befehl.
  z_->gewaehlt = gewaehlt ? *gewaehlt : (eintraege.empty() ? "" : eintraege.front().first);
  const std::string grund = grund_von(pfad_);
  const int hoehe = app_theme::mass("knopf_hoehe_klein");
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const auto& [k, text] = eintraege[i];
    // The gap stands to the right of a button and is left out after the last one. The bar under
    // the button gets the same padding below, so both have the same edges.
    const int rechts = i + 1 < eintraege.size() ? app_theme::abstand("klein") : 0;
    const std::string knopf = app_theme::neuer_pfad(pfad_);
    rufen({"frame", knopf, "-class", "Segmentknopf", "-background", grund, "-borderwidth", 0, "-highlightthickness", 0,
           "-width", text_breite(text, "knopf") + 2 * INNEN, "-height", hoehe, "-cursor", "hand2"});
    // The label packed inside must not resize the button: its width is the measured text plus
    // INNEN on both sides. That is why beschriftungen_setzen has to compute the width again for a
    // new text.
    rufen({"pack", "propagate", knopf, 0});
    const std::string label = app_theme::beschriftung(knopf, text, "knopf", "tinte_matt",
                                                      {"-anchor", "center", "-background", grund});
    rufen({"pack", label, "-fill", "both", "-expand", 1});
    rufen({"grid", knopf, "-row", 0, "-column", i, "-sticky", "w", "-padx", Wort::liste({0, rechts})});
    const std::string balken = app_theme::neuer_pfad(pfad_);
    rufen({"frame", balken, "-background", farbe("linie"), "-height", 1, "-width", 1, "-borderwidth", 0});
    rufen({"grid", balken, "-row", 1, "-column", i, "-sticky", "ew", "-pady", Wort::liste({2, 0}), "-padx",
           Wort::liste({0, rechts})});
    z_->knoepfe[k] = knopf, z_->labels[k] = label, z_->balken[k] = balken;
    // The label covers the frame, and Tk delivers pointer events to the widget under the pointer,
    // so both need the bindings. Hovering either one recolours the pair.
    for (const auto& w : {knopf, label}) {
      tk::widget_binden(w, "<ButtonRelease-1>", [self = *this, k]() mutable { self.waehlen(k); });
      tk::widget_binden(w, "<Enter>", [knopf, label] {
        for (const auto& x : {knopf, label}) rufen({x, "configure", "-background", farbe("holz_erhoben")});
      });
      tk::widget_binden(w, "<Leave>", [knopf, label, grund] {
        for (const auto& x : {knopf, label}) rufen({x, "configure", "-background", grund});
      });
    }
  }
  tk::am_widget_halten(pfad_, z_);
  z_->malen();
}

// Ignores unknown keys. The new key is stored and painted before befehl runs, so a callback that
// asks gewaehlt() already gets the new value. Choosing the current key again repaints but does not
// call back, and still suppresses the callback for a real change too.
void Segmentwahl::waehlen(const std::string& schluessel, bool still) {
  if (!z_->knoepfe.contains(schluessel)) return;
  const bool neu = schluessel != z_->gewaehlt;
  z_->gewaehlt = schluessel;
  z_->malen();
  if (neu && !still && z_->befehl) z_->befehl(schluessel);
}

// Changes texts and widths of buttons that exist; a key without a button is skipped and creates
// none. The selection is held by key and therefore outlives the new texts.
void Segmentwahl::beschriftungen_setzen(const Paare& eintraege) {
  for (const auto& [k, text] : eintraege) {
    if (!z_->knoepfe.contains(k)) continue;
    rufen({z_->labels[k], "configure", "-text", text});
    rufen({z_->knoepfe[k], "configure", "-width", text_breite(text, "knopf") + 2 * INNEN});
  }
  z_->malen();
}

const std::string& Segmentwahl::gewaehlt() const { return z_->gewaehlt; }
const std::map<std::string, std::string>& Segmentwahl::knoepfe() const { return z_->knoepfe; }
std::string Segmentwahl::knopf_text(const std::string& schluessel) const {
  auto it = z_->labels.find(schluessel);
  return it == z_->labels.end() ? "" : rufen({it->second, "cget", "-text"});
}

// ---------------------------------------------------------------- dropdown

struct Auswahl::Zustand {
  Paare eintraege;
  // One map leads from the shown text to the key, the other back. Texts need to be distinct for
  // this to be reversible: of two entries with the same text, zu_schluessel keeps the later key.
  std::map<std::string, std::string> zu_schluessel, zu_text;
  Befehl befehl;
  std::string knopf, menue;

  // Replaces both maps and empties the menu, but adds no menu entries. beschriftungen_setzen does
  // that right after, and the menu widget has to exist by then.
  void fuellen(const Paare& neu) {
    eintraege = neu;
    zu_schluessel.clear(), zu_text.clear();
    rufen({menue, "delete", 0, "end"});
    for (const auto& [k, text] : neu) {
      zu_schluessel[text] = k, zu_text[k] = text;
    }
  }
};

Auswahl::Auswahl(const std::string& eltern, const Paare& eintraege, std::optional<std::string> gewaehlt,
                 Befehl befehl, int breite)
    : z_(std::make_shared<Zustand>()) {
  pfad_ = fester_rahmen(eltern, breite, app_theme::mass("knopf_hoehe_klein"), grund_von(eltern), "Auswahl");
  z_->befehl = std::move(befehl);
  z_->knopf = app_theme::neuer_pfad(pfad_);
  // Tk requires the menu of a menubutton to be its descendant, hence the path below the button. It
  // also means that the button must be created before the menu, and its -menu option set after
  // both.
  z_->menue = z_->knopf + ".menue";
  const std::string erhoben = farbe("holz_erhoben");
  rufen({"menubutton", z_->knopf, "-font", schrift("text").name, "-background", erhoben, "-foreground",
         farbe("tinte_zweit"), "-activebackground", farbe("linie"), "-activeforeground", farbe("tinte"),
         "-borderwidth", 0, "-highlightthickness", 0, "-relief", "flat", "-indicatoron", 0, "-anchor", "w", "-padx",
         8, "-direction", "below", "-cursor", "hand2"});
  rufen({"menu", z_->menue, "-tearoff", 0, "-font", schrift("text").name, "-background", farbe("holz_karte"),
         "-foreground", farbe("tinte_zweit"), "-activebackground", erhoben, "-activeforeground", farbe("tinte"),
         "-borderwidth", 1, "-relief", "solid"});
  rufen({z_->knopf, "configure", "-menu", z_->menue});
  rufen({"pack", z_->knopf, "-fill", "both", "-expand", 1});
  app_theme::aufklapp_pfeil(pfad_, z_->knopf, z_->menue, 8);
  tk::am_widget_halten(pfad_, z_);
  // Fills the menu and, as the button has no text yet, shows the first entry. The lines below then
  // put the requested key in its place; an unknown or missing key leaves the first entry on
  // display.
  beschriftungen_setzen(eintraege);
  if (gewaehlt && z_->zu_text.contains(*gewaehlt))
    rufen({z_->knopf, "configure", "-text", z_->zu_text[*gewaehlt]});
  else if (!eintraege.empty())
    rufen({z_->knopf, "configure", "-text", eintraege.front().second});
}

// Takes the shown text, not the key. The button is relabelled first, so schluessel() already
// answers with the new choice inside befehl. Unlike the segment bar it calls back even when the
// same entry is picked again. A text without a key is passed on as it is.
void Auswahl::waehlen_wie_nutzer(const std::string& beschriftung) {
  rufen({z_->knopf, "configure", "-text", beschriftung});
  auto it = z_->zu_schluessel.find(beschriftung);
  if (z_->befehl) z_->befehl(it == z_->zu_schluessel.end() ? beschriftung : it->second);
}

// Changes only what the button shows and does not run befehl. An unknown key leaves the display as
// it was.
void Auswahl::schluessel_setzen(const std::string& schluessel) {
  auto it = z_->zu_text.find(schluessel);
  if (it != z_->zu_text.end()) rufen({z_->knopf, "configure", "-text", it->second});
}

void Auswahl::beschriftungen_setzen(const Paare& eintraege) {
  // The key must be read before fuellen clears the maps, because the button still shows a text
  // that only the old maps know. If "a" was shown as "Alle" and becomes "All", a lookup afterwards
  // would not find "Alle" and the selection would be lost.
  const std::string vorher = schluessel();
  z_->fuellen(eintraege);
  for (const auto& [k, text] : eintraege) {
    rufen({z_->menue, "add", "command", "-label", text, "-command",
           tk::widget_befehl(z_->menue, [self = *this, t = text]() mutable { self.waehlen_wie_nutzer(t); })});
  }
  // An empty vorher is the normal case on the first call from the constructor, when the button has
  // no text; the first entry is then taken.
  const std::string ziel = !vorher.empty() ? vorher : (eintraege.empty() ? "" : eintraege.front().first);
  if (z_->zu_text.contains(ziel)) rufen({z_->knopf, "configure", "-text", z_->zu_text[ziel]});
}

std::string Auswahl::angezeigt() const { return rufen({z_->knopf, "cget", "-text"}); }

// The selection is not stored anywhere; it is derived from the text on the button. Whatever sets
// that text therefore sets the selection, and a text that is not among the entries gives an empty
// key.
std::string Auswahl::schluessel() const {
  auto it = z_->zu_schluessel.find(angezeigt());
  return it == z_->zu_schluessel.end() ? "" : it->second;
}

// ---------------------------------------------------------------- flowing text

Fliesstext::Fliesstext(const std::string& eltern, const std::string& text, Optionen optionen)
    : breite_(std::make_shared<int>(600)) {
  // The caller's options are appended after the defaults because Tk lets the later of two equal
  // options win. A -wraplength from the caller thus replaces the 600.
  Optionen o{"-anchor", "w", "-justify", "left", "-wraplength", 600};
  o.insert(o.end(), optionen.begin(), optionen.end());
  pfad_ = app_theme::beschriftung(eltern, text, "erklaertext", "tinte_matt", o);
  // Options come as name and value in turn, so the loop steps by two and ignores a name left
  // without a value. It copies the wrap width into breite_, which has to match the label for the
  // comparison in breite_setzen to work.
  for (std::size_t i = 0; i + 1 < optionen.size(); i += 2)
    if (optionen[i].text() == "-wraplength") *breite_ = std::stoi(optionen[i + 1].text());
}

void Fliesstext::breite_setzen(int breite) {
  // The limit is applied before the comparison, so widths of 150 and then 180 both become 200 and
  // the second call changes nothing. Copies of the object share breite_ and so agree on the
  // current width.
  breite = std::max(breite, 200);
  if (breite == *breite_) return;
  *breite_ = breite;
  (void)tk::versuchen({pfad_, "configure", "-wraplength", breite});
}

// ---------------------------------------------------------------- key figures

Kennwertliste::Kennwertliste(const std::string& eltern) : zeile_(std::make_shared<int>(0)) {
  pfad_ = klar_rahmen(eltern, "Kennwertliste");
  // The labels keep their width and the values take the room left beside them, not the
  // room their text asks for: a long build name does not widen its card, it ends in "…"
  // where the card has no room for it.
  rufen({"grid", "columnconfigure", pfad_, 0, "-weight", 0});
  rufen({"grid", "columnconfigure", pfad_, 1, "-weight", 1, "-minsize", 120});
}

// Appends at the row that zeile_ points to and moves it on, one row for the pair and another for a
// note that is not empty. A first entry with a note takes rows 0 and 1, and the next entry starts
// at row 2.
void Kennwertliste::hinzu(const std::string& beschriftung, const std::string& wert,
                          const std::optional<std::string>& notiz, const std::optional<std::string>& farbe_wert) {
  const std::string l = app_theme::beschriftung(pfad_, beschriftung, "text", "tinte_matt", {"-anchor", "w"});
  rufen({"grid", l, "-row", *zeile_, "-column", 0, "-sticky", "w", "-pady", Wort::liste({0, 2})});
  // The label is created empty and asks for the width of a single character; the sticky "ew" below
  // stretches it to its column. einpassen then receives the full text to fit into that room.
  const std::string w = app_theme::beschriftung(pfad_, "", "zahl", farbe_wert ? *farbe_wert : std::string("tinte"),
                                                {"-anchor", "e", "-width", 1});
  rufen({"grid", w, "-row", *zeile_, "-column", 1, "-sticky", "ew", "-padx",
         Wort::liste({app_theme::abstand("zelle_waagerecht"), 0}), "-pady", Wort::liste({0, 2})});
  app_theme::einpassen(w, wert);
  ++*zeile_;
  if (notiz && !notiz->empty()) {
    const std::string n = app_theme::beschriftung(pfad_, *notiz, "erklaertext", "tinte_matt",
                                                  {"-anchor", "w", "-justify", "left", "-wraplength", 320});
    rufen({"grid", n, "-row", *zeile_, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady", Wort::liste({0, 8})});
    ++*zeile_;
  }
}

void Kennwertliste::trennen() {
  app_theme::Trenner t(pfad_);
  // The separator takes a row of its own, so zeile_ has to move on here as well or the next entry
  // would land on top of it.
  rufen({"grid", t.pfad(), "-row", *zeile_, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-pady", 8});
  ++*zeile_;
}

// ---------------------------------------------------------------- trend chart

namespace {

// Used both for the canvas ovals and for the dots in the picture, so that the two ways of drawing
// give dots of the same size.
constexpr int PUNKT_R = 5;

// A canvas coordinate as the pixel edge Tk draws it at.
int gerundet(double v) { return static_cast<int>(std::lround(v)); }

// A theme colour ("#rrggbb") as blue, green, red.
cv::Vec3b bgr(const std::string& wert) {
  const auto f = sprite_cache::farbe_lesen(wert);
  if (!f) throw std::logic_error("Farbe " + wert + " ist kein #rrggbb");
  return *f;
}

// The plot area of a chart with many points, drawn as the canvas draws its items
// (the grid, the connecting line over it, the dots over both, each later dot over
// the earlier ones), into one opaque picture at (x0, y0) of the canvas.
struct Punktbild {
  int x0 = 0, y0 = 0;
  cv::Mat bgr;
};

struct Gitterlinie {
  double y;
  cv::Vec3b farbe;
};

// Paints from back to front into a picture of the card colour. xs, ys and punkte run in parallel
// and must have the same length, since the dots take their result from punkte by the index of xs.
Punktbild punktbild(int breite, int hoehe, double links, double rechts, double oben, double unten,
                    const std::vector<Gitterlinie>& gitter, const std::vector<double>& xs,
                    const std::vector<double>& ys, const std::vector<Punkt>& punkte) {
  Punktbild b;
  // A dot reaches R + 1 = 6 pixels from its centre. With a margin of 7 a dot on the edge of the
  // plot area still fits whole, even on the right and lower sides, where the end of the picture is
  // exclusive. The box is then cut to the canvas.
  const int rand = PUNKT_R + 2;
  b.x0 = std::max(0, gerundet(links) - rand), b.y0 = std::max(0, gerundet(oben) - rand);
  const int x1 = std::min(breite, gerundet(rechts) + rand), y1 = std::min(hoehe, gerundet(unten) + rand);
  const cv::Vec3b karte = bgr(farbe("holz_karte"));
  b.bgr = cv::Mat(y1 - b.y0, x1 - b.x0, CV_8UC3, cv::Scalar(karte[0], karte[1], karte[2]));
  // Takes canvas coordinates, shifts them to the picture's corner and drops what lies outside, so
  // the loops below need no clipping of their own. OpenCV addresses a pixel by row first, hence
  // (y, x).
  const auto pixel = [&](int x, int y, const cv::Vec3b& f) {
    x -= b.x0, y -= b.y0;
    if (x >= 0 && y >= 0 && x < b.bgr.cols && y < b.bgr.rows) b.bgr.at<cv::Vec3b>(y, x) = f;
  };
  for (const auto& g : gitter)
    for (int x = gerundet(links); x < gerundet(rechts); ++x) pixel(x, gerundet(g.y), g.farbe);
  // The connecting line 1 pixel wide as the window system draws it: every pixel
  // whose centre lies within half a pixel of a segment.
  const cv::Vec3b achse = bgr(farbe("achse"));
  for (std::size_t i = 1; i < xs.size(); ++i) {
    const int ax = gerundet(xs[i - 1]), ay = gerundet(ys[i - 1]), bx = gerundet(xs[i]), by = gerundet(ys[i]);
    const double dx = bx - ax, dy = by - ay, laenge = std::hypot(dx, dy);
    // Two points on the same pixel have no direction, and the formula below would divide by zero.
    if (laenge == 0) {
      pixel(ax, ay, achse);
      continue;
    }
    for (int y = std::min(ay, by) - 1; y <= std::max(ay, by) + 1; ++y)
      for (int x = std::min(ax, bx) - 1; x <= std::max(ax, bx) + 1; ++x) {
        // t is the distance along the segment in pixels and quer the distance across it. From
        // (0,0) to (4,2) the length is about 4.47: pixel (1,1) has quer = (2 - 4) / 4.47 = -0.45
        // and is drawn, pixel (2,0) has 4 / 4.47 = 0.89 and is not. One end of the range is open,
        // so of two pixels exactly half a pixel off on either side only one is taken.
        const double t = ((x - ax) * dx + (y - ay) * dy) / laenge, quer = ((x - ax) * dy - (y - ay) * dx) / laenge;
        if (t >= 0 && t <= laenge && quer > -0.5 && quer <= 0.5) pixel(x, y, achse);
      }
  }
  // A dot's box is 2R wide from a whole pixel on, so every dot has the same shape
  // around the pixel at its centre: as the window system draws the oval, a disc of
  // radius R + 1/2 for a victory; else the card colour ringed 2 pixels wide.
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const cv::Vec3b f = bgr(app_theme::ergebnis_farbe(punkte[i].ergebnis));
    const bool sieg = punkte[i].ergebnis == app_theme::Ausgang::sieg;
    const int mx = gerundet(xs[i] - PUNKT_R) + PUNKT_R, my = gerundet(ys[i] - PUNKT_R) + PUNKT_R;
    for (int dy = -PUNKT_R - 1; dy <= PUNKT_R + 1; ++dy)
      for (int dx = -PUNKT_R - 1; dx <= PUNKT_R + 1; ++dx) {
        // Squared distances avoid a root. A victory fills up to 30, since 5.5 squared is 30.25.
        // Otherwise (3,4) with 25 lies in the ring and (0,-4) with 16 inside it, while (0,4) also
        // has 16 but is one of the four special ring pixels.
        const int d2 = dx * dx + dy * dy;
        // The ring leans half a pixel up and left: four pixels on its axes say so.
        const bool ring = (d2 > 16 && d2 <= 34) || (dx == 0 && (dy == 4 || dy == -6)) ||
                          (dy == 0 && (dx == 4 || dx == -6));
        // The inside of a ring is painted in the card colour rather than left out, which hides the
        // connecting line and any earlier dot beneath it.
        if (sieg ? d2 <= 30 : ring || d2 <= 16) pixel(mx + dx, my + dy, sieg || ring ? f : karte);
      }
  }
  return b;
}

}  // namespace

struct Verlaufsdiagramm::Zustand {
  std::string leinwand, legende;
  std::vector<Punkt> punkte;
  std::optional<std::string> leer_text;
  std::optional<tk::ZeitgeberId> geplant;
  std::size_t bild_ab = BILD_AB;
  std::size_t gezeigt = 0;
  // The picture of the plot area and what it was drawn for (size, data): a redraw
  // of the same chart puts no new pixels.
  sprite_cache::BildPtr bild;
  // Counts the calls of setzen. It stands for the data in bild_fuer, so the points themselves need
  // not be compared.
  std::uint64_t stand = 0;
  std::tuple<int, int, std::uint64_t> bild_fuer{0, 0, 0};
  // The place of the picture is kept because each drawing deletes the canvas items, and the image
  // item must be created again even when its pixels are reused.
  int bild_x = 0, bild_y = 0;
};

Verlaufsdiagramm::Verlaufsdiagramm(const std::string& eltern, int hoehe, std::size_t bild_ab)
    : z_(std::make_shared<Zustand>()) {
  pfad_ = klar_rahmen(eltern, "Verlaufsdiagramm");
  z_->bild_ab = bild_ab;
  z_->leinwand = app_theme::neuer_pfad(pfad_);
  rufen({"canvas", z_->leinwand, "-height", hoehe, "-background", farbe("holz_karte"), "-highlightthickness", 0,
         "-borderwidth", 0});
  rufen({"pack", z_->leinwand, "-side", "top", "-fill", "both", "-expand", 1});
  // The legend keeps the height of two lines even while it is empty, so setting or clearing its
  // text does not change the height left for the canvas.
  z_->legende = app_theme::beschriftung(pfad_, "", "erklaertext", "tinte_matt",
                                        {"-anchor", "w", "-justify", "left", "-height", 2});
  rufen({"pack", z_->legende, "-side", "top", "-fill", "x", "-pady", Wort::liste({6, 0})});
  std::weak_ptr<Zustand> schwach = z_;
  tk::widget_binden(z_->leinwand, "<Configure>", [self = *this, schwach] {
    auto z = schwach.lock();
    if (!z) return;
    // While a window is being dragged, Configure events come in quick succession. Each one cancels
    // the waiting redraw and starts a new 40 ms wait, so the chart is drawn once the size has
    // settled.
    if (z->geplant) tk::abbrechen(*z->geplant);
    z->geplant = tk::nach(std::chrono::milliseconds(40), [self]() mutable { self.zeichnen(); });
  });
  tk::am_widget_halten(pfad_, z_);
}

void Verlaufsdiagramm::setzen(std::vector<Punkt> punkte, const std::optional<std::string>& leer_text) {
  z_->punkte = std::move(punkte);
  // Any new data makes the stored picture outdated, even if the points happen to be equal to the
  // old ones.
  ++z_->stand;
  // A missing or empty text keeps the one from an earlier call. If there was none, zeichnen falls
  // back to the translated default.
  if (leer_text && !leer_text->empty()) z_->leer_text = leer_text;
  (void)tk::versuchen({z_->legende, "configure", "-text",
                       z_->punkte.empty() ? std::string() : sprache::t("statistik.diagramm_legende")});
  zeichnen();
}

void Verlaufsdiagramm::aufraeumen() {
  if (z_->geplant) tk::abbrechen(*z_->geplant);
  z_->geplant.reset();
}

bool Verlaufsdiagramm::redraw_geplant() const { return z_->geplant.has_value(); }
const std::string& Verlaufsdiagramm::leinwand() const { return z_->leinwand; }
const std::string& Verlaufsdiagramm::legende() const { return z_->legende; }
std::size_t Verlaufsdiagramm::punkte_gezeigt() const { return z_->gezeigt; }
// Empty while the chart has no picture, as when it draws its points as single canvas items.
std::string Verlaufsdiagramm::bild() const { return z_->bild ? z_->bild->name() : std::string(); }

// Draws the whole chart anew from punkte and the current canvas size. It runs from setzen and from
// the Configure timer, so it has to cope with a canvas that is gone or has no size yet. Items
// created later lie above earlier ones, which fixes the order: picture or grid, connecting line,
// dots and values, labels.
void Verlaufsdiagramm::zeichnen() {
  z_->geplant.reset();
  z_->gezeigt = 0;
  const std::string& c = z_->leinwand;
  if (!existiert(c)) return;
  const int w = tk::rufen_als<int>({"winfo", "width", c}), h = tk::rufen_als<int>({"winfo", "height", c});
  // Removes the canvas items only. The photo behind the image item is held by z_->bild and can be
  // placed again.
  rufen({c, "delete", "all"});
  // Tk reports a size of 1 for a window that has not been laid out. The Configure event that
  // brings the real size schedules the next drawing.
  if (w <= 1 || h <= 1) return;
  const std::string ziffern = messschrift(app_theme::FAMILIE_ZIFFERN), text = messschrift(app_theme::FAMILIE);
  if (z_->punkte.empty()) {
    z_->bild.reset();
    rufen({c, "create", "text", w / 2, h / 2, "-text",
           z_->leer_text ? *z_->leer_text : sprache::t("statistik.diagramm_leer"), "-fill", farbe("tinte_matt"),
           "-font", schrift("text").name});
    return;
  }
  const double links = RAND_LINKS, rechts = w - RAND_RECHTS, oben = RAND_OBEN, unten = h - RAND_UNTEN;
  if (rechts - links < 40 || unten - oben < 30) return;
  std::vector<double> werte;
  // Values that are not finite, and negative ones, count as 0, both for the position and for the
  // printed number. The axis thus gets a finite maximum that is not negative, and werte is not
  // empty here, so max_element has something to point to.
  for (const auto& p : z_->punkte) werte.push_back(std::isfinite(p.wert) ? std::max(0.0, p.wert) : 0.0);
  const Achse achse = nette_achse(*std::ranges::max_element(werte));
  // Canvas y grows downwards: 0 lands on unten and achse.oben on oben. The division needs an axis
  // top above zero, even when all values are 0.
  auto y_von = [&](double v) { return unten - v / achse.oben * (unten - oben); };
  const std::size_t n = werte.size();
  // Half a column is left free at both ends, at most 28 pixels. With 400 pixels and 5 points, 40
  // is cut to 28 and the points stand 344 / 4 = 86 apart; with 20 points it is 10 and they stand
  // 380 / 19 = 20 apart.
  const double einzug = n < 2 ? 0 : std::min(28.0, (rechts - links) / (2.0 * n));
  const double spanne = rechts - links - 2 * einzug;
  std::vector<double> xs, ys;
  for (std::size_t i = 0; i < n; ++i) {
    // A single point goes to the middle, which also avoids dividing by n - 1 = 0.
    xs.push_back(n == 1 ? (links + rechts) / 2 : links + einzug + spanne * i / static_cast<double>(n - 1));
    ys.push_back(y_von(werte[i]));
  }
  const bool als_bild = n >= z_->bild_ab;
  if (als_bild) {
    // The tick texts lie left of the picture, the value texts and the labels over it.
    if (const std::tuple schluessel{w, h, z_->stand}; !z_->bild || z_->bild_fuer != schluessel) {
      std::vector<Gitterlinie> gitter;
      for (double tick : achse.ticks) gitter.push_back({y_von(tick), bgr(farbe(tick == 0 ? "achse" : "linie"))});
      const Punktbild b = punktbild(w, h, links, rechts, oben, unten, gitter, xs, ys, z_->punkte);
      // tk::foto gets the name of the present picture, or an empty one if there is none. A new
      // handle is made only in the second case; otherwise the existing one stays in use.
      auto name = tk::foto(b.bgr, z_->bild ? z_->bild->name() : std::string());
      if (!name) throw std::runtime_error("Verlaufsdiagramm: " + name.error());
      if (!z_->bild) z_->bild = std::make_shared<const sprite_cache::Bild>(*name);
      // The key is stored only after the picture has succeeded. After an exception it still
      // differs from the wanted one, and the next drawing tries again.
      z_->bild_fuer = schluessel, z_->bild_x = b.x0, z_->bild_y = b.y0;
    }
    rufen({c, "create", "image", z_->bild_x, z_->bild_y, "-anchor", "nw", "-image", z_->bild->name()});
    z_->gezeigt = n;
  } else {
    z_->bild.reset();
  }
  for (double tick : achse.ticks) {
    const double y = y_von(tick);
    if (!als_bild) rufen({c, "create", "line", links, y, rechts, y, "-fill", farbe(tick == 0 ? "achse" : "linie")});
    rufen({c, "create", "text", links - 10, y, "-anchor", "e", "-text", tick_text(tick, achse), "-fill",
           farbe("tinte_matt"), "-font", ziffern});
  }
  // All points go into one line item, and Tk needs at least two of them for that. It is created
  // before the dots so that they cover it.
  if (n >= 2 && !als_bild) {
    Worte linie{c, "create", "line"};
    for (std::size_t i = 0; i < n; ++i) linie.insert(linie.end(), {xs[i], ys[i]});
    linie.insert(linie.end(), {"-fill", farbe("achse"), "-width", 1});
    rufen(linie);
  }
  std::vector<std::string> texte;
  int breitester = 0;
  for (double v : werte) {
    texte.push_back(app_theme::zahl(v));
    breitester = std::max(breitester, messen(ziffern, texte.back()));
  }
  // The points are evenly spaced, so the first gap stands for all of them. Either all values are
  // printed or none: with 86 pixels between points and a widest text of 30, 36 is needed and they
  // appear; with 20 they do not. A single point has no neighbour, hence the huge distance.
  const double abstand = n < 2 ? 1e9 : xs[1] - xs[0];
  const bool werte_zeigen = abstand >= breitester + 6;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = z_->punkte[i];
    const std::string f = app_theme::ergebnis_farbe(p.ergebnis);
    const double x = xs[i], y = ys[i];
    constexpr int R = PUNKT_R;
    if (!als_bild) {
      if (p.ergebnis == app_theme::Ausgang::sieg)
        rufen({c, "create", "oval", x - R, y - R, x + R, y + R, "-fill", f, "-outline", f});
      else
        rufen({c, "create", "oval", x - R, y - R, x + R, y + R, "-fill", farbe("holz_karte"), "-outline", f,
               "-width", 2});
      ++z_->gezeigt;
    }
    if (werte_zeigen)
      rufen({c, "create", "text", x, y - (R + 9), "-text", texte[i], "-fill", farbe("tinte_zweit"), "-font", ziffern});
  }
  // grenze is the right edge of the last label drawn, with 5 pixels of air. Labels 40 pixels wide
  // at 100, 120 and 160 each reach 25 to either side: the first ends at 125, the second would
  // start at 95 and is skipped, the third starts at 135 and is drawn. A label that runs more than
  // 6 pixels past the plot on the right is left out too.
  double grenze = -1e9;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& b = z_->punkte[i].beschriftung;
    if (b.empty()) continue;
    const double halb = messen(text, b) / 2.0 + 5;
    const double l = xs[i] - halb, r = xs[i] + halb;
    if (l < grenze || r > rechts + 6) continue;
    rufen({c, "create", "text", xs[i], unten + 14, "-text", b, "-fill", farbe("tinte_matt"), "-font", text});
    grenze = r;
  }
}

// ---------------------------------------------------------------- item leaderboard

struct ItemListe::Zustand {
  Bildgeber bilder;
  std::function<void(const std::string&)> klick;
  // Keeps a reference to the pictures for as long as the labels show them; a Tk label goes blank
  // when its image is deleted.
  std::vector<sprite_cache::BildPtr> gezeigt;
  std::vector<std::string> namen;
};

ItemListe::ItemListe(const std::string& eltern, Bildgeber bilder, std::function<void(const std::string&)> klick)
    : z_(std::make_shared<Zustand>()) {
  pfad_ = klar_rahmen(eltern, "ItemListe");
  z_->bilder = std::move(bilder), z_->klick = std::move(klick);
  // Least widths of the five columns: picture, name, wins, losses and difference. Only the name
  // column has a weight and takes the spare width.
  const int mins[] = {SPRITE + 8, 100, 48, 54, 52};
  for (int i = 0; i < 5; ++i)
    rufen({"grid", "columnconfigure", pfad_, i, "-weight", i == 1 ? 1 : 0, "-minsize", mins[i]});
  tk::am_widget_halten(pfad_, z_);
}

// r counts from 1 like the grid rows, where row 0 is the header. Other values give an empty
// string.
std::string ItemListe::name_label(std::size_t r) const { return r >= 1 && r <= z_->namen.size() ? z_->namen[r - 1] : ""; }

void ItemListe::setzen(const std::vector<Bestenzeile>& eintraege, const std::string& leer_text) {
  // The labels are destroyed before their pictures are released, so no label is left pointing to a
  // deleted image.
  kinder_entfernen(pfad_);
  z_->gezeigt.clear(), z_->namen.clear();
  if (eintraege.empty()) {
    const std::string l = app_theme::beschriftung(pfad_, leer_text, "erklaertext", "tinte_matt",
                                                  {"-anchor", "w", "-justify", "left", "-wraplength", 320});
    rufen({"grid", l, "-row", 0, "-column", 0, "-columnspan", 5, "-sticky", "w", "-pady", Wort::liste({4, 0})});
    return;
  }
  const char* titel[] = {"statistik.sp_gegenstand", "statistik.sp_siege", "statistik.sp_nied", "statistik.sp_delta"};
  // The four titles stand over columns 1 to 4, as the picture column has none. The first is
  // aligned to the left like the names, the others to the right like the numbers.
  for (int i = 0; i < 4; ++i) {
    const std::string l =
        app_theme::beschriftung(pfad_, app_theme::versalien(sprache::t(titel[i])), "tabellenkopf", "tinte_matt",
                                {"-anchor", i == 0 ? "w" : "e", "-height", 2});
    rufen({"grid", l, "-row", 0, "-column", i + 1, "-sticky", "nsew", "-padx", Wort::liste({0, i == 0 ? 0 : 6})});
  }
  rufen({"grid", "rowconfigure", pfad_, 0, "-minsize", app_theme::mass("tabellenkopf")});
  const std::string strich = app_theme::neuer_pfad(pfad_);
  rufen({"frame", strich, "-background", farbe("linie"), "-height", 1, "-borderwidth", 0});
  rufen({"grid", strich, "-row", 0, "-column", 0, "-columnspan", 5, "-sticky", "sew"});
  for (std::size_t r = 1; r <= eintraege.size(); ++r) {
    const auto& e = eintraege[r - 1];
    const std::string grund = farbe(r % 2 ? "holz_karte" : "holz_zebra");
    rufen({"grid", "rowconfigure", pfad_, r, "-minsize", 38});
    const std::string streifen = app_theme::neuer_pfad(pfad_);
    rufen({"frame", streifen, "-background", grund, "-height", 38, "-borderwidth", 0});
    // The stripe spans the whole row and shows through in the padding between the cells. It must
    // be created before them, because Tk stacks later siblings on top.
    rufen({"grid", streifen, "-row", r, "-column", 0, "-columnspan", 5, "-sticky", "nsew"});
    std::vector<std::string> zellen{streifen};
    // No picture source, or no picture for this slug, leads to the dot placeholder below. The row
    // colour is passed along because it differs between odd and even rows.
    sprite_cache::BildPtr bild = z_->bilder ? z_->bilder(e.slug, SPRITE, grund) : nullptr;
    std::string bildzelle;
    if (bild) {
      z_->gezeigt.push_back(bild);
      bildzelle = app_theme::neuer_pfad(pfad_);
      rufen({"label", bildzelle, "-image", bild->name(), "-background", grund, "-borderwidth", 0, "-width", SPRITE,
             "-height", 38});
    } else {
      bildzelle = app_theme::beschriftung(pfad_, "\u00B7", "text", "achse", {"-background", grund});
    }
    rufen({"grid", bildzelle, "-row", r, "-column", 0, "-sticky", "nsw", "-padx", Wort::liste({0, 8})});
    // The column's weight gives the name its room, not the name's own length: a name
    // that asked for its length would hand a pixel between the two tables on every
    // fitting and never settle.
    const std::string name = app_theme::beschriftung(pfad_, "", "tabellenzelle", "tinte_zweit",
                                                     {"-anchor", "w", "-background", grund, "-width", 1});
    rufen({"grid", name, "-row", r, "-column", 1, "-sticky", "nsew"});
    app_theme::einpassen(name, e.name.empty() ? e.slug : e.name);
    z_->namen.push_back(name);
    zellen.insert(zellen.end(), {bildzelle, name});
    const std::pair<std::string, std::string> zahlen[] = {
        {app_theme::zahl(e.in_siegen), "tinte_zweit"},
        {app_theme::zahl(e.in_niederlagen), "tinte_zweit"},
        {delta_text(e.delta), delta_farbe(e.delta)}};
    for (int i = 0; i < 3; ++i) {
      const std::string z = app_theme::beschriftung(pfad_, zahlen[i].first, "tabellenzahl", zahlen[i].second,
                                                    {"-anchor", "e", "-background", grund});
      rufen({"grid", z, "-row", r, "-column", i + 2, "-sticky", "nsew", "-padx", Wort::liste({0, 6})});
      zellen.push_back(z);
    }
    // Only rows with an address and a callback react to the pointer. The row is not a widget of
    // its own, so the stripe and all its cells get the same bindings; hovering any of them colours
    // just the name.
    if (e.url && !e.url->empty() && z_->klick) {
      // Copied because the binding runs long after the caller's list of entries may be gone.
      const std::string url = *e.url;
      auto klick = z_->klick;
      for (const auto& w : zellen) {
        rufen({w, "configure", "-cursor", "hand2"});
        tk::widget_binden(w, "<Enter>", [name] { rufen({name, "configure", "-foreground", farbe("kerze")}); });
        tk::widget_binden(w, "<Leave>", [name] { rufen({name, "configure", "-foreground", farbe("tinte_zweit")}); });
        tk::widget_binden(w, "<ButtonRelease-1>", [klick, url] { klick(url); });
      }
    }
  }
}

// ---------------------------------------------------------------- tile row

struct Kachelreihe::Zustand {
  Bildgeber bilder;
  std::vector<sprite_cache::BildPtr> gezeigt;
  struct Umbruch {
    std::string label;
    int abzug = 0;
    // The original text. Each fitting starts from it again, since the label may already show a
    // version split for another width.
    std::string text;
    std::string schrift;
    // A raw identifier breaks inside its word instead of shrinking its row's texts.
    bool kennung = false;
  };
  std::vector<Umbruch> umbrueche;
  std::vector<std::string> namen;
  int spalten = 0;
  int vorherige_spalten = 0;
  // The wrap width last applied; 0 means that the present tiles have not been fitted yet.
  int innen = 0;
};

Kachelreihe::Kachelreihe(const std::string& eltern, Bildgeber bilder) : z_(std::make_shared<Zustand>()) {
  pfad_ = klar_rahmen(eltern, "Kachelreihe");
  z_->bilder = std::move(bilder);
  tk::widget_binden(pfad_, "<Configure>", [self = *this]() mutable { self.umbruch_anwenden(); });
  tk::am_widget_halten(pfad_, z_);
}

int Kachelreihe::spalten() const { return z_->spalten; }
int Kachelreihe::innenbreite() const { return z_->innen; }
std::size_t Kachelreihe::bilder() const { return z_->gezeigt.size(); }
std::string Kachelreihe::name_label(std::size_t i) const { return i < z_->namen.size() ? z_->namen[i] : ""; }

void Kachelreihe::setzen(const std::vector<Kachel>& kacheln, const std::string& leer_text) {
  kinder_entfernen(pfad_);
  z_->gezeigt.clear(), z_->umbrueche.clear(), z_->namen.clear();
  // Weight and uniform group of a column outlast the destroyed tiles. After a change from six
  // tiles to four, columns 4 and 5 would otherwise go on taking their share of the width.
  for (int i = 0; i < std::max(1, z_->vorherige_spalten); ++i)
    rufen({"grid", "columnconfigure", pfad_, i, "-weight", 0, "-uniform", ""});
  z_->spalten = static_cast<int>(kacheln.size());
  z_->vorherige_spalten = z_->spalten;
  // Forces the fitting at the end of this method to run even if the row is as wide as before,
  // because the labels are new.
  z_->innen = 0;
  if (kacheln.empty()) {
    if (!leer_text.empty()) {
      const std::string l = app_theme::beschriftung(pfad_, leer_text, "erklaertext", "tinte_matt",
                                                    {"-anchor", "w", "-justify", "left", "-wraplength", 600});
      rufen({"grid", l, "-row", 0, "-column", 0, "-sticky", "w"});
    }
    return;
  }
  const std::string grund = farbe("holz_erhoben");
  // Returns a square box of fixed size with the picture or a placeholder, so a tile has the same
  // layout whether or not its picture is there. An empty sprite name is not looked up. The box
  // still has to be packed by the caller.
  auto bildkasten = [&](const std::string& eltern, const std::string& sprite, int groesse) {
    const std::string kasten = fester_rahmen(eltern, groesse, groesse, grund);
    sprite_cache::BildPtr bild = z_->bilder && !sprite.empty() ? z_->bilder(sprite, groesse, grund) : nullptr;
    std::string l;
    if (bild) {
      z_->gezeigt.push_back(bild);
      l = app_theme::neuer_pfad(kasten);
      rufen({"label", l, "-image", bild->name(), "-background", grund, "-borderwidth", 0});
    } else {
      l = app_theme::beschriftung(kasten, "\u25A1", "text", "achse", {"-background", grund});
    }
    rufen({"pack", l, "-fill", "both", "-expand", 1});
    return kasten;
  };
  auto umbrechend = [&](const std::string& label, std::string_view rolle, const std::string& text, int abzug,
                        bool gedeutet = true) {
    // An uninterpreted text without a space counts as an identifier. One with a space can wrap
    // like ordinary text and is treated as such.
    const bool kennung = !gedeutet && text.find(' ') == std::string::npos;
    z_->umbrueche.push_back({label, abzug, text, schrift(rolle).name, kennung});
  };
  for (std::size_t i = 0; i < kacheln.size(); ++i) {
    const Kachel& k = kacheln[i];
    rufen({"grid", "columnconfigure", pfad_, i, "-weight", 1, "-uniform", "kachel"});
    const std::string aussen = klar_rahmen(pfad_, "Kachel", grund);
    rufen({"grid", aussen, "-row", 0, "-column", i, "-sticky", "nsew", "-padx",
           Wort::liste({i == 0 ? 0 : app_theme::abstand("klein"), 0})});
    const std::string innen = klar_rahmen(aussen, "Kachelinnen", grund);
    rufen({"pack", innen, "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 8});
    const Optionen links{"-anchor", "w", "-justify", "left", "-background", grund};
    if (!k.kopf.empty()) {
      const std::string text = app_theme::versalien(k.kopf);
      const std::string l = app_theme::beschriftung(innen, text, "tabellenkopf", "tinte_matt", links);
      rufen({"pack", l, "-side", "top", "-fill", "x"});
      umbrechend(l, "tabellenkopf", text, 0);
    }
    // The foot is packed before the picture and the name because pack hands out room in this
    // order. It thus keeps its place at the bottom, and the rule, also packed from the bottom but
    // later, comes to lie above it.
    if (k.unten) {
      const std::string zeile = klar_rahmen(innen, "Kachelfuss", grund);
      rufen({"pack", zeile, "-side", "bottom", "-fill", "x"});
      const std::string strich = app_theme::neuer_pfad(innen);
      rufen({"frame", strich, "-background", farbe("linie"), "-height", 1, "-borderwidth", 0});
      rufen({"pack", strich, "-side", "bottom", "-fill", "x", "-pady", Wort::liste({8, 4})});
      rufen({"pack", bildkasten(zeile, k.unten->sprite, BILD_KLEIN), "-side", "left"});
      const std::string text = k.unten->name.empty() ? "\u2014" : k.unten->name;
      const std::string l = app_theme::beschriftung(zeile, text, "erklaertext",
                                                    k.unten->farbe.empty() ? "tinte_zweit" : k.unten->farbe, links);
      rufen({"pack", l, "-side", "left", "-padx", Wort::liste({6, 0}), "-fill", "x"});
      // The foot text stands to the right of the small picture, so 30 pixels are taken off its
      // wrap width.
      umbrechend(l, "erklaertext", text, 30, k.unten->gedeutet);
    }
    rufen({"pack", bildkasten(innen, k.sprite, BILD), "-side", "top", "-anchor", "w", "-pady", Wort::liste({2, 4})});
    const std::string name = k.name.empty() ? "\u2014" : k.name;
    const std::string nl = app_theme::beschriftung(innen, name, "marke", k.gedeutet ? "tinte" : "tinte_matt", links);
    rufen({"pack", nl, "-side", "top", "-fill", "x"});
    umbrechend(nl, "marke", name, 0, k.gedeutet);
    z_->namen.push_back(nl);
    if (!k.beischrift.empty()) {
      const std::string l = app_theme::beschriftung(
          innen, k.beischrift, "erklaertext", k.beischrift_farbe.empty() ? "tinte_matt" : k.beischrift_farbe, links);
      rufen({"pack", l, "-side", "top", "-fill", "x"});
      umbrechend(l, "erklaertext", k.beischrift, 0);
    }
    if (!k.text.empty()) {
      const std::string l = app_theme::beschriftung(innen, k.text, "erklaertext", "tinte_zweit", links);
      rufen({"pack", l, "-side", "top", "-fill", "x", "-pady", Wort::liste({4, 0})});
      umbrechend(l, "erklaertext", k.text, 0);
    }
  }
  // Called directly because new tiles in a row of unchanged size need not cause a Configure event.
  umbruch_anwenden();
}

void Kachelreihe::umbruch_anwenden() {
  if (z_->spalten == 0 || z_->umbrueche.empty() || !existiert(pfad_)) return;
  const int breite = tk::rufen_als<int>({"winfo", "width", pfad_});
  if (breite <= 1) return;
  const int klein = app_theme::abstand("klein");
  // The least wrap width gives way to the room a tile really has (six tiles in the
  // narrowest window): wider than the label, a line would be clipped at its edge.
  // The equal columns each hold a tile and, past the first, its gap: every tile but
  // the first is a column less the gap.
  const int frei = breite / z_->spalten - (z_->spalten > 1 ? klein : 0) - 2 * 8;
  // The least wrap width holds only while it fits into frei, and the result does not drop below 1.
  // In a row of 900 pixels with six tiles and a gap of 8, frei is 150 - 8 - 16 = 126, and the wrap
  // width stays at or below that.
  const int innen = std::min(std::max(UMBRUCH_MIN, frei - UMBRUCH_LUFT), std::max(1, frei));
  // Setting the labels can itself resize the row and bring another Configure event. With the width
  // unchanged the call ends here, which stops the cycle.
  if (innen == z_->innen) return;
  z_->innen = innen;
  // A word still wider than its tile shrinks the font first; only a word that the least
  // size cannot hold is split. The texts of one role share one size across the row,
  // the smallest any of them needs, so that neighbouring tiles read alike.
  std::map<std::string, app_theme::Schriftgroessen> groessen;
  std::map<std::string, std::size_t> stufe;
  std::vector<std::string> getrennt;
  // First pass: split each text where needed in the base font and find the step its font must go
  // down to. getrennt keeps the order of umbrueche, since the second pass joins the two by index.
  for (const auto& u : z_->umbrueche) {
    const int platz = std::max(1, innen - u.abzug);  // a least room of 40 would clip as the wrap width did
    const std::string& grund = u.schrift;
    const Messer mass = [&](const std::string& w) { return messen(grund, w); };
    getrennt.push_back(mit_trennung(u.text, mass, platz));
    const auto& schriften = groessen.try_emplace(grund, grund, SCHRIFT_MIN).first->second;
    // A new entry starts at step 0. If three texts of one font need steps 0, 2 and 1, all three
    // end up at 2. Identifiers do not raise the step but are still set in the shared size.
    auto& s = stufe[grund];
    if (!u.kennung) s = std::max(s, app_theme::stufe_fuer_worte(schriften, getrennt.back(), platz));
  }
  // A pass of its own, because the shared size is known only after the last text has been
  // measured. Words are split here with the final font, whose widths differ from those of the base
  // font.
  for (std::size_t i = 0; i < z_->umbrueche.size(); ++i) {
    const auto& u = z_->umbrueche[i];
    const int platz = std::max(1, innen - u.abzug);
    const std::string font = groessen.at(u.schrift)[stufe[u.schrift]];
    const Messer klein = [&](const std::string& w) { return messen(font, w); };
    const std::string text = ueberbreite_teilen(getrennt[i], klein, platz, u.kennung);
    (void)tk::versuchen({u.label, "configure", "-wraplength", platz, "-text", text, "-font", font});
  }
}

}  // namespace qv::view_statistik
