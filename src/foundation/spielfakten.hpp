#pragma once
// What the program knows of the game itself, written once: the Steam call, the
// window search, the save file's folder and the game's folder in a Steam library
// all take it from here.
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::spielfakten {

inline constexpr const char* STEAM_APPID = "5172038";
// The game's name: its window title and its folder in a Steam library.
inline constexpr const char* NAME = "Quarn Zezez";
// The class the game's engine gives its window.
inline constexpr const char* FENSTERKLASSE = "YYGameMakerYY";
// The folder below LOCALAPPDATA where the game keeps its local save.
inline constexpr const char* SPIELSTAND_ORDNER = "ironShelf";
// The save file's name in that folder.
inline constexpr const char* SPIELSTAND_DATEI = "zvSave.ini";

// The game's folder in a Steam library.
inline std::filesystem::path ordner_in(const std::filesystem::path& bibliothek) {
  return bibliothek / "steamapps" / "common" / NAME;
}
// The same as Windows names it, for a library given by its Windows name.
inline std::string windows_ordner_in(std::string_view bibliothek) {
  return std::string(bibliothek) + "\\steamapps\\common\\" + NAME;
}

}  // namespace qv::spielfakten
