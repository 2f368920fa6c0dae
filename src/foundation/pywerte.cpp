/*
 * Rounds doubles and writes them as text by Python's conventions. runden works on the exact binary
 * value, dezimal_fest on the shortest decimal digits that read back to the same double, so they
 * can differ: 2.675 to two places is 2.67 in the first and "2.68" in the second. Both settle ties
 * to the even digit. repr starts from the same shortest digits but never rounds them.
 */
#include "foundation/pywerte.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::pywerte {

double runden(double x, int stellen) {
  if (!std::isfinite(x)) return x;
  // Negative places round before the point: 1250 with -2 becomes 12.5, then 12 by the tie rule,
  // then 1200.
  if (stellen < 0) {
    const double faktor = std::pow(10.0, -stellen);
    return runden_ganz(x / faktor) * faktor;
  }
  // Decimal digits of the exact binary value, rounded correctly with ties to even (as printf
  // does), and read back correctly rounded; without printf's locale and format parsing.
  char puffer[400];
  // The largest double has 309 digits before the point, so with sign and point 89 places still
  // fit; beyond the buffer the snprintf branch takes over.
  const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, x, std::chars_format::fixed, stellen);
  if (fehler != std::errc()) {
    std::snprintf(puffer, sizeof puffer, "%.*f", stellen, x);
    return std::strtod(puffer, nullptr);
  }
  double wert = x;
  std::from_chars(puffer, ende, wert);
  return wert;
}

// Follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
double runden_ganz(double x) { return std::nearbyint(x); }

std::optional<std::string> dezimal_fest(double x, int stellen) {
  if (!std::isfinite(x)) return std::nullopt;
  stellen = std::max(0, stellen);
  char puffer[64];
  // The sign is left out here and put back at the end, so both signs round alike.
  const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, std::fabs(x), std::chars_format::scientific);
  const std::string_view s(puffer, ende);
  const auto e = s.find('e');
  std::string ziffern;
  for (char c : s.substr(0, e))
    if (c != '.') ziffern += c;
  // The value is 0.ziffern times ten to the power punkt.
  int punkt = std::stoi(std::string(s.substr(e + 1))) + 1;
  // Leading zeros bring the point to the front: 0.00123 has digits 123 and punkt -2, and becomes
  // 00123 with punkt 0.
  if (punkt < 0) {
    ziffern.insert(0, static_cast<std::size_t>(-punkt), '0');
    punkt = 0;
  }
  if (static_cast<int>(ziffern.size()) < punkt) ziffern.append(static_cast<std::size_t>(punkt) - ziffern.size(), '0');
  const std::size_t behalten = static_cast<std::size_t>(punkt + stellen);
  std::string kopf = ziffern.substr(0, std::min(behalten, ziffern.size()));
  kopf.append(behalten - kopf.size(), '0');
  if (behalten < ziffern.size()) {
    const std::string_view rest = std::string_view(ziffern).substr(behalten);
    const bool ueber_haelfte = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string_view::npos);
    const bool genau_haelfte = rest[0] == '5' && !ueber_haelfte;
    // An empty kopf counts as even, so 0.5 to no places gives "0".
    const bool ungerade = !kopf.empty() && (kopf.back() - '0') % 2 == 1;
    if (ueber_haelfte || (genau_haelfte && ungerade)) {
      // The carry runs left through nines. If it passes the first digit, a 1 goes in front and the
      // point moves along: 9.995 to two places turns 999 into 1000 and reads "10.00".
      std::size_t i = kopf.size();
      while (i > 0 && kopf[i - 1] == '9') kopf[--i] = '0';
      if (i == 0) {
        kopf.insert(0, 1, '1');
        ++punkt;
      } else {
        ++kopf[i - 1];
      }
    }
  }
  std::string ganz = kopf.substr(0, static_cast<std::size_t>(punkt));
  // With zeros alone find_first_not_of returns npos, and min turns that into erasing everything.
  ganz.erase(0, std::min(ganz.find_first_not_of('0'), ganz.size()));
  if (ganz.empty()) ganz = "0";
  std::string aus = (x < 0 ? "-" : "") + ganz;
  if (stellen > 0) aus += "." + kopf.substr(static_cast<std::size_t>(punkt));
  return aus;
}

std::string repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  // Shortest digits that read back, then Python's choice between fixed and exponent form.
  char puffer[64];
  auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, x, std::chars_format::scientific);
  std::string s(puffer, ende);
  const bool negativ = s[0] == '-';
  if (negativ) s.erase(0, 1);
  const auto e_pos = s.find('e');
  std::string mantisse = s.substr(0, e_pos);
  const int exponent = std::stoi(s.substr(e_pos + 1));
  std::string ziffern;
  for (char c : mantisse)
    if (c != '.') ziffern += c;
  std::string aus;
  // Fixed form covers 0.0001 up to below 1e16; outside it 0.00001 becomes "1e-05".
  if (exponent >= -4 && exponent < 16) {
    const int punkt = exponent + 1;  // digits before the point
    if (punkt <= 0) {
      aus = "0." + std::string(-punkt, '0') + ziffern;
    } else if (punkt >= static_cast<int>(ziffern.size())) {
      // Whole numbers are filled up with zeros and keep ".0": 1500 has digits 15 and punkt 4.
      aus = ziffern + std::string(punkt - ziffern.size(), '0') + ".0";
    } else {
      aus = ziffern.substr(0, punkt) + "." + ziffern.substr(punkt);
    }
  } else {
    aus = ziffern.substr(0, 1);
    if (ziffern.size() > 1) aus += "." + ziffern.substr(1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    aus += exp_text;
  }
  return negativ ? "-" + aus : aus;
}

std::string repr(bool b) { return b ? "True" : "False"; }

std::string repr(std::int64_t n) { return std::to_string(n); }

std::string repr(const std::optional<double>& x) { return x ? repr(*x) : none(); }

}  // namespace qv::pywerte
