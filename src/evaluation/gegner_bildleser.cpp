/*
 * Builds a closure that runs gegner_lesen::lesen on a picture and copies each opponent cell, in
 * order, into a Turmfeld.
 */
#include "evaluation/gegner_bildleser.hpp"

#include "recognition/gegner_lesen.hpp"

namespace qv::gegner_archiv {

Gegnerleser bildleser(matcher::ItemMatcher* m) {
  return [m](const cv::Mat& bild) {
    std::vector<Turmfeld> felder;
    for (const auto& f : gegner_lesen::lesen(bild, m).gegner)
      felder.push_back(Turmfeld{f.platz, f.sprite, f.erkannt, f.name, f.guete, f.sicher});
    return felder;
  };
}

}  // namespace qv::gegner_archiv
