// Text lookup runs for every label, table cell and status line and on every
// recognition tick: a present text must cost one table lookup and no lock.
#include <benchmark/benchmark.h>

#include "foundation/sprache.hpp"

namespace {

void BM_TextOhneWerte(benchmark::State& state) {
  qv::sprache::sprache_setzen("en");
  for (auto _ : state) benchmark::DoNotOptimize(qv::sprache::t("statistik.sp_tag_bestes"));
}
BENCHMARK(BM_TextOhneWerte);

void BM_TextMitWerten(benchmark::State& state) {
  qv::sprache::sprache_setzen("de");
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::sprache::t("zahlen.prozent_von", {{"prozent", 62}, {"treffer", 31}, {"gesamt", 50}, {"sp", "\u202f"}}));
}
BENCHMARK(BM_TextMitWerten);

void BM_FehlenderSchluessel(benchmark::State& state) {
  qv::sprache::t("gibt.es.nicht");  // reported once here, afterwards only counted
  for (auto _ : state) benchmark::DoNotOptimize(qv::sprache::t("gibt.es.nicht"));
}
BENCHMARK(BM_FehlenderSchluessel);

}  // namespace
