/*
 * Turns the item slugs of a tower into a name, then sums up archived runs under those names. Slugs
 * are looked up in the item list for their packs and compared with the sets built from the meta
 * builds at construction; classify joins both into one result. Grouping, the tally of one group
 * and the group name of a single run go through classify, so their names agree. The item tally
 * bypasses it and counts slugs of decided runs. After construction the methods only read the
 * shared item list and the meta tables. The to_json functions turn the results into JSON.
 */
#include "evaluation/build_identity.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/metabuilds.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/pywerte.hpp"

namespace qv::build_identity {
namespace {

using helfer::getrimmt;

// Exact, case-sensitive match on the English column. The view returned points into the constant
// table, so it outlives the call.
std::optional<std::string_view> deutsch(std::string_view englisch) {
  for (const auto& [en, de] : PACK_DE)
    if (en == englisch) return de;
  return std::nullopt;
}

bool ist_filler(std::string_view pack) { return std::find(FILLER.begin(), FILLER.end(), pack) != FILLER.end(); }

// insert reports whether the slug was new, so the first occurrence sets the position: {"b", "",
// "a", "b"} gives {"b", "a"}.
std::vector<std::string> eindeutig_in_ordnung(const std::vector<std::string>& liste) {
  std::vector<std::string> aus;
  std::unordered_set<std::string> gesehen;
  for (const auto& s : liste)
    if (!s.empty() && gesehen.insert(s).second) aus.push_back(s);
  return aus;
}

// A missing day counts as 0 in the tallies.
double tag_von(const history_archive::Archivlauf& run) { return run.ganzer_tag().value_or(0); }

// No decided run means no rate, which differs from a rate of 0. Otherwise rounded to 3 decimals: 2
// wins of 3 give 0.667.
std::optional<double> quote(int siege, int gewertet) {
  if (gewertet == 0) return std::nullopt;
  return pywerte::runden(static_cast<double>(siege) / gewertet, 3);
}

// Whole figures as JSON integers, like the archive's own days.
Json zahl(double d) {
  // Comparing the integer with the original double keeps fractions: 12.0 is written as 12, 12.5
  // stays 12.5.
  if (const auto n = ganzzahl::aus<long long>(d); n && static_cast<double>(*n) == d) return *n;
  return d;
}


}  // namespace

// The whole text is tried first, then its parts: "Moon and Frost" has no row, splits into Frost
// and Moon, and becomes "Frost + Mond". A part without a row keeps its own spelling.
std::string pack_de(std::string_view pack) {
  if (pack.empty()) return "Neutral";
  if (const auto de = deutsch(pack)) return std::string(*de);
  const auto teile = split_packs(pack);
  if (teile.size() < 2) return std::string(pack);
  std::string aus;
  for (const auto& t : teile) {
    const auto de = deutsch(t);
    aus += (aus.empty() ? "" : " + ") + (de ? std::string(*de) : t);
  }
  return aus;
}

std::vector<std::string> split_packs(std::string_view pack) {
  std::string text(pack);
  // " and " carries its spaces, so letters inside a word such as "Sand" don't split it. Each
  // separator becomes a comma, which leaves one kind of cut for the loop below.
  for (const std::string_view trenner : {std::string_view(" and "), std::string_view("/"), std::string_view("&")}) {
    for (std::size_t pos = 0; (pos = text.find(trenner, pos)) != std::string::npos; ++pos)
      text.replace(pos, trenner.size(), ",");
  }
  // The set both sorts and drops repeats, so "Moon/Frost" and "Frost & Moon" give the same list.
  std::set<std::string> teile;
  std::size_t anfang = 0;
  for (;;) {
    const auto komma = text.find(',', anfang);
    // Without a further comma the length is far larger than the rest, and substr clamps it to the
    // end of the text. After a trailing comma anfang equals the text's size, which substr still
    // accepts and answers with an empty piece.
    const auto stueck = getrimmt(std::string_view(text).substr(anfang, komma - anfang));
    if (!stueck.empty()) teile.emplace(stueck);
    if (komma == std::string::npos) break;
    anfang = komma + 1;
  }
  return {teile.begin(), teile.end()};
}

std::vector<std::string> eindeutige_slugs(const std::vector<std::string>& slugs) { return eindeutig_in_ordnung(slugs); }

std::string key_for(const std::vector<std::string>& slugs) {
  std::vector<std::string> sortiert;
  for (const auto& s : slugs)
    if (!s.empty()) sortiert.push_back(s);
  if (sortiert.empty()) return "";
  // Sorting makes the key independent of slot order: {"b", "a", "a"} is hashed as "a|a|b".
  // Changing the order, the separator or the cut below changes the keys of existing towers.
  std::sort(sortiert.begin(), sortiert.end());
  std::string text;
  for (std::size_t i = 0; i < sortiert.size(); ++i) text += (i ? "|" : "") + sortiert[i];
  return pruefsummen::sha1_hex(text).substr(0, 12);
}

// Found by argument-dependent lookup when hits are assigned to a Json, as happens with meta_match
// and meta_best in the next function.
void to_json(Json& j, const MetaTreffer& t) {
  j = Json::object();
  j["slug"] = t.slug;
  j["name"] = t.name;
  j["overlap"] = t.overlap;
  j["coverage"] = t.coverage;
  j["core_hits"] = t.core_hits;
  j["jaccard"] = t.jaccard;
}

void to_json(Json& j, const Einordnung& e) {
  j = Json::object();
  j["name"] = e.name;
  j["quelle"] = e.quelle;
  j["archetype"] = e.archetype;
  j["archetype_en"] = e.archetype_en;
  j["archetype_count"] = e.archetype_count;
  // Starting from an object writes {} rather than null for a tower without packs. The names serve
  // as keys, so they must be distinct; classify merges equal ones.
  Json packs = Json::object();
  for (const auto& [p, n] : e.packs) packs[p] = n;
  j["packs"] = packs;
  j["items"] = e.items;
  j["meta_match"] = e.meta_match;
  j["meta_best"] = helfer::als_json(e.meta_best);
  j["key"] = e.key;
}

void to_json(Json& j, const BuildGruppe& g) {
  j = Json::object();
  j["name"] = g.name;
  j["quelle"] = g.quelle;
  j["archetype"] = g.archetype;
  j["anzahl"] = g.anzahl;
  j["siege"] = g.siege;
  j["niederlagen"] = g.niederlagen;
  j["siegquote"] = helfer::als_json(g.siegquote);
  j["tag_schnitt"] = g.tag_schnitt;
  j["tag_bestes"] = zahl(g.tag_bestes);
  // Pairs in an array keep the ranking by count, and a group without items gives [].
  Json items = Json::array();
  for (const auto& [s, n] : g.items) items.push_back(Json::array({s, n}));
  j["items"] = items;
}

void to_json(Json& j, const GruppenBilanz& b) {
  j = Json::object();
  j["gruppe"] = b.gruppe;
  j["anzahl"] = b.anzahl;
  j["siege"] = b.siege;
  j["niederlagen"] = b.niederlagen;
  j["sonstige"] = b.sonstige;
  j["gewertet"] = b.gewertet;
  j["siegquote"] = helfer::als_json(b.siegquote);
  j["quote"] = helfer::als_json(b.quote);
  j["quote_belegt"] = b.quote_belegt;
  j["tag_schnitt"] = b.tag_schnitt;
  j["tag_bestes"] = zahl(b.tag_bestes);
  j["tag_bestes_sieg"] = zahl(b.tag_bestes_sieg);
  Json runs = Json::array();
  // Writes the archived record itself. The tally holds bare pointers, so the runs must still be
  // alive when it is turned into JSON.
  for (const auto* run : b.runs) runs.push_back(run->satz);
  j["runs"] = std::move(runs);
}

void to_json(Json& j, const ItemBilanz& b) {
  j = Json::object();
  j["slug"] = b.slug;
  j["name"] = b.name;
  j["pack"] = b.pack;
  j["rarity"] = helfer::als_json(b.rarity);
  j["vorkommen"] = b.vorkommen;
  j["in_siegen"] = b.in_siegen;
  j["in_niederlagen"] = b.in_niederlagen;
  j["siegquote"] = b.siegquote;
}

namespace {
// Turns the loader's error value into an exception. It runs before the delegated constructor, so a
// failed load leaves no half-built object.
std::shared_ptr<const itemliste::Itemliste> streng_laden(const std::optional<fs::path>& data_dir) {
  auto liste = itemliste::laden((data_dir ? *data_dir : pfade::daten_dir()) / itemliste::DATEINAME);
  if (!liste) throw std::runtime_error(liste.error().text);
  return std::make_shared<const itemliste::Itemliste>(std::move(*liste));
}
}  // namespace

// data_dir is passed as a copy because both arguments use it and their evaluation order isn't
// fixed; a move could hand streng_laden an emptied path.
BuildIdentity::BuildIdentity(std::optional<fs::path> data_dir) : BuildIdentity(streng_laden(data_dir), data_dir) {}

// items must not be null: the lookups dereference it unchecked.
BuildIdentity::BuildIdentity(std::shared_ptr<const itemliste::Itemliste> items, std::optional<fs::path> data_dir)
    : items_(std::move(items)) {
  const fs::path datei = (data_dir ? *data_dir : pfade::daten_dir()) / metabuilds::DATEINAME;
  // Without usable meta builds towers are named by their packs only; a file that is there
  // and can't be used is named, never taken for one without builds.
  auto gelesen = metabuilds::lesen(datei);
  if (!gelesen) {
    std::error_code ec;
    // symlink_status doesn't follow links, so a link with a missing target still counts as a file
    // that is there. The error code keeps the query from throwing.
    if (fs::exists(fs::symlink_status(datei, ec))) builds_mangel_ = gelesen.error();
    return;
  }
  builds_ = std::move(*gelesen);
  // builds_ keeps the list as read, while meta_ takes just the entries that can be compared with a
  // tower.
  for (const auto& b : builds_) {
    if (!b.is_object()) continue;
    Meta m;
    m.slug = json_io::feldtext(b, "slug");
    m.name = json_io::feldtext(b, "name");
    // Repeats are removed here because the size of this list is the divisor of the coverage.
    m.items = eindeutig_in_ordnung(metabuilds::slugs(b, "items"));
    m.core = eindeutig_in_ordnung(metabuilds::slugs(b, "core"));
    // A build without items is left out, as classify would divide by zero for it.
    if (!m.items.empty()) meta_.push_back(std::move(m));
  }
}

// An item of two packs adds one to both, and a slug missing from the item list adds nothing. The
// result stands in order of first sight, unsorted; classify ranks it.
std::vector<std::pair<std::string, int>> BuildIdentity::packs_of(const std::vector<std::string>& slugs) const {
  std::vector<std::pair<std::string, int>> zaehlung;
  for (const auto& slug : slugs) {
    if (slug.empty()) continue;
    const auto* item = items_->nach_slug(slug);
    if (!item) continue;
    for (const auto& p : split_packs(item->pack)) {
      if (ist_filler(p)) continue;
      auto it = std::find_if(zaehlung.begin(), zaehlung.end(), [&](const auto& e) { return e.first == p; });
      if (it == zaehlung.end()) zaehlung.emplace_back(p, 1);
      else ++it->second;
    }
  }
  return zaehlung;
}

// Picks the strongest pack and ranks the meta builds separately, then chooses the name: a meta
// build that is close enough, else a pack with at least two items, else "Gemischt", or "Unbekannt"
// for a tower without slugs.
Einordnung BuildIdentity::classify(const std::vector<std::string>& slugs) const {
  Einordnung e;
  for (const auto& s : slugs)
    if (!s.empty()) e.items.push_back(s);
  // Distinct slugs for the comparison with meta builds, so a second copy of an item adds no
  // overlap. The pack count below does count copies.
  const std::unordered_set<std::string> turm(e.items.begin(), e.items.end());

  auto packs = packs_of(e.items);
  std::string top = "Neutral";
  int top_zahl = 0;
  // On equal counts the alphabetically first English name wins, whatever the slot order: Moon 2
  // and Frost 2 give Frost. The starting "Neutral" with 0 loses to the first counted pack.
  for (const auto& [p, n] : packs)
    if (n > top_zahl || (n == top_zahl && p < top)) top = p, top_zahl = n;

  std::vector<MetaTreffer> treffer;
  for (const auto& m : meta_) {
    MetaTreffer t{m.slug, m.name};
    for (const auto& s : m.items) t.overlap += turm.contains(s) ? 1 : 0;
    for (const auto& s : m.core) t.core_hits += turm.contains(s) ? 1 : 0;
    t.coverage = pywerte::runden(static_cast<double>(t.overlap) / static_cast<double>(m.items.size()), 3);
    // The shared items sit in both sizes and are taken off once: 5 distinct slugs in the tower, 6
    // in the build and 3 shared make a union of 8 and a jaccard of 0.375.
    const std::size_t vereinigung = turm.size() + m.items.size() - static_cast<std::size_t>(t.overlap);
    t.jaccard = turm.empty() ? 0.0 : pywerte::runden(static_cast<double>(t.overlap) / static_cast<double>(vereinigung), 3);
    treffer.push_back(std::move(t));
  }
  // Core hits outrank coverage, and full ties keep the order of builds.json. jaccard is reported
  // but plays no part in the ranking.
  std::stable_sort(treffer.begin(), treffer.end(), [](const MetaTreffer& a, const MetaTreffer& b) {
    if (a.core_hits != b.core_hits) return a.core_hits > b.core_hits;
    if (a.coverage != b.coverage) return a.coverage > b.coverage;
    return a.overlap > b.overlap;
  });
  if (treffer.size() > 3) treffer.resize(3);
  e.meta_match = treffer;
  if (!treffer.empty()) e.meta_best = treffer.front();

  // Only the front hit is tested. 2 of 6 items give 0.333 and miss the threshold, 3 of 8 give
  // 0.375 and pass.
  if (e.meta_best && e.meta_best->coverage >= META_SCHWELLE) {
    e.name = e.meta_best->name;
    e.quelle = "meta";
  } else if (top_zahl >= 2) {
    e.name = pack_de(top);
    e.quelle = "eigen";
  } else if (!e.items.empty()) {
    e.name = "Gemischt";
    e.quelle = "eigen";
  } else {
    e.name = "Unbekannt";
    e.quelle = "leer";
  }
  // One item is enough for the archetype, though the name needs two: a lone Moon item gives the
  // name "Gemischt" with the archetype "Mond".
  e.archetype = top_zahl > 0 ? pack_de(top) : "Gemischt";
  e.archetype_en = top_zahl > 0 ? top : "";
  e.archetype_count = top_zahl;

  // Same order as the choice of top above, so the strongest pack also leads the list.
  std::stable_sort(packs.begin(), packs.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  for (const auto& [p, n] : packs) {
    const std::string de = pack_de(p);
    // Distinct packs can share a display name if the item list spells one like another's German
    // name; their counts are added under one entry.
    auto it = std::find_if(e.packs.begin(), e.packs.end(), [&](const auto& x) { return x.first == de; });
    if (it == e.packs.end()) e.packs.emplace_back(de, n);
    else it->second += n;
  }
  e.key = key_for(e.items);
  return e;
}

std::string BuildIdentity::gruppe_von(const history_archive::Archivlauf& run) const {
  return classify(run.turm_slugs).name;
}

Einordnung BuildIdentity::gruppe_einordnen(std::string_view name) const {
  Einordnung e;
  e.name = std::string(name);
  // classify names a tower by a meta build before its packs.
  if (std::any_of(meta_.begin(), meta_.end(), [&](const Meta& m) { return m.name == name; })) {
    e.quelle = "meta";
    return e;
  }
  // Fillers are skipped because classify doesn't count them and so can't name a tower after one;
  // "Neutral" therefore ends without a quelle.
  for (const auto& [en, de] : PACK_DE)
    if (de == name && !ist_filler(en)) {
      e.quelle = "eigen", e.archetype = e.name, e.archetype_en = std::string(en);
      return e;
    }
  // Mirrors what classify returns for these two names, including the archetype "Gemischt" of an
  // empty tower.
  if (name == "Gemischt") e.quelle = "eigen", e.archetype = e.name;
  else if (name == "Unbekannt") e.quelle = "leer", e.archetype = "Gemischt";
  return e;
}

// One pass assigns runs to groups and adds up, a second derives rates and averages, and a final
// step sorts the groups and rewrites the runs' indices to match.
BuildIdentity::Gruppierung BuildIdentity::gruppieren(std::span<const history_archive::Archivlauf* const> runs) const {
  struct Sammlung {
    BuildGruppe g;
    double tag_summe = 0;
    std::vector<std::pair<std::string, int>> items;
  };
  std::vector<Sammlung> gruppen;
  std::vector<std::size_t> gruppe_je_lauf;
  std::unordered_map<std::string, std::size_t> nach_name;
  // Most runs repeat a tower already seen: each distinct tower is classified once.
  struct Turm {
    std::size_t gruppe = 0;
    std::vector<std::string> eindeutig;
  };
  std::unordered_map<std::string, Turm> nach_turm;
  gruppe_je_lauf.reserve(runs.size());
  std::string turm_schluessel;
  for (const auto* run : runs) {
    const auto& slugs = run->turm_slugs;
    turm_schluessel.clear();
    // The length prefix keeps different towers apart: {"ab", "c"} becomes "2:ab1:c" and {"a",
    // "bc"} becomes "1:a2:bc", where plain joining would give "abc" for both.
    for (const auto& slug : slugs) (turm_schluessel += std::to_string(slug.size())) += ':', turm_schluessel += slug;
    auto [bekannt, neuer_turm] = nach_turm.try_emplace(turm_schluessel);
    Turm& turm = bekannt->second;
    if (neuer_turm) {
      turm.eindeutig = eindeutig_in_ordnung(slugs);
      const Einordnung e = classify(slugs);
      // Different towers may share a name. The first one creates the group and sets its quelle and
      // archetype; later ones only join it.
      auto [it, neu] = nach_name.try_emplace(e.name, gruppen.size());
      if (neu) {
        Sammlung s;
        s.g.name = e.name;
        s.g.quelle = e.quelle;
        s.g.archetype = e.archetype;
        s.g.archetype_en = e.archetype_en;
        gruppen.push_back(std::move(s));
      }
      turm.gruppe = it->second;
    }
    gruppe_je_lauf.push_back(turm.gruppe);
    Sammlung& s = gruppen[turm.gruppe];
    ++s.g.anzahl;
    s.g.siege += run->sieg_streng();
    s.g.niederlagen += run->niederlage_streng();
    const double tag = tag_von(*run);
    s.tag_summe += tag;
    // The first run sets the value directly, so the initial 0 doesn't enter the maximum.
    s.g.tag_bestes = s.g.anzahl == 1 ? tag : std::max(s.g.tag_bestes, tag);
    // The distinct slugs are used so that the figure counts runs holding the item, not copies of
    // it.
    for (const auto& slug : turm.eindeutig) {
      auto item = std::find_if(s.items.begin(), s.items.end(), [&](const auto& x) { return x.first == slug; });
      if (item == s.items.end()) s.items.emplace_back(slug, 1);
      else ++item->second;
    }
  }
  for (auto& s : gruppen) {
    s.g.siegquote = quote(s.g.siege, s.g.siege + s.g.niederlagen);
    // A group is created for a run that is then counted at once, so anzahl is at least 1 here.
    s.g.tag_schnitt = pywerte::runden(s.tag_summe / s.g.anzahl, 1);
    std::stable_sort(s.items.begin(), s.items.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    s.g.items = std::move(s.items);
  }
  // Sorts indices instead of the groups, since gruppe_je_lauf still refers to the positions of
  // first appearance.
  std::vector<std::size_t> reihe(gruppen.size());
  for (std::size_t i = 0; i < reihe.size(); ++i) reihe[i] = i;
  std::stable_sort(reihe.begin(), reihe.end(), [&](std::size_t a, std::size_t b) {
    const BuildGruppe &x = gruppen[a].g, &y = gruppen[b].g;
    if (x.anzahl != y.anzahl) return x.anzahl > y.anzahl;
    // A group without a decided run ranks like one with a rate of 0; further ties keep the order
    // of first appearance.
    return x.siegquote.value_or(0) > y.siegquote.value_or(0);
  });
  Gruppierung aus;
  std::vector<std::size_t> platz(gruppen.size());
  for (std::size_t k = 0; k < reihe.size(); ++k) {
    // platz inverts reihe: with reihe {2, 0, 1}, old group 2 moves to 0, group 0 to 1 and group 1
    // to 2. The runs' indices are translated through it below.
    platz[reihe[k]] = k;
    aus.gruppen.push_back(std::move(gruppen[reihe[k]].g));
  }
  for (auto& g : gruppe_je_lauf) g = platz[g];
  aus.gruppe_je_lauf = std::move(gruppe_je_lauf);
  return aus;
}

// Classifies each record anew by its tower, so the name must be spelled exactly as gruppe_von
// gives it. An unknown name yields a tally of zeros.
GruppenBilanz BuildIdentity::bilanz_fuer(std::span<const history_archive::Archivlauf* const> runs,
                                         std::string_view gruppe) const {
  GruppenBilanz b;
  b.gruppe = std::string(gruppe);
  double tag_summe = 0;
  for (const auto* run : runs) {
    // A list entry that is no record at all belongs to no build.
    if (!run->satz.is_object() || gruppe_von(*run) != gruppe) continue;
    const double tag = tag_von(*run);
    b.runs.push_back(run);
    ++b.anzahl;
    tag_summe += tag;
    b.tag_bestes = b.anzahl == 1 ? tag : std::max(b.tag_bestes, tag);
    if (run->sieg_streng()) {
      // Must come before the increment: siege == 0 marks the first win, whose day is taken as it
      // is.
      b.tag_bestes_sieg = b.siege == 0 ? tag : std::max(b.tag_bestes_sieg, tag);
      ++b.siege;
    } else if (run->niederlage_streng()) {
      ++b.niederlagen;
    } else {
      ++b.sonstige;
    }
  }
  b.gewertet = b.siege + b.niederlagen;
  b.siegquote = quote(b.siege, b.gewertet);
  b.quote_belegt = b.gewertet >= QUOTE_MIN_BEOBACHTUNGEN;
  // Two wins and no loss give a siegquote of 1.0 but leave quote empty; a third decided run fills
  // it.
  if (b.quote_belegt) b.quote = b.siegquote;
  // Unlike in gruppieren, no run may have matched, so the division needs this guard.
  b.tag_schnitt = b.anzahl ? pywerte::runden(tag_summe / b.anzahl, 1) : 0.0;
  return b;
}

std::vector<ItemBilanz> BuildIdentity::item_bilanz(std::span<const history_archive::Archivlauf* const> runs,
                                                   int min_vorkommen) const {
  std::vector<ItemBilanz> liste;
  std::unordered_map<std::string, std::size_t> nach_slug;
  for (const auto* run : runs) {
    // Skipping undecided runs makes vorkommen the number of decided runs, on which the loss count
    // and the rate below rely.
    if (!run->sieg_streng() && !run->niederlage_streng()) continue;
    for (const auto& slug : eindeutig_in_ordnung(run->turm_slugs)) {
      auto [it, neu] = nach_slug.try_emplace(slug, liste.size());
      if (neu) liste.push_back(ItemBilanz{.slug = slug});
      // Taken after push_back, which may move the list's elements and would invalidate an earlier
      // reference.
      ItemBilanz& b = liste[it->second];
      ++b.vorkommen;
      b.in_siegen += run->sieg_streng();
    }
  }
  // Shifts the entries, so the indices in nach_slug no longer fit; the map isn't used after this
  // point.
  std::erase_if(liste, [&](const ItemBilanz& b) { return b.vorkommen < min_vorkommen; });
  for (auto& b : liste) {
    const auto* item = items_->nach_slug(b.slug);
    // Prefers the German name, then the other name, then the slug, which also serves for an item
    // missing from the list. Such an item gets the pack "Neutral" below.
    b.name = !item ? b.slug : !item->name_de.empty() ? item->name_de : !item->name.empty() ? item->name : b.slug;
    b.pack = pack_de(item ? std::string_view(item->pack) : std::string_view());
    if (item && !item->rarity.empty()) b.rarity = item->rarity;
    // 5 occurrences with 3 wins leave 2 losses and a rate of 0.6. Entries arise from a counted
    // run, so the divisor is at least 1.
    b.in_niederlagen = b.vorkommen - b.in_siegen;
    b.siegquote = pywerte::runden(static_cast<double>(b.in_siegen) / b.vorkommen, 3);
  }
  // Equal rates are ranked by the number of runs behind them, and remaining ties keep the order of
  // first appearance.
  std::stable_sort(liste.begin(), liste.end(), [](const ItemBilanz& a, const ItemBilanz& b) {
    if (a.siegquote != b.siegquote) return a.siegquote > b.siegquote;
    return a.vorkommen > b.vorkommen;
  });
  return liste;
}

}  // namespace qv::build_identity
