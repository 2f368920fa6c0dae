#pragma once
// The benchmarks' own 3440 x 1440 Xvfb, shared by every benchmark that needs a
// display, so that the figures do not depend on the desktop.
#include "support/anzeige.hpp"

namespace qv::bench {

test::EigeneAnzeige& anzeige();

}  // namespace qv::bench
