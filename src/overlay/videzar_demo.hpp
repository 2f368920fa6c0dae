#pragma once
// Demo records of the overlay window, to see it without the game, and the
// window's developer self-check that shows, verifies and photographs it.
#include <array>
#include <string_view>
#include <vector>

#include "overlay/ergebniszeilen.hpp"
#include "overlay/turmstreifen.hpp"

namespace qv::videzar_demo {

inline constexpr std::array<std::string_view, 7> DEMO_BUILDS{
    "Bomba", "Cleaver", "Drag'n'Bone", "Sp'Arrow", "Embrace the Mace", "Silver Moon", "SoulSpiker"};

// The records carry their texts in the language active at the call.
std::vector<ergebniszeilen::Ergebniszeile> demo_results();
std::vector<ergebniszeilen::Ergebniszeile> demo_shop_all_skip();
std::vector<ergebniszeilen::Ergebniszeile> demo_shop_eingefroren();
turmstreifen::Turminfo demo_rovaz();
// n rows: the all-skip shop followed by demo_results, repeated as needed,
// slots 0 to n - 1, relative rank n - slot.
std::vector<ergebniszeilen::Ergebniszeile> demo_reihe(std::size_t n);

// Builds a window with a root of its own, steps it through its states and checks
// its display rules, writes videzar_de.png, videzar_en.png and the other photos
// into the self-checks' picture folder and closes it after the last step. 0 when
// every check passed, else 1.
int selbstpruefung();

}  // namespace qv::videzar_demo
