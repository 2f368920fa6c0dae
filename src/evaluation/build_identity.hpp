#pragma once
// Which build is this tower? Names a tower by the meta build it resembles most
// when the resemblance is strong enough, else by its dominant pack, else
// "Gemischt"; groups runs under those names and tallies groups and items.
// A read-only service over the item list, the meta builds and archived runs;
// every name it gives is German.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::build_identity {

namespace fs = std::filesystem;
using Json = json_io::Json;

// Pack values that never count towards a pack.
inline constexpr std::array<std::string_view, 2> FILLER = {"Neutral", ""};
// Least coverage of a meta build's items for a tower to carry that build's name.
inline constexpr double META_SCHWELLE = 0.34;
// Decided runs needed before a group's rate is given.
inline constexpr int QUOTE_MIN_BEOBACHTUNGEN = 3;

// English pack name (as in items.json) to its German name; "All" has no row.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 16> PACK_DE = {{
    {"Neutral", "Neutral"}, {"Elven", "Elfen"},     {"Moon", "Mond"},       {"Dark", "Dunkelheit"},
    {"Dragon", "Drache"},   {"Arcane", "Arkan"},    {"Frost", "Frost"},     {"Storm", "Sturm"},
    {"Holy", "Heilig"},     {"Witch", "Hexe"},      {"Goblin", "Goblin"},   {"Crystal", "Kristall"},
    {"Flame", "Flamme"},    {"Nature", "Natur"},    {"Poison", "Gift"},     {"Shadow", "Schatten"},
}};

// German name of a pack field: "Neutral" for an empty one, the table's name for a
// row, the parts' names in the alphabetical order of their English names joined by
// " + " for a combined field; anything else unchanged.
std::string pack_de(std::string_view pack);
// The packs of a pack field (" and ", "/" and "&" separate like ","), trimmed,
// without empty pieces, sorted and each once.
std::vector<std::string> split_packs(std::string_view pack);
// The non-empty slugs, each only where it first occurs.
std::vector<std::string> eindeutige_slugs(const std::vector<std::string>& slugs);
// 12 hex digits of the SHA-1 over the sorted non-empty slugs joined by "|"; order
// doesn't matter, duplicates do; the empty text when no slug is left.
std::string key_for(const std::vector<std::string>& slugs);

struct MetaTreffer {
  std::string slug;
  std::string name;
  int overlap = 0;      // the build's distinct items in the tower
  double coverage = 0;  // overlap / the build's distinct items, 3 decimals
  int core_hits = 0;    // the build's distinct core items in the tower
  double jaccard = 0;   // shared / union of the distinct sets, 3 decimals
};
void to_json(Json& j, const MetaTreffer& t);

// How a tower is named.
struct Einordnung {
  std::string name;
  std::string quelle;        // "meta", "eigen" or "leer"
  std::string archetype;     // German name of the top pack, "Gemischt" without one
  std::string archetype_en;  // the top pack as items.json spells it, or empty
  int archetype_count = 0;
  std::vector<std::pair<std::string, int>> packs;  // German pack name and count, highest first
  std::vector<std::string> items;                  // non-empty slugs in order, duplicates kept
  std::vector<MetaTreffer> meta_match;             // the best three, best first
  std::optional<MetaTreffer> meta_best;
  std::string key;
};
void to_json(Json& j, const Einordnung& e);

struct BuildGruppe {
  std::string name;
  std::string quelle;
  std::string archetype;
  std::string archetype_en;  // as in Einordnung; for display only, not written out
  int anzahl = 0;
  int siege = 0;
  int niederlagen = 0;
  std::optional<double> siegquote;
  double tag_schnitt = 0;
  double tag_bestes = 0;
  std::vector<std::pair<std::string, int>> items;  // slug and runs that held it, most first
};
void to_json(Json& j, const BuildGruppe& g);

struct GruppenBilanz {
  std::string gruppe;
  int anzahl = 0;
  int siege = 0;
  int niederlagen = 0;
  int sonstige = 0;
  int gewertet = 0;
  std::optional<double> siegquote;
  std::optional<double> quote;  // as siegquote, but only from QUOTE_MIN_BEOBACHTUNGEN decided runs
  bool quote_belegt = false;
  double tag_schnitt = 0;
  double tag_bestes = 0;
  double tag_bestes_sieg = 0;
  std::vector<const history_archive::Archivlauf*> runs;  // the group's runs, in the given order
};
void to_json(Json& j, const GruppenBilanz& b);

struct ItemBilanz {
  std::string slug{};
  std::string name{};
  std::string pack{};
  std::optional<std::string> rarity{};
  int vorkommen = 0;
  int in_siegen = 0;
  int in_niederlagen = 0;
  double siegquote = 0;
};
void to_json(Json& j, const ItemBilanz& b);

class BuildIdentity {
 public:
  // Reads items.json (a missing or unreadable list, or an entry without slug, throws
  // std::runtime_error) and builds.json (any failure: no meta builds, see builds_mangel)
  // from data_dir, else from the writable data folder.
  explicit BuildIdentity(std::optional<fs::path> data_dir = std::nullopt);
  // With an item list the caller holds already, shared rather than copied (a copy of
  // every entry cost more than the tables built from it); only builds.json is read.
  BuildIdentity(std::shared_ptr<const itemliste::Itemliste> items, std::optional<fs::path> data_dir);

  const itemliste::Itemliste& items() const { return *items_; }
  const itemliste::ItemDatensatz* by_slug(std::string_view slug) const { return items_->nach_slug(slug); }
  const Json& builds() const { return builds_; }
  // Why builds.json was there and could not be used (naming the file), so that no meta
  // names are given; nothing when it was read or is missing. A writer that names runs
  // for good (the own-builds upkeep) refuses to work without the meta builds.
  const std::optional<std::string>& builds_mangel() const { return builds_mangel_; }

  // Every counted pack (filler left out) over the non-empty slugs, duplicates counted each time.
  std::vector<std::pair<std::string, int>> packs_of(const std::vector<std::string>& slugs) const;
  // Empty texts are empty slots.
  Einordnung classify(const std::vector<std::string>& slugs) const;
  // The groups, most runs first, and each run's group by index (the groups hold no runs:
  // a long archive is not held twice).
  struct Gruppierung {
    std::vector<BuildGruppe> gruppen;
    std::vector<std::size_t> gruppe_je_lauf;
  };
  Gruppierung gruppieren(std::span<const history_archive::Archivlauf* const> runs) const;
  std::string gruppe_von(const history_archive::Archivlauf& run) const;
  // What a group name (as gruppe_von gives it and an own build stores it) stands for,
  // told by the name alone: a meta build's name ("meta"), a pack's German name ("eigen",
  // with that pack as archetype), "Gemischt" ("eigen") or "Unbekannt" ("leer"). Any
  // other name has no quelle: a pack without a German name, as items.json spells it, or
  // an own build's own name standing in for its group.
  Einordnung gruppe_einordnen(std::string_view name) const;
  GruppenBilanz bilanz_fuer(std::span<const history_archive::Archivlauf* const> runs, std::string_view gruppe) const;
  std::vector<ItemBilanz> item_bilanz(std::span<const history_archive::Archivlauf* const> runs,
                                      int min_vorkommen = 2) const;

 private:
  struct Meta {
    std::string slug;
    std::string name;
    std::vector<std::string> items;  // distinct, non-empty
    std::vector<std::string> core;
  };
  std::shared_ptr<const itemliste::Itemliste> items_;
  Json builds_ = Json::array();
  std::optional<std::string> builds_mangel_;
  std::vector<Meta> meta_;
};

// Developer self-check (single classifications, the real archive's groups, slugs, item tally); exit code.
int selbstpruefung();

}  // namespace qv::build_identity
