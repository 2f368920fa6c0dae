#pragma once
// A temporary copy of the user's stores and settings for a self-check. A
// self-check builds windows, saves own builds, changes settings and runs round
// ends; none of that may reach the user's files. While an Abschirmung lives, the
// roots point into a temporary folder of its own (tempordner): in full, QUARN_DATEN
// and LOCALAPPDATA, with the seeded shipped data, a copy of every top-level file
// of the user's data folder (and of the folders the check names), of config.json
// and of the game's save folder; narrow, QUARN_DATEN alone, with copies of the
// named data files and no seeding. Nothing of the user's is moved, renamed or
// written (apart from taking back once what an earlier version set aside, see
// altlasten_zurueckholen), so a killed run leaves the user's data as it was and
// only the temporary folder behind, which the next start removes. What the process prints meanwhile names
// the user's files, not the copy's, and a file the check wrote as the check's copy of
// the user's (pfadumschrift); the pictures a check makes for the user to look at go
// into the user's pictures folder (pfade::pruefbilder_dir), not into the copy.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pfadumschrift.hpp"
#include "foundation/saat.hpp"
#include "foundation/tempordner.hpp"

namespace qv::abschirmung {

namespace fs = std::filesystem;

// Endings under which earlier versions of the view self-checks moved a file of
// the data folder aside for their run (a killed run left it there).
inline constexpr const char* ALTE_ENDUNGEN[] = {".vor-selbsttest", ".selbstpruefung"};

// Takes back what such an earlier run left in `daten`, one console line per file,
// and never loses either copy: a backup whose file is missing becomes the file
// again; a backup equal to its file is removed; otherwise the newer of the two
// stays in use and the other one is kept beside it under a name of its own
// ("<datei>.aus-selbsttest-<zeit>"), so it is read once and never again.
// Returns the lines it printed.
std::vector<std::string> altlasten_zurueckholen(const fs::path& daten);

// How the user's settings file `datei` changed while a self-check ran (its bytes
// before and after; nothing: no file), as the detail of the check that it did not:
// empty when the bytes are equal, else "{n} Schluessel anders ({keys}), geschrieben
// {time}; {origin}". Keys are the dotted paths of the leaves whose values differ
// (text that is no JSON is the one key "<unlesbar>"), the first six, or "nur
// Formatierung"; time the file's modification time (HH:MM:SS, "-" unknown); origin
// says which of them begin with `eigene` ("builds."), the keys the checked view
// writes, or that none does, so another process changed the file.
std::string konfig_unterschied(const std::optional<std::string>& vorher, const std::optional<std::string>& nachher,
                               const fs::path& datei, std::string_view eigene);

// What of the user's data the copy holds.
struct Umfang {
  // Folders of the data folder copied too (the user's templates instead of the shipped ones).
  std::vector<std::string> ordner = {};
  // Narrow: only these files of the data folder, no seeding, and the settings and
  // the save stay where they are (for checks that read nothing else).
  std::optional<std::vector<std::string>> nur_dateien = std::nullopt;
};

class Abschirmung {
 public:
  // `name` names the temporary folder ("qv-<name>-pid<pid>-XXXXXX").
  explicit Abschirmung(const std::string& name, Umfang umfang = {});
  ~Abschirmung();
  Abschirmung(const Abschirmung&) = delete;
  Abschirmung& operator=(const Abschirmung&) = delete;

  // Why the copy could not be made; the roots are then the user's own and the
  // caller must not go on.
  const std::optional<std::string>& fehler() const { return fehler_; }
  // The user's data folder as it was before, and the user's photo folder: photos of a
  // self-check belong where the user looks for them, not into the copy.
  const fs::path& echte_daten() const { return echte_daten_; }
  const fs::path& echte_bilder() const { return echte_bilder_; }

 private:
  // Fills `ersetzungen` with the copy's folders and the user's ones they stand for.
  void voll_kopieren(const std::vector<std::string>& ordner, pfadumschrift::Ersetzungen& ersetzungen);
  void dateien_kopieren(const std::vector<std::string>& dateien);
  class Kopiestand;

  tempordner::Tempordner ordner_;
  std::optional<pfade::Zwischenstand> stand_;  // puts the roots back, before the folder goes
  bool voll_ = false;
  fs::path echte_daten_, echte_bilder_;
  std::optional<std::string> fehler_;
  std::shared_ptr<const Kopiestand> kopiestand_;
  std::optional<pfadumschrift::Pfadumschrift> umschrift_;
};

}  // namespace qv::abschirmung
