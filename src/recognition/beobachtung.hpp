#pragma once
// What the screen shows about one shop field beside the item list: the pack read
// from its label and the rarity read from its price colour. The rating engine merges
// it under the item list's values; an observed value never replaces a listed one.
#include <optional>
#include <string>
#include <vector>

namespace qv::bildfakten {

// Each value only when it was read: "pack" an English pack name as in items.json
// (or two joined by " and "), "rarity" common, rare, epic or legendary.
struct Beobachtung {
  std::optional<std::string> pack;
  std::optional<std::string> rarity;
  bool operator==(const Beobachtung&) const = default;
};
// One entry per shop field; nothing where nothing was read.
using Beobachtungen = std::vector<std::optional<Beobachtung>>;

}  // namespace qv::bildfakten
