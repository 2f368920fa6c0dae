#pragma once
// The game's own texts: the installed game's locale files (locales/en.json and
// ge.json) read into one bilingual database grouped into areas, linked to the item
// list and the sprite pictures, and kept as the cache spieltexte.json in the data
// folder for machines without the game. Only ever reads the game's files.
//
// Everything is built lazily on first use and kept for the process (the game folder,
// the database, one view and one slug index per language); neu_laden starts over.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::game_texts {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr const char* UMGEBUNGSVARIABLE = "QUARN_SPIEL_PFAD";
inline constexpr std::array<std::pair<const char*, const char*>, 2> SPRACHDATEIEN = {
    {{"de", "ge.json"}, {"en", "en.json"}}};
inline constexpr std::array<const char*, 2> SPRACHEN = {"de", "en"};
inline constexpr const char* KONSERVE = "spieltexte.json";

// Area keys in display order with their German titles; unknown areas follow.
inline constexpr std::array<std::pair<const char*, const char*>, 18> BEREICH_TITEL = {{
    {"gegenstand", "Gegenstaende"},
    {"verbrauch", "Verbrauchsgueter"},
    {"suessigkeit", "Suessigkeiten"},
    {"perk", "Perks"},
    {"begegnung", "Begegnungen"},
    {"platz", "Platz-Verbesserungen"},
    {"typ", "Typen und Pakete"},
    {"seltenheit", "Seltenheiten"},
    {"effekt", "Statuseffekte"},
    {"glueckswurf", "Glueckswuerfe"},
    {"spielertitel", "Spielertitel"},
    {"turmskin", "Turm-Skins"},
    {"kampflog", "Kampfprotokoll"},
    {"duos", "Duos (nur Englisch)"},
    {"oberflaeche", "Oberflaeche"},
    {"tutorial", "Tutorial"},
    {"beutel", "Beutel-Sortierung"},
    {"vorabzugang", "Vorabzugang"},
}};

fs::path datenverzeichnis();
// The game's install folder: searched once per process (also when nothing is found).
std::optional<fs::path> spielverzeichnis();
std::optional<fs::path> sprachverzeichnis();
bool spiel_verfuegbar();
fs::path konservendatei();
// Whether texts can be had from the game or the cache (files only, nothing parsed).
bool verfuegbar();
// "spiel", "zwischenspeicher" or nothing: what is available, not what was loaded.
std::optional<std::string> quelle();

// The view (Spieltextansicht) in a language; anything but "de"/"en" counts as "de".
Json laden(std::string_view sprache = "de");
std::vector<std::string> bereiche();
// Raw entries (both languages) of all areas or one, in building order.
Json alle(std::optional<std::string_view> bereich = std::nullopt);
std::optional<Json> text(std::string_view bereich, std::string_view schluessel, std::string_view sprache = "de");
// An item, consumable or candy by a tolerant key ("obj_iceSpear", "Ice Spear", ...).
std::optional<Json> nach_slug(std::string_view slug, std::string_view sprache = "de");
// One line for a list or tooltip: name, else the first non-empty text, else empty.
std::string anzeige(const Json& eintrag, std::string_view sprache = "de");
// Writes the cache (to pfad or the cache path); the path written, the cache path when
// the data came from it, nothing without data. Throws std::runtime_error when writing fails.
std::optional<fs::path> speichern(std::optional<fs::path> pfad = std::nullopt);
void neu_laden();

// Prints the report; the statistics, or {} without any source.
Json selbstpruefung(int beispiele = 3);
// The developer command line: self-check, then with "speichern"/"--speichern"/"save" the cache.
int main_(const std::vector<std::string>& argumente);

// Pieces open to tests.
std::vector<std::string> _slug_varianten(std::string_view text);
// Placeholders ({stat}, {dmg}, ...) in a text, in order of appearance.
std::vector<std::string> platzhalter_in(std::string_view text);

}  // namespace qv::game_texts
