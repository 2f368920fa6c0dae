#pragma once
// The statistics view's developer self-check (quarn-dev view_statistik): the
// helpers in both languages, the catalog, the archive and the compendium of the
// data folder and the HTML report on the console; then the view in a window of
// its own with substitutes of the main window, driven through its states with
// photos into shots/app; then checks of what the steps saw. Exit code 0 when
// every check passed, else 1.
//
// It works on a temporary copy of the user's stores and settings (abschirmung):
// the user's files are never moved or written, and a killed run leaves nothing
// to put back. Missing data fails checks; the exit code is 0 or 1.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/build_identity.hpp"
#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"
#include "views/statistics/statistik_helfer.hpp"

namespace qv::view_statistik {

int selbsttest();

// A synthetic archive for a fresh data folder: 14 runs of the last 25 days in
// three build groups, every identifier one the shipped compendium resolves.
json_io::Json probearchiv(std::chrono::year_month_day heute);
// Writes it as verlauf.json into the data folder; refuses an existing archive.
int probearchiv_schreiben();

// The verdicts of the checks that judge what a step found, apart from the steps,
// so that each can be shown failing on a broken finding.
namespace urteil {

// The report's address leads back to the written file (decoded again, absolute).
bool adresse_fuehrt_zu(const std::string& adresse, const std::filesystem::path& datei);
// Whether "save now" did its work, judged by the message (kind, text) it sent after the
// click (the first `ab` came before it): the archive took the save (new runs or none),
// or there was no save file to take. "Nothing saved" while a save file is there (one
// that can't be read, a busy archive) and a failed job are failures. The detail is
// the message, or that none came.
struct Sicherungsurteil {
  bool ok = false;
  std::string detail;
};
Sicherungsurteil sichern_gemeldet(const std::vector<std::pair<std::string, std::string>>& meldungen, std::size_t ab,
                                  bool spielstand_da);
// The group with the most wins holds that many wins among its own runs (counted again by
// the build groups' strict rule) and no other group holds more.
bool fuehrende_gruppe_stimmt(const build_identity::BuildIdentity::Gruppierung& gruppierung,
                             std::span<const history_archive::Archivlauf* const> laeufe);
// Exactly as many rows carry a language mark as the resolution counted.
bool marken_stimmen(const Durchgangsdeutung& deutung);

}  // namespace urteil

}  // namespace qv::view_statistik
