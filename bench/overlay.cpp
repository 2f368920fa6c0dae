// The overlay's display work: making an item picture once, fetching it from the
// cache on every row fill, and refilling the rows on each posted update.
#include <benchmark/benchmark.h>

#include <cstdlib>


#include "overlay/sprite_cache.hpp"
#include "overlay/videzar_demo.hpp"
#include "overlay/videzar_fenster.hpp"
#include "platform/bildcodec.hpp"
#include "support/testumgebung.hpp"
#include "bench_anzeige.hpp"
#include "tk/tk.hpp"

namespace {

const std::filesystem::path DATEN = qv::test::quellbaum() / "data";

void BM_BildEinpassen(benchmark::State& state) {
  const cv::Mat bild = qv::bildcodec::lesen((DATEN / "sprites" / "spr_iceSpear.png").string(), cv::IMREAD_UNCHANGED);
  if (bild.empty() || bild.channels() != 4) {
    state.SkipWithError("kein Beispielbild mit Alpha");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qv::sprite_cache::einpassen(bild, 42, cv::Vec3b(58, 32, 22)));
}
BENCHMARK(BM_BildEinpassen)->Unit(benchmark::kMicrosecond);

void BM_BildAusDemZwischenspeicher(benchmark::State& state) {
  if (!qv::bench::tk_auf_der_anzeige(state)) return;
  {
    qv::sprite_cache::SpriteCache cache(DATEN);
    if (!cache.get("ice_spear")) state.SkipWithError("Beispielbild fehlt");
    for (auto _ : state) benchmark::DoNotOptimize(cache.get("ice_spear"));
  }
  qv::tk::beenden();
}
BENCHMARK(BM_BildAusDemZwischenspeicher);

// One posted update of a full shop: six rows filled, shown and the height fitted.
void BM_SechsZeilenZeigen(benchmark::State& state) {
  if (!qv::bench::tk_auf_der_anzeige(state)) return;
  {
    qv::videzar_fenster::Optionen o;
    o.data_dir = DATEN;
    // A string, not the literal: GCC 12 warns falsely (-Wrestrict) on assigning the literal.
    o.master = std::string(".");
    qv::videzar_fenster::VidezarWindow w(std::move(o));
    const auto zeilen = qv::videzar_demo::demo_shop_all_skip();
    for (auto _ : state) {
      w.show_results(zeilen);
      qv::tk::abarbeiten();
    }
  }
  qv::tk::beenden();
}
BENCHMARK(BM_SechsZeilenZeigen)->Unit(benchmark::kMillisecond);

}  // namespace
