// One recognition tick's item matching over the whole sample item set: six shop
// fields, and sixteen (the largest pool), on a 3440 x 1440 frame; and the tower read.
#include <benchmark/benchmark.h>

#include <memory>

#include "recognition/matcher.hpp"
#include "recognition/rovaz.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"

namespace {

using qv::matcher::ItemMatcher;

// What both benchmarks share: the loaded matcher, one drawn frame and the field centres within it.
struct Fixture {
  std::unique_ptr<ItemMatcher> matcher;
  qv::synth::Frame frame;
  std::vector<qv::capture::Punkt> zentren;
};

// Built on the first call, which both benchmarks make before their timed loop, so loading and
// drawing stay out of the figures.
const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture x;
    const auto daten = qv::test::quellbaum() / "data";
    x.matcher = std::make_unique<ItemMatcher>(daten);
    const auto sprites = qv::synth::item_sprites(daten);
    // The fixed positions up to 45 need at least 46 sprite names.
    std::vector<std::string> laden(sprites.begin() + 20, sprites.begin() + 29);
    const qv::synth::Renderer r(daten / "sprites");
    x.frame = r.zeichnen(qv::synth::laden_szene(3440, 1440, laden,
                                                {sprites[40], sprites[41], "", sprites[43], sprites[44], sprites[45]}));
    // The centres come from the renderer's own record of the scene, so no shop search takes part
    // in the matching.
    for (const auto& z : x.frame.wahrheit["shop"]["zentren"]) x.zentren.emplace_back(z[0].get<int>(), z[1].get<int>());
    return x;
  }();
  return f;
}

void felder(benchmark::State& state) {
  const auto& f = fixture();
  std::vector<qv::capture::Punkt> zentren;
  // Centres are reused in turn when more fields are asked for than the scene has; this needs at
  // least one centre.
  for (int i = 0; i < state.range(0); ++i) zentren.push_back(f.zentren[static_cast<std::size_t>(i) % f.zentren.size()]);
  qv::matcher::Aufruf aufruf;
  aufruf.slot_centers = zentren;
  for (auto _ : state) benchmark::DoNotOptimize(f.matcher->match_slots(f.frame.bild, aufruf));
}
// CPU time is summed over the whole process, so work on other threads counts too, while wall time
// decides the number of iterations.
BENCHMARK(felder)->Name("BM_MatchSlots")->Arg(6)->Arg(16)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()
    ->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void turm(benchmark::State& state) {
  const auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(qv::rovaz::read_rovaz_detailed(*f.matcher, qv::capture::bildrahmen(f.frame.bild)));
}
BENCHMARK(turm)->Name("BM_ReadRovaz")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
