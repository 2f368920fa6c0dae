#pragma once
// Files as they change in the wild, drawn inside property tests (rapidcheck): a sound
// JSON data file changed the way files change between a harvest, an editor, a copy and
// a disk. Entries dropped, duplicated, reordered; a field removed, added, retyped,
// renamed; a number at its edge; the text re-encoded (byte-order mark, CRLF, another
// indent, NUL, invalid UTF-8); cut at any byte. Each change says what follows from it
// alone: the same data in another form, or no JSON any more.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qv::test {

enum class Aenderung {
  entfernt,
  verdoppelt,
  umgestellt,
  feld_weg,
  feld_neu,
  feld_umgetypt,
  feld_umbenannt,
  zahl_am_rand,
  bom,
  crlf,
  einzug,
  nul,
  utf8,
  abgeschnitten,
};

// "entfernt", "Byte-Order-Mark", ... for the distribution a property prints.
std::string name(Aenderung art);

struct Veraenderung {
  Aenderung art = Aenderung::bom;
  std::string text;          // the changed file
  std::string beschreibung;  // what was changed, for the counterexample
  // The same data in another form (a byte-order mark, CRLF, another indent, a cut that
  // drops only trailing blanks): every reader must take it as it takes the sound file.
  bool nur_form = false;
  // No JSON any more (cut, NUL, invalid UTF-8): no writer may build from it.
  bool kaputt = false;
  // A number beyond any range went in (1e400): one value the readers cannot hold.
  bool ausser_bereich = false;
  // The entries of the main list (or map) left, and how many the sound file had.
  std::size_t eintraege = 0, eintraege_vorher = 0;
};

// Draws one change of a sound JSON file inside a rapidcheck property. `liste` is the JSON
// pointer of the file's list or map of entries ("" for the top, "/eintraege").
Veraenderung ziehen(const std::string& gesund, const std::string& liste);

// The changed file's data written plainly (indent 1, as our writers write); nothing when
// its text is no JSON a strict reader takes (cut, NUL, invalid UTF-8, a number beyond any range).
std::optional<std::string> schlicht(const std::string& text);

// Runs a property `laeufe` times (RC_PARAMS="max_success=N" overrides the count) and fails
// the running test with the seed and the shrunk counterexample when one is found. Prints
// the count it ran, for the note of the test run.
void eigenschaft(int laeufe, const std::function<void()>& eigenschaft);

}  // namespace qv::test
