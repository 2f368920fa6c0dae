#pragma once
// The parts of a found shop that the label and price readers start from: where the
// fields stand, the coin each was placed from and whether it is frozen. Made from
// the shop-field search's record (anything with these three lists converts) or
// from plain lists; lists shorter than the fields read as "no coin", "not frozen".
#include <optional>
#include <utility>
#include <vector>

#include "recognition/capture.hpp"

namespace qv::capture {

struct FundAnsicht {
  std::vector<Punkt> zentren;
  std::vector<std::optional<Punkt>> muenz_pos;
  std::vector<bool> eis;

  FundAnsicht() = default;
  FundAnsicht(std::vector<Punkt> z, std::vector<std::optional<Punkt>> m = {}, std::vector<bool> e = {})
      : zentren(std::move(z)), muenz_pos(std::move(m)), eis(std::move(e)) {}
  template <class Fund>
    requires requires(const Fund& f) {
      f.zentren;
      f.muenz_pos;
      f.eis;
    }
  FundAnsicht(const Fund& f) : zentren(f.zentren), muenz_pos(f.muenz_pos), eis(f.eis) {}  // NOLINT: converts

  std::size_t size() const { return zentren.size(); }
  std::optional<Punkt> muenze(std::size_t i) const { return i < muenz_pos.size() ? muenz_pos[i] : std::nullopt; }
  bool eingefroren(std::size_t i) const { return i < eis.size() && eis[i]; }
};

}  // namespace qv::capture
