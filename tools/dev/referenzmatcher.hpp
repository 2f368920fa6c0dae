#pragma once
// What the matcher's and the tower reader's self-checks start from: the reference
// picture game.png in the pictures folder and a matcher over the data folder.
#include <iostream>
#include <optional>

#include <opencv2/imgcodecs.hpp>

#include "foundation/pfade.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace qv::dev {

struct Referenz {
  cv::Mat bild;
  std::optional<matcher::ItemMatcher> matcher;
};

// The reference picture and a matcher; otherwise the exit code after the message:
// 2 when the picture can't be read, 1 when the matcher can't be built.
inline std::optional<int> referenz_laden(Referenz& r) {
  const auto shot = capture::shots() / "game.png";
  r.bild = cv::imread(shot.string(), cv::IMREAD_COLOR);
  if (r.bild.empty()) {
    std::cout << "FEHLER: Referenzbild nicht lesbar: " << shot.string() << "\n";
    return 2;
  }
  try {
    r.matcher.emplace(pfade::daten_dir());
  } catch (const matcher::MatcherFehler& e) {
    std::cout << "FEHLER: " << e.what() << "\n";
    return 1;
  }
  return std::nullopt;
}

}  // namespace qv::dev
