#pragma once
// Which build of the game is installed: a digest of its data.win (never a guess),
// plus the account's ratings from the save file, stamped on archived runs.
#include <filesystem>
#include <optional>

#include "foundation/json_io.hpp"

namespace qv::spielversion {

namespace fs = std::filesystem;
using Json = json_io::Json;

// Steam libraries whose game folder is a candidate, as Windows names them (drive
// paths map below QUARN_LAUFWERKE).
inline constexpr const char* BIBLIOTHEKEN[] = {
    "C:\\Program Files (x86)\\Steam",
    "D:\\SteamLibrary",
    "C:\\SteamLibrary",
};
inline constexpr const char* SPIELDATEI = "data.win";
inline constexpr const char* NICHT_GEFUNDEN = "Quarn Zezez nicht gefunden";

// The game folder holding data.win, or nothing.
std::optional<fs::path> spielordner();
// {kennung, groesse, geaendert, ordner}, or {kennung: null, grund} without a game folder.
// An error examining or reading data.win is thrown.
Json version();
// {wertung, wertung_duos, rang} as far as the save holds them; empty on any failure.
Json wertung();
// {spiel, stand, gestempelt}; an error of version() is thrown.
Json stempel();
// Same game build: both stamps carry the same non-empty kennung.
bool gleiche_fassung(const Json& a, const Json& b);

// The console self-check; returns the exit code.
int selbstpruefung();

}  // namespace qv::spielversion
