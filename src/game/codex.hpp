#pragma once
// The compendium: a bilingual reference of everything the game knows, read from
// codex.json in the data folder (only the developer builder writes it). Its main
// service is aufloesen: the save file names encounter choices, slot upgrades and
// perks only by game-internal identifiers ("spr_perk3", "obj_slotMulticast"), and
// the identifier index turns them into entries. An instance never changes after
// its constructor, so one shared instance per data folder (gemeinsam) serves every
// view and thread.
#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::codex {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr const char* KOMPENDIUMSDATEI = "codex.json";
inline constexpr std::array<const char*, 2> SPRACHEN = {"de", "en"};

// Area key and its German title (plain ASCII: the titles reach console reports too),
// in the order of the table.
inline constexpr std::array<std::pair<const char*, const char*>, 21> BEREICH_TITEL = {{
    {"gegenstand", "Gegenstaende"},      {"geschenk", "Geschenke"},
    {"verbrauch", "Verbrauchsgueter"},   {"suessigkeit", "Suessigkeiten"},
    {"perk", "Perks"},                   {"begegnung", "Begegnungen"},
    {"wahl", "Begegnungs-Optionen"},     {"platz", "Platz-Verbesserungen"},
    {"paket", "Pakete"},                 {"effekt", "Statuseffekte"},
    {"typ", "Typen und Gattungen"},      {"seltenheit", "Seltenheiten"},
    {"glueckswurf", "Glueckswuerfe"},    {"spielertitel", "Spielertitel"},
    {"turmskin", "Turm-Skins"},          {"kampflog", "Kampfprotokoll"},
    {"duos", "Duos (nur Englisch)"},     {"oberflaeche", "Oberflaeche"},
    {"tutorial", "Tutorial"},            {"beutel", "Beutel-Sortierung"},
    {"vorabzugang", "Vorabzugang"},
}};
inline constexpr std::array<const char*, 21> BEREICH_REIHENFOLGE = {
    "gegenstand", "geschenk",     "verbrauch", "suessigkeit", "perk",       "begegnung",  "wahl",
    "platz",      "paket",        "effekt",    "typ",         "seltenheit", "glueckswurf", "spielertitel",
    "turmskin",   "kampflog",     "duos",      "oberflaeche", "tutorial",   "beutel",     "vorabzugang"};
// The content areas: the first ten of the table.
inline constexpr std::array<const char*, 10> INHALTSBEREICHE = {
    "gegenstand", "geschenk", "verbrauch", "suessigkeit", "perk", "begegnung", "wahl", "platz", "paket", "effekt"};
// Preference among areas when one identifier fits entries of several.
inline constexpr std::array<std::pair<const char*, int>, 21> SLUG_RANG = {{
    {"gegenstand", 0},   {"geschenk", 1},      {"verbrauch", 2},    {"suessigkeit", 3}, {"wahl", 4},
    {"begegnung", 5},    {"platz", 6},         {"perk", 7},         {"paket", 8},       {"effekt", 9},
    {"typ", 10},         {"seltenheit", 11},   {"glueckswurf", 12}, {"spielertitel", 13},
    {"turmskin", 14},    {"kampflog", 15},     {"duos", 16},        {"tutorial", 17},   {"beutel", 18},
    {"vorabzugang", 19}, {"oberflaeche", 20},
}};

// The title of an area; the key itself for an area without one.
std::string titel(std::string_view bereich);

// The languages of the entries as codex.json tallies them when it is built.
struct Sprachstand {
  long long eintraege = 0;
  long long nur_englisch = 0;        // entries with English text only
  long long duos_nur_englisch = 0;   // of those, entries of the duos mode
};
// The tally of codex.json in the folder (a count it lacks as 0); nothing for a missing or
// unreadable file.
std::optional<Sprachstand> sprachstand_lesen(const fs::path& daten_dir);
// Position in BEREICH_REIHENFOLGE, 99 for an unknown area.
int reihenfolge(std::string_view bereich);
// Position in SLUG_RANG, 99 for an unknown area.
int slug_rang(std::string_view bereich);
bool ist_inhaltsbereich(std::string_view bereich);

// The derived forms of identifiers: snake ("iceSpear" gives "ice_spear") and camel
// ("ice_spear" gives "iceSpear"). The flat form is textform::flach.
std::string schlangenform(std::string_view text);
std::string kamelform(std::string_view text);

struct Bereichsangabe {
  std::string bereich;
  std::string titel;
  std::size_t anzahl = 0;
  bool inhalt = false;
};

// The marks of an entry's "extra" that the program reads; the others stay in the stored
// record. Texts are empty and numbers nothing when a mark is missing or of another type;
// a list's element that is no text is an empty text, so that counts stay the file's.
struct Marken {
  // Identifiers the index keys by (a guessed image, the save file's object names, the
  // game's key where it differs from the slug).
  std::string sprite_vermutet, objekt, objekt_vermutet, spiel_schluessel;
  std::vector<std::string> sprachen;  // the languages with text
  bool platzhalter = false;           // the texts hold placeholders the game fills at run time
  std::optional<bool> in_items_json;  // items and presents: whether the item list has it
  std::vector<int> sternstufen;       // star levels with text (an element that is no whole number is 0)
  std::string begegnung;              // a choice's encounter (slug)
  std::vector<std::string> optionen, optionen_namen;  // an encounter's choices (slugs) and option names
  std::optional<double> erster_tag, kosten_gold, anzahl_items;
  std::vector<std::string> items;  // a pack's items
  // Shown as they stand (a number in Python's form).
  std::string typ, verstaerkt, paket, bonus, freischaltung_de, freischaltung_en, tipp_de, tipp_en;
};

// One stored entry, both languages, as the program reads it. roh is the record as the
// file holds it, for writing it out whole; the fields above are what to read.
struct Eintrag {
  std::string slug, bereich;
  std::string name;     // English, never empty in a built file
  std::string name_de;  // empty when none
  std::string sprite;   // image name; empty when none
  std::vector<std::string> texte, texte_de;  // per star level; an element that is no text is empty
  std::optional<std::string> url;
  Marken extra;
  const Json* roh = nullptr;
};

// An entry resolved into a language. It points into the instance it came from (as the
// instance never changes, into its own lists) and is valid as long as that instance.
struct AufgeloesterEintrag {
  const Eintrag* eintrag = nullptr;
  std::string anzeige_name;  // the wanted language's name, else the other's, else the slug
  // The wanted language's texts when any is not empty, else the other language's.
  std::span<const std::string> anzeige_texte;
  std::string sprache_name, sprache_texte;  // the languages used; empty when neither had one
  bool rueckfall = false;                   // either is the other language
  std::string titel;                        // the area's title
  // Set by aufloesen: the identifier asked for, the kind of key that found it ("sprite",
  // "objekt", ..., "savefile.item_slug") and the other candidates as "area/slug".
  std::string kennung, treffer_ueber;
  std::vector<std::string> mehrdeutig;
};

// Builds a compendium in memory from a data folder without writing anything; the
// developer builder registers itself here. An error text when the build fails.
using Bauer = std::function<std::expected<Json, std::string>(const fs::path& datenverz)>;
void bauer_setzen(Bauer bauer);

class Codex {
 public:
  // data_dir: the writable data folder when absent. bauen_wenn_fehlt: build in memory
  // (through the registered builder) when codex.json is missing or empty.
  explicit Codex(std::optional<fs::path> data_dir = std::nullopt, bool bauen_wenn_fehlt = true);
  ~Codex();
  Codex(const Codex&) = delete;
  Codex& operator=(const Codex&) = delete;

  const fs::path& datenverz() const { return datenverz_; }
  // The loaded document; an object with an empty "eintraege" when unavailable.
  const Json& db() const { return db_; }
  // "kompendium", "frisch gebaut", "nicht verfuegbar" or "nicht verfuegbar (<why>)".
  const std::string& quelle() const { return quelle_; }
  // Why an existing codex.json could not be used (damaged, not an object); empty otherwise.
  const std::string& lesefehler() const { return lesefehler_; }

  bool verfuegbar() const;
  // Every area with entries: the known ones in table order, then others as they first appear.
  std::vector<Bereichsangabe> bereiche() const;
  // All entries (or one area's) in file order, resolved into the language.
  std::vector<AufgeloesterEintrag> alle(std::optional<std::string_view> bereich = std::nullopt,
                                        std::string_view sprache = "de") const;
  // The stored entry (both languages): with an area exactly that one, without it the
  // best candidate of the slug's index key. Null when there is none.
  const Eintrag* finde(std::string_view slug, std::optional<std::string_view> bereich = std::nullopt) const;
  // Full-text search over slugs, names and texts of both languages, best hits first.
  std::vector<AufgeloesterEintrag> suche(std::string_view text, std::optional<std::string_view> bereich = std::nullopt,
                                         std::string_view sprache = "de") const;
  // A save-file identifier, slug or display name to its resolved entry, or nothing.
  std::optional<AufgeloesterEintrag> aufloesen(std::string_view kennung, std::string_view sprache = "de") const;

  // One entry resolved into a language ("de" for any code but "en").
  static AufgeloesterEintrag aufgeloest(const Eintrag& eintrag, std::string_view sprache);

  struct Daten;

 private:
  fs::path datenverz_;
  Json db_;
  std::string quelle_;
  std::string lesefehler_;
  std::unique_ptr<Daten> d_;
};

// The process-wide shared instance for a data folder (the writable one when absent),
// made anew when codex.json's modification time changes. Safe from any thread; with
// bauen_wenn_fehlt off a missing file gives an unavailable instance, never a build.
// A damaged new file leaves a working earlier instance in place (and says so once).
std::shared_ptr<const Codex> gemeinsam(std::optional<fs::path> datenverz = std::nullopt,
                                       bool bauen_wenn_fehlt = false);

// A JSON file from outside (the compendium, the game's locale files, the text cache):
// a leading byte-order mark skipped, nesting capped; an error text saying what is
// wrong otherwise (unreadable, not JSON, invalid UTF-8, nested too deep).
std::expected<Json, std::string> fremde_json_datei(const fs::path& datei);

}  // namespace qv::codex
