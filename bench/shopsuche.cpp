// Cost of the shop-field search on a 3440 x 1440 frame, the largest window the
// tick usually sees: a 3 + 3 shop with a frozen field, a fully frozen shop (the
// frame search and the ice test on every field), and a battle frame without a shop;
// each searched again as it was and with fresh pixels everywhere.
#include <benchmark/benchmark.h>

#include <array>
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

// frisch 1: every search sees new pixels in every part (two copies in turn, a
// sparse grid of pixels changed in each), so that no kept answer of the shelf and
// ice tests is reused, as in a tick where everything changed.
void BM_Shopsuche(benchmark::State& state) {
  const cv::Mat& b = bild(static_cast<Bild>(state.range(0)));
  const bool shop_erwartet = state.range(0) != KAMPF;
  std::array<cv::Mat, 2> bilder = {b, b};
  if (state.range(1)) {
    for (int k = 0; k < 2; ++k) {
      bilder[k] = b.clone();
      for (int y = k; y < b.rows; y += 16)
        for (int x = k; x < b.cols; x += 16) bilder[k].at<cv::Vec3b>(y, x)[0] ^= 1;
    }
  }
  std::size_t n = 0;
  for (auto _ : state) {
    const auto fund = qv::capture::detect_shop_fund(qv::capture::bildrahmen(bilder[n++ % 2]));
    if (fund.has_value() != shop_erwartet) std::abort();
    benchmark::DoNotOptimize(fund);
  }
}
BENCHMARK(BM_Shopsuche)
    ->ArgNames({"laden0_eis1_kampf2", "frisch"})
    ->ArgsProduct({{LADEN, EISLADEN, KAMPF}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
