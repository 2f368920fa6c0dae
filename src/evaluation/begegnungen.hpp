#pragma once
// What the program says about the offers of an encounter: the game's names, tips
// and rule texts from the shipped begegnungen.json, and the player's own tally of
// each choice from the run archive. A tally is a count, never a verdict.
//
// Nothing is kept between calls: every call reads the encounter file (always the
// shipped one, never the writable copy) and every tally the run archive afresh.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::begegnungen {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr const char* DATEINAME = "begegnungen.json";
inline constexpr const char* SAATDATEI = "begegnung_optionen.json";
// From this many runs on a tally counts as reliable.
inline constexpr int GENUG = 8;
inline constexpr const char* NIE_GENOMMEN = "noch nie genommen";
inline constexpr const char* OHNE_LOCALE = "abgebrochen: locales/ge.json nicht gefunden";
// Why the self-check skips the game data.
inline constexpr const char* SPIEL_FEHLT = "Spiel nicht gefunden";

// Locale file of the game (without ".json") and the language code it stands for.
inline constexpr std::pair<const char*, const char*> LOCALES[] = {
    {"en", "en"},     {"ge", "de"},     {"es", "es"}, {"br", "pt-br"},   {"latam", "es-419"},
    {"pl", "pl"},     {"ru", "ru"},     {"jp", "ja"}, {"tc", "zh-hant"}, {"ch", "zh-hans"}};

// The shipped encounter file; the empty structure when it is missing or not JSON.
Json laden();
fs::path datei();

// One offer as the encounter data knows it: the character's key and the option record.
struct Angebot {
  std::string wer;
  Json option;
};
// Sprite name of every option that has one; the later option wins a shared sprite.
std::map<std::string, Angebot> je_sprite();
// The character's display name in the language, else English, else the key; "" for "".
std::string wer_name(const std::string& wer, const std::string& sprache = "de");
// The one character all known sprites belong to; nothing for none or for several.
std::optional<std::string> wer_zu(const std::vector<std::string>& sprites);

struct Wahlbilanz {
  int durchgaenge = 0;
  int siege = 0;
  std::string text;  // "<siege> von <durchgaenge>"
  bool belastbar = false;
};
// Tally per sprite name over the given runs; without a list the
// whole archive, whose busy error (history_archive::ArchivGesperrt) passes on.
using Laeufe = std::span<const history_archive::Archivlauf* const>;
std::map<std::string, Wahlbilanz> bilanz(std::optional<Laeufe> durchgaenge = std::nullopt);

struct AngebotsZeile {
  std::string sprite;
  bool bekannt = false;
  std::optional<std::string> wer;
  std::string wer_name;
  std::string zuordnung = "keine";
  std::string name;
  std::optional<std::string> text;
  std::optional<std::string> tipp;
  int durchgaenge = 0;
  int siege = 0;
  std::string bilanz = NIE_GENOMMEN;
  bool belastbar = false;
};
void to_json(Json& j, const AngebotsZeile& z);

// One row per visible offer (unknown ones too, duplicates kept), by wins and then
// runs, both descending; equal rows keep the given order. Without a run list the
// whole archive is read and its busy error passes on.
std::vector<AngebotsZeile> bewerten(const std::vector<std::string>& sprites, const std::string& sprache = "de",
                                    std::optional<Laeufe> durchgaenge = std::nullopt);

// Developer text report of the file and the archive's tallies.
std::string bericht(const std::string& sprache = "de");

// ---- Developer builder and self-check ----

struct Bauergebnis {
  std::optional<Json> daten;  // the encounter data, when built
  std::string fehler;         // why not
};
// Builds the encounter data from the game's locale files in `spielordner` (or the
// game folder found on this computer) and the shipped seed file of option pictures.
// echte_sprites: the sprite names of the game's data file; empty switches the check off.
Bauergebnis aus_spiel(const std::optional<fs::path>& spielordner = std::nullopt,
                      const std::set<std::string>& echte_sprites = {});
// aus_spiel, and with `schreiben` the result replaces the shipped file in one step.
Bauergebnis bauen(bool schreiben = true, const std::optional<fs::path>& spielordner = std::nullopt);

// Prints one line per check; 0 when all passed or the game is not found, else 1.
int selbstpruefung();

// Hands je_sprite, wer_zu and bewerten to the encounter box reader of the screen
// recognition, which may not call up into this layer itself.
void an_erkennung_anbinden();

}  // namespace qv::begegnungen
