#pragma once
// What one recognition tick reports. Its own header, so the overlay control's
// interface and the views that show the report need not pull in the cycle.
#include <optional>
#include <vector>

#include "foundation/json_io.hpp"
#include "overlay/ergebniszeilen.hpp"

namespace qv::videzar {

// One tick's report: the record that the console, the report file and the
// capture log print, and the rows as the window shows them when the tick made
// rows (a tick that found the shop unchanged or no game has none). Whoever
// draws rows takes them from zeilen, never back from the record.
struct Taktbericht {
  json_io::Json satz;
  std::optional<std::vector<ergebniszeilen::Ergebniszeile>> zeilen;
};

}  // namespace qv::videzar
