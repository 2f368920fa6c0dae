#pragma once
// What the matcher's and the tower reader's self-checks start from: the reference
// picture game.png in the pictures folder and a matcher over the data folder.
#include <filesystem>
#include <optional>
#include <string>


#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace qv::dev {

struct Referenz {
  cv::Mat bild;
  std::optional<matcher::ItemMatcher> matcher;
};

// The reference picture and a matcher; otherwise the exit code after the closing
// line. Without the picture nothing could run: skipped, 0. A picture that is there
// and cannot be read fails with 2, a matcher that cannot be built with 1.
inline std::optional<int> referenz_laden(Referenz& r, pruefrahmen::Pruefung& p) {
  const auto shot = capture::shots() / "game.png";
  std::error_code ec;
  if (!std::filesystem::exists(shot, ec)) {
    p.ueberspringe("Referenzbild", shot.string() + " fehlt (quarn-dev referenzbild zeichnet es)");
    return p.abschluss();
  }
  r.bild = qv::bildcodec::lesen(shot.string(), cv::IMREAD_COLOR);
  if (r.bild.empty()) {
    p.pruefe(false, "Referenzbild nicht lesbar", shot.string());
    p.abschluss();
    return 2;
  }
  try {
    r.matcher.emplace(pfade::daten_dir());
  } catch (const matcher::MatcherFehler& e) {
    p.pruefe(false, "Matcher aus dem Datenordner", e.what());
    return p.abschluss();
  }
  return std::nullopt;
}

}  // namespace qv::dev
