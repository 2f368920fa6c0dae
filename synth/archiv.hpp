#pragma once
// Run archives a user may have after weeks or years of play, made from a form: how
// many runs, which results, how many tower families and how many of them follow a
// meta build (so their group carries the meta build's name), and how many runs the
// leading family holds. Towers, encounter choices, perks and slot upgrades come
// from the data set in a data folder, so every check reads them as real runs. The
// same form and seed always give the same archive.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/json_io.hpp"

namespace qv::synth {

struct Archivform {
  enum class Ergebnisse { gemischt, nur_siege, nur_niederlagen };
  int laeufe = 100;
  Ergebnisse ergebnisse = Ergebnisse::gemischt;
  // Tower families; the first meta_gruppen of them are built from a meta build's items.
  int gruppen = 4;
  int meta_gruppen = 2;
  // Share of the runs in the first family: its own build passes 20 decided runs soonest.
  double haupt_anteil = 0.4;
  std::uint32_t saat = 1;
};

// The archive record (version, runs newest first, no sync time) of that form over the
// data set in `daten` (items.json, builds.json, and codex.json for the encounter
// choices, perks and slot upgrades when it is there), the newest run dated `heute`.
// Throws std::runtime_error when items.json or builds.json can't be used.
json_io::Json archiv(const Archivform& form, const std::filesystem::path& daten, std::chrono::year_month_day heute);

// Every item and build name of the data folder with a long tail in both languages, as
// a data set with long names has them. Why it could not be written, naming the file.
std::optional<std::string> lange_namen(const std::filesystem::path& daten);

}  // namespace qv::synth
