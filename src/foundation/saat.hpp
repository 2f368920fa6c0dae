#pragma once
// Seeding of the shipped data into the writable data folder (part of the pfade module).
//
// The shipped folder (res_daten_dir) holds the seed files and folders; everything
// reads the writable copies in daten_dir. A missing copy is copied; a copy the user
// never touched is renewed when the shipped file changed; a changed copy is kept,
// except items.json, which is merged field by field. The seed book mitlieferung.json
// keeps the SHA-256 of each shipped file as last seeded: a copy whose sum equals the
// recorded one is untouched. Seed folders only ever gain files.
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/pfade.hpp"

namespace qv::pfade {

struct Saatbilanz {
  std::string betrieb;                // "gefroren" or "entwicklung"
  std::vector<std::string> gesaet;    // copied because the data folder lacked them
  std::vector<std::string> erneuert;  // untouched copies renewed from a changed shipped file
  std::vector<std::string> behalten;  // changed copies kept under a changed shipped file
  int sprites = 0;                    // files added from all seed folders together
  std::vector<std::string> fehler;    // one message per failed file-system step
  std::optional<std::string> uebersprungen;             // why nothing was done
  std::optional<std::vector<std::string>> verschmolzen;  // item lists merged field by field
  // Copies kept beside a file before the run set it aside or rewrote it with less in it:
  // one line each, naming the file, why, and the copy.
  std::vector<std::string> gesichert;

  bool operator==(const Saatbilanz&) const = default;
};

// Makes sure the seeding has run in this process and returns its remembered result.
// The first call runs it; later calls return the same record without work; a call
// while the first run is still going (from the run itself or another thread) gets
// the empty record at once.
Saatbilanz bereit();

// One seeding run; with verbose it prints what it did.
Saatbilanz erstbefuellen(bool verbose = false);

struct Verschmelzung {
  bool geschrieben = false;  // the user's copy was rewritten
  // The user's entries that the merged list does not hold as they were (by slug, else
  // "Eintrag <place>"), and the copy of the old list that keeps them.
  std::vector<std::string> nicht_uebernommen{};
  std::optional<std::filesystem::path> kopie{};
  // Why nothing was merged: a list that is damaged down to an entry's field, named with its path.
  std::optional<std::string> unbrauchbar{};
};

// Merges a new shipped item list into the user's copy: the shipped list is the base,
// its empty learned fields (GELERNTE_FELDER) are filled from the user's entry with
// the same slug, else the same sprite. Whatever of the user's copy the merged list
// does not carry on and the shipped list does not explain (an item a tool of the user
// read from the game, a renamed or extended entry, an entry matched only by its
// sprite) would be gone: the old copy is kept beside it first
// ("items.vor-abgleich-<time>.json"). Not written when either list can't be read,
// isn't a list, is empty or holds an entry or field of the wrong kind (the copy stays as
// it is, `unbrauchbar` says why); an error text when keeping the old copy or writing
// the merged one failed.
std::expected<Verschmelzung, std::string> items_verschmelzen(const std::filesystem::path& mitlieferung,
                                                             const std::filesystem::path& beim_nutzer);

// The module's self-check (developer command line without switches): prints one line
// per check and returns 0 when all passed, else 1.
int selbstpruefung();

// For tests and self-checks that move the roots: remembers QUARN_DATEN, LOCALAPPDATA,
// the created folders, the seeding state and the mode override, and puts them all
// back when it goes out of scope.
class Zwischenstand {
 public:
  Zwischenstand();
  ~Zwischenstand();
  Zwischenstand(const Zwischenstand&) = delete;
  Zwischenstand& operator=(const Zwischenstand&) = delete;

  // Lets the next bereit() run the seeding again.
  static void saat_vergessen();
  // Makes bereit() a no-op (as if the seeding had run with nothing to do).
  static void saat_ueberspringen();

 private:
  std::optional<std::string> quarn_daten_;
  std::optional<std::string> localappdata_;
  std::set<std::string> angelegt_;
  Vorgabe vorgabe_;
  int saat_phase_;
  Saatbilanz saat_ergebnis_;
};

}  // namespace qv::pfade
