#pragma once
// Frame-to-frame reuse of field results: between two ticks of the live overlay
// most shop fields show the same pixels, and a field whose crop is the same as in
// the last call, at the same centre, crop size, scale and image size, keeps its
// result; only the other fields are matched again. A field's result depends on
// nothing but its crop, so the results are those of a full call, always.
//
// The tolerance is zero: one differing pixel in a crop matches the field again.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "recognition/matcher.hpp"

namespace qv::matcher {

// Whether two pictures have the same size, type and pixels; an empty one equals none.
bool gleiche_pixel(const cv::Mat& a, const cv::Mat& b);

class Feldwiederholung {
 public:
  // match_slots of the matcher, with the reuse. A call with a pack filter matches
  // every field afresh (and is not kept).
  SlotResults match_slots(ItemMatcher& m, const cv::Mat& screen_bgr, const Aufruf& aufruf = {});

  // Fields of the last call that were matched afresh.
  std::size_t zuletzt_neu() const { return zuletzt_neu_; }
  // Forgets every kept field.
  void vergessen() { felder_.clear(); }

 private:
  struct Feld {
    Punkt zentrum;
    cv::Mat ausschnitt;  // a copy of the crop: the caller may draw into its frame later
    SlotResult ergebnis;
  };
  struct Schluessel {
    std::pair<int, int> slot_size;
    double scale = 0.0;
    int top_n = 0;
    cv::Size bild;
    int typ = 0;
    bool operator==(const Schluessel&) const = default;
  };
  std::optional<Schluessel> schluessel_;
  std::vector<Feld> felder_;
  std::size_t zuletzt_neu_ = 0;
};

}  // namespace qv::matcher
