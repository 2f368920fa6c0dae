// Benchmarks run with temporary roots like the tests, never in the user's folders.
#include <benchmark/benchmark.h>

#include "support/testumgebung.hpp"

int main(int argc, char** argv) {
  qv::test::einrichten();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qv::test::aufraeumen();
  return 0;
}
