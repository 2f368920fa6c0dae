// The save decoder: the whole file (wrapper, Base64, INI, history entries), the INI
// reader alone, and one history entry whose JSON comes straight from the input.
#include <cstdlib>

#include "foundation/json_io.hpp"
#include "foundation/spielfakten.hpp"
#include "gemeinsam.hpp"
#include "game/savefile.hpp"
#include "support/spielstand.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  namespace fs = std::filesystem;
  using namespace qv;
  if (n == 0) return 0;
  const auto wurzel = fuzz::wurzel();
  const std::string_view rest = fuzz::als_text(daten + 1, n - 1);
  try {
    switch (daten[0] % 3) {
      case 0: {
        const fs::path datei = fs::path(std::getenv("LOCALAPPDATA")) / spielfakten::SPIELSTAND_ORDNER / spielfakten::SPIELSTAND_DATEI;
        fuzz::ablegen(datei, rest);
        const auto inhalt = savefile::read_save(datei);
        (void)json_io::text(inhalt, 2);
        break;
      }
      case 1: (void)savefile::_parse_ini(rest); break;
      case 2: (void)json_io::text(savefile::durchgang("match1", test::text_kodieren(std::string(rest))), 2); break;
    }
  } catch (const std::runtime_error&) {
    // The decoder's documented failure: a clear error, never a crash.
  }
  return 0;
}
