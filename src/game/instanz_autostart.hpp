#pragma once
// The program itself: only one main window per user (a lock the system frees
// when its holder ends, however it ends) and the login autostart entry.
// Part of the module game_control (include game/game_control.hpp).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json_io.hpp"
#include "foundation/pruefrahmen.hpp"

namespace qv::game_control {

inline constexpr const char* MUTEX_NAME = "Fhhex\\NkhnpHbyfrzc_48h0f8o8";
inline constexpr const char* AUTOSTART_NAME = "QuarnVidezar";

// True when this process may go on as the only instance (also when the lock can't
// be made at all: then the start goes on unguarded), false when another process
// holds it. Repeated calls in one process stay true. The lock file lies in ordner,
// by default the per-user folder; a folder that others may write is never used.
bool einzelinstanz_sichern(std::string_view name = MUTEX_NAME,
                           const std::optional<std::filesystem::path>& ordner = std::nullopt);
void einzelinstanz_freigeben();
// The lock file for a name in a folder.
std::filesystem::path einzelinstanz_datei(std::string_view name, const std::filesystem::path& ordner);

// The developer check of the lock, lines "Sperre genommen", "im selben Prozess erneut"
// and "nach dem Freigeben erneut". The lock's own answers prove nothing (it lets the
// program start whenever the lock can't be used), so a second process (flock) must
// find `datei` held after each sichern and free after freigeben. Without flock the
// three are skipped. The two calls are given, so the check can be shown failing.
struct Sperre {
  std::function<bool()> sichern;
  std::function<void()> freigeben;
};
void einzelinstanz_pruefen(pruefrahmen::Pruefung& p, const std::filesystem::path& datei, const Sperre& sperre);

struct Autostartzustand {
  bool eingetragen = false;
  std::optional<std::string> befehl;
  std::optional<bool> freigegeben;  // false: switched off in the session settings
  bool wirklich_aktiv = false;
};
void to_json(json_io::Json& j, const Autostartzustand& z);

// The command line of the entry: the quoted program path and --autostart. The program
// is the given one, else QuarnVidezar beside the running executable, else that executable.
std::string autostart_befehl(const std::optional<std::filesystem::path>& programm = std::nullopt);
Autostartzustand autostart_lesen();
// Switches the entry on or off and answers wirklich_aktiv as read afterwards.
// Switching on throws std::runtime_error when the entry can't be written.
bool autostart_setzen(bool an, const std::optional<std::filesystem::path>& programm = std::nullopt);

}  // namespace qv::game_control
