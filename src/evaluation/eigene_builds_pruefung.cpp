// Developer self-check and listing of own builds. The check never changes the real
// data: it moves the writable root to a temporary folder (with copies of items.json
// and builds.json), reads the real run archive only, and puts everything back.
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <iterator>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/metabuilds.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/textvergleich.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"

namespace qv::eigene_builds {

namespace {

using json_io::feld;
using Bilanz = pruefrahmen::Pruefung;

// The reason shown when the archive could be read but holds no win; ohne_siege replaces it when
// the archive itself was unreadable.
constexpr const char* OHNE_SIEG = "ohne Sieg im Archiv";

// Anything but an array gives an empty list, and entries that aren't strings are turned into text,
// so a comparison fails visibly instead of throwing.
std::vector<std::string> liste(const Json& l) {
  std::vector<std::string> aus;
  if (l.is_array())
    for (const auto& e : l) aus.push_back(json_io::py_text(e));
  return aus;
}

// Shared entries over the union, duplicates ignored: {a, b} against {a} is 1 / (2 + 1 - 1) = 0.5.
// Two empty lists count as equal, which also avoids 0 / 0.
double jaccard(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::set<std::string> x(a.begin(), a.end()), y(b.begin(), b.end());
  if (x.empty() && y.empty()) return 1.0;
  std::size_t schnitt = 0;
  for (const auto& s : x) schnitt += y.contains(s);
  return static_cast<double>(schnitt) / static_cast<double>(x.size() + y.size() - schnitt);
}

using history_archive::Archivlauf;
using Siege = std::map<std::string, std::vector<const Archivlauf*>>;

// Prints, per group and threshold, the core size and how well the core survives leaving out one
// win. The stability is worked out the direct way, by a fresh kern_und_kuer for each shortened
// list, where kern_stabilitaet gets there by adjusting counts.
void schwellen(Bilanz& p, const Siege& siege) {
  for (const auto& [gruppe, gewonnen] : siege) {
    // Leaving one out of a single win would leave nothing to compare with.
    if (gewonnen.size() < 2) continue;
    // The keys are doubles, so the lookups below work only for thresholds written with the very
    // same literal in the loop's list; 0.5, 0.6 and 1.0 must stay in it.
    std::map<double, std::size_t> groesse;
    for (double s : {0.34, 0.5, 0.51, 0.6, 2.0 / 3.0, 0.7, 0.75, 0.8, 1.0}) {
      const auto voll = kern_und_kuer(gewonnen, s).kern;
      double stabil = 0;
      for (std::size_t i = 0; i < gewonnen.size(); ++i) {
        auto ohne = gewonnen;
        ohne.erase(ohne.begin() + static_cast<std::ptrdiff_t>(i));
        stabil += jaccard(voll, kern_und_kuer(ohne, s).kern);
      }
      stabil /= static_cast<double>(gewonnen.size());
      groesse[s] = voll.size();
      // The last number is the smallest count of runs that makes an item core: at 0.6 with 4 wins
      // it is ceil(2.4) = 3. The small deduction keeps a product that lands a hair above a whole
      // number from being rounded up to the next.
      std::cout << fmt::format("    {:<24} Schwelle {:.2f}: Kern {:>2}, Stabilitaet {:.2f}, ab {} Laeufen\n", gruppe, s,
                               voll.size(), stabil, static_cast<int>(std::ceil(s * gewonnen.size() - 1e-9)));
    }
    // Raising the threshold can only shrink the core, so the size at 0.6 must lie between those at
    // 1.0 and 0.5.
    p.pruefe(groesse[0.6] >= groesse[1.0] && groesse[0.6] <= groesse[0.5], "Kern bei 0.6 zwischen 1.0 und 0.5: " + gruppe);
    if (gewonnen.size() >= 3) {
      // With two runs an item's share is either 0.5 or 1: at 0.5 every item is core, at 0.6 only
      // those both runs hold.
      const std::vector<const Archivlauf*> zwei{gewonnen[0], gewonnen[1]};
      p.pruefe(kern_und_kuer(zwei, 0.6).kern.size() <= kern_und_kuer(zwei, 0.5).kern.size(),
               "zwei Siege: 0.6 nicht mehr Kern als 0.5: " + gruppe);
    }
  }
}

// A missing build, a missing field and a value that isn't a whole number all give -1, which no
// real count equals.
int zahl(const std::optional<Json>& b, const char* k) {
  return b && feld(*b, k).is_number_integer() ? feld(*b, k).get<int>() : -1;
}

// The failure text of a step, nothing when it went through.
std::optional<std::string> versuche(const std::function<void()>& schritt) {
  // Lets a step that throws become an ordinary failed check with its text, so the steps after it
  // still run.
  try {
    schritt();
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// Neither the old data-update module nor a wiki harvesting script may lie beside
// this module: the shipped data comes from the data set alone.
void altlasten_pruefen(Bilanz& p) {
  const auto baum = pfade::projekt_dir();
  std::error_code ec;
  const fs::path ordner = baum / "src" / "evaluation";
  // An installed program has no source tree beside it; the check is then skipped, not passed, so
  // the report doesn't claim something nobody looked at.
  if (baum.empty() || !fs::is_directory(ordner, ec)) {
    p.ueberspringe("kein Daten-Update- oder Wiki-Modul neben dem Modul", "kein Quellbaum neben dem Programm");
    return;
  }
  std::vector<std::string> funde;
  for (const auto& e : fs::directory_iterator(ordner, ec)) {
    // The stem is compared, so a header and a source file of the same name are both found and both
    // listed.
    const std::string name = e.path().stem().string();
    if (name.find("wiki") != std::string::npos || name.find("daten_update") != std::string::npos ||
        name.find("data_update") != std::string::npos || name.find("update_daten") != std::string::npos)
      funde.push_back(e.path().filename().string());
  }
  p.pruefe(funde.empty(), "kein Daten-Update- oder Wiki-Modul neben dem Modul", fmt::format("{}", fmt::join(funde, ", ")));
}

// What the sections share: the archive's runs (none when it can't be read, `archiv`
// holds why), the build identity, the wins by group, the newest win and the builds
// made from it (none without a win).
struct Stand {
  // Held by reference, so each section writes into the one report that selbstpruefung closes at
  // the end.
  Bilanz& p;
  Laeufe runs;
  std::optional<std::string> archiv;
  bool archiv_genannt = false;
  const build_identity::BuildIdentity& bi;
  // The pointers here and in neuester are borrowed from the archive state, which selbstpruefung
  // keeps alive for the whole check.
  Siege siege;
  const Archivlauf* neuester = nullptr;
  // einer is the build as derived, with its proposed name; test is what anlegen returned for a
  // renamed copy of it, including its slug. Sections 5 and 6 build on them.
  std::optional<Json> einer, test;
};

// A section that needs wins: skipped for `grund`, or for the unreadable archive, whose
// reason the first such section prints in full.
void ohne_siege(Stand& s, std::string_view text, std::string_view grund) {
  if (!s.archiv) {
    s.p.ueberspringe(text, grund);
  } else if (!std::exchange(s.archiv_genannt, true)) {
    // std::exchange returns the old flag and sets it in one step, so the full reason is printed at
    // the first call and later sections give the short one.
    s.p.ueberspringe_mit_zeile(text, history_archive::uebersprungen_zeile(*s.archiv));
  } else {
    s.p.ueberspringe(text, history_archive::NICHT_LESBAR);
  }
}

void aus_einem_sieg(Stand& s) {
  auto& p = s.p;
  const auto& bi = s.bi;
  std::cout << "2. Aus einem Sieg\n";
  if (!s.neuester) {
    ohne_siege(s, "Abschnitt 2: aus einem Sieg", OHNE_SIEG);
  } else {
    s.einer = aus_durchgang(*s.neuester, std::nullopt, bi);
    // An empty archetype must be replaced here just as namensvorschlag does it, or the expected
    // beginning wouldn't match the name.
    const std::string archetyp = bi.classify(s.neuester->turm_slugs).archetype;
    p.pruefe(json_io::feldtext(*s.einer, "name").starts_with(archetyp.empty() ? "Gemischt" : archetyp), "Name beginnt mit dem Archetyp",
             json_io::feldtext(*s.einer, "name"));
    // With one run ist_kern accepts every item, so flex stays empty and kern_belegt is false.
    p.pruefe(!json_io::wahr((*s.einer)["kern_belegt"]) && (*s.einer)["flex"].empty(), "ein Lauf: alles Kern, nicht belegt");
    // Compared as sets, because a tower can hold an item twice while the core lists it once, and
    // because the core has its own order.
    const std::set<std::string> eindeutig(s.neuester->turm_slugs.begin(), s.neuester->turm_slugs.end());
    const auto kern = liste((*s.einer)["core"]);
    p.pruefe(eindeutig == std::set<std::string>(kern.begin(), kern.end()), "Kern sind genau die Items des Laufs");
    // A percentage belongs to a split by threshold; beschreibung takes its other sentence when
    // kern_belegt is false, and the missing % shows that it did.
    p.pruefe(json_io::feldtext(*s.einer, "description").find("1 Sieg") != std::string::npos &&
                 json_io::feldtext(*s.einer, "description").find('%') == std::string::npos,
             "Beschreibung nennt 1 Sieg ohne Prozent");
    for (const char* k : {"slug", "name", "tier", "items", "core", "flex", "url"})
      p.pruefe(s.einer->contains(k), std::string("Feld ") + k);
    // The copy gets its own name so that it can be looked up by it; s.einer keeps the proposed one
    // for the later sections.
    Json benannt = *s.einer;
    benannt["name"] = "Mein Testbuild";
    s.test = anlegen(benannt);
    // Exactly one build is expected because the temporary folder starts with copies of items.json
    // and builds.json alone. The lookup must work by slug and by name.
    p.pruefe(json_io::feldtext(*s.test, "slug").starts_with("eigen-") && alle().size() == 1 && nach_slug(json_io::feldtext(*s.test, "slug")) &&
                 nach_slug("Mein Testbuild"),
             "angelegt und wiedergefunden", json_io::feldtext(*s.test, "slug"));
  }

}

void aus_drei_siegen(Stand& s) {
  auto& p = s.p;
  const auto& bi = s.bi;
  std::cout << "3. Aus drei Siegen\n";
  std::vector<const Archivlauf*> drei;
  // Takes the first three wins of the alphabetically first group that has that many; drei.empty()
  // stops later groups from replacing them.
  for (const auto& [gruppe, gewonnen] : s.siege)
    if (gewonnen.size() >= 3 && drei.empty()) drei.assign(gewonnen.begin(), gewonnen.begin() + 3);
  // No group is large enough, so wins of different groups are mixed. Two are enough here, since
  // the split between core and flex starts at two runs.
  if (drei.empty())
    for (const auto* r : s.runs)
      if (r->sieg_streng() && drei.size() < 3) drei.push_back(r);
  if (drei.size() < 2) ohne_siege(s, "Abschnitt 3: aus drei Siegen", "weniger als zwei Siege im Archiv");
  if (drei.size() >= 2) {
    const Json b = aus_durchgaengen(drei, std::nullopt, bi);
    auto items = liste(b["core"]);
    const auto kuer = liste(b["flex"]);
    items.insert(items.end(), kuer.begin(), kuer.end());
    // The stored items must be the core followed by the flex in the same order, not merely the
    // same set.
    p.pruefe(json_io::wahr(b["kern_belegt"]) && liste(b["items"]) == items, "belegt, items = core + flex");
    bool anteile = true;
    // Starts above any possible share, so the first entry passes the comparison for falling order.
    double vorher = 2;
    for (const auto& d : b["kern_details"]) {
      const double a = d["anteil"].get<double>();
      // The details hold shares rounded to three digits. For three runs they are 1, 0.667 and
      // 0.333, for two runs 1 and 0.5, so the rounding can't carry one across 0.6.
      anteile = anteile && (d["kern"].get<bool>() ? a >= 0.6 - 1e-9 : a < 0.6) && a <= vorher;
      vorher = a;
    }
    p.pruefe(anteile, "Kernanteile ab 0.6, Kuer darunter, nie steigend");
    p.pruefe(json_io::feldtext(b, "description").find("60 %") != std::string::npos, "Beschreibung nennt 60 %");
    anlegen(b);
    // Counts on the build stored by section 2, which exists whenever there are two wins; running
    // the sections in another order would break this number.
    p.pruefe(alle().size() == 2, "zwei Builds gespeichert");
  }

}

void bilanzen_pruefen(Stand& s) {
  auto& p = s.p;
  const Laeufe runs = s.runs;
  const auto& bi = s.bi;
  std::cout << "4. Bilanz\n";
  // Covers whatever sections 2 and 3 stored. Without a win the list is empty, and the fixed
  // examples below the loop are still checked.
  for (const auto& eigen : alle()) {
    const Json& b = eigen.roh;
    const auto e = bilanz(b, runs, bi);
    const auto g = bi.bilanz_fuer(runs, e.gruppe);
    // The tally must agree with a direct count over the same runs and group, so nothing may be
    // filtered or added on the way.
    p.pruefe(e.spiele == g.anzahl && e.siege == g.siege, "Bilanz wie die Gruppe: " + e.gruppe);
    // Tallies are counted when shown; a stored one would go stale with the next run.
    p.pruefe(!b.contains("bilanz_text") && !b.contains("quote"), "keine Bilanzfelder gespeichert");
    p.pruefe(!e.quote || e.gewertet >= 3, "Quote erst ab 3 entschiedenen");
    p.pruefe(e.gewertet >= 20 || e.quote_text.find('%') == std::string::npos, "kein Prozent unter 20");
  }
  // One example for each wording of quote_text: a single run, a plain count, and a percentage at
  // 20 runs, where 9 * 100 / 20 is 45.
  p.pruefe(quote_text(1, 1) == "1 Sieg" && quote_text(3, 4) == "3 von 4 gewonnen" && quote_text(9, 20).starts_with("45 %"),
           "Vertrauensregel");
  p.pruefe(bilanz_text(3, 4, 14) == "3 von 4 gewonnen, bester Tag 14", "Bilanzzeile");
  // The views have their own rule for too little data, which must switch at 3 decided runs: totals
  // 0, 1 and 2 are too few, 4 and 20 are not.
  bool zu_wenig = true;
  for (const auto& [t, g] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {1, 2}, {3, 4}, {9, 20}})
    zu_wenig = zu_wenig && app_theme::ist_zu_wenig(app_theme::zahl_darstellen(t, g)) == (g < 3);
  p.pruefe(zu_wenig, "Vertrauensregel der Ansichten unter 3");

}

void umbenennen_und_loeschen(Stand& s) {
  auto& p = s.p;
  std::cout << "5. Umbenennen und Loeschen\n";
  if (!s.test) {
    ohne_siege(s, "Abschnitt 5: Umbenennen und Loeschen", OHNE_SIEG);
  } else {
    const std::string slug = json_io::feldtext(*s.test, "slug");
    // The slug is the lasting key of a build: a new name must not change it, or lookups by the old
    // slug would fail.
    p.pruefe(umbenennen(slug, "Umbenannt").slug == slug && nach_slug(slug)->name == "Umbenannt",
             "Umbenennen behaelt den Slug");
    const Json meta = json_io::lesen(pfade::datei("builds.json")).value_or(Json::array());
    // A name taken by a build of builds.json must come back altered, not be shared by two builds.
    // Without a usable first entry there is no taken name to try, hence the skip.
    if (meta.is_array() && !meta.empty() && feld(meta[0], "name").is_string())
      p.pruefe(umbenennen(slug, meta[0]["name"].get<std::string>()).name != meta[0]["name"].get<std::string>(),
               "Meta-Name wird nummeriert");
    else
      p.ueberspringe("Meta-Name wird nummeriert", "builds.json fehlt oder nennt keinen Build");
    // A second build asks for a name that an own build already bears; it must be stored under
    // another name and another slug, leaving the first one reachable.
    Json doppelt = *s.einer;
    doppelt["name"] = nach_slug(slug)->name;
    const Json zweitname = anlegen(doppelt);
    p.pruefe(json_io::feldtext(zweitname, "name") != json_io::feldtext(doppelt, "name") && json_io::feldtext(zweitname, "slug") != slug,
             "vergebener Name wird nummeriert", json_io::feldtext(zweitname, "name"));
    // The lambda turns one expected exception type into a yes. Any other exception passes through
    // and ends the run as an unexpected error in selbstpruefung.
    const bool leer_abgelehnt = [&] {
      try {
        umbenennen(slug, "  ");
      } catch (const std::invalid_argument&) {
        return true;
      }
      return false;
    }();
    p.pruefe(leer_abgelehnt, "leerer Name abgelehnt");
    const bool unbekannt = [&] {
      try {
        // An unknown slug has to be told apart from a bad name, so this expects std::out_of_range
        // where the blank name gave std::invalid_argument.
        umbenennen("gibt-es-nicht", "X");
      } catch (const std::out_of_range&) {
        return true;
      }
      return false;
    }();
    p.pruefe(unbekannt, "unbekannter Slug gemeldet");
    const std::string dritter = alle().front().slug;
    // The count is taken before the deletion. The second call with the same slug must return false
    // and remove nothing, so exactly one build is gone.
    const auto vorher = alle().size();
    p.pruefe(loeschen(dritter) && !loeschen(dritter) && alle().size() == vorher - 1, "Loeschen, dann nichts mehr");
  }

}

// Needs only some build to create: the one from a win, else one made by hand.
void kaputte_datei(Stand& s) {
  auto& p = s.p;
  std::cout << "6. Kaputte Datei\n";
  // The damage is the check's own, in its copy: its warning names a file gone with the copy.
  const Warnungsfang fang;
  // Works without any win: a small hand-written build stands in, so the damage handling is checked
  // on an empty archive too.
  const Json probe = s.einer.value_or(Json{{"name", "Selbstpruefung"}, {"items", Json::array({"eis"})},
                                           {"core", Json::array({"eis"})}, {"flex", Json::array()}});
  // Keeps the whole store in memory, because the steps below overwrite the file several times and
  // sections 8 and 8b need the builds back.
  const Json gesichert = lade(true);
  const auto gesichert_anzahl = gesichert["builds"].size();
  speicher::schreiben(pfad(), "{ das ist kein JSON");
  // Reading comes before anything is written: it is the reading that moves the damaged file aside
  // and records the reason, and the count of set-aside files below depends on it.
  p.pruefe(alle().empty() && letzter_fehler(), "kaputte Datei liest leer mit Grund");
  int defekt = 0;
  // Looks for the mark in the name, so the count holds whatever follows it; a second file would
  // mean the same damage was set aside twice.
  for (const auto& e : fs::directory_iterator(pfad().parent_path()))
    defekt += e.path().filename().string().find(".defekt-") != std::string::npos;
  p.pruefe(defekt == 1, "genau eine beiseitegelegte Datei", std::to_string(defekt));
  // An exception here would skip the restoring below, so it is caught and reported as text.
  const auto nach_schaden = versuche([&] { anlegen(probe); });
  p.pruefe(!nach_schaden && alle().size() == 1, "nach dem Schaden ein neuer Build", nach_schaden.value_or(""));
  speichere(gesichert);
  p.pruefe(alle().size() == gesichert_anzahl, "gesicherte Liste zurueck", std::to_string(alle().size()));
  // An entry without a slug must not be dropped on reading. It gets one made from its name, "Ohne
  // Slug" giving a slug that starts with "eigen-ohne-slug".
  Json ohne_slug = gesichert;
  ohne_slug["builds"].push_back(Json{{"name", "Ohne Slug"}, {"items", Json::array()}});
  speichere(ohne_slug);
  const auto mit_neuem_slug = alle();
  const bool bleibt = std::any_of(mit_neuem_slug.begin(), mit_neuem_slug.end(), [](const EigenerBuild& b) {
    return b.name == "Ohne Slug" && b.slug.starts_with("eigen-ohne-slug");
  });
  p.pruefe(mit_neuem_slug.size() == gesichert_anzahl + 1 && bleibt, "Eintrag ohne Slug bleibt, mit Slug aus dem Namen",
           std::to_string(mit_neuem_slug.size()));
  // Well-formed JSON with an empty build list, but padded by 300 characters: a file this large
  // without builds looks like lost content, and anlegen must refuse to write over it.
  speicher::schreiben(pfad(), json_io::text(Json{{"version", VERSION}, {"builds", Json::array()},
                                                 {"fueller", std::string(300, 'x')}}, -1));
  bool gesperrt = false;
  try {
    anlegen(probe);
  } catch (const DateiGesperrt&) {
    // Nothing but DateiGesperrt counts as the refusal; another exception is swallowed and leaves
    // the check failing, so that the restoring below still happens.
    gesperrt = true;
  } catch (const std::exception&) {
  }
  p.pruefe(gesperrt, "grosse Datei ohne Builds sperrt das Anlegen (DateiGesperrt)");
  // Puts the saved builds back for the sections that follow.
  speichere(gesichert);
  p.pruefe(alle().size() == gesichert_anzahl, "gesicherte Liste wieder zurueck", std::to_string(alle().size()));

}

void bewertung_mit_eigenen(Stand& s) {
  auto& p = s.p;
  std::cout << "8. Bewertung mit eigenen Builds\n";
  if (const auto drei_builds = alle(); !drei_builds.empty()) {
    const Json& b = drei_builds.front().roh;
    // Reads the data folder in force now, the temporary one, and therefore the own builds stored
    // by the earlier sections.
    const scoring::BuildAdvisor berater(pfade::daten_dir());
    const auto liste_ = berater.list_builds();
    bool herkunft = true, enthalten = true;
    for (const auto& e : liste_) herkunft = herkunft && (e.herkunft == "meta" || e.herkunft == "eigen");
    for (const auto& eigen : alle())
      enthalten = enthalten && std::any_of(liste_.begin(), liste_.end(), [&](const auto& e) {
                    return e.herkunft == "eigen" && e.name == eigen.name;
                  });
    p.pruefe(enthalten && herkunft, "list_builds fuehrt jedes eigene Build, Herkunft meta oder eigen");
    // Slug and name must lead to the same build, since callers may hold either.
    const auto slug_aus_slug = berater.build_slug_for(json_io::feldtext(b, "slug"));
    const auto slug_aus_name = berater.build_slug_for(json_io::feldtext(b, "name"));
    p.pruefe(slug_aus_slug && slug_aus_slug == slug_aus_name, "build_slug_for aus Slug und Name", slug_aus_slug.value_or("-"));
    const auto kern = liste(b["core"]);
    // Three core items are needed to tell core offers from others; a smaller core leaves out the
    // rating checks.
    if (kern.size() >= 3 && slug_aus_slug) {
      std::vector<scoring::Feld> laden{kern[0], kern[1], kern[2]};
      const Json items = json_io::lesen(pfade::datei("items.json")).value_or(Json::array());
      // Fills the shop up to five offers with items outside the core, so the rating has something
      // to tell apart.
      for (const auto& e : items)
        if (laden.size() < 5 && std::find(kern.begin(), kern.end(), json_io::py_text(e["slug"])) == kern.end())
          laden.push_back(json_io::py_text(e["slug"]));
      // An empty slot belongs to the list as well; the size comparison below shows that it gets
      // its own entry and the positions stay aligned.
      laden.push_back(std::nullopt);
      const auto bewertet = berater.rate_shop(laden, *slug_aus_slug);
      bool drei_kern = bewertet.size() == laden.size();
      // Stops at the first miss, and a result of the wrong size is never indexed, because
      // drei_kern is tested before each access.
      for (std::size_t i = 0; drei_kern && i < 3; ++i)
        drei_kern = bewertet[i].verdict == "core" && bewertet[i].build == json_io::feldtext(b, "name");
      p.pruefe(drei_kern, "die ersten drei Kern-Items sind core");
      const auto turm = berater.rate_shop_adaptive(laden, {kern[0]}, json_io::feldtext(b, "name"));
      p.pruefe(std::all_of(turm.begin(), turm.end(), [](const auto& e) { return e.rank.has_value(); }), "jedes Angebot hat einen Rang");
      p.pruefe(berater.best_pick(laden, *slug_aus_slug).has_value(), "best_pick findet eine Wahl");
    }
  }

}

void automatische_pflege(Stand& s) {
  auto& p = s.p;
  const Laeufe runs = s.runs;
  const auto& bi = s.bi;
  std::cout << "8b. Automatische Pflege\n";
  // The upkeep is to be seen from an empty list, without the builds of the earlier sections.
  for (const auto& b : alle()) loeschen(b.slug);
  const auto erste = automatisch_pflegen(runs, &bi, std::nullopt, false);
  // A group named after a meta build finds its name taken and is numbered.
  std::set<std::string> vergeben;
  if (const auto metas = metabuilds::lesen(); metas && metas->is_array())
    for (const auto& m : *metas) vergeben.insert(textvergleich::schluessel(json_io::feldtext(m, "name")));
  const auto vorlagen = alle();
  for (const auto& b : vorlagen) vergeben.insert(textvergleich::schluessel(b.name));
  bool form = true;
  std::string namen;
  for (const auto& b : vorlagen) {
    const std::string& name = b.name;
    const std::string gruppe = json_io::feldtext(b.roh, "gruppe");
    // The build's own name is taken out, so it can't serve as the proof that the group's plain
    // name was already in use.
    auto andere = vergeben;
    andere.erase(textvergleich::schluessel(name));
    // Shows the group in brackets only where the name differs from it, which makes numbered builds
    // stand out in the report.
    namen += (namen.empty() ? "" : ", ") + (name == gruppe ? name : name + " [" + gruppe + "]");
    form = form && b.automatisch &&
           json_io::feldtext(b.roh, "description").find("Sieg") != std::string::npos && nach_gruppe_benannt(name, gruppe, andere);
  }
  p.pruefe(form, "Vorlagen automatisch, nach ihrer Gruppe benannt, mit Sieg", namen);
  // The same runs a second time must create and renew nothing, or each call would rewrite the
  // user's file.
  const auto zweite = automatisch_pflegen(runs, &bi, std::nullopt, false);
  p.pruefe(zweite.angelegt.empty() && zweite.erneuert.empty(), "zweiter Durchgang aendert nichts");
  if (alle().empty()) {
    p.ueberspringe("Erneuern, Verzicht und Gegnersiege", "keine Gruppe mit zwei Siegen im Archiv");
    return;
  }
  // Kept as it was before the edits; erneuern_behaelt compares its source count with the renewed
  // build.
  const Json vorlage = alle().front().roh;
  const std::string vslug = json_io::feldtext(vorlage, "slug"), vgruppe = json_io::feldtext(vorlage, "gruppe");
  // Name and note are what a user may change by hand, and the renewal below must leave both
  // standing.
  umbenennen(vslug, "Mein eigener Name");
  notiz_setzen(vslug, "Notiz des Nutzers");
  const Archivlauf* sieg_der_gruppe = nullptr;
  for (const auto* r : runs)
    if (r->sieg_streng() && bi.gruppe_von(*r) == vgruppe) {
      sieg_der_gruppe = r;
      break;
    }
  std::vector<const Archivlauf*> mehr(runs.begin(), runs.end());
  Json zusatz = Json::array();
  if (sieg_der_gruppe) {
    // A copy of a real win keeps its tower and so falls into the same group. Its own _id makes it
    // a new source, and the late date and high day set it apart from the real runs.
    Json kopie = sieg_der_gruppe->satz;
    kopie["datum"] = "2099-01-01";
    kopie["tag"] = 99;
    kopie["_id"] = "selbstpruefung-extra";
    zusatz.push_back(std::move(kopie));
  }
  // mehr takes over pointers into this list, so extra must stay alive for as long as mehr is used.
  const history_archive::Laufliste extra(zusatz);
  mehr.insert(mehr.end(), extra.runs().begin(), extra.runs().end());
  const auto erneuern = automatisch_pflegen(mehr, &bi, std::nullopt, false);
  const auto gefunden = nach_slug(vslug);
  const auto nachher = gefunden ? std::optional<Json>(gefunden->roh) : std::nullopt;
  // The new name is expected in the report, which shows that the renewal took place under the
  // user's name and didn't create a second build.
  p.pruefe(erneuern_behaelt(erneuern, vorlage, nachher, "selbstpruefung-extra", "Mein eigener Name", "Notiz des Nutzers"),
           "Erneuern behaelt Name und Notiz",
           fmt::format("erneuert [{}], quelle_anzahl {}", fmt::join(erneuern.erneuert, ", "),
                       zahl(nachher, "quelle_anzahl")));

  // A hand-made build is never the upkeep's business.
  const Json hand = anlegen(aus_durchgang(*s.neuester, "Handgemacht", bi));
  // The derived build comes from the newest win, which is there because pruefen_im_temp leaves
  // before this section without one.
  automatisch_pflegen(mehr, &bi, std::nullopt, false);
  const auto hand_nachher = nach_slug(json_io::feldtext(hand, "slug"));
  // The stored form is compared with the completed one, as reading fills in fields that the record
  // returned by anlegen may lack. The AUTOMATISCH field must not have appeared.
  p.pruefe(hand_nachher && hand_nachher->roh == vervollstaendigt(hand) && !hand_nachher->roh.contains(AUTOMATISCH),
           "Handgemachter Build bleibt unberuehrt");

  // Reads the store anew at each call, so the same question can be asked before and after the
  // waiver is lifted.
  const auto hat_vorlage = [&] {
    return std::ranges::any_of(alle(), [&](const EigenerBuild& b) { return b.automatisch && json_io::feldtext(b.roh, "gruppe") == vgruppe; });
  };
  loeschen(vslug);
  const auto verzichtet = verzicht();
  // Deleting an automatic build records that the user doesn't want one for this group; otherwise
  // the next upkeep would bring it straight back.
  p.pruefe(std::ranges::find(verzichtet, vgruppe) != verzichtet.end(), "Loeschen traegt den Verzicht ein", vgruppe);
  const auto mit_verzicht = automatisch_pflegen(mehr, &bi, std::nullopt, false);
  p.pruefe(std::ranges::find(mit_verzicht.verzichtet, vgruppe) != mit_verzicht.verzichtet.end() && !hat_vorlage(),
           "geloeschte Gruppe verzichtet");
  // Lifting the waiver creates nothing by itself; the upkeep after it does.
  verzicht_aufheben(vgruppe);
  automatisch_pflegen(mehr, &bi, std::nullopt, false);
  p.pruefe(hat_vorlage(), "nach Aufheben wieder angelegt");

  // Two proven opponent wins of the same tower join the group's sources.
  const auto vorlage_jetzt = [&]() -> std::optional<Json> {
    for (const auto& b : alle())
      if (b.automatisch && json_io::feldtext(b.roh, "gruppe") == vgruppe) return b.roh;
    return std::nullopt;
  };
  // Taken after the build was created again from mehr, so the count includes the extra win and
  // serves as the base for the two added below.
  const auto ohne_gegner = vorlage_jetzt();
  if (!sieg_der_gruppe || !ohne_gegner) {
    p.ueberspringe("Gegnersiege zaehlen mit", "kein Sieg der Gruppe");
    return;
  }
  Json gegnersiege = Json::array();
  for (int tag : {12, 13}) {
    Json g = sieg_der_gruppe->satz;
    // This is the mark that vom_gegner looks for. The differing ids and days keep the two copies
    // from being taken for one run.
    g["quelle"] = "gegner";
    g["tag"] = tag;
    g["_id"] = fmt::format("selbstpruefung-gegner-{}", tag);
    gegnersiege.push_back(std::move(g));
  }
  const history_archive::Laufliste gegner(gegnersiege);
  auto mit_gegnern = mehr;
  mit_gegnern.insert(mit_gegnern.end(), gegner.runs().begin(), gegner.runs().end());
  automatisch_pflegen(mit_gegnern, &bi, std::nullopt, false);
  const auto mit = vorlage_jetzt();
  // Both copies must raise the source count by 2, be counted as opponent runs, and show up in the
  // description, whose wording changes as soon as one is present.
  p.pruefe(zahl(mit, "quelle_anzahl") == zahl(ohne_gegner, "quelle_anzahl") + 2 && zahl(mit, "quelle_gegner") == 2 &&
               mit && json_io::feldtext(*mit, "description").find("gegnerischen") != std::string::npos,
           "zwei Gegnersiege zaehlen mit",
           fmt::format("quelle_anzahl {} gegen {}, quelle_gegner {}", zahl(mit, "quelle_anzahl"),
                       zahl(ohne_gegner, "quelle_anzahl"), zahl(mit, "quelle_gegner")));
  // Back to the list without them: the sources are derived from the runs handed in, so opponent
  // wins that are gone must leave the build again.
  automatisch_pflegen(mehr, &bi, std::nullopt, false);
  p.pruefe(std::ranges::none_of(alle(), [](const EigenerBuild& b) { return b.quelle_gegner.value_or(0) > 0; }),
           "ohne Gegnersiege keine gegnerische Quelle");
}

// Runs inside the shielded folder. It sorts the wins by group once and then leads the sections
// through the shared Stand, each leaving its builds in the store for the next.
void pruefen_im_temp(Bilanz& p, Laeufe runs, const std::optional<std::string>& archiv,
                     const build_identity::BuildIdentity& bi) {
  Stand s{p, runs, archiv, false, bi, {}, nullptr, std::nullopt, std::nullopt};
  for (const auto* r : runs)
    if (r->sieg_streng()) {
      s.siege[bi.gruppe_von(*r)].push_back(r);
      // Each win overwrites the last, so the final one in the order of the runs remains.
      s.neuester = r;
    }
  std::cout << "1. Schwelle an den echten Siegen\n";
  if (archiv) ohne_siege(s, "Abschnitt 1: Schwelle an den echten Siegen", OHNE_SIEG);
  else schwellen(p, s.siege);
  // Without a win only the sections that derive nothing from one run.
  aus_einem_sieg(s);
  // The order counts: this section expects the one build of section 2, section 5 renames that
  // build, and section 6 puts back what it found.
  aus_drei_siegen(s);
  bilanzen_pruefen(s);
  umbenennen_und_loeschen(s);
  kaputte_datei(s);
  std::cout << "7. Keine Altlasten neben dem Modul\n";
  altlasten_pruefen(p);

  // Rating and upkeep both need builds derived from wins, so they end here as skipped.
  if (!s.neuester) {
    ohne_siege(s, "Abschnitte 8 und 8b: Bewertung und Pflege mit eigenen Builds", OHNE_SIEG);
    return;
  }
  bewertung_mit_eigenen(s);
  automatische_pflege(s);
}

// The user's own builds as the program reads them, read on a copy so that a damaged file
// is set aside there, never in the user's folder: a store the program could not read as
// it stands (damaged, unusable entries, values it replaces) fails once, with its reason.
void nutzerdatei_pruefen(Bilanz& p, const fs::path& echte_datei) {
  constexpr const char* LESBAR = "eigene_builds.json des Nutzers lesbar";
  const abschirmung::Abschirmung kopie("eigene_builds-nutzer", {.nur_dateien = std::vector<std::string>{DATEINAME}});
  // Without the copy the user's file isn't opened at all, because reading a damaged one would move
  // it.
  if (kopie.fehler()) {
    p.ueberspringe(LESBAR, "kein temporaerer Ordner: " + *kopie.fehler());
    return;
  }
  // The store's own warning says the same as the line below.
  const Warnungsfang still;
  const auto bestand = alle_mit_grund();
  // Builds and reason come from one reading. An empty list with no reason is a readable store and
  // passes.
  if (!bestand.fehler) {
    p.pruefe(true, LESBAR, fmt::format("{} Builds", bestand.builds.size()));
    return;
  }
  // The reason names the user's file: the store's own where it does, else before it.
  const std::string datei = echte_datei.string();
  const std::string& grund = *bestand.fehler;
  p.nenne(LESBAR, {.datei = datei,
                   .grund = grund.find(datei) != std::string::npos ? grund : fmt::format("{}: {}", datei, grund),
                   .kurz = "eigene_builds.json nicht lesbar"});
}

}  // namespace

int selbstpruefung() {
  Bilanz p(pruefrahmen::EIGENE_BUILDS);
  // Remembered before the shield changes the folder, so that section 9 can tell whether it was put
  // back.
  const fs::path daten = pfade::daten_dir();
  // The user's own folder, also when this check runs among others on a copy of it.
  const fs::path echte_daten = pfadumschrift::fuer_nutzer(daten.string());
  // What lay set aside there before the check is the program's doing, not the check's.
  const auto beiseitegelegte = [&] {
    std::set<std::string> namen;
    // With the error code a folder that doesn't exist gives an empty set instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(echte_daten, ec))
      if (const std::string name = e.path().filename().string(); name.starts_with("eigene_builds.defekt-"))
        namen.insert(name);
    return namen;
  };
  const auto schon_da = beiseitegelegte();
  history_archive::Stand stand;
  std::optional<std::string> archiv;
  try {
    // Held until the end of the function, because the runs taken from it below are pointers into
    // it.
    stand = history_archive::archivstand_unveraendert();
  } catch (const std::exception& e) {
    // Not an archive without wins: each section that needs them says so.
    archiv = e.what();
  }
  const auto runs = stand ? history_archive::laeufe_von(*stand) : std::vector<const Archivlauf*>{};
  // Every section derives builds over the item list: a damaged one is named once, as the
  // user's file, before the copy.
  if (const auto u = itemliste::ursache()) {
    p.ueberspringe("Abschnitte 1 bis 8b: eigene Builds aus dem Archiv", *u, itemliste::LESBAR);
  } else {
    // The shield ends with this block, so by section 9 the writable root must be the real one
    // again.
    const abschirmung::Abschirmung probe("eigene_builds", {.nur_dateien = std::vector<std::string>{"items.json", "builds.json"}});
    if (probe.fehler()) {
      p.pruefe(false, "kein temporaerer Ordner: " + *probe.fehler());
    } else {
      try {
        // Built inside the shield, so it works on the copied files like the sections that use it.
        const build_identity::BuildIdentity bi;
        pruefen_im_temp(p, runs, archiv, bi);
      } catch (const std::exception& e) {
        // An exception stops the remaining sections but not the check: it counts as a failure, and
        // section 9 still looks at the real folder.
        p.pruefe(false, "unerwarteter Fehler", e.what());
      }
    }
  }
  std::error_code ec;

  std::cout << "9. Datenordner\n";
  p.pruefe(pfade::daten_dir() == daten, "Datenordner wieder der echte");
  std::vector<std::string> neu;
  // set_difference needs both sides sorted, which std::set provides. What remains are names that
  // weren't there at the start.
  std::ranges::set_difference(beiseitegelegte(), schon_da, std::back_inserter(neu));
  p.pruefe(neu.empty(), "keine beiseitegelegte Datei im echten Ordner", fmt::format("{}", fmt::join(neu, ", ")));
  const fs::path echte_datei = echte_daten / pfad().filename();
  const bool vorhanden = fs::exists(echte_datei, ec);
  std::cout << "  eigene_builds.json: " << (vorhanden ? "vorhanden" : "noch nicht angelegt") << "\n";
  if (vorhanden) nutzerdatei_pruefen(p, echte_datei);
  return p.abschluss();
}

// True only if the renewal is reported under the user's name, the new run is among the sources,
// the source count rose by exactly one, and name and note are unchanged.
bool erneuern_behaelt(const PflegeBericht& bericht, const Json& vorher, const std::optional<Json>& nachher,
                      std::string_view neue_id, std::string_view name, std::string_view notiz) {
  if (!nachher || std::ranges::find(bericht.erneuert, name) == bericht.erneuert.end()) return false;
  const auto ids = liste(feld(*nachher, "quelle_ids"));
  return std::ranges::find(ids, neue_id) != ids.end() && zahl(nachher, "quelle_anzahl") == zahl(vorher, "quelle_anzahl") + 1 &&
         json_io::feldtext(*nachher, "name") == name && json_io::feldtext(*nachher, "notiz") == notiz;
}

// Accepts the group's plain name, or "X (n)" for a group X if X itself is taken. A numbered name
// without a reason for the number is refused.
bool nach_gruppe_benannt(std::string_view name, std::string_view gruppe, const std::set<std::string>& vergeben) {
  if (gruppe.empty()) return false;
  if (name == gruppe) return true;
  const std::string vorne = fmt::format("{} (", gruppe);
  if (!name.starts_with(vorne) || !name.ends_with(")") || !vergeben.contains(textvergleich::schluessel(gruppe)))
    return false;
  // Cuts out what stands between the brackets: from "Feuer (2)" the first 7 characters and the
  // last one go, leaving "2". The tests above guarantee both parts, so the length can't fall below
  // zero.
  const std::string_view zahl = name.substr(vorne.size(), name.size() - vorne.size() - 1);
  int n = 0;
  const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), n);
  // The whole text must be a number: "2x" stops early, an empty text or one too large fails. Only
  // then is front() read, which refuses a leading zero as in "02"; numbering starts at 2.
  return fehler == std::errc{} && ende == zahl.data() + zahl.size() && n >= 2 && zahl.front() != '0';
}

int zeigen() {
  const auto liste_ = mit_bilanz();
  if (liste_.empty()) {
    std::cout << "Keine eigenen Builds (" << pfad().string() << ").\n";
    // Tells a store that couldn't be read from one that holds no builds; both give an empty list.
    if (const auto f = letzter_fehler()) std::cout << "Hinweis: " << *f << "\n";
    return 0;
  }
  std::cout << liste_.size() << " eigene Builds:\n";
  for (const auto& [b, e] : liste_) {
    std::cout << json_io::feldtext(b, "name") << " [" << json_io::feldtext(b, "slug") << "]\n";
    std::cout << "  " << e.bilanz_text << " (Gruppe " << e.gruppe << ", " << e.spiele << " Laeufe)\n";
    const auto kern = liste(b["core"]);
    const auto kuer = liste(b["flex"]);
    std::cout << "  Kern " << kern.size() << ": " << fmt::format("{}", fmt::join(kern, ", ")) << "\n";
    if (!kuer.empty()) std::cout << "  Kuer " << kuer.size() << ": " << fmt::format("{}", fmt::join(kuer, ", ")) << "\n";
    std::cout << "  " << json_io::feldtext(b, "description") << "\n";
  }
  return 0;
}

}  // namespace qv::eigene_builds
