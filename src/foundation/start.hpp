#pragma once
// The launcher: the start-up log, the hand-over to the main window's entry,
// and the error box when the start fails.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::start {

using Einstieg = std::function<int(const std::vector<std::string>&)>;

inline constexpr std::uintmax_t LOG_GRENZE = 1'000'000;
inline constexpr const char* FEHLER_TITEL = "Quarn Videzar lässt sich nicht starten";

// Runs the program: log, entry, exit code. Never throws.
int main(int argc, char** argv, const Einstieg& einstieg);

// Rotates and opens start.log and makes it standard output and standard error, both
// written to it line by line. Returns the log's path, or nothing when it could not be
// opened (streams unchanged).
// The caller's streams are kept for what the caller must get (foundation/aufrufer).
std::optional<std::filesystem::path> protokoll_umleiten();

// Removes the temporary files that killed writers left beside the settings and the stores.
void verwaiste_aufraeumen();

// The text of the error box for a failure whose last report line is letzte_zeile;
// it names the start-up log when there is one.
std::string fehlertext(const std::string& letzte_zeile, const std::optional<std::filesystem::path>& log);

// Shows an error message box; without a display, or on any failure, nothing happens.
void melden(const std::string& titel, const std::string& text);

// Ends the process with code after flushing; threads that still run do not hold it up.
[[noreturn]] void prozess_beenden(int code);

}  // namespace qv::start
