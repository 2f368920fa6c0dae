#pragma once
// The run export: what of a finished run may leave the computer, field by field,
// and nothing else. It is the only source of what the submission sends.
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::ausfuhr {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int FORM = 2;
inline constexpr std::array<std::string_view, 8> ERLAUBT_DURCHGANG = {
    "id", "spielfassung", "ergebnis", "tag", "turm", "gruppe", "gewaehlt", "beraten"};
inline constexpr std::array<std::string_view, 3> ERLAUBT_GEGNER = {"spielfassung", "tag", "turm"};

// The export record of one archived run, unfiltered.
Json satz(const history_archive::Archivlauf& run);
// The export entry of one proven opponent win (a record in the form of a run).
Json gegnersatz(const Json& sieg);
// The whole export, built in memory. Without a snapshot it takes the archive's current
// one (an archive that stays unreadable throws ArchivGesperrt); without opponents it
// takes the proven wins from day 10 on (any failure there: none).
Json ausfuhr(history_archive::Stand stand = nullptr, const std::optional<Json>& gegner = std::nullopt);
fs::path zielpfad();
// Builds the export and writes it (to zielpfad() when no path is given); returns the
// path written. Every failure is thrown; the previous file then stays as it was.
fs::path schreiben(const std::optional<fs::path>& pfad = std::nullopt);

// The developer self-check; returns the exit code.
int selbstpruefung();

}  // namespace qv::ausfuhr
