#pragma once
// Our own stand-in for the game's shipped data: a synthetic, seed-determined data set
// with the item list, the build templates, the compendium sources, the encounter
// data, the sprites and the glyph and pack-label templates, in the formats the
// program reads. The same seed always gives the same bytes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv::synth {

inline constexpr std::uint32_t STANDARD_SAAT = 1;

struct Datensatzbericht {
  int geschrieben = 0;       // files written
  int entfernt = 0;          // stale template and sprite files removed
  std::uintmax_t bytes = 0;  // bytes written
};

// Writes the data set into the folder `daten` (created when missing) and the program
// icon to `icon_datei`. Files of the four picture folders (sprites, ziffern,
// preis_ziffern, paket_vorlagen) that the set no longer holds are removed; other files
// in `daten` are left alone. fortschritt gets one line per finished part.
// Throws std::runtime_error when a file cannot be written.
Datensatzbericht datensatz_schreiben(const std::filesystem::path& daten, const std::filesystem::path& icon_datei,
                                     std::uint32_t saat = STANDARD_SAAT,
                                     const std::function<void(const std::string&)>& fortschritt = {});

// The English descriptions of the seven shipped builds, in file order. The builds
// view translates each through its own table keyed by exactly these texts.
const std::vector<std::string>& build_beschreibungen();

}  // namespace qv::synth
