// The rating engine's tower analysis and tower mode: the own tower read as themes and
// abilities, and items rated against it (alone or combined with a build).
#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/scoring_intern.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pywerte.hpp"

namespace qv::scoring {
using namespace intern;

// ---------------------------------------------------------------- the tower

namespace {

// Expects the themes sorted by count, largest first, and turns their top counts into one sentence.
// With no themes it separates three cases: no item has a pack listed, some have none, or the items
// belong only to the wildcard pack, which never becomes a theme.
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
  // The tie must be tested before the single-theme cases: counts of 3 and 3 out of 7 give a double
  // theme "(3+3 von 7)", while the next test would report the first pack alone as dominant.
  if (themes.size() >= 2 && themes[1].count == erst.count && erst.count >= 2)
    return fmt::format("{}/{}-Doppelthema ({}+{} von {})", erst.pack_de, themes[1].pack_de, erst.count,
                       themes[1].count, gesamt);
  if (erst.count >= 3) return fmt::format("{}-lastig ({} von {})", erst.pack_de, erst.count, gesamt);
  if (erst.count == 2) return fmt::format("leichter {}-Schwerpunkt (2 von {})", erst.pack_de, gesamt);
  // Reached only when the top count is 1, so every pack in the map occurs once. The pack total is
  // taken from the map because the theme list is cut off after three entries.
  return fmt::format("noch kein klarer Schwerpunkt (je 1 Item aus {} Paketen)", packs.size());
}

// Scores every build against the tower and returns them all, best first, including builds without
// any overlap. The slugs passed in must be known to the item data, because their views are
// dereferenced without a test further down.
std::vector<BuildTreffer> matching_builds(const BuildAdvisor::Daten& daten, const std::vector<std::string>& known,
                                          const Zaehlung& packs) {
  const std::set<std::string> besessen(known.begin(), known.end());
  std::vector<BuildTreffer> liste;
  for (std::size_t i = 0; i < daten.builds.size(); ++i) {
    const MetaBuild& b = daten.builds[i];
    BuildTreffer m;
    m.slug = b.slug;
    m.name = b.anzeigename();
    // Sets keep a slug that is both a core item and a listed item from counting twice, and owned
    // copies of one item count as a single match.
    std::set<std::string> ueberlapp, kern;
    for (const auto& s : b.core)
      if (besessen.contains(s)) {
        ++m.core_overlap;
        kern.insert(s);
        ueberlapp.insert(s);
      }
    for (const auto& s : b.items)
      if (besessen.contains(s)) ueberlapp.insert(s);
    // The pack counts are parallel to the builds, hence the shared index. A pack contributes at
    // most what the build uses: with 3 in the build and 5 in the tower it adds 3.
    for (const auto& [p, n] : daten.pack_counts[i])
      if (const int turm = zaehlung(packs, p); turm > 0) m.pack_overlap += std::min(n, turm);
    // The overlap contains the core matches too, so the difference leaves the owned non-core
    // items. Two core matches, one other item and a pack overlap of 3 score 2*2 + 1 + 0.5*3 = 6.5.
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
  // Ties on score fall back to the overlap size, then to the lower-cased name. Builds equal in all
  // three keep their order from the data.
  std::stable_sort(liste.begin(), liste.end(), [](const BuildTreffer& a, const BuildTreffer& b) {
    if (a.match_score != b.match_score) return a.match_score > b.match_score;
    if (a.overlap != b.overlap) return a.overlap > b.overlap;
    return helfer::klein_unicode(a.name) < helfer::klein_unicode(b.name);
  });
  return liste;
}

// Builds the tower picture that all ratings in this mode rest on. Empty slots are skipped and
// unknown slugs are set aside, so the item count, the theme shares and the pack counts cover known
// items only. Copies stay in the owned list, because the duplicate points later count them there.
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
    // The wildcard pack is left out of the theme counts and tracked as its own number; the rating
    // adds that number to whichever pack it looks at. The complete pack list of each item goes
    // into the second map.
    for (const auto& p : s.themed)
      if (p != WILDCARD_PACK) erhoehen(a.packs, p);
    for (const auto& p : s.packs) erhoehen(a.packs_all, p);
    if (s.packs.empty()) ++a.ohne_paket;
    if (s.wildcard) ++a.wildcards;
    erhoehen(a.damage_types, s.d->damage_type.empty() ? "unbekannt" : s.d->damage_type);
  }
  for (const auto& [slug, n] : kopien)
    if (n > 1) a.duplicates.emplace_back(slug, n);

  // A copy is sorted, so the map in the result keeps its own order. Equal counts are ordered by
  // pack name, which makes the three themes chosen independent of slot order.
  Zaehlung sortiert = a.packs;
  std::sort(sortiert.begin(), sortiert.end(),
            [](const auto& x, const auto& y) { return x.second != y.second ? x.second > y.second : x.first < y.first; });
  for (std::size_t i = 0; i < sortiert.size() && i < 3; ++i) {
    const auto& [p, n] = sortiert[i];
    // The item count cannot be zero here, since a counted pack needs an owned item. An item with
    // two themed packs counts for both, so the shares may add up to more than 1. A theme is
    // dominant from two items on.
    a.themes.push_back({p, pack_label(p), n, pywerte::runden(static_cast<double>(n) / a.count, 3), n >= 2});
  }

  // Each distinct item is visited once in slug order and yields one entry per pack its ability
  // names. Its copies travel along as a number: two copies raise the pack's ability count by 2 but
  // create a single entry.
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
  // Both calls read the counts gathered above, so they have to come last; the archetype also needs
  // the finished theme list.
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

// Number words are taken from the table for 2 to 6 only; other values are written as digits.
std::string anzahl_de(int n) { return n >= 2 && n <= 6 ? NUM_DE[n] : std::to_string(n); }

// Words an item's place among the ratable shop items. The lead over the runner-up matters only for
// first place, and there the verdict tempers the praise, so the best of a weak shop is still
// called weak.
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
  // Second place is tested before last place, so in a shop of two the other item is called second
  // best, not weakest.
  if (platz == 2) return fmt::format("zweitbeste Wahl von {}", anzahl);
  if (platz == n) return fmt::format("schwaechste Wahl von {}", anzahl);
  return fmt::format("Platz {} von {}", platz, anzahl);
}

ItemBewertung turm_unbewertbar(const Feld& slug) {
  ItemBewertung r = unbewertbar(slug, EIGENER_TURM);
  r.mode = "adaptive";
  r.relative_rank = RelativerRang::ausser_wertung();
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

// Rates one item against the tower by collecting named point parts and adding them up, while the
// strongest finding becomes the main reason and the rest become notes. The item itself is not part
// of the analysis, so all counts refer to what is already owned. Without a basis from the item
// data or the observation, the result is marked as not ratable.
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
  // A wildcard item joins the largest pack in the tower, and the tie goes to the first name
  // whatever order the map has. Other items take their best themed pack, with each owned wildcard
  // counted as a member: two pack items plus one wildcard give 3.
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
    // The points table is indexed only for 1 to 4 matches; from 5 on the fixed maximum applies.
    teile.emplace_back("Paket", treffer >= 5 ? ADAPT_PACK_PTS_MAX : ADAPT_PACK_PTS[treffer]);
    if (treffer >= 2)
      grund = fmt::format("Verstaerkt dein {}-Thema ({} von {} Items)", pack_label(*treffer_pack), treffer, a.count);
    else
      notizen.push_back(fmt::format("1 weiteres {}-Item im Turm", pack_label(*treffer_pack)));
  } else {
    treffer_pack.reset();
  }

  // Only the two leading themes can pay, only if dominant, and at most one of them does. The table
  // index is the theme's place, so matching the first theme and matching the second use different
  // entries.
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
  // Points grow with the copies behind the matching abilities: two entries with 2 and 1 copies
  // make n = 3, which is the base plus two steps, up to the cap.
  if (!verstaerker.empty()) {
    int n = 0;
    for (const auto* f : verstaerker) n += f->copies;
    teile.emplace_back("Turm-Faehigkeit",
                       std::min(ADAPT_OWNED_ABILITY_MAX, ADAPT_OWNED_ABILITY_PTS + ADAPT_OWNED_ABILITY_STEP * (n - 1)));
    // This text takes precedence over earlier findings: if the pack match has already set the main
    // reason, it becomes the first note.
    vorn_anfuegen(grund, notizen,
                  verstaerker.size() == 1
                      ? fmt::format("Dein {} verstaerkt {}-Items", verstaerker[0]->name_de, verstaerker[0]->boosts_de)
                      : fmt::format("{} deiner Items verstaerken {}-Items", verstaerker.size(),
                                    verstaerker[0]->boosts_de));
  }

  if (!s.genannt.empty()) {
    std::string pack;
    // Starting at -1 lets a pack with no owned items win as well, so a pack is always chosen and
    // the table index lies between 0 and 2. Owned wildcards are not added here, unlike in the pack
    // match.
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

  // Counts the copies already owned, so the offered item would be number d + 1: with one in the
  // tower the text says "2. Exemplar".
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
      // The first number is the count of meta builds that the fallback reason below quotes; the
      // second weighs more. Values of 2 and 1 give 2*2 + 3*1 = 7 points before the cap.
      m = it->second.first;
      teile.emplace_back("Meta", std::min(ADAPT_META_PTS_MAX, 2.0 * m + 3.0 * it->second.second));
    }

  // Looks at the item pool instead of the tower, so an item can earn these points even when the
  // tower is empty. A best payoff of 4 gives 6 points before the cap.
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

  // Fallback when no step above supplied a main reason. The order matters: an empty tower explains
  // the missing link better than the meta builds do. The potential is mentioned only in this case,
  // although its points count regardless.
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
  r.synergy_pack = SynergiePack::gesucht(treffer_pack);
  r.synergy_count = treffer;
  // Rounding happens after the sum was taken, so it affects only the displayed parts and never the
  // score or the verdict.
  for (auto& [name, punkte] : teile) punkte = pywerte::runden(punkte, 2);
  r.components = std::move(teile);
  return r;
}

// Rates the item against the build first, then raises that score by what the tower rating is
// worth. The tower rating passed in must belong to the same item. If the build rating fails, it is
// returned without any lift.
ItemBewertung kombinieren(const BuildAdvisor::Daten& daten, const Eintrag& build, const Feld& slug,
                          const TurmAnalyse& a, const ItemBewertung& turm,
                          const std::optional<Beobachtung>& beobachtet) {
  ItemBewertung r = rate_gegen(daten, build, slug, a.owned, beobachtet);
  r.mode = "combined";
  if (!r.bewertbar) return r;
  const double ta = turm.score_raw;
  // Below the floor only the small tiebreak share remains, which still orders items with equal
  // build scores by their tower score. Above the floor the excess adds a larger lift.
  const double lift = COMBINED_LIFT_FACTOR * std::max(ta - COMBINED_LIFT_FLOOR, 0.0) + COMBINED_TIEBREAK_FACTOR * ta;
  double score = r.score_raw + lift;
  // A strong tower verdict guarantees a minimum score even if the item does nothing for the build.
  if (turm.verdict == "core") score = std::max(score, COMBINED_FLOOR_CORE);
  if (turm.verdict == "good") score = std::max(score, COMBINED_FLOOR_GOOD);
  score = clamp(score, 0, 100);
  const std::string grund_build = r.reason;
  r.score_raw = pywerte::runden(score, 3);
  r.score = static_cast<int>(pywerte::runden_ganz(score));
  // The score has changed, so the verdict is derived again, with higher thresholds than tower mode
  // uses: 88, 58 and 36 instead of 68, 46 and 22.
  r.verdict = verdict_nach(score, 88, 58, 36);
  r.reason_build = grund_build;
  r.reason_rovaz = turm.reason;
  r.adaptive_score = turm.score;
  r.adaptive_verdict = turm.verdict;
  r.synergy_pack = turm.synergy_pack;
  r.synergy_count = turm.synergy_count;
  // The tower is mentioned only when it made a noticeable difference; otherwise the build's reason
  // stands alone.
  if (lift >= 4 || turm.verdict == "core" || turm.verdict == "good")
    r.reason = fmt::format("{} | Turm: {}", grund_build, turm.reason);
  return r;
}

}  // namespace

ItemBewertung BuildAdvisor::rate_adaptive(const Feld& item_slug, const std::vector<Feld>& owned_slugs,
                                          const TurmAnalyse* analysis,
                                          const std::optional<Beobachtung>& beobachtet) const {
  const auto t = stand();
  // A ready analysis takes the place of the owned slugs, which are then ignored, so it must
  // describe the same tower. It spares repeated analysis when several items are rated.
  if (analysis) return rate_turm(*t->daten, item_slug, *analysis, beobachtet);
  return rate_turm(*t->daten, item_slug, analysieren(*t->daten, owned_slugs), beobachtet);
}

std::vector<ItemBewertung> BuildAdvisor::rate_shop_adaptive(const std::vector<Feld>& shop_slugs,
                                                            const std::vector<Feld>& owned_slugs,
                                                            const std::optional<std::string>& build_slug,
                                                            const Beobachtungen& beobachtet) const {
  // The state is fetched once, so item data and build lookup for the whole shop come from the same
  // one.
  const auto t = stand();
  const Daten& daten = *t->daten;
  const TurmAnalyse a = analysieren(daten, owned_slugs);
  const Eintrag* build = build_slug ? t->finde(*build_slug) : nullptr;
  std::vector<ItemBewertung> liste;
  liste.reserve(shop_slugs.size());
  for (std::size_t i = 0; i < shop_slugs.size(); ++i) {
    const auto b = beobachtung_fuer(beobachtet, i);
    ItemBewertung r = rate_turm(daten, shop_slugs[i], a, b);
    // Without a build, or when the slug finds none, the pure tower rating stays. Otherwise that
    // rating feeds the combined one.
    if (build) r = kombinieren(daten, *build, shop_slugs[i], a, r, b);
    r.slot = static_cast<int>(i);
    // Set here for all results, since neither the unratable result nor the combined rating fills
    // it in.
    r.archetype = a.archetype;
    liste.push_back(std::move(r));
  }
  const auto reihe = rang_setzen(liste);
  // Places are given to ratable items only, so they run from 1 to n without gaps. Working through
  // indices leaves the results in shop order.
  std::vector<std::size_t> bewertbar;
  for (std::size_t i : reihe)
    if (liste[i].bewertbar) bewertbar.push_back(i);
  const int n = static_cast<int>(bewertbar.size());
  for (int k = 1; k <= n; ++k) {
    ItemBewertung& r = liste[bewertbar[k - 1]];
    // Only first place gets a margin, and only if there is a runner-up: 71.25 against 64.5 gives
    // 6.75.
    const double abstand = k == 1 && n > 1 ? pywerte::runden(r.score_raw - liste[bewertbar[1]].score_raw, 3) : 0.0;
    r.relative_rank = RelativerRang::auf_platz(k);
    r.relative_margin = abstand;
    r.relative_note = relative_note(k, n, r.verdict, abstand);
    r.recommended = k == 1;
    // The plain reason is saved before the place note is put in front of it.
    r.reason_base = r.reason;
    if (!r.relative_note->empty()) r.reason = *r.relative_note + " - " + r.reason;
  }
  for (auto& r : liste)
    if (!r.bewertbar) {
      r.relative_rank = RelativerRang::ausser_wertung();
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
  // The temporary list lives until the loop ends, so the winner can be moved out of it. An empty
  // shop or one without ratable items has no first place and yields no value.
  for (auto& r : rate_shop_adaptive(shop_slugs, owned_slugs, build_slug, beobachtet))
    if (r.relative_rank.bestes()) return std::move(r);
  return std::nullopt;
}

}  // namespace qv::scoring
