// The builds view's compendium: one data read prepares every row of every
// area (kompendium_lesen of the shipped data under 100 ms), after which an
// area change (under 120 ms median each, over all 11 areas) and a search
// (under 60 ms) only select among finished rows and refill the visible ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_anzeige.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/builds/ansicht_builds.hpp"

namespace {

namespace vb = qv::view_builds;
using Uhr = std::chrono::steady_clock;

// The item list is loaded once outside the loop; timed are the item rows and the compendium built
// from them, which together make up the view's data read.
void BM_KompendiumLesen(benchmark::State& state) {
  const auto daten = qv::pfade::daten_dir();
  const auto items = qv::itemliste::laden_oder_leer(daten / qv::itemliste::DATEINAME);
  for (auto _ : state) {
    const auto zeilen = vb::itemzeilen_lesen(items, {}, 0);
    auto werk = vb::kompendium_lesen(daten, {}, zeilen);
    benchmark::DoNotOptimize(werk);
  }
}
BENCHMARK(BM_KompendiumLesen)->Unit(benchmark::kMillisecond);

// The view in a window of the default size, its data taken over, the compendium page shown.
struct Fenster {
  // Must stay declared before ansicht: members are destroyed in reverse order, and the view was
  // given a raw pointer to this configuration.
  std::unique_ptr<qv::app_config::Konfiguration> konfig;
  std::unique_ptr<vb::BuildsAnsicht> ansicht;
  // Stays false when Tk doesn't start or the view isn't finished within 30 seconds. In the first
  // case ansicht is null, so callers check this flag before they touch the view.
  bool bereit = false;
  Fenster() {
    qv::bench::anzeige();
    if (!qv::tk::starten()) return;
    qv::app_theme::thema_setzen();
    qv::tk::rufen({"wm", "geometry", ".", "1180x760+0+0"});
    konfig = std::make_unique<qv::app_config::Konfiguration>(qv::test::neuer_ordner("bench-builds") / "config.json");
    qv::app::Dienste dienste;
    dienste.config = konfig.get();
    ansicht = std::make_unique<vb::BuildsAnsicht>(".", dienste);
    qv::tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    ansicht->aktivieren();
    // Waits with Tk's events being handled until the view reports its data as taken over.
    bereit = qv::test::tk_bis([this] { return ansicht->zustand == "fertig"; }, std::chrono::seconds(30));
    ansicht->reiter->waehlen("items");
    // Carries out the pending layout and drawing now, so that they don't count towards the first
    // timed step.
    qv::tk::rufen({"update"});
  }
  // The view goes first, while the Tk interpreter that owns its widgets still exists.
  ~Fenster() {
    ansicht.reset();
    qv::tk::beenden();
  }
};

void BM_KompendiumBereichWechseln(benchmark::State& state) {
  Fenster f;
  if (!f.bereit) {
    state.SkipWithError("Ansicht nicht bereit");
    return;
  }
  // The selector is driven by the visible labels, so these are collected up front and the loop
  // only indexes them.
  std::vector<std::string> labels;
  for (const auto& [label, _] : f.ansicht->bereichslabel) labels.push_back(label);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto beginn = Uhr::now();
    f.ansicht->bereichswahl->waehlen(labels[i++ % labels.size()]);
    // Inside the timed span, because Tk puts off redrawing until it is idle; without it the
    // refilled rows would not be counted.
    qv::tk::rufen({"update"});
    // Manual time is given in seconds; the millisecond unit below only affects the output.
    state.SetIterationTime(std::chrono::duration<double>(Uhr::now() - beginn).count());
  }
  state.counters["bereiche"] = static_cast<double>(labels.size());
}
// 110 iterations visit each of the 11 areas ten times, so every area weighs the same in the
// result.
BENCHMARK(BM_KompendiumBereichWechseln)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(110);

void BM_KompendiumSuchen(benchmark::State& state) {
  Fenster f;
  if (!f.bereit) {
    state.SkipWithError("Ansicht nicht bereit");
    return;
  }
  // Selects the entry for all areas before timing starts, so that each search runs over the whole
  // compendium. The map is searched by its key because the selector takes the label.
  for (const auto& [label, schluessel] : f.ansicht->bereichslabel)
    if (schluessel == vb::ALLE_BEREICHE) f.ansicht->bereichswahl->waehlen(label);
  const char* woerter[] = {"gift", "poison", "frost drache", "schaden", "qqq"};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto beginn = Uhr::now();
    // Setting the text, filtering and drawing are timed together as one search. Five search texts
    // in turn over 50 iterations give ten searches each.
    f.ansicht->suche->text_setzen(woerter[i++ % 5]);
    f.ansicht->lexikon_filtern();
    qv::tk::rufen({"update"});
    state.SetIterationTime(std::chrono::duration<double>(Uhr::now() - beginn).count());
  }
}
BENCHMARK(BM_KompendiumSuchen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
