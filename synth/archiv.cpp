/*
 * Makes up a run archive from a data folder's item list and meta builds, and can lengthen the
 * names in that folder. For an archive, the towers of all families are built first, then each run
 * picks a family, varies its tower and adds results, encounters and upgrades. Every random choice
 * comes from one seeded generator, so the order of the draws is part of the result: a draw added,
 * dropped or moved changes the values after it. The lengthening of names is separate and rewrites
 * the two list files in place.
 */
#include "synth/archiv.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/metabuilds.hpp"
#include "foundation/speicher.hpp"
#include "game/history_archive.hpp"

namespace qv::synth {

namespace {

namespace fs = std::filesystem;
using json_io::Json;

constexpr std::size_t TURMPLAETZE = 6;
// Runs 0, 1 and 2 are dated today, runs 3 to 5 yesterday, and so on.
constexpr int LAEUFE_JE_TAG = 3;

// What a run may hold besides its tower, as the compendium of the data set lists it.
struct Beiwerk {
  std::vector<std::string> wahlen, perks, verbesserungen;
};

// Without a readable codex.json the lists stay empty, and the runs then go without choices, perks
// and upgrades instead of failing.
Beiwerk beiwerk_lesen(const fs::path& daten) {
  Beiwerk b;
  const auto codex = json_io::lesen(daten / "codex.json");
  if (!codex || !codex->is_object() || !(*codex)["eintraege"].is_array()) return b;
  for (const auto& e : (*codex)["eintraege"]) {
    const std::string bereich = e.value("bereich", ""), slug = e.value("slug", "");
    if (bereich == "wahl" && !slug.empty()) b.wahlen.push_back(slug);
    if (bereich == "perk" && !slug.empty()) b.perks.push_back(slug);
    // Slots give the object name from their extra part, not their slug, since that is what a run
    // stores for an upgraded place.
    if (bereich == "platz" && e.contains("extra") && e["extra"].is_object())
      if (const std::string objekt = e["extra"].value("objekt", ""); !objekt.empty()) b.verbesserungen.push_back(objekt);
  }
  return b;
}

// Pack name -> its items, for packs that are one pack of their own and fill a tower.
std::map<std::string, std::vector<std::string>> pakete(const itemliste::Itemliste& items) {
  // The map sorts by pack name, so the order of the families does not hang on which pack comes
  // first in the item list.
  std::map<std::string, std::vector<std::string>> aus;
  for (const auto& i : items.eintraege()) {
    const auto teile = build_identity::split_packs(i.pack);
    if (teile.size() != 1 || std::ranges::find(build_identity::FILLER, teile.front()) != build_identity::FILLER.end() ||
        teile.front() == "All")
      continue;
    aus[teile.front()].push_back(i.slug);
  }
  // Packs with fewer than six items go. familien() cuts the first six slugs from each list without
  // checking its length again.
  std::erase_if(aus, [](const auto& p) { return p.second.size() < TURMPLAETZE; });
  return aus;
}

// The families' towers: first those after meta builds (their items lead, filler items
// fill what is left, so the tower carries the build's name), then one pack each.
std::vector<std::vector<std::string>> familien(const Archivform& form, const itemliste::Itemliste& items,
                                                 const Json& metas, const build_identity::BuildIdentity& ident) {
  std::vector<std::string> fueller;
  for (const auto& i : items.eintraege())
    if (std::ranges::find(build_identity::FILLER, i.pack) != build_identity::FILLER.end()) fueller.push_back(i.slug);
  std::vector<std::vector<std::string>> aus;
  // Pointers into metas, so the list must stay unchanged while the towers are built. Builds with
  // fewer than three items are passed over.
  std::vector<const Json*> mit_items;
  for (const auto& m : metas)
    if (m.contains("items") && m["items"].is_array() && m["items"].size() >= 3) mit_items.push_back(&m);
  // The usable builds are taken in turn: with two of them and five meta groups the towers follow
  // builds 0, 1, 0, 1, 0.
  for (int g = 0; g < form.meta_gruppen && !mit_items.empty(); ++g) {
    std::vector<std::string> turm;
    for (const auto& s : (*mit_items[static_cast<std::size_t>(g) % mit_items.size()])["items"])
      if (s.is_string() && turm.size() < TURMPLAETZE) turm.push_back(s.get<std::string>());
    // A build with four items is filled up with the first two filler items.
    for (std::size_t i = 0; turm.size() < TURMPLAETZE && i < fueller.size(); ++i) turm.push_back(fueller[i]);
    aus.push_back(std::move(turm));
  }
  // Packs whose tower no meta build claims first: their groups carry the pack's name.
  std::vector<std::vector<std::string>> pack_tuerme, von_meta;
  for (const auto& [paket, slugs] : pakete(items)) {
    std::vector<std::string> turm(slugs.begin(), slugs.begin() + TURMPLAETZE);
    (ident.classify(turm).quelle == "meta" ? von_meta : pack_tuerme).push_back(std::move(turm));
  }
  // Pack towers that classify as a meta build go to the end and are used only when the others do
  // not suffice.
  pack_tuerme.insert(pack_tuerme.end(), von_meta.begin(), von_meta.end());
  // form.gruppen counts the meta towers too: 4 families with 2 from meta builds leave room for 2
  // pack towers. Packs repeat when there are too few, and at least one family is asked for.
  for (std::size_t i = 0; static_cast<int>(aus.size()) < std::max(1, form.gruppen) && !pack_tuerme.empty(); ++i)
    aus.push_back(pack_tuerme[i % pack_tuerme.size()]);
  if (aus.empty()) throw std::runtime_error("kein Turm aus der Gegenstandsliste zu bauen");
  return aus;
}

std::string datum_vor(std::chrono::year_month_day heute, int tage) {
  // The days are taken off on the day count, so month ends and leap years come out right: one day
  // before 1 March is the last of February.
  const std::chrono::year_month_day tag{std::chrono::sys_days(heute) - std::chrono::days(tage)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(tag.year()), static_cast<unsigned>(tag.month()),
                     static_cast<unsigned>(tag.day()));
}

}  // namespace

Json archiv(const Archivform& form, const fs::path& daten, std::chrono::year_month_day heute) {
  auto items = itemliste::laden(daten / itemliste::DATEINAME);
  if (!items) throw std::runtime_error(items.error().text);
  auto metas = metabuilds::lesen(daten / metabuilds::DATEINAME);
  if (!metas) throw std::runtime_error(metas.error());
  const build_identity::BuildIdentity ident(daten);
  const auto tuerme = familien(form, *items, *metas, ident);
  const Beiwerk beiwerk = beiwerk_lesen(daten);
  std::vector<std::string> alle_items;
  for (const auto& i : items->eintraege()) alle_items.push_back(i.slug);

  std::mt19937 zufall(form.saat);
  const auto wuerfel = [&](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall); };
  const auto anteil = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(zufall); };
  // The list must not be empty, as the range would end at -1; the lists from the compendium are
  // checked before each call.
  const auto eines = [&](const std::vector<std::string>& aus) {
    return aus[static_cast<std::size_t>(wuerfel(0, static_cast<int>(aus.size()) - 1))];
  };
  // Each family wins at a rate of its own.
  std::vector<double> siegquote;
  // Rates lie between 0.25 and 0.75, so no family wins or loses everything in a mixed archive.
  for (std::size_t f = 0; f < tuerme.size(); ++f) siegquote.push_back(0.25 + 0.5 * anteil());

  Json runs = Json::array();
  for (int n = 0; n < form.laeufe; ++n) {
    // Family 0 gets the share haupt_anteil and the others split the rest evenly: with 4 families
    // and 0.4 each other one has about 0.2. A single family needs no draw.
    const std::size_t familie = tuerme.size() == 1 || anteil() < form.haupt_anteil
                                    ? 0
                                    : static_cast<std::size_t>(wuerfel(1, static_cast<int>(tuerme.size()) - 1));
    // The default serves the form with defeats only. In a mixed archive about 3 runs in 100 are
    // unknown, and a second draw against the family's rate decides the others.
    std::string ergebnis = "niederlage";
    if (form.ergebnisse == Archivform::Ergebnisse::nur_siege) ergebnis = "sieg";
    else if (form.ergebnisse == Archivform::Ergebnisse::gemischt)
      ergebnis = anteil() < 0.03 ? "unbekannt" : anteil() < siegquote[familie] ? "sieg" : "niederlage";
    // One place in two holds something else than the family's item: towers seldom repeat.
    auto turm_slugs = tuerme[familie];
    // Index 0 is spared, so the family's first item stays. The right side of the assignment is
    // evaluated first, so the new item is drawn before its place.
    if (anteil() < 0.5) turm_slugs[static_cast<std::size_t>(wuerfel(1, TURMPLAETZE - 1))] = eines(alle_items);
    Json turm = Json::array();
    for (std::size_t p = 0; p < turm_slugs.size(); ++p)
      turm.push_back(Json{{"platz", p + 1}, {"slug", turm_slugs[p]}, {"schaden", wuerfel(0, 40)}});
    Json verbesserungen = Json::object();
    if (!beiwerk.verbesserungen.empty())
      for (int p = 1; p <= static_cast<int>(TURMPLAETZE); ++p)
        if (anteil() < 0.3) verbesserungen[fmt::format("slot{}", p)] = eines(beiwerk.verbesserungen);
    Json begegnungen = Json::array();
    if (!beiwerk.wahlen.empty())
      for (int b = wuerfel(1, 4); b > 0; --b) begegnungen.push_back(anteil() < 0.1 ? "none" : eines(beiwerk.wahlen));
    if (!beiwerk.perks.empty() && anteil() < 0.3) begegnungen.push_back(eines(beiwerk.perks));
    const std::string datum = datum_vor(heute, n / LAEUFE_JE_TAG);
    const int tag = ergebnis == "sieg" ? wuerfel(12, 20) : ergebnis == "niederlage" ? wuerfel(3, 15) : wuerfel(1, 10);
    // A braced list is evaluated from left to right, so the draws in it follow the written order.
    // The hours 23, 20 and 17 keep the three runs of a day newest first, whatever minute is drawn.
    runs.push_back(Json{{"_id", fmt::format("form-{}-{:05}", form.saat, n)},
                        {"datum", datum},
                        {"_gesichert", fmt::format("{}T{:02}:{:02}:00", datum, 23 - n % LAEUFE_JE_TAG * 3, wuerfel(0, 59))},
                        {"ergebnis", ergebnis},
                        {"tag", tag},
                        {"trophaeen", wuerfel(0, 400)},
                        {"leben", wuerfel(0, 3)},
                        {"stufe", wuerfel(1, 9)},
                        {"max_lp", wuerfel(20, 60)},
                        {"turm", turm},
                        {"platz_verbesserungen", verbesserungen},
                        {"begegnungen", begegnungen},
                        {"_wertung", 1000 + wuerfel(0, 900)},
                        {"_rang", wuerfel(1, 5000)}});
  }
  return Json{{"version", history_archive::VERSION}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}};
}

// An empty result means success. The tails are appended to whatever is there, so a second call
// makes the names longer still, and a failure at builds.json leaves items.json already changed.
std::optional<std::string> lange_namen(const fs::path& daten) {
  // The item list is read as every reader of it does, so its reason is theirs.
  if (auto liste = itemliste::laden(daten / itemliste::DATEINAME); !liste) return liste.error().text;
  const auto verlaengern = [&](const std::string& datei,
                               const std::vector<std::pair<std::string, std::string>>& felder) -> std::optional<std::string> {
    auto j = json_io::lesen(daten / datei);
    if (!j || !j->is_array()) return fmt::format("{} ist keine lesbare Liste: {}", datei, (daten / datei).string());
    // Fields that are missing or hold no string stay as they are, so an entry without a German
    // name does not gain one.
    for (auto& e : *j)
      for (const auto& [feld, anhang] : felder)
        if (e.contains(feld) && e[feld].is_string()) e[feld] = e[feld].get<std::string>() + anhang;
    if (auto r = speicher::json_schreiben(daten / datei, *j, 2); !r)
      return fmt::format("{} nicht geschrieben: {}", (daten / datei).string(), r.error());
    return std::nullopt;
  };
  if (auto grund = verlaengern("items.json", {{"name", " of the Everlasting Dusk"}, {"name_de", " der ewigen Dämmerung"}}))
    return grund;
  return verlaengern("builds.json", {{"name", " and the Long Winter Campaign"}});
}

}  // namespace qv::synth
