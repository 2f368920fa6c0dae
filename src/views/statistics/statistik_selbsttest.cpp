/*
 * Runs the statistics view's checks in a fixed order and turns the outcome into an exit code. The
 * user's files are read first, then the shielded run is set up, the console sections fill one
 * Echtdaten record, and the window run reuses that record and writes what it sees into an
 * Aufzeichnung. The closing checks judge that recording, and the user's files are read again and
 * compared. Each section goes through sicher, so an exception costs one failed check and the later
 * sections still run.
 */
#include "views/statistics/statistik_selbsttest.hpp"

#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/fensterlauf.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"
#include "views/statistics/statistik_selbsttest_teile.hpp"

namespace qv::view_statistik {
using namespace selbsttest_teile;

namespace {

// A console section that raises fails one check and lets the next section run.
template <class F>
void sicher(Pruefung& pruefung, const std::string& name, F f) {
  try {
    f();
  } catch (const std::exception& e) {
    pruefung.pruefe(false, name, tk::ausnahme_text(std::current_exception()));
  }
}

}  // namespace

int selbsttest() {
  pruefrahmen::Pruefung pruefung(pruefrahmen::STATISTIK);
  std::cout << std::string(72, '=') << "\nview_statistik  Selbsttest\n" << std::string(72, '=') << std::endl;
  // Everything below runs on a temporary copy of the user's stores and settings:
  // the window run saves an own build and changes the stored period.
  const fs::path echte_konfig = app_config::konfigpfad();
  // Path and content are taken before the Fensterlauf exists, so they belong to the user's own
  // file; the comparison at the end reads the same path again.
  const auto konfig_vorher = speicher::lesen(echte_konfig);
  fensterlauf::Fensterlauf fenster_lauf(pruefung, "statistik");
  // Without the shield nothing further may run, since the later steps write settings and builds.
  if (!fenster_lauf.abgeschirmt()) return pruefung.abschluss();
  const auto eigene_vorher = speicher::lesen(fenster_lauf.echte_daten() / "eigene_builds.json");
  sprache::sprache_setzen("de");
  const std::string zeitraum_vorher = app_config::konfiguration().lesen(app_config::schluessel::STATISTIK_ZEITRAUM);
  sicher(pruefung, "Helfer", [&] { helfer_pruefen(pruefung); });
  // The archive is named in the user's real folder, so a reading failure is reported for that file
  // and not for the copy.
  Echtdaten d{.echtes_archiv = fenster_lauf.echte_daten() / history_archive::archivpfad().filename()};
  sicher(pruefung, "Echte Daten", [&] { echte_daten_pruefen(pruefung, d); });
  sicher(pruefung, "Deutung", [&] { deutung_pruefen(pruefung, d); });
  sicher(pruefung, "Bericht", [&] { bericht_pruefen(pruefung, d); });

  abschnitt("Fensterlauf");
  Aufzeichnung a;
  std::unique_ptr<Ansichtslauf> lauf;
  sicher(pruefung, "Fensterlauf", [&] {
    // The run counts the builds it saves itself: it starts from none, in the copy only.
    std::error_code ec;
    fs::remove(eigene_builds::pfad(), ec);
    if (auto r = tk::starten(); !r) throw std::runtime_error("keine Anzeige: " + r.error());
    lauf = std::make_unique<Ansichtslauf>(a, fenster_lauf, d);
    // The destructor restores language and period even when laufen throws, so the closing checks
    // start from a known state.
    struct Zurueck {
      std::string zeitraum;
      ~Zurueck() {
        sprache::sprache_setzen("de");
        app_config::konfiguration().schreiben(app_config::schluessel::STATISTIK_ZEITRAUM, zeitraum);
        app_config::konfiguration().speichern(true);
      }
    } zurueck{zeitraum_vorher};
    lauf->laufen();
    tk::beenden();
    // The view's listener is gone with the view, the run's own two were removed by the run.
    a.hoerer_weg = lauf->ansicht_hoerer_.expired() && lauf->hoerer_.use_count() <= 1;
  });
  a.sprache_am_ende = sprache::aktuelle_sprache();
  for (const auto& [k, _] : sprache::fehlende_schluessel()) a.fehlende_schluessel.insert(k);
  // When Tk could not start, lauf is still null: sicher has already recorded the failure and there
  // is nothing to judge.
  if (lauf) {
    sicher(pruefung, "Schlussprüfungen", [&] { schlusspruefungen(pruefung, a, *lauf, zeitraum_vorher); });
    sicher(pruefung, "Schlussprüfungen der Sprachen", [&] { sprachpruefungen(pruefung, a, *lauf); });
  }

  abschnitt("Aufräumen");
  const auto uebrig = fensterlauf::uebrige_faeden("statistik-", std::chrono::seconds(30));
  pruefung.pruefe(uebrig.empty(), "kein Ladefaden übrig", fmt::format("{}", fmt::join(uebrig, ", ")));
  const auto konfig_nachher = speicher::lesen(echte_konfig);
  pruefung.pruefe(konfig_nachher == konfig_vorher, "Einstellungsdatei des Nutzers unberührt",
         abschirmung::konfig_unterschied(konfig_vorher, konfig_nachher, echte_konfig, "statistik."));
  // Both sides may be empty: a file that was missing before and is still missing counts as
  // untouched.
  pruefung.pruefe(speicher::lesen(fenster_lauf.echte_daten() / "eigene_builds.json") == eigene_vorher,
         "eigene Builds des Nutzers unberührt",
         eigene_vorher ? fmt::format("{} Bytes", eigene_vorher->size()) : "keine Datei vorher");
  return pruefung.abschluss();
}

}  // namespace qv::view_statistik
