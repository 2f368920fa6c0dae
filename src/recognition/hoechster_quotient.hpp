#pragma once
// The last step of a masked correlation score: over a block of positions, the
// largest quotient z / sqrt(n * sum(I^2) - sum over the channels of sum(I)^2),
// 0 where the image part is flat, and where it lies.
//
// Square roots and divisions bound it. Processors with AVX2 take four positions
// per step, the rest two (SSE2); both compute every quotient with the same
// operations in the same order, so the result is the same bit for bit.
#include <cstddef>
#include <cstdint>

namespace qv::maskenkorrelation {

struct Hoechstwert {
  double wert;
  int px, py;
};

// zaehler: ny rows of numerators, zeilenlaenge floats apart, each readable three
// floats past the block; summen[0] the sums of the values squared over all
// channels, summen[1 .. ebenen) the sums of the values per channel, ny rows of
// stride each, readable to nx rounded up to eight. The first position in row order
// wins among equals.
Hoechstwert hoechster_quotient(const float* zaehler, std::size_t zeilenlaenge, const std::uint32_t* const* summen,
                               int ebenen, double n, int nx, int ny, std::size_t stride);

// The two ways on their own, for the test that they agree.
namespace quotient_wege {
Hoechstwert zwei_breit(const float* zaehler, std::size_t zeilenlaenge, const std::uint32_t* const* summen, int ebenen,
                       double n, int nx, int ny, std::size_t stride);
bool vier_breit_moeglich();
Hoechstwert vier_breit(const float* zaehler, std::size_t zeilenlaenge, const std::uint32_t* const* summen, int ebenen,
                       double n, int nx, int ny, std::size_t stride);
}  // namespace quotient_wege

}  // namespace qv::maskenkorrelation
