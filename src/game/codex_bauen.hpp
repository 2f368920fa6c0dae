#pragma once
// The compendium builder: joins the game's own texts (first hand, German wins) with
// the harvested wiki structure (items.json, codex_roh.json, begegnung_optionen.json)
// into codex.json, and extends items.json with the items' German and English ability
// texts per star level. A developer tool: the running program never builds or writes
// the compendium. No network access.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/json_io.hpp"

namespace qv::codex_bauen {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr const char* ITEMDATEI = "items.json";
inline constexpr const char* ROHDATEI = "codex_roh.json";
inline constexpr const char* OPTIONEN_DATEI = "begegnung_optionen.json";
inline constexpr const char* KOMPENDIUM = "codex.json";

// A build or extension that cannot go on; what() is the message for the developer.
struct Baufehler : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Bauoptionen {
  bool still = false;
  // The building time written as "erzeugt"; the local time when absent.
  std::optional<std::string> erzeugt;
  // Read the game texts only from the folder's spieltexte.json, never from an
  // installed game (a reproducible build from shipped sources).
  bool nur_konserve = false;
};

// The folder's items.json as a list, checked down to every entry's fields; Baufehler
// naming the file when it is missing, empty or damaged in any part (never taken for an
// empty or shorter list: the build would write the compendium without its items).
Json items_lesen(const fs::path& verz);
// The whole compendium document in memory; datenverz defaults to the writable data
// folder. Throws Baufehler on missing inputs and on any source that is there but
// damaged down to an entry's field (items.json, codex_roh.json, begegnung_optionen.json,
// the game-text cache): read as empty or half, it would be written into a compendium
// without its data. The message names the file and what is wrong.
Json bauen(const std::optional<fs::path>& datenverz = std::nullopt, const Bauoptionen& optionen = {});

// One build with the item list's extension, judged whole before anything is written.
struct Bauergebnis {
  Json kompendium;  // codex.json
  Json items;       // items.json extended with the game's texts
  Json ergaenzung;  // the extension's report (as items_ergaenzen gives it, without neue_felder)
};
// bauen and the extension from one read of every source, with every judgement of the
// inputs: their forms, no slug twice in the item list, and no source far smaller than
// what it feeds (the items the wiki's pack pages name, the items that carry game texts,
// the previous build's figures in codex.json). Baufehler naming the file and both figures
// otherwise. Nothing is written.
Bauergebnis vorbereiten(const std::optional<fs::path>& datenverz = std::nullopt, const Bauoptionen& optionen = {});
// Writes codex.json and items.json of a result together: both beside their targets
// first, then both moved over them; when anything fails, both stay as they were
// (Baufehler naming the file).
void schreiben(const fs::path& verz, const Bauergebnis& ergebnis);

// vorbereiten, then codex.json alone written into the folder (an existing one stays as it
// was when anything fails); the path written.
fs::path speichern(const std::optional<fs::path>& datenverz = std::nullopt, const Bauoptionen& optionen = {});
// Extends items.json with the six game-text fields; the report. Nothing is written with
// schreiben off or when the game texts no longer know most items that carry their texts.
Json items_ergaenzen(const std::optional<fs::path>& datenverz = std::nullopt, bool schreiben = true);

// Registers bauen (quiet) with the compendium reader, for building a missing
// compendium in memory.
void anmelden();

// Pieces open to tests: a cleaned text list (text or list; trimmed, trailing empties
// dropped, inner empties kept).
std::vector<std::string> bereinigt(const Json& wert);

}  // namespace qv::codex_bauen
