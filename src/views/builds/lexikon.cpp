/*
 * Draws a long list by moving a small pool of row widgets over a canvas. Data enters through
 * setzen, which measures the cell widths, sizes the scroll region and calls zeichnen. Scrolling,
 * resizing and new data all end in zeichnen, which works out the visible entries, grows the pool
 * where needed and refills a row only if its stamp of list counter and entry key differs. Field
 * names have to be set with spaltentitel before setzen measures them. Header and rows share one
 * column set-up, so a change to widths must reach both.
 */
#include "views/builds/lexikon.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"

namespace qv::view_builds {
namespace {

using app_theme::farbe;
using tk::Wort;

// (column, weight, least width) shared by the header and every row.
constexpr std::array<std::array<int, 3>, 5> SPALTEN{{{0, 0, LEXIKON_BILD + 8}, {1, 1, 240}, {2, 0, 132}, {3, 0, 116}, {4, 0, 96}}};

// Labels start out empty: fuellen writes the texts of a row, spaltentitel those of the header.
std::string label(const std::string& eltern, std::string_view rolle, std::string_view farbname, tk::Worte mehr = {}) {
  return app_theme::beschriftung(eltern, "", rolle, farbname, std::move(mehr));
}

// The larger of the fixed least width and the measured width wins. Column 2 has a least width of
// 132, so a measured 150 gives 150 and a measured 90 stays at 132. The default of all zeros leaves
// the fixed widths in force.
void spalten_einrichten(const std::string& rahmen_, const std::array<int, 5>& breiten = {}) {
  for (const auto& [spalte, gewicht, breite] : SPALTEN)
    tk::rufen({"grid", "columnconfigure", rahmen_, spalte, "-weight", gewicht, "-minsize",
               std::max(breite, breiten[static_cast<std::size_t>(spalte)])});
}

}  // namespace

// ---------------------------------------------------------------- one row

LexikonZeile::LexikonZeile(const std::string& eltern, std::function<void(const std::string&)> auf_klick)
    : auf_klick_(std::move(auf_klick)) {
  const std::string karte = farbe("holz_karte");
  const int zelle = app_theme::abstand("zelle_waagerecht");
  rahmen_ = flacher_rahmen(eltern, karte, {"-height", LEXIKON_ZEILE, "-class", "LexikonZeile"});
  // Without this the frame would shrink or grow to its contents, and rows would no longer match
  // the fixed step of LEXIKON_ZEILE by which zeichnen places them.
  tk::rufen({"grid", "propagate", rahmen_, 0});
  spalten_einrichten(rahmen_);
  tk::rufen({"grid", "rowconfigure", rahmen_, 0, "-weight", 1});
  slot_ = flacher_rahmen(rahmen_, karte, {"-width", LEXIKON_BILD, "-height", LEXIKON_BILD});
  tk::rufen({"grid", "propagate", slot_, 0});
  tk::rufen({"grid", slot_, "-row", 0, "-column", 0, "-padx", Wort::liste({zelle, 0}), "-sticky", "w"});
  bild_ = label(slot_, "text", "achse", {"-anchor", "center", "-background", karte});
  // Placed over the whole slot, so neither a picture nor the fallback sign can change the slot's
  // size.
  tk::rufen({"place", bild_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1});
  block_ = flacher_rahmen(rahmen_, karte);
  tk::rufen({"grid", block_, "-row", 0, "-column", 1, "-sticky", "nsew", "-padx", zelle});
  namenszeile_ = flacher_rahmen(block_, karte);
  tk::rufen({"pack", namenszeile_, "-side", "top", "-fill", "x", "-pady", Wort::liste({10, 0})});
  name_ = label(namenszeile_, "text", "tinte", {"-background", karte});
  tk::rufen({"pack", name_, "-side", "left"});
  sprachmarke_ = label(namenszeile_, "tabellenkopf", "tinte_matt", {"-background", karte});
  tk::rufen({"pack", sprachmarke_, "-side", "left", "-padx", Wort::liste({6, 0})});
  // The room for the name changes with the row's width, so it is cut anew from the full name on
  // each size change.
  tk::widget_binden(namenszeile_, "<Configure>", [this] { name_einpassen(); });
  faehig_ = label(block_, "erklaertext", "tinte_matt", {"-background", karte});
  tk::rufen({"pack", faehig_, "-side", "top", "-fill", "x"});
  paket_ = label(rahmen_, "tabellenzelle", "tinte_zweit", {"-background", karte});
  tk::rufen({"grid", paket_, "-row", 0, "-column", 2, "-sticky", "ew", "-padx", Wort::liste({zelle, 0})});
  selten_ = label(rahmen_, "tabellenzelle", "tinte_zweit", {"-background", karte});
  tk::rufen({"grid", selten_, "-row", 0, "-column", 3, "-sticky", "ew", "-padx", Wort::liste({zelle, 0})});
  meine_ = label(rahmen_, "tabellenzahl", "tinte_matt", {"-background", karte, "-anchor", "e"});
  tk::rufen({"grid", meine_, "-row", 0, "-column", 4, "-sticky", "ew", "-padx", Wort::liste({0, zelle})});
  linie_ = flacher_rahmen(rahmen_, farbe("linie"), {"-height", 1});
  tk::rufen({"place", linie_, "-x", 0, "-rely", 1.0, "-anchor", "sw", "-relwidth", 1.0, "-height", 1});
  // The bottom line is left out on purpose: malen repaints these surfaces, and the line has to
  // keep its own colour.
  flaechen_ = {rahmen_, slot_, block_, namenszeile_, bild_, name_, sprachmarke_, faehig_, paket_, selten_, meine_};
  // Tk delivers pointer events to the innermost widget, so the frame alone would miss those over
  // its labels. Moving between two surfaces of one row runs Leave and then Enter, which leaves the
  // row lit.
  for (const auto& f : flaechen_) {
    still({f, "configure", "-cursor", "hand2"});
    tk::widget_binden(f, "<Enter>", [this] { malen(true); });
    tk::widget_binden(f, "<Leave>", [this] { malen(false); });
    tk::widget_binden(f, "<ButtonRelease-1>", [this] {
      // The key is read at the time of the click, because the same widget shows different entries
      // over time. It is empty until the first fuellen, and such a row ignores clicks.
      if (auf_klick_ && !schluessel_.empty()) auf_klick_(schluessel_);
    });
  }
}

void LexikonZeile::fuellen(const Anzeigezeile& e, BildPtr bild, BildPtr hell, const std::array<std::string, 3>& zellen,
                           std::pair<unsigned, std::string> stand) {
  slug_ = e.slug;
  schluessel_ = e.schluessel;
  // zeichnen compares this stamp with the one it expects and skips the row when they are equal.
  stand_ = std::move(stand);
  normal_ = std::move(bild);
  hell_ = std::move(hell);
  name_voll_ = e.name;
  std::string marke;
  // The language goes in capitals, then the source mark after a dot: "en" and "x" give "EN · x".
  // With only one of them the dot is left out. The cast to unsigned char keeps bytes above 127 in
  // the range toupper accepts.
  if (!e.fremdsprache.empty()) {
    marke = e.fremdsprache;
    std::transform(marke.begin(), marke.end(), marke.begin(), [](unsigned char c) { return std::toupper(c); });
  }
  if (!e.quellmarke.empty()) marke += (marke.empty() ? "" : " \u00B7 ") + e.quellmarke;
  still({sprachmarke_, "configure", "-text", marke});
  // Has to follow the mark's new text, since the name gets only the width that the mark leaves
  // over.
  name_einpassen();
  std::string text = !e.text_kurz.empty() ? e.text_kurz : !e.text_leer.empty() ? e.text_leer : sprache::t("builds.kein_text");
  app_theme::einpassen(faehig_, text);
  const std::array<std::string, 3> labels{paket_, selten_, meine_};
  // The three labels pair with the field names by position. An empty field name blanks its cell,
  // which also clears what the previous entry left there.
  for (std::size_t i = 0; i < 3; ++i) {
    const bool betont = !zellen[i].empty() && e.betont(zellen[i]);
    const std::string farbname = i < 2 ? (betont ? "kerze" : "tinte_zweit") : (betont ? "tinte" : "tinte_matt");
    still({labels[i], "configure", "-text", zellen[i].empty() ? std::string() : e.feld(zellen[i]), "-foreground",
           farbe(farbname)});
  }
  // Sets the new picture, which is shown nowhere else, and drops a highlight left over from the
  // row's former entry.
  malen(false);
}

// The name ends in "…" where the language and source mark would be pushed out of
// the row: the mark right after it keeps its whole width.
void LexikonZeile::name_einpassen() {
  // A width of 1 or less means Tk has not laid out the row yet: the full name is written and the
  // later Configure event cuts it. With a width of 200, a mark of 40 and padding and border of 1
  // each, 200 - 46 - 4 leaves 150. The 6 added to the mark is its left padding in the constructor.
  const int breite = tk::wert_oder({"winfo", "width", namenszeile_}, 0);
  std::string text = name_voll_;
  if (breite > 1) {
    const bool mit_marke = !tk::rufen({sprachmarke_, "cget", "-text"}).empty();
    const int marke = mit_marke ? tk::wert_oder({"winfo", "reqwidth", sprachmarke_}, 0) + 6 : 0;
    const int rand =
        2 * (tk::wert_oder({name_, "cget", "-padx"}, 0) + tk::wert_oder({name_, "cget", "-borderwidth"}, 0));
    text = app_theme::eingepasst(name_voll_, tk::rufen({name_, "cget", "-font"}), std::max(0, breite - marke - rand));
  }
  // Writing only a changed text keeps a size event from setting off further layout work.
  if (tk::rufen({name_, "cget", "-text"}) != text) still({name_, "configure", "-text", text});
}

void LexikonZeile::malen(bool hell) {
  const std::string grund = farbe(hell ? "holz_erhoben" : "holz_karte");
  for (const auto& f : flaechen_) still({f, "configure", "-background", grund});
  // Without a lit variant the normal picture stays during hover. With neither, -image is emptied,
  // because a Tk label prefers its image to its text and the sign would stay hidden.
  const BildPtr& b = hell && hell_ ? hell_ : normal_;
  if (b)
    still({bild_, "configure", "-image", b->name(), "-text", ""});
  else
    still({bild_, "configure", "-image", "", "-text", "\u25A1", "-foreground", farbe("achse")});
}

// ---------------------------------------------------------------- the list

Lexikon::Lexikon(const std::string& eltern, BildFn bild, Hinweis& hinweis, HinweisFn hinweistext, KlickFn auf_klick)
    : bild_(std::move(bild)), hinweis_(hinweis), hinweistext_(std::move(hinweistext)), auf_klick_(std::move(auf_klick)) {
  const std::string karte = farbe("holz_karte");
  pfad_ = flacher_rahmen(eltern, karte,
                 {"-highlightthickness", 1, "-highlightbackground", farbe("linie"), "-highlightcolor", farbe("linie"),
                  "-class", "Lexikon"});
  kopf_ = flacher_rahmen(pfad_, karte, {"-height", app_theme::mass("tabellenkopf")});
  tk::rufen({"grid", "propagate", kopf_, 0});
  // The right padding equals what the scroll bar takes beside the rows: its width of LEISTE_PLATZ
  // - 7, its own padding of 2 and 4, and 1 from the body. Changing one of these alone shifts the
  // header against the rows.
  tk::rufen({"pack", kopf_, "-side", "top", "-fill", "x", "-padx", Wort::liste({1, LEISTE_PLATZ}), "-pady",
             Wort::liste({app_theme::abstand("klein"), 0})});
  spalten_einrichten(kopf_);
  tk::rufen({"grid", "rowconfigure", kopf_, 0, "-weight", 1});
  const int zelle = app_theme::abstand("zelle_waagerecht");
  // Column 0 holds the pictures and has no title, so kopf_labels_[0] stays empty.
  for (int spalte = 1; spalte <= 4; ++spalte) {
    kopf_labels_[spalte] =
        label(kopf_, "tabellenkopf", "tinte_matt", {"-background", karte, "-anchor", spalte == 4 ? "e" : "w"});
    tk::rufen({"grid", kopf_labels_[spalte], "-row", 0, "-column", spalte, "-sticky", "ew", "-padx",
               spalte == 4 ? Wort::liste({0, zelle}) : Wort::liste({zelle, 0})});
  }
  app_theme::Trenner trenner(pfad_);
  tk::rufen({"pack", trenner.pfad(), "-side", "top", "-fill", "x", "-padx", 1});
  koerper_ = flacher_rahmen(pfad_, karte);
  tk::rufen({"pack", koerper_, "-side", "top", "-fill", "both", "-expand", 1, "-padx", 1, "-pady", Wort::liste({0, 1})});
  flaeche_ = app_theme::neuer_pfad(koerper_);
  // A scroll increment of 1 makes one unit one pixel, which rad relies on. The requested size of 1
  // by 1 leaves the real size to the packer.
  tk::rufen({"canvas", flaeche_, "-background", karte, "-highlightthickness", 0, "-borderwidth", 0, "-takefocus", 0,
             "-yscrollincrement", 1, "-width", 1, "-height", 1});
  leiste_ = app_theme::neuer_pfad(koerper_);
  tk::rufen({"scrollbar", leiste_, "-orient", "vertical", "-background", farbe("achse"), "-activebackground",
             farbe("tinte_tot"), "-troughcolor", karte, "-borderwidth", 0, "-highlightthickness", 0, "-elementborderwidth",
             0, "-width", LEISTE_PLATZ - 7});
  // Tk draws the thumb of a long list a few pixels long, a square under the arrow: it
  // gets a length a hand can take, and the positions on the bar are scaled to match.
  tk::rufen({leiste_, "configure", "-command", tk::widget_befehl(leiste_, [this](const tk::Argumente& a) {
               // Tk sends either "moveto" with a fraction or "scroll" with a number and a unit.
               // Only the fraction is a position on the bar and needs scaling back; steps go
               // through unchanged.
               if (a.size() >= 2 && a[0] == "moveto")
                 still({flaeche_, "yview", "moveto", std::stod(a[1]) * daumen_faktor_});
               else if (a.size() >= 3)
                 still({flaeche_, "yview", a[0], a[1], a[2]});
             })});
  const std::string melden = tk::widget_befehl(flaeche_, [this](const tk::Argumente& a) {
    if (a.size() >= 2) {
      const double oben = std::stod(a[0]), unten = std::stod(a[1]), sicht = unten - oben;
      // The track is the bar's height without its two arrows, each taken to be as long as the bar
      // is wide.
      const int bahn =
          tk::wert_oder({"winfo", "height", leiste_}, 0) - 2 * tk::wert_oder({leiste_, "cget", "-width"}, 0);
      const double daumen = bahn > 0 ? std::min(1.0, static_cast<double>(LEISTE_DAUMEN) / bahn) : 0.0;
      if (sicht < daumen && sicht < 1.0) {
        // Maps the thumb's shorter travel onto the list's full travel. With 0.02 of the list
        // visible and a thumb of 0.1 the factor is 0.98 / 0.9, about 1.089. At the end of the list
        // 0.98 is shown as 0.9, so the thumb ends at 1.0, and dragging it there gives 0.98 again.
        daumen_faktor_ = (1.0 - sicht) / (1.0 - daumen);
        const double gezeigt = oben / daumen_faktor_;
        still({leiste_, "set", gezeigt, gezeigt + daumen});
      } else {
        daumen_faktor_ = 1.0;
        still({leiste_, "set", a[0], a[1]});
      }
    }
    // The canvas reports every shift of its view here, which is how scrolling brings the rows to
    // their new places.
    zeichnen();
  });
  tk::rufen({flaeche_, "configure", "-yscrollcommand", melden});
  leerraum_ = flacher_rahmen(koerper_, karte);
  zeigen_leer(false);
  tk::widget_binden(flaeche_, "<Configure>", [this] { zeichnen(); });
  app_theme::rad_anmelden(flaeche_, [this](int schritt) {
    rad(schritt);
    return true;
  });
  tk::widget_binden(flaeche_, "<MouseWheel>", [this](const tk::Argumente& a) { rad(std::stoi(a.at(0))); }, {"%D"});
  // Needs the header labels, so it comes after their creation.
  spaltentitel(bereich_spalten("gegenstand"), zellen_);
}

Lexikon::~Lexikon() {
  // Destroying the outer frame takes all widgets below it along, the pooled rows included.
  if (tk::aktiv() && tk::auf_ui_thread()) still({"destroy", pfad_});
}

void Lexikon::zeigen_leer(bool leer) {
  if (leer) {
    verbergen_falls(flaeche_);
    verbergen_falls(leiste_);
    zeigen_falls_nicht(leerraum_, {"-side", "top", "-fill", "both", "-expand", 1});
  } else {
    verbergen_falls(leerraum_);
    // Packed before the canvas, so the bar keeps its width when room runs short.
    zeigen_falls_nicht(leiste_, {"-side", "right", "-fill", "y", "-padx", Wort::liste({2, 4}), "-pady", 4});
    zeigen_falls_nicht(flaeche_, {"-side", "left", "-fill", "both", "-expand", 1});
  }
}

void Lexikon::spaltentitel(const std::array<std::string, 4>& titel, const std::array<std::string, 3>& zellen) {
  for (int spalte = 1; spalte <= 4; ++spalte)
    still({kopf_labels_[spalte], "configure", "-text", app_theme::versalien(titel[spalte - 1])});
  zellen_ = zellen;
  // Makes every row's stamp outdated, so the next zeichnen fills them with the new fields. Widths
  // are measured again only in setzen.
  ++stand_;
}

void Lexikon::setzen(Zeilen zeilen, const std::string& leer_text, const std::string& leer_hinweis,
                     const std::string& leer_knopf, std::function<void()> leer_befehl) {
  daten_ = std::move(zeilen);
  ++stand_;
  if (!leerinhalt_.empty()) {
    still({"destroy", leerinhalt_});
    leerinhalt_.clear();
  }
  if (daten_.empty()) {
    // zeichnen returns at once when there is no data, so the old rows have to be hidden here.
    for (const auto& id : ids_) still({flaeche_, "itemconfigure", id, "-state", "hidden"});
    zeigen_leer(true);
    leerinhalt_ = app_theme::leer_zustand(leerraum_, leer_text, leer_hinweis, "\u00B7", leer_knopf, std::move(leer_befehl));
    tk::rufen({"pack", leerinhalt_, "-side", "top", "-pady", LEXIKON_ZEILE});
    return;
  }
  zeigen_leer(false);
  // Comes before drawing, because rows created by zeichnen take over breiten_ as it stands.
  spalten_anpassen();
  still({flaeche_, "yview", "moveto", 0});
  const int hoehe = std::max<int>(1, static_cast<int>(daten_.size()) * LEXIKON_ZEILE);
  still({flaeche_, "configure", "-scrollregion", Wort::liste({0, 0, 1, hoehe})});
  zeichnen();
}

int Lexikon::oben() const {
  // canvasy turns the window's top edge into a canvas coordinate, which is what the row index is
  // computed from.
  return std::max(0, static_cast<int>(std::floor(tk::wert_oder({flaeche_, "canvasy", 0}, 0.0))));
}

void Lexikon::zeichnen() {
  // The Tk calls below can trigger callbacks that lead back here, hence the flag. Ende clears it
  // on every way out, an exception included.
  if (zeichnet_ || daten_.empty() || tk::versuchen({"winfo", "exists", flaeche_}).value_or("0") != "1") return;
  zeichnet_ = true;
  struct Ende {
    bool& f;
    ~Ende() { f = false; }
  } ende{zeichnet_};
  const int breite = std::max(1, tk::wert_oder({"winfo", "width", flaeche_}, 0));
  const int hoehe = tk::wert_oder({"winfo", "height", flaeche_}, 0);
  // If a row were 50 high, a top edge at 130 gives entry 2 as the first, and a height of 400 asks
  // for 8 + 2 rows. The extra two cover the rows cut at the top and bottom edges. Near the end of
  // the list, or with few hits, the entries left over set the limit.
  const int erste = std::max(0, oben() / LEXIKON_ZEILE);
  const int rest = static_cast<int>(daten_.size()) - erste;
  const int noetig = std::min(std::max(1, hoehe / LEXIKON_ZEILE + 2), std::max(rest, 0));
  // The pool only grows, and ids_ grows with it, so the same index means the same row in both. The
  // callbacks may hold the raw pointer because the row stays put on the heap when the vector
  // moves.
  while (static_cast<int>(pool_.size()) < noetig) {
    auto zeile = std::make_unique<LexikonZeile>(flaeche_, auf_klick_);
    LexikonZeile* roh = zeile.get();
    spalten_einrichten(roh->rahmen(), breiten_);
    app_theme::rad_anmelden(roh->rahmen(), [this](int schritt) {
      rad(schritt);
      return true;
    });
    for (const auto& f : roh->flaechen()) {
      hinweis_.anhaengen(f, [this, roh]() -> std::optional<HinweisTeile> {
        if (roh->schluessel().empty() || !hinweistext_) return std::nullopt;
        return hinweistext_(roh->schluessel());
      });
      tk::widget_binden(f, "<MouseWheel>", [this](const tk::Argumente& a) { rad(std::stoi(a.at(0))); }, {"%D"});
    }
    ids_.push_back(tk::rufen({flaeche_, "create", "window", 0, 0, "-anchor", "nw", "-window", roh->rahmen(), "-width",
                              breite, "-height", LEXIKON_ZEILE, "-state", "hidden"}));
    pool_.push_back(std::move(zeile));
  }
  const std::string karte = farbe("holz_karte");
  const std::string hell = farbe("holz_erhoben");
  // Slot n shows entry erste + n. Scrolling within one row's height refills nothing, while passing
  // a row boundary gives every slot another entry.
  for (std::size_t n = 0; n < pool_.size(); ++n) {
    const int index = erste + static_cast<int>(n);
    if (static_cast<int>(n) < noetig && index < static_cast<int>(daten_.size())) {
      const Anzeigezeile& e = *daten_[index];
      std::pair<unsigned, std::string> stempel{stand_, e.schluessel};
      // A new row carries ~0u and an empty key, which does not match the counter that starts at 0,
      // so it gets filled.
      if (pool_[n]->stand() != stempel) {
        const std::string schluessel = e.bild.empty() ? e.slug : e.bild;
        BildPtr normal = bild_ ? bild_(schluessel, karte) : nullptr;
        BildPtr licht = bild_ ? bild_(schluessel, hell) : nullptr;
        pool_[n]->fuellen(e, std::move(normal), std::move(licht), zellen_, std::move(stempel));
      }
      still({flaeche_, "coords", ids_[n], 0, index * LEXIKON_ZEILE});
      // A window item does not stretch with its canvas, so the current width is set on every pass.
      still({flaeche_, "itemconfigure", ids_[n], "-state", "normal", "-width", breite, "-height", LEXIKON_ZEILE});
    } else {
      still({flaeche_, "itemconfigure", ids_[n], "-state", "hidden"});
    }
  }
}

int Lexikon::textbreite(const std::string& schrift, const std::string& text) {
  const auto schluessel = std::make_pair(schrift, text);
  // Filter changes measure the same texts again and again; the cache answers repeats without a
  // call to Tk.
  if (const auto it = gemessen_.find(schluessel); it != gemessen_.end()) return it->second;
  const int breite = tk::wert_oder({"font", "measure", schrift, text}, 0);
  gemessen_.emplace(schluessel, breite);
  return breite;
}

void Lexikon::spalten_anpassen() {
  const int zelle = app_theme::abstand("zelle_waagerecht");
  const std::string normal = app_theme::schrift("tabellenzelle").name, ziffern = app_theme::schrift("tabellenzahl").name;
  std::array<int, 5> breiten{};
  // The column titles count too: a wider title would move the header's columns against the rows'.
  const std::string kopf = app_theme::schrift("tabellenkopf").name;
  for (std::size_t i = 2; i <= 4; ++i)
    breiten[i] = textbreite(kopf, tk::versuchen({kopf_labels_[i], "cget", "-text"}).value_or("")) + zelle;
  // Goes through all entries, not just the visible ones, so columns do not jump while scrolling. A
  // title of 60 and a widest cell of 140 with a padding of 12 give 152.
  for (const auto& z : daten_)
    for (std::size_t i = 0; i < 3; ++i)
      if (!zellen_[i].empty())
        breiten[i + 2] = std::max(breiten[i + 2], textbreite(i < 2 ? normal : ziffern, z->feld(zellen_[i])) + zelle);
  if (breiten == breiten_) return;
  breiten_ = breiten;
  spalten_einrichten(kopf_, breiten_);
  for (const auto& zeile : pool_) spalten_einrichten(zeile->rahmen(), breiten_);
}

void Lexikon::rad(int delta) {
  // A delta of 120 gives -1 and moves the view RAD_SCHRITT pixels towards the start, -240 gives
  // two steps towards the end, and 60 gives 0.
  const int kerben = -(delta / 120);  // cut towards zero: less than a notch scrolls nothing
  if (kerben == 0) return;
  still({flaeche_, "yview", "scroll", kerben * RAD_SCHRITT, "units"});
}

}  // namespace qv::view_builds
