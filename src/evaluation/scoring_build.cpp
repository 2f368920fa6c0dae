// The rating engine's build mode: one item rated against one build.
#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/scoring_intern.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pywerte.hpp"

namespace qv::scoring {
using namespace intern;

// ---------------------------------------------------------------- build mode

namespace intern {

// A slug that sichten knows gives that record, merged with the observation. If zusammenfuehren
// made no copy, sicht points straight into daten, so the Grundlage must not outlive it; otherwise
// kopie and eigene_sicht own what sicht points to. An unknown or missing slug falls back to an
// image-only record, provided the observation holds something. With neither, the result is
// nullopt, which rate_gegen turns into unbewertbar.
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
      // Derived from the shared copy and not from z.kopie: a Sicht refers to its record by
      // pointer, and the shared record keeps its address when the Grundlage is moved.
      g.eigene_sicht = std::make_shared<const Sicht>(sicht_von(*g.kopie));
      g.sicht = g.eigene_sicht.get();
      return g;
    }
  // An observation whose pack and rarity are both missing or empty counts as no observation.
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
  // The merge may return no copy here either; then the bare image-only record is used, so that
  // g.sicht is set in either case.
  g.kopie = std::make_shared<const ItemDatensatz>(z.kopie ? std::move(*z.kopie) : std::move(nur_bild));
  g.eigene_sicht = std::make_shared<const Sicht>(sicht_von(*g.kopie));
  g.sicht = g.eigene_sicht.get();
  g.nur_bild = true;
  return g;
}

// Only names, reason and build are filled in; verdict, score and bewertbar keep the defaults of
// ItemBewertung.
ItemBewertung unbewertbar(const Feld& slug, const std::string& build) {
  ItemBewertung r;
  r.slug = slug;
  r.name = r.name_de = slug ? *slug : "-";
  r.reason = slug ? "Item nicht erkannt" : "Nichts erkannt";
  r.build = build;
  return r;
}

// Leaves slot and rank alone: those depend on the other offers, and rate_shop sets them
// afterwards.
void ergebnis_setzen(ItemBewertung& r, const Feld& slug, const Grundlage& g, const std::string& verdict,
                     double score, const std::string& reason, const std::string& build) {
  const ItemDatensatz& d = *g.sicht->d;
  r.slug = slug;
  r.name = d.name;
  r.name_de = g.sicht->name_de();
  r.pack = d.pack;
  r.rarity = d.rarity;
  r.pack_de = deutsche_packs(g.sicht->packs);
  // Any key other than "pack" is written to rarity_quelle, so a third kind of source would need a
  // case of its own.
  for (const auto& [feld, quelle] : g.quellen) (feld == "pack" ? r.pack_quelle : r.rarity_quelle) = quelle;
  r.nur_bild = g.nur_bild;
  r.bewertbar = true;
  r.verdict = verdict;
  // Both values come from the same unrounded score. Offers at 91.2 and 91.4 both show 91, but
  // rang_setzen still tells them apart by score_raw.
  r.score = static_cast<int>(pywerte::runden_ganz(score));
  r.score_raw = pywerte::runden(score, 3);
  r.reason = reason;
  r.build = build;
}

std::string mit_notizen(const std::string& grund, const std::vector<std::string>& notizen) {
  return notizen.empty() ? grund : fmt::format("{}; {}", grund, fmt::join(notizen, "; "));
}

// Falls in equal steps from erst at place 0 to letzt at place n - 1. With 8 core items, 97 and 90
// give steps of 1, so p = 3 yields 94. A list of one returns erst, which also avoids dividing by
// zero.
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

// Among the build's packs whose name stands as a whole word in the ability, the one with the
// highest count wins; on equal counts the earlier one stays. A pack held by two or more build
// items is worth 8 points, one held by a single item 4.
Faehigkeitsbonus ability_bonus(const Sicht& s, const Zaehlung& pc) {
  Faehigkeitsbonus b;
  if (!s.hat_ability()) return b;
  int best = 0;
  for (const auto& [pack, n] : pc)
    if (n > best && als_wort(s.ability_klein, helfer::klein_unicode(pack))) {
      best = n;
      b.pack = pack;
    }
  if (b.pack) b.punkte = best >= 2 ? 8 : 4;
  return b;
}

// anzahl is the highest count for one pack, not the number of owned items that match somehow.
struct Besitzbonus {
  std::optional<std::string> pack;
  int anzahl = 0;
  double punkte = 0;
};

// Counts for each themed pack of the offer how many owned items share it and keeps the best pack.
// The offer's own slug and unknown slugs are passed over, while a slug owned twice counts twice.
// An owned wildcard counts for each themed pack of the offer.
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
  // Three matching items reach the cap: 4 * 3 = 12, and five still give 12.
  b.punkte = std::min(12.0, 4.0 * b.anzahl);
  return b;
}

// The first case that fits decides: core, then flex or items, then a shared pack, then the
// ability, else "skip". Each case sets score, verdict, band and reason together, and the clamp at
// the end holds the score inside the band of its verdict.
ItemBewertung rate_gegen(const BuildAdvisor::Daten& daten, const Eintrag& e, const Feld& slug_arg,
                         const std::vector<std::string>& owned, const std::optional<Beobachtung>& beobachtet) {
  const MetaBuild& build = *e.build;
  const std::string& build_name = build.anzeigename();
  // An empty slug is treated like a missing one, so it can't be looked up or found in a build
  // list.
  const Feld slug = slug_arg && !slug_arg->empty() ? slug_arg : std::nullopt;
  const auto g = grundlage(daten, slug, beobachtet);
  if (!g) return unbewertbar(slug, build_name);
  const Sicht& s = *g->sicht;
  const Zaehlung& pc = *e.packs;

  // A wildcard takes the build's strongest pack, other items the strongest among their own themed
  // packs. top_pack is set whenever top_count is above 0, which the dereferences below rely on.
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

  // Worth at most 3 points: an epic (4 / 4) whose ability gives 8 (8 / 4) is already there, and
  // owned items add nothing more. The cap makes 97 + 3 and 82 + 3 end exactly at the tops of
  // BAND_CORE and BAND_GOOD.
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
    // The place and the length must come from the same list; flex wins when the item stands in
    // both.
    const auto& liste = flex_stelle ? build.flex : build.items;
    const std::size_t p = flex_stelle ? *flex_stelle : *items_stelle;
    score = position_base(p, liste.size(), 82, 60) + klein_bonus;
    verdict = "good";
    band = BAND_GOOD;
    grund = fmt::format("Flex-Item {}/{} von {}", p + 1, liste.size(), build_name);
  } else if (top_count >= 2) {
    // Grows from 0 at two shared items to 8 at five or more; three give 8 / 3. With the 12 from
    // the other bonuses the sum ends at 60, the top of BAND_SITU.
    const double staerke = 8 * clamp((top_count - 2) / 3.0, 0, 1);
    score = 40 + staerke + std::min(12.0, rp + ab.punkte + ob.punkte);
    verdict = "situational";
    band = BAND_SITU;
    grund = fmt::format("Passt zum {}-Paket ({} Build-Items nutzen es)", pack_label(*top_pack), top_count);
  } else if (ab.punkte >= 8) {
    // Here the build shares at most one item's pack with the offer, but the ability names a pack
    // held by two or more. ab.punkte is not added again.
    score = 42 + std::min(12.0, rp + ob.punkte);
    verdict = "situational";
    band = BAND_SITU;
    grund = fmt::format("Faehigkeit unterstuetzt das {}-Paket des Builds", pack_label(*ab.pack));
    // ab.pack is set in this case and its note was pushed first, so begin() is that note.
    notizen.erase(notizen.begin());  // the reason says it already
  } else {
    // The echo is taken out of the cap, so both ways end at 22: 2 + 8 + 12 and 2 + 0 + 20.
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

// The list may be shorter than the shop; fields past its end have no observation.
std::optional<Beobachtung> beobachtung_fuer(const Beobachtungen& liste, std::size_t i) {
  return i < liste.size() ? liste[i] : std::nullopt;
}

// rank by score_raw, highest first, the lower slot first on equal values; returns the order.
std::vector<std::size_t> rang_setzen(std::vector<ItemBewertung>& liste) {
  // Indices are sorted and not the ratings, so liste stays in slot order. They start ascending,
  // which lets the stable sort settle equal values by slot.
  std::vector<std::size_t> reihe(liste.size());
  for (std::size_t i = 0; i < reihe.size(); ++i) reihe[i] = i;
  std::stable_sort(reihe.begin(), reihe.end(),
                   [&](std::size_t a, std::size_t b) { return liste[a].score_raw > liste[b].score_raw; });
  for (std::size_t k = 0; k < reihe.size(); ++k) liste[reihe[k]].rank = static_cast<int>(k + 1);
  return reihe;
}

}  // namespace intern

ItemBewertung BuildAdvisor::rate(const Feld& item_slug, std::string_view build_slug,
                                 const std::vector<std::string>& owned_items,
                                 const std::optional<Beobachtung>& beobachtet) const {
  const auto t = stand();
  return rate_gegen(*t->daten, t->verlange(build_slug), item_slug, owned_items, beobachtet);
}

// The result is in slot order, with the ranking in rank. An empty shop returns before the build is
// looked up, so an unknown build goes unnoticed there.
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

// Looks only at rank 1. BAND_SKIP ends at 30 and the next band starts at 40, so behind a "skip" in
// first place there is no better verdict to offer.
std::optional<ItemBewertung> BuildAdvisor::best_pick(const std::vector<Feld>& item_slugs, std::string_view build_slug,
                                                     const std::vector<std::string>& owned_items,
                                                     const Beobachtungen& beobachtet) const {
  for (auto& r : rate_shop(item_slugs, build_slug, owned_items, beobachtet))
    if (r.rank == 1) return r.verdict == "skip" ? std::nullopt : std::optional<ItemBewertung>(std::move(r));
  return std::nullopt;
}

}  // namespace qv::scoring
