#pragma once
// Local times as the stores keep them: ISO text with seconds and no zone, dates YYYY-MM-DD.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qv::zeit {

using Uhr = std::chrono::system_clock;

// "2026-12-14T14:33:28" in local time.
std::string iso_lokal(Uhr::time_point t = Uhr::now());
// "2026-12-14" in local time.
std::string datum_lokal(Uhr::time_point t = Uhr::now());
// strftime in local time ("%Y%m%d-%H%M%S" and the like).
std::string lokal_format(const char* format, Uhr::time_point t = Uhr::now());
// Seconds since 1970 as a float.
double sekunden_seit_1970(Uhr::time_point t = Uhr::now());

struct IsoZeit {
  Uhr::time_point zeitpunkt;  // the instant; a text without zone counts as local time
  bool mit_zone = false;      // the text carried "Z" or an offset
  bool nur_datum = false;     // the text was a date alone
};
// ISO 8601: date, date and time ("T" or a blank), fractions, "Z" or +hh:mm / +hhmm.
std::optional<IsoZeit> iso_parsen(std::string_view text);

}  // namespace qv::zeit
