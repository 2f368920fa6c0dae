/*
 * Finds the largest quotient of a block, four columns at a time where the processor has AVX2 and
 * two otherwise. Both ways walk the rows in order, build the term under the root from summen,
 * divide the numerators by its root and keep each lane's best with its running index. A strict
 * comparison in the loop and a tie rule on that index at the end let the earliest position win,
 * whatever the number of lanes.
 */
#include "recognition/hoechster_quotient.hpp"

#include <cstring>
#include <limits>

#include <immintrin.h>

namespace qv::maskenkorrelation {

namespace {
// Every finite quotient beats this start value, negative ones too, and a lane set to it can't
// replace a best value.
constexpr double MINUS_UNENDLICH = -std::numeric_limits<double>::infinity();
}  // namespace

namespace quotient_wege {

// Each lane keeps its own best and where it was; the lanes meet at the end.
Hoechstwert zwei_breit(const float* zaehler, std::size_t zeilenlaenge, const std::uint32_t* const* summen, int ebenen,
                       double n, int nx, int ny, std::size_t stride) {
  using V2d = double __attribute__((vector_size(16)));
  using V2f = float __attribute__((vector_size(8)));
  using V2u = std::uint32_t __attribute__((vector_size(8)));
  using V2l = std::int64_t __attribute__((vector_size(16)));
  const auto doppelt = [](const std::uint32_t* p) {
    V2u v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, V2d);
  };
  V2d best = {MINUS_UNENDLICH, MINUS_UNENDLICH};
  V2l wo = {0, 0};  // py * nx + px
  for (int py = 0; py < ny; ++py) {
    const std::size_t o = static_cast<std::size_t>(py) * stride;
    const float* z = zaehler + static_cast<std::size_t>(py) * zeilenlaenge;
    for (int px = 0; px < nx; px += 2) {
      const std::size_t i = o + static_cast<std::size_t>(px);
      // For one channel with the values 1, 1, 3, 3 and n = 4 this is 4 * 20 - 8 * 8 = 16, so the
      // numerator is divided by 4.
      V2d streuung = n * doppelt(summen[0] + i);
      for (int e = 1; e < ebenen; ++e) {
        const V2d s = doppelt(summen[e] + i);
        streuung -= s * s;
      }
      V2f zf;
      std::memcpy(&zf, z + px, sizeof zf);
      // A flat part divides by zero here; the next line replaces the infinity or NaN with 0.
      const V2d q = __builtin_convertvector(zf, V2d) / V2d(_mm_sqrt_pd(__m128d(streuung)));
      V2d r = streuung > 0.0 ? q : V2d{};
      // With nx = 5 the last step starts at column 4 and its second lane is column 5, outside the
      // block.
      if (px + 1 >= nx) r[1] = MINUS_UNENDLICH;  // past the block
      const std::int64_t hier = static_cast<std::int64_t>(py) * nx + px;
      // Strictly greater, so an equal value further on doesn't displace the earlier one in its
      // lane.
      const V2l besser = r > best;
      best = besser ? r : best;
      wo = besser ? V2l{hier, hier + 1} : wo;
    }
  }
  // The lanes can hold equal values from different places, so the smaller index decides: with 7 in
  // lane 0 and 6 in lane 1, lane 1 wins.
  const bool zweite = best[1] > best[0] || (best[1] == best[0] && wo[1] < wo[0]);
  const std::int64_t stelle = zweite ? wo[1] : wo[0];
  // Undoes py * nx + px, which needs nx of at least 1: for nx = 5, index 7 is column 2 of row 1.
  return {zweite ? best[1] : best[0], static_cast<int>(stelle % nx), static_cast<int>(stelle / nx)};
}

bool vier_breit_moeglich() {
  static const bool ja = __builtin_cpu_supports("avx2");
  return ja;
}

namespace {

// Four unsigned sums as doubles (AVX2 converts only signed ones).
[[gnu::target("avx2")]] inline __m256d doppelt4(const std::uint32_t* p) {
  __m128i v;
  std::memcpy(&v, p, sizeof v);
  // Flipping the top bit takes 2^31 off, and the addition below puts it back: 3000000000 is
  // converted as 852516352 and comes out whole.
  v = _mm_xor_si128(v, _mm_set1_epi32(std::numeric_limits<std::int32_t>::min()));
  return _mm256_add_pd(_mm256_cvtepi32_pd(v), _mm256_set1_pd(2147483648.0));
}

}  // namespace

// May run only where vier_breit_moeglich() is true, as its instructions don't exist on other
// processors.
[[gnu::target("avx2")]] Hoechstwert vier_breit(const float* zaehler, std::size_t zeilenlaenge,
                                               const std::uint32_t* const* summen, int ebenen, double n, int nx,
                                               int ny, std::size_t stride) {
  const __m256d nn = _mm256_set1_pd(n);
  const __m256d unten = _mm256_set1_pd(MINUS_UNENDLICH);
  const __m256d null = _mm256_setzero_pd();
  // The arguments run from the highest lane down, so lane 0 holds column 0.
  const __m256d spalten = _mm256_set_pd(3, 2, 1, 0);
  const __m256d breite = _mm256_set1_pd(nx);
  __m256d best = unten;
  __m256i wo = _mm256_setzero_si256();  // py * nx + px
  for (int py = 0; py < ny; ++py) {
    const std::size_t o = static_cast<std::size_t>(py) * stride;
    const float* z = zaehler + static_cast<std::size_t>(py) * zeilenlaenge;
    for (int px = 0; px < nx; px += 4) {
      const std::size_t i = o + static_cast<std::size_t>(px);
      __m256d streuung = _mm256_mul_pd(nn, doppelt4(summen[0] + i));
      for (int e = 1; e < ebenen; ++e) {
        const __m256d s = doppelt4(summen[e] + i);
        streuung = _mm256_sub_pd(streuung, _mm256_mul_pd(s, s));
      }
      const __m256d q = _mm256_div_pd(_mm256_cvtps_pd(_mm_loadu_ps(z + px)), _mm256_sqrt_pd(streuung));
      __m256d r = _mm256_blendv_pd(null, q, _mm256_cmp_pd(streuung, null, _CMP_GT_OQ));
      // With nx = 6 and px = 4 the lanes are columns 4 to 7; 4 and 5 stay, 6 and 7 become minus
      // infinity.
      if (px + 4 > nx)  // past the block
        r = _mm256_blendv_pd(unten, r, _mm256_cmp_pd(_mm256_add_pd(spalten, _mm256_set1_pd(px)), breite, _CMP_LT_OQ));
      const __m256i hier = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<std::int64_t>(py) * nx + px),
                                            _mm256_set_epi64x(3, 2, 1, 0));
      const __m256d besser = _mm256_cmp_pd(r, best, _CMP_GT_OQ);
      best = _mm256_blendv_pd(best, r, besser);
      // The casts only relabel the bits, so the 64-bit indices pass through the double blend
      // unchanged.
      wo = _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(wo), _mm256_castsi256_pd(hier), besser));
    }
  }
  double werte[4];
  std::int64_t stellen[4];
  _mm256_storeu_pd(werte, best);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(stellen), wo);
  int k = 0;
  for (int l = 1; l < 4; ++l)
    if (werte[l] > werte[k] || (werte[l] == werte[k] && stellen[l] < stellen[k])) k = l;
  return {werte[k], static_cast<int>(stellen[k] % nx), static_cast<int>(stellen[k] / nx)};
}

}  // namespace quotient_wege

Hoechstwert hoechster_quotient(const float* zaehler, std::size_t zeilenlaenge, const std::uint32_t* const* summen,
                               int ebenen, double n, int nx, int ny, std::size_t stride) {
  return quotient_wege::vier_breit_moeglich()
             ? quotient_wege::vier_breit(zaehler, zeilenlaenge, summen, ebenen, n, nx, ny, stride)
             : quotient_wege::zwei_breit(zaehler, zeilenlaenge, summen, ebenen, n, nx, ny, stride);
}

}  // namespace qv::maskenkorrelation
