#pragma once
// A program started detached from this one (its own session, no inherited streams
// or handles), by argument vector only, and the wait for another process to end.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::platform {

// Starts argumente[0] (a path, not looked up in PATH) with its arguments, in a new
// session, with arbeitsordner as working folder and /dev/null as its streams.
// The process id, or the system's error text.
std::expected<long, std::string> losgeloest_starten(const std::vector<std::string>& argumente,
                                                   const std::filesystem::path& arbeitsordner);

// Waits until the process has ended, at most hoechstens_s. True when it ended, when
// it cannot be watched (gone already, not ours) or for pid <= 0; false when it still runs.
bool warten_auf_ende(long pid, double hoechstens_s);

}  // namespace qv::platform
