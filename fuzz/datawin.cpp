// The sprite extractor's reader of the game's data file (data.win): chunk walk,
// pointer lists, sprite entries and every atlas the texture chunk names.
#include "game/sprites_aus_spiel.hpp"
#include "gemeinsam.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  namespace sas = qv::sprites_aus_spiel;
  const std::string_view roh = qv::fuzz::als_text(daten, n);
  try {
    for (const auto& [name, s] : sas::sprites(roh)) (void)s.zuschnitt;
  } catch (const sas::Fehler&) {
  }
  for (std::size_t i = 0; i < 4; ++i) {
    try {
      (void)sas::atlas_bild(roh, i);
    } catch (const sas::Fehler&) {
    }
  }
  return 0;
}
