#pragma once
// How the game lays out its window, measured once in a reference window whose played
// area is REF_HOEHE pixels high. Every figure here is in those reference pixels; a
// reader turns one into its picture's pixels with anteil (times the played height) or
// with massstab (the picture's scale), never with a copy of the figure in another unit.
#include <array>
#include <utility>

#include "foundation/json_io.hpp"

namespace qv::referenzlayout {

// The game's played area inside a window's client area (the image), in pixels.
struct ContentRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ContentRect&) const = default;
};
inline void to_json(json_io::Json& j, const ContentRect& c) { j = json_io::Json::array({c.x, c.y, c.width, c.height}); }

// The played height at which the figures below were measured.
inline constexpr double REF_HOEHE = 1440.0;

// The reference window's client size and its played area: 16:9, centred, no bars
// above or below.
inline constexpr double GAME_ASPECT = 16.0 / 9.0;
inline constexpr std::pair<int, int> REF_SIZE = {3440, static_cast<int>(REF_HOEHE)};
inline constexpr ContentRect REF_CONTENT = {440, 0, 2560, REF_SIZE.second};

// The shop's six calibrated field centres (three above three), its field crop and the
// size at which it draws a sprite against the sprite file; the tower draws at the
// same scale. The item matcher takes all three as its defaults.
inline constexpr std::array<std::pair<int, int>, 6> SHOP_SLOT_CENTERS = {
    {{1635, 400}, {1888, 400}, {2139, 400}, {1710, 765}, {2015, 765}, {2318, 765}}};
inline constexpr std::pair<int, int> SLOT_SIZE = {230, 230};
inline constexpr double SPRITE_SCALE = 1.87;

// A reference length as a share of the played height: anteil(px) * ch is the length
// in a played area ch pixels high.
constexpr double anteil(double ref_px) { return ref_px / REF_HOEHE; }
// The scale of a played area ch pixels high against the reference.
constexpr double massstab(double ch) { return ch / REF_HOEHE; }

// The gold price coin's diameter.
inline constexpr double MUENZE_D_PX = 36.0;
// Where a field, its coin and its label stand to each other.
inline constexpr int DX_MUENZE_PX = 49;    // field centre x minus coin x
inline constexpr int DY_MUENZE_PX = -131;  // field centre y minus coin-row y
inline constexpr int DY_LABEL_PX = -241;   // label strip centre y minus coin-row y
inline constexpr int DX_LABEL_PX = -1;     // field x minus label box centre x
// The price's reading box right of the coin centre: x from DX0 to DX1, y within ±DY.
// It was measured as shares of the played height; written so that anteil gives
// those shares back exactly.
inline constexpr double PREIS_DX0_PX = 0.0132 * REF_HOEHE;  // 19.008
inline constexpr double PREIS_DX1_PX = 0.084 * REF_HOEHE;   // 120.96
inline constexpr double PREIS_DY_PX = 0.0139 * REF_HOEHE;   // 20.016
// The band below a field centre where the shelf's edge runs.
inline constexpr double DY_REGAL_MIN_PX = 70.0, DY_REGAL_MAX_PX = 150.0;

// The alpha from which a sprite's pixel is its drawn core, not its soft edge.
inline constexpr int KERN_ALPHA = 200;

}  // namespace qv::referenzlayout
