#pragma once
// The opponent archive's reader of battle pictures: the opponent's cells as the
// screen reader of both towers gives them.
#include "evaluation/gegner_archiv.hpp"
#include "recognition/matcher.hpp"

namespace qv::gegner_archiv {

// With a matcher, that one is used for every picture (and must outlive the reader);
// without, each reading builds its own from the data folder and closes it.
Gegnerleser bildleser(matcher::ItemMatcher* m = nullptr);

}  // namespace qv::gegner_archiv
