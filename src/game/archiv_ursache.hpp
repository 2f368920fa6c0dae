#pragma once
// The run archive as the cause of the self-checks that read it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "foundation/pruefrahmen.hpp"

namespace qv::history_archive {

// The user's archive `echt` as the cause of the checks over its runs (pruefrahmen::Ursache):
// a file in its place that can't be read (a folder, a damaged file), named with the path
// and the reason; nothing where it reads, and where there is none (a new user's archive,
// without runs). A self-check's copy holds only what is a file: the user's own path is
// looked at, then the archive of the current roots is read as it stands, never set aside.
// LESBAR is the text of the one failed check that names it.
inline constexpr const char* LESBAR = "Archiv lesbar";
std::optional<pruefrahmen::Ursache> ursache(const std::filesystem::path& echt);

// A module check over the archive's runs that can't read it skips them: the first with
// the whole reason on a line of its own, the others with NICHT_LESBAR.
inline constexpr const char* NICHT_LESBAR = "Archiv nicht lesbar";
inline std::string uebersprungen_zeile(std::string_view fehler) {
  return fmt::format("  {} ({}) - uebersprungen", NICHT_LESBAR, fehler);
}

}  // namespace qv::history_archive
