#pragma once
// Python's forms of values. Stored fingerprints, run ids and reason texts were
// defined with them; everything that must match them byte for byte comes from here.
#include <cstdint>
#include <optional>
#include <string>

namespace qv::pywerte {

// round(x, n): the correctly rounded decimal of the binary value, halves to even.
double runden(double x, int stellen);
// The fixed-point text of x's shortest decimal form (its repr) rounded to `stellen`
// decimals, an exact decimal tie going to the even digit: Decimal(repr(x)).quantize
// with ROUND_HALF_EVEN. "1234567.9" for (1234567.891, 1), "0.02" for (0.015, 2).
// Nothing for NaN and infinities.
std::optional<std::string> dezimal_fest(double x, int stellen);
// round(x): whole number, halves to even.
double runden_ganz(double x);
// repr(float): shortest text that reads back to x ("1.0", "0.1", "1e-05", "1e+16", "nan", "inf").
std::string repr(double x);
// "True"/"False", "None".
std::string repr(bool b);
inline std::string none() { return "None"; }
std::string repr(std::int64_t n);
// str(x) of an optional float: "None" when empty.
std::string repr(const std::optional<double>& x);

}  // namespace qv::pywerte
