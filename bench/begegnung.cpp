// The encounter box reader on the recognition tick: a full read of a 3440 x 1440
// frame with a box (goal: under 400 ms) and the look at a frame without one, which
// every fight tick pays (goal: at most 60 ms, also on each reference picture without
// a box that the developer check reads).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "evaluation/begegnungen.hpp"
#include "recognition/begegnung_lesen.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"
#include "synth/renderer.hpp"

namespace {

cv::Mat bild(bool mit_kasten) {
  qv::begegnungen::an_erkennung_anbinden();
  const qv::synth::Renderer renderer(qv::test::quellbaum() / "data" / "sprites");
  qv::synth::Szene s;
  s.rand_deko = true;
  s.turm = {"spr_chopper", "spr_elvenShield", "spr_huntersTome", "", "spr_chopper", ""};
  if (mit_kasten) s.begegnung = qv::synth::Begegnung{.angebote = {"spr_sacredGift", "spr_holyFavor"}, .etiketten = {}};
  return renderer.zeichnen(s).bild;
}

void BM_BegegnungLesenMitKasten(benchmark::State& state) {
  const cv::Mat b = bild(true);
  qv::begegnung_lesen::vorlagen();  // built once per process, not on the tick
  for (auto _ : state) benchmark::DoNotOptimize(qv::begegnung_lesen::lesen(b));
}
BENCHMARK(BM_BegegnungLesenMitKasten)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_BegegnungLesenOhneKasten(benchmark::State& state) {
  const cv::Mat b = bild(false);
  qv::begegnung_lesen::vorlagen();
  for (auto _ : state) benchmark::DoNotOptimize(qv::begegnung_lesen::lesen(b));
}
BENCHMARK(BM_BegegnungLesenOhneKasten)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The reference pictures without a box (shops, candidate and duo screens, the victory
// screen): each iteration's time is that of the slowest of them, the goal's measure.
void BM_BegegnungLesenReferenzOhneKasten(benchmark::State& state) {
  qv::begegnungen::an_erkennung_anbinden();
  const qv::synth::Renderer renderer(qv::test::quellbaum() / "data" / "sprites");
  std::vector<cv::Mat> bilder;
  for (const auto& r : qv::synth::referenz_szenen())
    if (!r.szene.begegnung) bilder.push_back(renderer.zeichnen(r.szene).bild);
  qv::begegnung_lesen::vorlagen();
  for (auto _ : state) {
    double langsamste = 0;
    for (const cv::Mat& b : bilder) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(qv::begegnung_lesen::lesen(b));
      langsamste = std::max(langsamste, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetIterationTime(langsamste);
  }
  state.counters["bilder"] = static_cast<double>(bilder.size());
}
BENCHMARK(BM_BegegnungLesenReferenzOhneKasten)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3);

}  // namespace
