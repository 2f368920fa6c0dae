// The statistics view over an archive of 10,000 runs: loading and drawing the
// view under 1 s (with hundreds of fonts installed as with a few), switching
// segments under 100 ms, a click on a run rebuilds the details card under 250 ms,
// the texts of its tiles take under 5 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_anzeige.hpp"
#include "bench/grosses_archiv.hpp"
#include "bench/schriftsatz.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/statistics/view_statistik.hpp"

namespace {
namespace vs = qv::view_statistik;

bool bereit(benchmark::State& state) {
  qv::bench::anzeige();
  if (!qv::tk::starten()) {
    state.SkipWithError("keine Anzeige");
    return false;
  }
  qv::app_theme::thema_setzen();
  // The program's sidebar and start view have loaded the theme's role fonts before a
  // user opens the statistics: loaded here before the timing, as there (their cost is
  // the start's, in BM_HauptfensterSichtbar), so that a load counts what the view
  // itself loads.
  for (const auto& rolle : qv::app_theme::SCHRIFTEN) (void)qv::app_theme::schrift(rolle.rolle);
  qv::sprache::sprache_setzen("de");
  qv::tk::rufen({"wm", "geometry", ".", "1180x760+0+0"});
  (void)qv::pfade::daten_dir();
  qv::bench::grosses_archiv();
  return true;
}

std::unique_ptr<vs::Ansicht> geladen(const std::string& segment = "zahlen") {
  auto v = std::make_unique<vs::Ansicht>(".", qv::app::Dienste{});
  v->segment = segment;
  qv::tk::rufen({"pack", v->rahmen(), "-fill", "both", "-expand", 1});
  v->aktualisieren();
  qv::test::tk_bis([&] { return !v->laedt; }, std::chrono::seconds(120));
  qv::tk::rufen({"update"});
  return v;
}

// With the machine's fonts and with a few: the load's figure must not grow with the
// number of installed faces.
void BM_Statistik10000LadenUndZeichnen(benchmark::State& state, bool wenige_schriften) {
  std::optional<qv::bench::NurWenigeSchriften> schriften;
  if (wenige_schriften) schriften.emplace();
  state.counters["schriftschnitte"] = qv::bench::schriftschnitte();
  if (!bereit(state)) return;
  const auto& server = qv::bench::anzeige();
  double serverzeit = 0;
  for (auto _ : state) {
    const auto server_start = server.rechenzeit_ms();
    auto v = geladen("durchgaenge");
    if (const auto jetzt = server.rechenzeit_ms(); jetzt && server_start) serverzeit += *jetzt - *server_start;
    state.PauseTiming();
    v.reset();
    qv::tk::rufen({"update"});
    state.ResumeTiming();
  }
  state.counters["x_ms"] = benchmark::Counter(serverzeit, benchmark::Counter::kAvgIterations);
  qv::tk::beenden();
}
BENCHMARK_CAPTURE(BM_Statistik10000LadenUndZeichnen, alle_schriften, false)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Statistik10000LadenUndZeichnen, wenige_schriften, true)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// The worker's share of a load: archive, grouping, item tally, every run resolved.
void BM_Statistik10000Datenjob(benchmark::State& state) {
  (void)qv::pfade::daten_dir();
  qv::bench::grosses_archiv();
  auto bi = std::make_shared<const qv::build_identity::BuildIdentity>();
  for (auto _ : state) benchmark::DoNotOptimize(vs::daten_laden(bi, "alle"));
}
BENCHMARK(BM_Statistik10000Datenjob)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_Statistik10000SegmentWechseln(benchmark::State& state) {
  if (!bereit(state)) return;
  auto v = geladen();
  std::size_t i = 0;
  for (auto _ : state) {
    v->segmentwahl->waehlen(std::string(vs::SEGMENT_SCHLUESSEL[++i % 3]));
    qv::tk::rufen({"update"});
  }
  v.reset();
  qv::tk::beenden();
}
BENCHMARK(BM_Statistik10000SegmentWechseln)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_StatistikKlickAufDurchgang(benchmark::State& state) {
  if (!bereit(state)) return;
  auto v = geladen("durchgaenge");
  std::size_t i = 0;
  for (auto _ : state) {
    v->durchgang_angeklickt(++i % 50);
    qv::tk::rufen({"update"});
  }
  v.reset();
  qv::tk::beenden();
}
BENCHMARK(BM_StatistikKlickAufDurchgang)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_StatistikKacheltexte(benchmark::State& state) {
  if (!bereit(state)) return;
  auto v = geladen("durchgaenge");
  std::size_t i = 0;
  for (auto _ : state) {
    auto& lauf = v->daten->runs[++i % 50];
    const auto d = vs::aufgeloest_holen(lauf);
    std::vector<vs::Kachel> kacheln;
    for (const auto& p : d->plaetze) kacheln.push_back(v->kachel_platz(p));
    for (const auto& z : d->begegnungen) kacheln.push_back(v->kachel_begegnung(z));
    benchmark::DoNotOptimize(v->einzel_fussnotentext(*d));
    benchmark::DoNotOptimize(kacheln);
  }
  v.reset();
  qv::tk::beenden();
}
BENCHMARK(BM_StatistikKacheltexte)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
