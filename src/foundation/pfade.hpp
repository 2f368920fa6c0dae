#pragma once
// Every place the program reads shipped files from or writes its own files to.
// Each function reads the environment at call time; only projekt_dir is kept.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::pfade {

namespace fs = std::filesystem;

inline constexpr const char* ORDNERNAME = "QuarnVidezar";
inline constexpr const char* SCHALTER_WURZEL = "QUARN_DATEN";
// File written beside the executable by the install step; its presence means "installed".
inline constexpr const char* INSTALLATIONSMARKE = "quarn-installiert";

bool ist_gefroren();
fs::path projekt_dir();
fs::path res_dir();
fs::path res_daten_dir();
fs::path res_datei(const std::string& name);
fs::path konfig_dir();
fs::path schreib_wurzel();
fs::path daten_dir();
fs::path sprites_dir();
fs::path berichte_dir();
fs::path bilder_dir();
fs::path diagnose_dir();
fs::path diagnose_lauf_dir(const std::optional<std::string>& stempel = std::nullopt);
fs::path app_bilder_dir();
fs::path mitschnitt_dir();
fs::path protokoll_dir();
fs::path sicherungen_dir();

// A name from a data file: plain relative path inside the data folder, no "..", not absolute.
bool ist_sicherer_name(const std::string& name);

// Writable copy of one data file; copies the shipped one there once when missing.
// Throws std::invalid_argument for a name that would leave the data folder.
fs::path datei(const std::string& name);

// All locations, in the order the settings view lists them.
json_io::Json umgebung();
void zeigen();

// For tests and self-checks: forget the folders created so far in this process.
void angelegte_vergessen();
// Creates a folder once per process; failures are swallowed (the writer meets them).
void sicher_anlegen(const fs::path& ordner);

}  // namespace qv::pfade
