#pragma once
// The one way a number from outside (a file, a JSON value, a measured double)
// becomes a whole number. Converting a double that is not finite or lies beyond
// the target type is undefined behaviour in C++, and a JSON integer beyond the
// target silently wraps; both turn one odd value in a file into nonsense figures
// or a crash. Here such a value is missing (std::nullopt), and callers treat it
// the way they treat an absent key. Fractions are cut toward zero, as a cast does.
// The same holds for a sum or product of such numbers (summe, produkt).
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace qv::ganzzahl {

// A double as T: nullopt for NaN, ±inf and anything whose whole part T can't hold.
template <std::integral T>
std::optional<T> aus(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double t = std::trunc(x);
  // T's limits as doubles: min is a power of two (exact), max+1 likewise, so the
  // comparison is exact even for 64-bit types whose max has no double.
  constexpr double unten = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double oben_exklusiv = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (t < unten || t >= oben_exklusiv) return std::nullopt;
  return static_cast<T>(t);
}

// A JSON number as T: integers checked against T's range, floats as above;
// any other type (text, bool, null, list, object) is missing.
template <std::integral T, class BasicJson>
  requires requires(const BasicJson& w) { w.is_number_unsigned(); }
std::optional<T> aus(const BasicJson& w) {
  if (w.is_number_unsigned()) {
    const auto n = w.template get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(n);
  }
  if (w.is_number_integer()) {
    const auto n = w.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max()) return std::nullopt;
    } else {
      if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return std::nullopt;
    }
    return static_cast<T>(n);
  }
  if (w.is_number_float()) return aus<T>(w.template get<double>());
  return std::nullopt;
}

// The same, with a fallback for missing or out-of-range values.
template <std::integral T, class BasicJson>
T oder(const BasicJson& w, T ersatz) {
  return aus<T>(w).value_or(ersatz);
}

// A count from outside as T: a whole number from 0 on (2.0 counts, 2.5 and -1 don't),
// within T's range; any other value is missing, to be shown as no figure rather than
// cut to one that was never counted.
template <std::integral T, class BasicJson>
  requires requires(const BasicJson& w) { w.is_number_unsigned(); }
std::optional<T> anzahl(const BasicJson& w) {
  if (w.is_number_float()) {
    const double x = w.template get<double>();
    if (!std::isfinite(x) || x != std::trunc(x)) return std::nullopt;
  }
  const auto n = aus<T>(w);
  if (!n || *n < 0) return std::nullopt;
  return n;
}

// Sums and products of numbers from outside: an overflow is undefined behaviour (or a
// wrapped figure for unsigned types), so a result T can't hold is missing.
template <std::integral T>
constexpr std::optional<T> summe(T a, T b) {
  T s{};
  if (__builtin_add_overflow(a, b, &s)) return std::nullopt;
  return s;
}
template <std::integral T>
constexpr std::optional<T> produkt(T a, T b) {
  T p{};
  if (__builtin_mul_overflow(a, b, &p)) return std::nullopt;
  return p;
}
// A tally that reaches the edge of its type stays there instead of wrapping.
template <std::integral T>
constexpr T summe_am_rand(T a, T b) {
  if (const auto s = summe(a, b)) return *s;
  return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

}  // namespace qv::ganzzahl
