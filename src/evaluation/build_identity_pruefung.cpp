// Developer self-check of build identity: single classifications, the grouping of
// the real run archive against its tallies, the tower slugs and the item tally.
#include <algorithm>
#include <iostream>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/quelldatei.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"

namespace qv::build_identity {

namespace {

void einordnungen_pruefen(pruefrahmen::Pruefung& p, const BuildIdentity& bi) {
  const auto mond_frost = bi.classify({"silver_lance", "moonstone", "ice_spear"});
  p.pruefe(mond_frost.archetype == "Mond" || mond_frost.archetype == "Frost", "Turm aus Mond und Frost", mond_frost.archetype);
  p.pruefe(bi.classify({"chopper", "chopper"}).archetype == "Gemischt", "nur Neutrales ist gemischt",
           bi.classify({"chopper", "chopper"}).archetype);
  p.pruefe(bi.classify({}).quelle == "leer" && bi.classify({"", ""}).quelle == "leer", "leerer Turm ist leer");
}

void gruppen_pruefen(pruefrahmen::Pruefung& p, const BuildIdentity& bi,
                     const std::vector<const history_archive::Archivlauf*>& runs) {
  const auto gruppen = bi.gruppieren(runs).gruppen;
  for (const auto& g : gruppen)
    std::cout << fmt::format("    {:<30} {:>4} Laeufe {:>4} Siege {:>6} Tag {:>5.1f}  {}\n", g.name, g.anzahl, g.siege,
                             g.siegquote ? fmt::format("{:.0f} %", *g.siegquote * 100) : "-", g.tag_schnitt, g.quelle);
  // Grouping merges the runs of one build: fewer groups than runs once two runs share
  // one; an archive whose every run is a build of its own has nothing to merge.
  std::set<std::string> namen;
  for (const auto* r : runs) namen.insert(bi.gruppe_von(*r));
  if (namen.size() < runs.size())
    p.pruefe(gruppen.size() < runs.size(), "weniger Gruppen als Laeufe", std::to_string(gruppen.size()));
  else
    p.ueberspringe("weniger Gruppen als Laeufe",
                   runs.size() < 2 ? "nur 1 Lauf im Archiv" : "jeder Lauf ist ein Build fuer sich");
  for (const auto& g : gruppen) {
    const auto b = bi.bilanz_fuer(runs, g.name);
    p.pruefe(b.anzahl == g.anzahl && b.siege == g.siege && b.niederlagen == g.niederlagen && b.siegquote == g.siegquote &&
                 b.tag_schnitt == g.tag_schnitt && b.tag_bestes == g.tag_bestes,
             "Bilanz gleich Gruppierung: " + g.name);
    p.pruefe(b.gewertet >= 3 || !b.quote, "Quote erst ab 3 entschiedenen: " + g.name);
    p.pruefe(b.tag_bestes_sieg <= b.tag_bestes, "bester Siegtag nicht ueber bestem Tag: " + g.name);
  }
  p.pruefe(bi.bilanz_fuer(runs, "gibt es nicht").anzahl == 0, "unbekannte Gruppe ist leer");
  const std::string neueste = bi.gruppe_von(*runs.back());
  bool bekannt = false;
  for (const auto& g : gruppen) bekannt = bekannt || g.name == neueste;
  p.pruefe(bekannt, "Gruppe des neuesten Laufs ist eine der Gruppen", neueste);
}

void item_bilanz_pruefen(pruefrahmen::Pruefung& p, const BuildIdentity& bi,
                         const std::vector<const history_archive::Archivlauf*>& runs) {
  // Every item of a decided run, also one seen once: the views' two sightings would
  // leave the items of a single run unlooked at.
  const auto items = bi.item_bilanz(runs, 1);
  for (std::size_t i = 0; i < std::min<std::size_t>(12, items.size()); ++i)
    std::cout << fmt::format("    {:<24} {:>4}x  {:.0f} %\n", items[i].slug, items[i].vorkommen, items[i].siegquote * 100);
  // Without an item every quote would be in range without one being looked at.
  if (items.empty()) {
    const bool entschieden = std::ranges::any_of(runs, [](const auto* r) { return r->sieg_streng() || r->niederlage_streng(); });
    p.ueberspringe("jede Siegquote zwischen 0 und 1", runs.empty()    ? "Archiv leer"
                                                      : !entschieden ? "kein entschiedener Lauf im Archiv"
                                                                     : "kein Item in den entschiedenen Laeufen");
    return;
  }
  bool im_bereich = true;
  for (const auto& i : items) im_bereich = im_bereich && i.siegquote >= 0 && i.siegquote <= 1;
  p.pruefe(im_bereich, "jede Siegquote zwischen 0 und 1");
}

}  // namespace

int selbstpruefung() {
  pruefrahmen::Pruefung p(pruefrahmen::BUILD_IDENTITAET);
  // Everything but the tower slugs reads the item list: a damaged or empty one is the
  // cause to name once, and the checks that need it could not run.
  constexpr const char* LESBAR = "Item-Liste der Build-Erkennung lesbar";
  std::optional<BuildIdentity> bi;
  std::string grund = "Build-Erkennung ohne Item-Liste";
  if (const auto u = itemliste::ursache()) {
    p.nenne(LESBAR, *u);
    grund = u->kurz;
  } else {
    try {
      bi.emplace();
      p.pruefe(true, LESBAR);
    } catch (const std::exception& e) {
      p.pruefe(false, LESBAR, e.what());
    }
  }
  // A damaged builds.json leaves every run named by its packs: a fault, not a data set without builds.
  if (bi) p.pruefe(!bi->builds_mangel(), "Meta-Builds der Build-Erkennung lesbar", bi->builds_mangel().value_or(""));
  if (bi)
    p.pruefe(!bi->items().mangel(), "Item-Liste ohne beschaedigten Eintrag",
             bi->items().mangel() ? quelldatei::benennen(itemliste::standardpfad(), *bi->items().mangel()) : "");

  std::cout << "Einzelne Einordnungen\n";
  if (bi) einordnungen_pruefen(p, *bi);
  else p.ueberspringe("Einordnungen", grund);
  p.pruefe(key_for({"a", "b", "a"}) == key_for({"b", "a", "a"}) && key_for({"a", "b"}) != key_for({"a", "a", "b"}),
           "key_for ohne Reihenfolge, mit Doppelten");

  std::cout << "Gruppen des Verlaufs\n";
  history_archive::Stand stand;
  try {
    // Read as it stands: a damaged archive is the user's to keep, not the check's to set aside.
    stand = history_archive::archivstand_unveraendert();
  } catch (const std::exception& e) {
    p.ueberspringe_mit_zeile("Gruppen des Verlaufs", history_archive::uebersprungen_zeile(e.what()));
  }
  const auto runs = stand ? history_archive::laeufe_von(*stand) : std::vector<const history_archive::Archivlauf*>{};
  if (stand && runs.empty()) p.ueberspringe("Gruppen des Verlaufs", "Archiv leer");
  else if (stand && !bi) p.ueberspringe("Gruppen des Verlaufs", grund);
  else if (stand) gruppen_pruefen(p, *bi, runs);

  std::cout << "Turm-Slugs\n";
  const auto slugs = [](const char* satz) { return history_archive::Archivlauf::aus(Json::parse(satz)).turm_slugs; };
  const auto alle = slugs(R"({"turm": [{"slug": "a", "platz": 1}, {"slug": "b"}, {"slug": "a"}, {"slug": ""}]})");
  p.pruefe(std::find(alle.begin(), alle.end(), "") == alle.end(), "kein leerer Slug");
  p.pruefe(eindeutige_slugs(alle) == std::vector<std::string>{"a", "b"}, "eindeutig in erster Reihenfolge");
  p.pruefe(slugs("{}").empty() && slugs(R"({"turm": null})").empty(), "ohne Turm leer");
  p.pruefe(slugs(R"({"turm": [null, {"slug": "a"}, {}]})") == std::vector<std::string>{"a"}, "nur brauchbare Eintraege");

  std::cout << "Item-Bilanz\n";
  if (!stand) p.ueberspringe("jede Siegquote zwischen 0 und 1", history_archive::NICHT_LESBAR);
  else if (!bi) p.ueberspringe("jede Siegquote zwischen 0 und 1", grund);
  else item_bilanz_pruefen(p, *bi, runs);
  return p.abschluss();
}

}  // namespace qv::build_identity
