#pragma once
// Which items stand in the six cells of the player's own tower (the shelf at the
// left of the played area), read with the shop's item matcher. The game draws the
// tower's items mirrored against the shop (they face the opponent), so a strip of
// the image around the tower is flipped before matching and the results are mapped
// back; the sprites themselves are never flipped.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace qv::rovaz {

using capture::ContentRect;
using capture::Kasten;
using capture::Punkt;

inline constexpr int ROVAZ_COLUMNS = 2;
inline constexpr int ROVAZ_ROWS = 3;
// Cell centres at the reference window, row by row from the top left; they lie a
// few pixels below the frame centres, where the sprites sit.
inline constexpr std::array<Punkt, 6> ROVAZ_SLOT_CENTERS_REF = {
    {{736, 447}, {998, 447}, {736, 709}, {998, 709}, {736, 970}, {998, 970}}};
inline constexpr std::pair<int, int> ROVAZ_SLOT_SIZE_REF = {212, 212};
inline constexpr double ROVAZ_MATCH_THRESHOLD = 0.55;
inline constexpr bool ROVAZ_MIRRORED = true;

// One cell: the matcher's record with its place in the grid; rectangles are in
// unmirrored image coordinates.
struct RovazSlotResult : matcher::SlotResult {
  int row = 0;
  int column = 0;
};
void to_json(json_io::Json& j, const RovazSlotResult& r);
using RovazResults = matcher::Zeitliste<RovazSlotResult>;

std::vector<Punkt> rovaz_slot_centers_for(const capture::Bildrahmen& r);
std::pair<int, int> rovaz_slot_size_for(const capture::Bildrahmen& r);
double rovaz_sprite_scale_for(const capture::Bildrahmen& r);
std::vector<Kasten> rovaz_slot_rects_for(const capture::Bildrahmen& r);

struct Lesart {
  std::optional<double> threshold;  // nothing: ROVAZ_MATCH_THRESHOLD
  bool harden = true;
  int top_n = 3;
};

// The six cells in cell order. Throws std::invalid_argument for an empty image
// ("img ist leer"); a matcher failure passes through.
RovazResults read_rovaz_detailed(matcher::ItemMatcher& m, const capture::Bildrahmen& r, const Lesart& lesart = {});
// Per cell the recognised item's slug, or nothing: the form the tower analysis takes.
std::vector<std::optional<std::string>> read_rovaz(matcher::ItemMatcher& m, const capture::Bildrahmen& r, Lesart lesart = {});

// The core masks this stands for are built by the matcher's own preparation; it only
// marks the matcher once and answers false (it changed nothing).
bool use_core_masks(matcher::ItemMatcher& m);

// The flipped strip around the tower: its left edge in the image, its width, and the
// centres moved into it.
struct Streifen {
  int x0 = 0;
  int breite = 0;
  cv::Mat bild;
  std::vector<Punkt> zentren;
};
Streifen mirrored_view(const cv::Mat& img, const std::vector<Punkt>& zentren, std::pair<int, int> groesse);
Kasten unmirror_rect(const Kasten& k, const Streifen& s);

}  // namespace qv::rovaz
