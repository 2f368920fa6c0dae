#pragma once
// Synthetic game frames for tests, benchmarks and the fake game window: a scene
// (shop, own tower, encounter box) is drawn at any window size from the reference
// geometry, with the game's black bars where the window is not 16:9, and the
// ground truth of everything drawn comes with it in image pixels. Prices and pack
// labels are drawn in the game's lettering (spielschrift.hpp), the same that the
// data set's glyph and label templates are cut from.
//
// Layers are drawn in a fixed order (played-area background, bar decoration,
// own tower, battle, shop wall and shelves, fields, encounter box); a new
// reader's feature is a new field of Feld or Szene, a layer here and a key in
// the ground truth.
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/capture.hpp"
#include "synth/spielschrift.hpp"

namespace qv::synth {

// One shop field.
struct Feld {
  std::string sprite{};               // sprite name in the sprite folder; empty: no picture
  std::optional<int> preis{};         // digits right of the coin; none: no digits
  std::string seltenheit = "common";  // common, rare, epic, legendary: colour of the digits
  std::string paket{};                // word in the label box above the field; empty: no label
  bool muenze = true;                 // the price coin shows
  bool eis = false;                   // frozen in an ice block
  bool gekauft = false;               // bought out: the place stays empty (a gap in the row)
  std::string paket_zwei{};           // a second label word beside paket (an item of two packs); empty: one
};

// A number badge on the own tower: damage (red) or a multiplier (blue), with its
// text in white digits.
struct Abzeichen {
  std::array<int, 4> kasten_ref;  // x, y, w, h at the reference window
  std::string text;
  bool mehrfach = false;
};

// The numbers the game shows outside the shop: the top bar (day, trophies and lives,
// each right of its icon), the tower's life bar, the experience bar below the tower
// and the tower's badges. The defaults are those of the glyph reader's reference
// screenshot.
struct Anzeige {
  int tag = 4;
  std::string pokale = "1/10";
  std::string leben = "7/10";
  std::string lebensleiste = "1832/1832";
  std::string erfahrung = "126";
  std::vector<Abzeichen> abzeichen = {{{696, 536, 70, 34}, "25"},
                                      {{958, 536, 70, 34}, "20"},
                                      {{696, 798, 70, 34}, "10"},
                                      {{1030, 850, 60, 30}, "x2", true}};
};

// An encounter box: fill-coloured panel in a dark frame with one offer per slot,
// stacked: a short label line (two when it is long) and the square picture below it.
// A slot needs about 190 reference pixels of height.
struct Begegnung {
  std::array<int, 4> kasten_ref{1900, 420, 420, 560};  // x, y, w, h at the reference window
  std::vector<std::string> angebote{};                 // sprite names
  std::vector<std::string> etiketten{};                // label per offer; missing: the sprite name
};

// Where a shop row stands at the reference window: the fields' centre y, the first
// field's centre x and the step between fields.
struct ReihenLage {
  int y = 0;
  int x0 = 0;
  int schritt = 0;
};

struct Szene {
  int breite = 3440;
  int hoehe = 1440;
  // Shop rows, top first (one to three rows; places up to the shop's right edge);
  // empty: no shop.
  std::vector<std::vector<Feld>> shop{};
  // Per shop row; empty: the standard layout for the number of rows.
  std::vector<ReihenLage> shop_lage{};
  std::array<std::string, 6> turm{};  // own tower cells, row by row; empty: empty cell
  std::optional<Anzeige> anzeige{};    // top bar, life and experience bars, badges
  std::optional<Begegnung> begegnung{};
  bool rand_deko = false;  // small text in the left bar, a wooden panel in the right bar
  bool kampf = false;      // a battle screen: the opponent's tower, the arena floor, loot coins
  std::array<std::string, 6> gegner{};  // the opponent's cells on a battle screen; all empty: the own tower's
  bool muenz_glanz = false;  // the bright rim light on the right of every price coin, as in the game
  Schriftbild schrift{};     // how every number is lettered: the game's own drawing, or another
  double preis_umriss = 2.0; // the prices' dark rim, reference pixels (at least one pixel)
  unsigned saat = 1;       // background texture
};

struct Frame {
  cv::Mat bild;            // 8-bit BGR, breite x hoehe
  json_io::Json wahrheit;  // what was drawn where (image pixels)
};

// Rarity colour of the price digits as a BGR scalar; common's white when unknown.
cv::Scalar seltenheit_bgr(const std::string& seltenheit);

// The price right of a coin in the game's digit lettering (35 px high at the
// reference), centred on the coin's height, as the shop layer draws it; umriss is
// its dark rim in reference pixels.
void preis_zeichnen(cv::Mat& bild, const capture::ContentRect& content, capture::Punkt muenze, int preis,
                    const std::string& seltenheit = "common", const Schriftbild& schrift = {}, double umriss = 2.0);

class Renderer {
 public:
  // sprite_ordner: one PNG with alpha per sprite, named <sprite>.png.
  explicit Renderer(std::filesystem::path sprite_ordner);

  // Throws std::invalid_argument for a scene that cannot be drawn (no size, four
  // or more shop rows, a field right of the shop, an unknown sprite).
  Frame zeichnen(const Szene& szene) const;

  // Writes the frame as <png> and its ground truth beside it as <png stem>.json.
  static void speichern(const Frame& frame, const std::filesystem::path& png);

 private:
  const cv::Mat& sprite(const std::string& name) const;

  std::filesystem::path ordner_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, cv::Mat> sprites_;
};

// Reference geometry of the drawn layout (pixels at the 3440 x 1440 reference).
inline constexpr std::array<int, 2> SHOP_REIHE_Y = {400, 765};
inline constexpr std::array<int, 2> SHOP_REIHE_X0 = {1635, 1710};
inline constexpr std::array<int, 2> SHOP_REIHE_SCHRITT = {252, 304};
// A shop of three rows stands closer together, starting higher.
inline constexpr std::array<int, 3> SHOP3_REIHE_Y = {300, 610, 920};
inline constexpr std::array<int, 3> SHOP3_REIHE_X0 = {1635, 1710, 1635};
inline constexpr std::array<int, 3> SHOP3_REIHE_SCHRITT = {252, 304, 252};
inline constexpr std::array<std::array<int, 2>, 6> TURM_ZENTREN = {
    {{736, 447}, {998, 447}, {736, 709}, {998, 709}, {736, 970}, {998, 970}}};

}  // namespace qv::synth
