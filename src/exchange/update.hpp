#pragma once
// Program update from the program's website. The manifest `stand.json` names the
// version on offer and every program file with size and SHA-256; only files that
// differ from the installed ones are fetched, each kept only when its SHA-256
// matches, and staged in `aktualisierung` under the writable root together with
// the order `auftrag.json`. Nothing installed is touched until the swap: a
// detached shell script (`tausch.sh`) after the program has ended, or the
// in-process swap of `QuarnVidezar --austauschen`. The next start clears the
// staging folder except the backup `alt`.
//
// Everything that comes from the website or from the user-writable staging folder
// is checked before it is used: program-file paths must be plain relative paths
// inside the program folder, checksums 64 hex digits, sizes whole numbers; the
// order is checked again when it is read back. The sizes of one manifest add up to
// at most GROESSE_HOECHSTENS.
#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::update {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr const char* MERKZETTEL_PFAD = "/stand.json";
inline constexpr double ZEITGRENZE_S = 10.0;
inline constexpr double DATEI_ZEITGRENZE_S = 120.0;
inline constexpr const char* ABLAGE_NAME = "aktualisierung";
inline constexpr const char* AUFTRAG = "auftrag.json";
inline constexpr const char* ALT = "alt";
inline constexpr const char* SKRIPT = "tausch.sh";
inline constexpr const char* PROTOKOLL = "tausch.log";
// A new file is written beside its target under this ending and renamed over it;
// one left by a killed swap is removed at the next start.
inline constexpr const char* NEU_ENDUNG = ".tausch-neu";
// The record of a swap under way in the program folder (update_vorgang.hpp).
inline constexpr const char* VORGANG = "quarn-tausch.json";
// Test hook only: the kill test names a number N here, and the swap (in-process or by
// script, and the start that completes a stopped one) kills itself with SIGKILL right
// after its N-th step that changes a file, naming the step on standard error (in the
// script's log).
inline constexpr const char* TESTHALT = "QV_TEST_TAUSCH_HALT";
// A check or download that a closing window cut off: nothing of the program changed,
// and what was staged goes at the next start.
inline constexpr const char* ABGEBROCHEN_HINWEIS =
    "Aktualisierung beim Schließen abgebrochen – das Programm bleibt, wie es war; Geladenes räumt der nächste Start weg.";
inline constexpr const char* META_PFAD = "/api/meta.php";
inline constexpr const char* META_DATEI = "meta_website.json";
inline constexpr double META_HALTBAR_S = 21600.0;
// The most bytes the files of one manifest may add up to: 1 TiB. A program update is a
// few megabytes and a full program some hundred; a manifest that promises more is no
// program any download here could hold, and sizes near 2^63 would overflow every sum
// and every figure made of them.
inline constexpr long long GROESSE_HOECHSTENS = 1LL << 40;
inline constexpr const char* META_BESCHREIBUNG =
    "Holt die Build-Statistik der Webseite; braucht keine Einwilligung, da nichts den Rechner verlaesst.";

// Reasons shown to the user (German only).
inline constexpr const char* NICHT_ERREICHBAR = "Merkzettel nicht erreichbar";
// The start of every reason for a manifest the website served but that was refused for its form.
inline constexpr const char* UNGUELTIG = "Merkzettel ungueltig";
inline constexpr const char* KEINE_NEUERE = "keine neuere Fassung";
inline constexpr const char* NICHTS_ZU_TUN = "nichts zu tun";
inline constexpr const char* VOLLES_SETUP = "volles Setup noetig";
inline constexpr const char* KEIN_ORDNER = "kein Verzeichnis oder kein Programmordner";
inline constexpr const char* NICHTS_VORBEREITET = "nichts vorbereitet";
inline constexpr const char* NUR_INSTALLIERT = "nur in der installierten Fassung";
inline constexpr const char* AUFTRAG_LEER = "Auftrag ist leer";
// A swap was stopped earlier and the start could neither complete nor roll it back.
inline constexpr const char* UNTERBROCHEN = "unterbrochener Tausch offen: ";

// The manifest's address (website base followed by /stand.json).
std::string merkzettel_adresse();

// GET with our User-Agent; the answer's bytes, or nothing on any failure.
// hoechstens caps the answer's size.
std::optional<std::string> holen(const std::string& url, double zeitgrenze = ZEITGRENZE_S,
                                 std::size_t hoechstens = 8u << 20);

// Four whole numbers of a dotted version; text from the first "-" on is ignored.
std::array<int, 4> zahlen(const std::string& fassung);
bool neuer(const std::string& dort, const std::string& hier);

// Whether a manifest path is a plain relative path inside the program folder (as text;
// links on the way are refused where the path is used):
// no absolute path, "..", ".", empty segment, backslash, drive letter, control
// character, and not one of the staging folder's own names.
bool ist_programmpfad(const std::string& rel);
// The first fault of a manifest's form (file entries included), or nothing.
std::optional<std::string> merkzettel_fehler(const Json& merkzettel);
// The address of one program file (URL segments percent-encoded).
std::string datei_adresse(const Json& merkzettel, const std::string& rel, const std::string& basis);

// The manifest from the website, or why there is none: `ungueltig` names the fault
// when the website answered with a manifest that was refused for its form (the reason
// is also written to standard error, the program's log); with neither, it was not
// reachable, and `unerreichbar` says why (no connection, an error status, no JSON).
struct Stand {
  std::optional<Json> merkzettel;
  std::optional<std::string> ungueltig;
  std::string unerreichbar{};
};
Stand stand_holen();
// The manifest alone; nothing when unreachable, not JSON or of the wrong form.
std::optional<Json> stand();
// Whether a result's reason says that the website's manifest was refused for its form.
bool ist_ungueltig(std::string_view grund);

// The check. Without a manifest only erreichbar false, neuer false and hier, and with a
// refused manifest its reason as grund.
struct Pruefbefund {
  bool erreichbar = false;
  bool neuer = false;
  std::string hier{};  // the running version
  std::string dort{};  // the manifest's version
  Json setup{};        // the manifest's value, passed on unchanged (null without one)
  std::size_t dateien = 0;
  std::string grund{};
};
// For the console, with the keys the short form has.
void to_json(Json& j, const Pruefbefund& b);
Pruefbefund pruefen();
// In the installed program the executable's folder; else the build output below the project.
fs::path programmordner();
// The staging folder `aktualisierung` under the writable root.
fs::path ablage_standard();

// The differences between the manifest and the program folder; when they cannot be had,
// no paths, 0 bytes and (but for an unreachable website) the reason as grund.
struct Unterschiedsbefund {
  bool erreichbar = false;
  std::vector<std::string> dateien{};    // the differing paths in manifest order
  long long bytes = 0;                   // their manifest sizes added up
  std::vector<std::string> nur_setup{};  // those of them the website does not hold
  long long gesamt_bytes = 0;            // the sizes of all manifest entries added up
  std::string grund{};
};
Unterschiedsbefund unterschied(const std::optional<Json>& merkzettel = std::nullopt,
                               const std::optional<fs::path>& ordner = std::nullopt);

// The download. Ended early: geladen 0 with grund, and by case hier and dort
// (KEINE_NEUERE) or fehlend (VOLLES_SETUP, the first five paths).
struct Ladebefund {
  int geladen = 0;
  std::vector<std::string> fehler{};
  std::string ablage{};  // the staging folder
  long long bytes = 0;
  bool vollstaendig = false;
  std::string fassung{};  // the manifest's version
  std::string grund{};
  std::string hier{}, dort{};
  std::vector<std::string> fehlend{};
};
// Download of the differing files into the staging folder. fassung_egal lets the manifest's
// `_egal_welche_fassung` skip the version comparison: only developer tools pass true, so a
// website can never force an older version on a user.
Ladebefund laden(const std::optional<Json>& merkzettel = std::nullopt, const std::optional<fs::path>& ordner = std::nullopt,
                 const std::optional<fs::path>& ablage = std::nullopt, bool fassung_egal = false);

// Whether a value is a SHA-256 as 64 lower-case hexadecimal digits.
bool ist_pruefsumme(const Json& wert);
// A full, normalised path without control characters; the fault, naming the field, otherwise.
std::expected<fs::path, std::string> voller_pfad(const Json& wert, const std::string& name);

// The order as read back and checked.
struct Tauschauftrag {
  std::string fassung;
  fs::path ziel;
  std::vector<std::pair<std::string, std::string>> dateien;  // relative path, SHA-256
};
// Reads and checks auftrag.json: every path and checksum as for the manifest, the
// target an absolute path of an installed program folder. The error text otherwise.
std::expected<Tauschauftrag, std::string> auftrag_lesen(const fs::path& ablage);
std::expected<Tauschauftrag, std::string> auftrag_pruefen(const Json& auftrag);

// ---- swap ----

// Name of the program's executable in the program folder.
std::string programmname();
// The start of the swap: the script and the number of its files, or why it did not start.
struct Tauschstart {
  bool gestartet = false;
  std::string tauscher{};
  std::size_t dateien = 0;
  std::string grund{};
};
// Start of the swap by script. pid is the process the script waits for (this process
// unless a test names another).
Tauschstart anwenden(const std::optional<fs::path>& ablage = std::nullopt, std::optional<long> pid = std::nullopt);
// The swap script's lines, from checked paths only (each quoted for the shell).
std::vector<std::string> tauschskript(const fs::path& ziel, const std::vector<std::string>& dateien,
                                      const fs::path& ablage, const fs::path& protokoll, long pid,
                                      const fs::path& skript);
// The in-process swap: getauscht, grund, fassung, ziel, neu_gestartet.
Json austauschen(long pid, const std::optional<fs::path>& ablage = std::nullopt, bool neustart = true);
// Whether the process has ended (or cannot be waited for) within hoechstens_s.
bool warte_auf_ende(long pid, double hoechstens_s = 60.0);
// `--austauschen --pid <n> --ablage <folder>` of the main window's entry; the exit code
// (2 for a command line it does not take, as every entry). The result goes to
// tausch.log in the given folder, else in the program's log folder.
int austauschen_cli(const std::vector<std::string>& argumente);
// The start-up clean-up. A swap that was stopped (its record stands in the program
// folder) is first completed or rolled back, and `melden` gets the line that says so;
// then everything in the staging folder but `alt` is removed, and what a killed swap
// left beside the installed program files and in `alt`. When the stopped swap can be
// neither completed nor rolled back, the staging folder keeps what it holds. The
// number of entries removed.
int aufraeumen(const std::optional<fs::path>& ablage = std::nullopt,
               const std::function<void(const std::string&)>& melden = {});

// ---- website meta ----

fs::path metapfad();
// The fetch of the website's meta: not fetched with grund, or fetched with the number of
// group records over all game builds, the website's time of the data and the answer's size.
struct Metabefund {
  bool geholt = false;
  std::string grund{};
  std::string pfad{};  // the copy's path
  std::size_t gruppen = 0;
  Json stand{};  // passed on unchanged
  std::size_t bytes = 0;
};
// For the console, with the keys each case has.
void to_json(Json& j, const Metabefund& b);
Metabefund meta_holen(bool erzwingen = false);
// The group records for a game build (the installed game's when none is given).
Json meta(const std::optional<std::string>& spielfassung = std::nullopt);

// The developer command line: --pruefen, --meta, or the self-check. The exit code.
int befehlszeile(const std::vector<std::string>& argumente);
int selbstpruefung();

}  // namespace qv::update
