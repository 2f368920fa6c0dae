// Cost of the image facts on a recognition tick: all six labels of a shop, only the
// one label the item list lacks, and the rarities alone.
#include <benchmark/benchmark.h>

#include "recognition/bildfakten.hpp"
#include "support/etiketten.hpp"
#include "support/testumgebung.hpp"

namespace {
namespace bf = qv::bildfakten;

// The shop is rendered on the first call and kept for the process, so later calls hand every
// benchmark the same frame and the same finds. The six labels differ on purpose: some carry a
// rarity and some leave it out, and one has the ice flag set.
const qv::test::Etikettenshop& shop() {
  static const auto s = qv::test::etikettenshop({{.paket = "Moon", .seltenheit = "rare"},
                                                 {.paket = "Dark", .seltenheit = "epic"},
                                                 {.paket = "Holy"},
                                                 {.paket = "Elven", .eis = true},
                                                 {.paket = "Frost", .seltenheit = "legendary"},
                                                 {.paket = "Neutral"}},
                                                "de");
  return s;
}

// One instance serves both label benchmarks, so any state it holds carries over from one to the
// other. The label templates come from the source tree's data folder, not from the user's.
bf::Bildfakten& fakten() {
  static bf::Bildfakten f(std::make_shared<const qv::paket_lesen::PaketLeser>(
      qv::test::quellbaum() / "data" / qv::paket_lesen::VORLAGEN_NAME));
  return f;
}

void BM_BildfaktenAlleEtiketten(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fakten().zum_fund(qv::capture::bildrahmen(shop().frame.bild), shop().fund));
  // Number of finds in the shop, needed to turn the time per tick into a time per field.
  state.counters["felder"] = static_cast<double>(shop().fund.size());
}
BENCHMARK(BM_BildfaktenAlleEtiketten)->Unit(benchmark::kMillisecond);

void BM_BildfaktenEinEtikett(benchmark::State& state) {
  // Only the flag at index 2 is set, so fields 0 and 1 are switched off for this read.
  const std::vector<bool> nur_eines{false, false, true};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        fakten().zum_fund(qv::capture::bildrahmen(shop().frame.bild), shop().fund, nur_eines));
}
BENCHMARK(BM_BildfaktenEinEtikett)->Unit(benchmark::kMillisecond);

// Calls the rarity reader directly and needs no fakten(), hence no label templates.
void BM_SeltenheitenAllerFelder(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::seltenheit_lesen::seltenheiten_zum_fund(qv::capture::bildrahmen(shop().frame.bild), shop().fund));
}
BENCHMARK(BM_SeltenheitenAllerFelder)->Unit(benchmark::kMicrosecond);

}  // namespace
