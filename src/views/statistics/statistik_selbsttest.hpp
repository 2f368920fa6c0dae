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
#include <filesystem>

#include "foundation/json_io.hpp"

namespace qv::view_statistik {

int selbsttest();

// A synthetic archive for a fresh data folder: 14 runs of the last 25 days in
// three build groups, every identifier one the shipped compendium resolves.
json_io::Json probearchiv(std::chrono::year_month_day heute);
// Writes it as verlauf.json into the data folder; refuses an existing archive.
int probearchiv_schreiben();

}  // namespace qv::view_statistik
