// The game-texts cache (spieltexte.json): its read, the lookups and the developer
// report; a damaged cache is reported and set aside, never rewritten or lost.
#include <iostream>

#include "foundation/pfade.hpp"
#include "game/game_texts.hpp"
#include "gemeinsam.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::leer;  // emptied for every input

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  (void)fuzz::wurzel();
  std::cout.setstate(std::ios::badbit);  // the report's lines are not under test
  const auto datei = game_texts::konservendatei();
  fuzz::leeren(datei.parent_path());
  const auto bytes = fuzz::als_text(daten, n);
  fuzz::ablegen(datei, bytes);
  game_texts::neu_laden();
  (void)game_texts::selbstpruefung(2);
  for (const char* s : {"de", "en"}) {
    (void)game_texts::laden(s);
    (void)game_texts::nach_slug("chopper", s);
    (void)game_texts::text("perk", "perk3", s);
  }
  (void)game_texts::alle();
  if (!fuzz::erhalten(datei, bytes)) __builtin_trap();
  return 0;
}
