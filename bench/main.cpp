// Benchmarks run with temporary roots like the tests, never in the user's folders.
#include <benchmark/benchmark.h>

#include "platform/allokator.hpp"
#include "support/testumgebung.hpp"

int main(int argc, char** argv) {
  // The programs' allocator settings, so that the figures are theirs.
  qv::platform::allokator_einrichten();
  qv::test::einrichten();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qv::test::aufraeumen();
  return 0;
}
