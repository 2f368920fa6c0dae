#pragma once
// The benchmarks' own 3440 x 1440 Xvfb, shared by every benchmark that needs a
// display, so that the figures do not depend on the desktop.
#include <benchmark/benchmark.h>

#include "support/anzeige.hpp"

namespace qv::bench {

test::EigeneAnzeige& anzeige();

// Tk on that display; false (and the benchmark skipped with the reason) when it
// does not start.
bool tk_auf_der_anzeige(benchmark::State& state);

}  // namespace qv::bench
