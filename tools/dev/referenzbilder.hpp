#pragma once
// Reference shop pictures of the developer checks, drawn by quarn-dev referenzbild;
// every check skips a missing one, with the reason, and fails when it compared
// nothing at all.
#include <array>
#include <filesystem>
#include <expected>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/pfade.hpp"
#include "recognition/capture.hpp"
#include "recognition/fund_ansicht.hpp"

namespace qv::dev {

struct Referenzbild {
  const char* name;
  std::vector<std::string> slugs;  // known item per field; empty for a frozen picture
};

inline const std::array<Referenzbild, 2> REFERENZ_SHOPS{{
    {"shop6_stufe3", {"chopper", "elven_shield", "chopper", "hunter_s_tome", "silver_lance", "twilight_s_edge"}},
    {"shop7_stufe2", {"holy_sigil", "divine_axe", "wildfire", "moon_knife", "wildfire", "mace_study", "how_to_grow"}},
}};

inline std::filesystem::path referenzbild(const std::string& name) {
  return capture::referenz_ordner() / (name + ".png");
}

struct Referenzshop {
  cv::Mat bild;
  capture::FundAnsicht fund;
};

// The picture and its shop, or why the check that needs it is skipped.
inline std::expected<Referenzshop, std::string> referenzshop(const std::string& name) {
  const auto pfad = referenzbild(name);
  auto bild = capture::referenzbild_lesen(pfad);
  if (!bild) return std::unexpected(pfad.string() + " " + bild.error());
  const auto fund = capture::detect_shop_fund(capture::bildrahmen(*bild));
  if (!fund) return std::unexpected(pfad.string() + " - kein Laden gefunden");
  return Referenzshop{std::move(*bild), *fund};
}

}  // namespace qv::dev
