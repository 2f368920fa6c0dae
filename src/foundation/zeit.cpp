/*
 * Formats instants as local time and parses ISO texts back into instants. The parser walks the
 * text with one position that the small readers advance only on success, so an optional part can
 * be tried and passed over. The fields then go through a std::tm: timegm when the text names a
 * zone, mktime with the local zone otherwise. Text left over at the end makes the whole parse
 * fail.
 */
#include "foundation/zeit.hpp"

#include <cctype>
#include <ctime>

#include "foundation/helfer.hpp"

namespace qv::zeit {
namespace {

std::tm lokal(Uhr::time_point t) {
  const std::time_t s = Uhr::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  return tm;
}

// Reads exactly n digits at text[pos]; advances pos.
bool ziffern(std::string_view text, std::size_t& pos, int n, int& wert) {
  // Too few characters or a non-digit leave pos where it was, though wert may already have
  // changed.
  if (pos + n > text.size()) return false;
  wert = 0;
  for (int i = 0; i < n; ++i) {
    const char c = text[pos + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    wert = wert * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool zeichen(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

std::string lokal_format(const char* format, Uhr::time_point t) {
  const std::tm tm = lokal(t);
  char puffer[128];
  // strftime returns 0 when the result does not fit the buffer, which gives an empty text.
  const std::size_t n = std::strftime(puffer, sizeof puffer, format, &tm);
  return std::string(puffer, n);
}

std::string iso_lokal(Uhr::time_point t) { return lokal_format("%Y-%m-%dT%H:%M:%S", t); }
std::string datum_lokal(Uhr::time_point t) { return lokal_format("%Y-%m-%d", t); }

double sekunden_seit_1970(Uhr::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

std::optional<IsoZeit> iso_parsen(std::string_view text) {
  text = helfer::getrimmt(text);
  std::size_t pos = 0;
  int jahr, monat, tag, stunde = 0, minute = 0, sekunde = 0;
  double bruch = 0;
  if (!ziffern(text, pos, 4, jahr) || !zeichen(text, pos, '-') || !ziffern(text, pos, 2, monat) ||
      !zeichen(text, pos, '-') || !ziffern(text, pos, 2, tag))
    return std::nullopt;
  if (monat < 1 || monat > 12 || tag < 1 || tag > 31) return std::nullopt;
  IsoZeit ergebnis;
  // A text that ends after the day skips the time part and stands for local midnight.
  ergebnis.nur_datum = pos == text.size();
  int versatz_min = 0;
  if (!ergebnis.nur_datum) {
    if (!zeichen(text, pos, 'T') && !zeichen(text, pos, ' ')) return std::nullopt;
    if (!ziffern(text, pos, 2, stunde) || !zeichen(text, pos, ':') || !ziffern(text, pos, 2, minute))
      return std::nullopt;
    if (zeichen(text, pos, ':')) {
      if (!ziffern(text, pos, 2, sekunde)) return std::nullopt;
      if (zeichen(text, pos, '.') || zeichen(text, pos, ',')) {
        // Each digit weighs a tenth of the one before: ".25" gives 2 * 0.1 + 5 * 0.01.
        double stelle = 0.1;
        const std::size_t start = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
          bruch += (text[pos] - '0') * stelle;
          stelle /= 10;
          ++pos;
        }
        if (pos == start) return std::nullopt;
      }
    }
    // Second 60 admits a leap second; the conversion below carries it into the next minute.
    if (stunde > 23 || minute > 59 || sekunde > 60) return std::nullopt;
    if (zeichen(text, pos, 'Z') || zeichen(text, pos, 'z')) {
      ergebnis.mit_zone = true;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      const int vorzeichen = text[pos] == '-' ? -1 : 1;
      ++pos;
      int vh, vm = 0;
      if (!ziffern(text, pos, 2, vh)) return std::nullopt;
      // The colon is optional, so its result is ignored; "+02:00", "+0200" and "+02" all give 120
      // minutes.
      zeichen(text, pos, ':');
      if (pos < text.size() && !ziffern(text, pos, 2, vm)) return std::nullopt;
      versatz_min = vorzeichen * (vh * 60 + vm);
      ergebnis.mit_zone = true;
    }
    if (pos != text.size()) return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = jahr - 1900;
  tm.tm_mon = monat - 1;
  tm.tm_mday = tag;
  tm.tm_hour = stunde;
  tm.tm_min = minute;
  tm.tm_sec = sekunde;
  std::time_t sekunden;
  if (ergebnis.mit_zone) {
    // Local time is ahead of UTC by the offset, so it is subtracted: 12:00+02:00 becomes 10:00
    // UTC.
    sekunden = timegm(&tm) - static_cast<std::time_t>(versatz_min) * 60;
  } else {
    // -1 lets mktime work out whether summer time applies on that date.
    tm.tm_isdst = -1;
    sekunden = std::mktime(&tm);
  }
  // The clock counts nanoseconds: about 292 years either side of 1970. A date
  // beyond that (a damaged file's year 1013) is no time the program can hold.
  constexpr auto grenze = std::chrono::duration_cast<std::chrono::seconds>(Uhr::duration::max()).count() - 1;
  // The limit stays a second below the clock's maximum, which leaves room for the fraction added
  // next.
  if (sekunden < -grenze || sekunden > grenze) return std::nullopt;
  ergebnis.zeitpunkt = Uhr::from_time_t(sekunden) +
                       std::chrono::duration_cast<Uhr::duration>(std::chrono::duration<double>(bruch));
  return ergebnis;
}

}  // namespace qv::zeit
