#pragma once
// The settings view's small text and file helpers: shortened paths, times and
// sizes in the active language, the language of a contents line, the store
// page's address and showing a file or folder in the file manager. No Tk here.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/json_io.hpp"

namespace qv::view_einstellungen {

namespace fs = std::filesystem;
using Json = json_io::Json;

// The store page of the game; {appid} is filled with digits only.
inline constexpr std::string_view STEAM_SEITE = "https://store.steampowered.com/app/{appid}/";
// The game's makers as the game's own texts name them (in the disclaimer).
inline constexpr std::string_view SPIEL_ENTWICKLER = "Ironshelf Games";
inline constexpr std::string_view SPIEL_PUBLISHER = "Ironshelf Publishing";

// A path shortened to at most hoechstens characters: whole folder levels in
// the middle give way to "\…\" first, else "…" and the path's last characters.
std::string pfad_kurz(std::string_view pfad, int hoechstens = 50);
// "27.07. 02:17" / "Jul 27 02:17" in local time: seconds since 1970, or an ISO
// text (one with a zone converted to local time); LEERWERT for anything else.
std::string zeitpunkt(const Json& wann);
// "512 B", "42 KB", "1,5 MB" / "1.5 MB"; LEERWERT for nothing or 0.
std::string groesse(const Json& bytes);
// (last write as seconds since 1970, size) of a file; (null, 0) when unreadable.
std::pair<Json, std::uintmax_t> datei_stat(const fs::path& pfad);
// A text marked with the other language's tag when quelle is given and not active.
std::string fremdtext(const Json& text, const Json& quelle);
// "de" or "en" for a contents line written in exactly one of them; nothing else.
std::optional<std::string> bilanz_sprache(const Json& text);
// The application id of the store page: the stored one when it is digits only,
// else the game's own (a stored text must not change where the address leads).
std::string steam_appid(const std::string& gespeichert);
std::string steam_seite(const std::string& gespeichert);
// Shows a file (its folder) or a folder in the file manager: (success, message).
// Only absolute paths or file:// addresses are taken.
std::pair<bool, std::string> explorer_zeigen(std::string_view pfad);
// The disclaimer in the active language.
std::string haftungsausschluss();

}  // namespace qv::view_einstellungen
