#pragma once
// Run archives a user can have after weeks of play, for property tests: any number of
// runs, only wins, only defeats, a mix with results the archive does not decide;
// towers of a meta build's items (their groups carry its name, with two wins and
// more), of one pack's items or of anything; long build names. A form is a
// few numbers, so rapidcheck shrinks a failing archive to a small one and prints it.
#include <cstddef>
#include <cstdint>
#include <ostream>

#include <rapidcheck.h>

#include "foundation/json_io.hpp"

namespace qv::test {

enum class Ergebnisse { gemischt, nur_siege, nur_niederlagen, mit_offenen };

struct Archivform {
  std::size_t anzahl = 0;
  Ergebnisse ergebnisse = Ergebnisse::gemischt;
  int meta_prozent = 50;     // towers made of a meta build's items, in percent
  bool lange_namen = false;  // meta build names of 60 characters and more
  std::uint32_t saat = 0;    // everything else (dates, days, which items)
};

// The archive file (verlauf.json, newest run first) of that form, over the item list
// and the meta builds given (the files' JSON).
json_io::Json archiv(const Archivform& form, const json_io::Json& items, const json_io::Json& builds);

// Writes the archive into the running test's data folder (seeded first), over the
// shipped item list and meta builds, which it writes there too, with long names when asked.
void archiv_schreiben(const Archivform& form);

// Forms of up to `hoechstens` runs.
rc::Gen<Archivform> archivformen(std::size_t hoechstens);

void showValue(const Archivform& form, std::ostream& aus);

}  // namespace qv::test
