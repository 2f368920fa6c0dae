#pragma once
// The statistics view's own widgets: the segment bar, a dropdown over
// (key, label) pairs, the explanatory text that wraps at a width set from
// outside, the label/value list of the highlights, the trend chart, one
// column of the item leaderboard and the tile row of the details card.
// They take every text from their caller, draw with the theme's palette and
// fonts only, and touch neither settings nor files. UI thread only.
//
// A widget object is a handle: copies share the widget and its state, which
// live as long as the Tk widget does.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bausteine.hpp"
#include "overlay/sprite_cache.hpp"
#include "views/statistics/statistik_helfer.hpp"

namespace qv::view_statistik {

using Optionen = app_theme::Optionen;

// Width of a text in a font role, in pixels.
int text_breite(const std::string& text, std::string_view rolle);

class Segmentwahl : public app_theme::Baustein {
 public:
  static constexpr int INNEN = 14;
  using Befehl = std::function<void(const std::string& schluessel)>;
  Segmentwahl(const std::string& eltern, const Paare& eintraege, std::optional<std::string> gewaehlt = {},
              Befehl befehl = {});
  void waehlen(const std::string& schluessel, bool still = false);
  void beschriftungen_setzen(const Paare& eintraege);
  const std::string& gewaehlt() const;
  // Key to its button (a frame of class Segmentknopf holding the label).
  const std::map<std::string, std::string>& knoepfe() const;
  std::string knopf_text(const std::string& schluessel) const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

class Auswahl : public app_theme::Baustein {
 public:
  using Befehl = std::function<void(const std::string& schluessel)>;
  Auswahl(const std::string& eltern, const Paare& eintraege, std::optional<std::string> gewaehlt = {},
          Befehl befehl = {}, int breite = 150);
  void schluessel_setzen(const std::string& schluessel);
  void beschriftungen_setzen(const Paare& eintraege);
  // The key of the shown label; empty when the shown text is no label.
  std::string schluessel() const;
  std::string angezeigt() const;
  // Picks a label as the user would (the popup's entry).
  void waehlen_wie_nutzer(const std::string& beschriftung);

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

class Fliesstext : public app_theme::Baustein {
 public:
  Fliesstext(const std::string& eltern, const std::string& text, Optionen optionen = {});
  void breite_setzen(int breite);
  int breite() const { return *breite_; }

 private:
  std::shared_ptr<int> breite_;
};

class Kennwertliste : public app_theme::Baustein {
 public:
  explicit Kennwertliste(const std::string& eltern);
  void hinzu(const std::string& beschriftung, const std::string& wert, const std::optional<std::string>& notiz = {},
             const std::optional<std::string>& farbe = {});
  void trennen();
  int zeilen() const { return *zeile_; }

 private:
  std::shared_ptr<int> zeile_;
};

// ---------------------------------------------------------------- trend chart

struct Punkt {
  double wert = 0;  // missing and negative values count as 0
  std::string beschriftung;
  app_theme::Ausgang ergebnis = app_theme::Ausgang::unbekannt;
};

class Verlaufsdiagramm : public app_theme::Baustein {
 public:
  static constexpr int RAND_LINKS = 58, RAND_RECHTS = 16, RAND_OBEN = 26, RAND_UNTEN = 28;
  // From this many points on, the plot area with its grid, line and dots is one
  // picture instead of an item per dot: the window system would otherwise draw
  // every dot again each time the chart is uncovered (a view switch).
  static constexpr std::size_t BILD_AB = 1000;
  explicit Verlaufsdiagramm(const std::string& eltern, int hoehe = 190, std::size_t bild_ab = BILD_AB);
  void setzen(std::vector<Punkt> punkte, const std::optional<std::string>& leer_text = {});
  void aufraeumen();
  // Draws now (the redraw that a size change schedules 40 ms later).
  void zeichnen();
  const std::string& leinwand() const;
  const std::string& legende() const;
  bool redraw_geplant() const;
  // The dots the last drawing showed, as items or in the picture.
  std::size_t punkte_gezeigt() const;
  // The picture of the plot area; empty while the dots are items.
  std::string bild() const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

// ---------------------------------------------------------------- lists and tiles

// An image for (slug or sprite name, size, background colour), or nothing.
// The widget keeps what it got until its next setzen, so no shown image is released.
using Bildgeber = std::function<sprite_cache::BildPtr(const std::string& name, int groesse,
                                                      const std::string& hintergrund)>;

struct Bestenzeile {
  std::string slug;
  std::string name;
  int in_siegen = 0;
  int in_niederlagen = 0;
  int vorkommen = 0;
  long long delta = 0;
  std::optional<std::string> url;
};

class ItemListe : public app_theme::Baustein {
 public:
  static constexpr int SPRITE = 30;
  ItemListe(const std::string& eltern, Bildgeber bilder = {}, std::function<void(const std::string& url)> klick = {});
  void setzen(const std::vector<Bestenzeile>& eintraege, const std::string& leer_text);
  // The name label of row r (1-based), for checks.
  std::string name_label(std::size_t r) const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

struct Kachelfuss {
  std::string name;
  std::string sprite;
  std::string farbe;
  bool gedeutet = true;  // false: the name is the save's raw identifier
};

struct Kachel {
  std::string kopf;
  std::string sprite;
  std::string name;
  bool gedeutet = true;
  std::string beischrift;
  std::string beischrift_farbe;
  std::string text;
  std::optional<Kachelfuss> unten;
};

class Kachelreihe : public app_theme::Baustein {
 public:
  static constexpr int BILD = 44, BILD_KLEIN = 24, TEXT_ZEICHEN = 62, UMBRUCH_MIN = 90, UMBRUCH_LUFT = 6;
  explicit Kachelreihe(const std::string& eltern, Bildgeber bilder = {});
  void setzen(const std::vector<Kachel>& kacheln, const std::string& leer_text = "");
  // Applies the wrap widths for the row's current width (also on every size change).
  void umbruch_anwenden();
  int spalten() const;
  int innenbreite() const;
  std::size_t bilder() const;
  // Name label of tile i, for checks.
  std::string name_label(std::size_t i) const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

}  // namespace qv::view_statistik
