// The encounter box reader on the recognition tick: a full read of a 3440 x 1440
// frame with a box (goal: under 400 ms) and the look at a frame without one, which
// every fight tick pays (goal: at most 60 ms).
#include <benchmark/benchmark.h>

#include "evaluation/begegnungen.hpp"
#include "recognition/begegnung_lesen.hpp"
#include "support/testumgebung.hpp"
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

}  // namespace
