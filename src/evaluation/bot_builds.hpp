#pragma once
// The towers of the game's bot opponents by game day, read from the game's
// build_codes.json (never written), stored once as bot_builds.json in the data
// folder and summarised per day: how many towers, how full, which packs and which
// items recur. They describe the opponents, so they carry no win rate.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::bot_builds {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr const char* DATEINAME = "bot_builds.json";
inline constexpr const char* QUELLNAME = "build_codes.json";
inline constexpr int MEHRFACH = 2;

struct ItemAnteil {
  std::string slug{};
  int anzahl = 0;
  double anteil = 0;
};

struct SpieltagReferenz {
  Json tag{};  // an integer, or the key's text when it is not all digits
  int tuerme = 0;
  int vollstaendig = 0;
  double plaetze_schnitt = 0;
  std::vector<std::string> bots{};
  std::vector<std::pair<std::string, int>> pakete{};
  std::vector<ItemAnteil> mehrfach{};
  std::vector<ItemAnteil> einmal{};
  int verschieden = 0;
};

// bot_builds.json in the writable data folder.
fs::path ziel();
// The game's build_codes.json: Steam's library, then the two Program Files candidates.
std::optional<fs::path> quelle_finden();
// The decoded towers (BotBuildsDaten), or {ok: false, meldung: "build_codes.json nicht gefunden", tage: []}.
// A game file that is no JSON throws std::runtime_error.
Json einlesen();
Json einlesen(const fs::path& quelle);
// Writes the data atomically (unique temporary name, so overlapping writers never tear it).
fs::path speichern(const Json& daten);
// The stored data; {ok: false, tage: []} when it can't be read.
Json laden();
// One summary per day with towers, in day order; from laden() when no data is given.
std::vector<SpieltagReferenz> referenzen(const std::optional<Json>& daten = std::nullopt);
// The summaries the views show: the stored data; a store without a day is filled from the
// game file once. None when neither has a day; never throws.
std::vector<SpieltagReferenz> spieltage();
// The developer table.
void auswertung(const Json& daten);

}  // namespace qv::bot_builds
