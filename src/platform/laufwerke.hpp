#pragma once
// Windows drive paths ("C:\Program Files (x86)\Steam") on Linux: drive X lies in the
// folder x below the root that $QUARN_LAUFWERKE names; without that variable such
// paths don't exist. Steam's own Linux folders stand in where Steam's folder is read.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

inline constexpr const char* SCHALTER_LAUFWERKE = "QUARN_LAUFWERKE";

// "C:\..." or "c:/..." (a letter, a colon, then a separator or nothing).
bool ist_laufwerkspfad(std::string_view pfad);

// Windows' normal form of a drive path: backslashes, "." and ".." resolved, never above
// the drive; the drive letter as given.
std::string windows_normal(std::string_view pfad);

// The local file for a path text: a drive path mapped below the drive root (each part
// matched without regard to case, as Windows does), nothing when no drive root is set;
// any other path as it is.
std::optional<std::filesystem::path> lokaler_pfad(std::string_view pfad);

// Steam's folder among its Linux locations (~/.steam/steam, ~/.steam/root,
// ~/.local/share/Steam, the Flatpak one): the first that exists.
std::optional<std::filesystem::path> steam_ordner_linux();

// Whether the Steam client runs: the process named in ~/.steam/steam.pid is alive
// and is Steam (a stale file after a crash names a dead or foreign process).
bool steam_laeuft_linux();

}  // namespace qv::platform
