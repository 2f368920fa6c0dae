// The best quotient of a masked correlation, both widths against a plain loop:
// block widths around the vector widths, equal values (the first in row order
// wins), flat places, negative numerators and sums beyond 2^31.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "recognition/hoechster_quotient.hpp"

namespace qv {
namespace {
namespace mk = maskenkorrelation;

// Recomputes the best quotient one position at a time and demands exactly the same value and place
// from the vectorised versions. The reference loop divides each numerator by the root of n times
// the first sum plane minus the squares of the remaining planes. The test feeds it random planes
// over many block sizes, then hands the same buffers to the two-wide version and, where it can
// run, the four-wide one.
mk::Hoechstwert von_hand(const std::vector<float>& z, std::size_t zeilenlaenge,
                         const std::vector<std::vector<std::uint32_t>>& s, double n, int nx, int ny,
                         std::size_t stride) {
  // Starting below every finite quotient lets the first position win even when its quotient is
  // negative; the strict comparison below then keeps the earlier of two equal ones.
  mk::Hoechstwert best{-INFINITY, 0, 0};
  for (int py = 0; py < ny; ++py)
    for (int px = 0; px < nx; ++px) {
      const std::size_t i = static_cast<std::size_t>(py) * stride + static_cast<std::size_t>(px);
      double streuung = n * s[0][i];
      for (std::size_t e = 1; e < s.size(); ++e) streuung -= double(s[e][i]) * s[e][i];
      const float zf = z[static_cast<std::size_t>(py) * zeilenlaenge + static_cast<std::size_t>(px)];
      // A first plane of 0 makes the spread negative, so the place counts as 0.0 and still beats
      // negative quotients.
      const double q = streuung > 0 ? zf / std::sqrt(streuung) : 0.0;
      if (q > best.wert) best = {q, px, py};
    }
  return best;
}

TEST(HoechsterQuotient, BeideBreitenWieVonHand) {
  std::mt19937 zufall(5);
  for (int fall = 0; fall < 400; ++fall) {
    const int ebenen = fall % 2 ? 4 : 2;
    const int nx = 1 + fall % 13, ny = 1 + (fall / 13) % 5;
    // Rounded up to a multiple of eight: nx = 9 gives 16, while the numerator rows are 14 long, so
    // swapping the two row lengths would show.
    const std::size_t stride = static_cast<std::size_t>((nx + 7) / 8 * 8);
    const std::size_t zeilenlaenge = static_cast<std::size_t>(nx) + 5;
    const double n = 50 + fall % 7;
    std::vector<std::vector<std::uint32_t>> s(static_cast<std::size_t>(ebenen), std::vector<std::uint32_t>(stride * ny));
    std::vector<float> z(zeilenlaenge * ny + 8);
    // Few distinct values, so that equal quotients are common.
    for (std::size_t i = 0; i < stride * ny; ++i) {
      const int art = static_cast<int>(zufall() % 4);
      s[0][i] = art == 0 ? 0u : art == 1 ? 3'000'000'000u : 40'000'000u + static_cast<std::uint32_t>(zufall() % 2) * 1000;
      for (int e = 1; e < ebenen; ++e) s[static_cast<std::size_t>(e)][i] = 100 + static_cast<std::uint32_t>(zufall() % 2);
    }
    for (float& w : z) w = static_cast<float>(static_cast<int>(zufall() % 5) - 2) * 1000.0f;
    std::vector<const std::uint32_t*> zeiger;
    for (const auto& e : s) zeiger.push_back(e.data());
    SCOPED_TRACE(testing::Message() << "Fall " << fall << ": " << nx << " x " << ny << ", " << ebenen << " Ebenen");
    const mk::Hoechstwert soll = von_hand(z, zeilenlaenge, s, n, nx, ny, stride);
    const auto gleich = [&](const mk::Hoechstwert& h) {
      EXPECT_EQ(h.wert, soll.wert);
      EXPECT_EQ(h.px, soll.px);
      EXPECT_EQ(h.py, soll.py);
    };
    gleich(mk::quotient_wege::zwei_breit(z.data(), zeilenlaenge, zeiger.data(), ebenen, n, nx, ny, stride));
    if (mk::quotient_wege::vier_breit_moeglich())
      gleich(mk::quotient_wege::vier_breit(z.data(), zeilenlaenge, zeiger.data(), ebenen, n, nx, ny, stride));
  }
}

}  // namespace
}  // namespace qv
