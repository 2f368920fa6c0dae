#include "foundation/pywerte.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::pywerte {

double runden(double x, int stellen) {
  if (!std::isfinite(x)) return x;
  if (stellen < 0) {
    const double faktor = std::pow(10.0, -stellen);
    return runden_ganz(x / faktor) * faktor;
  }
  // glibc's printf rounds the exact binary value correctly, ties to even.
  char puffer[400];
  std::snprintf(puffer, sizeof puffer, "%.*f", stellen, x);
  return std::strtod(puffer, nullptr);
}

double runden_ganz(double x) { return std::nearbyint(x); }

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
  if (exponent >= -4 && exponent < 16) {
    const int punkt = exponent + 1;  // digits before the point
    if (punkt <= 0) {
      aus = "0." + std::string(-punkt, '0') + ziffern;
    } else if (punkt >= static_cast<int>(ziffern.size())) {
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
