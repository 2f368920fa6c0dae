#pragma once
// Small sprites and scenes for tests that need a game frame but no real item set.
#include <filesystem>
#include <string>
#include <vector>

#include "synth/renderer.hpp"

namespace qv::test {

// A fresh folder with a few plain sprites (PNG with alpha); their names in order.
std::filesystem::path probe_sprites();
std::vector<std::string> probe_sprite_namen();

// A 3 + 3 shop with prices, labels and a tower, drawn at breite x hoehe.
synth::Szene probe_szene(int breite, int hoehe);

}  // namespace qv::test
