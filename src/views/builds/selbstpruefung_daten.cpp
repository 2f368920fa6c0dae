// The builds view's self-check, first phase: the text helpers and the
// compendium data against the shipped data files and the run archive, in
// German and English, the trust rule of the balance lines, and the fit of
// item names on a tile.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/eigene_builds.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tempordner.hpp"
#include "game/codex.hpp"
#include "game/history_archive.hpp"
#include "views/builds/selbstpruefung.hpp"

namespace qv::view_builds::pruefung {

namespace fs = std::filesystem;
using sprache::t;

namespace {

// The narrow space the balance and core sentences put between a number and "%". Expected texts
// below are built with it because they are compared byte for byte: an ordinary space in "45 %"
// would fail the check.
const std::string SP(app_theme::SCHMALES_LEERZEICHEN);

// Turns both a file that can't be opened and broken JSON into a runtime_error that names the path,
// so the caller sees which data file stopped the checks instead of a bare parser message.
Json datei(const fs::path& pfad) {
  std::ifstream ein(pfad, std::ios::binary);
  if (!ein) throw std::runtime_error(pfad.string() + " fehlt");
  try {
    return Json::parse(ein);
  } catch (const Json::exception& e) {
    throw std::runtime_error(pfad.string() + " ist beschädigt: " + e.what());
  }
}

// The item list as the program reads it; the check reads the shipped data, which must be sound.
itemliste::Itemliste itemliste_lesen(const fs::path& pfad) {
  // The loader reports failure through its return value; here that becomes an exception, because
  // without the list none of the later sections has anything to compare.
  auto liste = itemliste::laden(pfad);
  if (!liste) throw std::runtime_error(liste.error().text);
  return std::move(*liste);
}

// Returns a reference into `items`, so the list must outlive it and stay unchanged. An unknown
// slug throws instead of yielding a failed verdict: the callers use the item at once and have no
// path for a missing one.
const itemliste::ItemDatensatz& item_zu(const itemliste::Itemliste& items, const std::string& slug) {
  if (const auto* i = items.nach_slug(slug)) return *i;
  throw std::runtime_error("Gegenstand " + slug + " fehlt in items.json");
}

// Counts in how many runs a slug occurs, not how many copies were placed. Runs with the slugs {a,
// a, b} and {a} give a = 2 and b = 1. The result feeds itemzeilen_lesen together with the number
// of runs.
std::map<std::string, int, std::less<>> turmzaehlung(std::span<const history_archive::Archivlauf* const> runs) {
  std::map<std::string, int, std::less<>> z;
  for (const auto* run : runs) {
    // The set drops duplicates within one run; counting turm_slugs directly would let a single run
    // raise a slug's count more than once, even above the number of runs.
    const std::set<std::string> slugs(run->turm_slugs.begin(), run->turm_slugs.end());
    for (const auto& s : slugs) ++z[s];
  }
  return z;
}

// A section that isn't listed gives 0, the same as an empty one. That suffices for the comparisons
// below: an expected count above zero fails either way.
std::size_t anzahl_in(const Nachschlagewerk& w, std::string_view bereich) {
  for (const auto& b : w.bereiche)
    if (b.bereich == bereich) return b.anzahl;
  return 0;
}


// What every section reads: the data folder's files and the run archive.
struct Rohdaten {
  // The sections unpack this struct by position with `[ordner, items, builds, stand, runs,
  // zaehlung, n_runs]`. Adding, removing or reordering a field means changing each of those
  // bindings too; two swapped fields of similar type would still compile under the wrong names.
  fs::path ordner;
  itemliste::Itemliste items;
  Json builds;
  // Keeps the archive snapshot alive. The pointers in `runs` lead into it, so it must not be
  // replaced or released while they are in use.
  history_archive::Stand stand;
  std::vector<const history_archive::Archivlauf*> runs;  // newest first, from the snapshot
  // Runs per slug, from turmzaehlung over `runs`.
  std::map<std::string, int, std::less<>> zaehlung;
  // The size of `runs` as an int, the total that belongs to the counts in `zaehlung`.
  int n_runs = 0;
};

// Expects German to be set on entry, switches to English and back twice, and leaves German set for
// the next section. Its numbers are tied to the shipped data: when items.json or builds.json gains
// or loses entries, they have to follow.
void rohdaten(Protokoll& p, const Rohdaten& d) {
  [[maybe_unused]] const auto& [ordner, items, builds, stand, runs, zaehlung, n_runs] = d;
  p.kopf("Ableitungen aus den Rohdaten");
  std::vector<const itemliste::ItemDatensatz*> mit_paket, ohne_paket;
  // Splits the list into two groups of pointers into `items`; nothing is copied. nur_spieldatei
  // alone decides the group, so the checks on pack and rarity below test something the split did
  // not already assume.
  for (const auto& i : items.eintraege()) (nur_spieldatei(i) ? ohne_paket : mit_paket).push_back(&i);
  // The three numbers belong together: 160 + 25 = 185. The 25 is used again for the English and
  // German compendium rows, so a change to the data touches those checks as well.
  p.pruefe(items.size() == 185 && mit_paket.size() == 160 && ohne_paket.size() == 25,
           "items.json: 185 Eintraege, 160 mit Paket, 25 ohne",
           fmt::format("{} / {} / {}", items.size(), mit_paket.size(), ohne_paket.size()));
  // all_of is also true for an empty group; the count of 25 just above is what shows that there
  // were entries to look at.
  p.pruefe(std::all_of(ohne_paket.begin(), ohne_paket.end(),
                       [](const auto* i) { return paket_unbekannt(*i) && i->rarity.empty(); }),
           "kein Gegenstand ohne Paket hat erfundenes Paket oder Seltenheit");
  const auto mit_bild = std::count_if(ohne_paket.begin(), ohne_paket.end(), [](const auto* i) { return !i->sprite.empty(); });
  p.pruefe(mit_bild == 14, "14 der 25 haben ein Bild", std::to_string(mit_bild));
  p.pruefe(builds.size() == 7, "builds.json: 7 Builds", std::to_string(builds.size()));
  int mit_faehigkeit = 0;
  bool einleitung = false;
  for (const auto& i : items.eintraege()) {
    const auto f = faehigkeitstext(i);
    if (!f.empty()) ++mit_faehigkeit;
    if (f.find("item in Quarn Zezez") != std::string::npos) einleitung = true;
  }
  p.pruefe(!einleitung, "kein Faehigkeitstext enthaelt noch die Einleitung");
  p.info(fmt::format("{} von {} Gegenstaenden haben einen Faehigkeitstext", mit_faehigkeit, items.size()));
  p.pruefe(faehigkeitstext(item_zu(items, "decay")) == "Start of Combat: Deal 300 damage.", "Faehigkeit von decay sauber abgeschnitten",
           faehigkeitstext(item_zu(items, "decay")));
  p.pruefe(faehigkeitstext(item_zu(items, "arcane_bow")).empty(), "arcane_bow ohne Faehigkeit gibt leeren Text");
  // Gathers over the whole list and gives one verdict at the end, instead of a line per item.
  // Items without a rarity are passed over, since an empty one is legitimate and shows as the
  // placeholder.
  bool alle_bekannt = true;
  for (const auto& i : items.eintraege()) {
    const std::string r = itemliste::rarity_klein(i);
    if (!r.empty() && std::none_of(SELTENHEIT_SCHLUESSEL.begin(), SELTENHEIT_SCHLUESSEL.end(), [&](const auto& e) { return e.first == r; }))
      alle_bekannt = false;
  }
  p.pruefe(seltenheit_wort("legendary") == "Legendär" && alle_bekannt && seltenheit_wort("") == app_theme::LEERWERT,
           "Seltenheitswoerter: Legendär, jede vorkommende bekannt, leer gibt –");
  p.pruefe(paket_namen(item_zu(items, "sapphire_amulet")) == std::vector<std::string>{"Drache", "Frost"},
           "Paketnamen von sapphire_amulet: Drache, Frost", verbunden(paket_namen(item_zu(items, "sapphire_amulet")), ", "));
  // An item for all packs has no single pack to name, so the name list is empty while the display
  // text still says something. Code that takes an empty list for "unknown pack" would get this
  // item wrong.
  p.pruefe(paket_namen(item_zu(items, "turnbound_ring")).empty() && paket_anzeige(item_zu(items, "turnbound_ring")) == "Alle Pakete",
           "turnbound_ring: keine Paketnamen, Anzeige Alle Pakete");
  // The German version is found by the exact trimmed English text. Changing one character of a
  // description in builds.json without changing the key in BESCHREIBUNG_DE makes this check fail.
  bool uebersetzt = true;
  for (const auto& b : builds) {
    const std::string roh(helfer::getrimmt(json_io::feldtext(b, "description")));
    if (std::none_of(BESCHREIBUNG_DE.begin(), BESCHREIBUNG_DE.end(), [&](const auto& e) { return e.first == roh; })) uebersetzt = false;
  }
  p.pruefe(uebersetzt, "jede Build-Beschreibung hat eine deutsche Fassung");

  p.kopf("Ableitungen auf Englisch");
  // The language is a program-wide setting that the text helpers read when called. The same calls
  // as above therefore give English now, and it has to be set back before the German checks that
  // follow.
  sprache::sprache_setzen("en");
  p.pruefe(seltenheit_wort("legendary") == "Legendary" && seltenheit_wort("special") == "Special" &&
               seltenheit_wort("") == app_theme::LEERWERT,
           "Seltenheitswoerter englisch");
  p.pruefe(paket_namen(item_zu(items, "sapphire_amulet")) == std::vector<std::string>{"Dragon", "Frost"} &&
               paket_anzeige(item_zu(items, "turnbound_ring")) == "All packs",
           "Paketnamen englisch: Dragon, Frost; All packs");
  // One item with the pack Neutral is enough, hence the break. If the list holds none, no verdict
  // is printed for it.
  for (const auto& i : items.eintraege())
    if (i.pack == "Neutral") {
      p.pruefe(paket_anzeige(i) == "Neutral", "Paket Neutral heisst Neutral");
      break;
    }
  // The guard is needed because front() on an empty vector is undefined. An item without a pack
  // must show the placeholder and not be passed off as Neutral.
  if (!ohne_paket.empty())
    p.pruefe(paket_anzeige(*ohne_paket.front()) == app_theme::LEERWERT && paket_namen(*ohne_paket.front()).empty(),
             "ohne Paket: –, keine Paketnamen (nicht Neutral)");
  // The plain sentence stands in when builds.json has no entry, because element 0 of an empty list
  // must not be read.
  const std::string referenz = builds.empty() ? "A plain English description."
                                              : std::string(helfer::getrimmt(json_io::feldtext(builds[0], "description")));
  // In English the description must come back unchanged, and the switch offers the language not in
  // use: DE here, EN after the next line sets German.
  p.pruefe(beschreibung_text(referenz) == referenz && andere_sprache() == "DE", "englisch: Beschreibung unveraendert, andere Sprache DE");
  sprache::sprache_setzen("de");
  p.pruefe(beschreibung_text(referenz) != referenz && andere_sprache() == "EN", "deutsch: Beschreibung uebersetzt, andere Sprache EN");

  p.kopf("Deutsche Faehigkeitstexte");
  // The two groups are counted apart because they are judged differently: an item with a pack must
  // have a German text, while for the game-file items the number is only reported.
  int ohne_de_spiel = 0, ohne_de_paket = 0;
  for (const auto* i : mit_paket)
    if (faehigkeitstext_de(*i).empty()) ++ohne_de_paket;
  for (const auto* i : ohne_paket)
    if (faehigkeitstext_de(*i).empty()) ++ohne_de_spiel;
  p.pruefe(ohne_de_paket == 0, "alle 160 mit Paket haben einen deutschen Text", std::to_string(ohne_de_paket));
  p.info(fmt::format("{} der 25 nur aus den Spieldateien ohne deutschen Text", ohne_de_spiel));
  // value_or turns a missing German text into an empty list, so the item gives no stages and the
  // check fails cleanly. The empty() test has to come before front() for the same reason.
  const auto bogen = stufen(item_zu(items, "arcane_bow").texte_de.value_or(std::vector<std::string>{}));
  p.pruefe(!bogen.empty() && bogen.front().first == 3 && stufen_text(bogen).starts_with("ab 3\u2605"), "arcane_bow: Stufen ab 3");
  // The opposite case to arcane_bow: its stages begin at 1, so the text carries no "ab" prefix.
  // The block puts one stage on a line, and four stages need three line breaks, with none after
  // the last.
  const auto schnitte = stufen(item_zu(items, "a_thousand_cuts").texte_de.value_or(std::vector<std::string>{}));
  const auto block = stufen_block(schnitte);
  p.pruefe(schnitte.size() == 4 && schnitte.front().first == 1 && !stufen_text(schnitte).starts_with("ab ") &&
               std::count(block.begin(), block.end(), '\n') == 3,
           "a_thousand_cuts: vier Stufen ab 1, Block mit drei Zeilenumbruechen");
  sprache::sprache_setzen("en");
  p.pruefe(stufen_text(stufen(item_zu(items, "arcane_bow").texte_en.value_or(std::vector<std::string>{})))
               .starts_with("from 3\u2605"),
           "arcane_bow englisch: from 3★");
  sprache::sprache_setzen("de");
  // 200 letters shrink to 77 plus the ellipsis, which is 78 characters. The size is counted in
  // bytes, and the ellipsis takes three of them in UTF-8, so it is added by its own size and not
  // as 1.
  const std::string lang = gekuerzt(std::string(200, 'a'));
  p.pruefe(lang.ends_with("\u2026") && helfer::vorne(lang, 1000) == lang && lang.size() == 77 + std::string("\u2026").size(),
           "gekuerzt: 78 Zeichen mit …");
}

// The compendium as read once: the next sections look at it again.
struct Kompendiumsstand {
  // The German item rows, built before the compendium and handed to it; kompendium_einzeln looks
  // at them again.
  Zeilen probe;
  // The German compendium: the yardstick for the section counts of the English one. Like Rohdaten,
  // this struct is unpacked by position.
  Nachschlagewerk werk;
};

// Reads the compendium in German, checks counts, keys, search texts and language marks, and
// returns it for the two sections after it. An unreadable compendium throws, so those sections can
// rely on a result that has the section for all entries.
Kompendiumsstand kompendium(Protokoll& p, const Rohdaten& d) {
  [[maybe_unused]] const auto& [ordner, items, builds, stand, runs, zaehlung, n_runs] = d;
  p.kopf("Kompendium aus codex.json");
  const Zeilen probe = itemzeilen_lesen(items, zaehlung, n_runs);
  // The clock starts after the item rows are built, so the limit of 400 ms covers kompendium_lesen
  // alone.
  const auto beginn = std::chrono::steady_clock::now();
  const Nachschlagewerk werk = kompendium_lesen(ordner, runs, probe);
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - beginn).count();
  // Without a readable compendium the checks below have nothing to look at.
  if (werk.fehler || !werk.eintraege.contains(std::string(ALLE_BEREICHE)))
    throw std::runtime_error(fmt::format("{}: {}", (ordner / "codex.json").string(), werk.fehler.value_or("kein Bereich Alle")));
  // Reached only when the test above did not throw; it gives the success its own verdict line.
  p.pruefe(true, "Kompendium lesbar");
  p.pruefe_zeit(ms < 400, "Kompendium in unter 400 ms gelesen", fmt::format("{:.0f} ms", ms));
  // The item count follows the list, the others are fixed to the shipped codex.json. They add up
  // to 247, with 185 items to 432, which the section for all entries must show below. New entries
  // in a section need only their own number changed here, since the sum is formed in the loop.
  const std::vector<std::pair<std::string, std::size_t>> erwartet{
      {"gegenstand", items.size()}, {"perk", 25},  {"begegnung", 30}, {"wahl", 68},        {"platz", 19},
      {"verbrauch", 67},           {"paket", 13}, {"effekt", 11},    {"suessigkeit", 6}, {"geschenk", 8}};
  std::size_t summe = 0;
  for (const auto& [bereich, n] : erwartet) {
    summe += n;
    p.pruefe(anzahl_in(werk, bereich) == n, fmt::format("{}: {} Eintraege", bereich_titel(bereich), n),
             std::to_string(anzahl_in(werk, bereich)));
  }
  // A section without entries must not be offered at all, instead of appearing with a count of 0.
  p.pruefe(std::none_of(werk.bereiche.begin(), werk.bereiche.end(), [](const auto& b) { return b.bereich == SPIELITEM; }),
           "Bereich Nur in den Spieldateien fehlt (leer)");
  p.pruefe(anzahl_in(werk, ALLE_BEREICHE) == summe, fmt::format("Alle Bereiche: {}", summe),
           std::to_string(anzahl_in(werk, ALLE_BEREICHE)));
  // A missing catalogue text shows itself as its key, which starts with "builds.". Titles,
  // footnotes and column heads of the listed sections are searched for that in both languages; the
  // loop ends in English, so German is set again after it.
  for (const char* code : {"de", "en"}) {
    sprache::sprache_setzen(code);
    bool ohne_luecke = true;
    for (const auto& b : werk.bereiche) {
      std::vector<std::string> texte{bereich_titel(b.bereich), bereich_fussnote(b.bereich, 1)};
      for (const auto& s : bereich_spalten(b.bereich)) texte.push_back(s);
      for (const auto& s : texte)
        if (s.starts_with("builds.")) ohne_luecke = false;
    }
    p.pruefe(ohne_luecke, fmt::format("Titel, Spalten und Fussnoten aller Bereiche ({}) ohne Katalogluecke", code));
  }
  sprache::sprache_setzen("de");
  const Zeilen& alle = werk.eintraege.at(std::string(ALLE_BEREICHE));
  // A set keeps a repeated key once, so it is as large as the list exactly when no key occurs
  // twice.
  std::set<std::string> schluessel;
  bool suchtext = true;
  for (const auto& z : alle) {
    schluessel.insert(z->schluessel);
    if (z->suchtext.empty()) suchtext = false;
  }
  p.pruefe(schluessel.size() == alle.size() && suchtext, "Alle Bereiche: jeder Schluessel einmal, jeder mit Suchtext");
  const Zeilen& plaetze = werk.eintraege.at("platz");
  // The rows were read in German, yet the English word must find the one with the German name: the
  // search text holds both languages. The English section tests the reverse with "gift".
  p.pruefe(std::any_of(plaetze.begin(), plaetze.end(),
                       [](const Zeile& z) { return z->suchtext.find("poison") != std::string::npos && z->name == "Gift-Platz"; }),
           "poison findet Gift-Platz");
  std::string marken;
  for (const auto& b : werk.bereiche) {
    // The section for all entries repeats the rows of the others, so its marks would be reported a
    // second time.
    if (b.bereich == ALLE_BEREICHE) continue;
    const auto& zeilen = werk.eintraege.at(b.bereich);
    marken += fmt::format("{}={} ", b.bereich, std::count_if(zeilen.begin(), zeilen.end(), [](const Zeile& z) { return !z->fremdsprache.empty(); }));
  }
  p.info("Sprachmarken je Bereich: " + marken);
  // Counts the rows of a section whose text had to stay in another language, which `fremdsprache`
  // names. A section that doesn't exist throws through at().
  auto markiert = [&](const std::string& bereich) {
    const auto& zeilen = werk.eintraege.at(bereich);
    return std::count_if(zeilen.begin(), zeilen.end(), [](const Zeile& z) { return !z->fremdsprache.empty(); });
  };
  p.pruefe(markiert("begegnung") == 27 && markiert("paket") == 13 && markiert("wahl") == 0 && markiert("perk") == 0,
           "Sprachmarken: 27 Begegnungen, alle 13 Pakete, keine Option, kein Perk");
  // The first condition covers the rows of all sections, the second just the items that have a
  // pack: their German texts were checked above, so a mark on one would contradict that.
  bool nur_en = true, items_mit_paket_ohne = true;
  for (const auto& [bereich, zeilen] : werk.eintraege)
    for (const auto& z : zeilen) {
      if (!z->fremdsprache.empty() && z->fremdsprache != "en") nur_en = false;
      if (bereich == "gegenstand" && !z->nur_spieldatei && !z->fremdsprache.empty()) items_mit_paket_ohne = false;
    }
  p.pruefe(nur_en && items_mit_paket_ohne, "jede Marke ist en; kein Gegenstand mit Paket traegt eine");
  {
    // A game-file item falls back to English exactly when the game has an English text but no German one.
    auto hat_text = [](const std::optional<std::vector<std::string>>& texte) {
      // A list of blank strings counts as no text, just like a missing list. Checking for presence
      // alone would treat an item with only spaces as translated and expect no mark.
      return texte && std::ranges::any_of(*texte, [](const std::string& w) { return !helfer::getrimmt(w).empty(); });
    };
    // One set is derived from items.json, the other from the finished rows. Comparing slugs
    // instead of two counts also catches the case where one mark is missing and another is
    // misplaced.
    std::set<std::string> erwartet_markiert, markiert_gezeigt;
    for (const auto& i : items.eintraege())
      if (nur_spieldatei(i) && hat_text(i.texte_en) && !hat_text(i.texte_de)) erwartet_markiert.insert(i.slug);
    for (const auto& z : werk.eintraege.at("gegenstand"))
      if (z->nur_spieldatei && !z->fremdsprache.empty()) markiert_gezeigt.insert(z->slug);
    std::vector<std::string> anders;
    // The slugs found in just one of the two sets, whichever side they are on. The algorithm needs
    // sorted input, which std::set provides.
    std::ranges::set_symmetric_difference(erwartet_markiert, markiert_gezeigt, std::back_inserter(anders));
    // At most three slugs go into the message. The min matters because resize would otherwise fill
    // a shorter list with empty strings: five become three, one stays one.
    anders.resize(std::min<std::size_t>(3, anders.size()));
    p.pruefe(erwartet_markiert == markiert_gezeigt, "Spieldatei-Zeilen mit Marke: genau die ohne deutschen Text",
             fmt::format("{} erwartet, {} markiert {}", erwartet_markiert.size(), markiert_gezeigt.size(), fmt::join(anders, ", ")));
  }
  return {probe, werk};
}

// Reads rows and compendium a second time, because their texts are settled on reading; switching
// the language does not change `werk`. The German result serves as the reference for the counts,
// and German is set again at the end.
void kompendium_englisch(Protokoll& p, const Rohdaten& d, const Kompendiumsstand& k) {
  [[maybe_unused]] const auto& [ordner, items, builds, stand, runs, zaehlung, n_runs] = d;
  [[maybe_unused]] const auto& [probe, werk] = k;
  p.kopf("Kompendium auf Englisch");
  sprache::sprache_setzen("en");
  const Zeilen probe_en = itemzeilen_lesen(items, zaehlung, n_runs);
  const Nachschlagewerk werk_en = kompendium_lesen(ordner, runs, probe_en, "en");
  // Collects each deviating section as "name German/English", so that one verdict can show all of
  // them; an empty string means the counts agree.
  std::string abweichung;
  for (const auto& b : werk.bereiche)
    if (anzahl_in(werk_en, b.bereich) != b.anzahl) abweichung += fmt::format("{} {}/{} ", b.bereich, b.anzahl, anzahl_in(werk_en, b.bereich));
  p.pruefe(abweichung.empty(), "englisch: gleiche Anzahl je Bereich", abweichung);
  bool ohne_marke = true;
  for (const auto& [_, zeilen] : werk_en.eintraege)
    for (const auto& z : zeilen)
      if (!z->fremdsprache.empty()) ohne_marke = false;
  p.pruefe(ohne_marke, "englisch: keine Sprachmarke");
  p.pruefe(bereich_titel("wahl") == "Encounter options" && bereich_titel(SPIELITEM) == "Only in the game files", "englische Bereichstitel");
  const auto& plaetze_en = werk_en.eintraege.at("platz");
  p.pruefe(std::any_of(plaetze_en.begin(), plaetze_en.end(), [](const Zeile& z) { return z->suchtext.find("gift") != std::string::npos; }),
           "englisch: Suchtext bleibt zweisprachig (gift)");
  // The same 25 items as in the raw data, now recognised by the English wording of their source
  // mark.
  const auto spiel_en = std::count_if(probe_en.begin(), probe_en.end(), [](const Zeile& z) { return z->nur_spieldatei && z->quellmarke == "game file"; });
  p.pruefe(spiel_en == 25, "englisch: 25 Spieldatei-Zeilen mit Marke game file", std::to_string(spiel_en));
  sprache::sprache_setzen("de");
}

// Looks at single rows of the German compendium, so German must be set. `ohne_archiv` matters only
// for the marks of chosen entries; the other checks here do without runs.
void kompendium_einzeln(Protokoll& p, const Rohdaten& d, const Kompendiumsstand& k, const std::optional<std::string>& ohne_archiv) {
  [[maybe_unused]] const auto& [ordner, items, builds, stand, runs, zaehlung, n_runs] = d;
  [[maybe_unused]] const auto& [probe, werk] = k;
  p.kopf("Kompendium im Einzelnen");
  // Opened separately to resolve the identifiers in the runs, independently of the rows whose
  // marks are being tested.
  const codex::Codex kompendium(ordner, false);
  for (const char* bereich : {"platz", "perk"}) {
    const auto& zeilen = werk.eintraege.at(bereich);
    const auto betont = std::count_if(zeilen.begin(), zeilen.end(), [](const Zeile& z) { return z->spalte4_betont; });
    p.info(fmt::format("{}: {} von {} in eigenen Durchgaengen gewaehlt", bereich, betont, zeilen.size()));
    // Only what the runs chose can be marked: an archive none of whose runs chose one has
    // nothing to show. What a run's identifier stands for is the compendium's to say (a
    // perk's identifier may be a slot's picture).
    const auto in_bereich = [&](const Json& kennung) {
      // A value that is not a string, or an identifier the compendium doesn't know, counts as not
      // belonging to the section instead of raising an error.
      const auto e = kennung.is_string() ? kompendium.aufloesen(kennung.get<std::string>()) : std::nullopt;
      return e && e->eintrag->bereich == bereich;
    };
    // Searches two places in each run: the list of encounters and the values of the slot
    // improvements. One hit in any run is enough to demand a mark.
    const bool gewaehlt = std::any_of(runs.begin(), runs.end(), [&](const history_archive::Archivlauf* r) {
      return std::ranges::any_of(r->begegnungsliste(), in_bereich) ||
             std::ranges::any_of(r->platz_verbesserungen().items(), [&](const auto& k) { return in_bereich(k.value()); });
    });
    // The first argument is the reason to skip the check, and nullopt means it is really made. If
    // something was chosen, at least one row must be marked. Otherwise the archive's failure is
    // given as the reason, or, with a readable archive, that none of its runs chose such an entry.
    p.pruefe_ohne(gewaehlt ? std::nullopt
                  : ohne_archiv ? ohne_archiv
                           : std::optional(fmt::format("kein {} in den {} Durchgaengen des Archivs gewaehlt", bereich, runs.size())),
                  betont > 0, fmt::format("mindestens ein {} in eigenen Durchgaengen gewaehlt", bereich));
  }
  std::set<std::string> slugs;
  for (const auto& z : probe) slugs.insert(z->slug);
  const std::array<const char*, 6> duos{"whetstone", "blue_shard", "dark_shard", "glass_knife", "shard_pouch", "king_s_blade"};
  p.pruefe(std::all_of(duos.begin(), duos.end(), [&](const char* s) { return slugs.count(s) > 0; }),
           "die sechs Duos-Gegenstaende sind dabei");
  int spiel = 0;
  // Three of these flags start true and are cleared by the first row that breaks the rule.
  // `ohne_text` works the other way: it records that a row without text occurred at all, since
  // `leertext` would otherwise stay true with nothing tested.
  bool spiel_sauber = true, andere_ohne_marke = true, leertext = true, ohne_text = false;
  for (const auto& z : probe) {
    if (z->nur_spieldatei) {
      ++spiel;
      if (z->paket != app_theme::LEERWERT || z->seltenheit != app_theme::LEERWERT || z->quellmarke != "Spieldatei") spiel_sauber = false;
      if (z->faehigkeit.empty()) {
        ohne_text = true;
        if (z->text_leer != "kein Text in den Spieldateien") leertext = false;
      }
    } else if (!z->quellmarke.empty()) {
      andere_ohne_marke = false;
    }
  }
  p.pruefe(spiel == 25 && spiel_sauber && andere_ohne_marke, "25 Spieldatei-Zeilen mit –, – und Marke Spieldatei; sonst keine Marke",
           std::to_string(spiel));
  p.pruefe(ohne_text && leertext, "Spieldatei-Zeilen ohne Text sagen kein Text in den Spieldateien");
  // A folder without codex.json forces the failure on purpose. The item rows are handed in
  // ready-made, so they must survive it, next to an error that names the missing file; even the
  // section for all entries is then absent.
  const tempordner::Tempordner leer("ohne-codex");
  const Nachschlagewerk ohne = kompendium_lesen(leer.pfad_oder_ausnahme(), runs, probe);
  // The order of the conditions matters: the size is compared with 1 before begin() is
  // dereferenced, which an empty map would not allow.
  p.pruefe(ohne.fehler && ohne.fehler->find("codex.json") != std::string::npos && ohne.eintraege.size() == 1 &&
               ohne.eintraege.begin()->first == "gegenstand" && ohne.eintraege.begin()->second.size() == items.size(),
           "ohne codex.json: nur die Gegenstaende und der Grund");
}

// Works on balances made up here and needs neither the data files nor the archive. The rule: few
// runs are given as plain counts, and a percentage appears only from 20 observations on.
void vertrauensregel(Protokoll& p, const Rohdaten& d) {
  [[maybe_unused]] const auto& [ordner, items, builds, stand, runs, zaehlung, n_runs] = d;
  p.kopf("Vertrauensregel der Bilanzsaetze");
  // An empty `en` means that the English main sentence is not compared for this case.
  struct Fall {
    int anzahl, siege, gesamt;
    std::string de, en;
  };
  // Each case stands for one form of the sentence: nothing saved, saved but not played, a single
  // run, a few, and enough for a rate. The last gives 9 / 20 = 45%, while 3 of 5 stays a count
  // although it would make 60%.
  for (const auto& f : std::vector<Fall>{{0, 0, 0, "Noch keine Durchgänge gesichert", "No runs saved yet"},
                                         {0, 0, 10, "Noch nie gespielt", ""},
                                         {1, 1, 10, "1 Durchgang gespielt", "1 run played"},
                                         {5, 3, 10, "3 von 5 gewonnen", "3 of 5 won"},
                                         {20, 9, 40, "45" + SP + "% (9 von 20) gewonnen", "45% (9 of 20) won"}}) {
    const MetaBilanz bilanz{.anzahl = f.anzahl, .siege = f.siege, .durchgaenge_gesamt = f.gesamt, .item_anzahl = 13,
                            .naechste = NaechsterLauf{3, app_theme::Datumzeit{2026, 7, 27}, "niederlage"}};
    sprache::sprache_setzen("de");
    const auto de = bilanz_saetze(bilanz);
    p.pruefe(de.haupt == f.de, "Bilanz: " + f.de, de.haupt);
    // Applies to the case with 0 of 10 runs alone: with no run of its own, the build points to the
    // nearest tower, whose date must follow the language, 27.07. or Jul 27.
    if (f.anzahl == 0 && f.gesamt > 0) p.pruefe(de.neben.find("27.07.") != std::string::npos, "naechster Turm mit 27.07.", de.neben);
    sprache::sprache_setzen("en");
    const auto en = bilanz_saetze(bilanz);
    if (!f.en.empty()) p.pruefe(en.haupt == f.en, "Bilanz englisch: " + f.en, en.haupt);
    if (f.anzahl == 0 && f.gesamt > 0) p.pruefe(en.neben.find("Jul 27") != std::string::npos, "naechster Turm mit Jul 27", en.neben);
  }
  sprache::sprache_setzen("de");
  struct Zeilenfall {
    int siege, gewertet;
    double tag;
    std::string de;
  };
  for (const auto& f : std::vector<Zeilenfall>{{0, 0, 0, "noch kein gewerteter Durchgang"},
                                               {1, 1, 12, "1 Sieg, bester Tag 12"},
                                               {0, 1, 0, "1 Niederlage"},
                                               {2, 2, 14, "2 von 2 gewonnen, bester Tag 14"},
                                               {3, 4, 14, "3 von 4 gewonnen, bester Tag 14"}}) {
    const auto zeile = bilanz_zeile({.siege = f.siege, .gewertet = f.gewertet, .tag_bestes_sieg = f.tag});
    // The same sentence is produced in two places, the view and the evaluation module. Comparing
    // both with the expected text keeps them from drifting apart.
    p.pruefe(zeile == f.de && zeile == eigene_builds::bilanz_text(f.siege, f.gewertet, f.tag), "Bilanzzeile: " + f.de, zeile);
  }
  // At 20 runs the module's text is checked in pieces, so what it puts between 45 and the percent
  // sign is left open; the view's text must match exactly, narrow space included.
  const auto prozent = bilanz_zeile({.siege = 9, .gewertet = 20, .tag_bestes_sieg = 16});
  const auto modul = eigene_builds::bilanz_text(9, 20, 16);
  p.pruefe(prozent == "45" + SP + "% (9 von 20) gewonnen, bester Tag 16" && modul.find("45") != std::string::npos &&
               modul.find("(9 von 20)") != std::string::npos && modul.find("bester Tag 16") != std::string::npos,
           "9 von 20: Prozent ab 20 Beobachtungen", prozent);
  // A best day of 0 means there is none to name, so the addition is left out.
  p.pruefe(bilanz_zeile({.siege = 1, .gewertet = 1, .tag_bestes_sieg = 0}) == "1 Sieg", "1 von 1: gezaehlt, keine Quote");
  // Three of five items form the core, and the threshold 0.6 must appear as 60%. The initialisers
  // have to follow the order in which BuildEintrag declares its fields, or this won't compile.
  const BuildEintrag build{.items = {"a", "b", "c", "d", "e"},
                           .kern = {"a", "b", "c"},
                           .kern_belegt = true,
                           .kern_schwelle = 0.6,
                           .quelle_anzahl = 3,
                           .quelle_siege = 3,
                           .quelle_datum_von = app_theme::Datumzeit{2026, 7, 20},
                           .quelle_datum_bis = app_theme::Datumzeit{2026, 7, 27},
                           .erstellt = app_theme::Datumzeit{2026, 7, 27, 18}};
  sprache::sprache_setzen("en");
  p.pruefe(bilanz_zeile({.siege = 3, .gewertet = 4, .tag_bestes_sieg = 14}) == "3 of 4 won, best day 14" &&
               bilanz_zeile({.siege = 1, .gewertet = 1}) == "1 win" &&
               kern_text(build) == "Core: what appeared in at least 60% of these runs – 3 of 5 items.",
           "englische Zeilen und Kernregel");
  sprache::sprache_setzen("de");
  // The period shows day and month, the saving date also the year; the hour 18 must not appear in
  // the text.
  p.pruefe(woraus_text(build) == "aus 3 Siegen" &&
               entstanden_text(build) == "aus 3 Siegen (20.07. bis 27.07.), gespeichert am 27.07.2026" &&
               kern_text(build) == "Kern: was in mindestens 60" + SP + "% dieser Durchgänge lag – 3 von 5 Gegenständen.",
           "Herkunft und Kernregel", entstanden_text(build));
  // With kern_belegt unset there is no threshold to quote, so the text has to say that no
  // statistics stand behind the core.
  p.pruefe(woraus_text({.quelle_anzahl = 1, .quelle_siege = 1}) == "aus 1 Sieg" &&
               kern_text({.kern_belegt = false}).find("keine Statistik") != std::string::npos,
           "ein Sieg: aus 1 Sieg, keine Statistik");
  p.pruefe(woraus_text({.quelle_anzahl = 2, .quelle_siege = 0}) == "aus 2 Durchgängen ohne Sieg", "zwei ohne Sieg");
  // A build without source runs must give empty texts and not a sentence about 0 wins.
  p.pruefe(woraus_text({}).empty() && entstanden_text({}).empty(), "leerer Satz: keine Herkunft");
}

}  // namespace

// Loads the raw data once and passes it through the sections. The order counts: German is set
// first, kompendium supplies the result the next two sections compare with, and each section
// leaves German set for its successor. Missing or broken data files end the phase with an
// exception that goes to the caller.
void daten_pruefen(Protokoll& p, const std::optional<std::string>& ohne_archiv) {
  Rohdaten d;
  d.ordner = pfade::daten_dir();
  sprache::sprache_setzen("de");
  d.items = itemliste_lesen(d.ordner / itemliste::DATEINAME);
  d.builds = datei(d.ordner / "builds.json");
  // An archive that can't be read was named: its checks are skipped, the others see no run.
  d.stand = ohne_archiv ? std::make_shared<const history_archive::Archivstand>() : history_archive::archivstand();
  // Needs the snapshot from the line before, since the pointers lead into it; the two lines after
  // it derive their counts from this list.
  d.runs = neueste_zuerst(*d.stand);
  d.zaehlung = turmzaehlung(d.runs);
  d.n_runs = static_cast<int>(d.runs.size());
  rohdaten(p, d);
  const auto k = kompendium(p, d);
  kompendium_englisch(p, d, k);
  kompendium_einzeln(p, d, k, ohne_archiv);
  vertrauensregel(p, d);
}

// Measures with Tk whether item names fit on a tile: each word by itself, because a line can break
// between words but not inside one, and then the hand-made breaks of NAME_UMBRUCH.
void kachelnamen_pruefen(Protokoll& p) {
  p.kopf("Namen auf den Kacheln");
  const itemliste::Itemliste items = itemliste_lesen(pfade::daten_dir() / itemliste::DATEINAME);
  const std::string schrift = app_theme::schrift("marke").name;
  // The width of a text in pixels, as Tk measures it in the tile's font. Counting letters would
  // not do, since they differ in width.
  auto breite = [&](const std::string& text) {
    try {
      return tk::rufen_als<int>({"font", "measure", schrift, text});
    } catch (...) {
      return 0;
    }
  };
  for (const bool deutsch : {true, false}) {
    // A set, so a word that occurs in several names is reported once.
    std::set<std::string> zu_breit;
    for (const auto& i : items.eintraege()) {
      std::string name = kachelname(deutsch ? i.name_de : i.name);
      for (auto& c : name)
        if (c == '\n') c = ' ';
      // Reading by whitespace yields the single words. A long word that kachelname has split falls
      // into its parts, which are measured separately, as they stand on separate lines.
      std::istringstream ein(name);
      for (std::string wort; ein >> wort;)
        if (breite(wort) > PLAETTCHEN_UMBRUCH) zu_breit.insert(wort);
    }
    p.pruefe(zu_breit.empty(),
             fmt::format("jedes Wort der Namen ({}) passt in {} px", deutsch ? "name_de" : "name", PLAETTCHEN_UMBRUCH),
             verbunden({zu_breit.begin(), zu_breit.end()}, ", "));
  }
  // For information only, without a verdict. Within a name the word with the most bytes is taken,
  // between names the greater pixel width decides, and on a tie the earlier one stays.
  std::string laengstes;
  int weiteste = 0;
  for (const auto& i : items.eintraege()) {
    std::istringstream ein(i.name);
    std::string bestes;
    for (std::string w; ein >> w;)
      if (w.size() > bestes.size()) bestes = w;
    if (breite(bestes) > weiteste) weiteste = breite(bestes), laengstes = bestes;
  }
  p.info(fmt::format("laengstes englisches Wort: {} ({} von {} px)", laengstes, weiteste, PLAETTCHEN_UMBRUCH));
  // The split form must consist of the same characters as the whole name. Hyphens are ignored on
  // both sides, as the split adds some and a name may have its own: "Abc-" and "def" give
  // "Abcdef". Spaces do count, so a break put in place of a space would fail.
  for (const auto& [ganz, getrennt] : NAME_UMBRUCH) {
    std::string ohne;
    bool passt = true;
    std::istringstream ein{std::string(getrennt)};
    for (std::string zeile; std::getline(ein, zeile);) {
      // Measured with the hyphen at the end of the line, because it takes up room on the tile too.
      if (breite(zeile) > PLAETTCHEN_UMBRUCH) passt = false;
      for (char c : zeile)
        if (c != '-') ohne += c;
    }
    std::string ganz_ohne;
    for (char c : ganz)
      if (c != '-') ganz_ohne += c;
    p.pruefe(passt && ohne == ganz_ohne, fmt::format("Trennung von {} passt", ganz));
  }
}

}  // namespace qv::view_builds::pruefung
