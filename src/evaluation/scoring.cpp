#include "evaluation/scoring.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "evaluation/eigene_builds.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"

namespace qv::scoring {
namespace {

// ---------------------------------------------------------------- constants of the ratings

constexpr std::pair<const char*, double> RARITY_POINTS[] = {{"legendary", 6.0}, {"forged", 6.0}, {"epic", 4.0},
                                                            {"special", 3.0},   {"rare", 2.0},   {"cursed", 1.0},
                                                            {"common", 0.0}};
constexpr std::pair<const char*, double> ADAPT_RARITY_BASE[] = {{"legendary", 20}, {"forged", 20}, {"epic", 16},
                                                                {"special", 14},   {"rare", 12},   {"cursed", 10},
                                                                {"common", 8}};
constexpr double ADAPT_RARITY_DEFAULT = 8;
constexpr double ADAPT_PACK_PTS[] = {0, 8, 22, 34, 40};
constexpr double ADAPT_PACK_PTS_MAX = 44;
constexpr double ADAPT_THEME_PTS[] = {6, 3};
constexpr double ADAPT_THEMED_PTS = 1.5;
constexpr double ADAPT_OWNED_ABILITY_PTS = 20, ADAPT_OWNED_ABILITY_STEP = 6, ADAPT_OWNED_ABILITY_MAX = 30;
constexpr double ADAPT_SELF_ABILITY_PTS[] = {3, 9, 16};
constexpr double ADAPT_SELF_ABILITY_MAX = 22;
constexpr double ADAPT_ABILITY_PTS = 2;
constexpr double ADAPT_DUPLICATE_PTS[] = {0, 3.0, 3.5};
constexpr double ADAPT_DUPLICATE_PTS_MAX = 3.0;
constexpr double ADAPT_META_PTS_MAX = 8;
constexpr double ADAPT_POTENTIAL_PTS_MAX = 4;
constexpr double COMBINED_LIFT_FACTOR = 0.45, COMBINED_LIFT_FLOOR = 20, COMBINED_TIEBREAK_FACTOR = 0.1;
constexpr double COMBINED_FLOOR_CORE = 62, COMBINED_FLOOR_GOOD = 42;
constexpr double CLEAR_LEAD_MARGIN = 12;
constexpr const char* NUM_DE[] = {"", "einem", "zwei", "drei", "vier", "fuenf", "sechs"};

struct Band {
  double tief, hoch;
};
constexpr Band BAND_CORE{90, 100}, BAND_GOOD{60, 85}, BAND_SITU{40, 60}, BAND_SKIP{0, 30};

constexpr const char* EIGENER_TURM = "eigener Turm";

double clamp(double wert, double tief, double hoch) { return std::max(tief, std::min(hoch, wert)); }

template <std::size_t N>
double tabelle(const std::pair<const char*, double> (&t)[N], const std::string& schluessel, double sonst) {
  for (const auto& [k, v] : t)
    if (schluessel == k) return v;
  return sonst;
}

std::string verdict_nach(double score, double core, double good, double situ) {
  if (score >= core) return "core";
  if (score >= good) return "good";
  if (score >= situ) return "situational";
  return "skip";
}

std::string verbunden(const std::vector<std::string>& teile, std::string_view trenner) {
  std::string aus;
  for (std::size_t i = 0; i < teile.size(); ++i) {
    if (i) aus += trenner;
    aus += teile[i];
  }
  return aus;
}

bool enthaelt(const std::vector<std::string>& liste, std::string_view wert) {
  return std::find(liste.begin(), liste.end(), wert) != liste.end();
}

int zaehlung(const Zaehlung& z, std::string_view name) {
  for (const auto& [k, v] : z)
    if (k == name) return v;
  return 0;
}

void erhoehen(Zaehlung& z, const std::string& name, int um = 1) {
  for (auto& [k, v] : z)
    if (k == name) {
      v += um;
      return;
    }
  z.emplace_back(name, um);
}

bool wortzeichen(UChar32 c) { return c == '_' || u_isalnum(c); }

// Whether `wort` stands in `text` as a whole word, without regard to case.
bool als_wort(std::string_view text_klein, std::string_view wort_klein) {
  if (wort_klein.empty()) return false;
  std::size_t pos = 0;
  while ((pos = text_klein.find(wort_klein, pos)) != std::string_view::npos) {
    const auto* s = reinterpret_cast<const uint8_t*>(text_klein.data());
    const auto laenge = static_cast<int32_t>(text_klein.size());
    bool grenze_vorn = true, grenze_hinten = true;
    if (pos > 0) {
      int32_t i = static_cast<int32_t>(pos);
      UChar32 c;
      U8_PREV(s, 0, i, c);
      grenze_vorn = !wortzeichen(c);
    }
    if (pos + wort_klein.size() < text_klein.size()) {
      int32_t i = static_cast<int32_t>(pos + wort_klein.size());
      UChar32 c;
      U8_NEXT(s, i, laenge, c);
      grenze_hinten = !wortzeichen(c);
    }
    if (grenze_vorn && grenze_hinten) return true;
    ++pos;
  }
  return false;
}

std::string deutsche_packs(const std::vector<std::string>& packs) {
  std::vector<std::string> namen;
  for (const auto& p : packs) namen.push_back(pack_label(p));
  std::sort(namen.begin(), namen.end());
  return verbunden(namen, ", ");
}

}  // namespace

// ---------------------------------------------------------------- pack helpers

std::vector<std::string> split_packs(std::string_view pack_field) {
  auto teile = itemliste::packs_teilen(pack_field);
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
  const std::string klein = textvergleich::klein(text);
  for (const char* pack : ALL_PACKS)
    if (als_wort(klein, textvergleich::klein(pack))) aus.emplace_back(pack);
  return aus;
}

Zusammenfuehrung zusammenfuehren(const ItemDatensatz* item, const std::optional<Beobachtung>& beobachtet) {
  Zusammenfuehrung z;
  z.original = item;
  static const ItemDatensatz leer{};
  const ItemDatensatz& r = item ? *item : leer;
  const bool hat[2] = {!textvergleich::getrimmt(r.pack).empty(), !textvergleich::getrimmt(r.rarity).empty()};
  const char* namen[2] = {"pack", "rarity"};
  for (int i = 0; i < 2; ++i)
    if (hat[i]) z.quellen.emplace_back(namen[i], QUELLE_DATEN);
  if (!beobachtet) return z;
  const std::optional<std::string>* werte[2] = {&beobachtet->pack, &beobachtet->rarity};
  for (int i = 0; i < 2; ++i) {
    if (hat[i] || !*werte[i]) continue;
    std::string wert = textvergleich::getrimmt(**werte[i]);
    if (wert.empty()) continue;
    if (!z.kopie) z.kopie = r;
    if (z.kopie->roh.is_object()) z.kopie->roh[namen[i]] = wert;
    (i == 0 ? z.kopie->pack : z.kopie->rarity) = std::move(wert);
    z.quellen.emplace_back(namen[i], QUELLE_BILD);
  }
  return z;
}

std::string bild_notiz(const Quellen& quellen) {
  bool pack = false, rarity = false;
  for (const auto& [feld, quelle] : quellen) {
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
  static const VerdictFarbe core{{94, 197, 34}, "#22c55e", "NIMM"};
  static const VerdictFarbe good{{8, 179, 234}, "#eab308", "GUT"};
  static const VerdictFarbe situ{{22, 115, 249}, "#f97316", "OK"};
  static const VerdictFarbe skip{{105, 85, 71}, "#475569", "-"};
  if (verdict == "core") return core;
  if (verdict == "good") return good;
  if (verdict == "situational") return situ;
  return skip;
}

namespace {

template <class T>
Json wert_oder_null(const std::optional<T>& w) {
  return w ? Json(*w) : Json(nullptr);
}

Json zaehlung_json(const Zaehlung& z) {
  Json o = Json::object();
  for (const auto& [k, v] : z) o[k] = v;
  return o;
}

}  // namespace

Json to_json(const ItemBewertung& b) {
  Json j = Json::object();
  j["slug"] = wert_oder_null(b.slug);
  j["name"] = b.name;
  j["name_de"] = b.name_de;
  j["pack"] = wert_oder_null(b.pack);
  j["pack_de"] = wert_oder_null(b.pack_de);
  j["rarity"] = wert_oder_null(b.rarity);
  j["pack_quelle"] = wert_oder_null(b.pack_quelle);
  j["rarity_quelle"] = wert_oder_null(b.rarity_quelle);
  j["nur_bild"] = b.nur_bild;
  j["bewertbar"] = b.bewertbar;
  j["verdict"] = b.verdict;
  j["score"] = b.score;
  j["score_raw"] = b.score_raw;
  j["reason"] = b.reason;
  j["build"] = b.build;
  const auto& f = b.color();
  j["color"] = {{"bgr", f.bgr}, {"hex", f.hex}, {"label", f.label}};
  if (b.mode) j["mode"] = *b.mode;
  if (b.archetype) j["archetype"] = *b.archetype;
  if (b.reason_build) j["reason_build"] = *b.reason_build;
  if (b.reason_rovaz) j["reason_rovaz"] = *b.reason_rovaz;
  if (b.adaptive_score) j["adaptive_score"] = *b.adaptive_score;
  if (b.adaptive_verdict) j["adaptive_verdict"] = *b.adaptive_verdict;
  if (b.synergy_pack) j["synergy_pack"] = wert_oder_null(*b.synergy_pack);
  if (b.synergy_count) j["synergy_count"] = *b.synergy_count;
  if (b.components) {
    Json c = Json::object();
    for (const auto& [k, v] : *b.components) c[k] = v;
    j["components"] = c;
  }
  if (b.slot) j["slot"] = *b.slot;
  if (b.rank) j["rank"] = *b.rank;
  if (b.relative_rank) j["relative_rank"] = wert_oder_null(*b.relative_rank);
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
  for (const auto& [k, v] : b.extra.items()) j[k] = v;
  return j;
}

// ---------------------------------------------------------------- the engine's tables

namespace {

// A record to rate with the facts every rating asks of it, derived once.
struct Sicht {
  const ItemDatensatz* d = nullptr;
  std::vector<std::string> packs;   // every pack of the field
  std::vector<std::string> themed;  // without the filler
  bool wildcard = false;
  std::vector<std::string> genannt;  // packs its ability names
  std::string ability_klein;
  std::string rarity_klein;
  const std::string& name_de() const { return d->name_de.empty() ? d->name : d->name_de; }
  bool hat_ability() const { return d->ability && !d->ability->empty(); }
};

Sicht sicht_von(const ItemDatensatz& d) {
  Sicht s;
  s.d = &d;
  s.packs = split_packs(d.pack);
  s.themed = themed_packs(d.pack);
  s.wildcard = enthaelt(s.packs, WILDCARD_PACK);
  if (d.ability) {
    s.genannt = packs_named_in(*d.ability);
    s.ability_klein = textvergleich::klein(*d.ability);
  }
  s.rarity_klein = textvergleich::klein(d.rarity);
  return s;
}

// What a field is rated with: a record of the item list (merged with the image) or an image-only record.
struct Grundlage {
  const Sicht* sicht = nullptr;
  std::shared_ptr<const ItemDatensatz> kopie;  // the merged or image-only record when one was made
  std::shared_ptr<const Sicht> eigene_sicht;
  Quellen quellen;
  bool nur_bild = false;
};

}  // namespace

struct BuildAdvisor::AdaptivIndex {
  std::map<std::string, int> pack_payoff;                      // pack -> items whose ability names it
  std::unordered_map<std::string, std::pair<int, int>> meta;  // slug -> (meta builds holding it, of them in core)
};

struct BuildAdvisor::Daten {
  std::shared_ptr<const itemliste::Itemliste> items;
  std::unordered_map<std::string, Sicht> sichten;
  std::vector<MetaBuild> builds;
  std::vector<Zaehlung> pack_counts;  // parallel to builds
  mutable std::once_flag index_einmal;
  mutable std::unique_ptr<AdaptivIndex> index;

  const Sicht* sicht(const std::string& slug) const {
    const auto it = sichten.find(slug);
    return it == sichten.end() ? nullptr : &it->second;
  }
  const AdaptivIndex& adaptiv() const;
};

struct BuildAdvisor::Tabellen {
  struct Eintrag {
    const MetaBuild* build;
    const Zaehlung* packs;
    bool eigen;
  };
  std::shared_ptr<const Daten> daten;
  std::vector<MetaBuild> eigene;
  std::vector<Zaehlung> eigene_packs;
  std::optional<std::string> eigene_fehler;
  std::vector<Eintrag> alle;  // meta builds in file order, then own builds
  std::unordered_map<std::string, std::size_t> nach_slug;
  std::unordered_map<std::string, std::string> slug_by_name;

  const Eintrag* finde(std::string_view name_or_slug) const;
  const Eintrag& verlange(std::string_view name_or_slug) const;
};

const BuildAdvisor::AdaptivIndex& BuildAdvisor::Daten::adaptiv() const {
  std::call_once(index_einmal, [this] {
    auto neu = std::make_unique<AdaptivIndex>();
    for (const char* pack : ALL_PACKS) neu->pack_payoff[pack] = 0;
    for (const auto& [slug, s] : sichten)
      for (const auto& p : s.genannt) ++neu->pack_payoff[p];
    for (const auto& b : builds) {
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
  Zaehlung z;
  for (const auto& slug : b.items)
    if (const Sicht* s = daten.sicht(slug))
      for (const auto& p : s->themed) erhoehen(z, p);
  return z;
}

std::vector<std::string> slugs_aus(const Json& b, const char* feld) {
  std::vector<std::string> aus;
  const auto it = b.find(feld);
  if (it == b.end() || !it->is_array()) return aus;
  for (const auto& s : *it)
    if (s.is_string()) aus.push_back(s.get<std::string>());
  return aus;
}

std::string text_aus(const Json& b, const char* feld) {
  const auto it = b.find(feld);
  return it != b.end() && it->is_string() ? it->get<std::string>() : std::string();
}

MetaBuild build_aus(const Json& b, const std::string& slug) {
  MetaBuild m;
  m.slug = slug;
  m.name = text_aus(b, "name");
  m.description = text_aus(b, "description");
  m.items = slugs_aus(b, "items");
  m.core = slugs_aus(b, "core");
  m.flex = slugs_aus(b, "flex");
  m.roh = b;
  return m;
}

std::vector<MetaBuild> meta_builds_laden(const fs::path& datei) {
  const auto text = speicher::lesen(datei);
  if (!text) throw std::runtime_error(fmt::format("builds.json nicht lesbar: {}", datei.string()));
  Json liste;
  try {
    liste = json_io::parse_begrenzt(json_io::utf8_bereinigt(*text));
  } catch (const Json::exception& e) {
    throw std::runtime_error(fmt::format("builds.json ist kein gueltiges JSON: {}", e.what()));
  }
  if (!liste.is_array()) throw std::runtime_error("builds.json ist keine Liste");
  std::vector<MetaBuild> builds;
  std::unordered_map<std::string, std::size_t> stelle;
  for (const auto& b : liste) {
    const std::string slug = b.is_object() ? text_aus(b, "slug") : "";
    if (slug.empty()) throw std::runtime_error("builds.json: Eintrag ohne slug");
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
  auto daten = std::make_shared<BuildAdvisor::Daten>();
  auto liste = itemliste::laden(data_dir / itemliste::DATEINAME);
  if (!liste) throw std::runtime_error(liste.error().text);
  daten->items = std::make_shared<const itemliste::Itemliste>(std::move(*liste));
  for (const auto& e : daten->items->eintraege()) daten->sichten.insert_or_assign(e.slug, sicht_von(e));
  daten->builds = meta_builds_laden(data_dir / "builds.json");
  for (const auto& b : daten->builds) daten->pack_counts.push_back(pack_counts_von(*daten, b));
  return daten;
}

}  // namespace

const BuildAdvisor::Tabellen::Eintrag* BuildAdvisor::Tabellen::finde(std::string_view name_or_slug) const {
  const std::string key = textvergleich::getrimmt(name_or_slug);
  if (key.empty()) return nullptr;
  if (auto it = nach_slug.find(key); it != nach_slug.end()) return &alle[it->second];
  const auto name = slug_by_name.find(textvergleich::klein(key));
  if (name == slug_by_name.end()) return nullptr;
  return &alle[nach_slug.at(name->second)];
}

const BuildAdvisor::Tabellen::Eintrag& BuildAdvisor::Tabellen::verlange(std::string_view name_or_slug) const {
  if (const Eintrag* e = finde(name_or_slug)) return *e;
  std::vector<std::string> bekannt;
  for (const auto& e : alle) bekannt.push_back(e.build->slug);
  std::sort(bekannt.begin(), bekannt.end());
  throw UnbekannterBuild(fmt::format("Unbekannter Build '{}'. Bekannt: {}", name_or_slug, verbunden(bekannt, ", ")));
}

namespace {

std::shared_ptr<const BuildAdvisor::Tabellen> tabellen_bauen(std::shared_ptr<const BuildAdvisor::Daten> daten,
                                                            bool mit_eigenen, const fs::path& data_dir) {
  using Tabellen = BuildAdvisor::Tabellen;
  auto t = std::make_shared<Tabellen>();
  t->daten = daten;
  if (mit_eigenen) {
    std::vector<Json> roh;
    try {
      auto bestand = eigene_builds::alle_mit_grund(data_dir);
      roh = std::move(bestand.builds);
      t->eigene_fehler = std::move(bestand.fehler);
    } catch (const std::exception& e) {
      t->eigene_fehler = fmt::format("eigene Builds nicht geladen: {}", e.what());
    }
    std::unordered_set<std::string> vergeben;
    for (const auto& b : daten->builds) vergeben.insert(b.slug);
    for (auto& b : roh) {
      const std::string slug = text_aus(b, "slug");
      if (slug.empty()) continue;
      std::string key = slug;
      for (int n = 2; vergeben.contains(key); ++n) key = fmt::format("{}-{}", slug, n);
      vergeben.insert(key);
      b["slug"] = key;
      b["herkunft"] = HERKUNFT_EIGEN;
      t->eigene.push_back(build_aus(b, key));
    }
    for (const auto& b : t->eigene) t->eigene_packs.push_back(pack_counts_von(*daten, b));
  }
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

BuildAdvisor::~BuildAdvisor() = default;

void BuildAdvisor::reload() {
  std::lock_guard lock(laden_mutex_);
  veroeffentlichen(tabellen_bauen(daten_laden(data_dir_), mit_eigenen_, data_dir_));
}

int BuildAdvisor::eigene_neu_laden() {
  // Two reloads at once must not publish own builds over the item tables the other just read.
  std::lock_guard lock(laden_mutex_);
  auto neu = tabellen_bauen(stand()->daten, mit_eigenen_, data_dir_);
  const int anzahl = static_cast<int>(neu->eigene.size());
  veroeffentlichen(std::move(neu));
  return anzahl;
}

std::shared_ptr<const BuildAdvisor::Tabellen> BuildAdvisor::stand() const {
  std::lock_guard lock(stand_mutex_);
  return stand_;
}

void BuildAdvisor::veroeffentlichen(std::shared_ptr<const Tabellen> neu) {
  std::lock_guard lock(stand_mutex_);
  stand_.swap(neu);
  // The old set dies outside the lock when its last reader lets go.
}

std::shared_ptr<const itemliste::Itemliste> BuildAdvisor::items() const { return stand()->daten->items; }

std::shared_ptr<const std::vector<MetaBuild>> BuildAdvisor::builds() const {
  auto t = stand();
  return {t->daten, &t->daten->builds};
}

std::shared_ptr<const std::vector<MetaBuild>> BuildAdvisor::eigene() const {
  auto t = stand();
  return {t, &t->eigene};
}

std::optional<std::string> BuildAdvisor::eigene_fehler() const { return stand()->eigene_fehler; }

const BuildAdvisor::AdaptivIndex* BuildAdvisor::adaptive_index() const { return &stand()->daten->adaptiv(); }

// ---------------------------------------------------------------- build list and lookup

std::vector<BuildUebersicht> BuildAdvisor::list_builds(const std::optional<std::string>& herkunft) const {
  const auto t = stand();
  std::vector<BuildUebersicht> liste;
  if (herkunft && *herkunft != HERKUNFT_META && *herkunft != HERKUNFT_EIGEN) return liste;
  static constexpr const char* EXTRA[] = {"gruppe",       "archetyp",  "quelle_ids", "quelle_anzahl",
                                          "quelle_siege", "quelle_tag_bestes", "kern_belegt",
                                          "kern_schwelle", "erstellt", "geaendert", "notiz"};
  for (const auto& e : t->alle) {
    if (herkunft && (*herkunft == HERKUNFT_EIGEN) != e.eigen) continue;
    const MetaBuild& b = *e.build;
    BuildUebersicht u;
    u.slug = b.slug;
    u.name = b.anzeigename();
    u.item_count = static_cast<int>(b.items.size());
    u.core_count = static_cast<int>(b.core.size());
    u.flex_count = static_cast<int>(b.flex.size());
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
  std::stable_sort(liste.begin(), liste.end(), [](const BuildUebersicht& a, const BuildUebersicht& b) {
    const bool ea = a.herkunft == HERKUNFT_EIGEN, eb = b.herkunft == HERKUNFT_EIGEN;
    if (ea != eb) return !ea;
    return textvergleich::klein(a.name) < textvergleich::klein(b.name);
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
  return *t->verlange(build_slug).packs;
}

// ---------------------------------------------------------------- build mode

namespace {

using Eintrag = BuildAdvisor::Tabellen::Eintrag;

std::optional<Grundlage> grundlage(const BuildAdvisor::Daten& daten, const Feld& slug,
                                   const std::optional<Beobachtung>& beobachtet) {
  if (slug)
    if (const Sicht* s = daten.sicht(*slug)) {
      auto z = zusammenfuehren(s->d, beobachtet);
      Grundlage g;
      g.quellen = std::move(z.quellen);
      if (!z.kopie) {
        g.sicht = s;
        return g;
      }
      g.kopie = std::make_shared<const ItemDatensatz>(std::move(*z.kopie));
      g.eigene_sicht = std::make_shared<const Sicht>(sicht_von(*g.kopie));
      g.sicht = g.eigene_sicht.get();
      return g;
    }
  const bool beobachtet_etwas =
      beobachtet && ((beobachtet->pack && !beobachtet->pack->empty()) ||
                     (beobachtet->rarity && !beobachtet->rarity->empty()));
  if (!beobachtet_etwas) return std::nullopt;
  ItemDatensatz nur_bild;
  nur_bild.slug = slug.value_or("");
  nur_bild.name = NAME_NUR_BILD_EN;
  nur_bild.name_de = NAME_NUR_BILD;
  auto z = zusammenfuehren(&nur_bild, beobachtet);
  Grundlage g;
  g.quellen = std::move(z.quellen);
  g.kopie = std::make_shared<const ItemDatensatz>(z.kopie ? std::move(*z.kopie) : std::move(nur_bild));
  g.eigene_sicht = std::make_shared<const Sicht>(sicht_von(*g.kopie));
  g.sicht = g.eigene_sicht.get();
  g.nur_bild = true;
  return g;
}

ItemBewertung unbewertbar(const Feld& slug, const std::string& build) {
  ItemBewertung r;
  r.slug = slug;
  r.name = r.name_de = slug ? *slug : "-";
  r.reason = slug ? "Item nicht erkannt" : "Nichts erkannt";
  r.build = build;
  return r;
}

void ergebnis_setzen(ItemBewertung& r, const Feld& slug, const Grundlage& g, const std::string& verdict,
                     double score, const std::string& reason, const std::string& build) {
  const ItemDatensatz& d = *g.sicht->d;
  r.slug = slug;
  r.name = d.name;
  r.name_de = g.sicht->name_de();
  r.pack = d.pack;
  r.rarity = d.rarity;
  r.pack_de = deutsche_packs(g.sicht->packs);
  for (const auto& [feld, quelle] : g.quellen) (feld == "pack" ? r.pack_quelle : r.rarity_quelle) = quelle;
  r.nur_bild = g.nur_bild;
  r.bewertbar = true;
  r.verdict = verdict;
  r.score = static_cast<int>(pywerte::runden_ganz(score));
  r.score_raw = pywerte::runden(score, 3);
  r.reason = reason;
  r.build = build;
}

std::string mit_notizen(const std::string& grund, const std::vector<std::string>& notizen) {
  return notizen.empty() ? grund : grund + "; " + verbunden(notizen, "; ");
}

double position_base(std::size_t p, std::size_t n, double erst, double letzt) {
  if (n <= 1) return erst;
  return erst - (erst - letzt) * static_cast<double>(p) / static_cast<double>(n - 1);
}

std::optional<std::size_t> stelle_in(const std::vector<std::string>& liste, const std::string& slug) {
  const auto it = std::find(liste.begin(), liste.end(), slug);
  if (it == liste.end()) return std::nullopt;
  return static_cast<std::size_t>(it - liste.begin());
}

struct Faehigkeitsbonus {
  std::optional<std::string> pack;
  double punkte = 0;
};

Faehigkeitsbonus ability_bonus(const Sicht& s, const Zaehlung& pc) {
  Faehigkeitsbonus b;
  if (!s.hat_ability()) return b;
  int best = 0;
  for (const auto& [pack, n] : pc)
    if (n > best && als_wort(s.ability_klein, textvergleich::klein(pack))) {
      best = n;
      b.pack = pack;
    }
  if (b.pack) b.punkte = best >= 2 ? 8 : 4;
  return b;
}

struct Besitzbonus {
  std::optional<std::string> pack;
  int anzahl = 0;
  double punkte = 0;
};

Besitzbonus owned_bonus(const BuildAdvisor::Daten& daten, const Sicht& s, const std::optional<std::string>& slug,
                        const std::vector<std::string>& owned) {
  Besitzbonus b;
  if (owned.empty() || s.themed.empty()) return b;
  Zaehlung gezaehlt;
  for (const auto& o : owned) {
    if (slug && o == *slug) continue;
    const Sicht* os = daten.sicht(o);
    if (!os) continue;
    const auto& seine = os->wildcard ? s.themed : os->themed;
    for (const auto& p : seine)
      if (enthaelt(s.themed, p)) erhoehen(gezaehlt, p);
  }
  for (const auto& [p, n] : gezaehlt)
    if (n > b.anzahl) {
      b.anzahl = n;
      b.pack = p;
    }
  b.punkte = std::min(12.0, 4.0 * b.anzahl);
  return b;
}

ItemBewertung rate_gegen(const BuildAdvisor::Daten& daten, const Eintrag& e, const Feld& slug_arg,
                         const std::vector<std::string>& owned, const std::optional<Beobachtung>& beobachtet) {
  const MetaBuild& build = *e.build;
  const std::string& build_name = build.anzeigename();
  const Feld slug = slug_arg && !slug_arg->empty() ? slug_arg : std::nullopt;
  const auto g = grundlage(daten, slug, beobachtet);
  if (!g) return unbewertbar(slug, build_name);
  const Sicht& s = *g->sicht;
  const Zaehlung& pc = *e.packs;

  std::optional<std::string> top_pack;
  int top_count = 0;
  if (s.wildcard) {
    for (const auto& [p, n] : pc)
      if (n > top_count) {
        top_count = n;
        top_pack = p;
      }
  } else {
    for (const auto& p : s.themed)
      if (const int n = zaehlung(pc, p); n > top_count) {
        top_count = n;
        top_pack = p;
      }
  }
  const double rp = tabelle(RARITY_POINTS, s.rarity_klein, 0.0);
  const auto ab = ability_bonus(s, pc);
  const auto ob = owned_bonus(daten, s, slug, owned);

  std::vector<std::string> notizen;
  if (ab.pack) notizen.push_back(fmt::format("Faehigkeit staerkt {}-Items", pack_label(*ab.pack)));
  if (ob.anzahl > 0) notizen.push_back(fmt::format("Synergie mit {} deiner {}-Items", ob.anzahl, pack_label(*ob.pack)));

  const double klein_bonus = std::min(3.0, rp / 4 + ab.punkte / 4 + (ob.punkte > 0 ? 1.5 : 0.0));
  double score;
  std::string verdict, grund;
  Band band;
  const auto core_stelle = slug ? stelle_in(build.core, *slug) : std::nullopt;
  const auto flex_stelle = slug ? stelle_in(build.flex, *slug) : std::nullopt;
  const auto items_stelle = slug ? stelle_in(build.items, *slug) : std::nullopt;
  if (core_stelle) {
    score = position_base(*core_stelle, build.core.size(), 97, 90) + klein_bonus;
    verdict = "core";
    band = BAND_CORE;
    grund = fmt::format("Kernitem {}/{} von {}", *core_stelle + 1, build.core.size(), build_name);
  } else if (flex_stelle || items_stelle) {
    const auto& liste = flex_stelle ? build.flex : build.items;
    const std::size_t p = flex_stelle ? *flex_stelle : *items_stelle;
    score = position_base(p, liste.size(), 82, 60) + klein_bonus;
    verdict = "good";
    band = BAND_GOOD;
    grund = fmt::format("Flex-Item {}/{} von {}", p + 1, liste.size(), build_name);
  } else if (top_count >= 2) {
    const double staerke = 8 * clamp((top_count - 2) / 3.0, 0, 1);
    score = 40 + staerke + std::min(12.0, rp + ab.punkte + ob.punkte);
    verdict = "situational";
    band = BAND_SITU;
    grund = fmt::format("Passt zum {}-Paket ({} Build-Items nutzen es)", pack_label(*top_pack), top_count);
  } else if (ab.punkte >= 8) {
    score = 42 + std::min(12.0, rp + ob.punkte);
    verdict = "situational";
    band = BAND_SITU;
    grund = fmt::format("Faehigkeit unterstuetzt das {}-Paket des Builds", pack_label(*ab.pack));
    notizen.erase(notizen.begin());  // the reason says it already
  } else {
    const double echo = top_count == 1 ? 8 : 0;
    score = 2 + echo + std::min(20 - echo, rp + ab.punkte + ob.punkte);
    verdict = "skip";
    band = BAND_SKIP;
    if (top_count == 1)
      grund = fmt::format("Nur 1 {}-Item im Build - schwache Synergie", pack_label(*top_pack));
    else if (!s.themed.empty())
      grund = fmt::format("Gehoert nicht zu {} ({}-Paket)", build_name, deutsche_packs(s.themed));
    else if (!s.packs.empty())
      grund = fmt::format("Gehoert nicht zu {} (Neutral-Paket)", build_name);
    else
      grund = fmt::format("Gehoert nicht zu {} (Paket unbekannt)", build_name);
  }
  score = clamp(score, band.tief, band.hoch);
  if (auto notiz = herkunft_notiz(g->quellen, g->nur_bild); !notiz.empty()) notizen.push_back(std::move(notiz));
  ItemBewertung r;
  ergebnis_setzen(r, slug, *g, verdict, score, mit_notizen(grund, notizen), build_name);
  return r;
}

std::optional<Beobachtung> beobachtung_fuer(const Beobachtungen& liste, std::size_t i) {
  return i < liste.size() ? liste[i] : std::nullopt;
}

// rank by score_raw, highest first, the lower slot first on equal values; returns the order.
std::vector<std::size_t> rang_setzen(std::vector<ItemBewertung>& liste) {
  std::vector<std::size_t> reihe(liste.size());
  for (std::size_t i = 0; i < reihe.size(); ++i) reihe[i] = i;
  std::stable_sort(reihe.begin(), reihe.end(),
                   [&](std::size_t a, std::size_t b) { return liste[a].score_raw > liste[b].score_raw; });
  for (std::size_t k = 0; k < reihe.size(); ++k) liste[reihe[k]].rank = static_cast<int>(k + 1);
  return reihe;
}

}  // namespace

ItemBewertung BuildAdvisor::rate(const Feld& item_slug, std::string_view build_slug,
                                 const std::vector<std::string>& owned_items,
                                 const std::optional<Beobachtung>& beobachtet) const {
  const auto t = stand();
  return rate_gegen(*t->daten, t->verlange(build_slug), item_slug, owned_items, beobachtet);
}

std::vector<ItemBewertung> BuildAdvisor::rate_shop(const std::vector<Feld>& item_slugs, std::string_view build_slug,
                                                   const std::vector<std::string>& owned_items,
                                                   const Beobachtungen& beobachtet) const {
  std::vector<ItemBewertung> liste;
  if (item_slugs.empty()) return liste;
  const auto t = stand();
  const Eintrag& e = t->verlange(build_slug);
  for (std::size_t i = 0; i < item_slugs.size(); ++i) {
    liste.push_back(rate_gegen(*t->daten, e, item_slugs[i], owned_items, beobachtung_fuer(beobachtet, i)));
    liste.back().slot = static_cast<int>(i);
  }
  rang_setzen(liste);
  return liste;
}

std::optional<ItemBewertung> BuildAdvisor::best_pick(const std::vector<Feld>& item_slugs, std::string_view build_slug,
                                                     const std::vector<std::string>& owned_items,
                                                     const Beobachtungen& beobachtet) const {
  for (auto& r : rate_shop(item_slugs, build_slug, owned_items, beobachtet))
    if (r.rank == 1) return r.verdict == "skip" ? std::nullopt : std::optional<ItemBewertung>(std::move(r));
  return std::nullopt;
}

// ---------------------------------------------------------------- the tower

namespace {

std::string archetype_text(const std::vector<Thema>& themes, int gesamt, const Zaehlung& packs, int ohne_paket) {
  if (gesamt == 0) return "Turm leer - noch keine Ausrichtung";
  if (themes.empty()) {
    if (ohne_paket >= gesamt)
      return fmt::format("kein Paket bekannt ({}) - zu diesen Gegenstaenden gibt es keine Paketangabe", gesamt);
    if (ohne_paket > 0)
      return fmt::format("nur Neutral-Items ({}) und {} ohne Paketangabe - noch kein klarer Schwerpunkt",
                         gesamt - ohne_paket, ohne_paket);
    return fmt::format("nur Neutral-Items ({}) - noch kein klarer Schwerpunkt", gesamt);
  }
  const Thema& erst = themes[0];
  if (themes.size() >= 2 && themes[1].count == erst.count && erst.count >= 2)
    return fmt::format("{}/{}-Doppelthema ({}+{} von {})", erst.pack_de, themes[1].pack_de, erst.count,
                       themes[1].count, gesamt);
  if (erst.count >= 3) return fmt::format("{}-lastig ({} von {})", erst.pack_de, erst.count, gesamt);
  if (erst.count == 2) return fmt::format("leichter {}-Schwerpunkt (2 von {})", erst.pack_de, gesamt);
  return fmt::format("noch kein klarer Schwerpunkt (je 1 Item aus {} Paketen)", packs.size());
}

std::vector<BuildTreffer> matching_builds(const BuildAdvisor::Daten& daten, const std::vector<std::string>& known,
                                          const Zaehlung& packs) {
  const std::set<std::string> besessen(known.begin(), known.end());
  std::vector<BuildTreffer> liste;
  for (std::size_t i = 0; i < daten.builds.size(); ++i) {
    const MetaBuild& b = daten.builds[i];
    BuildTreffer m;
    m.slug = b.slug;
    m.name = b.anzeigename();
    std::set<std::string> ueberlapp, kern;
    for (const auto& s : b.core)
      if (besessen.contains(s)) {
        ++m.core_overlap;
        kern.insert(s);
        ueberlapp.insert(s);
      }
    for (const auto& s : b.items)
      if (besessen.contains(s)) ueberlapp.insert(s);
    for (const auto& [p, n] : daten.pack_counts[i])
      if (const int turm = zaehlung(packs, p); turm > 0) m.pack_overlap += std::min(n, turm);
    const auto andere = static_cast<int>(ueberlapp.size() - kern.size());
    m.match_score = pywerte::runden(2.0 * m.core_overlap + andere + 0.5 * m.pack_overlap, 2);
    m.overlap = static_cast<int>(ueberlapp.size());
    for (const auto& s : ueberlapp) {
      m.overlap_items.push_back(s);
      const Sicht* si = daten.sicht(s);
      m.overlap_names.push_back(si->name_de());
    }
    liste.push_back(std::move(m));
  }
  std::stable_sort(liste.begin(), liste.end(), [](const BuildTreffer& a, const BuildTreffer& b) {
    if (a.match_score != b.match_score) return a.match_score > b.match_score;
    if (a.overlap != b.overlap) return a.overlap > b.overlap;
    return textvergleich::klein(a.name) < textvergleich::klein(b.name);
  });
  return liste;
}

TurmAnalyse analysieren(const BuildAdvisor::Daten& daten, const std::vector<Feld>& slots) {
  TurmAnalyse a;
  for (const auto& s : slots) {
    if (!s || s->empty()) continue;
    (daten.sicht(*s) ? a.owned : a.unknown).push_back(*s);
  }
  a.count = static_cast<int>(a.owned.size());
  Zaehlung kopien;
  for (const auto& slug : a.owned) {
    const Sicht& s = *daten.sicht(slug);
    erhoehen(kopien, slug);
    for (const auto& p : s.themed)
      if (p != WILDCARD_PACK) erhoehen(a.packs, p);
    for (const auto& p : s.packs) erhoehen(a.packs_all, p);
    if (s.packs.empty()) ++a.ohne_paket;
    if (s.wildcard) ++a.wildcards;
    erhoehen(a.damage_types, s.d->damage_type.empty() ? "unbekannt" : s.d->damage_type);
  }
  for (const auto& [slug, n] : kopien)
    if (n > 1) a.duplicates.emplace_back(slug, n);

  Zaehlung sortiert = a.packs;
  std::sort(sortiert.begin(), sortiert.end(),
            [](const auto& x, const auto& y) { return x.second != y.second ? x.second > y.second : x.first < y.first; });
  for (std::size_t i = 0; i < sortiert.size() && i < 3; ++i) {
    const auto& [p, n] = sortiert[i];
    a.themes.push_back({p, pack_label(p), n, pywerte::runden(static_cast<double>(n) / a.count, 3), n >= 2});
  }

  std::vector<std::string> verschieden;
  for (const auto& [slug, n] : kopien) verschieden.push_back(slug);
  std::sort(verschieden.begin(), verschieden.end());
  for (const auto& slug : verschieden) {
    const Sicht& s = *daten.sicht(slug);
    const int n = zaehlung(kopien, slug);
    for (const auto& p : s.genannt) {
      a.abilities.push_back({slug, s.name_de(), n, p, pack_label(p), zaehlung(a.packs, p), *s.d->ability});
      erhoehen(a.ability_packs, p, n);
    }
  }
  a.archetype = archetype_text(a.themes, a.count, a.packs, a.ohne_paket);
  a.matching_builds = matching_builds(daten, a.owned, a.packs);
  return a;
}

}  // namespace

TurmAnalyse BuildAdvisor::analyze_rovaz(const std::vector<Feld>& owned_slugs) const {
  return analysieren(*stand()->daten, owned_slugs);
}

// ---------------------------------------------------------------- tower mode

namespace {

std::string anzahl_de(int n) { return n >= 2 && n <= 6 ? NUM_DE[n] : std::to_string(n); }

std::string relative_note(int platz, int n, const std::string& verdict, double abstand) {
  if (n == 0) return "";
  if (n == 1) {
    if (verdict == "core") return "einziges Item - und es passt";
    if (verdict == "good") return "einziges Item, brauchbar";
    if (verdict == "situational") return "einziges Item, nur Mittelmass";
    return "einziges Item, passt aber nicht";
  }
  const std::string anzahl = anzahl_de(n);
  if (platz == 1) {
    const bool klar = abstand >= CLEAR_LEAD_MARGIN;
    if (verdict == "core") return (klar ? "klar bestes von " : "bestes von ") + anzahl;
    if (verdict == "good") return "bestes von " + anzahl + (klar ? "" : ", knapp");
    if (verdict == "situational") return fmt::format("bestes von {}, aber nur Mittelmass", anzahl);
    return fmt::format("bestes von {}, aber schwach", anzahl);
  }
  if (platz == 2) return fmt::format("zweitbeste Wahl von {}", anzahl);
  if (platz == n) return fmt::format("schwaechste Wahl von {}", anzahl);
  return fmt::format("Platz {} von {}", platz, anzahl);
}

ItemBewertung turm_unbewertbar(const Feld& slug) {
  ItemBewertung r = unbewertbar(slug, EIGENER_TURM);
  r.mode = "adaptive";
  r.relative_rank = std::optional<int>();
  r.relative_note = "";
  return r;
}

// Puts a text in front of the reason: as the main reason when there is none yet, else first among the notes.
void vorn_anfuegen(std::optional<std::string>& grund, std::vector<std::string>& notizen, std::string text) {
  if (!grund)
    grund = std::move(text);
  else
    notizen.insert(notizen.begin(), std::move(text));
}

ItemBewertung rate_turm(const BuildAdvisor::Daten& daten, const Feld& slug_arg, const TurmAnalyse& a,
                        const std::optional<Beobachtung>& beobachtet) {
  const Feld slug = slug_arg && !slug_arg->empty() ? slug_arg : std::nullopt;
  const auto g = grundlage(daten, slug, beobachtet);
  if (!g) return turm_unbewertbar(slug);
  const Sicht& s = *g->sicht;
  const auto& index = daten.adaptiv();

  std::vector<std::pair<std::string, double>> teile;
  std::optional<std::string> grund;
  std::vector<std::string> notizen;

  teile.emplace_back("Seltenheit", tabelle(ADAPT_RARITY_BASE, s.rarity_klein, ADAPT_RARITY_DEFAULT));

  std::optional<std::string> treffer_pack;
  int treffer = 0;
  if (s.wildcard) {
    for (const auto& [p, n] : a.packs)
      if (n > treffer || (n == treffer && treffer_pack && p < *treffer_pack)) {
        treffer = n;
        treffer_pack = p;
      }
  } else {
    for (const auto& p : s.themed)  // sorted: the first by name wins a tie
      if (const int n = zaehlung(a.packs, p) + a.wildcards; n > treffer) {
        treffer = n;
        treffer_pack = p;
      }
  }
  if (treffer > 0) {
    teile.emplace_back("Paket", treffer >= 5 ? ADAPT_PACK_PTS_MAX : ADAPT_PACK_PTS[treffer]);
    if (treffer >= 2)
      grund = fmt::format("Verstaerkt dein {}-Thema ({} von {} Items)", pack_label(*treffer_pack), treffer, a.count);
    else
      notizen.push_back(fmt::format("1 weiteres {}-Item im Turm", pack_label(*treffer_pack)));
  } else {
    treffer_pack.reset();
  }

  for (std::size_t i = 0; i < a.themes.size() && i < 2; ++i) {
    const Thema& t = a.themes[i];
    if (t.dominant && treffer_pack && (s.wildcard || t.pack == *treffer_pack)) {
      teile.emplace_back("Leitthema", ADAPT_THEME_PTS[i]);
      break;
    }
  }
  if (!s.themed.empty()) teile.emplace_back("Thema", ADAPT_THEMED_PTS);

  std::vector<const PaketFaehigkeit*> verstaerker;
  for (const auto& f : a.abilities)
    if (s.wildcard || enthaelt(s.themed, f.boosts)) verstaerker.push_back(&f);
  if (!verstaerker.empty()) {
    int n = 0;
    for (const auto* f : verstaerker) n += f->copies;
    teile.emplace_back("Turm-Faehigkeit",
                       std::min(ADAPT_OWNED_ABILITY_MAX, ADAPT_OWNED_ABILITY_PTS + ADAPT_OWNED_ABILITY_STEP * (n - 1)));
    vorn_anfuegen(grund, notizen,
                  verstaerker.size() == 1
                      ? fmt::format("Dein {} verstaerkt {}-Items", verstaerker[0]->name_de, verstaerker[0]->boosts_de)
                      : fmt::format("{} deiner Items verstaerken {}-Items", verstaerker.size(),
                                    verstaerker[0]->boosts_de));
  }

  if (!s.genannt.empty()) {
    std::string pack;
    int c = -1;
    for (const auto& p : s.genannt)  // sorted: the first by name wins a tie
      if (const int n = zaehlung(a.packs, p); n > c) {
        c = n;
        pack = p;
      }
    teile.emplace_back("Eigene Faehigkeit", c >= 3 ? ADAPT_SELF_ABILITY_MAX : ADAPT_SELF_ABILITY_PTS[c]);
    if (c >= 2)
      vorn_anfuegen(grund, notizen, fmt::format("Faehigkeit skaliert mit deinen {} {}-Items", c, pack_label(pack)));
    else if (c == 1)
      notizen.push_back(fmt::format("Faehigkeit skaliert mit {} (hast du 1x)", pack_label(pack)));
    else
      notizen.push_back(fmt::format("Faehigkeit braucht {}-Items - hast du noch keine", pack_label(pack)));
  }

  if (s.hat_ability()) teile.emplace_back("Faehigkeit", ADAPT_ABILITY_PTS);

  const int d = slug ? static_cast<int>(std::count(a.owned.begin(), a.owned.end(), *slug)) : 0;
  if (d >= 1) {
    teile.emplace_back("Doppelt", d >= 3 ? ADAPT_DUPLICATE_PTS_MAX : ADAPT_DUPLICATE_PTS[d]);
    std::string text = fmt::format("{}. Exemplar - ANNAHME: Doppelte werten sich zu Sternen auf", d + 1);
    if (grund)
      notizen.push_back(std::move(text));
    else
      grund = std::move(text);
  }

  int m = 0;
  if (slug)
    if (const auto it = index.meta.find(*slug); it != index.meta.end()) {
      m = it->second.first;
      teile.emplace_back("Meta", std::min(ADAPT_META_PTS_MAX, 2.0 * m + 3.0 * it->second.second));
    }

  std::optional<std::string> potenzial_pack;
  int potenzial = 0;
  for (const auto& p : s.themed)
    if (const auto it = index.pack_payoff.find(p); it != index.pack_payoff.end() && it->second > potenzial) {
      potenzial = it->second;
      potenzial_pack = p;
    }
  if (potenzial > 0) teile.emplace_back("Potenzial", std::min(ADAPT_POTENTIAL_PTS_MAX, 1.5 * potenzial));

  double summe = 0;
  for (const auto& [name, punkte] : teile) summe += punkte;
  const double score = clamp(summe, 0, 100);
  const std::string verdict = verdict_nach(score, 68, 46, 22);

  if (!grund) {
    const std::string seltenheit = s.d->rarity.empty() ? "?" : s.d->rarity;
    if (a.count == 0)
      grund = fmt::format("Turm noch leer - Wert nur aus Seltenheit ({})", seltenheit);
    else if (m > 0)
      grund = fmt::format("Kein Bezug zu deinem Turm, aber in {} Meta-Build{}", m, m > 1 ? "s" : "");
    else
      grund = fmt::format("Kein Bezug zu deinem Turm ({}, {})",
                          s.themed.empty() ? pack_beschriftung(s.d->pack) : deutsche_packs(s.themed), seltenheit);
    if (potenzial_pack)
      notizen.push_back(fmt::format("{} hat {} Verstaerker im Pool", pack_label(*potenzial_pack), potenzial));
  }
  if (auto notiz = herkunft_notiz(g->quellen, g->nur_bild); !notiz.empty()) notizen.push_back(std::move(notiz));

  ItemBewertung r;
  ergebnis_setzen(r, slug, *g, verdict, score, mit_notizen(*grund, notizen), EIGENER_TURM);
  r.mode = "adaptive";
  r.archetype = a.archetype;
  r.synergy_pack = treffer_pack;
  r.synergy_count = treffer;
  for (auto& [name, punkte] : teile) punkte = pywerte::runden(punkte, 2);
  r.components = std::move(teile);
  return r;
}

ItemBewertung kombinieren(const BuildAdvisor::Daten& daten, const Eintrag& build, const Feld& slug,
                          const TurmAnalyse& a, const ItemBewertung& turm,
                          const std::optional<Beobachtung>& beobachtet) {
  ItemBewertung r = rate_gegen(daten, build, slug, a.owned, beobachtet);
  r.mode = "combined";
  if (!r.bewertbar) return r;
  const double ta = turm.score_raw;
  const double lift = COMBINED_LIFT_FACTOR * std::max(ta - COMBINED_LIFT_FLOOR, 0.0) + COMBINED_TIEBREAK_FACTOR * ta;
  double score = r.score_raw + lift;
  if (turm.verdict == "core") score = std::max(score, COMBINED_FLOOR_CORE);
  if (turm.verdict == "good") score = std::max(score, COMBINED_FLOOR_GOOD);
  score = clamp(score, 0, 100);
  const std::string grund_build = r.reason;
  r.score_raw = pywerte::runden(score, 3);
  r.score = static_cast<int>(pywerte::runden_ganz(score));
  r.verdict = verdict_nach(score, 88, 58, 36);
  r.reason_build = grund_build;
  r.reason_rovaz = turm.reason;
  r.adaptive_score = turm.score;
  r.adaptive_verdict = turm.verdict;
  r.synergy_pack = turm.synergy_pack;
  r.synergy_count = turm.synergy_count;
  if (lift >= 4 || turm.verdict == "core" || turm.verdict == "good")
    r.reason = fmt::format("{} | Turm: {}", grund_build, turm.reason);
  return r;
}

}  // namespace

ItemBewertung BuildAdvisor::rate_adaptive(const Feld& item_slug, const std::vector<Feld>& owned_slugs,
                                          const TurmAnalyse* analysis,
                                          const std::optional<Beobachtung>& beobachtet) const {
  const auto t = stand();
  if (analysis) return rate_turm(*t->daten, item_slug, *analysis, beobachtet);
  return rate_turm(*t->daten, item_slug, analysieren(*t->daten, owned_slugs), beobachtet);
}

std::vector<ItemBewertung> BuildAdvisor::rate_shop_adaptive(const std::vector<Feld>& shop_slugs,
                                                            const std::vector<Feld>& owned_slugs,
                                                            const std::optional<std::string>& build_slug,
                                                            const Beobachtungen& beobachtet) const {
  const auto t = stand();
  const Daten& daten = *t->daten;
  const TurmAnalyse a = analysieren(daten, owned_slugs);
  const Eintrag* build = build_slug ? t->finde(*build_slug) : nullptr;
  std::vector<ItemBewertung> liste;
  liste.reserve(shop_slugs.size());
  for (std::size_t i = 0; i < shop_slugs.size(); ++i) {
    const auto b = beobachtung_fuer(beobachtet, i);
    ItemBewertung r = rate_turm(daten, shop_slugs[i], a, b);
    if (build) r = kombinieren(daten, *build, shop_slugs[i], a, r, b);
    r.slot = static_cast<int>(i);
    r.archetype = a.archetype;
    liste.push_back(std::move(r));
  }
  const auto reihe = rang_setzen(liste);
  std::vector<std::size_t> bewertbar;
  for (std::size_t i : reihe)
    if (liste[i].bewertbar) bewertbar.push_back(i);
  const int n = static_cast<int>(bewertbar.size());
  for (int k = 1; k <= n; ++k) {
    ItemBewertung& r = liste[bewertbar[k - 1]];
    const double abstand = k == 1 && n > 1 ? pywerte::runden(r.score_raw - liste[bewertbar[1]].score_raw, 3) : 0.0;
    r.relative_rank = std::optional<int>(k);
    r.relative_margin = abstand;
    r.relative_note = relative_note(k, n, r.verdict, abstand);
    r.recommended = k == 1;
    r.reason_base = r.reason;
    if (!r.relative_note->empty()) r.reason = *r.relative_note + " - " + r.reason;
  }
  for (auto& r : liste)
    if (!r.bewertbar) {
      r.relative_rank = std::optional<int>();
      r.relative_note = "";
      r.relative_margin = 0.0;
      r.recommended = false;
      r.reason_base = r.reason;
    }
  return liste;
}

std::optional<ItemBewertung> BuildAdvisor::best_pick_adaptive(const std::vector<Feld>& shop_slugs,
                                                              const std::vector<Feld>& owned_slugs,
                                                              const std::optional<std::string>& build_slug,
                                                              const Beobachtungen& beobachtet) const {
  for (auto& r : rate_shop_adaptive(shop_slugs, owned_slugs, build_slug, beobachtet))
    if (r.relative_rank && *r.relative_rank == 1) return std::move(r);
  return std::nullopt;
}

}  // namespace qv::scoring
