/*
 * Paints small pictures in layers with OpenCV's drawing calls. The sprite functions mix their
 * arguments into a seed for a local Zufall, fetch a main and an accent colour from paletten(), and
 * draw on a fresh Leinwand with the help of silhouette(). Later shapes overwrite earlier ones, so
 * the order of the calls is part of the picture. One generator serves a whole sprite, so an added
 * or dropped draw shifts the values after it. The masks test for alpha exactly 255, which is why
 * lines are unsmoothed and scaling uses nearest-neighbour sampling. hud_symbol needs no seed and
 * paints on an opaque background.
 */
#include "synth/sprites.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace qv::synth {
namespace {

// Small deterministic generator: the same seed gives the same numbers on every
// platform and library version (std distributions do not promise that).
class Zufall {
 public:
  // Multiplying by an odd constant is reversible modulo 2^64, so two different seeds never start
  // from the same state.
  explicit Zufall(std::uint64_t saat) : zustand_(saat * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
  std::uint64_t naechste() {
    // The state advances by a fixed odd step and so visits every 64-bit value before it repeats;
    // the lines below scramble a copy of it. The wrap-around of unsigned arithmetic is relied on
    // here.
    std::uint64_t z = (zustand_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Whole number in [von, bis].
  int zahl(int von, int bis) { return von + static_cast<int>(naechste() % static_cast<std::uint64_t>(bis - von + 1)); }

 private:
  std::uint64_t zustand_;
};

using Farbe = cv::Scalar;
// Takes red first but stores blue first, as OpenCV expects: bgr(200, 40, 40) becomes (40, 40, 200,
// 255), a red.
Farbe bgr(int r, int g, int b) { return Farbe(b, g, r, 255); }

// Pairs of main and accent colour that differ in lightness as well as in hue.
const std::array<std::array<Farbe, 2>, PALETTEN>& paletten() {
  // Built on the first call and kept until the program ends, so callers may hold references into
  // it. The rows must number PALETTEN: a missing one would be filled with zeros, and its alpha of
  // 0 would leave shapes transparent.
  static const std::array<std::array<Farbe, 2>, PALETTEN> p{{
      {bgr(200, 40, 40), bgr(250, 210, 60)},    {bgr(50, 90, 210), bgr(215, 220, 230)},
      {bgr(40, 150, 60), bgr(120, 70, 30)},     {bgr(130, 50, 170), bgr(250, 150, 200)},
      {bgr(240, 130, 20), bgr(60, 60, 70)},     {bgr(60, 210, 220), bgr(250, 250, 250)},
      {bgr(240, 220, 40), bgr(25, 25, 30)},     {bgr(20, 130, 130), bgr(250, 150, 60)},
      {bgr(220, 40, 170), bgr(90, 220, 90)},    {bgr(130, 85, 50), bgr(240, 225, 180)},
      {bgr(25, 35, 110), bgr(250, 235, 90)},    {bgr(160, 230, 40), bgr(90, 30, 120)},
      {bgr(140, 140, 150), bgr(210, 30, 40)},   {bgr(30, 30, 40), bgr(40, 230, 250)},
  }};
  return p;
}

// Alpha is set to 255 instead of being scaled with the colour, or the result would fail the
// opacity masks. With the default factor a channel of 200 becomes 90.
Farbe dunkler(const Farbe& f, double faktor = 0.45) {
  return Farbe(f[0] * faktor, f[1] * faktor, f[2] * faktor, 255);
}
// Moves each channel 55 percent of the way to 255, so 40 becomes 158.25 and no channel can pass
// 255.
Farbe heller(const Farbe& f) {
  return Farbe(f[0] + (255 - f[0]) * 0.55, f[1] + (255 - f[1]) * 0.55, f[2] + (255 - f[2]) * 0.55, 255);
}

struct Leinwand {
  // Starts fully transparent; whatever is never drawn on stays outside the sprite. Copying a
  // cv::Mat shares its pixels, so a copied Leinwand would draw into the same picture.
  cv::Mat bild{SPRITE_SEITE, SPRITE_SEITE, CV_8UC4, cv::Scalar(0, 0, 0, 0)};

  void vieleck(const std::vector<cv::Point>& punkte, const Farbe& fuellung, const Farbe& rand) {
    const std::vector<std::vector<cv::Point>> p{punkte};
    // Fill first, rim second: the rim lies over the edge of the fill, and the other way round the
    // fill would cover its inner half.
    cv::fillPoly(bild, p, fuellung, cv::LINE_8);
    cv::polylines(bild, p, true, rand, 2, cv::LINE_8);
  }
  void ellipse(cv::Point mitte, cv::Size achsen, double winkel, const Farbe& fuellung, const Farbe& rand) {
    cv::ellipse(bild, mitte, achsen, winkel, 0, 360, fuellung, cv::FILLED, cv::LINE_8);
    cv::ellipse(bild, mitte, achsen, winkel, 0, 360, rand, 2, cv::LINE_8);
  }
  void rechteck(cv::Rect r, const Farbe& fuellung, const Farbe& rand) {
    cv::rectangle(bild, r, fuellung, cv::FILLED, cv::LINE_8);
    cv::rectangle(bild, r, rand, 2, cv::LINE_8);
  }
  void linie(cv::Point a, cv::Point b, const Farbe& f, int dicke) { cv::line(bild, a, b, f, dicke, cv::LINE_8); }
};

// One silhouette family; h is the main colour, a the accent, v the proportions (0..8).
void silhouette(Leinwand& l, int familie, const Farbe& h, const Farbe& a, int v) {
  const Farbe hr = dunkler(h), ar = dunkler(a);
  // Callers reduce familie modulo SILHOUETTEN first; anything outside 0 to 14 ends in the default
  // branch. The divisions of v are whole-number ones, so v / 3 only takes the values 0, 1 and 2,
  // and neighbouring v can give the same shape.
  switch (familie) {
    case 0:  // sword
      l.vieleck({{30 - v / 3, 6}, {34 + v / 3, 6}, {35, 40}, {32, 44}, {29, 40}}, h, hr);
      // The guard moves left by v / 2 while it grows by v, which keeps it centred on the blade: x
      // runs from 20 to 43 at v = 0 and from 16 to 47 at v = 8.
      l.rechteck({20 - v / 2, 40, 24 + v, 5}, a, ar);
      l.rechteck({29, 45, 6, 10}, ar, ar);
      l.ellipse({32, 57}, {4, 3}, 0, a, ar);
      break;
    case 1:  // axe
      l.rechteck({29, 8, 6, 50}, a, ar);
      l.vieleck({{34, 10}, {52 + v, 6}, {56 + v / 2, 22}, {52 + v, 36}, {34, 30}}, h, hr);
      break;
    case 2:  // shield
      l.vieleck({{10, 8}, {54, 8}, {54, 30 + v}, {32, 57}, {10, 30 + v}}, h, hr);
      l.vieleck({{32, 12}, {48, 20}, {32, 50}, {16, 20}}, a, ar);
      break;
    case 3:  // bow
      // The same arc is drawn twice, 7 pixels thick in the dark tone and then 3 pixels thick in
      // the main colour, which leaves a dark rim of about 2 pixels on both sides.
      cv::ellipse(l.bild, {22, 32}, {14 + v / 2, 24}, 0, -90, 90, hr, 7, cv::LINE_8);
      cv::ellipse(l.bild, {22, 32}, {14 + v / 2, 24}, 0, -90, 90, h, 3, cv::LINE_8);
      l.linie({22, 6}, {22, 58}, a, 2);
      l.vieleck({{14, 30}, {52, 30}, {56, 32}, {52, 34}, {14, 34}}, a, ar);
      break;
    case 4:  // staff
      l.rechteck({29, 18, 6, 42}, a, ar);
      l.ellipse({32, 14}, {10 + v / 3, 10 + v / 3}, 0, h, hr);
      l.ellipse({32, 14}, {4, 4}, 0, heller(h), hr);
      break;
    case 5:  // potion
      l.rechteck({27, 6, 10, 12}, a, ar);
      l.ellipse({32, 40}, {18 + v / 2, 18}, 0, h, hr);
      l.ellipse({26, 34}, {4, 6}, 20, heller(h), heller(h));
      break;
    case 6:  // ring
      // Stroked, not filled, so the hole of the ring stays transparent; the thinner second circle
      // leaves a dark rim inside and outside.
      cv::circle(l.bild, {32, 36}, 20, hr, 10, cv::LINE_8);
      cv::circle(l.bild, {32, 36}, 20, h, 6, cv::LINE_8);
      l.vieleck({{32, 6}, {42 + v / 2, 16}, {32, 26}, {22 - v / 2, 16}}, a, ar);
      break;
    case 7:  // amulet
      // Rows count downwards, so the angles 180 to 360 are the upper half of the ellipse.
      cv::ellipse(l.bild, {32, 20}, {16, 16}, 0, 180, 360, ar, 3, cv::LINE_8);
      l.vieleck({{32, 24}, {50, 40}, {32, 58}, {14, 40}}, h, hr);
      l.ellipse({32, 40}, {6 + v / 3, 6 + v / 3}, 0, a, ar);
      break;
    case 8:  // book
      l.rechteck({12, 10, 40, 46}, h, hr);
      l.rechteck({16, 10, 4, 46}, a, ar);
      l.rechteck({26, 22 + v, 20, 8}, a, ar);
      break;
    case 9:  // orb
      l.ellipse({32, 30}, {22, 22}, 0, h, hr);
      l.vieleck({{18, 50}, {46, 50}, {50, 60}, {14, 60}}, a, ar);
      l.ellipse({24 + v, 22}, {6, 4}, 30, heller(h), heller(h));
      break;
    case 10:  // spear
      l.rechteck({30, 20, 4, 40}, a, ar);
      l.vieleck({{32, 2}, {41 + v / 2, 22}, {32, 26}, {23 - v / 2, 22}}, h, hr);
      break;
    case 11:  // bomb
      l.ellipse({30, 38}, {20, 20}, 0, h, hr);
      l.rechteck({36, 12, 10, 8}, a, ar);
      l.linie({44, 12}, {52, 4 + v / 2}, ar, 3);
      break;
    case 12:  // gem
      l.vieleck({{20, 12}, {44, 12}, {56, 26}, {32, 56}, {8, 26}}, h, hr);
      l.vieleck({{22 + v / 2, 26}, {42 - v / 2, 26}, {32, 48}}, a, ar);
      break;
    case 13:  // dagger
      l.vieleck({{30, 14}, {34, 14}, {42 + v / 2, 44}, {32, 52}, {22 - v / 2, 44}}, h, hr);
      l.rechteck({24, 8, 16, 6}, a, ar);
      l.ellipse({32, 5}, {3, 3}, 0, a, ar);
      break;
    case 14:  // hammer
      l.rechteck({29, 20, 6, 40}, a, ar);
      l.rechteck({12 - v / 2, 6, 40 + v, 18}, h, hr);
      break;
    default:  // helmet
      cv::ellipse(l.bild, {32, 34}, {22, 24}, 0, 180, 360, h, cv::FILLED, cv::LINE_8);
      l.rechteck({10, 34, 44, 12}, h, hr);
      l.rechteck({28, 30, 8, 24}, a, ar);
      break;
  }
}

// Decorations laid over the silhouette, only where it is opaque.
void verzieren(Leinwand& l, int art, const Farbe& a, Zufall& z) {
  // The pattern gets its own transparent layer, so that it can be cut to the silhouette before it
  // touches the sprite.
  cv::Mat muster(l.bild.size(), CV_8UC4, cv::Scalar(0, 0, 0, 0));
  const Farbe f = heller(a);
  // The kinds take different numbers of draws from z: one for the stripes, twelve for the dots,
  // none for the cross. What the caller draws afterwards therefore depends on the kind as well.
  switch (art) {
    case 0:
      for (int y = z.zahl(4, 8); y < SPRITE_SEITE; y += 12) cv::line(muster, {0, y}, {SPRITE_SEITE, y + 6}, f, 4, cv::LINE_8);
      break;
    case 1:
      // The braces fix the order of the two draws, column before row; arguments of an ordinary
      // call have no fixed order.
      for (int i = 0; i < 6; ++i) cv::circle(muster, {z.zahl(12, 52), z.zahl(12, 52)}, 2, f, cv::FILLED, cv::LINE_8);
      break;
    case 2:
      cv::line(muster, {32, 16}, {32, 48}, f, 2, cv::LINE_8);
      cv::line(muster, {20, 32}, {44, 32}, f, 2, cv::LINE_8);
      break;
    case 3:
      cv::rectangle(muster, cv::Rect(z.zahl(20, 30), z.zahl(20, 30), 8, 8), f, cv::FILLED, cv::LINE_8);
      break;
    default:
      // Kind 4 leaves the sprite plain.
      return;
  }
  std::vector<cv::Mat> teile;
  cv::split(l.bild, teile);
  cv::Mat deckend = teile[3] == 255;
  cv::Mat musterteile[4];
  cv::split(muster, musterteile);
  // A pixel is taken only where both sprite and pattern are opaque. The copy then replaces opaque
  // pixels with opaque ones, so the outline stays as it was.
  cv::Mat maske = deckend & (musterteile[3] == 255);
  muster.copyTo(l.bild, maske);
}

}  // namespace

cv::Mat item_sprite(int familie, int palette, std::uint32_t saat) {
  // The seed is shifted by 20 bits to keep the low bits for the item's own number, family 2 with
  // palette 3 giving 31. This uses familie before it is reduced, so families 0 and 16 share a
  // silhouette but not their random values. Neither number may be negative, because % keeps the
  // sign and would index before the tables.
  Zufall z((static_cast<std::uint64_t>(saat) << 20) ^ static_cast<std::uint64_t>(familie * PALETTEN + palette));
  familie %= SILHOUETTEN;
  const auto& [haupt, akzent] = paletten()[palette % PALETTEN];
  Leinwand l;
  silhouette(l, familie, haupt, akzent, z.zahl(0, 8));
  verzieren(l, (palette + familie) % 5, akzent, z);
  // Each palette of a family also has its own pose, so two items of one family
  // differ in outline, not only in colour.
  struct Haltung {
    double winkel, skala;
  };
  static constexpr std::array<Haltung, PALETTEN> HALTUNGEN{{
      {0, 1.0}, {0, 0.8}, {20, 0.9}, {-20, 0.9}, {20, 0.74}, {-20, 0.74}, {35, 0.85},
      {-35, 0.85}, {35, 0.7}, {-35, 0.7}, {50, 0.8}, {-50, 0.8}, {70, 0.78}, {-70, 0.78}}};
  // Within one family the 14 palettes run through the 14 poses once each. Family 3 with palette 12
  // gives 15 % 14 = 1: no turn, scale 0.8.
  const Haltung h = HALTUNGEN[(palette + familie) % PALETTEN];
  // Columns and rows run from 0 to 63, so 31.5 is the exact middle.
  const cv::Mat drehung = cv::getRotationMatrix2D(cv::Point2f(31.5f, 31.5f), h.winkel, h.skala);
  // Nearest-neighbour sampling copies pixels whole; a smoothing method would mix edge pixels with
  // the transparent ground and produce alpha values in between.
  cv::warpAffine(l.bild, l.bild, drehung, l.bild.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
  // Mirrors left to right in about half of the cases. This is the last draw from z, after
  // proportions and decoration.
  if (z.zahl(0, 1) == 1) cv::flip(l.bild, l.bild, 1);
  return l.bild;
}

cv::Mat angebot_sprite(int index, std::uint32_t saat) {
  // The added constant still fits below the 20 shifted bits and lies far above the small item
  // numbers, so offers and items of the same seed get different random values.
  Zufall z((static_cast<std::uint64_t>(saat) << 20) ^ (0x5A5A5ULL + static_cast<std::uint64_t>(index)));
  const auto& [haupt, akzent] = paletten()[index % PALETTEN];
  Leinwand l;
  // Square tile 56 x 56: the visible part must be square for the offer templates.
  l.rechteck({4, 4, 56, 56}, dunkler(haupt, 0.7), akzent);
  // 7 and 16 have no common factor, so 16 offers in a row show 16 different emblems: index 0 gives
  // family 3, 1 gives 10, 2 gives 1.
  const int familie = (index * 7 + 3) % SILHOUETTEN;
  Leinwand emblem;
  silhouette(emblem, familie, heller(haupt), akzent, z.zahl(0, 8));
  cv::Mat klein;
  cv::resize(emblem.bild, klein, cv::Size(40, 40), 0, 0, cv::INTER_NEAREST);
  std::vector<cv::Mat> teile;
  cv::split(klein, teile);
  // The target is a view into the tile, centred because (64 - 40) / 2 = 12. Without the mask the
  // emblem's transparent surroundings would punch a hole into the tile.
  klein.copyTo(l.bild(cv::Rect(12, 12, 40, 40)), teile[3] == 255);
  // Evaluated from left to right: indexes 0 to 13 get one dot, 14 to 27 two, 42 to 55 four, and 56
  // starts again with one. The dots tell apart offers that share a palette.
  for (int i = 0; i < index / PALETTEN % 4 + 1; ++i) {
    cv::circle(l.bild, {10 + 6 * i, 54}, 2, akzent, cv::FILLED, cv::LINE_8);
  }
  return l.bild;
}

cv::Mat symbol_sprite(int index, int art, std::uint32_t saat) {
  Zufall z((static_cast<std::uint64_t>(saat) << 20) ^ (0xC0DE0ULL + static_cast<std::uint64_t>(index) * 4 + art));
  // 5 and 14 have no common factor, so for a fixed art 14 indexes in a row use 14 different
  // palettes.
  const auto& [haupt, akzent] = paletten()[(index * 5 + art) % PALETTEN];
  Leinwand l;
  switch (art % 4) {
    case 0: l.ellipse({32, 32}, {24, 24}, 0, haupt, akzent); break;
    case 1: l.vieleck({{32, 6}, {58, 32}, {32, 58}, {6, 32}}, haupt, akzent); break;
    case 2: l.vieleck({{10, 8}, {54, 8}, {54, 32}, {32, 58}, {10, 32}}, haupt, akzent); break;
    default:
      l.rechteck({26, 6, 12, 12}, akzent, dunkler(akzent));
      l.ellipse({32, 40}, {18, 18}, 0, haupt, akzent);
      break;
  }
  // Inner mark: a small silhouette of another family, so icons differ in shape too.
  Leinwand innen;
  // Main and accent swap roles here, so the mark stands out from a frame filled with haupt.
  silhouette(innen, (index + art * 5) % SILHOUETTEN, akzent, heller(haupt), z.zahl(0, 8));
  cv::Mat klein;
  cv::resize(innen.bild, klein, cv::Size(28, 28), 0, 0, cv::INTER_NEAREST);
  std::vector<cv::Mat> teile;
  cv::split(klein, teile);
  klein.copyTo(l.bild(cv::Rect(18, 20, 28, 28)), teile[3] == 255);
  return l.bild;
}

cv::Mat hud_symbol(std::string_view name, cv::Size groesse) {
  cv::Mat bild(groesse, CV_8UC3, HUD_HINTERGRUND);
  const cv::Point m(groesse.width / 2, groesse.height / 2);
  // Leaves a margin of 4 pixels around the icon: 40 x 30 gives r = 11. At a shorter side of 8
  // nothing is left of the radius, so sizes must be clearly larger.
  const int r = std::min(groesse.width, groesse.height) / 2 - 4;
  if (name == "sonne") {
    for (int i = 0; i < 12; ++i) {
      const double w = i * CV_PI / 6;
      cv::line(bild, m, m + cv::Point(static_cast<int>(r * std::cos(w)), static_cast<int>(r * std::sin(w))),
               cv::Scalar(40, 200, 250), 4, cv::LINE_8);
    }
    // Drawn after the rays to cover their common centre. Multiplying before dividing keeps the
    // precision: 11 * 6 / 10 is 6, while 6 / 10 alone would be 0.
    cv::circle(bild, m, r * 6 / 10, cv::Scalar(30, 170, 245), cv::FILLED, cv::LINE_8);
    cv::circle(bild, m, r * 6 / 10, cv::Scalar(20, 110, 200), 3, cv::LINE_8);
  } else if (name == "pokal") {
    cv::ellipse(bild, m - cv::Point(0, r / 3), cv::Size(r * 7 / 10, r * 6 / 10), 0, 0, 180, cv::Scalar(50, 190, 230),
                cv::FILLED, cv::LINE_8);
    cv::rectangle(bild, cv::Rect(m.x - r * 7 / 10, m.y - r, r * 14 / 10, r * 2 / 3), cv::Scalar(50, 190, 230), cv::FILLED);
    cv::rectangle(bild, cv::Rect(m.x - r / 8, m.y + r / 4, r / 4, r / 2), cv::Scalar(30, 140, 190), cv::FILLED);
    cv::rectangle(bild, cv::Rect(m.x - r / 2, m.y + 3 * r / 4, r, r / 4), cv::Scalar(30, 140, 190), cv::FILLED);
    cv::ellipse(bild, m - cv::Point(r * 7 / 10, r / 2), cv::Size(r / 3, r / 3), 0, 90, 270, cv::Scalar(30, 140, 190), 3);
    // Subtracting a negative column offset moves right, which makes this the mirror image of the
    // left handle.
    cv::ellipse(bild, m - cv::Point(-r * 7 / 10, r / 2), cv::Size(r / 3, r / 3), 0, -90, 90, cv::Scalar(30, 140, 190), 3);
  } else if (name == "herz") {
    cv::circle(bild, m + cv::Point(-r / 2, -r / 4), r / 2, cv::Scalar(50, 40, 215), cv::FILLED, cv::LINE_8);
    cv::circle(bild, m + cv::Point(r / 2, -r / 4), r / 2, cv::Scalar(50, 40, 215), cv::FILLED, cv::LINE_8);
    // The triangle closes the gap below the two circles and runs down to the point of the heart.
    const std::vector<std::vector<cv::Point>> spitze{{m + cv::Point(-r, -r / 8), m + cv::Point(r, -r / 8), m + cv::Point(0, r)}};
    cv::fillPoly(bild, spitze, cv::Scalar(50, 40, 215), cv::LINE_8);
    cv::circle(bild, m + cv::Point(-r / 2, -r / 2), r / 6, cv::Scalar(170, 160, 255), cv::FILLED, cv::LINE_8);
  } else {
    // Names are compared exactly, so a different spelling or capital letters also end here.
    throw std::invalid_argument("unbekanntes HUD-Symbol: " + std::string(name));
  }
  return bild;
}

}  // namespace qv::synth
