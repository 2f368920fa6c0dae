#pragma once
// The JSON files a writer builds a store from (the item list, the wiki harvest, the
// game-text cache, the meta builds, the capture log's entries), read whole and checked
// down to every entry's fields before anything is written. A source read as empty or
// half would be written into the store without its data and the old store would be
// gone; so each fault is a reason the writer stops with, never a gap it fills.
//
// Reasons are short German words for the developer console and the log ("ist ein
// Ordner", "keine Berechtigung", "bricht nach 812 Bytes ab", "Eintrag 3 (ice_spear):
// \"pack\" ist kein Text, sondern eine Zahl"); the caller names the file.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/json_io.hpp"
#include "foundation/json_schnell.hpp"

namespace qv::quelldatei {

using json_io::Json;

// A failed open or read as a reason that reads on from the file's name: "ist ein Ordner",
// else "nicht lesbar (keine Berechtigung)" and the like.
std::string nicht_lesbar(int fehler);

// The system's error number that keeps a file from being read at all (EISDIR for a folder,
// ENOENT for a link that leads nowhere), checked without reading it; 0 for a readable file.
int zugangsfehler(const std::filesystem::path& datei);

// Why a file can't be read at all (a folder, no right to read it, missing), checked
// without reading it; nothing when it is a readable file.
std::optional<std::string> unzugaenglich(const std::filesystem::path& datei);

// The JSON layer's rules on a document's bytes, for the readers that name this module.
using json_schnell::json_aus_text;
using json_io::text_mangel;

// The file's JSON (UTF-8, a leading byte-order mark skipped), or why it is unusable: not
// there, a folder, unreadable, empty, NUL bytes, invalid UTF-8, cut off, no JSON, nested
// deeper than json_io::MAX_TIEFE.
std::expected<Json, std::string> json_lesen(const std::filesystem::path& datei);

// The kind a field must have. `texte`: a list of texts; `texte_oder_nullen`: a list of texts
// and nulls; `texte_oder_text`: that, a single text or null (the forms the game-text readers
// clean themselves). Of a list kind the reason names the first element that does not fit.
enum class Art {
  text,
  text_oder_null,
  zahl,
  zahl_oder_null,
  ganzzahl,
  wahrheit,
  objekt,
  liste,
  texte,
  texte_oder_nullen,
  texte_oder_text,
  ganzzahlen
};

struct Feld {
  std::string_view name;
  Art art;
  bool pflicht = false;  // must be there (a required text must not be empty)
};

// What is wrong with one record ("\"pack\" ist kein Text, sondern eine Zahl"); nothing
// when it is an object whose listed fields have their kinds. Fields not listed are free.
std::optional<std::string> eintrag_mangel(const Json& eintrag, std::span<const Feld> felder);

// The same for every element of a list, named by its place and slug or name
// ("Eintrag 3 (ice_spear): ..."); `leer_erlaubt` off: an empty list is a fault too.
std::optional<std::string> liste_mangel(const Json& liste, std::span<const Feld> felder, bool leer_erlaubt = false);

// The file and what is wrong with it, as one text: "<path> ist ein Ordner",
// "<path>: Eintrag 3 (ice_spear): ...".
std::string benennen(const std::filesystem::path& datei, std::string_view grund);

// Whether a data set holds far fewer entries than the figure it is judged by (a previous
// build of it, the pages that name its entries, the copy it would replace): it lost every
// entry, or more than a few (WENIGE) and more than a tenth of them. A game update drops a
// few entries; a list that lost more lost them on the way (a cut file, a broken harvest, a
// cache written from a game that gave nothing), and a writer that takes it would write the
// loss into its store. A figure of 0 judges nothing.
inline constexpr std::size_t WENIGE = 3;
bool zu_wenige(std::size_t ist, std::size_t bezug);
// "1 Eintrag", "3 Eintraege".
std::string eintraege(std::size_t n);

// "eine Zahl", "ein Text", "eine Liste", "ein Objekt", "null", "ein Wahrheitswert".
std::string art_von(const Json& wert);

}  // namespace qv::quelldatei
