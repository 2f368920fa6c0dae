#pragma once
// The record of a swap under way, `quarn-tausch.json` in the program folder. It is
// written (beside its place, then renamed into it) before the first program file
// moves, and names both versions of every file of the order: the new one staged at
// <ablage>/<path> with the order's SHA-256, the old one kept at <ablage>/alt/<path>
// with its own SHA-256 (none when the file did not exist). So whatever stops the swap,
// the next start can take the folder to one version: it completes the swap when every
// new file is in place or staged whole, else rolls it back from `alt`; when it can do
// neither, it changes nothing and keeps everything either way would need. The record
// goes only when the folder is whole in one version.
//
// The new version wins whenever it can: every new file was verified against the order
// before anything moved, the user asked for it, and a rollback leaves the update to be
// fetched again.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/update.hpp"
#include "exchange/update_ordner.hpp"

namespace qv::update::vorgang {

struct Datei {
  std::string rel;
  std::string neu;                 // SHA-256 of the new file
  std::optional<std::string> alt;  // SHA-256 of the old file; none when there was none
};
struct Vorgang {
  std::string fassung;
  fs::path ziel, ablage;
  std::vector<Datei> dateien;
};

// The staging folder and the program folder of a swap, opened (the staging folder
// may be unopened, fd -1, when a start finds it gone).
struct Ordner {
  ordner::Deskriptor ablage, ziel;
};

// Where the old file of a path is kept: beneath the staging folder, in `alt`.
std::string sicherung(const std::string& rel);

// The order with the SHA-256 of what is installed now at each of its paths.
std::expected<Vorgang, std::string> erfassen(const Tauschauftrag& auftrag, const fs::path& ablage, const Ordner& o);
// Whether the file installed at a path is already the new one (nothing to keep in `alt`).
bool schon_neu(const Datei& d);

// Writes the record into the program folder under `name` (VORGANG, or the place the
// swap script renames it from), beside first and renamed into place; vor_umbenennen
// runs between the two.
std::expected<void, std::string> festhalten(const Vorgang& v, const Ordner& o, const std::string& name,
                                            const std::function<void()>& vor_umbenennen = {});
// Removes the record: the folder is whole in one version.
std::expected<void, std::string> abschliessen(const Ordner& o);

// Takes every file of the record to the new or the old version. Checks first that
// every file can get there (an old or new file already in place, else its staged file
// or its backup with the right SHA-256) and changes nothing when one cannot: the
// reason. The number of files written or removed otherwise.
enum class Richtung { vor, zurueck };
std::expected<int, std::string> ueberfuehren(const Vorgang& v, const Ordner& o, Richtung r);

// What a start found of a swap that was stopped: nothing (no record, no line); the
// folder taken to one version; or `offen`: neither way possible, every file left as it
// was, the record kept.
struct Nachlese {
  bool offen = false;
  std::string grund;    // why it stays open
  std::string meldung;  // the log line, empty when nothing was found
};
Nachlese nachholen(const fs::path& programm);

// A test hook (see TESTHALT): the swap and the start's completion call it after every
// step that changes a file; it stops the process at the step the test names.
void schritt(std::string_view name);

}  // namespace qv::update::vorgang
