#pragma once
// The statistics view's developer self-check (quarn-dev view_statistik): the
// helpers in both languages, the catalog, the archive and the compendium of the
// data folder and the HTML report on the console; then the view in a window of
// its own with substitutes of the main window, driven through its states with
// photos into shots/app; then checks of what the steps saw. Exit code 0 when
// every check passed, else 1.
//
// The user's own builds are moved aside for the window run: into a backup file
// beside them as well as in memory, so that a run that was killed is undone at
// the next start; after a normal run eigene_builds.json is byte-equal again.
#include <chrono>
#include <filesystem>

#include "foundation/json_io.hpp"

namespace qv::view_statistik {

int selbsttest();

// A synthetic archive for a fresh data folder: 14 runs of the last 25 days in
// three build groups, every identifier one the shipped compendium resolves.
json_io::Json probearchiv(std::chrono::year_month_day heute);
// Writes it as verlauf.json into the data folder; refuses an existing archive.
int probearchiv_schreiben();

// Where the own builds wait during a run.
std::filesystem::path eigene_sicherung();
// Puts the own builds of a run that was killed back; true when there was one.
bool eigene_sicherung_zurueck();

}  // namespace qv::view_statistik
