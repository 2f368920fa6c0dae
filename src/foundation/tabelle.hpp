#pragma once
// The one table of the views: a header of column titles in spaced capitals
// (a click on a sortable one sorts by it: ascending, then descending, with
// ▲/▼ behind the title), zebra rows of 34 px, numbers right-aligned in the
// number font, hover and an optional row action, a footnote, a text for the
// empty table and an optional row limit.
//
// Rows are typed: a cell for each column, in column order (Zelle below).
//
// The body is a canvas that draws only the rows in view: header and rows take
// their column edges from one grid, and thousands of rows cost no more widgets
// than twenty. Beyond `sichtbare_zeilen` rows the body scrolls by itself. The
// table splits its width itself (`spaltenbreiten`): every title (and every cell
// of a `ganz` column) whole, then the widest cells, shortest first; a weight shares
// only what is left over. A cell keeps one margin on its aligned side; two columns
// are one margin apart.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/bausteine.hpp"

namespace qv::app_theme {

using Json = nlohmann::ordered_json;

struct Spalte {
  std::string titel;
  std::string typ = "text";  // "zahl": right-aligned in the number font
  int gewicht = 1;
  bool sortierbar = true;
  int minbreite = 60;
  // Its cells show whole, as its title does: its widest cell is its least width, and
  // the other columns give way (a fixed phrase such as the too-few text, beside names).
  bool ganz = false;

  Spalte() = default;
  Spalte(const char* t) : titel(t) {}
  Spalte(std::string t) : titel(std::move(t)) {}
  bool ist_zahl() const { return typ == "zahl"; }
};

// How a cell sorts: numbers before texts, texts by their lower case.
struct Sortschluessel {
  int art = 1;  // 0: a number, 1: a text
  double zahl = 0;
  std::string text;  // lower case
  auto operator<=>(const Sortschluessel&) const = default;
};

// One cell: the text it shows, its colour (a palette role or "#rrggbb") and what
// it sorts by. The view that builds a cell chooses the colour from the value it
// shows, never from the text.
struct Zelle {
  std::string text;
  std::string farbe = "tinte_zweit";
  Sortschluessel sortwert;

  // A text sorted by itself.
  static Zelle text_zelle(std::string text, std::string farbe = "tinte_zweit");
  // A text sorted by a number (a result by win, a rate by its share).
  static Zelle nach_zahl(std::string text, std::string farbe, double sortwert);
  // A text sorted by another text (a short date by its stored form).
  static Zelle nach_text(std::string text, std::string farbe, const std::string& sortwert);
  // A number, whole without decimals, else with one; sorted by its value.
  static Zelle zahl(double wert);
  // Nothing: LEERWERT in tinte_matt, sorted as an empty text.
  static Zelle leer();
  // A value as a record holds it: a number, nothing (null), a truth value (ja/nein)
  // or anything else as its text.
  static Zelle wert(const Json& wert);
};
// One row: a cell for each column, in column order.
using Tabellenzeile = std::vector<Zelle>;

struct Tabellenoptionen {
  std::function<void(std::size_t zeile)> auf_zeile;  // gets the row's index in the rows as given
  bool sortierbar = true;
  std::size_t max_zeilen = 0;                        // 0: no limit
  std::optional<std::string> fussnote;
  std::optional<std::string> leer_text;              // default: tabelle.leer
  std::size_t sichtbare_zeilen = 20;                 // more rows scroll inside the table
  Optionen optionen;                                 // further options of the outer frame
};

// Widths of the columns in a room of `platz` px. Each column has at least its
// floor (its title); the rest goes first to the columns whose widest cell needs
// least beyond its floor, so that short texts (dates, numbers) show whole and the
// long ones share what is left; room beyond every need goes by the weights.
std::vector<int> spaltenbreiten(const std::vector<int>& boden, const std::vector<int>& bedarf,
                                const std::vector<int>& gewicht, int platz);

// The colour a cell is drawn in: its role's colour, its "#rrggbb" as it is, the
// default for an unknown role.
std::string zellfarbe(const Zelle& zelle);

class Tabelle : public Baustein {
 public:
  Tabelle(const std::string& eltern, std::vector<Spalte> spalten, std::vector<Tabellenzeile> zeilen = {},
          Tabellenoptionen optionen = {});

  void zeilen_setzen(std::vector<Tabellenzeile> zeilen);
  // Sorts by the column at that index; without a direction: descending when it
  // already is the sort column ascending, else ascending.
  void sortieren(std::size_t spalte, std::optional<bool> absteigend = {});

  const std::vector<Spalte>& spalten() const;
  const std::vector<Tabellenzeile>& zeilen() const;
  // Indices into zeilen() of the shown rows, in shown order (sorted, limited).
  const std::vector<std::size_t>& reihenfolge() const;
  std::optional<std::size_t> sortspalte() const;
  bool absteigend() const;
  const std::string& kopf_label(std::size_t spalte) const;
  const std::string& koerper() const;  // the canvas of the rows
  // Scrolls the body so that shown row n is the first in view.
  void rollen_zu(std::size_t n);

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

}  // namespace qv::app_theme
