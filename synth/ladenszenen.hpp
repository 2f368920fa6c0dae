#pragma once
// Shop scenes drawn with the sprites of a data set: the fixtures of the item matcher's
// and the tower reader's tests and benchmarks, and the reference picture of the
// developer checks.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/renderer.hpp"

namespace qv::synth {

// Fields one scene holds: five in the upper row, four in the lower one.
inline constexpr std::size_t LADEN_PLAETZE = 9;

// Sprites named by the item list of a data folder that have a picture there, in list order.
std::vector<std::string> item_sprites(const std::filesystem::path& daten_ordner);

// A shop of up to LADEN_PLAETZE fields showing the given sprites (empty name: an
// empty place), each with a coin, a price and a pack label, and the given tower.
Szene laden_szene(int breite, int hoehe, const std::vector<std::string>& laden,
                  const std::array<std::string, 6>& turm = {});

// The reference picture of the developer checks at 3440 x 1440: the shop shows
// Hackbeil, Elfenschild, Hackbeil, Eisige Axt, Silberlanze and Zwielichtsklinge on
// the calibrated fields; the tower holds nothing in its first cell, then Eisige Axt,
// Eisspeer, Fernglas, Fernglas and Silberlanze; the first two prices are 25 and 30,
// and the top bar, the life bar and the tower's badges show the glyph reader's spots.
Szene referenz_szene();

// One reference picture of the developer checks: where it goes below the pictures
// folder (shots) and what it shows.
struct Referenzszene {
  std::string pfad;  // "game.png", "referenz/shop6_stufe3.png", ...
  Szene szene;
};
// Every picture the developer checks read: the reference picture above, the shops
// of known items, prices and packs (one frozen twice), a shop of potions only and a
// victory screen, all at 3440 x 1440 in English labels.
std::vector<Referenzszene> referenz_szenen();

}  // namespace qv::synth
