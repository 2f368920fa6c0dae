/*
 * Loads the item list, the build templates and the player's own builds into lookup tables, and
 * holds the helpers that split pack fields, merge image readings into item records and write
 * results as JSON. daten_laden reads items and meta builds into a Daten; tabellen_bauen adds the
 * own builds and the indexes by slug and name, whose entries point into those two sets. A finished
 * set goes live through veroeffentlichen, and queries fetch it with stand(). Because Daten is
 * shared between sets, own builds can be read again without touching the items or the tower-mode
 * index.
 */
#include "evaluation/scoring.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring_intern.hpp"
#include "foundation/helfer.hpp"
#include "foundation/metabuilds.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/textvergleich.hpp"

namespace qv::scoring {
using namespace intern;

// ---------------------------------------------------------------- pack helpers

std::vector<std::string> split_packs(std::string_view pack_field) {
  auto teile = itemliste::packs_teilen(pack_field);
  // Sorting has to come first, since std::unique drops only neighbouring repeats: Storm, Flame,
  // Storm becomes Flame, Storm, Storm and then Flame, Storm.
  std::sort(teile.begin(), teile.end());
  teile.erase(std::unique(teile.begin(), teile.end()), teile.end());
  return teile;
}

std::vector<std::string> themed_packs(std::string_view pack_field) {
  auto teile = split_packs(pack_field);
  std::erase_if(teile, [](const std::string& p) { return p.empty() || p == NEUTRAL_PACK; });
  return teile;
}

std::string pack_label(std::string_view pack) {
  // The comparison is exact, so "Flame" gives "Flamme" while "flame" matches no entry and comes
  // back as it is.
  for (const auto& [en, de] : PACK_DE)
    if (pack == en) return de;
  return std::string(pack);
}

std::string pack_beschriftung(std::string_view pack_field) {
  const auto packs = split_packs(pack_field);
  return packs.empty() ? PACK_UNBEKANNT_DE : deutsche_packs(packs);
}

std::vector<std::string> packs_named_in(std::string_view text) {
  std::vector<std::string> aus;
  if (text.empty()) return aus;
  // Text and pack names are both lowered before the comparison, which is what makes the search
  // ignore case. The result is sorted and free of repeats because ALL_PACKS is walked once in its
  // own order, not in the order of the text.
  const std::string klein = helfer::klein_unicode(text);
  for (const char* pack : ALL_PACKS)
    if (als_wort(klein, helfer::klein_unicode(pack))) aus.emplace_back(pack);
  return aus;
}

Zusammenfuehrung zusammenfuehren(const ItemDatensatz* item, const std::optional<Beobachtung>& beobachtet) {
  Zusammenfuehrung z;
  z.original = item;
  // Stands in for a missing record so that the code below needs no null checks. z.original stays
  // null in that case, so datensatz() returns null unless the image fills something in.
  static const ItemDatensatz leer{};
  const ItemDatensatz& r = item ? *item : leer;
  // Decided once from the list record, before anything is filled in: a field that is only blanks
  // counts as empty and may take the image value, a filled one blocks it.
  const bool hat[2] = {!helfer::getrimmt(r.pack).empty(), !helfer::getrimmt(r.rarity).empty()};
  const char* namen[2] = {"pack", "rarity"};
  for (int i = 0; i < 2; ++i)
    if (hat[i]) z.quellen.emplace_back(namen[i], QUELLE_DATEN);
  if (!beobachtet) return z;
  const std::optional<std::string>* werte[2] = {&beobachtet->pack, &beobachtet->rarity};
  for (int i = 0; i < 2; ++i) {
    if (hat[i] || !*werte[i]) continue;
    std::string wert(helfer::getrimmt(**werte[i]));
    if (wert.empty()) continue;
    // The copy is made at the first value that is really filled in, so an observation that adds
    // nothing leaves datensatz() pointing at the original record. When both fields are filled, the
    // second goes into the same copy.
    if (!z.kopie) z.kopie = r;
    // The raw record is kept in step with the typed field, but only where it is a JSON object that
    // can take a key.
    if (z.kopie->roh.is_object()) z.kopie->roh[namen[i]] = wert;
    (i == 0 ? z.kopie->pack : z.kopie->rarity) = std::move(wert);
    z.quellen.emplace_back(namen[i], QUELLE_BILD);
  }
  return z;
}

std::string bild_notiz(const Quellen& quellen) {
  bool pack = false, rarity = false;
  for (const auto& [feld, quelle] : quellen) {
    // Values from the item list need no note, so a record whose pack is from the list and whose
    // rarity is from the image gets only the rarity sentence.
    if (quelle != QUELLE_BILD) continue;
    (feld == "pack" ? pack : rarity) = true;
  }
  if (pack && rarity) return "Paket und Seltenheit aus dem Bild gelesen";
  if (pack) return "Paket aus der Beschriftung im Spiel gelesen";
  if (rarity) return "Seltenheit aus der Preisfarbe gelesen";
  return "";
}

std::string herkunft_notiz(const Quellen& quellen, bool nur_bild) {
  if (!nur_bild) return bild_notiz(quellen);
  bool pack = false, rarity = false;
  // The source of an entry is not looked at here: without a list record there are no list values,
  // so a field being named at all means that the image supplied it.
  for (const auto& [feld, quelle] : quellen) (feld == "pack" ? pack : rarity) = true;
  const char* was = pack && rarity ? "Paket und Seltenheit"
                    : pack         ? "Paket"
                    : rarity       ? "Seltenheit"
                                   : "dem, was im Bild steht";
  return fmt::format(
      "Kein Datensatz zu diesem Gegenstand - bewertet allein nach {} aus dem Bild, ohne seine Faehigkeit", was);
}

// ---------------------------------------------------------------- records

const VerdictFarbe& VERDICT_COLORS(std::string_view verdict) {
  // The triple is in blue, green, red order, the reverse of the hex text: #22c55e is red 34, green
  // 197, blue 94 and is stored as 94, 197, 34. The entries are static, so the returned reference
  // stays valid after the call.
  static const VerdictFarbe core{{94, 197, 34}, "#22c55e", "NIMM"};
  static const VerdictFarbe good{{8, 179, 234}, "#eab308", "GUT"};
  static const VerdictFarbe situ{{22, 115, 249}, "#f97316", "OK"};
  static const VerdictFarbe skip{{105, 85, 71}, "#475569", "-"};
  if (verdict == "core") return core;
  if (verdict == "good") return good;
  if (verdict == "situational") return situ;
  // Any other text, the empty one included, gets the colour of "skip".
  return skip;
}

namespace {


// Turns the list of pairs into one object keyed by name. A name that occurred twice would keep
// only its last count, so callers pass counts already summed up per name.
Json zaehlung_json(const Zaehlung& z) {
  Json o = Json::object();
  for (const auto& [k, v] : z) o[k] = v;
  return o;
}

}  // namespace

// The keys up to "color" are written for every rating, whatever the mode. The fields after it get
// a key only when they are set, so a reader can tell "not asked in this mode" from a value of zero
// or false.
Json to_json(const ItemBewertung& b) {
  Json j = Json::object();
  j["slug"] = helfer::als_json(b.slug);
  j["name"] = b.name;
  j["name_de"] = b.name_de;
  j["pack"] = helfer::als_json(b.pack);
  j["pack_de"] = helfer::als_json(b.pack_de);
  j["rarity"] = helfer::als_json(b.rarity);
  j["pack_quelle"] = helfer::als_json(b.pack_quelle);
  j["rarity_quelle"] = helfer::als_json(b.rarity_quelle);
  j["nur_bild"] = b.nur_bild;
  j["bewertbar"] = b.bewertbar;
  j["verdict"] = b.verdict;
  j["score"] = b.score;
  j["score_raw"] = b.score_raw;
  j["reason"] = b.reason;
  j["build"] = b.build;
  // The colour is not stored in the rating but derived from the verdict at this moment, so the two
  // cannot disagree in the output.
  const auto& f = b.color();
  j["color"] = {{"bgr", f.bgr}, {"hex", f.hex}, {"label", f.label}};
  if (b.mode) j["mode"] = *b.mode;
  if (b.archetype) j["archetype"] = *b.archetype;
  if (b.reason_build) j["reason_build"] = *b.reason_build;
  if (b.reason_rovaz) j["reason_rovaz"] = *b.reason_rovaz;
  if (b.adaptive_score) j["adaptive_score"] = *b.adaptive_score;
  if (b.adaptive_verdict) j["adaptive_verdict"] = *b.adaptive_verdict;
  switch (b.synergy_pack.stand) {
    case SynergiePack::Stand::ungesucht:
      break;
    case SynergiePack::Stand::keins:
      j["synergy_pack"] = nullptr;
      break;
    case SynergiePack::Stand::pack:
      j["synergy_pack"] = b.synergy_pack.name;
      break;
  }
  if (b.synergy_count) j["synergy_count"] = *b.synergy_count;
  if (b.components) {
    Json c = Json::object();
    for (const auto& [k, v] : *b.components) c[k] = v;
    j["components"] = c;
  }
  if (b.slot) j["slot"] = *b.slot;
  if (b.rank) j["rank"] = *b.rank;
  switch (b.relative_rank.stand) {
    case RelativerRang::Stand::ungereiht:
      break;
    case RelativerRang::Stand::ausser_wertung:
      j["relative_rank"] = nullptr;
      break;
    case RelativerRang::Stand::platz:
      j["relative_rank"] = b.relative_rank.nummer;
      break;
  }
  if (b.relative_note) j["relative_note"] = *b.relative_note;
  if (b.relative_margin) j["relative_margin"] = *b.relative_margin;
  if (b.recommended) j["recommended"] = *b.recommended;
  if (b.reason_base) j["reason_base"] = *b.reason_base;
  if (b.eingefroren) j["eingefroren"] = *b.eingefroren;
  return j;
}

Json to_json(const TurmAnalyse& a) {
  Json j = Json::object();
  j["owned"] = a.owned;
  j["unknown"] = a.unknown;
  j["count"] = a.count;
  j["duplicates"] = zaehlung_json(a.duplicates);
  j["packs"] = zaehlung_json(a.packs);
  j["packs_all"] = zaehlung_json(a.packs_all);
  j["ohne_paket"] = a.ohne_paket;
  j["wildcards"] = a.wildcards;
  // The lists are set to an empty array before the loop, so that a tower without themes gives []
  // and not null. The same holds for "abilities" and "matching_builds" below.
  j["themes"] = Json::array();
  for (const auto& t : a.themes)
    j["themes"].push_back(
        {{"pack", t.pack}, {"pack_de", t.pack_de}, {"count", t.count}, {"share", t.share}, {"dominant", t.dominant}});
  j["damage_types"] = zaehlung_json(a.damage_types);
  j["abilities"] = Json::array();
  for (const auto& f : a.abilities)
    j["abilities"].push_back({{"slug", f.slug},
                              {"name_de", f.name_de},
                              {"copies", f.copies},
                              {"boosts", f.boosts},
                              {"boosts_de", f.boosts_de},
                              {"own_count", f.own_count},
                              {"ability", f.ability}});
  j["ability_packs"] = zaehlung_json(a.ability_packs);
  j["archetype"] = a.archetype;
  j["matching_builds"] = Json::array();
  for (const auto& m : a.matching_builds)
    j["matching_builds"].push_back({{"slug", m.slug},
                                    {"name", m.name},
                                    {"overlap", m.overlap},
                                    {"overlap_items", m.overlap_items},
                                    {"overlap_names", m.overlap_names},
                                    {"core_overlap", m.core_overlap},
                                    {"pack_overlap", m.pack_overlap},
                                    {"match_score", m.match_score}});
  return j;
}

Json to_json(const BuildUebersicht& b) {
  Json j = {{"slug", b.slug},           {"name", b.name},
            {"item_count", b.item_count}, {"core_count", b.core_count},
            {"flex_count", b.flex_count}, {"packs", b.packs},
            {"packs_de", b.packs_de},     {"description", b.description},
            {"herkunft", b.herkunft}};
  // The origin fields of an own build become top-level keys beside the others. They are written
  // last, so an extra field with the name of a fixed key would replace its value.
  for (const auto& [k, v] : b.extra.items()) j[k] = v;
  return j;
}

// ---------------------------------------------------------------- the engine's tables

namespace intern {

Sicht sicht_von(const ItemDatensatz& d) {
  Sicht s;
  // Only the address is kept, so the record must stay where it is for as long as the view is used.
  s.d = &d;
  s.packs = split_packs(d.pack);
  s.themed = themed_packs(d.pack);
  // Tested on the full pack list; "All" also remains in themed, so an item of that pack shows up
  // in both.
  s.wildcard = enthaelt(s.packs, WILDCARD_PACK);
  if (d.ability) {
    s.genannt = packs_named_in(*d.ability);
    s.ability_klein = helfer::klein_unicode(*d.ability);
  }
  s.rarity_klein = itemliste::rarity_klein(d);
  return s;
}

}  // namespace intern

const BuildAdvisor::AdaptivIndex& BuildAdvisor::Daten::adaptiv() const {
  // The first caller builds the index while others arriving at the same time wait for it. If
  // building throws, the flag stays open and the next call tries again; index is assigned only at
  // the end, so no half-filled one is ever seen.
  std::call_once(index_einmal, [this] {
    auto neu = std::make_unique<AdaptivIndex>();
    // Gives every pack an entry, so one that no ability text names reads as 0 instead of being
    // absent.
    for (const char* pack : ALL_PACKS) neu->pack_payoff[pack] = 0;
    for (const auto& [slug, s] : sichten)
      for (const auto& p : s.genannt) ++neu->pack_payoff[p];
    for (const auto& b : builds) {
      // Items and core are joined in a set so that a slug standing in both counts once per build.
      // An item found in three builds and in the core of one of them ends with m = 3 and k = 1.
      std::set<std::string> drin(b.items.begin(), b.items.end());
      drin.insert(b.core.begin(), b.core.end());
      for (const auto& slug : drin) {
        auto& [m, k] = neu->meta[slug];
        ++m;
        if (enthaelt(b.core, slug)) ++k;
      }
    }
    index = std::move(neu);
  });
  return *index;
}

namespace {

// How many of a build's items carry each themed pack (All counts as a pack here).
Zaehlung pack_counts_von(const BuildAdvisor::Daten& daten, const MetaBuild& b) {
  // Only the items list is counted, not core or flex, and a slug without a view adds nothing. An
  // item with two themed packs adds one to each, so the counts can sum to more than the number of
  // items.
  Zaehlung z;
  for (const auto& slug : b.items)
    if (const Sicht* s = daten.sicht(slug))
      for (const auto& p : s->themed) erhoehen(z, p);
  return z;
}

MetaBuild build_aus(const Json& b, const std::string& slug) {
  MetaBuild m;
  m.slug = slug;
  m.name = json_io::feldtext(b, "name");
  m.description = json_io::feldtext(b, "description");
  m.items = metabuilds::slugs(b, "items");
  m.core = metabuilds::slugs(b, "core");
  m.flex = metabuilds::slugs(b, "flex");
  m.roh = b;
  return m;
}

// An own build as its typed record reads it, under its key in the list.
MetaBuild build_aus(eigene_builds::EigenerBuild b, const std::string& key) {
  MetaBuild m;
  m.slug = key;
  m.name = std::move(b.name);
  // Read from the raw record before that record is moved into the result below; after the move
  // there would be nothing left to read.
  m.description = json_io::feldtext(b.roh, "description");
  m.items = std::move(b.items);
  m.core = std::move(b.kern);
  m.flex = std::move(b.flex);
  m.roh = std::move(b.roh);
  return m;
}

std::vector<MetaBuild> meta_builds_laden(const fs::path& datei) {
  const auto gelesen = metabuilds::lesen(datei);
  if (!gelesen) throw std::runtime_error(gelesen.error());
  const Json& liste = *gelesen;
  std::vector<MetaBuild> builds;
  // Remembers at which index a slug was first stored. Records with the slugs a, b, a give the list
  // a, b, where a has the content of the third record but keeps the first place.
  std::unordered_map<std::string, std::size_t> stelle;
  for (const auto& b : liste) {
    const std::string slug = json_io::feldtext(b, "slug");
    // A later record with the same slug replaces the earlier one in its place.
    if (auto it = stelle.find(slug); it != stelle.end())
      builds[it->second] = build_aus(b, slug);
    else {
      stelle[slug] = builds.size();
      builds.push_back(build_aus(b, slug));
    }
  }
  return builds;
}

std::shared_ptr<BuildAdvisor::Daten> daten_laden(const fs::path& data_dir) {
  // Unusable files end in a std::runtime_error before anything is returned, so a caller never
  // receives a partly loaded Daten.
  auto daten = std::make_shared<BuildAdvisor::Daten>();
  auto liste = itemliste::laden(data_dir / itemliste::DATEINAME);
  if (!liste) throw std::runtime_error(liste.error().text);
  // The list must reach its final home before the views are made, because each view stores the
  // address of its entry.
  daten->items = std::make_shared<const itemliste::Itemliste>(std::move(*liste));
  for (const auto& e : daten->items->eintraege()) daten->sichten.insert_or_assign(e.slug, sicht_von(e));
  daten->builds = meta_builds_laden(data_dir / "builds.json");
  // Runs after the views are complete, since the packs of an item are looked up there. pack_counts
  // has the same order as builds, and tabellen_bauen pairs the two by index.
  for (const auto& b : daten->builds) daten->pack_counts.push_back(pack_counts_von(*daten, b));
  return daten;
}

}  // namespace

// The slug is tried first, with exact case after trimming, so a build whose slug equals another
// build's name wins. Blank input finds nothing. The pointer leads into this set of tables and is
// valid only while the set is held.
const BuildAdvisor::Tabellen::Eintrag* BuildAdvisor::Tabellen::finde(std::string_view name_or_slug) const {
  const std::string key(helfer::getrimmt(name_or_slug));
  if (key.empty()) return nullptr;
  if (auto it = nach_slug.find(key); it != nach_slug.end()) return &alle[it->second];
  const auto name = slug_by_name.find(helfer::klein_unicode(key));
  if (name == slug_by_name.end()) return nullptr;
  // at() finds its entry because each slug in slug_by_name was taken from alle, and every build in
  // alle is also entered in nach_slug.
  return &alle[nach_slug.at(name->second)];
}

const BuildAdvisor::Tabellen::Eintrag& BuildAdvisor::Tabellen::verlange(std::string_view name_or_slug) const {
  // For callers that cannot go on without a build. The error text lists the slugs of meta and own
  // builds alike, sorted, so the user can see what would have been accepted.
  if (const Eintrag* e = finde(name_or_slug)) return *e;
  std::vector<std::string> bekannt;
  for (const auto& e : alle) bekannt.push_back(e.build->slug);
  std::sort(bekannt.begin(), bekannt.end());
  throw UnbekannterBuild(fmt::format("Unbekannter Build '{}'. Bekannt: {}", name_or_slug, fmt::join(bekannt, ", ")));
}

namespace {

std::shared_ptr<const BuildAdvisor::Tabellen> tabellen_bauen(std::shared_ptr<const BuildAdvisor::Daten> daten,
                                                            bool mit_eigenen, const fs::path& data_dir) {
  using Tabellen = BuildAdvisor::Tabellen;
  auto t = std::make_shared<Tabellen>();
  t->daten = daten;
  if (mit_eigenen) {
    std::vector<eigene_builds::EigenerBuild> gelesen;
    // Trouble with the own builds must not take the meta builds down with it: the message is kept
    // in eigene_fehler and the set is built without them.
    try {
      auto bestand = eigene_builds::alle_mit_grund(data_dir);
      gelesen = std::move(bestand.builds);
      t->eigene_fehler = std::move(bestand.fehler);
    } catch (const std::exception& e) {
      t->eigene_fehler = fmt::format("eigene Builds nicht geladen: {}", e.what());
    }
    // Own builds must not hide a meta build, so their keys are made unique against the meta slugs
    // and against each other. With a meta build "frost", an own "frost" becomes "frost-2" and a
    // second own "frost" becomes "frost-3". An own build with an empty slug is left out.
    std::unordered_set<std::string> vergeben;
    for (const auto& b : daten->builds) vergeben.insert(b.slug);
    for (auto& b : gelesen) {
      if (b.slug.empty()) continue;
      std::string key = b.slug;
      for (int n = 2; vergeben.contains(key); ++n) key = fmt::format("{}-{}", b.slug, n);
      vergeben.insert(key);
      // The raw record gets the final key too, so that it names the same build as the typed
      // fields.
      b.roh["slug"] = key;
      b.roh["herkunft"] = HERKUNFT_EIGEN;
      t->eigene.push_back(build_aus(std::move(b), key));
    }
    for (const auto& b : t->eigene) t->eigene_packs.push_back(pack_counts_von(*daten, b));
  }
  // The entries of alle hold addresses of elements in the vectors, so eigene and eigene_packs must
  // be complete by now: a later push_back could move their elements and leave the entries
  // dangling. The meta entries point into daten, which t->daten keeps alive.
  for (std::size_t i = 0; i < daten->builds.size(); ++i)
    t->alle.push_back({&daten->builds[i], &daten->pack_counts[i], false});
  for (std::size_t i = 0; i < t->eigene.size(); ++i) t->alle.push_back({&t->eigene[i], &t->eigene_packs[i], true});
  for (std::size_t i = 0; i < t->alle.size(); ++i) t->nach_slug[t->alle[i].build->slug] = i;
  // Meta names first (a later one replaces an earlier one), own names only where still free.
  for (const auto& e : t->alle) {
    const std::string name = textvergleich::schluessel(e.build->anzeigename());
    if (!e.eigen)
      t->slug_by_name[name] = e.build->slug;
    else
      t->slug_by_name.try_emplace(name, e.build->slug);
  }
  return t;
}

}  // namespace

BuildAdvisor::BuildAdvisor(fs::path data_dir, bool mit_eigenen)
    : data_dir_(std::move(data_dir)), mit_eigenen_(mit_eigenen) {
  reload();
}

BuildAdvisor::BuildAdvisor(fs::path data_dir, bool mit_eigenen, std::shared_ptr<const Tabellen> stand)
    : data_dir_(std::move(data_dir)), mit_eigenen_(mit_eigenen), stand_(std::move(stand)) {}

BuildAdvisor::~BuildAdvisor() = default;

void BuildAdvisor::reload() {
  std::lock_guard lock(laden_mutex_);
  // The new set is finished before it is published. If loading throws, the previous set stays in
  // use unchanged.
  veroeffentlichen(tabellen_bauen(daten_laden(data_dir_), mit_eigenen_, data_dir_));
}

int BuildAdvisor::eigene_neu_laden() {
  // Two reloads at once must not publish own builds over the item tables the other just read.
  std::lock_guard lock(laden_mutex_);
  // Takes over the Daten of the current set, so views, pack counts and an index already built
  // carry on. If the own builds cannot be read, the new set is still published, with the message
  // in eigene_fehler.
  auto neu = tabellen_bauen(stand()->daten, mit_eigenen_, data_dir_);
  const int anzahl = static_cast<int>(neu->eigene.size());
  veroeffentlichen(std::move(neu));
  return anzahl;
}

std::shared_ptr<const BuildAdvisor> BuildAdvisor::mit_neuen_eigenen() const {
  // Nothing is published here, so this advisor keeps its own builds while the new one shares its
  // items and meta builds. The two can be reloaded independently afterwards.
  auto tabellen = tabellen_bauen(stand()->daten, mit_eigenen_, data_dir_);
  return std::shared_ptr<const BuildAdvisor>(new BuildAdvisor(data_dir_, mit_eigenen_, std::move(tabellen)));
}

std::shared_ptr<const BuildAdvisor::Tabellen> BuildAdvisor::stand() const {
  // The lock covers only the copying of the pointer. The caller then works on its own share of the
  // set without any lock, however long that takes.
  std::lock_guard lock(stand_mutex_);
  return stand_;
}

void BuildAdvisor::veroeffentlichen(std::shared_ptr<const Tabellen> neu) {
  std::lock_guard lock(stand_mutex_);
  // After the swap the parameter holds the old set. Parameters outlive the local lock, so
  // releasing what may be the last share does not happen while stand_mutex_ is held.
  stand_.swap(neu);
  // The old set dies outside the lock when its last reader lets go.
}

std::shared_ptr<const itemliste::Itemliste> BuildAdvisor::items() const { return stand()->daten->items; }

std::shared_ptr<const std::vector<MetaBuild>> BuildAdvisor::builds() const {
  auto t = stand();
  // The returned pointer shows the vector but shares ownership of the whole Daten, so the list
  // stays valid for its holder even when a reload replaces the set.
  return {t->daten, &t->daten->builds};
}

std::shared_ptr<const std::vector<MetaBuild>> BuildAdvisor::eigene() const {
  auto t = stand();
  // Here the ownership is that of the Tabellen, because the own builds live there and not in
  // Daten.
  return {t, &t->eigene};
}

std::optional<std::string> BuildAdvisor::eigene_fehler() const { return stand()->eigene_fehler; }

const BuildAdvisor::AdaptivIndex* BuildAdvisor::adaptive_index() const { return &stand()->daten->adaptiv(); }

// ---------------------------------------------------------------- build list and lookup

std::vector<BuildUebersicht> BuildAdvisor::list_builds(const std::optional<std::string>& herkunft) const {
  const auto t = stand();
  std::vector<BuildUebersicht> liste;
  // An unknown origin gives an empty list instead of an error.
  if (herkunft && *herkunft != HERKUNFT_META && *herkunft != HERKUNFT_EIGEN) return liste;
  static constexpr const char* EXTRA[] = {"gruppe",       "archetyp",  "quelle_ids", "quelle_anzahl",
                                          "quelle_siege", "quelle_tag_bestes", "kern_belegt",
                                          "kern_schwelle", "erstellt", "geaendert", "notiz"};
  for (const auto& e : t->alle) {
    // With "eigen" the left side is true and meta entries are skipped; with "meta" it is false and
    // own entries are skipped. Without a filter both pass.
    if (herkunft && (*herkunft == HERKUNFT_EIGEN) != e.eigen) continue;
    const MetaBuild& b = *e.build;
    BuildUebersicht u;
    u.slug = b.slug;
    u.name = b.anzeigename();
    u.item_count = static_cast<int>(b.items.size());
    u.core_count = static_cast<int>(b.core.size());
    u.flex_count = static_cast<int>(b.flex.size());
    // A pack is listed only when at least two items carry it, the most frequent first; the stable
    // sort leaves ties in the order they were first met. Flame 3, Frost 1, Storm 3, Holy 5 gives
    // Holy, Flame, Storm.
    Zaehlung packs;
    for (const auto& pc : *e.packs)
      if (pc.second >= 2) packs.push_back(pc);
    std::stable_sort(packs.begin(), packs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [p, n] : packs) {
      u.packs.push_back(p);
      u.packs_de.push_back(pack_label(p));
    }
    u.description = b.description;
    u.herkunft = e.eigen ? HERKUNFT_EIGEN : HERKUNFT_META;
    if (e.eigen)
      for (const char* feld : EXTRA)
        if (b.roh.contains(feld)) u.extra[feld] = b.roh[feld];
    liste.push_back(std::move(u));
  }
  // Meta builds come before own ones, and within each group the names are ordered without regard
  // to case. Builds with equal names keep their table order.
  std::stable_sort(liste.begin(), liste.end(), [](const BuildUebersicht& a, const BuildUebersicht& b) {
    const bool ea = a.herkunft == HERKUNFT_EIGEN, eb = b.herkunft == HERKUNFT_EIGEN;
    if (ea != eb) return !ea;
    return helfer::klein_unicode(a.name) < helfer::klein_unicode(b.name);
  });
  return liste;
}

std::vector<BuildUebersicht> BuildAdvisor::list_eigene() const { return list_builds(std::string(HERKUNFT_EIGEN)); }

std::optional<std::string> BuildAdvisor::build_slug_for(std::string_view name_or_slug) const {
  const auto* e = stand()->finde(name_or_slug);
  if (!e) return std::nullopt;
  return e->build->slug;
}

std::optional<std::string> BuildAdvisor::herkunft_von(std::string_view name_or_slug) const {
  const auto* e = stand()->finde(name_or_slug);
  if (!e) return std::nullopt;
  return e->eigen ? HERKUNFT_EIGEN : HERKUNFT_META;
}

Zaehlung BuildAdvisor::build_packs(std::string_view build_slug) const {
  const auto t = stand();
  // Returns a copy of the counts while t still holds the set. An unknown build throws
  // UnbekannterBuild, unlike the lookups that answer with nothing.
  return *t->verlange(build_slug).packs;
}

std::optional<Itemluecke> BuildAdvisor::itemluecke(std::string_view name_or_slug) const {
  const auto t = stand();
  const auto* e = t->finde(name_or_slug);
  if (!e) return std::nullopt;
  Itemluecke l{e->build->anzeigename()};
  std::set<std::string> gesehen;
  for (const auto& slug : e->build->items) {
    // Blank slugs and repeats are passed over before counting, so gesamt and fehlen both refer to
    // distinct items. Items a, a, b with b absent from the item list give gesamt 2 and fehlen
    // holding b.
    if (slug.empty() || !gesehen.insert(slug).second) continue;
    ++l.gesamt;
    if (!t->daten->items->nach_slug(slug)) l.fehlen.push_back(slug);
  }
  return l;
}

}  // namespace qv::scoring
