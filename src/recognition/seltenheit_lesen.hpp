#pragma once
// Tells the rarity of a shop offer from the colour of its price digits: the game
// draws them flat in the rarity's colour, so the core of the digits has exactly a
// colour of the game's table, also under ice. Of the table's seven rows four are
// rarities of the shop; the other three belong to rarities the shop never offers
// and give none. Whatever does not fit gives no rarity and a reason, never a guess.
//
// The operations have no state and may be used from any thread.
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "recognition/capture.hpp"
#include "recognition/fund_ansicht.hpp"

namespace qv::seltenheit_lesen {

using capture::Punkt;
using Rgb = std::array<int, 3>;  // r, g, b

struct Tafelzeile {
  const char* name;
  const char* seltenheit;  // nullptr for a row the shop never offers
  Rgb rgb;
};
// The game's table, in its order.
inline constexpr std::array<Tafelzeile, 7> TAFEL{{
    {"common", "common", {255, 255, 255}},
    {"rare", "rare", {184, 230, 255}},
    {"epic", "epic", {218, 178, 255}},
    {"legendary", "legendary", {255, 224, 153}},
    {"tafelzeile_5", nullptr, {255, 252, 204}},
    {"tafelzeile_6", nullptr, {253, 204, 255}},
    {"tafelzeile_7", nullptr, {255, 178, 178}},
}};
// Names of the assigned and of the unassigned rows, sorted.
std::vector<std::string> tafel_belegt();
std::vector<std::string> tafel_unbelegt();

// The reader's knobs that are no fact of the game, today's values as defaults.
struct Einstellungen {
  // A colour is a row's only this near (normalised RGB) and this much nearer than the
  // second nearest row: JPEG and blending move it a little, never as far as another row.
  double max_abstand = 25.0;
  double min_vorsprung = 20.0;
  // The digits' core: pixels at most kern_band below the box's brightest, the brightest
  // at least kern_v_min (darker is no lit digit), at least kern_min_pixel of them (fewer
  // are a stray speck, not a digit).
  int kern_band = 12, kern_v_min = 170, kern_min_pixel = 8;
  // Remains of the gold coin in the box (hue 0..179 and least saturation): the coin's
  // bright rim must not count as a digit.
  std::array<int, 2> muenze_h = {15, 40};
  int muenze_s_min = 110;
  // A box cut by the picture's edge to less than this holds no digit to measure.
  int min_kasten_b = 8, min_kasten_h = 6;
  bool operator==(const Einstellungen&) const = default;
};

struct Messung {
  std::optional<std::string> seltenheit;  // common, rare, epic, legendary
  std::optional<std::string> tafelzeile;  // nearest row; none when no colour was measured
  std::optional<Rgb> rgb;
  double abstand = std::numeric_limits<double>::infinity();
  double vorsprung = 0.0;
  std::string grund;  // empty when a rarity was given
};
// A reading without colour and with the given reason.
Messung ohne_farbe(const std::string& grund);

struct Zuordnung {
  std::string zeile;
  double abstand = 0.0;
  double vorsprung = 0.0;
};
// The nearest table row to a colour after both are normalised to a brightest channel of 255.
Zuordnung tafelfarbe_zuordnen(const std::array<double, 3>& rgb);

struct Kern {
  std::optional<Rgb> farbe;
  int pixel = 0;
  std::string grund;
};
// The most frequent colour of the digits' core right of the coin.
Kern ziffernkern(const cv::Mat& bild, const Punkt& muenze, int ch, const Einstellungen& k = {});

Messung seltenheit_am_preis(const cv::Mat& bild, const std::optional<Punkt>& muenze, int ch,
                            const Einstellungen& k = {});

// One reading per field of the found shop; empty without a shop or a picture.
std::vector<Messung> seltenheiten_zum_fund(const capture::Bildrahmen& r,
                                           const std::optional<capture::FundAnsicht>& fund,
                                           const Einstellungen& k = {});

}  // namespace qv::seltenheit_lesen
