#pragma once
// The one table of the views: a header of column titles in spaced capitals
// (a click on a sortable one sorts by it: ascending, then descending, with
// ▲/▼ behind the title), zebra rows of 34 px, numbers right-aligned in the
// number font, hover and an optional row action, a footnote, a text for the
// empty table and an optional row limit.
//
// Rows are JSON: an array (cells by column position) or an object (cells by
// each column's key). A cell is an object {text, farbe, sortwert}, a boolean
// (ja/nein), a number, null (LEERWERT) or anything else shown as its text.
//
// The body is a canvas that draws only the rows in view: header and rows take
// their column edges from one grid, and thousands of rows cost no more widgets
// than twenty. Beyond `sichtbare_zeilen` rows the body scrolls by itself. The
// table splits its width itself (`spaltenbreiten`): every title whole, then the
// widest cells, shortest first; a weight shares only what is left over.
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
  std::optional<std::string> schluessel;
  bool sortierbar = true;
  int minbreite = 60;

  Spalte() = default;
  Spalte(const char* t) : titel(t) {}
  Spalte(std::string t) : titel(std::move(t)) {}
  // A record with the fields above; other fields are ignored.
  static Spalte aus_json(const Json& angabe);
  bool ist_zahl() const { return typ == "zahl"; }
};

struct Tabellenoptionen {
  std::function<void(const Json& zeile)> auf_zeile;  // gets the row as the caller gave it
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

// What a cell shows and how it sorts.
struct Zellbild {
  std::string text;
  std::string farbe;  // "#rrggbb"
};
Zellbild zelle_zeigen(const Json& zelle);
struct Sortschluessel {
  int art = 1;  // 0: a number, 1: a text
  double zahl = 0;
  std::string text;  // lower case
  auto operator<=>(const Sortschluessel&) const = default;
};
Sortschluessel sortschluessel(const Json& zelle);

class Tabelle : public Baustein {
 public:
  Tabelle(const std::string& eltern, std::vector<Spalte> spalten, std::vector<Json> zeilen = {},
          Tabellenoptionen optionen = {});

  void zeilen_setzen(std::vector<Json> zeilen);
  // Sorts by the column at that index; without a direction: descending when it
  // already is the sort column ascending, else ascending.
  void sortieren(std::size_t spalte, std::optional<bool> absteigend = {});

  const std::vector<Spalte>& spalten() const;
  const std::vector<Json>& zeilen() const;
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
