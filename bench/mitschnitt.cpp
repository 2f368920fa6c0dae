// Cost of the capture log and the short image memory on the recognition tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/saat.hpp"
#include "recognition/autolog.hpp"
#include "recognition/zwischenbilder.hpp"

namespace {
namespace fs = std::filesystem;

fs::path bench_ordner(const char* name) {
  std::string vorlage = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!::mkdtemp(vorlage.data())) std::abort();
  return vorlage;
}

const cv::Mat& bildschirm() {
  static const cv::Mat bild(1440, 3440, CV_8UC3, cv::Scalar(90, 60, 30));
  return bild;
}

// An accepted offer: the reduction to 720 lines on the caller's thread (the writer does the disk).
void BM_AngebotAngenommen(benchmark::State& state) {
  const fs::path ordner = bench_ordner("qv-bench-mitschnitt");
  double uhr = 0;
  qv::autolog::Mitschnitt m(ordner, 20, [&] { return uhr; });
  m.starten();
  long long i = 0;
  for (auto _ : state) {
    uhr += 2.0;
    benchmark::DoNotOptimize(m.anbieten(bildschirm(), "laden", qv::autolog::Json::array({std::to_string(++i)})));
  }
  m.stoppen(30.0);
  fs::remove_all(ordner);
}
BENCHMARK(BM_AngebotAngenommen)->Unit(benchmark::kMillisecond);

// A refused offer: one comparison under the lock.
void BM_AngebotVerworfen(benchmark::State& state) {
  const fs::path ordner = bench_ordner("qv-bench-mitschnitt");
  qv::autolog::Mitschnitt m(ordner, 20, [] { return 0.0; });
  m.starten();
  m.anbieten(bildschirm(), "laden");
  for (auto _ : state) benchmark::DoNotOptimize(m.anbieten(bildschirm(), "laden"));
  m.stoppen(30.0);
  fs::remove_all(ordner);
}
BENCHMARK(BM_AngebotVerworfen);

// One reduced picture of the short image memory: reduction, JPEG and write, in a
// full ring, as its own thread pays it. Every iteration is due, in every repetition.
void BM_ZwischenbildMerken(benchmark::State& state) {
  const qv::pfade::Zwischenstand zurueck;  // puts QUARN_DATEN back for the benchmarks after this one
  const fs::path wurzel = bench_ordner("qv-bench-zwischenbilder");
  ::setenv("QUARN_DATEN", wurzel.c_str(), 1);
  qv::zwischenbilder::zeiten_vergessen();
  double t = 1'700'000'000.0;
  for (auto _ : state)
    if (!qv::zwischenbilder::merken(bildschirm(), t += qv::zwischenbilder::TAKT_S)) state.SkipWithError("nicht gemerkt");
  qv::zwischenbilder::zeiten_vergessen();
  fs::remove_all(wurzel);
}
BENCHMARK(BM_ZwischenbildMerken)->Unit(benchmark::kMillisecond);

// What the recognition tick pays for the memory: the hand-over to its thread, due
// once per 2 s of the tick's clock at 0.7 s per tick.
void BM_ZwischenbildAnbieten(benchmark::State& state) {
  const qv::pfade::Zwischenstand zurueck;
  const fs::path wurzel = bench_ordner("qv-bench-zwischenbilder");
  ::setenv("QUARN_DATEN", wurzel.c_str(), 1);
  qv::zwischenbilder::zeiten_vergessen();
  {
    qv::zwischenbilder::Schreiber schreiber;
    double t = 1'700'000'000.0;
    for (auto _ : state) benchmark::DoNotOptimize(schreiber.anbieten(bildschirm(), t += 0.7));
    schreiber.schliessen(std::chrono::seconds(10));
  }
  qv::zwischenbilder::zeiten_vergessen();
  fs::remove_all(wurzel);
}
BENCHMARK(BM_ZwischenbildAnbieten)->Unit(benchmark::kMicrosecond);

}  // namespace
