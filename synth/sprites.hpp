#pragma once
// Procedurally drawn pictures of our synthetic game: item sprites, the square offer
// images of encounters and the small icons of the compendium. Every picture is BGRA
// with hard alpha edges (alpha only 0 or 255), as the game's sprite sheets are, and
// depends only on its arguments.
//
// Item sprites are made to be told apart by a template matcher: the index picks a
// silhouette family, a palette pair and a decoration so that no two items of one data
// set share all three, and the seed varies proportions within the family.
#include <cstdint>
#include <string_view>

#include <opencv2/core.hpp>

namespace qv::synth {

// Side of every picture file; the visible part stays inside SPRITE_SICHTBAR_MAX, so
// the shop's 1.87-fold drawing keeps it well under 123 pixels.
inline constexpr int SPRITE_SEITE = 64;
inline constexpr int SPRITE_SICHTBAR_MAX = 58;

// Item picture of silhouette family `familie` (sword, axe, shield, bow, staff, potion,
// ring, amulet, book, orb, spear, bomb, gem, dagger, hammer, helmet) in palette
// `palette`; the caller keeps the pairs distinct. The seed varies proportions,
// decoration and facing.
cv::Mat item_sprite(int familie, int palette, std::uint32_t saat);

// HUD icons of the top bar (sun = day, cup = trophies, heart = lives) on the bar's
// background, as colour crops of the given size: the anchors of the glyph reader.
cv::Mat hud_symbol(std::string_view name, cv::Size groesse);
inline const cv::Scalar HUD_HINTERGRUND(38, 30, 24);

// Square offer image of an encounter choice: a framed tile with an emblem; the
// visible part is a square.
cv::Mat angebot_sprite(int index, std::uint32_t saat);

// Round icon for compendium entries (perks, slot upgrades, consumables, candy).
// art picks the frame shape (art % 4: 0 round, 1 diamond, 2 shield, 3 bottle) and,
// with index, the colours; use a different art per kind of entry.
cv::Mat symbol_sprite(int index, int art, std::uint32_t saat);

inline constexpr int SILHOUETTEN = 16;
inline constexpr int PALETTEN = 14;

}  // namespace qv::synth
