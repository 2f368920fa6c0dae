#pragma once
// The rating engine: judges shop offers against a chosen build (build mode),
// against the player's own tower (tower mode) or both combined, and describes
// the tower. Every text it produces is German only.
//
// Thread safety: the recognition worker rates while the UI thread may reload the
// own builds. Every operation takes the current immutable set of tables once and
// uses it throughout; a reload prepares a new set aside and publishes it in one
// step, so a rating sees either the old or the new own builds, never a mixture.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "recognition/beobachtung.hpp"

namespace qv::scoring {

namespace fs = std::filesystem;
using Json = json_io::Json;
using itemliste::ItemDatensatz;

// ---------------------------------------------------------------- pack helpers

inline constexpr const char* WILDCARD_PACK = "All";
inline constexpr const char* NEUTRAL_PACK = "Neutral";
inline constexpr const char* PACK_UNBEKANNT_DE = "Paket unbekannt";
inline constexpr const char* QUELLE_DATEN = "items.json";
inline constexpr const char* QUELLE_BILD = "bild";
inline constexpr const char* NAME_NUR_BILD = "Unbekannter Gegenstand";
inline constexpr const char* NAME_NUR_BILD_EN = "Unknown item";

// English pack name to German display name (14 entries, Neutral and All included).
inline constexpr std::array<std::pair<const char*, const char*>, 14> PACK_DE{{
    {"Arcane", "Arkan"},    {"Crystal", "Kristall"}, {"Dark", "Dunkelheit"}, {"Dragon", "Drache"},
    {"Elven", "Elfen"},     {"Flame", "Flamme"},     {"Frost", "Frost"},     {"Goblin", "Goblin"},
    {"Holy", "Heilig"},     {"Moon", "Mond"},        {"Neutral", "Neutral"}, {"Storm", "Sturm"},
    {"Witch", "Hexe"},      {"All", "Alle"},
}};
// The twelve packs searched in ability texts (without the filler and the wildcard), sorted.
inline constexpr std::array<const char*, 12> ALL_PACKS{"Arcane", "Crystal", "Dark",  "Dragon", "Elven", "Flame",
                                                       "Frost",  "Goblin",  "Holy",  "Moon",   "Storm", "Witch"};

// Pack names of a field, sorted, each once; empty for an empty field.
std::vector<std::string> split_packs(std::string_view pack_field);
// split_packs without the filler (Neutral and the empty name); All stays.
std::vector<std::string> themed_packs(std::string_view pack_field);
// German name; a name the table lacks comes back unchanged.
std::string pack_label(std::string_view pack);
// "Paket unbekannt" for a field without packs, else the German names (Neutral included), sorted, ", ".
std::string pack_beschriftung(std::string_view pack_field);
// The ALL_PACKS names the text contains as whole words, any case; sorted.
std::vector<std::string> packs_named_in(std::string_view text);

// What the image shows of one shop field (read by the screen recognition).
using bildfakten::Beobachtung;
using bildfakten::Beobachtungen;

// Field name ("pack", "rarity") to QUELLE_DATEN or QUELLE_BILD, list values first, then image values.
using Quellen = std::vector<std::pair<std::string, std::string>>;

// The merged record: the given record itself when nothing was filled in, else a copy.
struct Zusammenfuehrung {
  const ItemDatensatz* original = nullptr;
  std::optional<ItemDatensatz> kopie;
  Quellen quellen;
  // Nothing only when no record was given and nothing was filled in.
  const ItemDatensatz* datensatz() const { return kopie ? &*kopie : original; }
};

// A filled value of the item list always stays; the observation only fills an empty
// pack or rarity (trimmed). A missing record counts as an empty one.
Zusammenfuehrung zusammenfuehren(const ItemDatensatz* item, const std::optional<Beobachtung>& beobachtet);

// The note on values read from the image; empty when none was.
std::string bild_notiz(const Quellen& quellen);
// bild_notiz for a list record; for an image-only record the note that it rests on the image alone.
std::string herkunft_notiz(const Quellen& quellen, bool nur_bild);

// ---------------------------------------------------------------- records

struct VerdictFarbe {
  std::array<int, 3> bgr;
  const char* hex;
  const char* label;
};
// The colour entry of "core", "good", "situational" or "skip".
const VerdictFarbe& VERDICT_COLORS(std::string_view verdict);

// Where an offer stands among the ratable offers of its shop. Only a tower or
// combined shop list ranks its offers, and there an unratable field stands
// outside the ranking; a single rating and a build-mode list rank nothing.
// The record's JSON writes the three as no key, null and the place; a row
// marks only the first place.
struct RelativerRang {
  enum class Stand : std::uint8_t { ungereiht, ausser_wertung, platz };
  Stand stand = Stand::ungereiht;
  int nummer = 0;  // the place from 1; only with Stand::platz

  static constexpr RelativerRang auf_platz(int platz) { return {Stand::platz, platz}; }
  static constexpr RelativerRang ausser_wertung() { return {Stand::ausser_wertung, 0}; }
  constexpr std::optional<int> platz() const {
    return stand == Stand::platz ? std::optional<int>(nummer) : std::nullopt;
  }
  constexpr bool bestes() const { return stand == Stand::platz && nummer == 1; }
  bool operator==(const RelativerRang&) const = default;
};

// The tower pack an offer strengthens. Only the tower and the combined modes
// look for one, and there "none" is an answer of its own; the other modes never
// ask. The record's JSON writes the three as no key, null and the pack's name.
struct SynergiePack {
  enum class Stand : std::uint8_t { ungesucht, keins, pack };
  Stand stand = Stand::ungesucht;
  std::string name;  // only with Stand::pack

  static SynergiePack gefunden(std::string pack) { return {Stand::pack, std::move(pack)}; }
  static SynergiePack keins() { return {Stand::keins, {}}; }
  // The answer of a search: the pack, or none.
  static SynergiePack gesucht(const std::optional<std::string>& pack) { return pack ? gefunden(*pack) : keins(); }
  std::optional<std::string> pack() const { return stand == Stand::pack ? std::optional(name) : std::nullopt; }
  bool operator==(const SynergiePack&) const = default;
};

// The rating of one offer. Optional fields are present only in the modes that set them.
struct ItemBewertung {
  std::optional<std::string> slug;
  std::string name;
  std::string name_de;
  std::optional<std::string> pack;
  std::optional<std::string> pack_de;
  std::optional<std::string> rarity;
  std::optional<std::string> pack_quelle;
  std::optional<std::string> rarity_quelle;
  bool nur_bild = false;
  bool bewertbar = false;
  std::string verdict = "skip";
  int score = 0;
  double score_raw = 0.0;
  std::string reason;
  std::string build;
  // Tower mode ("adaptive") and combined ("combined").
  std::optional<std::string> mode;
  std::optional<std::string> archetype;
  SynergiePack synergy_pack;
  std::optional<int> synergy_count;
  std::optional<std::vector<std::pair<std::string, double>>> components;
  std::optional<std::string> reason_build;
  std::optional<std::string> reason_rovaz;
  std::optional<int> adaptive_score;
  std::optional<std::string> adaptive_verdict;
  // Shop lists.
  std::optional<int> slot;
  std::optional<int> rank;
  RelativerRang relative_rank;
  std::optional<std::string> relative_note;
  std::optional<double> relative_margin;
  std::optional<bool> recommended;
  std::optional<std::string> reason_base;
  // Set by the recognition cycle on frozen fields.
  std::optional<bool> eingefroren;

  const VerdictFarbe& color() const { return VERDICT_COLORS(verdict); }
};
Json to_json(const ItemBewertung& b);

using Zaehlung = std::vector<std::pair<std::string, int>>;  // name to count, in the order first met

struct Thema {
  std::string pack;
  std::string pack_de;
  int count = 0;
  double share = 0.0;
  bool dominant = false;
};

struct PaketFaehigkeit {
  std::string slug;
  std::string name_de;
  int copies = 0;
  std::string boosts;
  std::string boosts_de;
  int own_count = 0;
  std::string ability;
};

struct BuildTreffer {
  std::string slug;
  std::string name;
  int overlap = 0;
  std::vector<std::string> overlap_items;
  std::vector<std::string> overlap_names;
  int core_overlap = 0;
  int pack_overlap = 0;
  double match_score = 0.0;
};

struct TurmAnalyse {
  std::vector<std::string> owned;
  std::vector<std::string> unknown;
  int count = 0;
  Zaehlung duplicates;
  Zaehlung packs;
  Zaehlung packs_all;
  int ohne_paket = 0;
  int wildcards = 0;
  std::vector<Thema> themes;
  Zaehlung damage_types;
  std::vector<PaketFaehigkeit> abilities;
  Zaehlung ability_packs;
  std::string archetype;
  std::vector<BuildTreffer> matching_builds;
};
Json to_json(const TurmAnalyse& a);

inline constexpr const char* HERKUNFT_META = "meta";
inline constexpr const char* HERKUNFT_EIGEN = "eigen";

struct BuildUebersicht {
  std::string slug;
  std::string name;
  int item_count = 0;
  int core_count = 0;
  int flex_count = 0;
  std::vector<std::string> packs;
  std::vector<std::string> packs_de;
  std::string description;
  std::string herkunft;
  // Own builds: the origin fields their record has (gruppe, archetyp, quelle_ids, ...), in that order.
  Json extra = Json::object();
};
Json to_json(const BuildUebersicht& b);

// A build template of builds.json, or an own build in the same form.
struct MetaBuild {
  std::string slug;  // the list key (own builds: with -2, -3 ... where it collided)
  std::string name;  // as stored; may be empty
  std::string description;
  // The slugs each list names (metabuilds::slugs: blank texts and other values left out).
  std::vector<std::string> items;
  std::vector<std::string> core;
  std::vector<std::string> flex;
  Json roh;  // the whole record (tier, url, origin fields of own builds)
  const std::string& anzeigename() const { return name.empty() ? slug : name; }
};

// What of a build's items the item list lacks: its display name, its distinct items
// and those of them that no item of the list carries (they can never be offered).
struct Itemluecke {
  std::string name;
  std::size_t gesamt = 0;
  std::vector<std::string> fehlen;
};

// A build argument that resolves to no build.
class UnbekannterBuild : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// An item argument: an item slug (an item record stands for its slug) or nothing for an empty field.
using Feld = std::optional<std::string>;

// ---------------------------------------------------------------- the engine

class BuildAdvisor {
 public:
  struct Tabellen;  // one published set: items, meta builds, own builds and their indexes
  struct Daten;     // items and meta builds, shared by every set until the next reload
  struct AdaptivIndex;

  // Loads everything; throws std::runtime_error when items.json or builds.json can't be used.
  explicit BuildAdvisor(fs::path data_dir, bool mit_eigenen = true);
  ~BuildAdvisor();

  void reload();
  // Re-reads only the own builds; returns how many the engine now has.
  int eigene_neu_laden();

  const fs::path& data_dir() const { return data_dir_; }
  bool mit_eigenen() const { return mit_eigenen_; }
  std::shared_ptr<const itemliste::Itemliste> items() const;
  // Meta builds only, in file order.
  std::shared_ptr<const std::vector<MetaBuild>> builds() const;
  // Own builds under their list keys, herkunft "eigen".
  std::shared_ptr<const std::vector<MetaBuild>> eigene() const;
  std::optional<std::string> eigene_fehler() const;
  // The tower-mode index in use (built on first use; kept by eigene_neu_laden, renewed by reload).
  const AdaptivIndex* adaptive_index() const;

  std::vector<BuildUebersicht> list_builds(const std::optional<std::string>& herkunft = std::nullopt) const;
  std::vector<BuildUebersicht> list_eigene() const;
  std::optional<std::string> herkunft_von(std::string_view name_or_slug) const;
  std::optional<std::string> build_slug_for(std::string_view name_or_slug) const;
  Zaehlung build_packs(std::string_view build_slug) const;
  // The items of the build (by slug or name) that the item list lacks; nothing for an unknown build.
  std::optional<Itemluecke> itemluecke(std::string_view name_or_slug) const;

  // Build mode.
  ItemBewertung rate(const Feld& item_slug, std::string_view build_slug,
                     const std::vector<std::string>& owned_items = {},
                     const std::optional<Beobachtung>& beobachtet = std::nullopt) const;
  std::vector<ItemBewertung> rate_shop(const std::vector<Feld>& item_slugs, std::string_view build_slug,
                                       const std::vector<std::string>& owned_items = {},
                                       const Beobachtungen& beobachtet = {}) const;
  std::optional<ItemBewertung> best_pick(const std::vector<Feld>& item_slugs, std::string_view build_slug,
                                         const std::vector<std::string>& owned_items = {},
                                         const Beobachtungen& beobachtet = {}) const;

  // The tower.
  TurmAnalyse analyze_rovaz(const std::vector<Feld>& owned_slugs) const;

  // Tower mode, alone or combined with a build (nothing or an unknown build: the tower alone).
  ItemBewertung rate_adaptive(const Feld& item_slug, const std::vector<Feld>& owned_slugs,
                              const TurmAnalyse* analysis = nullptr,
                              const std::optional<Beobachtung>& beobachtet = std::nullopt) const;
  std::vector<ItemBewertung> rate_shop_adaptive(const std::vector<Feld>& shop_slugs,
                                                const std::vector<Feld>& owned_slugs,
                                                const std::optional<std::string>& build_slug = std::nullopt,
                                                const Beobachtungen& beobachtet = {}) const;
  std::optional<ItemBewertung> best_pick_adaptive(const std::vector<Feld>& shop_slugs,
                                                  const std::vector<Feld>& owned_slugs,
                                                  const std::optional<std::string>& build_slug = std::nullopt,
                                                  const Beobachtungen& beobachtet = {}) const;

 private:
  std::shared_ptr<const Tabellen> stand() const;
  void veroeffentlichen(std::shared_ptr<const Tabellen> neu);

  fs::path data_dir_;
  bool mit_eigenen_;
  std::mutex laden_mutex_;  // one reload at a time; ratings never take it
  mutable std::mutex stand_mutex_;
  std::shared_ptr<const Tabellen> stand_;
};

}  // namespace qv::scoring
