// Cost of the shop-field search on a 3440 x 1440 frame, the largest window the
// tick usually sees: a 3 + 3 shop with a frozen field, a fully frozen shop (the
// frame search and the ice test on every field), and a battle frame without a shop.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "recognition/capture.hpp"
#include "support/probebilder.hpp"
#include "support/shopkorpus.hpp"
#include "synth/renderer.hpp"

namespace {

enum Bild { LADEN, EISLADEN, KAMPF };

const cv::Mat& bild(Bild art) {
  static const auto bilder = [] {
    const qv::synth::Renderer r(qv::test::korpus_sprites());
    auto laden = qv::test::probe_szene(3440, 1440);
    auto eis = laden;
    for (auto& reihe : eis.shop) {
      for (auto& f : reihe) f.eis = true;
    }
    auto kampf = laden;
    kampf.shop.clear();
    kampf.kampf = true;
    return std::array{r.zeichnen(laden).bild, r.zeichnen(eis).bild, r.zeichnen(kampf).bild};
  }();
  return bilder[art];
}

void BM_Shopsuche(benchmark::State& state) {
  const cv::Mat& b = bild(static_cast<Bild>(state.range(0)));
  const bool shop_erwartet = state.range(0) != KAMPF;
  for (auto _ : state) {
    const auto fund = qv::capture::detect_shop_fund(b);
    if (fund.has_value() != shop_erwartet) std::abort();
    benchmark::DoNotOptimize(fund);
  }
}
BENCHMARK(BM_Shopsuche)
    ->ArgName("laden0_eis1_kampf2")
    ->DenseRange(LADEN, KAMPF)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
