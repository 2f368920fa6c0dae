#pragma once
// The widget kit of the theme: the recurring blocks of the main window and its
// views (cards, key-figure tiles, buttons, tags, bars, separators, the empty
// state, switch and slider rows, status dots, the view header, the focus ring).
// Each block is a Tk frame with its own class (-class Karte, Hauptknopf, ...),
// every text it shows is a real -text or canvas text item, and texts reach Tk
// as data. Colours, fonts and sizes come from the theme's tokens.
//
// A block object is a handle: copies share the widget and its state, and both
// live as long as the widget does (a view may keep the handle or drop it).
// The last argument of every constructor is a list of further Tk options for
// the block's outer widget; they replace the kit's values. UI thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/app_theme.hpp"
#include "tk/tk.hpp"

namespace qv::app_theme {

using Optionen = tk::Worte;
using Aktion = std::function<void()>;

class Baustein {
 public:
  const std::string& pfad() const { return pfad_; }
  operator const std::string&() const { return pfad_; }

 protected:
  Baustein() = default;
  explicit Baustein(std::string pfad) : pfad_(std::move(pfad)) {}
  std::string karten_grund(const std::string& eltern, const char* klasse, Optionen& optionen);
  std::string pfad_;
};

// A new, unused path below the parent (".q12", ".karte.q13").
std::string neuer_pfad(const std::string& eltern);

// Rounded corners for a frame of one's own: its face (fill and border colours as
// palette names' values) drawn on a canvas under its children; the frame itself
// takes the parent's colour.
void rund_hinterlegt(const std::string& rahmen, int radius, const std::string& fuellung,
                     const std::string& rand_farbe = "", int randbreite = 0);

// A label of a font role: transparent unless a background is given, no
// padding, left-aligned; the text goes over as data.
std::string beschriftung(const std::string& eltern, const std::string& text, std::string_view rolle,
                         std::string_view farbname, Optionen optionen = {});

// Keyboard focus made visible: 2 px border in kerze while focused, the former
// width in achse after. A widget without a border option is left alone.
void fokusring(const std::string& widget);

// The three buttons share one core: a frame of their class with a label in it,
// hover, press (the action runs when the pointer is released over the button),
// Return and space while focused, the focus ring and a locked state.
class Knopf : public Baustein {
 public:
  void sperren(bool gesperrt = true, std::optional<std::string> text = {});
  bool gesperrt() const;
  void beschriften(const std::string& text);
  std::string text() const;
  const std::string& label() const;
  // Runs the action as a click would (not while locked).
  void ausloesen();
  // Own border and text colours (palette names or "#rrggbb") instead of the kind's.
  void farben_setzen(std::optional<std::string> rand, std::optional<std::string> text = {});
  // A fixed minimum width in pixels (the text stays centred).
  void breite_setzen(int pixel);

  struct Zustand;

 protected:
  Knopf() = default;
  std::shared_ptr<Zustand> z_;
};

class Hauptknopf : public Knopf {
 public:
  Hauptknopf(const std::string& eltern, const std::string& text, Aktion befehl = {}, bool klein = false,
             Optionen optionen = {});
};

class Zweitknopf : public Knopf {
 public:
  Zweitknopf(const std::string& eltern, const std::string& text, Aktion befehl = {}, bool klein = false,
             Optionen optionen = {});
};

class Textknopf : public Knopf {
 public:
  Textknopf(const std::string& eltern, const std::string& text, Aktion befehl = {}, Optionen optionen = {});
  // Fits the width to the text (the current label when none is given).
  void breite_anpassen(std::optional<std::string> text = {});
  void beschriften(const std::string& text);
};

class Karte : public Baustein {
 public:
  // titel empty optional: no header row at all; an empty text: a header row
  // with an empty title.
  Karte(const std::string& eltern, std::optional<std::string> titel = {}, const std::string& nebenaktion = "",
        Aktion befehl = {}, Optionen optionen = {});
  void titel_setzen(const std::string& text);
  const std::string& inhalt() const { return inhalt_; }
  const std::string& kopfzeile() const { return kopfzeile_; }      // empty without title
  const std::string& titel_label() const { return titel_label_; }  // empty without title
  const std::optional<Textknopf>& nebenaktion_knopf() const { return nebenaktion_knopf_; }

 private:
  std::string inhalt_, kopfzeile_, titel_label_;
  std::optional<Textknopf> nebenaktion_knopf_;
};

class Kennzahl : public Baustein {
 public:
  Kennzahl(const std::string& eltern, const std::string& titel, const std::string& wert,
           const std::string& zusatz = "", std::optional<std::string> farbe_wert = {}, Optionen optionen = {});
  // Changes only what is given; a new value picks its font again.
  void setzen(std::optional<std::string> wert, std::optional<std::string> zusatz = {},
              std::optional<std::string> farbe_wert = {});
  const std::string& titel_label() const { return titel_; }
  const std::string& wert_label() const { return wert_; }

  // The value's font by its length: role kachelzahl up to 6 characters, then 24 and 19 px.
  static std::string wertschrift(const std::string& wert);
  // The room the value has (the tile's inner width); the value keeps one line in it.
  void platz_setzen(int breite);

 private:
  void wert_einpassen();
  std::string titel_, wert_, zusatz_;
  int platz_ = 0;
};

class Marke : public Baustein {
 public:
  Marke(const std::string& eltern, const std::string& text, std::optional<std::string> farbe_marke = {},
        bool gefuellt = false, Optionen optionen = {});
  void setzen(const std::string& text, std::optional<std::string> farbe_marke = {});
  const std::string& label() const { return label_; }

 private:
  std::string label_;
  bool gefuellt_ = false;
  std::shared_ptr<void> flaeche_;
};

class Balken : public Baustein {
 public:
  Balken(const std::string& eltern, std::optional<double> anteil = {}, std::optional<std::string> farbe_balken = {},
         int hoehe = 0, Optionen optionen = {});
  void setzen(std::optional<double> anteil, std::optional<std::string> farbe_balken = {});
  double anteil() const { return *anteil_; }

 private:
  std::string fuellung_;
  std::shared_ptr<double> anteil_;
};

class Trenner : public Baustein {
 public:
  Trenner(const std::string& eltern, bool senkrecht = false, int dicke = 1, Optionen optionen = {});
};

// The friendly empty state; the caller places the returned frame.
std::string leer_zustand(const std::string& eltern, const std::string& text, const std::string& hinweis = "",
                         const std::string& zeichen = "\u00B7", const std::string& knopf = "", Aktion befehl = {});

class Schalterzeile : public Baustein {
 public:
  using Befehl = std::function<void(bool an)>;
  Schalterzeile(const std::string& eltern, const std::string& text, bool an = false,
                std::optional<std::string> erklaerung = {}, Befehl befehl = {}, Optionen optionen = {});
  void umschalten();
  void setzen(bool an, bool still = true);
  void sperren(bool gesperrt = true, std::optional<std::string> erklaerung = {});
  void erklaerung_setzen(const std::string& text);
  bool gesperrt() const;
  bool an() const;
  // The switch itself (a frame of class Schalter holding its canvas); the view
  // may lock and unlock it alone with schalter_sperren.
  const std::string& schalter() const;
  void schalter_sperren(bool gesperrt);
  const std::string& text_label() const;
  const std::string& erklaerung_label() const;  // empty without explanation

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

class Statuspunkt : public Baustein {
 public:
  Statuspunkt(const std::string& eltern, const std::string& text, const std::string& ton = "aus",
              Optionen optionen = {});
  void setzen(std::optional<std::string> text, std::optional<std::string> ton = {});
  const std::string& punkt() const { return punkt_; }
  const std::string& text_label() const { return text_; }
  // gut, warn, fehler, aus, info to palette names; anything else: tinte_matt.
  static std::string tonfarbe(const std::string& ton);

 private:
  std::string punkt_, text_;
};

class Reglerzeile : public Baustein {
 public:
  using Befehl = std::function<void(double wert)>;
  Reglerzeile(const std::string& eltern, const std::string& text, double wert, double von, double bis,
              const std::string& einheit = "", int nachkomma = 0, std::optional<int> schritte = {},
              Befehl befehl = {}, Optionen optionen = {});
  void setzen(double wert, bool still = true);
  double wert() const;
  const std::string& regler() const;     // the slider (a frame of class Regler)
  const std::string& wertlabel() const;  // the value label
  const std::string& text_label() const;
  int nachkomma() const;
  const std::string& einheit() const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

class Ansichtskopf : public Baustein {
 public:
  Ansichtskopf(const std::string& eltern, const std::string& titel, const std::string& beischrift = "",
               const std::string& aktion = "", Aktion befehl = {}, Optionen optionen = {});
  void setzen(std::optional<std::string> titel, std::optional<std::string> beischrift = {});
  // Packs a widget at the right (pack options; "-side right" unless given) so
  // that it keeps its width and the caption wraps to what is left.
  void rechts_anhaengen(const std::string& widget, Optionen platzierung = {});
  const std::optional<Hauptknopf>& aktion() const { return aktion_; }
  const std::string& titel_label() const { return titel_; }
  const std::string& beischrift_label() const { return beischrift_; }

 private:
  std::string links_, titel_, beischrift_;
  std::optional<Hauptknopf> aktion_;
};

// The mouse wheel (X11's buttons 4 and 5, as steps of +120 up and -120 down)
// goes to the nearest registered block at or above the widget under the
// pointer whose handler takes it (returns true); one that has nothing to
// scroll returns false and the wheel goes on upwards. Lives with the widget.
void rad_anmelden(const std::string& widget, std::function<bool(int schritt)> rollen);

// A vertically scrolling area (canvas, inner frame, thin scroll bar); content
// goes into inhalt(). The wheel scrolls it while the pointer is over it.
class Rollbereich : public Baustein {
 public:
  explicit Rollbereich(const std::string& eltern, Optionen optionen = {});
  const std::string& inhalt() const { return inhalt_; }
  // Scrolls back to the top of the content.
  void nach_oben() const;

 private:
  std::string inhalt_, leinwand_;
};

// The arrow of a drop-down: "▾" over the right end of the menu button `knopf`
// (placed in `rahmen`), opening the same menu and lit with the button. Tk's own
// indicator is a flat bar.
void aufklapp_pfeil(const std::string& rahmen, const std::string& knopf, const std::string& menue, int rand);

// The text cut with "…" to the pixel width it may take in the font (whole when it fits).
std::string eingepasst(const std::string& text, const std::string& font, int platz);
// A one-line label shows the text whole, or cut with "…" to the width it gets, anew
// with every change of its size.
void einpassen(const std::string& label, const std::string& volltext);
// For the self-checks, what a label fitted by einpassen shows of its full text at its
// present width: `richtig` when it is the whole text where that has room and the text
// cut to the room where it has not; the widths say why a text was cut.
struct Einpassung {
  std::string gezeigt;
  bool richtig = false;
  bool gekuerzt = false;
  int noetig = 0;  // width of the whole text
  int platz = 0;   // width the label gives its text
};
Einpassung einpassung(const std::string& label, const std::string& volltext);

// A label of running text wraps at the width that `rahmen` (its parent) gets, anew
// with every change of that width, instead of being cut at the edge.
void umbrechen_in(const std::string& label, const std::string& rahmen);

// For the self-checks of windows built from the kit: every shown text below a
// widget, the texts that do not fit, and how many widgets of a class there are.
struct Textstelle {
  std::string pfad;   // widget, or canvas and item id as "canvas#id"
  std::string text;
  int noetig = 0;     // width the text needs
  int vorhanden = 0;  // width it gets on screen
};
std::vector<Textstelle> texte(const std::string& wurzel);
std::vector<Textstelle> abgeschnittene_texte(const std::string& wurzel);
// Canvas texts that were shortened with "…" to fit (table cells, list rows): they fit
// their place, so abgeschnittene_texte passes them, yet the reader misses the rest.
std::vector<Textstelle> gekuerzte_texte(const std::string& wurzel);
// Both together: every text that hides part of itself from the reader.
std::vector<Textstelle> verdeckte_texte(const std::string& wurzel);
int anzahl_klasse(const std::string& wurzel, const std::string& klasse);

}  // namespace qv::app_theme
