#pragma once
// Inside the rating engine: the rating constants and small helpers, the derived
// view of an item record and the engine's tables, shared by its three parts
// (scoring.cpp: tables and loading; scoring_build.cpp: build mode;
// scoring_turm.cpp: tower analysis and tower mode). Nothing outside evaluation/scoring* includes it.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/scoring.hpp"

namespace qv::scoring {
namespace intern {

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

inline double clamp(double wert, double tief, double hoch) { return std::max(tief, std::min(hoch, wert)); }

template <std::size_t N>
double tabelle(const std::pair<const char*, double> (&t)[N], const std::string& schluessel, double sonst) {
  for (const auto& [k, v] : t)
    if (schluessel == k) return v;
  return sonst;
}

inline std::string verdict_nach(double score, double core, double good, double situ) {
  if (score >= core) return "core";
  if (score >= good) return "good";
  if (score >= situ) return "situational";
  return "skip";
}

inline bool enthaelt(const std::vector<std::string>& liste, std::string_view wert) {
  return std::find(liste.begin(), liste.end(), wert) != liste.end();
}

inline int zaehlung(const Zaehlung& z, std::string_view name) {
  for (const auto& [k, v] : z)
    if (k == name) return v;
  return 0;
}

inline void erhoehen(Zaehlung& z, const std::string& name, int um = 1) {
  for (auto& [k, v] : z)
    if (k == name) {
      v += um;
      return;
    }
  z.emplace_back(name, um);
}

inline bool wortzeichen(UChar32 c) { return c == '_' || u_isalnum(c); }

// Whether `wort` stands in `text` as a whole word, without regard to case.
inline bool als_wort(std::string_view text_klein, std::string_view wort_klein) {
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

inline std::string deutsche_packs(const std::vector<std::string>& packs) {
  std::vector<std::string> namen;
  for (const auto& p : packs) namen.push_back(pack_label(p));
  std::sort(namen.begin(), namen.end());
  return fmt::format("{}", fmt::join(namen, ", "));
}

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

Sicht sicht_von(const ItemDatensatz& d);

// What a field is rated with: a record of the item list (merged with the image) or an image-only record.
struct Grundlage {
  const Sicht* sicht = nullptr;
  std::shared_ptr<const ItemDatensatz> kopie;  // the merged or image-only record when one was made
  std::shared_ptr<const Sicht> eigene_sicht;
  Quellen quellen;
  bool nur_bild = false;
};

}  // namespace intern

struct BuildAdvisor::AdaptivIndex {
  std::map<std::string, int> pack_payoff;                      // pack -> items whose ability names it
  std::unordered_map<std::string, std::pair<int, int>> meta;  // slug -> (meta builds holding it, of them in core)
};

struct BuildAdvisor::Daten {
  std::shared_ptr<const itemliste::Itemliste> items;
  std::unordered_map<std::string, intern::Sicht> sichten;
  std::vector<MetaBuild> builds;
  std::vector<Zaehlung> pack_counts;  // parallel to builds
  mutable std::once_flag index_einmal;
  mutable std::unique_ptr<AdaptivIndex> index;

  const intern::Sicht* sicht(const std::string& slug) const {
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

namespace intern {

using Eintrag = BuildAdvisor::Tabellen::Eintrag;

// Build mode's parts that tower mode uses too.
std::optional<Grundlage> grundlage(const BuildAdvisor::Daten& daten, const Feld& slug,
                                   const std::optional<Beobachtung>& beobachtet);
ItemBewertung unbewertbar(const Feld& slug, const std::string& build);
void ergebnis_setzen(ItemBewertung& r, const Feld& slug, const Grundlage& g, const std::string& verdict,
                     double score, const std::string& reason, const std::string& build);
std::string mit_notizen(const std::string& grund, const std::vector<std::string>& notizen);
ItemBewertung rate_gegen(const BuildAdvisor::Daten& daten, const Eintrag& e, const Feld& slug_arg,
                         const std::vector<std::string>& owned, const std::optional<Beobachtung>& beobachtet);
std::optional<Beobachtung> beobachtung_fuer(const Beobachtungen& liste, std::size_t i);
// Ranks by score_raw, highest first, the lower slot first on equal values; returns the order.
std::vector<std::size_t> rang_setzen(std::vector<ItemBewertung>& liste);

}  // namespace intern
}  // namespace qv::scoring
