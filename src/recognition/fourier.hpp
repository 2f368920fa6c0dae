#pragma once
// The way back from the spectra of the masked correlation: the channels' spectra
// multiplied (one conjugated) and summed, and the inverse transform of that sum to
// a real plane, for square sides that are powers of two.
//
// OpenCV's inverse transform of a 64 x 64 plane costs about 20 µs, and the coarse
// stage makes one per template and field. Here the product is written straight
// into the layout the inverse wants (the half spectrum's columns split into real
// and imaginary parts, rows in bit-reversed order), the column transforms run on
// eight columns at once, and the row transforms on eight rows at once, only for
// the rows asked for.
#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::fourier {

// Whether rueckwaerts handles a square of this side: a power of two from 16 on.
bool passende_seite(int seite);

// The product of a channel sum in the inverse's layout; a buffer reused from call
// to call.
struct Produkt {
  int seite = 0;
  std::vector<float> werte;
};

// Sum over the channels of a[c] times conjugated b[c], both square packed real
// spectra of a passende_seite (cv::dft's layout), each readable one float past its
// last row.
void produkt(const cv::Mat* a, const cv::Mat* b, int kanaele, Produkt& aus);

// The real plane whose spectrum p is, scaled by 1 / seite², for the rows [von, bis)
// (whole groups of eight rows around them are written); aus must hold seite rows of
// seite floats.
void rueckwaerts(Produkt& p, int von, int bis, cv::Mat& aus);

}  // namespace qv::fourier
