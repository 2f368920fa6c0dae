// The own builds' check prints, for every group of two or more wins and nine thresholds,
// how stable the core is when each win is left out once. A user's group after years of
// play holds thousands of wins (2,800 in an archive of 10,000 runs): one such figure must
// stay in milliseconds, so that the check stays well inside the self-test's time.
#include <random>

#include <benchmark/benchmark.h>

#include "evaluation/eigene_builds.hpp"
#include "game/history_archive.hpp"

namespace {

using Json = qv::json_io::Json;

// Wins of one family: six places from a core of five items and twelve others.
Json siege(int n) {
  std::mt19937 zufall(11);
  std::uniform_int_distribution<int> item(0, 16);
  Json runs = Json::array();
  for (int r = 0; r < n; ++r) {
    Json turm = Json::array();
    for (int p = 0; p < 6; ++p) turm.push_back({{"platz", p + 1}, {"slug", "i" + std::to_string(p < 4 ? p : item(zufall))}});
    runs.push_back({{"_id", "s" + std::to_string(r)}, {"ergebnis", "sieg"}, {"tag", 12}, {"turm", turm}});
  }
  return runs;
}

void BM_KernStabilitaet(benchmark::State& state) {
  const qv::history_archive::Laufliste runs(siege(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(qv::eigene_builds::kern_stabilitaet(runs.runs(), 0.6));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KernStabilitaet)->Arg(100)->Arg(2800)->Unit(benchmark::kMillisecond);

}  // namespace
