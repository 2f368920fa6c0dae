#pragma once
// The registry values the program reads (Steam's folder and the like). Linux has
// no registry, so they come from a small JSON file that users and tests can seed:
// $QUARN_REGISTRY, else registry.json in the per-user folder. Its form:
//   { "HKEY_CURRENT_USER\\SOFTWARE\\Valve\\Steam": { "SteamPath": "C:/Program Files (x86)/Steam" },
//     "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Valve\\Steam": { "InstallPath": "..." } }
// Keys and value names compare without regard to case, as the Windows registry does;
// values are texts or whole numbers; the key's default value has the empty name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qv::platform {

enum class Zweig { benutzer, maschine, klassen };  // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT

inline constexpr const char* SCHALTER_REGISTRY = "QUARN_REGISTRY";

using Registrywert = std::variant<std::string, std::int64_t>;

std::filesystem::path registry_datei();

// Nothing when the file, the key or the value is missing, or the file is damaged.
std::optional<Registrywert> registry_lesen(Zweig zweig, std::string_view schluessel, std::string_view name);
// Why the file that is there can't be read, naming it; nothing when it is missing or sound.
// Its values then count as missing, so callers look where Linux keeps the same things.
std::optional<std::string> registry_schaden();
// Only a text value.
std::optional<std::string> registry_text(Zweig zweig, std::string_view schluessel, std::string_view name);

}  // namespace qv::platform
