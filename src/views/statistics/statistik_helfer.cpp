/*
 * Turns stored keys, numbers and archived runs into what a statistics page displays: label pairs,
 * signed differences, axis ticks, wrapped words and rows resolved through the compendium.
 * Resolution starts from a run's tower and upgrade keys, which are joined into slot numbers; each
 * chosen upgrade and each encounter then goes through gedeutet, directly or by way of a store of
 * finished rows. The page-wide summary and the resolution of a single run share these steps, but
 * the summary keeps only the unknown identifiers. Texts are fetched at call time, so the language
 * active at that moment decides them unless a function takes a language code. Caches belong to the
 * caller or to one call, and a resolved run is kept in the run's own record.
 */
#include "views/statistics/statistik_helfer.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>

#include "app/uebersicht_daten.hpp"
#include "evaluation/build_identity.hpp"
#include "foundation/faeden.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/raum.hpp"
#include "foundation/sprache.hpp"
#include "game/codex.hpp"

namespace qv::view_statistik {
namespace {

using sprache::t;

// Runs from which a load resolves them on two threads: fewer are done before a second
// thread would have started.
constexpr std::size_t ZWEI_FAEDEN_AB = 512;

// Pairs by position: the key at index i gets the catalog text at index i. Both lists must
// therefore keep the same order, and a reordered key array needs its catalog list reordered too.
Paare paare(const std::array<std::string_view, 3>& schluessel, const std::array<std::string_view, 3>& katalog) {
  Paare aus;
  for (std::size_t i = 0; i < schluessel.size(); ++i) aus.emplace_back(std::string(schluessel[i]), t(katalog[i]));
  return aus;
}

// Strings come back without JSON quotes, null becomes the empty text, and other values use their
// JSON spelling, so the number 4 and the string "4" both give "4".
std::string als_text(const Json& wert) {
  if (wert.is_null()) return "";
  if (wert.is_string()) return wert.get<std::string>();
  return wert.dump();
}


// Splits at every single blank and keeps empty words: "a  b" gives "a", "" and "b". Joining the
// words with one blank each therefore restores the original spacing, which mit_trennung relies on.
// An empty text gives one empty word.
std::vector<std::string> worte_an_blanks(const std::string& text) {
  std::vector<std::string> worte;
  std::size_t start = 0;
  while (true) {
    const auto p = text.find(' ', start);
    worte.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return worte;
}

}  // namespace

std::string sprachmarke(std::string_view code) {
  if (code == "de") return "DE";
  if (code == "en") return "EN";
  return "";
}

bool nicht_gewaehlt(std::string_view kennung) {
  // Trimming and lower-casing come before the comparison, so " None " counts as not chosen just
  // like "none".
  const std::string k = helfer::klein_unicode(helfer::getrimmt(kennung));
  return k.empty() || k == "none" || k == "null";
}

Paare zeitraeume() {
  return paare(ZEITRAUM_SCHLUESSEL, {"statistik.zeitraum_alle", "statistik.zeitraum_30", "statistik.zeitraum_7"});
}
Paare diagramm_felder() {
  return paare(DIAGRAMM_SCHLUESSEL, {"statistik.feld_tag", "statistik.feld_trophaeen", "statistik.feld_max_lp"});
}
Paare segmente() {
  return paare(SEGMENT_SCHLUESSEL,
               {"statistik.segment_zahlen", "statistik.segment_durchgaenge", "statistik.segment_gegenstaende"});
}

std::string delta_text(long long delta) {
  if (delta > 0) return "+" + std::to_string(delta);
  if (delta < 0) return std::string(MINUS) + std::to_string(-delta);
  return "\u00B10";
}

std::string delta_farbe(long long delta) {
  if (delta > 0) return "sieg";
  if (delta < 0) return "niederlage";
  return "tinte_matt";
}

std::string durchgaenge_zahl(std::int64_t anzahl) {
  if (anzahl == 1) return t("statistik.n_durchgaenge_eins");
  return t("statistik.n_durchgaenge", {{"anzahl", app_theme::zahl(anzahl)}});
}

std::pair<std::string, std::optional<std::string>> bilanz_darstellen(std::int64_t treffer, std::int64_t gesamt) {
  auto wert = app_theme::vertrauenswert(treffer, gesamt);
  if (wert.zu_wenig) return {std::string(app_theme::LEERWERT), t("statistik.bilanz_zu_wenig")};
  return {std::move(wert.text), std::nullopt};
}

std::chrono::year_month_day heute() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm ortszeit{};
  // localtime_r fills the caller's own buffer, whereas std::localtime may share a static one
  // between threads.
  localtime_r(&jetzt, &ortszeit);
  // std::tm counts years from 1900 and months from 0, hence the two offsets.
  return std::chrono::year_month_day{std::chrono::year(ortszeit.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(ortszeit.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(ortszeit.tm_mday))};
}

namespace {
// The first day of a period; nothing for every run ("alle" or a key that is no number of days).
std::optional<std::chrono::sys_days> zeitraum_beginn(std::string_view schluessel,
                                                     std::optional<std::chrono::year_month_day> heute_) {
  if (schluessel.empty() || schluessel == "alle") return std::nullopt;
  int tage = 0;
  try {
    std::size_t gelesen = 0;
    tage = std::stoi(std::string(schluessel), &gelesen);
    // stoi stops at the first character that is no digit, so "30x" would pass as 30. Comparing the
    // consumed length rejects such keys, and they then mean every run.
    if (gelesen != schluessel.size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The subtraction runs on sys_days, so month and year ends come out right: 31 March less 7 days
  // is 24 March. The filter drops only earlier days, so 24 March itself still belongs to the
  // period.
  return std::chrono::sys_days(heute_ ? *heute_ : heute()) - std::chrono::days(tage);
}
}  // namespace

std::vector<const history_archive::Archivlauf*> zeitraum_filtern(const history_archive::Archivstand& stand,
                                                                 std::string_view schluessel,
                                                                 std::optional<std::chrono::year_month_day> heute_) {
  // The limit is computed once before the loop, so all runs are measured against the same day even
  // if midnight passes meanwhile.
  const auto grenze = zeitraum_beginn(schluessel, heute_);
  std::vector<const history_archive::Archivlauf*> aus;
  aus.reserve(stand.laeufe.size());
  for (const auto& l : stand.laeufe) {
    if (grenze) {
      const auto d = l->kalendertag();
      if (d && std::chrono::sys_days(*d) < *grenze) continue;
    }
    // The result holds borrowed pointers; the snapshot's runs must stay alive for as long as the
    // list is used.
    aus.push_back(l.get());
  }
  return aus;
}

// The cache keys carry no language, so an instance must not be used across a language change. The
// returned reference stays valid while the instance lives, because an unordered_map does not move
// its elements when it grows.
const std::string& Kurzdaten::operator()(const std::optional<app_theme::Datumzeit>& wann) {
  if (!wann) {
    if (ohne_.empty()) ohne_ = app_theme::datum(wann, false, true);
    return ohne_;
  }
  // The short form shows the day alone: one text per year, month and day.
  const std::int64_t schluessel = (static_cast<std::int64_t>(wann->jahr) * 16 + wann->monat) * 32 + wann->tag;
  // The month fits below 16 and the day below 32, so two different days cannot share a key. 12
  // March 2024 gives (2024 * 16 + 3) * 32 + 12 = 1036396.
  auto it = texte_.find(schluessel);
  if (it == texte_.end()) it = texte_.emplace(schluessel, app_theme::datum(*wann, false, true)).first;
  return it->second;
}

// Aims at about four steps by rounding a quarter of the maximum up to the next 1, 2, 5 or 10 times
// a power of ten. For 37 the quarter is 9.25, the step 10, and four steps give a top of 40. For 7
// the quarter is 1.75, the step 2 and the top 8.
Achse nette_achse(std::optional<double> hoechstwert) {
  // Written as !(x > 0) so that NaN is caught along with zero and negative values; all of them get
  // the plain axis from 0 to 1.
  if (!hoechstwert || !(*hoechstwert > 0) || !std::isfinite(*hoechstwert)) return {1, {0, 1}};
  const double roh = *hoechstwert / 4;
  const double potenz = std::pow(10.0, std::floor(std::log10(roh)));
  // The largest candidate is preset, so a step exists even if rounding in log10 and pow keeps
  // every comparison below from succeeding.
  double schritt = potenz * 10;
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (potenz * f >= roh) {
      schritt = potenz * f;
      break;
    }
  // The small deduction stops a quotient that lands a hair above a whole number from adding a
  // superfluous step at the top.
  const auto anzahl = static_cast<int>(std::ceil(*hoechstwert / schritt - 1e-9));
  Achse a;
  a.oben = schritt * anzahl;
  // Each tick is multiplied out rather than summed up, so rounding errors do not accumulate and
  // the last tick equals oben exactly.
  for (int i = 0; i <= anzahl; ++i) a.ticks.push_back(schritt * i);
  return a;
}

std::string tick_text(double tick, const Achse& achse) {
  // For maxima of 2 and less the steps are fractions (0.5, 0.25 ...): whole-number
  // labels would repeat "1", "1".
  const bool bruch = std::ranges::any_of(achse.ticks, [](double x) { return std::abs(x - std::round(x)) > 1e-9; });
  // One fractional tick gives the whole axis a decimal: a maximum of 1 has the ticks 0, 0.5 and 1,
  // and all three are labelled with one decimal place.
  return app_theme::zahl(tick, bruch ? 1 : 0);
}

std::string bereich_einzahl(std::string_view bereich) {
  // The catalog is asked first so that an area without a caption yields an empty text, which
  // gedeutet uses as the signal to try its next source.
  if (bereich.empty() || !sprache::hat("statistik.bereich." + std::string(bereich))) return "";
  return t("statistik.bereich." + std::string(bereich));
}

std::string kurzer_text(std::string_view text, std::size_t zeichen) {
  return helfer::einzeilig_gekuerzt(text, zeichen);
}

std::string mit_trennung(const std::string& text, const Messer& messen, int breite) {
  if (text.empty() || breite <= 0) return text;
  auto worte = worte_an_blanks(text);
  for (auto& wort : worte) {
    bool zu_breit = false;
    try {
      // Without a measuring function, or when it throws, the word counts as fitting and stays
      // unbroken.
      zu_breit = messen && messen(wort) > breite;
    } catch (...) {
      zu_breit = false;
    }
    // The length check also protects the next line, where size() - 2 would wrap around for a
    // one-byte word.
    if (!zu_breit || wort.size() < 3) continue;
    // The search begins at the second-to-last byte, so a closing hyphen is ignored, and a hit at 0
    // is a leading one. "Berg-und-Tal-" becomes "Berg-und-" and "Tal-". Only one break is inserted
    // per word, so a part may still be too wide.
    const auto p = wort.find_last_of('-', wort.size() - 2);
    if (p == std::string::npos || p == 0) continue;
    wort.insert(p + 1, "\n");
  }
  std::string aus;
  for (std::size_t i = 0; i < worte.size(); ++i) aus += (i ? " " : "") + worte[i];
  return aus;
}

// Cuts pieces off the front of a word until the remainder fits. With 10 pixels per character and a
// width of 50, "Drachen" becomes "Drac-" and "hen", as the added hyphen counts towards the width;
// as a raw identifier it becomes "Drach" and "en".
std::string ueberbreite_teilen(const std::string& text, const Messer& messen, int breite, bool kennung) {
  if (text.empty() || breite <= 0 || !messen) return text;
  const auto breite_von = [&](const std::string& w) {
    try {
      return messen(w);
    } catch (...) {
      return 0;  // unmeasurable: left whole
    }
  };
  std::string aus;
  std::size_t start = 0;
  // The comparison includes size() so that a text ending in a separator still gets its last, empty
  // word and leaves through the break below.
  while (start <= text.size()) {
    // Words end at blanks and at the breaks already in the text.
    const auto ende = text.find_first_of(" \n", start);
    std::string wort = text.substr(start, ende == std::string::npos ? std::string::npos : ende - start);
    while (breite_von(wort) > breite) {
      std::vector<std::size_t> grenzen;  // byte offsets where each code point after the first starts
      // Bytes of the form 10xxxxxx continue a UTF-8 character. Cutting only before other bytes
      // keeps an umlaut from being torn in two.
      for (std::size_t i = 1; i < wort.size(); ++i)
        if ((static_cast<unsigned char>(wort[i]) & 0xC0) != 0x80) grenzen.push_back(i);
      // A piece that ends in a hyphen of its own needs none added; an identifier's none.
      const auto stueck = [&](std::size_t g) {
        return wort.substr(0, g) + (kennung || wort[g - 1] == '-' ? "" : "-");
      };
      std::size_t teil = 0, an_fuge = 0;
      for (const auto g : grenzen) {
        // Offsets rise, so the last one that fits is the longest piece. The loop goes on after a
        // miss because a later piece can be narrower, for instance one that ends in its own hyphen
        // and needs none added.
        if (breite_von(stueck(g)) > breite) continue;
        teil = g;
        if (kennung && app_theme::kennungsfuge(wort, g)) an_fuge = g;
      }
      // A joint wins over a longer piece that would end in the middle of a part.
      if (an_fuge > 0) teil = an_fuge;
      if (teil == 0) teil = grenzen.empty() ? 0 : grenzen.front();  // not even one letter fits: one per line
      // A single character has no inner boundary and stays whole even if too wide; without this
      // exit the loop would never end. Otherwise each round removes at least one character.
      if (teil == 0) break;
      aus += stueck(teil) + "\n";
      wort.erase(0, teil);
    }
    aus += wort;
    if (ende == std::string::npos) break;
    // The original separator is copied, so existing line breaks and blanks survive unchanged.
    aus += text[ende];
    start = ende + 1;
  }
  return aus;
}

std::optional<int> platznummer(const Json& schluessel) {
  const std::string text = als_text(schluessel);
  std::size_t anfang = text.size();
  while (anfang > 0 && text[anfang - 1] >= '0' && text[anfang - 1] <= '9') --anfang;
  // A key without closing digits names no slot.
  if (anfang == text.size()) return std::nullopt;
  // A digit run too long for int makes stoi throw, which also counts as no slot number.
  try {
    return std::stoi(text.substr(anfang));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string item_name(std::string_view slug, const std::string& vorgabe, const build_identity::BuildIdentity* items,
                      std::optional<std::string> code) {
  const auto* eintrag = items ? items->by_slug(slug) : nullptr;
  if (!eintrag) return helfer::sichtbar(vorgabe);
  const std::string sprache_ = code ? *code : sprache::aktuelle_sprache();
  // The requested language's name comes first, then the other language's, then the fallback. Every
  // code other than "de" is treated as English.
  const auto& erst = sprache_ == "de" ? eintrag->name_de : eintrag->name;
  const auto& dann = sprache_ == "de" ? eintrag->name : eintrag->name_de;
  return helfer::sichtbar(!erst.empty() ? erst : !dann.empty() ? dann : vorgabe);
}

std::string gruppenname(const build_identity::BuildGruppe& gruppe) {
  build_identity::Einordnung e;
  // Only the fields that describe the build are carried over, so a group goes through the same
  // display function as a classified run.
  e.name = gruppe.name, e.quelle = gruppe.quelle, e.archetype = gruppe.archetype, e.archetype_en = gruppe.archetype_en;
  return uebersicht_daten::archetyp_anzeigen(e);
}

// ---------------------------------------------------------------- run details

Deutungszeile gedeutet(const codex::Codex* codex_db, const Json& kennung, std::string_view art,
                       std::optional<std::string> code) {
  // The row is filled in stages, and an early return leaves a usable one: an unchosen value gets
  // the "not chosen" text, while an unknown identifier or a null compendium leaves the identifier
  // as the name. gedeutet turns true only after an entry was found.
  const std::string sprache_ = code ? *code : sprache::aktuelle_sprache();
  Deutungszeile z;
  z.kennung = std::string(helfer::getrimmt(kennung.is_null() ? std::string() : als_text(kennung)));
  z.name = helfer::sichtbar(z.kennung);
  z.art = std::string(art);
  z.gewaehlt = !nicht_gewaehlt(z.kennung);
  if (!z.gewaehlt) {
    // In the language the run is resolved in, which need not be the active one.
    const auto texte = sprache::texte("statistik.nicht_gewaehlt");
    auto it = texte.find(sprache_);
    z.name = it != texte.end() && !it->second.empty() ? it->second : t("statistik.nicht_gewaehlt");
    return z;
  }
  if (!codex_db) return z;
  const auto eintrag = codex_db->aufloesen(z.kennung, sprache_);
  if (!eintrag) return z;
  const codex::Eintrag& e = *eintrag->eintrag;
  // The first text that is more than white space wins; blank ones are skipped.
  for (const auto& text : eintrag->anzeige_texte)
    if (!helfer::getrimmt(text).empty()) {
      z.volltext = text;
      z.text = z.volltext;
      break;
    }
  // The language of the texts is checked before that of the name, so if both differ from the
  // wanted one, the marker describes the texts.
  for (const std::string& s : {eintrag->sprache_texte, eintrag->sprache_name}) {
    if (!s.empty() && s != sprache_) {
      z.sprachmarke = sprachmarke(s);
      break;
    }
  }
  z.name = helfer::sichtbar(eintrag->anzeige_name.empty() ? z.kennung : eintrag->anzeige_name);
  z.bereich = e.bereich;
  // bereich_einzahl answers in the active language, so it is usable only if the row is resolved in
  // that one. Otherwise the catalog is read for the wanted language, and the entry's own title is
  // the last resort.
  z.bereich_titel = sprache_ == sprache::aktuelle_sprache() ? bereich_einzahl(z.bereich) : "";
  if (z.bereich_titel.empty() && !z.bereich.empty()) {
    const auto texte = sprache::texte("statistik.bereich." + z.bereich);
    if (auto it = texte.find(sprache_); it != texte.end()) z.bereich_titel = it->second;
  }
  if (z.bereich_titel.empty()) z.bereich_titel = eintrag->titel;
  z.sprite = e.sprite;
  if (e.url && !e.url->empty()) z.url = e.url;
  z.gedeutet = true;
  if (z.bereich == "wahl" && !e.extra.begegnung.empty()) {
    // The encounter's identifier is set first and replaced only when the compendium has a name for
    // it, so the origin is never left blank for such a choice.
    z.herkunft = e.extra.begegnung;
    if (const codex::Eintrag* b = codex_db->finde(e.extra.begegnung, "begegnung")) {
      const std::string& erst = sprache_ == "de" ? b->name_de : b->name;
      const std::string& dann = sprache_ == "de" ? b->name : b->name_de;
      if (!erst.empty() || !dann.empty()) z.herkunft = !erst.empty() ? erst : dann;
    }
  }
  return z;
}

namespace {

// The tower's entries with a whole slot number by that number (a later entry for a number
// replaces an earlier one).
std::map<int, const history_archive::Turmplatz*> turm_je_platz(const std::vector<history_archive::Turmplatz>& turm) {
  // The map points into the vector passed in, so callers must keep that vector alive and unchanged
  // while they use the map.
  std::map<int, const history_archive::Turmplatz*> je_platz;
  for (const auto& p : turm)
    if (p.platz) je_platz[*p.platz] = &p;
  return je_platz;
}

// Every slot number once, ascending: those of the tower and those the upgrades' keys end in.
std::set<int> platznummern(const std::map<int, const history_archive::Turmplatz*>& turm, const Json& upgrades) {
  // The set merges both sources and sorts them: a tower with slots 1 and 2 and the keys "slot2"
  // and "slot4" give 1, 2, 4.
  std::set<int> nummern;
  for (const auto& [nr, _] : turm) nummern.insert(nr);
  for (const auto& [k, _] : upgrades.items())
    if (auto nr = platznummer(Json(k))) nummern.insert(*nr);
  return nummern;
}

// The upgrade chosen for a slot; "none"/"null" in a slot mean no upgrade, exactly as an empty one.
const Json* verbesserung_im_platz(const Json& upgrades, int nr) {
  const auto it = upgrades.find("slot" + std::to_string(nr));
  // The returned pointer refers into upgrades and is valid only as long as that object is
  // unchanged.
  if (it == upgrades.end() || it->is_null() || nicht_gewaehlt(als_text(*it))) return nullptr;
  return &*it;
}

// A row from the store when it holds it, else resolved and stored.
const Deutungszeile& gemerkt_gedeutet(Deutungsspeicher& speicher, const codex::Codex* codex_db, const Json& kennung,
                                      const char* art, const std::string& code) {
  // The store's key holds neither the language nor the compendium, so one store may serve only one
  // pairing of the two. Values that are no strings are keyed by their JSON spelling.
  std::pair<std::string, std::string> schluessel{art, kennung.is_string() ? kennung.get<std::string>() : kennung.dump()};
  auto it = speicher.find(schluessel);
  if (it == speicher.end()) it = speicher.emplace(std::move(schluessel), gedeutet(codex_db, kennung, art, code)).first;
  // References into a std::map survive later insertions, so a row stays usable while the store
  // grows.
  return it->second;
}

}  // namespace

Durchgangsdeutung durchgang_aufloesen(const codex::Codex* codex_db, const history_archive::Archivlauf& lauf,
                                      std::optional<std::string> code, Deutungsspeicher* speicher) {
  Durchgangsdeutung d;
  d.sprache = code ? *code : sprache::aktuelle_sprache();
  auto deuten = [&](const Json& kennung, const char* art) {
    // The lambda returns by value, so a stored row is copied and the finished run does not depend
    // on the store's lifetime.
    return speicher ? gemerkt_gedeutet(*speicher, codex_db, kennung, art, d.sprache)
                    : gedeutet(codex_db, kennung, art, d.sprache);
  };
  const Json& upgrades = lauf.platz_verbesserungen();
  // Kept in a named variable because turm holds pointers to its elements.
  const auto plaetze = lauf.turmplaetze();
  const auto turm = turm_je_platz(plaetze);
  for (int nr : platznummern(turm, upgrades)) {
    Platzdeutung p;
    p.platz = nr;
    if (auto it = turm.find(nr); it != turm.end()) {
      p.item_name = it->second->name;
      p.item_slug = it->second->slug;
      p.schaden = it->second->schaden;
    }
    // A slot without an upgrade is still listed, with an empty verbesserung, so a tower item does
    // not vanish from the display.
    if (const Json* wert = verbesserung_im_platz(upgrades, nr)) {
      p.verbesserung = deuten(*wert, "platz");
      ++d.verbesserungen;
    }
    d.plaetze.push_back(std::move(p));
  }
  for (const auto& k : lauf.begegnungsliste()) d.begegnungen.push_back(deuten(k, "begegnung"));

  for (const auto& z : d.begegnungen) {
    if (!z.gewaehlt) ++d.ausgelassen;
    // An encounter left unchosen counts as skipped, not as unknown. Upgrades need no such test
    // further down, since verbesserung_im_platz already lets only chosen values through.
    if (z.gewaehlt && !z.gedeutet) d.ungedeutet.push_back(z.kennung);
  }
  for (const auto& p : d.plaetze)
    if (p.verbesserung && !p.verbesserung->gedeutet) d.ungedeutet.push_back(p.verbesserung->kennung);
  auto marke_zaehlen = [&](const Deutungszeile& z) {
    if (z.sprachmarke.empty()) return;
    // The first marked row sets the run's marker; encounters are counted before slots, so theirs
    // takes precedence.
    if (d.fremdsprachig++ == 0) d.sprachmarke = z.sprachmarke;
  };
  for (const auto& z : d.begegnungen) marke_zaehlen(z);
  for (const auto& p : d.plaetze)
    if (p.verbesserung) marke_zaehlen(*p.verbesserung);
  return d;
}

std::pair<std::shared_ptr<const codex::Codex>, std::optional<std::string>> kompendium_holen() {
  try {
    auto c = codex::gemeinsam(pfade::daten_dir(), false);
    // An absent or empty compendium is an expected state with its own message; an exception is
    // reported with its reason instead. In either case the pointer is null.
    if (!c || !c->verfuegbar()) return {nullptr, t("statistik.kompendium_fehlt")};
    return {c, std::nullopt};
  } catch (const std::exception& e) {
    return {nullptr, t("statistik.kompendium_kaputt", {{"grund", std::string(e.what())}})};
  }
}

Kompendiumslage kompendium_deuten(const std::vector<Statistiklauf>& runs) {
  Kompendiumslage lage;
  auto [c, fehler] = kompendium_holen();
  lage.fehler = fehler;
  if (c) lage.quelle = c->quelle();
  // Read once before any thread starts, so both halves resolve in the same language.
  const std::string code = sprache::aktuelle_sprache();
  // Only the summary: each distinct identifier is resolved once, and a run is resolved whole
  // when it is shown (ten thousand resolved runs would cost more than the archive itself).
  // A long list in two halves on two threads, each with its own store (the compendium is only read).
  std::set<std::string> offen[2];
  // Handles the half-open range from von up to but not including bis. Each call writes only to its
  // own store and the set it was given, so two calls need no lock. If the compendium is missing,
  // every chosen identifier ends up in the set.
  const auto haelfte = [&](std::size_t von, std::size_t bis, std::set<std::string>& ungedeutet) {
    Deutungsspeicher speicher;
    const auto deuten = [&](const Json& kennung, const char* art) -> const Deutungszeile& {
      return gemerkt_gedeutet(speicher, c.get(), kennung, art, code);
    };
    for (std::size_t i = von; i < bis; ++i) {
      // Each run must have its archiv set, since it is dereferenced without a check.
      const history_archive::Archivlauf& lauf = *runs[i].archiv;
      const Json& upgrades = lauf.platz_verbesserungen();
      // Without upgrades no slot can yield an identifier, so the tower need not be fetched.
      if (!upgrades.empty()) {
        const auto plaetze = lauf.turmplaetze();
        for (int nr : platznummern(turm_je_platz(plaetze), upgrades))
          if (const Json* wert = verbesserung_im_platz(upgrades, nr))
            if (const auto& z = deuten(*wert, "platz"); !z.gedeutet) ungedeutet.insert(z.kennung);
      }
      for (const auto& k : lauf.begegnungsliste())
        if (const auto& z = deuten(k, "begegnung"); z.gewaehlt && !z.gedeutet) ungedeutet.insert(z.kennung);
    }
  };
  if (runs.size() < ZWEI_FAEDEN_AB) {
    haelfte(0, runs.size(), offen[0]);
  } else {
    // With 513 runs the middle is 256: the first half takes 0 to 255, the second 256 to 512.
    const std::size_t mitte = runs.size() / 2;
    faeden::nebeneinander(
        "statistik-deuten", [&] { haelfte(0, mitte, offen[0]); }, [&] { haelfte(mitte, runs.size(), offen[1]); });
    // Merging requires both halves to have finished. Identifiers found by both stay once in the
    // first set, so the sorted result does not depend on the split.
    offen[0].merge(offen[1]);
  }
  lage.ungedeutet.assign(offen[0].begin(), offen[0].end());
  return lage;
}

std::shared_ptr<const Durchgangsdeutung> aufgeloest_holen(Statistiklauf& run) {
  const std::string code = sprache::aktuelle_sprache();
  // The stored resolution carries its language; after a language change the comparison fails and
  // the run is resolved again.
  if (run.aufgeloest && run.aufgeloest->sprache == code) return run.aufgeloest;
  auto [c, _] = kompendium_holen();
  // Writes to the run without a lock, so calls for the same run must not overlap. Whoever still
  // holds the previous resolution keeps it through its own shared pointer.
  run.aufgeloest = std::make_shared<Durchgangsdeutung>(durchgang_aufloesen(c.get(), *run.archiv, code));
  return run.aufgeloest;
}

}  // namespace qv::view_statistik
