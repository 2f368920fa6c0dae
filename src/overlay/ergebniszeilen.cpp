/*
 * Turns rating records into rows of the overlay: a record is first reduced to finished texts and
 * colours, and only then written into Tk widgets. A rating is copied into an Ergebniszeile, the
 * list is sorted and cut, and each row passes its record through darstellen, which settles wording
 * and precedence without touching a widget. The row constructor builds the widgets but leaves the
 * outer frame unpacked, so a row appears only once show has run. Texts are looked up in the
 * language active at that moment, so a row already drawn needs another fill after a language
 * switch.
 */
#include "overlay/ergebniszeilen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <span>

#include "evaluation/scoring.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/sprache.hpp"
#include "overlay/videzar_fenster.hpp"

namespace qv::ergebniszeilen {
namespace {

using sprache::t;
using namespace videzar_fenster;

// Both views point at string literals; an entry built from a temporary string would dangle.
struct Eintrag {
  std::string_view name;
  std::string_view wert;
};
// The names must be lower case, because lookups pass text that klein has trimmed and lowered. The
// values are keys for t(), not words to show.
constexpr std::array<Eintrag, 4> VERDICT_SCHLUESSEL{{
    {"core", "bewertung.kern"}, {"good", "bewertung.gut"}, {"situational", "bewertung.situativ"},
    {"skip", "bewertung.auslassen"},
}};
// Each word is also the tail of its text key: "rare" is looked up as "videzar.seltenheit.rare".
constexpr std::array<std::string_view, 7> RARITAETEN{"common", "rare", "epic", "legendary", "forged", "cursed", "special"};

std::string klein(std::string_view s) { return helfer::klein_ascii(helfer::getrimmt(s)); }

// A miss gives an empty view, which callers test with empty(), so no table entry may have an empty
// value.
std::string_view nachschlagen(std::span<const Eintrag> tabelle, std::string_view name) {
  for (const auto& e : tabelle)
    if (e.name == name) return e.wert;
  return {};
}

// Sets a label's line length to the width it was given (1 while it is not laid
// out yet); true when that changed it.
bool umbrechen_bei(const std::string& label, const std::string& breite) {
  // The comparison ends a feedback loop: a new wrap length can resize the label and raise
  // <Configure> again, and that second event finds the width already set. A width that cannot be
  // read counts as 0 and changes nothing.
  const int pixel = tk::lesen_als<int>(breite).value_or(0);
  if (pixel <= 1 || tk::rufen_als<int>({label, "cget", "-wraplength"}) == pixel) return false;
  return tk::versuchen({label, "configure", "-wraplength", pixel}).has_value();
}

std::string mit_nachkomma(double x, int stellen) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.*f", stellen, x);  // the binary value rounded, halves to even
  return puffer;
}

}  // namespace

// Missing optionals become empty strings, which darstellen treats as absent. score_text,
// verdict_text and meta_text stay unset, so darstellen derives those texts itself.
Ergebniszeile aus_bewertung(const scoring::ItemBewertung& b) {
  Ergebniszeile z;
  if (b.slot) z.slot = *b.slot;
  z.slug = b.slug.value_or("");
  z.name = b.name;
  z.name_de = b.name_de;
  z.pack = b.pack.value_or("");
  z.pack_de = b.pack_de.value_or("");
  z.rarity = b.rarity.value_or("");
  z.verdict = b.verdict;
  z.color_hex = b.color().hex;
  z.score = static_cast<long long>(b.score);
  if (const auto platz = b.relative_rank.platz()) z.relative_rank = *platz;
  z.reason = b.reason;
  z.eingefroren = b.eingefroren.value_or(false);
  return z;
}

std::string verdict_farbe(std::string_view verdict) {
  // The rating engine's table answers every text; only its four verdicts have a colour here.
  const std::string k = klein(verdict);
  // The empty result lets darstellen go on to VERDICT_FALLBACK.
  if (nachschlagen(VERDICT_SCHLUESSEL, k).empty()) return {};
  return scoring::VERDICT_COLORS(k).hex;
}

// " Good " finds the entry for "good"; an unknown verdict comes back exactly as given, with its
// case and spaces, and blank text gives "".
std::string verdict_wort(std::string_view verdict) {
  const std::string k = klein(verdict);
  if (k.empty()) return {};
  if (auto schluessel = nachschlagen(VERDICT_SCHLUESSEL, k); !schluessel.empty()) return t(schluessel);
  return std::string(verdict);
}

// The lookup uses the normalised key, but an unknown rarity is returned in its original spelling.
std::string rarity_wort(std::string_view rarity) {
  const std::string k = itemliste::rarity_schluessel(rarity);
  if (k.empty()) return {};
  if (std::ranges::find(RARITAETEN, k) != RARITAETEN.end()) return t("videzar.seltenheit." + k);
  return std::string(rarity);
}

std::string item_name(const Ergebniszeile& z) {
  const bool deutsch = sprache::ist_sprache("de");
  std::string erst(helfer::getrimmt(deutsch ? z.name_de : z.name));
  // A name missing in the active language is replaced by the other language's before "?" is used.
  if (erst.empty()) erst = helfer::getrimmt(deutsch ? z.name : z.name_de);
  return erst.empty() ? "?" : erst;
}

// Unlike item_name, this may return "", and darstellen then leaves the pack out of the meta line.
std::string pack_name(const Ergebniszeile& z) {
  const bool deutsch = sprache::ist_sprache("de");
  std::string erst(helfer::getrimmt(deutsch ? z.pack_de : z.pack));
  if (erst.empty()) erst = helfer::getrimmt(deutsch ? z.pack : z.pack_de);
  return erst;
}

std::string frozen_word() { return t("videzar.eingefroren"); }
std::string frozen_unknown_name() { return t("videzar.eingefroren_unbekannt"); }

std::string format_score(const Punkte& score) {
  if (const auto* ganz = std::get_if<long long>(&score)) return std::to_string(*ganz);
  if (const auto* x = std::get_if<double>(&score)) {
    if (!std::isfinite(*x)) return "--";
    // 97.4 gives "97" and 0.856 gives "0.86"; exactly 1.5 still takes the second branch and gives
    // "1.50".
    return *x > 1.5 ? mit_nachkomma(*x, 0) : mit_nachkomma(*x, 2);
  }
  return "--";
}

Zeilenbild darstellen(const Ergebniszeile& z) {
  Zeilenbild b;
  const bool frozen = z.eingefroren;
  // A name alone does not identify an offer: a frozen record with neither slug nor sprite is drawn
  // as unknown even if its name is filled.
  const bool identified = !z.slug.empty() || !z.sprite.empty();
  const bool unbekannt = frozen && !identified;

  if (!z.color_hex.empty())
    b.bar_farbe = z.color_hex;
  else if (auto f = verdict_farbe(z.verdict); !f.empty())
    b.bar_farbe = f;
  else
    b.bar_farbe = VERDICT_FALLBACK;

  if (z.slot) b.nummer = std::to_string(*z.slot + 1);

  if (unbekannt) {
    b.name = frozen_unknown_name();
    b.name_farbe = FROST_FG;
  } else {
    b.name = frozen ? std::string(FROST_ZEICHEN) + " " + item_name(z) : item_name(z);
    b.name_farbe = FG_MAIN;
  }
  b.bild_schluessel = !z.slug.empty() ? z.slug : z.sprite;

  if (z.score_text)
    b.score = *z.score_text;
  else
    b.score = unbekannt ? "--" : format_score(z.score);

  // An empty rank compares unequal to 1. An unidentified frozen offer is not marked best even at
  // rank 1.
  b.bestes = z.relative_rank == 1 && !unbekannt;

  const std::string wort = verdict_wort(z.verdict);
  // The first matching case wins: supplied text, unidentified frozen, best, plain verdict.
  // Supplied text replaces only the wording; bestes is already set, so the row keeps its border.
  if (z.verdict_text) {
    b.verdict_text = *z.verdict_text;
    b.verdict_farbe = z.verdict_fg ? *z.verdict_fg : std::string(FG_DIM);
  } else if (unbekannt) {
    b.verdict_text = frozen_word();
    b.verdict_farbe = FROST_FG;
  } else if (b.bestes) {
    b.verdict_text = wort.empty() ? t("videzar.bestes") : t("videzar.bestes_mit", {{"bewertung", wort}});
    b.verdict_farbe = RANK_TAG_FG;
  } else {
    b.verdict_text = wort;
    b.verdict_farbe = FG_DIM;
  }

  if (z.meta_text) {
    b.meta = *z.meta_text;
    b.meta_farbe = FG_MUTED;
  } else {
    std::vector<std::string> teile;
    // An unidentified offer already carries this word in its verdict column, so it is not repeated
    // here.
    if (frozen && identified) teile.push_back(frozen_word());
    // teil is a copy because the elements of a braced list are const and could not be moved from.
    for (auto teil : {pack_name(z), rarity_wort(z.rarity)})
      if (!teil.empty()) teile.push_back(std::move(teil));
    b.meta = fmt::format("{}", fmt::join(teile, TRENNER));
    b.meta_farbe = frozen ? FROST_FG : FG_MUTED;
  }
  b.reason = z.reason;
  return b;
}

std::vector<Ergebniszeile> ordnen(std::vector<Ergebniszeile> zeilen) {
  std::ranges::stable_sort(zeilen, [](const Ergebniszeile& a, const Ergebniszeile& b) {
    // Slots 2, none, 0 become 0, 2, none. Two records without a slot compare as equal, and the
    // stable sort keeps their order.
    if (a.slot && b.slot) return *a.slot < *b.slot;
    return a.slot.has_value() && !b.slot.has_value();
  });
  // Cutting after the sort means records without a slot are dropped first.
  if (zeilen.size() > MAX_ROWS) zeilen.resize(MAX_ROWS);
  return zeilen;
}

// ---------------------------------------------------------------- the row widget

ResultRow::ResultRow(const std::string& parent, VidezarWindow& owner, std::size_t nummer) : owner_(owner) {
  const auto& w = owner;
  // A Tk path contains its parent's path, so parents must be created before their children below,
  // and nummer must be unique within parent.
  rahmen_ = fmt::format("{}.zeile{}", parent, nummer);
  bar_ = rahmen_ + ".bar";
  bild_ = rahmen_ + ".bild";
  mitte_ = rahmen_ + ".mitte";
  zeile1_ = mitte_ + ".z1";
  nummer_ = zeile1_ + ".slot";
  name_ = zeile1_ + ".name";
  zeile2_ = mitte_ + ".z2";
  meta_ = zeile2_ + ".meta";
  grund_ = zeile2_ + ".grund";
  rechts_ = rahmen_ + ".rechts";
  score_ = rechts_ + ".score";
  verdict_ = rechts_ + ".verdict";
  const std::string row_bg(BG_ROW);
  // The border always takes up this width, in the row's own background colour; marking the best
  // offer only recolours it and shifts nothing.
  const int rand = w.px(1);

  tk::rufen({"frame", rahmen_, "-background", row_bg, "-highlightthickness", rand, "-highlightbackground", row_bg,
             "-highlightcolor", row_bg, "-borderwidth", 0});
  tk::rufen({"frame", bar_, "-background", VERDICT_FALLBACK, "-width", w.px(4), "-borderwidth", 0});
  tk::rufen({"grid", bar_, "-row", 0, "-column", 0, "-rowspan", 2, "-sticky", "ns"});
  // With no icon size the picture label is never created, though bild_ still holds its path; fill
  // tests the same value before using it.
  if (w.icon_side() > 0) {
    tk::rufen({"label", bild_, "-background", row_bg, "-borderwidth", 0, "-padx", 0, "-pady", 0, "-width",
               w.icon_side(), "-height", w.icon_side()});
    tk::rufen({"grid", bild_, "-row", 0, "-column", 1, "-rowspan", 2, "-sticky", "n", "-padx",
               tk::Wort::liste({w.px(8), w.px(2)}), "-pady", w.px(6)});
  }
  tk::rufen({"frame", mitte_, "-background", row_bg});
  tk::rufen({"grid", mitte_, "-row", 0, "-column", 2, "-rowspan", 2, "-sticky", "new", "-padx",
             tk::Wort::liste({w.px(7), w.px(6)})});
  // Only the middle column grows, so the name and meta lines get the spare width.
  tk::rufen({"grid", "columnconfigure", rahmen_, 2, "-weight", 1});

  tk::rufen({"frame", zeile1_, "-background", row_bg});
  tk::rufen({"pack", zeile1_, "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({w.px(7), 0})});
  tk::rufen({"label", nummer_, "-background", row_bg, "-foreground", FG_DIM, "-font", w.schrift(Schrift::slot),
             "-borderwidth", 0, "-padx", 0, "-pady", 0});
  // Centred on the name's first line, also when a long name wraps onto a second.
  const int zeilenabstand = (tk::rufen_als<int>({"font", "metrics", w.schrift(Schrift::name), "-linespace"}) -
                             tk::rufen_als<int>({"font", "metrics", w.schrift(Schrift::slot), "-linespace"})) /
                            2;
  // With line heights of 20 and 14 the number sits 3 pixels lower. The max guards against a taller
  // slot font, since Tk rejects negative padding.
  tk::rufen({"pack", nummer_, "-side", "left", "-anchor", "n", "-padx", tk::Wort::liste({0, w.px(6)}), "-pady",
             tk::Wort::liste({std::max(0, zeilenabstand), 0})});
  tk::rufen({"label", name_, "-background", row_bg, "-foreground", FG_MAIN, "-font", w.schrift(Schrift::name),
             "-anchor", "w", "-justify", "left", "-borderwidth", 0, "-padx", 0, "-pady", 0});
  tk::rufen({"pack", name_, "-side", "left", "-fill", "x", "-expand", 1});

  tk::rufen({"frame", zeile2_, "-background", row_bg});
  tk::rufen({"pack", zeile2_, "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({w.px(1), w.px(8)})});
  tk::rufen({"label", meta_, "-background", row_bg, "-foreground", FG_MUTED, "-font", w.schrift(Schrift::meta),
             "-anchor", "w", "-justify", "left", "-borderwidth", 0, "-padx", 0, "-pady", 0});
  tk::rufen({"pack", meta_, "-side", "top", "-fill", "x"});
  // Created but not packed: fill places it once there is a reason to show.
  tk::rufen({"label", grund_, "-background", row_bg, "-foreground", FG_DIM, "-font", w.schrift(Schrift::meta),
             "-anchor", "w", "-justify", "left", "-wraplength", w.reason_wrap(), "-borderwidth", 0, "-padx", 0,
             "-pady", 0});

  tk::rufen({"frame", rechts_, "-background", row_bg});
  tk::rufen({"grid", rechts_, "-row", 0, "-column", 3, "-rowspan", 2, "-sticky", "ne", "-padx",
             tk::Wort::liste({0, w.px(10)}), "-pady", tk::Wort::liste({w.px(7), 0})});
  tk::rufen({"label", score_, "-background", row_bg, "-foreground", FG_SCORE, "-font", w.schrift(Schrift::score),
             "-anchor", "e", "-borderwidth", 0, "-padx", 0, "-pady", 0});
  tk::rufen({"label", verdict_, "-background", row_bg, "-foreground", FG_DIM, "-font", w.schrift(Schrift::meta),
             "-anchor", "e", "-borderwidth", 0, "-padx", 0, "-pady", 0});
  tk::rufen({"pack", score_, "-side", "top", "-anchor", "e"});
  tk::rufen({"pack", verdict_, "-side", "top", "-anchor", "e"});

  // Name and pack line get what the score column leaves of the row; a text
  // longer than that wraps between words instead of being cut off.
  for (const auto* label : {&name_, &meta_})
    umbruch_.push_back(tk::binden(*label, "<Configure>", [this, ziel = *label](const tk::Argumente& a) {
      // The first argument is the label's new width (%w). Rewrapping can change the row's height,
      // so the owner is told. The handler captures this, so the row must keep its address while
      // the binding lives.
      if (umbrechen_bei(ziel, a.at(0))) owner_.hoehe_bald_anpassen();
    }, {"%w"}));
}

void ResultRow::fill(const Ergebniszeile& z) {
  // Rows are reused, so empty texts are written too; otherwise the previous record's would remain.
  const Zeilenbild b = darstellen(z);
  tk::rufen({bar_, "configure", "-background", b.bar_farbe});
  tk::rufen({nummer_, "configure", "-text", b.nummer});
  tk::rufen({name_, "configure", "-text", b.name, "-foreground", b.name_farbe});
  if (owner_.icon_side() > 0) {
    sprite_cache::BildPtr bild;
    try {
      if (auto* cache = owner_.sprites()) {
        if (!b.bild_schluessel.empty()) bild = cache->get(b.bild_schluessel);
        // Used both when the record has no picture key and when the cache returns nothing for it.
        if (!bild) bild = cache->placeholder();
      }
    } catch (const std::exception&) {
      bild = nullptr;  // the cell stays empty; the row is drawn all the same
    }
    tk::rufen({bild_, "configure", "-image", bild ? bild->name() : std::string()});
    // Replaced only after the label has switched, so the old picture is held for as long as it is
    // displayed.
    bild_halter_ = std::move(bild);
  }
  tk::rufen({score_, "configure", "-text", b.score});
  bestes_ = b.bestes;
  tk::rufen({rahmen_, "configure", "-highlightbackground", bestes_ ? RANK_BORDER : BG_ROW, "-highlightcolor",
             bestes_ ? RANK_BORDER : BG_ROW});
  tk::rufen({verdict_, "configure", "-text", b.verdict_text, "-foreground", b.verdict_farbe});
  tk::rufen({meta_, "configure", "-text", b.meta, "-foreground", b.meta_farbe});
  tk::rufen({grund_, "configure", "-text", b.reason});
  // Unpacking an empty reason frees its height; -after puts it back below the meta line.
  if (b.reason.empty())
    tk::rufen({"pack", "forget", grund_});
  else
    tk::rufen({"pack", grund_, "-side", "top", "-anchor", "w", "-after", meta_});
}

void ResultRow::show(int oben, int unten) {
  // Packing a hidden row appends it below those already packed, so rows must be shown from top to
  // bottom. For a row already shown, only the spacing changes.
  tk::rufen({"pack", rahmen_, "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({oben, unten})});
  gezeigt_ = true;
}

void ResultRow::hide() {
  // Texts and picture stay in the widgets, so a later show without fill brings back the old
  // content, but without the best-offer border.
  tk::rufen({rahmen_, "configure", "-highlightbackground", BG_ROW, "-highlightcolor", BG_ROW});
  tk::rufen({"pack", "forget", rahmen_});
  bestes_ = false;
  gezeigt_ = false;
}

// Affects the reason only; name and meta lines follow their own width through the <Configure>
// handler.
void ResultRow::set_wraplength(int pixel) { tk::rufen({grund_, "configure", "-wraplength", pixel}); }

}  // namespace qv::ergebniszeilen
