// Worker threads hand every result to the UI thread: 1,000 hand-offs from four
// threads must be through in a few milliseconds, or the overlay lags the game.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/app_theme.hpp"
#include "bench_anzeige.hpp"
#include "tk/tk.hpp"
#include "tk/uebergabe.hpp"

namespace {

void BM_Uebergabe1000AusVierFaeden(benchmark::State& state) {
  if (!qv::bench::tk_auf_der_anzeige(state)) return;
  constexpr int FAEDEN = 4, JE_FADEN = 250;
  for (auto _ : state) {
    std::atomic<int> gelaufen{0};
    std::vector<std::thread> faeden;
    for (int f = 0; f < FAEDEN; ++f)
      faeden.emplace_back([&] {
        for (int i = 0; i < JE_FADEN; ++i) qv::tk::uebergeben([&] { gelaufen.fetch_add(1, std::memory_order_relaxed); });
      });
    while (gelaufen.load(std::memory_order_relaxed) < FAEDEN * JE_FADEN) qv::tk::abarbeiten();
    for (auto& t : faeden) t.join();
  }
  state.SetItemsProcessed(state.iterations() * FAEDEN * JE_FADEN);
  qv::tk::beenden();
}
BENCHMARK(BM_Uebergabe1000AusVierFaeden)->Unit(benchmark::kMillisecond);

// A run table formats date, number, rate and result for every row.
void BM_TabellenzeileFormatieren(benchmark::State& state) {
  namespace at = qv::app_theme;
  for (auto _ : state) {
    benchmark::DoNotOptimize(at::datum("2026-07-27T01:19:00", true, true));
    benchmark::DoNotOptimize(at::zahl(1871));
    benchmark::DoNotOptimize(at::zahl_darstellen(9, 20));
    benchmark::DoNotOptimize(at::ergebnis_text("sieg"));
  }
}
BENCHMARK(BM_TabellenzeileFormatieren);

}  // namespace
