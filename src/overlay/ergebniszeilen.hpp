#pragma once
// The result rows of the overlay window: the record a row shows
// (Ergebniszeile), the rules by which it is drawn in the active language, and
// the reusable row widget. The rows decide nothing about the offers; all they
// show comes from the record.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"

namespace qv::videzar_fenster {
class VidezarWindow;
}
namespace qv::scoring {
struct ItemBewertung;
}

namespace qv::ergebniszeilen {

// A score as it came: none, a whole number (rating points) or any other
// number (a match correlation; a numeric text or a flag read as a number).
using Punkte = std::variant<std::monostate, long long, double>;

// What a row shows of one offer: a shop rating or an encounter offer. Every
// field is optional; the optional texts distinguish absent from empty where
// an empty text means something (an empty score_text empties the score).
struct Ergebniszeile {
  std::optional<long long> slot;  // 0-based field; shown as slot + 1
  std::string slug;               // first key of the picture; identifies a frozen offer
  std::string sprite;             // picture key without a slug (encounter offers)
  std::string name, name_de;
  std::string pack, pack_de;
  std::string rarity;
  std::string verdict;            // core, good, situational, skip or empty
  std::string color_hex;          // the rating's own colour; wins over the verdict's
  Punkte score;
  std::optional<std::string> score_text;
  std::optional<long long> relative_rank;  // 1 = best offer of this shop
  std::optional<std::string> verdict_text;
  std::optional<std::string> verdict_fg;
  std::optional<std::string> meta_text;
  std::string reason;
  bool eingefroren = false;

  bool operator==(const Ergebniszeile&) const = default;
};

// A shop row from the rating engine's record (the cycle adds eingefroren and
// the frozen reason to the record before).
Ergebniszeile aus_bewertung(const scoring::ItemBewertung& bewertung);

// The verdict bar colours of the rating engine.
std::string verdict_farbe(std::string_view verdict);  // "" for an unknown verdict
inline constexpr std::string_view FROST_ZEICHEN = "❄";
inline constexpr std::string_view TRENNER = "  ·  ";

// Texts in the active language.
std::string verdict_wort(std::string_view verdict);
std::string rarity_wort(std::string_view rarity);
std::string item_name(const Ergebniszeile& z);  // "?" when both names are empty
std::string pack_name(const Ergebniszeile& z);
std::string frozen_word();                       // "eingefroren" / "frozen"
std::string frozen_unknown_name();               // the name of an unidentified frozen offer
std::string format_score(const Punkte& score);   // "97", "0.86", "2", "--"

// How one record is drawn.
struct Zeilenbild {
  std::string bar_farbe;
  std::string nummer;
  std::string name;
  std::string name_farbe;
  std::string bild_schluessel;  // slug, else sprite, else empty (placeholder)
  std::string score;
  bool bestes = false;
  std::string verdict_text;
  std::string verdict_farbe;
  std::string meta;
  std::string meta_farbe;
  std::string reason;
};
Zeilenbild darstellen(const Ergebniszeile& z);

// The shown list: records with a slot first by slot, the others after them in
// their order (stable), at most MAX_ROWS.
std::vector<Ergebniszeile> ordnen(std::vector<Ergebniszeile> zeilen);

// One row of the result area, made once and filled again and again.
class ResultRow {
 public:
  ResultRow(const std::string& parent, videzar_fenster::VidezarWindow& owner, std::size_t nummer);
  void fill(const Ergebniszeile& z);
  // Packs the row across the result area with that space above and below.
  void show(int oben, int unten);
  // Takes the row out of the layout and drops its best-offer border.
  void hide();
  void set_wraplength(int pixel);

  // Widget paths the owner's display switches use.
  const std::string& frame() const { return rahmen_; }
  const std::string& bar() const { return bar_; }
  const std::string& score_label() const { return score_; }
  const std::string& verdict_label() const { return verdict_; }
  const std::string& name_label() const { return name_; }
  const std::string& meta_label() const { return meta_; }
  const std::string& reason_label() const { return grund_; }
  const std::string& slot_label() const { return nummer_; }
  const std::string& image_label() const { return bild_; }
  bool shown() const { return gezeigt_; }
  bool marked_best() const { return bestes_; }

 private:
  videzar_fenster::VidezarWindow& owner_;
  std::string rahmen_, bar_, bild_, mitte_, zeile1_, nummer_, name_, zeile2_, meta_, grund_, rechts_, score_, verdict_;
  sprite_cache::BildPtr bild_halter_;
  std::vector<tk::Befehl> umbruch_;
  bool gezeigt_ = false;
  bool bestes_ = false;
};

}  // namespace qv::ergebniszeilen
