// Benchmarks run with temporary roots like the tests, never in the user's folders.
#include <benchmark/benchmark.h>

#include "platform/grosse_seiten.hpp"
#include "support/testumgebung.hpp"

int main(int argc, char** argv) {
  // The programs' allocator, so that the figures are theirs.
  qv::platform::mit_grossen_seiten_starten(argv);
  qv::test::einrichten();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qv::test::aufraeumen();
  return 0;
}
