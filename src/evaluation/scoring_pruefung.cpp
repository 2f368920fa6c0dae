/*
 * Checks the rating engine by rating fixed offers against fixed towers and builds, and prints the
 * tables it judges so that a reader can follow them. selbstpruefung passes one Pruefung through
 * everything: first the demonstration and the tower checks over a copy of the data, then a block
 * that writes own builds into a temporary root and compares an engine with them to one without. A
 * Grenze taken between the two parts lets bilanz split the shared counts, so nothing may be
 * counted for the second part before it is taken. An unreadable item list or a missing reference
 * build ends the run early with a skip.
 */
#include "evaluation/scoring_pruefung.hpp"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"

namespace qv::scoring {

namespace {

// The checks below name items and builds of the shipped sample set. `soulspiker`
// is the reference build: the demonstration and every expectation of build mode
// are worked out against it. Should the templates ever lose it, the self-check
// says so and skips instead of failing on every line.
constexpr const char* REFERENZ_BUILD = "soulspiker";
// Only a preference: build_demo takes another template when this one is missing.
constexpr const char* ZWEITER_BUILD = "silver-moon";
constexpr const char* FREMDER_BUILD = "bomba";  // knows no Dark item

// The reference shop against the reference build: core, skip, situational, good, good, skip.
const std::vector<Feld> REFERENZ_LADEN{"twilight_s_edge", "storm_blade", "shadow_ring",
                                       "shadow_bow",      "shadow_staff", "frost_helm"};
// Belongs to REFERENZ_LADEN place by place; a change to one list needs the same change in the
// other.
const std::vector<std::string> REFERENZ_URTEILE{"core", "skip", "situational", "good", "good", "skip"};

// Several expectations hang on exactly these three: the wildcard check wants a synergy_count of 3,
// and the duplicate checks offer shadow_ring and shadow_bow because they already stand here.
const std::vector<Feld> DUNKEL_TURM{"shadow_ring", "shadow_bow", "shadow_hammer"};
const std::vector<Feld> REFERENZ_TURM{"twilight_s_edge", "cursed_garnet", "shadow_shield", "shadow_bow", "chopper"};

// "   [OK ] text" / "   [FEHL] text", closing "Insgesamt : {bestanden} von {gesamt} bestanden".
constexpr pruefrahmen::Format FORMAT{
    .ok = "   [OK ] ", .fehler = "   [FEHL] ", .sprung = "   [SPRUNG] ", .zeit = "   [ZEIT] ", .detail_vor = " - ",
    .einzug = 3, .bestanden = "Insgesamt                    : {bestanden} von {gesamt} bestanden",
    .gescheitert = "Insgesamt                    : {bestanden} von {gesamt} bestanden",
};

using pruefrahmen::Pruefung;

// Where the own-builds block begins: passed and failed checks before it.
struct Grenze {
  // Both numbers are positions in counts that only grow, so subtracting them later yields what the
  // own-builds block added.
  int bestanden = 0;
  std::size_t fehler = 0;
};

// Python-style column: cut to the width and padded, counting code points.
std::string spalte(std::string_view text, std::size_t breite, bool rechts = false) {
  // i ends on the byte where the first code point past the width begins, or at the end of the
  // text. Bytes of the form 10xxxxxx continue a UTF-8 character and are passed over, so a cut
  // never splits one: "Bär" at width 2 stops at i = 3 and keeps "Bä".
  std::size_t zeichen = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (zeichen == breite) break;
    ++zeichen;
  }
  const std::string kopf(text.substr(0, i));
  // zeichen never passes breite, because the loop breaks on reaching it; otherwise this unsigned
  // difference would wrap to a huge length.
  const std::string fuell(breite - zeichen, ' ');
  return rechts ? fuell + kopf : kopf + fuell;
}

// An empty string gets the substitute too, so that a table cell is never blank.
std::string oder(const std::optional<std::string>& wert, std::string_view ersatz) {
  return wert && !wert->empty() ? *wert : std::string(ersatz);
}

// Prints the rows in the order given, which for rate_shop is slot order; the rank follows the
// verdict, as in "core #1".
void tabelle(const std::string& titel, const std::vector<ItemBewertung>& zeilen) {
  std::cout << "\n" << titel << "\n";
  std::cout << spalte("Item", 24) << " " << spalte("Paket", 14) << " " << spalte("Selt.", 10) << " "
            << spalte("Urteil", 16) << " " << spalte("Score", 5, true) << "  Begruendung\n";
  std::cout << std::string(140, '-') << "\n";
  for (const auto& r : zeilen) {
    std::string urteil = r.verdict;
    // A single rating from rate has no rank, since only rang_setzen gives one, so the number is
    // optional here.
    if (r.rank) urteil += fmt::format(" #{}", *r.rank);
    std::cout << spalte(r.name_de.empty() ? "?" : r.name_de, 24) << " " << spalte(oder(r.pack_de, "-"), 14) << " "
              << spalte(oder(r.rarity, "-"), 10) << " " << spalte(urteil, 16) << " "
              << spalte(std::to_string(r.score), 5, true) << "  " << r.reason << "\n";
  }
}

// Takes the rows by value because it sorts them. The callers go on reading their own vector by
// slot, for example r[5] in rang_pruefen.
void tabelle_adaptiv(const std::string& titel, std::vector<ItemBewertung> zeilen) {
  std::cout << "\n" << titel << "\n";
  std::cout << spalte("#", 2, true) << " " << spalte("Item", 22) << " " << spalte("Paket", 12) << " "
            << spalte("Selt.", 10) << " " << spalte("Urteil", 12) << " " << spalte("Score", 5, true)
            << "  Begruendung\n";
  std::cout << std::string(150, '-') << "\n";
  // A row without a place gets a number far above any shop's size, so it sorts behind the placed
  // ones and is printed as "-".
  const auto platz = [](const ItemBewertung& r) { return r.relative_rank.platz().value_or(1 << 20); };
  // Place first, then slot, which keeps the rows without a place in the order of the shop.
  std::ranges::stable_sort(zeilen, [&](const ItemBewertung& a, const ItemBewertung& b) {
    return std::pair(platz(a), a.slot.value_or(0)) < std::pair(platz(b), b.slot.value_or(0));
  });
  for (const auto& r : zeilen) {
    const std::string nr = platz(r) < (1 << 20) ? std::to_string(platz(r)) : "-";
    std::cout << spalte(nr, 2, true) << " " << spalte(r.name_de.empty() ? "?" : r.name_de, 22) << " "
              << spalte(oder(r.pack_de, "-"), 12) << " " << spalte(oder(r.rarity, "-"), 10) << " "
              << spalte(r.verdict, 12) << " " << spalte(std::to_string(r.score), 5, true) << "  " << r.reason << "\n";
  }
}

void analyse_zeigen(const TurmAnalyse& a) {
  std::vector<std::string> pakete, alle, themen, arten;
  for (const auto& [p, n] : a.packs) pakete.push_back(fmt::format("{} {}", pack_label(p), n));
  for (const auto& [p, n] : a.packs_all) alle.push_back(fmt::format("{} {}", pack_label(p), n));
  // Adding 0.5 before the cast rounds to the nearest whole percent: a share of 0.666 gives 67.1
  // and prints 67, where the cast alone would print 66.
  for (const auto& t : a.themes) themen.push_back(fmt::format("{} {}%", t.pack_de, static_cast<int>(t.share * 100 + 0.5)));
  for (const auto& [art, n] : a.damage_types) arten.push_back(fmt::format("{} {}", art, n));
  std::cout << fmt::format("  Belegt        : {}\n", a.count);
  std::cout << fmt::format("  Pakete        : {} (mit Fuellern: {})\n", fmt::join(pakete, ", "), fmt::join(alle, ", "));
  std::cout << fmt::format("  Themen        : {}\n", fmt::join(themen, ", "));
  std::cout << fmt::format("  Schadensarten : {}\n", fmt::join(arten, ", "));
  if (a.abilities.empty()) std::cout << "  Faehigkeit    : keine deiner Items nennt ein Paket\n";
  for (const auto& f : a.abilities)
    std::cout << fmt::format("  Faehigkeit    : {} ({}x) verstaerkt {}\n", f.name_de, f.copies, f.boosts_de);
  std::cout << fmt::format("  Archetyp      : {}\n", a.archetype);
  // At most three builds are shown, fewer when the analysis found fewer.
  for (std::size_t i = 0; i < a.matching_builds.size() && i < 3; ++i) {
    const auto& m = a.matching_builds[i];
    std::cout << fmt::format("  Meta-Build    : {} - {} gemeinsam, {} Kern, {} Paket, {:.1f} Punkte\n", m.name, m.overlap,
                             m.core_overlap, m.pack_overlap, m.match_score);
  }
}

// The pointer leads into zeilen, so that vector has to stay alive and unchanged while it is used.
// A field without a slug never matches; no match gives nullptr, which the callers test before
// reading.
const ItemBewertung* zu(const std::vector<ItemBewertung>& zeilen, std::string_view slug) {
  for (const auto& r : zeilen)
    if (r.slug == slug) return &r;
  return nullptr;
}

// Takes the nullptr of zu as "no place", so the two can be nested without a test in between.
std::optional<int> platz_von(const ItemBewertung* r) {
  return r ? r->relative_rank.platz() : std::nullopt;
}

// Turns ratings into a form that eigene_pruefen can compare as a whole, so a difference in any
// field that to_json writes is noticed, not just one in the score.
json_io::Json als_json(const std::vector<ItemBewertung>& zeilen) {
  json_io::Json aus = json_io::Json::array();
  for (const auto& r : zeilen) aus.push_back(to_json(r));
  return aus;
}

bool enthaelt(std::string_view text, std::string_view teil) { return text.find(teil) != std::string_view::npos; }

// Runs a check body; an exception fails the check with its message instead of ending the run.
void sicher(Pruefung& p, const std::string& text, const std::function<bool()>& pruefung) {
  try {
    // The body runs before p.pruefe is entered. If it throws, nothing has been counted yet and the
    // handler adds one failure, so each call leaves a single entry.
    p.pruefe(pruefung(), text);
  } catch (const std::exception& e) {
    p.pruefe(false, text + " (Ausnahme: " + e.what() + ")");
  }
}

// ---------------------------------------------------------------- build mode demo

void builds_zeigen(const BuildAdvisor& engine) {
  // A damaged file of own builds is only mentioned here; the builds that did load are listed all
  // the same.
  std::cout << "=== Verfuegbare Builds ===\n";
  for (const auto& b : engine.list_builds()) {
    const std::string pakete = b.packs_de.empty() ? "-" : fmt::format("{}", fmt::join(b.packs_de, "/"));
    std::cout << fmt::format("  [{:5}] {:20} {:22} {:2} Items ({} Kern + {} Flex)  Schwerpunkt: {}\n", b.herkunft,
                             b.slug, b.name, b.item_count, b.core_count, b.flex_count, pakete);
  }
  if (const auto fehler = engine.eigene_fehler()) std::cout << "  Hinweis zu den eigenen Builds: " << *fehler << "\n";
}

// Shows tables without counting a check. If it throws, bestehend_pruefen records one failure and
// the checks go on.
void build_demo(const BuildAdvisor& engine) {
  std::vector<ItemBewertung> einzeln;
  // The last slug is not in the item list, so the table also shows what the row of an unrateable
  // item looks like.
  for (const char* slug : {"twilight_s_edge", "cursed_garnet", "shadow_shield", "shadow_bow", "shadow_orb",
                           "arcane_tome", "chopper", "dark_shard", "gibt_es_nicht"})
    einzeln.push_back(engine.rate(std::string(slug), REFERENZ_BUILD));
  tabelle(fmt::format("=== Einzelbewertung gegen '{}' (ohne Turm) ===", REFERENZ_BUILD), einzeln);
  tabelle(fmt::format("=== Shop gegen '{}', nichts im Besitz ===", REFERENZ_BUILD),
          engine.rate_shop(REFERENZ_LADEN, REFERENZ_BUILD));
  // Owned items enter through owned_bonus, so against the table before only offers sharing a
  // themed pack with these three can change, and core or flex offers by 1.5 points at most.
  const std::vector<std::string> arkan{"arcane_tome", "arcane_axe", "arcane_ring"};
  tabelle(fmt::format("=== Derselbe Shop gegen '{}', drei Arkan-Items im Besitz ===", REFERENZ_BUILD),
          engine.rate_shop(REFERENZ_LADEN, REFERENZ_BUILD, arkan));
  // The second template: silver-moon, or whichever other template the list has.
  std::optional<std::string> zweiter;
  // The first other template is taken at once, and after that only ZWEITER_BUILD can replace it,
  // wherever it stands in the list.
  for (const auto& b : *engine.builds())
    if (b.slug != REFERENZ_BUILD && (!zweiter || b.slug == ZWEITER_BUILD)) zweiter = b.slug;
  if (zweiter)
    tabelle(fmt::format("=== Derselbe Shop gegen '{}' ===", *zweiter), engine.rate_shop(REFERENZ_LADEN, *zweiter));
  // Empty when even the first rank is a "skip"; the last branch prints that case.
  const auto bestes = engine.best_pick(REFERENZ_LADEN, REFERENZ_BUILD);
  std::cout << "\n";
  if (bestes)
    std::cout << fmt::format("Empfehlung fuer '{}': {} ({}) - {}\n", REFERENZ_BUILD, bestes->name_de, bestes->score,
                             bestes->reason);
  else
    std::cout << fmt::format("Keine Empfehlung fuer '{}' - nichts im Shop passt.\n", REFERENZ_BUILD);
}

// ---------------------------------------------------------------- tower mode

void analyse_pruefen(Pruefung& p, const BuildAdvisor& e) {
  std::cout << "\n-- Turm-Analyse --\n";
  // A tower field may be empty. It must not raise the count, which is expected to be 2 for three
  // fields.
  const auto leer = e.analyze_rovaz({std::nullopt, "shadow_ring", "shadow_bow"});
  p.pruefe(leer.count == 2, fmt::format("leeres Feld zaehlt nicht mit (Belegt {})", leer.count));
  const auto doppelt = e.analyze_rovaz({"shadow_ring", "shadow_ring", "shadow_bow"});
  // duplicates holds pairs of slug and number of copies, so the check wants the 2 as well as the
  // slug.
  p.pruefe(std::ranges::find(doppelt.duplicates, std::pair<std::string, int>{"shadow_ring", 2}) != doppelt.duplicates.end(),
        "Doppeltes Item wird gefunden");
  const auto neutral = e.analyze_rovaz({"chopper", "spyglass", "iron_dagger", "shadow_ring"});
  p.pruefe(std::ranges::none_of(neutral.themes, [](const Thema& t) { return t.pack == NEUTRAL_PACK; }),
        "Neutral ist nie ein Thema");
  const auto ref = e.analyze_rovaz(REFERENZ_TURM);
  analyse_zeigen(ref);
  // pack holds the name used in the item list, "Dark", while the archetype below is German text
  // and is matched as "Dunkelheit-lastig". The test for empty comes first because themes[0] needs
  // an element.
  p.pruefe(!ref.themes.empty() && ref.themes[0].pack == "Dark", "staerkstes Thema des Referenzturms ist Dunkelheit");
  p.pruefe(!ref.matching_builds.empty() && ref.matching_builds[0].slug == REFERENZ_BUILD,
        fmt::format("bester Meta-Build des Referenzturms ist '{}'", REFERENZ_BUILD));
  const auto dunkel = e.analyze_rovaz(DUNKEL_TURM);
  p.pruefe(dunkel.archetype.starts_with("Dunkelheit-lastig"), "Archetyp bei drei Dunkel-Items: " + dunkel.archetype);
}

void turm_pruefen(Pruefung& p, const BuildAdvisor& e) {
  std::cout << "\n-- Turm-Modus --\n";
  // The same offer is rated without and with the tower, so its rarity and its own record cancel
  // out and the difference is what the tower adds.
  const auto ohne = e.rate_adaptive("shadow_tome", {});
  const auto mit = e.rate_adaptive("shadow_tome", DUNKEL_TURM);
  p.pruefe(mit.score - ohne.score >= 25,
        fmt::format("Dunkel-Angebot gewinnt durch Dunkel-Turm mind. 25 Punkte ({} -> {})", ohne.score, mit.score));
  // Six offers, and the check on iron_dagger below expects place 6; adding or removing an offer
  // moves that number.
  const std::vector<Feld> laden{"shadow_tome", "storm_blade", "iron_dagger", "elven_orb", "witch_axe", "goblin_spear"};
  const auto shop = e.rate_shop_adaptive(laden, DUNKEL_TURM);
  tabelle_adaptiv("Shop gegen einen Dunkel-Turm", shop);
  const auto* dunkel = zu(shop, "shadow_tome");
  const auto* fremd = zu(shop, "storm_blade");
  // ADAPT_RARITY_BASE gives a legendary 20 and a common 8, so this holds only while the synergy
  // with three Dark items outweighs the gap in rarity.
  p.pruefe(dunkel && fremd && dunkel->score > fremd->score, "Dunkel-Angebot schlaegt fremdes Legendary");
  const auto bestes = e.best_pick_adaptive(laden, DUNKEL_TURM);
  p.pruefe(bestes && bestes->slug == "shadow_tome", "Dunkel-Angebot wird empfohlen");
  p.pruefe(platz_von(zu(shop, "iron_dagger")) == 6, "Neutral-Common ohne Bezug ist Letzter");

  // shadow_ring already stands in the tower and shadow_shield does not. The expected order is
  // empty tower, then duplicate, then new item: a second copy still gains from the theme, but less
  // than something new.
  const auto doppel = e.rate_adaptive("shadow_ring", DUNKEL_TURM);
  const auto neu = e.rate_adaptive("shadow_shield", DUNKEL_TURM);
  const auto doppel_leer = e.rate_adaptive("shadow_ring", {});
  p.pruefe(doppel.score < neu.score && doppel.score > doppel_leer.score,
        fmt::format("Doppeltes ({}) unter neuem Rare des Themas ({}), ueber leerem Turm ({})", doppel.score, neu.score,
                    doppel_leer.score));

  // The offers share no pack with this tower, which leaves rarity as the thing that should order
  // them.
  const std::vector<Feld> ohne_fokus{"elven_bomb", "storm_staff", "witch_hammer", "goblin_tome"};
  const std::vector<Feld> kristall{"crystal_hammer", "crystal_amulet", "crystal_staff",
                                   "crystal_ring",   "crystal_orb",    "crystal_blade"};
  const auto streu = e.rate_shop_adaptive(kristall, ohne_fokus);
  tabelle_adaptiv("Fremdes Paket gegen einen Turm ohne Schwerpunkt", streu);
  // Only the order of the numbers matters. A rarity missing from the map makes at() throw, which
  // adaptiv_pruefen counts as a failure of this part; an offer without a rarity is read as common.
  const std::map<std::string, int> rang{{"legendary", 4}, {"epic", 3}, {"rare", 2}, {"common", 1}};
  bool folgt = true, keins_gut = true;
  std::set<int> plaetze;
  for (const auto& a : streu) {
    keins_gut = keins_gut && a.verdict != "core" && a.verdict != "good";
    if (auto p = platz_von(&a)) plaetze.insert(*p);
    // Compares each pair in both directions, but only a strictly higher rarity demands a strictly
    // higher score. Two offers of equal rarity say nothing here.
    for (const auto& b : streu)
      if (rang.at(a.rarity.value_or("common")) > rang.at(b.rarity.value_or("common"))) folgt = folgt && a.score > b.score;
  }
  p.pruefe(folgt, "ohne Schwerpunkt folgt ein fremdes Paket der Seltenheit");
  p.pruefe(keins_gut, "ohne Schwerpunkt ist nichts 'core' oder 'good'");
  // Six different places mean that each offer has one and no two share one; a missing or doubled
  // place would make the set smaller.
  p.pruefe(plaetze.size() == 6, "alle sechs bekommen verschiedene Plaetze");
}

void rang_pruefen(Pruefung& p, const BuildAdvisor& e) {
  std::cout << "\n-- Relative Rangfolge --\n";
  // Five offers and one empty field; the sixth entry is the one expected to stay out of the
  // ranking.
  const std::vector<Feld> fuenf{"shadow_tome", "storm_blade", "chopper", "elven_orb", "witch_axe", std::nullopt};
  const auto r = e.rate_shop_adaptive(fuenf, DUNKEL_TURM);
  std::set<int> plaetze;
  // The result is in shop order, so the first five entries are the offers whatever their places.
  // The set must be exactly 1 to 5, which rules out gaps and shared places.
  for (std::size_t i = 0; i < 5; ++i)
    if (auto p = platz_von(&r[i])) plaetze.insert(*p);
  p.pruefe(plaetze == std::set<int>{1, 2, 3, 4, 5} && r[5].relative_rank == RelativerRang::ausser_wertung(),
        "fuenf Items und ein leeres Feld: Plaetze 1 bis 5 und keiner");
  const auto schwach = e.rate_shop_adaptive({"chopper", "spyglass", "iron_dagger"}, {});
  // Starts at the first offer, so the pointer is valid even if no offer holds place 1; the text
  // check below then judges that offer's note.
  const auto* erster = &schwach[0];
  for (const auto& s : schwach)
    if (platz_von(&s) == 1) erster = &s;
  const std::string notiz = erster->relative_note.value_or("");
  // Either wording is accepted, since how weak the best offer is depends on its score. The note is
  // added to the text so that a failure shows what was said.
  p.pruefe(enthaelt(notiz, "aber schwach") || enthaelt(notiz, "Mittelmass"), "bestes eines schwachen Shops: " + notiz);
  const auto gleich = e.rate_shop_adaptive({"shadow_tome", "shadow_tome", "chopper"}, DUNKEL_TURM);
  const auto p0 = platz_von(&gleich[0]), p1 = platz_von(&gleich[1]);
  // Equal offers must not share a place: the scores are equal, yet the places differ by exactly 1.
  // Both places are tested before they are read.
  p.pruefe(gleich[0].score == gleich[1].score && p0 && p1 && std::abs(*p0 - *p1) == 1,
        "zwei gleiche Angebote: gleicher Score, benachbarte Plaetze");
  // shadow_bow is in DUNKEL_TURM, so this offer would be a second copy.
  const auto doppel = e.rate_adaptive("shadow_bow", DUNKEL_TURM);
  p.pruefe(enthaelt(doppel.reason, "ANNAHME"), "Begruendung eines Doppelten nennt die ANNAHME");
  bool genau = true;
  // Tested in both directions: place 1 must be marked and no other row may be. A missing flag
  // counts as not recommended.
  for (const auto& s : r) genau = genau && (s.recommended.value_or(false) == (platz_von(&s) == 1));
  p.pruefe(genau, "'recommended' markiert genau Platz 1");
}

void kombination_pruefen(Pruefung& p, const BuildAdvisor& e) {
  std::cout << "\n-- Kombination mit einem Build --\n";
  // One offer of the tower's theme: two of them would both stand on the floor of a tower-rated "core".
  const std::vector<Feld> laden{"shadow_spear", "storm_blade", "witch_helm", "elven_orb", "chopper", std::nullopt};
  // The build in the third argument turns the tower rating into a combined one. This build shares
  // nothing with the Dark offer, so the tower has to decide.
  const auto fremd = e.rate_shop_adaptive(laden, DUNKEL_TURM, std::string(FREMDER_BUILD));
  tabelle_adaptiv(fmt::format("Dunkel-Turm mit dem unpassenden Build '{}'", FREMDER_BUILD), fremd);
  // Rows without a slug are let through, as the last field is empty and has no place to show.
  p.pruefe(std::ranges::all_of(fremd, [](const ItemBewertung& r) { return !r.slug || platz_von(&r).has_value(); }),
        "unpassender Build: jedes bekannte Item hat einen Platz");
  const ItemBewertung* spitze = nullptr;
  for (const auto& r : fremd)
    if (platz_von(&r) == 1) spitze = &r;
  p.pruefe(spitze && spitze->pack == "Dark", "unpassender Build: die Turm-Synergie entscheidet die Spitze");
  // The five offers that have a slug must leave five values. If the combination flattened two of
  // them to the same raw score, the set would be smaller and their order would rest on the slot
  // alone.
  std::set<double> roh;
  for (const auto& r : fremd)
    if (r.slug) roh.insert(r.score_raw);
  p.pruefe(roh.size() == 5, "Angebote ausserhalb des Builds behalten verschiedene Rohwerte");

  // The same offers as before, with the core item twilight_s_edge in place of the empty field, so
  // the two shops can be compared.
  const std::vector<Feld> mit_kern{"shadow_spear", "twilight_s_edge", "storm_blade", "witch_helm", "elven_orb", "chopper"};
  const auto passend = e.rate_shop_adaptive(mit_kern, DUNKEL_TURM, std::string(REFERENZ_BUILD));
  tabelle_adaptiv(fmt::format("Dunkel-Turm mit dem passenden Build '{}'", REFERENZ_BUILD), passend);
  const auto* kern = zu(passend, "twilight_s_edge");
  // The highest score under the unsuitable build is the bar for the core item: a build that fits
  // must not rate its core item lower than the other build rates its best offer.
  int bestes_fremd = 0;
  for (const auto& r : fremd) bestes_fremd = std::max(bestes_fremd, r.score);
  p.pruefe(kern && kern->verdict == "core" && kern->score >= bestes_fremd,
        fmt::format("Kern-Item des passenden Builds ist 'core' und mind. so hoch wie das beste unter '{}'", FREMDER_BUILD));
  // Five items of one theme, and an offer of that theme that the build does not hold. The tower
  // alone has to lift it to at least "good"; "core" is accepted too.
  const std::vector<Feld> stark{"shadow_ring", "shadow_bow", "shadow_hammer", "shadow_spear", "shadow_helm"};
  const auto gehoben = e.rate_shop_adaptive({"shadow_orb"}, stark, std::string(REFERENZ_BUILD));
  p.pruefe(gehoben[0].verdict == "good" || gehoben[0].verdict == "core",
        "ein dem Build fremdes Item wird von einem starken Turm gehoben: " + gehoben[0].verdict);
}

void faehigkeit_pruefen(Pruefung& p, const BuildAdvisor& e) {
  std::cout << "\n-- Faehigkeits-Synergie --\n";
  // The synergy must come from the ability here: silver_lance is expected because its text names
  // the Moon pack.
  const std::vector<Feld> mond_turm{"silver_lance", "chopper"};
  const auto a = e.analyze_rovaz(mond_turm);
  p.pruefe(std::ranges::any_of(a.abilities, [](const PaketFaehigkeit& f) { return f.boosts == "Moon" && f.slug == "silver_lance"; }),
        "Turm-Item, das Mond nennt, gilt als Mond-Verstaerker");
  const auto shop = e.rate_shop_adaptive({"lunar_blade", "storm_blade"}, mond_turm);
  const auto* mond = zu(shop, "lunar_blade");
  const auto* fremd = zu(shop, "storm_blade");
  // The German name is read from the item list, so a renamed item needs no change here. If the
  // slug is missing the name is empty, and the check below has to refuse that, since an empty text
  // is found in any reason.
  const std::string lanze = e.items()->nach_slug("silver_lance") ? e.items()->nach_slug("silver_lance")->name_de : "";
  p.pruefe(mond && !lanze.empty() && enthaelt(mond->reason, lanze), "Begruendung des Mond-Angebots nennt den Verstaerker");
  p.pruefe(mond && fremd && mond->score > fremd->score, "Mond-Angebot schlaegt fremdes Legendary");
  // The tower holds two Dragon items, and the offer's ability is meant to gain from both. The
  // verdict is added to the text when the offer was found, so a failure shows which one it got.
  const auto drache = e.rate_shop_adaptive({"kingslayer", "storm_blade", "chopper"}, {"dragon_ring", "dragon_draught"});
  const auto* k = zu(drache, "kingslayer");
  p.pruefe(k && platz_von(k) == 1 && k->verdict == "core",
        "Drache-Angebot, das mit zwei Drache-Items skaliert, ist Erster und 'core'" + (k ? " (" + k->verdict + ")" : ""));
}

void randfaelle_pruefen(Pruefung& p, const BuildAdvisor& e) {
  std::cout << "\n-- Randfaelle --\n";
  // Differs from an empty shop: there are six fields and six ratings, but none may get a place and
  // nothing may be recommended.
  const std::vector<Feld> leer(6, std::nullopt);
  const auto r = e.rate_shop_adaptive(leer, DUNKEL_TURM);
  p.pruefe(std::ranges::none_of(r, [](const ItemBewertung& b) { return platz_von(&b).has_value(); }) &&
            !e.best_pick_adaptive(leer, DUNKEL_TURM),
        "sechs leere Felder: keine Plaetze, keine Empfehlung");
  // With nothing to compare against, the note has to say that this is the only item instead of
  // praising it as the best.
  const auto eins = e.rate_shop_adaptive({"shadow_tome"}, DUNKEL_TURM);
  p.pruefe(eins[0].relative_note.value_or("").starts_with("einziges Item"), "ein Item im Shop: 'einziges Item ...'");
  // A slug that the list does not know must not be lost or end the analysis; it is handed back by
  // name.
  const auto a = e.analyze_rovaz({"shadow_ring", "gibt_es_nicht"});
  p.pruefe(a.unknown == std::vector<std::string>{"gibt_es_nicht"}, "unbekannte Slugs landen in 'unknown'");
  p.pruefe(e.rate_adaptive("gibt_es_nicht", DUNKEL_TURM).verdict == "skip", "unbekannter Slug wird 'skip'");
  // The 3 is the number of Dark items in DUNKEL_TURM. A wildcard is expected to take the strongest
  // pack's count in full; -1 in the text means that no count was set.
  const auto wild = e.rate_adaptive("turnbound_ring", DUNKEL_TURM);
  p.pruefe(wild.synergy_count == 3, fmt::format("Joker zaehlt wie das staerkste Paket des Turms ({})", wild.synergy_count.value_or(-1)));
}

void bildfakten_pruefen(Pruefung& p, const BuildAdvisor& e) {
  std::cout << "\n-- Bildfakten --\n";
  const auto items = e.items();
  // The item is looked up at run time, so these checks keep working when the list fills in a pack
  // that was missing.
  std::string ohne_paket;
  for (const auto& i : items->eintraege())
    if (i.pack.empty()) {
      ohne_paket = i.slug;
      break;
    }
  p.pruefe(!ohne_paket.empty(), "die Itemliste hat Items ohne Paket: " + ohne_paket);
  // The checks below all need such an item. Its absence was just counted as one failure, and going
  // on would rate an empty slug instead.
  if (ohne_paket.empty()) return;
  const std::vector<Feld> mond_turm{"moon_knife", "lunar_axe", "lunar_gem"};
  // The baseline without an observation: the same item against the same tower, so the later gain
  // in score comes from the image alone.
  const auto blind = e.rate_adaptive(ohne_paket, mond_turm);
  p.pruefe(blind.verdict == "skip" && enthaelt(blind.reason, PACK_UNBEKANNT_DE) && !blind.pack_quelle && !blind.rarity_quelle,
        "Item ohne Paket: 'skip', 'Paket unbekannt', keine Quellen");
  const Beobachtung mond{"Moon", "legendary"};
  const auto gesehen = e.rate_adaptive(ohne_paket, mond_turm, nullptr, mond);
  // Both values must be marked as read from the image. The sources matter because the record
  // itself has no pack, and the reason has to tell the user where the value came from.
  p.pruefe(gesehen.pack == "Moon" && gesehen.rarity == "legendary" && gesehen.pack_quelle == QUELLE_BILD &&
            gesehen.rarity_quelle == QUELLE_BILD && enthaelt(gesehen.reason, "aus dem Bild gelesen") &&
            gesehen.score > blind.score,
        fmt::format("mit Beobachtung Mond/legendary: Werte aus dem Bild, hoeherer Score ({} -> {})", blind.score,
                    gesehen.score));
  // An observation only fills gaps. shadow_ring has a pack in the list, so "Moon" must neither
  // replace it nor be named as its source.
  const auto gefuellt = e.rate_adaptive("shadow_ring", mond_turm, nullptr, mond);
  p.pruefe(gefuellt.pack == "Dark" && gefuellt.pack_quelle != QUELLE_BILD, "Beobachtung ueberschreibt kein gefuelltes Paket");
  // No slug but an observation: grundlage makes a record from the image alone and sets nur_bild,
  // and the item can still be rated, though without an ability.
  const auto nur_bild = e.rate_adaptive(std::nullopt, mond_turm, nullptr, mond);
  p.pruefe(nur_bild.bewertbar && nur_bild.nur_bild && nur_bild.name_de == NAME_NUR_BILD &&
            enthaelt(nur_bild.reason, "ohne seine Faehigkeit"),
        "leeres Feld mit Beobachtung: bewertbar, nur_bild, 'Unbekannter Gegenstand'");
  // Neither slug nor observation: grundlage returns nullopt, so the field stays unrateable with
  // score 0.
  const auto nichts = e.rate_adaptive(std::nullopt, mond_turm);
  p.pruefe(!nichts.bewertbar && nichts.score == 0, "leeres Feld ohne Beobachtung: nicht bewertbar, Score 0");
  // Two observations for four fields. The second field is truly empty, while the last two lie past
  // the end of the list and get none from beobachtung_fuer.
  const auto shop = e.rate_shop_adaptive({std::nullopt, std::nullopt, "storm_staff", "chopper"}, mond_turm, std::nullopt,
                                         Beobachtungen{mond, std::nullopt});
  p.pruefe(platz_von(&shop[0]) == 1 && !platz_von(&shop[1]),
        "nur aus dem Bild bekanntes Mond-Legendary fuehrt, ein wirklich leeres Feld hat keinen Platz");
  // The ratings are thrown away, because the only question is whether one of the calls throws.
  // sicher turns that into a failed check, so the build mode check after it still runs.
  sicher(p, "kein Fehler bei fehlender, leerer, unbekannter oder zu kurzer Beobachtung und ohne Turm", [&] {
    e.rate_adaptive(ohne_paket, mond_turm, nullptr, std::nullopt);
    e.rate_adaptive(ohne_paket, mond_turm, nullptr, Beobachtung{});
    e.rate_adaptive(ohne_paket, mond_turm, nullptr, Beobachtung{"Unsinn", "legendary"});
    e.rate_shop_adaptive({"chopper", std::nullopt, ohne_paket}, mond_turm, std::nullopt, Beobachtungen{mond});
    e.rate_shop_adaptive({"chopper", ohne_paket}, {});
    return true;
  });
  // Build mode finds no build item for the made-up pack, so the score starts at 2 and gets no
  // echo. The rarity adds at most 6 and nothing is owned, which makes 8 before any points for the
  // ability; the limit of 10 lies just above.
  const auto unsinn = e.rate(ohne_paket, REFERENZ_BUILD, {}, Beobachtung{"Unsinn", std::nullopt});
  p.pruefe(unsinn.verdict == "skip" && unsinn.score <= 10,
        fmt::format("ein Paketname, den es nicht gibt: 'skip' mit hoechstens 10 Punkten ({})", unsinn.score));
}

// bestes_vorher was picked before the tower checks ran over the same engine. Comparing it with a
// new pick shows whether those ratings changed anything in build mode.
void build_modus_pruefen(Pruefung& p, const BuildAdvisor& e, const std::optional<ItemBewertung>& bestes_vorher) {
  std::cout << "\n-- Build-Modus unveraendert --\n";
  const auto r = e.rate_shop(REFERENZ_LADEN, REFERENZ_BUILD);
  std::vector<std::string> urteile;
  for (const auto& b : r) urteile.push_back(b.verdict);
  // Compared place by place in shop order, so a swap of two verdicts fails as well.
  p.pruefe(urteile == REFERENZ_URTEILE, fmt::format("Urteile des Referenz-Shops: {}", fmt::join(urteile, ", ")));
  // Place, note and recommendation belong to tower mode. In build mode they have to stay at their
  // defaults, or they would show up in a rating that never ranked its offers that way.
  p.pruefe(std::ranges::none_of(r, [](const ItemBewertung& b) { return b.relative_rank != RelativerRang{} || b.relative_note || b.recommended; }),
        "keine relativen Felder im Build-Modus");
  const auto bestes = e.best_pick(REFERENZ_LADEN, REFERENZ_BUILD);
  // Both picks must exist; two empty results would compare equal and prove nothing.
  p.pruefe(bestes && bestes_vorher && bestes->slug == bestes_vorher->slug, "best_pick bleibt dasselbe Item");
}

void adaptiv_pruefen(Pruefung& p, const BuildAdvisor& e) {
  const std::string linie(150, '=');
  std::cout << "\n" << linie << "\nADAPTIVE BETRIEBSART - Bewertung nach dem eigenen Turm\n" << linie << "\n";
  // Has to be taken before the parts below run, since it stands for the state before any tower
  // rating of these checks.
  const auto bestes = e.best_pick(REFERENZ_LADEN, REFERENZ_BUILD);
  // The list needs functions of one signature, so a new part takes the Pruefung and the engine and
  // nothing more. build_modus_pruefen takes a third argument and has to come last, so it is called
  // after the loop.
  for (const auto& teil : {analyse_pruefen, turm_pruefen, rang_pruefen, kombination_pruefen, faehigkeit_pruefen,
                           randfaelle_pruefen, bildfakten_pruefen}) {
    // The guard is inside the loop: a part that throws loses its own remaining checks and counts
    // one failure, and the next part still runs.
    try {
      teil(p, e);
    } catch (const std::exception& x) {
      p.pruefe(false, std::string("Ausnahme: ") + x.what());
    }
  }
  build_modus_pruefen(p, e, bestes);
}

// ---------------------------------------------------------------- own builds

// An own build record in the store's form, every item core.
json_io::Json eigener_build(const std::string& slug, const std::string& name, const std::vector<std::string>& items) {
  // items and core hold the same list and flex is empty, so each item of such a build has to come
  // out as "core"; eigene_pruefen relies on that.
  json_io::Json b = json_io::Json::object();
  b["slug"] = slug;
  b["name"] = name;
  b["items"] = items;
  b["core"] = items;
  b["flex"] = json_io::Json::array();
  return b;
}

// The distinct items of each win in the real archive, newest first; throws when the
// archive can't be read.
std::vector<std::vector<std::string>> siege_des_archivs() {
  std::vector<std::vector<std::string>> siege;
  const auto stand = history_archive::archivstand_unveraendert();
  for (const auto& lauf : stand->laeufe)
    if (lauf->sieg_streng()) siege.push_back(build_identity::eindeutige_slugs(lauf->turm_slugs));
  // A win whose tower left no slugs would become a build without items. Dropping it here means the
  // callers can take any entry, such as front(), as a usable item list.
  std::erase_if(siege, [](const auto& s) { return s.empty(); });
  return siege;
}

// The own-builds checks: with own builds the meta part stays exactly as it was.
void eigene_pruefen(Pruefung& p, const fs::path& ordner) {
  // Two engines over the same folder that differ only in the switch for own builds, so any
  // difference between their ratings comes from those builds. mit is not const because its own
  // builds are reloaded further down.
  const BuildAdvisor ohne(ordner, false);
  BuildAdvisor mit(ordner, true);
  const auto eigene = mit.eigene();
  // The count must match what is stored, so that a build dropped while loading is noticed. An
  // empty list fails too, as the loops over eigene would then check nothing.
  p.pruefe(!eigene->empty() && eigene->size() == eigene_builds::alle(ordner).size(),
        fmt::format("alle eigenen Builds geladen ({})", eigene->size()));
  p.pruefe(ohne.eigene()->empty(), "ohne Schalter keine eigenen Builds");

  // The second shop has an empty field, so unrateable rows are compared as well.
  const std::vector<std::vector<Feld>> laeden{REFERENZ_LADEN,
                                              {"lunar_blade", "moonstone", "chopper", "ember_tome", std::nullopt, "frost_orb"},
                                              {"kingslayer", "dragon_bow", "heavy_bomb", "goblin_axe", "icy_axe", "amber"}};
  const std::vector<std::vector<Feld>> tuerme{{}, DUNKEL_TURM, {"moon_knife", "lunar_axe"}, {"frost_orb", "icy_axe", "chopper"}};
  int vergleiche = 0;
  bool gleich = true;
  // Each shop gives 1 comparison in build mode and 2 for each of the 4 towers, so 9; three shops
  // make 27 for each meta build. The loop over the towers below adds 4, so ten meta builds would
  // report 274.
  for (const auto& b : *ohne.builds())
    for (const auto& laden : laeden) {
      ++vergleiche;
      // Once a difference is found, the && skips the remaining ratings, but vergleiche keeps
      // counting. The number is therefore how many comparisons were planned, and on success also
      // how many were made.
      gleich = gleich && als_json(ohne.rate_shop(laden, b.slug)) == als_json(mit.rate_shop(laden, b.slug));
      for (const auto& turm : tuerme) {
        vergleiche += 2;
        gleich = gleich && als_json(ohne.rate_shop_adaptive(laden, turm, b.slug)) ==
                               als_json(mit.rate_shop_adaptive(laden, turm, b.slug));
        gleich = gleich && als_json(ohne.rate_shop_adaptive(laden, turm)) == als_json(mit.rate_shop_adaptive(laden, turm));
      }
    }
  for (const auto& turm : tuerme) {
    ++vergleiche;
    std::vector<std::string> a, b;
    // Only the slugs and their order are compared here: own builds must neither appear among the
    // matching builds nor push one out.
    for (const auto& m : ohne.analyze_rovaz(turm).matching_builds) a.push_back(m.slug);
    for (const auto& m : mit.analyze_rovaz(turm).matching_builds) b.push_back(m.slug);
    gleich = gleich && a == b;
  }
  p.pruefe(gleich, fmt::format("Meta-Bewertungen mit und ohne eigene Builds identisch ({} Vergleiche)", vergleiche));

  const auto liste_ohne = ohne.list_builds();
  const auto liste_mit = mit.list_builds();
  // The size is tested first and carried into the loop condition, so liste_mit[i] is not read past
  // its end when the second list is shorter.
  bool meta_gleich = liste_mit.size() >= liste_ohne.size();
  for (std::size_t i = 0; meta_gleich && i < liste_ohne.size(); ++i)
    meta_gleich = to_json(liste_ohne[i]) == to_json(liste_mit[i]);
  // The entry is a meta build exactly when its place lies within the first list's length. This
  // catches an own build among the meta builds as well as a meta build behind them.
  bool meta_zuerst = true;
  for (std::size_t i = 0; i < liste_mit.size(); ++i)
    meta_zuerst = meta_zuerst && (liste_mit[i].herkunft == HERKUNFT_META) == (i < liste_ohne.size());
  p.pruefe(meta_gleich && meta_zuerst, "Meta-Teil von list_builds identisch, Meta-Builds vor eigenen");

  // The index is made on demand, so a tower rating comes first to make sure that there is one to
  // look at.
  mit.rate_adaptive("chopper", DUNKEL_TURM);
  const auto* index = mit.adaptive_index();
  mit.eigene_neu_laden();
  // Compares the addresses: reloading own builds must not rebuild the index over the item list and
  // the meta builds. The first test rules out two null pointers passing as equal.
  p.pruefe(index && index == mit.adaptive_index(), "Turm-Index bleibt nach eigene_neu_laden dasselbe Objekt");

  // The flags gather the results of all own builds, so each statement below is one check however
  // many builds there are.
  bool aufgeloest = true, kern_ok = true, felder_gleich = true, nutzbar = true;
  // Only the names of the fields are compared, because the values differ from item to item.
  const auto meta_felder = [](const json_io::Json& j) {
    std::set<std::string> k;
    for (const auto& [key, v] : j.items()) k.insert(key);
    return k;
  };
  const auto meta_rating = to_json(mit.rate("chopper", REFERENZ_BUILD));
  for (const auto& b : *eigene) {
    // The build must be found by its slug and by its display name, and both ways must lead to the
    // same slug.
    aufgeloest = aufgeloest && mit.build_slug_for(b.slug) == b.slug && mit.build_slug_for(b.anzeigename()) == b.slug &&
                 mit.herkunft_von(b.slug) == HERKUNFT_EIGEN;
    for (std::size_t i = 0; i < b.core.size(); ++i) {
      const auto r = mit.rate(b.core[i], b.slug);
      // Only the first core item has to reach 90. position_base starts it at 97, so the bound
      // leaves room, while the later ones are only asked for the verdict.
      kern_ok = kern_ok && r.verdict == "core" && (i > 0 || r.score >= 90);
      felder_gleich = felder_gleich && meta_felder(to_json(r)) == meta_felder(meta_rating) && r.build == b.anzeigename();
    }
    // For build_packs only a throw would matter: the comma drops its result and yields true. Such
    // an exception leaves this function and is counted in eigene_block.
    nutzbar = nutzbar && !mit.rate_shop_adaptive(laeden[0], DUNKEL_TURM, b.slug).empty() &&
              mit.best_pick(std::vector<Feld>(b.core.begin(), b.core.end()), b.slug).has_value() &&
              (mit.build_packs(b.slug), true);
  }
  p.pruefe(aufgeloest, "jeder eigene Build loest sich nach Slug und Name auf und ist 'eigen'");
  p.pruefe(kern_ok, "Kern-Items eines eigenen Builds sind 'core', das erste mit mind. 90");
  p.pruefe(felder_gleich, "Bewertung gegen einen eigenen Build hat genau die Felder einer gegen einen Meta-Build");
  p.pruefe(nutzbar, "Kombination, best_pick und build_packs nehmen eigene Builds an");

  // The damaged store gets a folder of its own below ordner, with copies of the two lists, so the
  // engines above keep reading an intact one.
  const fs::path kaputt = ordner / "kaputt";
  fs::create_directories(kaputt);
  for (const char* name : {"items.json", "builds.json"}) fs::copy_file(ordner / name, kaputt / name);
  (void)speicher::schreiben(eigene_builds::pfad(kaputt), "kaputt");
  {
    // The damage is this check's own: its warning must not reach the console, where it
    // would read as one about the user's file.
    eigene_builds::Warnungsfang fang;
    // Built while fang is alive, because the warning arises on loading. Exactly one is expected:
    // none would mean that the damage went unreported.
    const BuildAdvisor defekt(kaputt, true);
    p.pruefe(defekt.rate("twilight_s_edge", REFERENZ_BUILD).verdict == "core" && defekt.eigene_fehler().has_value() &&
              fang.warnungen.size() == 1,
          "kaputte eigene_builds.json: Meta-Builds arbeiten, eigene_fehler ist gesetzt, die Warnung bleibt in der Pruefung");
  }
  // With the damaged file gone, the same folder now tests the missing file, which is an ordinary
  // state and must not set an error text.
  fs::remove(eigene_builds::pfad(kaputt));
  const BuildAdvisor fehlt(kaputt, true);
  p.pruefe(fehlt.eigene()->empty() && !fehlt.eigene_fehler(), "fehlende Datei: keine eigenen Builds, kein Fehlertext");
  bool geworfen = false;
  // Only UnbekannterBuild counts as the expected result. Any other exception passes this handler
  // and is recorded by eigene_block.
  try {
    mit.rate("chopper", "gibt-es-nicht");
  } catch (const UnbekannterBuild&) {
    geworfen = true;
  }
  p.pruefe(geworfen, "unbekannter Build wirft weiter den Nachschlagefehler");
}

// Returns the counts from before the block on each way out, so that bilanz can assign the block's
// own results, including its failure to get a folder.
Grenze eigene_block(Pruefung& p) {
  const std::string linie(150, '=');
  std::cout << "\n" << linie << "\nEIGENE BUILDS - gleichberechtigt bewertet, ohne bestehendes zu aendern\n" << linie << "\n";
  // Taken before anything else here is counted; a check placed above this line would be added to
  // the first part.
  const Grenze vorher{p.bestanden(), p.fehler().size()};
  std::vector<std::vector<std::string>> siege;
  try {
    // Has to happen before the Abschirmung below, whose root gets only the item list and the
    // builds and so has no archive to read.
    siege = siege_des_archivs();
    std::cout << fmt::format("{} Siege im echten Archiv\n", siege.size());
  } catch (const std::exception& e) {
    // Not "0 wins": builds from the archive's wins could not be made; the block goes on
    // with one from a made-up win.
    p.ueberspringe_mit_zeile("eigene Builds aus den Siegen des echten Archivs",
                             history_archive::uebersprungen_zeile(e.what()));
  }
  {
    // The user's data stays untouched: a root of its own with copies of the item list and builds.
    const abschirmung::Abschirmung probe("scoring", {.nur_dateien = std::vector<std::string>{"items.json", "builds.json"}});
    if (probe.fehler()) {
      p.pruefe(false, "kein temporaerer Ordner fuer die eigenen Builds: " + *probe.fehler());
      return vorher;
    }
    try {
      // Asked for while probe is alive, so this is the temporary root. Fetched earlier, it would
      // be the user's folder, and speichere would write there.
      const fs::path daten = pfade::daten_dir();
      json_io::Json builds = json_io::Json::array();
      // Two builds need at least three wins. With fewer, or after a failed read that left siege
      // empty, one build from a fixed list is used, so the checks below always have an own build
      // to work on.
      if (siege.size() >= 3) {
        // Joins the three wins without repeats and keeps the order in which the items first
        // appear. That order becomes the place in the core list and with it the score.
        std::vector<std::string> erste;
        // The archive lists the newest first: the first three wins are its last three.
        for (std::size_t i = siege.size() - 3; i < siege.size(); ++i)
          for (const auto& s : siege[i])
            if (std::ranges::find(erste, s) == erste.end()) erste.push_back(s);
        builds.push_back(eigener_build("eigen-erste-siege", "Erste Siege", erste));
        builds.push_back(eigener_build("eigen-neuester-sieg", "Neuester Sieg", siege.front()));
      } else {
        builds.push_back(eigener_build("eigen-frost-tag-12", "Frost (Tag 12)", {"frost_orb", "icy_axe", "frost_ring"}));
      }
      json_io::Json store = json_io::Json::object();
      store["version"] = eigene_builds::VERSION;
      store["builds"] = builds;
      // Must come before eigene_pruefen, whose engines read the store from this folder.
      eigene_builds::speichere(store, daten);
      eigene_pruefen(p, daten);
    } catch (const std::exception& e) {
      p.pruefe(false, std::string("Ausnahme im Block der eigenen Builds: ") + e.what());
    }
  }
  return vorher;
}

// Splits one running count in two. With a Grenze of 40 passed and 1 failed and a final state of 52
// passed and 3 failed, it prints 40 of 41 for the first part and 12 of 14 for the own builds.
int bilanz(const Pruefung& p, const Grenze& bestehend) {
  const std::string linie(150, '=');
  std::cout << "\n" << linie << "\n";
  const auto zeigen = [](std::string_view name, int bestanden, std::span<const std::string> fehler) {
    const std::size_t gesamt = static_cast<std::size_t>(bestanden) + fehler.size();
    // A part in which nothing was counted is left out rather than shown as 0 of 0.
    if (gesamt == 0) return;
    std::cout << fmt::format("Selbstpruefung {:14}: {} von {} bestanden\n", name, bestanden, gesamt);
    for (const auto& f : fehler) std::cout << "   FEHLGESCHLAGEN: " << f << "\n";
  };
  const std::span<const std::string> fehler(p.fehler());
  // Failures are kept in the order they occurred, so the number of failures at the Grenze is also
  // the index at which the second part's begin.
  zeigen("bestehend", bestehend.bestanden, fehler.subspan(0, bestehend.fehler));
  zeigen("eigene Builds", p.bestanden() - bestehend.bestanden, fehler.subspan(bestehend.fehler));
  // Closes the count over both parts together and gives the exit code, so a failure in either part
  // decides it.
  const int code = p.abschluss();
  std::cout << linie << std::endl;
  return code;
}

// The checks over the shipped builds; false when the rest can't run. The engine reads
// the user's own builds beside the shipped ones, from a copy: a damaged file is read as
// empty there and named as the user's, never set aside in the user's folder.
bool bestehend_pruefen(Pruefung& p) {
  std::vector<std::string> dateien{"items.json", "builds.json"};
  // The user's own builds are copied only if there are any. With the error code a failed lookup
  // counts as "not there" instead of throwing.
  if (std::error_code ec; fs::exists(eigene_builds::pfad(), ec)) dateien.push_back(eigene_builds::pfad().filename().string());
  // Declared before the engine and so destroyed after it: the folder stays in place for as long as
  // the engine may read from it, for instance when it loads something late.
  const abschirmung::Abschirmung kopie("scoring", {.nur_dateien = std::move(dateien)});
  if (kopie.fehler()) {
    p.pruefe(false, "Bewertung moeglich", "kein temporaerer Ordner: " + *kopie.fehler());
    return false;
  }
  // The lambda lets the engine be a const value and still turns a failed construction into a
  // counted failure. in_place builds it inside the optional, so it need not be copied or moved.
  const std::optional<BuildAdvisor> engine = [&p]() -> std::optional<BuildAdvisor> {
    try {
      return std::optional<BuildAdvisor>(std::in_place, pfade::daten_dir(), true);
    } catch (const std::exception& e) {
      p.pruefe(false, "Bewertung moeglich", e.what());
      return std::nullopt;
    }
  }();
  if (!engine) return false;
  builds_zeigen(*engine);
  // The slug alone is not enough: an own build could carry the same one, but the expectations only
  // hold for the shipped template.
  if (!engine->build_slug_for(REFERENZ_BUILD) || engine->herkunft_von(REFERENZ_BUILD) != HERKUNFT_META) {
    std::cout << fmt::format("=== Einzelbewertung gegen '{}' UEBERSPRUNGEN ===\n", REFERENZ_BUILD);
    std::cout << "  Die Vorlage gibt es nicht mehr - siehe Kommentar im Quelltext." << std::endl;
    p.ueberspringe("Einzelbewertung", fmt::format("Vorlage '{}' fehlt", REFERENZ_BUILD));
    return false;
  }
  // The demonstration is not a requirement for the checks, so a failure in it is counted and the
  // tower part still runs.
  try {
    build_demo(*engine);
  } catch (const std::exception& e) {
    p.pruefe(false, std::string("Demonstration abgebrochen: ") + e.what());
  }
  adaptiv_pruefen(p, *engine);
  return true;
}

}  // namespace

int selbstpruefung() {
  Pruefung p(FORMAT);
  // Every rating runs over the list's items: a damaged list is named once.
  if (const auto u = itemliste::ursache()) {
    // Counted as skipped, not as failed: a damaged list says nothing about whether the engine
    // rates correctly.
    p.ueberspringe("Bewertung moeglich", *u, itemliste::LESBAR);
    return p.abschluss();
  }
  // False means there is no usable engine or no reference build, and the own-builds checks need
  // both. The run then closes with the plain count, as there is no second part to split off.
  if (!bestehend_pruefen(p)) return p.abschluss();
  const Grenze bestehend = eigene_block(p);
  return bilanz(p, bestehend);
}

}  // namespace qv::scoring
