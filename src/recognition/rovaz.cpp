/*
 * Scales the tower's reference cells to the picture at hand and has the shop's item matcher read
 * them. The centres and the cell size come first; mirrored_view then cuts out and flips the strip
 * around them, the matcher works in strip coordinates, and unmirror_rect brings its rectangles
 * back. read_rovaz_detailed runs this path, and read_rovaz reduces its result to slugs.
 */
#include "recognition/rovaz.hpp"

#include <algorithm>
#include <stdexcept>

#include "foundation/pywerte.hpp"

namespace qv::rovaz {

std::vector<Punkt> rovaz_slot_centers_for(const capture::Bildrahmen& r) {
  const ContentRect& c = r.bereich;
  std::vector<Punkt> aus;
  for (const auto& [x, y] : ROVAZ_SLOT_CENTERS_REF) aus.push_back(capture::ref_punkt(c, x, y));
  return aus;
}

std::pair<int, int> rovaz_slot_size_for(const capture::Bildrahmen& r) {
  const ContentRect& c = r.bereich;
  // However small the played area, a side does not fall below 16 pixels.
  const auto seite = [&](int ref) { return std::max(16, static_cast<int>(pywerte::runden_ganz(capture::ref_laenge(c, ref)))); };
  return {seite(ROVAZ_SLOT_SIZE_REF.first), seite(ROVAZ_SLOT_SIZE_REF.second)};
}

// The tower's sprites are drawn at the shop's scale.
double rovaz_sprite_scale_for(const capture::Bildrahmen& r) { return capture::sprite_scale_for(r); }

std::vector<Kasten> rovaz_slot_rects_for(const capture::Bildrahmen& r) {
  const auto groesse = rovaz_slot_size_for(r);
  std::vector<Kasten> aus;
  for (const auto& z : rovaz_slot_centers_for(r)) aus.push_back(capture::kasten_um(z, groesse, r.breite, r.hoehe));
  return aus;
}

bool use_core_masks(matcher::ItemMatcher& m) {
  m.rovaz_core_masks = true;
  return false;
}

Streifen mirrored_view(const cv::Mat& img, const std::vector<Punkt>& zentren, std::pair<int, int> groesse) {
  Streifen s;
  // Half a cell plus two pixels of margin: a cell 212 wide gives 108.
  const int halb = capture::floor_div(groesse.first, 2) + 2;
  int kleinste = img.cols, groesste = 0;
  for (const auto& [x, y] : zentren) {
    kleinste = std::min(kleinste, x);
    groesste = std::max(groesste, x);
  }
  int x0 = std::max(0, kleinste - halb);
  int x1 = std::min(img.cols, groesste + halb + 1);
  // A strip narrower than 16 pixels, as when the centres lie outside the image, gives way to the
  // whole width.
  if (x1 - x0 < 16) x0 = 0, x1 = img.cols;
  s.x0 = x0;
  s.breite = x1 - x0;
  cv::flip(img(cv::Rect(x0, 0, s.breite, img.rows)), s.bild, 1);
  // Centres at x 736 and 998 with 108 on either side give x0 = 628 and a width of 479, so they
  // move to 370 and 108. Their order stays, which keeps the slot index tied to the unmirrored
  // cell.
  for (const auto& [x, y] : zentren) s.zentren.emplace_back(s.breite - 1 - (x - x0), y);
  return s;
}

// A flipped rectangle's right edge becomes its left one, hence the width is taken off too: x 2 and
// width 212 in that strip start at 628 + 479 - 2 - 212 = 893.
Kasten unmirror_rect(const Kasten& k, const Streifen& s) { return {s.x0 + s.breite - k[0] - k[2], k[1], k[2], k[3]}; }

RovazResults read_rovaz_detailed(matcher::ItemMatcher& m, const capture::Bildrahmen& rahmen, const Lesart& l) {
  const cv::Mat& img = rahmen.bild;
  if (img.empty()) throw std::invalid_argument("img ist leer");
  // The mark stays on the matcher after this call; harden = false does not take an earlier one
  // back.
  if (l.harden) use_core_masks(m);
  const auto zentren = rovaz_slot_centers_for(rahmen);
  const auto groesse = rovaz_slot_size_for(rahmen);
  const double threshold = l.threshold.value_or(ROVAZ_MATCH_THRESHOLD);

  const Streifen s = mirrored_view(img, zentren, groesse);
  matcher::Aufruf aufruf;
  aufruf.slot_centers = s.zentren;
  aufruf.slot_size = groesse;
  aufruf.top_n = l.top_n;
  aufruf.scale = rovaz_sprite_scale_for(rahmen);
  const auto ergebnisse = m.match_slots(s.bild, aufruf);

  RovazResults aus;
  aus.duration = ergebnisse.duration;
  for (const auto& r : ergebnisse) {
    RovazSlotResult z;
    z.slot_index = r.slot_index;
    z.row = r.slot_index / ROVAZ_COLUMNS;
    z.column = r.slot_index % ROVAZ_COLUMNS;
    z.score = r.score;
    // A score equal to the threshold matches. Below it best_sprite and the candidates are still
    // handed on, but sprite, item and position stay unset.
    z.matched = r.best_sprite.has_value() && r.score >= threshold;
    z.best_sprite = r.best_sprite;
    z.candidates = r.candidates;
    z.slot_rect = unmirror_rect(r.slot_rect, s);
    if (z.matched) {
      z.sprite = r.best_sprite;
      z.item = m.item_for_sprite(*r.best_sprite);
      if (r.position) z.position = unmirror_rect(*r.position, s);
    }
    aus.push_back(std::move(z));
  }
  return aus;
}

std::vector<std::optional<std::string>> read_rovaz(matcher::ItemMatcher& m, const capture::Bildrahmen& r, Lesart l) {
  // The slugs carry no candidates, so a caller's top_n is replaced by the default.
  l.top_n = Lesart{}.top_n;
  return read_rovaz_detailed(m, r, l).slugs();
}

void to_json(json_io::Json& j, const RovazSlotResult& r) {
  json_io::Json basis;
  matcher::to_json(basis, static_cast<const matcher::SlotResult&>(r));
  j = json_io::Json::object();
  j["slot_index"] = r.slot_index;
  j["row"] = r.row;
  j["column"] = r.column;
  for (const char* k : {"sprite", "item", "score", "position", "matched", "best_sprite", "candidates", "slot_rect"})
    j[k] = basis[k];
}

}  // namespace qv::rovaz
