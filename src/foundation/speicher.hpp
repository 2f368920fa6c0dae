#pragma once
// The one writer of whole stores: a temporary file in the target folder, flushed
// and synced, moved over the target in one step, then the folder synced.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/json_io.hpp"

namespace qv::speicher {

struct Schreibart {
  // Temporary file with a name no other process uses (stores that two processes may write).
  bool eindeutig = false;
  // Tries of the replace step; between tries a pause of 0.04 s times the attempt.
  int versuche = 1;
  // fsync the file and its folder.
  bool sync = true;
};

// The stores that two processes may write: unique name, 6 tries.
inline constexpr Schreibart GETEILTER_SPEICHER{.eindeutig = true, .versuche = 6, .sync = true};

std::expected<void, std::string> schreiben(const std::filesystem::path& ziel, std::string_view inhalt,
                                           Schreibart art = {});

// JSON through json_io::text, then schreiben.
std::expected<void, std::string> json_schreiben(const std::filesystem::path& ziel, const json_io::Json& wert,
                                                int einzug, Schreibart art = {});

// Runs versuch up to n times until it returns true, pausing 0.04 s times the attempt number in between.
bool mit_wiederholung(int n, const std::function<bool()>& versuch);

// The whole file as bytes; nothing when it can't be read.
std::optional<std::string> lesen(const std::filesystem::path& datei);
// The same with the system error number of a failed open or read (a folder gives EISDIR):
// for readers that must tell a missing file from one that is there but unreadable.
std::expected<std::string, int> lesen_mit_fehler(const std::filesystem::path& datei);

}  // namespace qv::speicher
