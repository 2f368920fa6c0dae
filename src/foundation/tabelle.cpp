/*
 * Shows rows of cells as a sortable, scrolling table in Tk. Header labels sit in a grid frame, and
 * the rows in view are painted on one canvas below them. The rows stay in the order they were
 * given; a separate list of indices maps a shown position to its row. New rows are measured first,
 * then neu() sorts, labels the headers, splits the width and repaints; a new sort order runs neu()
 * alone, and a resize splits and repaints. Handlers that need the shared state reach it through
 * weak pointers and do nothing once it is gone.
 */
#include "foundation/tabelle.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "foundation/sprache.hpp"

namespace qv::app_theme {
namespace {

using tk::Wort;
using tk::Worte;

using tk::rufen;

// Folds case for the sort keys, so that "Anna" and "anna" get the same key and the stable sort
// leaves them in their given order.
std::string klein(const std::string& text) {
  // Plain ASCII (dates, most names) lowercases the same by byte; a table of 10,000
  // runs would otherwise pay a Unicode round trip per cell.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string aus(text);
    for (char& c : aus)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return aus;
  }
  // The root locale gives the same keys on every machine; a Turkish one would turn "I" into a
  // dotless i.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  u.toLower(icu::Locale::getRoot());
  std::string aus;
  u.toUTF8String(aus);
  return aus;
}

// A value that is neither text nor number, shown as JSON writes it.
std::string als_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  return v.dump();
}

// One shared cell that outlives its callers, so that zelle() can return a reference even for a row
// with fewer cells than the table has columns.
const Zelle& leer_zelle() {
  static const Zelle leer = Zelle::leer();
  return leer;
}

}  // namespace

Zelle Zelle::text_zelle(std::string text, std::string farbe) {
  // The key must be built before the text is moved into the cell; after the move there would be
  // nothing left to read. Its first field is 1 for a text and 0 for a number.
  Sortschluessel s{1, 0, klein(text)};
  return {std::move(text), std::move(farbe), std::move(s)};
}

// Sorts by a number other than what the text spells, so that a formatted value keeps its numeric
// order.
Zelle Zelle::nach_zahl(std::string text, std::string farbe, double sortwert) {
  return {std::move(text), std::move(farbe), {0, sortwert, {}}};
}

Zelle Zelle::nach_text(std::string text, std::string farbe, const std::string& sortwert) {
  return {std::move(text), std::move(farbe), {1, 0, klein(sortwert)}};
}

Zelle Zelle::zahl(double wert) {
  // 12 is whole and passes 0 as the second argument, 12.5 passes 1. Infinity equals its own floor,
  // so it has to be ruled out first. The call below names the namespace because this method hides
  // the free function of the same name.
  const bool ganz = std::isfinite(wert) && wert == std::floor(wert);
  return {app_theme::zahl(wert, ganz ? 0 : 1), "tinte_zweit", {0, wert, {}}};
}

// The key is that of an empty text, so the mark shown for a missing value plays no part in
// sorting.
Zelle Zelle::leer() { return {std::string(LEERWERT), "tinte_matt", {1, 0, {}}}; }

Zelle Zelle::wert(const Json& wert) {
  if (wert.is_null()) return leer();
  if (wert.is_number()) return zahl(wert.get<double>());
  // Yes and no sort as 1 and 0, not by their translated words, so the order does not change with
  // the language.
  if (wert.is_boolean())
    return nach_zahl(sprache::t(wert.get<bool>() ? "tabelle.ja" : "tabelle.nein"), "tinte_zweit", wert.get<bool>() ? 1 : 0);
  return text_zelle(als_text(wert));
}

std::string zellfarbe(const Zelle& zelle) {
  // A literal such as "#a0b0c0" is passed through; other values are looked up as colour names. A
  // name that farbe() rejects gets a fallback, so that one cell cannot break off the painting of
  // the table.
  if (!zelle.farbe.empty() && zelle.farbe.front() == '#') return zelle.farbe;
  try {
    return farbe(zelle.farbe);
  } catch (const std::invalid_argument&) {
    return farbe("tinte_zweit");
  }
}

// Gives each column its floor, then fills up needs, then shares what is left by weight. With
// floors 50, 50, 50, needs 60, 100, 200 and 300 to share out, 150 remain: the first takes the 10
// it lacks, the second its 50, the third the last 90, which makes 60, 100, 140. If the floors
// alone use up the space they are returned as they are, and their sum may exceed it.
std::vector<int> spaltenbreiten(const std::vector<int>& boden, const std::vector<int>& bedarf,
                                const std::vector<int>& gewicht, int platz) {
  const std::size_t n = boden.size();
  std::vector<int> breiten = boden;
  long rest = platz - std::accumulate(boden.begin(), boden.end(), 0L);
  if (rest <= 0 || n == 0) return breiten;
  std::vector<int> fehlt(n);
  // The lists for need and weight may be shorter than the floors; a missing entry counts as 0.
  for (std::size_t i = 0; i < n; ++i) fehlt[i] = std::max(0, (i < bedarf.size() ? bedarf[i] : 0) - boden[i]);
  std::vector<std::size_t> folge(n);
  std::iota(folge.begin(), folge.end(), std::size_t{0});
  std::ranges::stable_sort(folge, [&](std::size_t a, std::size_t b) { return fehlt[a] < fehlt[b]; });
  // Smallest need first: each column takes what it lacks or an even share of
  // what is left, whichever is less.
  long offen = static_cast<long>(n);
  for (const std::size_t i : folge) {
    // The divisor counts the columns still to be served, this one included, so what a modest
    // column leaves over raises the share of the later, needier ones.
    const long dazu = std::min<long>(fehlt[i], rest / offen--);
    breiten[i] += static_cast<int>(dazu);
    rest -= dazu;
  }
  // Something is left here only when every need is met; otherwise the last column in the order has
  // taken the rest.
  if (rest <= 0) return breiten;
  long summe = 0;
  for (std::size_t i = 0; i < n; ++i) summe += std::max(0, i < gewicht.size() ? gewicht[i] : 0);
  // Has to be a column that takes part in the sharing, so that the rounding remainder does not
  // widen one of weight 0. Without any weights the shares are even and it is the last column.
  std::size_t letzte = n - 1;  // takes what rounding leaves
  for (std::size_t i = 0; i < n; ++i)
    if (summe == 0 || (i < gewicht.size() && gewicht[i] > 0)) letzte = i;
  // The shares are computed from this fixed amount, since rest shrinks in the loop. 100 left with
  // weights 1, 0, 2 gives 33, 0, and the remaining 67 to the last.
  const long verteilt = rest;
  for (std::size_t i = 0; i < n; ++i) {
    const long g = summe == 0 ? 1 : std::max(0, i < gewicht.size() ? gewicht[i] : 0);
    const long dazu = i == letzte ? rest : verteilt * g / (summe == 0 ? static_cast<long>(n) : summe);
    breiten[i] += static_cast<int>(dazu);
    rest -= dazu;
  }
  return breiten;
}

// Two ways of counting rows meet here: an index into zeilen, and a shown position k, which
// reihenfolge translates into such an index. The first row in view and the highlighted row are
// shown positions, so they lose their meaning when the order changes.
struct Tabelle::Zustand {
  std::vector<Spalte> spalten;
  std::vector<Tabellenzeile> zeilen;
  Tabellenoptionen o;
  std::string leer_text;
  std::optional<std::size_t> sortspalte;
  bool absteigend = false;
  // Shown position to index in zeilen; shorter than zeilen when a row limit applies.
  std::vector<std::size_t> reihenfolge;

  std::string rahmen, gitter, leinwand, leiste, leer_label, fuss;
  std::vector<std::string> koepfe;
  std::size_t erste = 0;            // first shown row in view
  std::optional<std::size_t> hell;  // shown row under the pointer
  int zeile_h = 34;
  int innen = 0;                    // a cell's inner margin on the side it is aligned to
  std::vector<int> titelbreite;     // each column's least width: its title (or its own least width)
  int markenbreite = 0;             // what the sort mark adds to the sort column's title
  std::vector<int> bedarf;          // each column's width for its widest cell
  std::vector<int> breiten;         // each column's width now
  int platz = 0;                    // the grid's width, 0 before it is shown

  static const Zelle& zelle(const Tabellenzeile& zeile, std::size_t i) {
    return i < zeile.size() ? zeile[i] : leer_zelle();
  }

  // At least one row, even if the options ask for 0, so the canvas keeps a height and paging a
  // step.
  std::size_t sichtbar() const { return std::max<std::size_t>(1, o.sichtbare_zeilen); }

  // A cell keeps its margin on the side it is aligned to. On its other side it needs
  // one only where the neighbour's text may reach the shared edge too: a number right
  // of a text, and a text at the table's right end. Two columns are one margin apart.
  int rand(std::size_t i) const {
    // With a margin of 8, the columns text, number, number, text get 8, 16, 8, 16: the first
    // number stands right of a text, and the last text ends at the table's edge.
    const bool zahl = spalten[i].ist_zahl();
    const bool gegenueber = zahl ? i > 0 && !spalten[i - 1].ist_zahl() : i + 1 == spalten.size();
    return innen + (gegenueber ? innen : 0);
  }

  void ordnen() {
    // Starts from the given order at every call, so rows with equal keys do not depend on what was
    // sorted before.
    reihenfolge.resize(zeilen.size());
    std::iota(reihenfolge.begin(), reihenfolge.end(), std::size_t{0});
    if (sortspalte && !spalten.empty()) {
      // sortieren() takes any index, so one past the end falls back to the last column here.
      const std::size_t s = std::min(*sortspalte, spalten.size() - 1);
      std::vector<Sortschluessel> k;
      k.reserve(zeilen.size());
      for (const auto& z : zeilen) k.push_back(zelle(z, s).sortwert);
      // Descending swaps the operands instead of reversing the result, which keeps equal rows in
      // their given order in both directions.
      if (absteigend)
        std::ranges::stable_sort(reihenfolge, [&](std::size_t a, std::size_t b) { return k[b] < k[a]; });
      else
        std::ranges::stable_sort(reihenfolge, [&](std::size_t a, std::size_t b) { return k[a] < k[b]; });
    }
    // Cut after sorting, so a limit of 100 keeps the first 100 rows of the chosen order, not of
    // the given one. 0 means no limit.
    if (o.max_zeilen > 0 && reihenfolge.size() > o.max_zeilen) reihenfolge.resize(o.max_zeilen);
  }

  void koepfe_beschriften() {
    for (std::size_t i = 0; i < koepfe.size(); ++i) {
      std::string text = versalien(spalten[i].titel);
      const bool aktiv = sortspalte == i;
      if (aktiv) text += absteigend ? " \u25BC" : " \u25B2";
      rufen({koepfe[i], "configure", "-text", text, "-foreground", farbe(aktiv ? "tinte" : "tinte_matt")});
    }
  }

  // Everything after a change of rows or order.
  void neu() {
    // Sorting comes first because the number of shown rows decides whether the scrollbar takes
    // width in aufteilen(), and the column widths must stand before malen() draws on them.
    ordnen();
    koepfe_beschriften();
    aufteilen();
    hell.reset();
    const std::size_t n = reihenfolge.size();
    const std::size_t breite = std::max<std::size_t>(1, spalten.size());
    // The canvas and the empty-table label share grid row 2, so one has to leave before the other
    // is placed.
    if (n == 0) {
      rufen({"grid", "remove", leinwand});
      rufen({"grid", "remove", leiste});
      rufen({"grid", leer_label, "-row", 2, "-column", 0, "-columnspan", breite, "-sticky", "nsew", "-padx",
             Wort::liste({abstand("zelle_waagerecht"), 0})});
      return;
    }
    rufen({"grid", "remove", leer_label});
    const std::size_t im_blick = std::min(n, sichtbar());
    rufen({leinwand, "configure", "-height", static_cast<int>(im_blick) * zeile_h});
    rufen({"grid", leinwand, "-row", 2, "-column", 0, "-columnspan", breite, "-sticky", "nsew"});
    if (n > im_blick)
      rufen({"grid", leiste, "-row", 2, "-column", breite, "-sticky", "ns"});
    else
      rufen({"grid", "remove", leiste});
    // Keeps the last page full when rows have gone: with 30 rows and 12 in view the first shown is
    // at most 18.
    erste = std::min(erste, n - im_blick);
    malen();
  }

  // Each column's width for its widest cell. Only the longest texts by length are
  // measured, so that thousands of rows cost a few measurements per column.
  void bedarf_messen() {
    constexpr std::size_t KANDIDATEN = 8;
    const std::string zahlfont = schrift("tabellenzahl").name, textfont = schrift("tabellenzelle").name;
    bedarf.assign(spalten.size(), 0);
    for (std::size_t i = 0; i < spalten.size(); ++i) {
      std::vector<std::string> laengste;
      for (const auto& z : zeilen) {
        std::string text = zelle(z, i).text;
        // The list is kept longest first, so its last entry is the one to beat. Length is counted
        // in bytes, which only roughly follows the drawn width; that is why several candidates are
        // measured and not just one.
        if (laengste.size() == KANDIDATEN && text.size() <= laengste.back().size()) continue;
        const auto stelle = std::ranges::find_if(laengste, [&](const std::string& l) { return l.size() < text.size(); });
        laengste.insert(stelle, std::move(text));
        if (laengste.size() > KANDIDATEN) laengste.pop_back();
      }
      const auto& font = spalten[i].ist_zahl() ? zahlfont : textfont;
      // The margin is added here, so that a need can be compared directly with a column's width.
      // All rows count, even those cut by the limit, so sorting does not change the need.
      for (const auto& text : laengste)
        if (!text.empty())
          bedarf[i] = std::max(bedarf[i], tk::rufen_als<int>({"font", "measure", font, text}) + rand(i));
    }
  }

  // Splits the grid's width among the columns; the rows are drawn on these edges.
  // Only the sort column has room for the sort mark: the others need it only
  // once they are sorted by.
  void aufteilen() {
    std::vector<int> gewichte, boden = titelbreite;
    for (const auto& s : spalten) gewichte.push_back(s.gewicht);
    if (sortspalte && *sortspalte < boden.size()) boden[*sortspalte] += markenbreite;
    // Such a column has its widest cell as its floor, and a lack of space is left to the other
    // columns.
    for (std::size_t i = 0; i < spalten.size(); ++i)
      if (spalten[i].ganz) boden[i] = std::max(boden[i], bedarf[i]);
    // The scrollbar stands in the same grid frame, so its width is not available to the columns.
    // The requested width is known even before the bar is on screen.
    const int leiste_breite = leiste_sichtbar() ? tk::rufen_als<int>({"winfo", "reqwidth", leiste}) : 0;
    auto neu_breiten = platz > 0 ? spaltenbreiten(boden, bedarf, gewichte, platz - leiste_breite) : boden;
    // Resize events lead here as well; unchanged widths end the work before Tk is asked to lay out
    // the grid again.
    if (neu_breiten == breiten) return;
    breiten = std::move(neu_breiten);
    // Weight 0 and a fixed least size keep Tk from stretching columns on its own, so the headers
    // stay on the edges the canvas rows are drawn on.
    for (std::size_t i = 0; i < breiten.size(); ++i)
      rufen({"grid", "columnconfigure", gitter, static_cast<int>(i), "-weight", 0, "-minsize", breiten[i]});
  }

  // Left edge and width of each column, in the canvas's coordinates.
  std::vector<std::pair<int, int>> spaltenraender() const {
    // A running sum: widths 60, 100, 140 give (0, 60), (60, 100), (160, 140).
    std::vector<std::pair<int, int>> r;
    int x = 0;
    for (const int w : breiten) {
      r.emplace_back(x, w);
      x += w;
    }
    return r;
  }

  std::string zeilenfarbe(std::size_t k) const {
    if (hell == k) return farbe("holz_erhoben");
    // Stripes follow the shown position, so they alternate after any sort and move along with
    // their rows while scrolling.
    return farbe(k % 2 == 0 ? "holz_karte" : "holz_zebra");
  }

  void malen() {
    rufen({leinwand, "delete", "all"});
    const std::size_t n = reihenfolge.size();
    if (n == 0) return;
    const auto raender = spaltenraender();
    const int breite = tk::rufen_als<int>({"winfo", "width", leinwand});
    const std::string zahlfont = schrift("tabellenzahl").name, textfont = schrift("tabellenzelle").name;
    const std::size_t ende = std::min(n, erste + sichtbar());
    for (std::size_t k = erste; k < ende; ++k) {
      const int y = static_cast<int>(k - erste) * zeile_h;
      // "z5" tags everything in shown row 5, "z5g" its background alone. hervorheben() recolours
      // by the second tag and so leaves the texts as they are.
      const std::string marke = "z" + std::to_string(k);
      rufen({leinwand, "create", "rectangle", 0, y, std::max(breite, 1), y + zeile_h, "-fill", zeilenfarbe(k),
             "-outline", "", "-tags", Wort::liste({marke, marke + "g"})});
      const Tabellenzeile& zeile = zeilen[reihenfolge[k]];
      for (std::size_t i = 0; i < spalten.size() && i < raender.size(); ++i) {
        const Zelle& bild = zelle(zeile, i);
        if (bild.text.empty()) continue;
        const bool rechts = spalten[i].ist_zahl();
        const auto& font = rechts ? zahlfont : textfont;
        const auto [x, w] = raender[i];
        const std::string text = app_theme::eingepasst(bild.text, font, std::max(0, w - rand(i)));
        // Numbers end one margin before the right edge, other cells start one margin after the
        // left. A number column at 160, 140 wide, with a margin of 8 is anchored at 292.
        rufen({leinwand, "create", "text", rechts ? x + w - innen : x + innen, y + zeile_h / 2, "-anchor",
               rechts ? "e" : "w", "-text", text, "-font", font, "-fill", zellfarbe(bild), "-tags", marke});
      }
    }
    if (leiste_sichtbar()) {
      // The bar wants fractions of the whole: row 6 first, 12 in view and 30 in all gives 0.2 and
      // 0.6.
      const double g = static_cast<double>(n);
      rufen({leiste, "set", static_cast<double>(erste) / g, static_cast<double>(ende) / g});
    }
  }

  bool leiste_sichtbar() const { return reihenfolge.size() > sichtbar(); }

  void rollen(long schritte) {
    const std::size_t n = reihenfolge.size(), im_blick = std::min(n, sichtbar());
    // The target is held between the first row and the last full page, so callers may pass steps
    // of any size.
    const long neu = std::clamp<long>(static_cast<long>(erste) + schritte, 0, static_cast<long>(n - im_blick));
    if (static_cast<std::size_t>(neu) == erste) return;
    erste = static_cast<std::size_t>(neu);
    // After the shift another row lies under the pointer; the next movement highlights it.
    hell.reset();
    malen();
  }

  std::optional<std::size_t> zeile_bei(int y) const {
    // Division rounds towards zero, so without this check a y of -10 would hit the first row. With
    // rows 34 high and row 5 first, a y of 70 gives row 7.
    if (y < 0) return {};
    const std::size_t k = erste + static_cast<std::size_t>(y / zeile_h);
    if (k >= reihenfolge.size() || k >= erste + sichtbar()) return {};
    return k;
  }

  void hervorheben(std::optional<std::size_t> k) {
    if (k == hell) return;
    const auto alt = hell;
    // Set before recolouring, because zeilenfarbe() reads it: the old row gets its stripe back and
    // the new one the highlight.
    hell = k;
    for (auto r : {alt, k})
      if (r) rufen({leinwand, "itemconfigure", "z" + std::to_string(*r) + "g", "-fill", zeilenfarbe(*r)});
  }
};

Tabelle::Tabelle(const std::string& eltern, std::vector<Spalte> spalten, std::vector<Tabellenzeile> zeilen,
                 Tabellenoptionen optionen)
    : z_(std::make_shared<Zustand>()) {
  auto& z = *z_;
  z.spalten = std::move(spalten);
  z.zeilen = std::move(zeilen);
  z.o = std::move(optionen);
  z.leer_text = z.o.leer_text.value_or(sprache::t("tabelle.leer"));
  z.zeile_h = mass("tabellenzeile");
  const std::string grund = farbe("holz_karte");

  pfad_ = z.rahmen = neuer_pfad(eltern);
  rufen({"frame", z.rahmen, "-class", "Tabelle", "-background", grund, "-borderwidth", 0, "-highlightthickness", 0});
  // The caller's options go in before the background is read back below, so the inner widgets take
  // over a background set there.
  if (!z.o.optionen.empty()) {
    Worte w{z.rahmen, "configure"};
    w.insert(w.end(), z.o.optionen.begin(), z.o.optionen.end());
    rufen(w);
  }
  const std::string hg = rufen({z.rahmen, "cget", "-background"});
  z.gitter = neuer_pfad(z.rahmen);
  rufen({"frame", z.gitter, "-background", hg, "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", z.gitter, "-side", "top", "-fill", "both", "-expand", 1});

  const int innen = z.innen = abstand("zelle_waagerecht");
  const std::string kopfschrift = schrift("tabellenkopf").name;
  const auto kopfbreite = [&](const std::string& text) {
    return tk::rufen_als<int>({"font", "measure", kopfschrift, text});
  };
  // The wider of the two marks is reserved, so reversing the order does not change the column's
  // floor.
  z.markenbreite = std::max(kopfbreite(" \u25BC"), kopfbreite(" \u25B2"));
  for (std::size_t i = 0; i < z.spalten.size(); ++i) {
    const auto& s = z.spalten[i];
    // A column is never narrower than its title, so that a narrow window squeezes
    // the cells, never the header.
    z.titelbreite.push_back(std::max({0, s.minbreite, kopfbreite(versalien(s.titel)) + innen}));
    const std::string kopf = beschriftung(z.gitter, "", "tabellenkopf", "tinte_matt",
                                          {"-anchor", s.ist_zahl() ? "e" : "w"});
    rufen({"grid", kopf, "-row", 0, "-column", static_cast<int>(i), "-sticky", "nsew", "-padx",
           Wort::liste({s.ist_zahl() ? 0 : innen, s.ist_zahl() ? innen : 0})});
    if (z.o.sortierbar && s.sortierbar) {
      rufen({kopf, "configure", "-cursor", "hand2"});
      // A strong pointer held in the binding would keep the state alive for as long as the binding
      // exists.
      std::weak_ptr<Zustand> schwach = z_;
      tk::widget_binden(kopf, "<ButtonRelease-1>", [schwach, i] {
        if (auto z = schwach.lock()) {
          // Has to run before sortspalte is overwritten: a second click on the same column
          // reverses the order, while a click on another one starts ascending.
          z->absteigend = z->sortspalte == i && !z->absteigend;
          z->sortspalte = i;
          z->neu();
        }
      });
    }
    z.koepfe.push_back(kopf);
  }
  rufen({"grid", "rowconfigure", z.gitter, 0, "-minsize", mass("tabellenkopf")});
  rufen({"grid", "rowconfigure", z.gitter, 2, "-minsize", z.zeile_h});
  const std::string regel = neuer_pfad(z.gitter);
  rufen({"frame", regel, "-background", farbe("linie"), "-height", 1, "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"grid", regel, "-row", 1, "-column", 0, "-columnspan", std::max<std::size_t>(1, z.spalten.size()), "-sticky",
         "ew"});

  z.leinwand = neuer_pfad(z.gitter);
  // The canvas asks for a width of just 1 and is stretched by the grid, so the columns decide how
  // wide the table is.
  rufen({"canvas", z.leinwand, "-background", hg, "-borderwidth", 0, "-highlightthickness", 0, "-width", 1,
         "-height", z.zeile_h, "-cursor", z.o.auf_zeile ? "hand2" : ""});
  z.leiste = neuer_pfad(z.gitter);
  rufen({"scrollbar", z.leiste, "-orient", "vertical", "-width", 10, "-borderwidth", 0, "-elementborderwidth", 0,
         "-relief", "flat", "-highlightthickness", 0, "-troughcolor", hg, "-background", farbe("achse"),
         "-activebackground", farbe("linie")});
  z.leer_label = beschriftung(z.gitter, z.leer_text, "erklaertext", "tinte_matt");

  std::weak_ptr<Zustand> schwach = z_;
  // Wraps a handler so that the state is locked for the length of the call and cannot vanish in
  // the middle of it.
  const auto mit = [schwach](auto fn) {
    return [schwach, fn](const tk::Argumente& a) {
      if (auto z = schwach.lock()) fn(*z, a);
    };
  };
  const auto y_von = [](const tk::Argumente& a) { return std::stoi(a.at(0)); };
  tk::widget_binden(z.leinwand, "<Configure>", mit([](Zustand& z, const tk::Argumente&) { z.malen(); }));
  tk::widget_binden(z.gitter, "<Configure>", mit([](Zustand& z, const tk::Argumente& a) {
                      // The first real width arrives here; until then platz is 0 and the columns
                      // stand at their floors.
                      z.platz = std::stoi(a.at(0));
                      z.aufteilen();
                      z.malen();
                    }),
                    {"%w"});
  tk::widget_binden(z.leinwand, "<Motion>",
                    mit([y_von](Zustand& z, const tk::Argumente& a) { z.hervorheben(z.zeile_bei(y_von(a))); }), {"%y"});
  tk::widget_binden(z.leinwand, "<Leave>", mit([](Zustand& z, const tk::Argumente&) { z.hervorheben({}); }));
  tk::widget_binden(z.leinwand, "<ButtonRelease-1>",
                    mit([y_von](Zustand& z, const tk::Argumente& a) {
                      const auto k = z.zeile_bei(y_von(a));
                      if (!k || !z.o.auf_zeile) return;
                      // The callback gets the index into zeilen, not the shown position, so it
                      // stays right under any sort order.
                      z.o.auf_zeile(z.reihenfolge[*k]);
                    }),
                    {"%y"});
  rad_anmelden(z.leinwand, [schwach](int schritt) {
    auto z = schwach.lock();
    if (!z || !z->leiste_sichtbar()) return false;
    // A step of 120 moves three rows towards the start. Multiplying before dividing lets smaller
    // steps count: 40 still moves one row.
    z->rollen(-3 * schritt / 120);
    return true;
  });
  rufen({z.leiste, "configure", "-command", tk::widget_befehl(z.leiste, mit([](Zustand& z, const tk::Argumente& a) {
                                               if (a.empty()) return;
                                               const long n = static_cast<long>(z.reihenfolge.size());
                                               if (a[0] == "moveto" && a.size() > 1) {
                                                 // The bar names an absolute place, which rollen()
                                                 // needs as a difference: 0.4 of 30 rows is row 12,
                                                 // so from row 6 it moves by 6.
                                                 z.rollen(std::lround(std::stod(a[1]) * n) - static_cast<long>(z.erste));
                                               } else if (a[0] == "scroll" && a.size() > 2) {
                                                 const long s = std::stol(a[1]);
                                                 z.rollen(a[2] == "pages" ? s * static_cast<long>(z.sichtbar()) : s);
                                               }
                                             }))});

  if (z.o.fussnote) {
    z.fuss = beschriftung(z.rahmen, *z.o.fussnote, "erklaertext", "tinte_matt");
    rufen({"pack", z.fuss, "-side", "top", "-fill", "x", "-pady", Wort::liste({abstand("klein"), 0})});
    const std::string fuss = z.fuss;
    tk::widget_binden(z.rahmen, "<Configure>", [fuss](const tk::Argumente& a) {
      // At least 1, because Tk takes 0 as no wrapping at all.
      tk::rufen({fuss, "configure", "-wraplength", std::max(1, std::stoi(a.at(0)))});
    }, {"%w"});
  }
  tk::am_widget_halten(z.rahmen, z_);
  // The needs must be known before neu(), which splits the width by them.
  z.bedarf_messen();
  z.neu();
}

void Tabelle::zeilen_setzen(std::vector<Tabellenzeile> zeilen) {
  // Sort column and direction stay in force for the new rows, and the scroll position is kept as
  // far as there are rows for it.
  z_->zeilen = std::move(zeilen);
  z_->bedarf_messen();
  z_->neu();
}

void Tabelle::sortieren(std::size_t spalte, std::optional<bool> absteigend) {
  // Without a given direction this acts like a click on the header, and as there the old sort
  // column must be read before it is replaced.
  z_->absteigend = absteigend ? *absteigend : (z_->sortspalte == spalte && !z_->absteigend);
  z_->sortspalte = spalte;
  z_->neu();
}

const std::vector<Spalte>& Tabelle::spalten() const { return z_->spalten; }
const std::vector<Tabellenzeile>& Tabelle::zeilen() const { return z_->zeilen; }
const std::vector<std::size_t>& Tabelle::reihenfolge() const { return z_->reihenfolge; }
std::optional<std::size_t> Tabelle::sortspalte() const { return z_->sortspalte; }
bool Tabelle::absteigend() const { return z_->absteigend; }
// An index beyond the columns throws std::out_of_range.
const std::string& Tabelle::kopf_label(std::size_t spalte) const { return z_->koepfe.at(spalte); }
const std::string& Tabelle::koerper() const { return z_->leinwand; }

// Takes a shown position and brings it to the top of the view; near the end the last full page is
// shown instead.
void Tabelle::rollen_zu(std::size_t n) { z_->rollen(static_cast<long>(n) - static_cast<long>(z_->erste)); }

}  // namespace qv::app_theme
