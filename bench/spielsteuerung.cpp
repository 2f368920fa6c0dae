// The game's process search and a game state without window: the footer and the
// overview ask every 2 to 3 s, so both must stay at a few milliseconds.
#include <benchmark/benchmark.h>

#include "game/game_control.hpp"

namespace {

namespace gc = qv::game_control;

void BM_Prozesssuche(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gc::prozesse_finden());
}
BENCHMARK(BM_Prozesssuche)->Unit(benchmark::kMillisecond);

void BM_ZustandOhneFenster(benchmark::State& state) {
  gc::Spielsteuerung steuerung;
  for (auto _ : state) benchmark::DoNotOptimize(steuerung.zustand(false));
}
BENCHMARK(BM_ZustandOhneFenster)->Unit(benchmark::kMillisecond);

}  // namespace
