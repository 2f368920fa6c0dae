// Grab, played-area measurement and frame rendering at the reference size.
// Runs on its own 3440 x 1440 Xvfb, so the figures do not depend on the desktop.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/bildschirm.hpp"
#include "recognition/capture.hpp"
#include "support/anzeige.hpp"
#include "support/probebilder.hpp"
#include "synth/renderer.hpp"

namespace {

using namespace qv;

test::EigeneAnzeige& anzeige() {
  static test::EigeneAnzeige a(3440, 1440);
  return a;
}

void greifen(benchmark::State& state) {
  anzeige();
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) {
    auto bild = platform::bereich_greifen(0, 0, w, h);
    if (!bild) state.SkipWithError(bild.error().c_str());
    benchmark::DoNotOptimize(bild);
  }
  state.SetLabel(platform::greifer_nutzt_shm() ? "XShm" : "XGetImage");
}
BENCHMARK(greifen)->Args({3440, 1440})->Args({800, 600})->Unit(benchmark::kMillisecond);

void grab_window_bgr(benchmark::State& state) {
  anzeige();
  const capture::GameWindow w{.width = 3440, .height = 1440};
  for (auto _ : state) benchmark::DoNotOptimize(capture::grab_window(w));
}
BENCHMARK(grab_window_bgr)->Unit(benchmark::kMillisecond);

void spielflaeche_messen(benchmark::State& state) {
  static const synth::Renderer r(test::probe_sprites());
  const cv::Mat bild = r.zeichnen(test::probe_szene(3440, 1440)).bild;
  for (auto _ : state) benchmark::DoNotOptimize(capture::detect_content_rect(bild));
}
BENCHMARK(spielflaeche_messen)->Unit(benchmark::kMillisecond);

void frame_zeichnen(benchmark::State& state) {
  static const synth::Renderer r(test::probe_sprites());
  const auto szene = test::probe_szene(3440, 1440);
  for (auto _ : state) benchmark::DoNotOptimize(r.zeichnen(szene));
}
BENCHMARK(frame_zeichnen)->Unit(benchmark::kMillisecond);

}  // namespace
