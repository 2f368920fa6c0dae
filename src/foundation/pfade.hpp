#pragma once
// Every place the program reads shipped files from or writes its own files to.
// Each function reads the environment at call time; only projekt_dir is kept.
#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"
#include "foundation/speicher.hpp"

namespace qv::pfade {

namespace fs = std::filesystem;

inline constexpr const char* ORDNERNAME = "QuarnVidezar";
inline constexpr const char* SCHALTER_WURZEL = "QUARN_DATEN";
// File written beside the executable by the install step; its presence means "installed".
inline constexpr const char* INSTALLATIONSMARKE = "quarn-installiert";
// The program's executable, and the command of that name the install puts in its bin folder.
inline constexpr const char* PROGRAMMNAME = "QuarnVidezar";

// Shipped data brought into the data folder at start-up (see saat.hpp), in this order.
inline constexpr std::array<const char*, 7> SAAT_DATEIEN = {
    "items.json", "builds.json", "codex.json", "codex_roh.json", "spieltexte.json", "begegnung_optionen.json",
    "begegnungen.json"};
// Shipped folders: their files are only ever added, never overwritten.
inline constexpr std::array<const char*, 4> SAAT_ORDNER = {"sprites", "preis_ziffern", "paket_vorlagen", "ziffern"};
// The seed book in the data folder: SHA-256 of each shipped file as last seeded.
inline constexpr const char* SAATBUCH = "mitlieferung.json";
// Item fields that a merge of a new shipped item list takes over from the user's copy.
inline constexpr std::array<const char*, 3> GELERNTE_FELDER = {"pack", "rarity", "damage_type"};
// The user's own files: whoever prepares the shipped data must never put these in it.
inline constexpr std::array<const char*, 11> NIE_MITLIEFERN = {
    "verlauf.json",    "runs.json",         "update_state.json", "shop_gedaechtnis.json",
    "config.json",     "bot_builds.json",   "gegnertuerme.json", "eigene_builds.json",
    "ausfuhr.json",    "eingesendet.json",  "installation.txt"};

bool ist_gefroren();
// The program folder of the installation an executable in `exe_ordner` belongs to:
// that folder when the install marker lies in it, or the folder the installed
// command `PROGRAMMNAME` beside it leads to (a developer tool copied into the
// installation's bin folder), when the marker lies there; nothing otherwise.
std::optional<fs::path> installierter_programmordner(const fs::path& exe_ordner);
// The program folder: the installation's (see above), else the folder of the
// running executable (or the one a test pretends).
fs::path exe_ordner();
fs::path projekt_dir();
fs::path res_dir();
fs::path res_daten_dir();
fs::path res_datei(const std::string& name);
fs::path konfig_dir();
fs::path schreib_wurzel();
fs::path daten_dir();
// The data folder's path, neither created nor seeded (for work that must not seed).
fs::path daten_dir_ungesaet();
fs::path sprites_dir();
fs::path berichte_dir();
// The pictures folder: what the checks read (the reference pictures) and write.
fs::path bilder_dir();
// Where a check leaves the pictures it makes for the user to look at (the window
// photos in app, a check's own in a subfolder named after it, such as rovaz): the
// pictures folder, and while a self-check works on a temporary copy of the user's
// files (abschirmung), the user's own, so that they outlive the copy.
fs::path pruefbilder_dir();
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

// Creates a folder once per process; failures are swallowed (the writer meets them).
void sicher_anlegen(const fs::path& ordner);

// Copies a file whole, keeping its modification time: written beside the target
// and moved over it in one step, so an existing target is never left half written.
// `art` as for speicher::schreiben (a caller copying many files may sync once at the end).
std::expected<void, std::string> datei_kopieren(const fs::path& quelle, const fs::path& ziel,
                                                speicher::Schreibart art = {});

// For tests and self-checks: the folders created so far in this process.
std::set<std::string> angelegte();
void angelegte_setzen(std::set<std::string> ordner);
void angelegte_vergessen();

// For tests and self-checks only: pretend another mode or other program folders.
struct Vorgabe {
  std::optional<bool> gefroren{};      // installed or not
  std::optional<fs::path> programm{};  // folder of the running executable
  std::optional<fs::path> projekt{};   // the program's own files when uninstalled
  std::optional<fs::path> entpackt{};  // unpack folder of a single-file executable
  std::optional<fs::path> pruefbilder{};  // the check pictures' folder (pruefbilder_dir)
};
void vorgeben(Vorgabe vorgabe);
Vorgabe vorgabe();

}  // namespace qv::pfade
