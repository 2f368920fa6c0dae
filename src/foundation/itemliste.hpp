#pragma once
// The item list items.json: the one reader every module uses.
//
// The file is a JSON array of entries (ItemDatensatz). Each entry keeps the object
// exactly as read in `roh`, unknown fields included, so a writer that changes a
// few fields (the compendium builder) loses nothing; the typed fields beside it are
// a read view of the same object. Fields of an unexpected type read as empty.
//
// Two ways to load, matching what the callers need when the file is bad:
//   laden()          fails on a missing file, text that is no JSON array, or an
//                    entry without a slug (rating engine, build identity, views);
//   laden_oder_leer() gives an empty list for a missing or unreadable file and
//                    skips entries without a slug (save decoder, caches, report).
// Both keep the list's first fault in `mangel()`; a writer that builds a store from
// the list (the compendium builder, the archive sync, the own-builds upkeep, label
// learning, the seeding merge) refuses a list with one: read as empty or half, its
// data would be written into the store as gone. `fuer_schreiber` reads the file for them.
//
// Look-ups: nach_slug and nach_sprite keep the last entry of a repeated key;
// nach_objektname maps the game's object name ("obj_iceSpear") to an entry.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/json_io.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/quelldatei.hpp"

namespace qv::itemliste {

namespace fs = std::filesystem;

inline constexpr const char* DATEINAME = "items.json";

// The pack names the system translates; a pack field may also join two of them
// with " and ", say "All", or be empty (unknown, which is not "Neutral").
inline constexpr const char* PACKS[] = {"Arcane", "Crystal", "Dark",   "Dragon", "Elven", "Flame", "Frost",
                                        "Goblin", "Holy",    "Moon",   "Neutral", "Storm", "Witch"};

// The two endings of the data-sheet introduction that stands before the ability
// text in `description` when `ability` is empty.
inline constexpr const char* DATENBLATT_ENDEN[] = {" It deals melee damage.", " It deals ranged damage."};

// The fields of a sound entry and their kinds; an entry may hold further fields. A text
// field may be null, which the readers and the seeding merge take as empty.
inline constexpr quelldatei::Feld FELDER[] = {
    {"slug", quelldatei::Art::text, true},
    {"name", quelldatei::Art::text_oder_null},
    {"name_de", quelldatei::Art::text_oder_null},
    {"pack", quelldatei::Art::text_oder_null},
    {"rarity", quelldatei::Art::text_oder_null},
    {"sprite", quelldatei::Art::text_oder_null},
    {"ability", quelldatei::Art::text_oder_null},
    {"description", quelldatei::Art::text_oder_null},
    {"url", quelldatei::Art::text_oder_null},
    {"damage_type", quelldatei::Art::text_oder_null},
    {"texte_de", quelldatei::Art::texte},
    {"texte_en", quelldatei::Art::texte},
    {"ability_de", quelldatei::Art::text_oder_null},
    {"ability_en_spiel", quelldatei::Art::text_oder_null},
    {"ability_stufen", quelldatei::Art::ganzzahlen},
    {"ability_quelle", quelldatei::Art::text_oder_null},
};

struct ItemDatensatz {
  std::string slug;
  std::string name;
  std::string name_de;
  std::string pack;
  std::string rarity;
  std::string sprite;
  std::optional<std::string> ability;
  std::optional<std::string> description;
  std::optional<std::string> url;
  std::string damage_type;
  // Written by the compendium builder; absent on entries it could not match.
  std::optional<std::vector<std::string>> texte_de;
  std::optional<std::vector<std::string>> texte_en;
  std::optional<std::string> ability_de;
  std::optional<std::string> ability_en_spiel;
  std::optional<std::vector<int>> ability_stufen;
  std::optional<std::string> ability_quelle;
  // The entry exactly as read, every field in its order.
  json_io::Json roh;
};

// One entry from a JSON object (no checks: a missing slug reads as empty).
ItemDatensatz aus_json(const json_io::Json& objekt);

class Itemliste {
 public:
  Itemliste() = default;
  explicit Itemliste(std::vector<ItemDatensatz> eintraege, std::optional<std::string> mangel = std::nullopt);

  const std::vector<ItemDatensatz>& eintraege() const { return eintraege_; }
  std::size_t size() const { return eintraege_.size(); }
  bool empty() const { return eintraege_.empty(); }
  // The list's first fault down to its entries' fields, without the file's name (see mangel()).
  const std::optional<std::string>& mangel() const { return mangel_; }

  // Last entry of a repeated slug / sprite wins; nullptr when unknown or empty.
  const ItemDatensatz* nach_slug(std::string_view slug) const;
  const ItemDatensatz* nach_sprite(std::string_view sprite) const;
  // "obj_" + name: the entry whose sprite is "spr_" + name (ignoring case), else the
  // entry whose slug is slug_aus_name(name). Without the "obj_" prefix the whole text is the name.
  const ItemDatensatz* nach_objektname(std::string_view objektname) const;

 private:
  std::vector<ItemDatensatz> eintraege_;
  std::optional<std::string> mangel_;
  std::unordered_map<std::string, std::size_t> slugs_;
  std::unordered_map<std::string, std::size_t> sprites_;
  std::unordered_map<std::string, std::size_t> sprites_klein_;
};

// Missing; there but not readable; read but no JSON; JSON but no list; an entry without slug.
enum class Fehlerart { fehlt, unlesbar, kein_json, keine_liste, ohne_slug };

struct Ladefehler {
  Fehlerart art;
  std::string text;  // "items.json nicht gefunden: <path>" and the like
  // For a reader that words the reason in its own language: the line where the text
  // stops being JSON (kein_json), the entry without slug counted from 1 (ohne_slug).
  std::size_t stelle = 0;
};

struct Ladeart {
  // Also accept an object whose "items" holds the list (the report's reader).
  bool liste_in_objekt = false;
};

// items.json in the data folder.
fs::path standardpfad();

std::expected<Itemliste, Ladefehler> laden(const fs::path& datei = standardpfad(), Ladeart art = {});
Itemliste laden_oder_leer(const fs::path& datei = standardpfad(), Ladeart art = {});
// The same rules on JSON already in memory.
std::expected<Itemliste, Ladefehler> aus_json_liste(const json_io::Json& liste, bool streng = true);

// The item list as the cause of checks that can't run (pruefrahmen::Ursache): missing,
// damaged or without entries, named with the file and the reason; nothing when the list
// has entries. LESBAR is the text of the one failed check that names it.
inline constexpr const char* LESBAR = "Gegenstandsliste lesbar";
std::optional<pruefrahmen::Ursache> ursache(const fs::path& datei = standardpfad());

// What is wrong with an item list as JSON, down to every entry's fields, an empty list
// included ("Eintrag 3 (ice_spear): \"pack\" ist kein Text, sondern eine Zahl"); nothing when sound.
std::optional<std::string> mangel(const json_io::Json& liste);
// The file for a writer that builds a store from it: read whole and checked (missing, a
// folder, unreadable, no JSON, empty, any entry or field of the wrong kind); the message
// names the file and what is wrong.
std::expected<json_io::Json, std::string> fuer_schreiber(const fs::path& datei = standardpfad());

// Whether a list lost items a reference names (the compendium's pack pages): the reason,
// naming the file, when it holds far fewer of them than named (quelldatei::zu_wenige);
// `wer` says who names them ("die Paketseiten in codex_roh.json"). Nothing when it holds
// enough of them, or nothing is named.
std::optional<std::string> genannte_fehlen(const fs::path& datei, const json_io::Json& liste,
                                           const std::set<std::string>& genannt, std::string_view wer);

// Display name in a language ("de" or "en"): German name_de else name, English
// name else name_de; the slug when both are empty.
std::string anzeigename(const ItemDatensatz& eintrag, std::string_view sprache);
// As above, but nothing when both names are empty (for callers with their own fallback).
std::optional<std::string> name_in_sprache(const ItemDatensatz& eintrag, std::string_view sprache);

// "Frost and Dragon" -> {"Frost", "Dragon"}: split at "and" with white space on both
// sides, parts trimmed, empty parts dropped.
std::vector<std::string> packs_teilen(std::string_view pack);

// English ability text for display: `ability` trimmed when that leaves text, else the
// text after the data-sheet introduction in `description`, trimmed; nothing otherwise.
std::optional<std::string> ability_englisch(const ItemDatensatz& eintrag);

struct Stufentext {
  int stufe;  // star level, counting from 1
  std::string text;
};
// The non-empty texts of a per-star list with their star level; the first one is
// the summary (marked with its level by the views when that is not 1).
std::vector<Stufentext> stufentexte(const std::vector<std::string>& texte);

// "iceSpear" -> "ice_spear": "_" before each capital that follows a lower-case
// letter or digit, then everything lowered.
std::string slug_aus_name(std::string_view name);

// A rarity as every reader compares it ("rare", "legendary"): trimmed and lowered.
std::string rarity_schluessel(std::string_view rarity);
// The entry's rarity by that rule.
std::string rarity_klein(const ItemDatensatz& eintrag);

}  // namespace qv::itemliste
