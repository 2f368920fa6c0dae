// The one checked conversion of outside numbers to whole numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "foundation/ganzzahl.hpp"
#include "foundation/json_io.hpp"

namespace qv {
namespace {

// JSON text cannot spell NaN or infinity, so the tests build them here and pass them both as plain
// doubles and wrapped in a Json value.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// Up to 2^53 a double holds each whole number exactly, so the expected integer can be written out
// digit for digit.
constexpr double ZWEI_HOCH_53 = 9007199254740992.0;

TEST(Ganzzahl, DoubleNachIntUndInt64) {
  struct Fall {
    double x;
    std::optional<int> als_int;
    std::optional<std::int64_t> als_int64;
  };
  // The fraction goes before the range is judged: -2147483648.5 lies below INT_MIN, yet is cut to
  // it and fits. The upper end of int64 needs care, because INT64_MAX has no double of its own and
  // rounds to 2^63; a plain "not greater than the maximum" would let 2^63 through.
  const Fall faelle[] = {
      {NaN, std::nullopt, std::nullopt},
      {INF, std::nullopt, std::nullopt},
      {-INF, std::nullopt, std::nullopt},
      {1e300, std::nullopt, std::nullopt},
      {-1e300, std::nullopt, std::nullopt},
      {3e9, std::nullopt, 3'000'000'000},
      {-3e9, std::nullopt, -3'000'000'000},
      {ZWEI_HOCH_53, std::nullopt, 9007199254740992},
      {9223372036854775808.0, std::nullopt, std::nullopt},   // 2^63: one past the end
      {-9223372036854775808.0, std::nullopt, INT64_MIN},     // -2^63 itself fits
      {2147483647.9, 2147483647, 2147483647},                // cut toward zero, still in range
      {2147483648.0, std::nullopt, 2147483648},
      {-2147483648.5, -2147483648, -2147483648},
      {-2147483649.0, std::nullopt, -2147483649},
      {-7.9, -7, -7},
      {0.0, 0, 0},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(ganzzahl::aus<int>(f.x), f.als_int) << f.x;
    EXPECT_EQ(ganzzahl::aus<std::int64_t>(f.x), f.als_int64) << f.x;
  }
  // An unsigned target must refuse a negative number instead of wrapping it round to a huge one.
  EXPECT_EQ(ganzzahl::aus<std::size_t>(-1.0), std::nullopt);
  EXPECT_EQ(ganzzahl::aus<std::size_t>(18446744073709551616.0), std::nullopt);  // 2^64
  EXPECT_EQ(ganzzahl::aus<std::size_t>(ZWEI_HOCH_53), std::size_t{9007199254740992});
}

TEST(Ganzzahl, JsonZahlenAusDateien) {
  using Json = json_io::Json;
  struct Fall {
    const char* text;
    std::optional<int> als_int;
    std::optional<std::int64_t> als_int64;
  };
  // The spelling decides how the parser stores a number: 3000000000 as an integer, 3e9 as a
  // double. Both must give the same result. Nothing is coerced: the text "14" is no 14 and true is
  // no 1.
  const Fall faelle[] = {
      {"14", 14, 14},
      {"14.9", 14, 14},
      {"1e300", std::nullopt, std::nullopt},
      {"-1e300", std::nullopt, std::nullopt},
      {"3000000000", std::nullopt, 3'000'000'000},
      {"-3000000000", std::nullopt, -3'000'000'000},
      {"3e9", std::nullopt, 3'000'000'000},
      {"9007199254740992", std::nullopt, 9007199254740992},
      {"9223372036854775807", std::nullopt, INT64_MAX},
      {"18446744073709551615", std::nullopt, std::nullopt},  // unsigned, past int64
      {"\"14\"", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
      {"[1]", std::nullopt, std::nullopt},
  };
  for (const auto& f : faelle) {
    const Json w = Json::parse(f.text);
    EXPECT_EQ(ganzzahl::aus<int>(w), f.als_int) << f.text;
    EXPECT_EQ(ganzzahl::aus<std::int64_t>(w), f.als_int64) << f.text;
  }
  EXPECT_EQ(ganzzahl::aus<std::size_t>(Json(-1)), std::nullopt);
  // Where aus would give nothing, oder gives the caller's fallback, here 7.
  EXPECT_EQ(ganzzahl::oder<int>(Json(NaN), 7), 7);
  EXPECT_EQ(ganzzahl::oder<int>(Json(INF), 7), 7);
}

// A count is a whole number from 0: 2.5 runs or -1 wins is no count and reads as none,
// never as the whole number it was cut to.
TEST(Ganzzahl, AnzahlenAusDateien) {
  using Json = json_io::Json;
  // The check for a whole number comes before any cutting: -0.5 would otherwise become 0 and pass
  // as a count. 2.0 is written as a fraction but is whole, so it counts.
  const std::pair<const char*, std::optional<int>> faelle[] = {
      {"2", 2},           {"2.0", 2},          {"0", 0},          {"2.5", std::nullopt}, {"-1", std::nullopt},
      {"-0.5", std::nullopt}, {"3000000000", std::nullopt}, {"1e400", std::nullopt}, {"\"2\"", std::nullopt},
      {"null", std::nullopt}, {"true", std::nullopt},
  };
  for (const auto& [text, erwartet] : faelle) {
    const auto w = json_io::parsen(text);
    // A text the parser refuses ends as "no count" too, so a row holds whether the parser or
    // anzahl turns the number down.
    EXPECT_EQ(w ? ganzzahl::anzahl<int>(*w) : std::nullopt, erwartet) << text;
  }
}

TEST(Ganzzahl, SummeUndProduktAmRand) {
  constexpr std::int64_t MAX = INT64_MAX, MIN = INT64_MIN;
  EXPECT_EQ(ganzzahl::summe(MAX - 1, std::int64_t{1}), MAX);
  EXPECT_EQ(ganzzahl::summe(MAX, std::int64_t{1}), std::nullopt);
  EXPECT_EQ(ganzzahl::summe(MAX, MAX), std::nullopt);
  EXPECT_EQ(ganzzahl::summe(MIN, std::int64_t{-1}), std::nullopt);
  // Two extreme operands are no overflow in themselves: -2^63 + (2^63 - 1) is -1.
  EXPECT_EQ(ganzzahl::summe(MIN, MAX), std::int64_t{-1});
  EXPECT_EQ(ganzzahl::summe(INT_MAX, 1), std::nullopt);
  EXPECT_EQ(ganzzahl::summe(std::size_t{SIZE_MAX}, std::size_t{1}), std::nullopt);
  // 3037000499 is the largest whole number whose square fits int64; the next one squares to
  // 9223372037000250000, past 9223372036854775807.
  EXPECT_EQ(ganzzahl::produkt(std::int64_t{3037000499}, std::int64_t{3037000499}), std::int64_t{9223372030926249001});
  EXPECT_EQ(ganzzahl::produkt(std::int64_t{3037000500}, std::int64_t{3037000500}), std::nullopt);
  // The one overflow by negation: -2^63 times -1 is 2^63, one past the maximum.
  EXPECT_EQ(ganzzahl::produkt(MIN, std::int64_t{-1}), std::nullopt);
  // summe_am_rand stops at the limit on the side of the overflow where summe gives nothing; a sum
  // in range comes out as usual.
  EXPECT_EQ(ganzzahl::summe_am_rand(MAX, std::int64_t{1}), MAX);
  EXPECT_EQ(ganzzahl::summe_am_rand(MIN, std::int64_t{-5}), MIN);
  EXPECT_EQ(ganzzahl::summe_am_rand(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(ganzzahl::summe_am_rand(41, 1), 42);
}

}  // namespace
}  // namespace qv
