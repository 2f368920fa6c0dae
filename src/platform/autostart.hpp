#pragma once
// The login autostart entry of the desktop: an XDG autostart file
// ($XDG_CONFIG_HOME/autostart/<name>.desktop, ~/.config when unset). Its Exec line
// follows the desktop-entry rules: each argument that needs it in double quotes
// with ", `, $ and \ escaped, % doubled, then the escapes of a string value.
// A user who switches the entry off in the session settings leaves the file in
// place with Hidden=true (or X-GNOME-Autostart-enabled=false).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

std::filesystem::path autostart_datei(std::string_view name);

// The command line of an argument vector as an Exec line means it (before the
// string escapes): the program always quoted, other arguments quoted when they
// hold a reserved character. An argument with a control character can't be written.
std::expected<std::string, std::string> exec_befehl(const std::vector<std::string>& argumente);
// The argument vector an Exec command line stands for; nothing when it is malformed.
std::optional<std::vector<std::string>> exec_argumente(std::string_view befehl);

struct Autostarteintrag {
  std::optional<std::string> befehl;  // the Exec line, string escapes undone
  std::optional<bool> freigegeben;    // false: switched off; true: said on; nothing: not said
};
// Reads the keys of the [Desktop Entry] group.
Autostarteintrag autostart_eintrag_lesen(std::string_view text);
// The program's desktop entry (QuarnVidezar.desktop) as the source tree holds it.
std::string_view desktop_eintrag();
// The desktop entry with the command line (as exec_befehl gives it) in its Exec
// line: the menu's entry, written at install with the installed program's path,
// and the autostart file, with the running program's path and --autostart.
std::string desktop_eintrag_text(std::string_view befehl);

}  // namespace qv::platform
