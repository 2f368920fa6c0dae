#include "recognition/fourier.hpp"
#include "recognition/zielvarianten.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace qv::fourier {

namespace {

using V8f = float __attribute__((vector_size(32)));
// The same vector at any float's address.
typedef float V8u __attribute__((vector_size(32), aligned(4), __may_alias__));

[[gnu::always_inline]] inline const V8u& vek(const float* p) { return *reinterpret_cast<const V8u*>(p); }
[[gnu::always_inline]] inline V8u& vek(float* p) { return *reinterpret_cast<V8u*>(p); }

// Per side n: e^(2 pi i k / n) for k < n / 2, which serves every stage of both
// passes, and the bit reversals of n and of n / 2.
struct Tafeln {
  std::vector<float> wr, wi;
  std::vector<int> umkehr_n, umkehr_m;
};

std::vector<int> bitumkehr(int n) {
  const int bits = std::countr_zero(static_cast<unsigned>(n));
  std::vector<int> u(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if ((i >> b) & 1) r |= 1 << (bits - 1 - b);
    u[static_cast<std::size_t>(i)] = r;
  }
  return u;
}

const Tafeln& tafeln(int n) {
  thread_local std::map<int, std::unique_ptr<Tafeln>> alle;
  auto& t = alle[n];
  if (!t) {
    t = std::make_unique<Tafeln>();
    for (int k = 0; k < n / 2; ++k) {
      const double w = 2.0 * std::numbers::pi * k / n;
      t->wr.push_back(static_cast<float>(std::cos(w)));
      t->wi.push_back(static_cast<float>(std::sin(w)));
    }
    t->umkehr_n = bitumkehr(n);
    t->umkehr_m = bitumkehr(n / 2);
  }
  return *t;
}

// In-place inverse transform (positive exponent, unscaled) of `laenge` points
// standing in bit-reversed order: point j is `breite` vectors side by side at
// re / im + j * schritt floats, each lane a transform of its own.
[[gnu::always_inline]] inline void transformieren(float* re, float* im, int laenge, std::size_t schritt, int breite,
                                                  const Tafeln& t, int n) {
  // The first two stages at once: their factors are 1 and i.
  for (int i = 0; i < laenge; i += 4) {
    float* r[4];
    float* m[4];
    for (int j = 0; j < 4; ++j) {
      r[j] = re + static_cast<std::size_t>(i + j) * schritt;
      m[j] = im + static_cast<std::size_t>(i + j) * schritt;
    }
    for (int g = 0; g < breite; ++g) {
      const V8f ar = vek(r[0] + 8 * g), ai = vek(m[0] + 8 * g), br = vek(r[1] + 8 * g), bi = vek(m[1] + 8 * g);
      const V8f cr = vek(r[2] + 8 * g), ci = vek(m[2] + 8 * g), dr = vek(r[3] + 8 * g), di = vek(m[3] + 8 * g);
      const V8f sr = ar + br, si = ai + bi, ur = ar - br, ui = ai - bi;  // a +- b
      const V8f tr = cr + dr, ti = ci + di, vr = cr - dr, vi = ci - di;  // c +- d
      vek(r[0] + 8 * g) = sr + tr;
      vek(m[0] + 8 * g) = si + ti;
      vek(r[2] + 8 * g) = sr - tr;
      vek(m[2] + 8 * g) = si - ti;
      vek(r[1] + 8 * g) = ur - vi;  // (a - b) + i (c - d)
      vek(m[1] + 8 * g) = ui + vr;
      vek(r[3] + 8 * g) = ur + vi;
      vek(m[3] + 8 * g) = ui - vr;
    }
  }
  for (int len = 8; len <= laenge; len *= 2) {
    const int halb = len / 2, sprung = n / len;
    for (int i = 0; i < laenge; i += len) {
      for (int k = 0; k < halb; ++k) {
        const float cr = t.wr[static_cast<std::size_t>(k * sprung)], ci = t.wi[static_cast<std::size_t>(k * sprung)];
        float* ar = re + static_cast<std::size_t>(i + k) * schritt;
        float* ai = im + static_cast<std::size_t>(i + k) * schritt;
        float* br = re + static_cast<std::size_t>(i + k + halb) * schritt;
        float* bi = im + static_cast<std::size_t>(i + k + halb) * schritt;
        for (int g = 0; g < breite; ++g) {
          const V8f xr = vek(br + 8 * g), xi = vek(bi + 8 * g);
          const V8f yr = vek(ar + 8 * g), yi = vek(ai + 8 * g);
          const V8f tr = xr * cr - xi * ci, ti = xr * ci + xi * cr;
          vek(br + 8 * g) = yr - tr;
          vek(bi + 8 * g) = yi - ti;
          vek(ar + 8 * g) = yr + tr;
          vek(ai + 8 * g) = yi + ti;
        }
      }
    }
  }
}

// Eight rows of eight floats become eight columns.
[[gnu::always_inline]] inline void transponieren(V8f (&r)[8]) {
  V8f t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    r[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// The layout of a Produkt of side n, m = n / 2: n rows (in bit-reversed order) of
// m complex values, first all real parts, then all imaginary ones. Value s of a
// row is column s + 1 of the half spectrum for s < m - 1; the last one holds the
// two columns whose transforms along the rows are real (column 0 and column m) as
// one complex column, column 0 + i column m, which the column pass turns into both
// at once.
template <int K>
[[gnu::always_inline]] inline void produkt_von(const cv::Mat* a, const cv::Mat* b, Produkt& p) {
  const int n = p.seite, m = n / 2;
  const Tafeln& t = tafeln(n);
  float* re = p.werte.data();
  float* im = re + static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
  for (int ky = 0; ky < n; ++ky) {
    const std::size_t ziel = static_cast<std::size_t>(t.umkehr_n[static_cast<std::size_t>(ky)]) * static_cast<std::size_t>(m);
    const float* ap[K];
    const float* bp[K];
    for (int c = 0; c < K; ++c) ap[c] = a[c].ptr<float>(ky), bp[c] = b[c].ptr<float>(ky);
    // The complex pairs of the row from its second float; the last group reads one
    // float past the row into a lane that the packed columns overwrite below.
    for (int g = 0; g < m / 8; ++g) {
      V8f sr = {}, si = {};
#pragma GCC unroll 3
      for (int c = 0; c < K; ++c) {
        const V8f a0 = vek(ap[c] + 1 + 16 * g), a1 = vek(ap[c] + 9 + 16 * g);
        const V8f b0 = vek(bp[c] + 1 + 16 * g), b1 = vek(bp[c] + 9 + 16 * g);
        const V8f ar = __builtin_shufflevector(a0, a1, 0, 2, 4, 6, 8, 10, 12, 14);
        const V8f ai = __builtin_shufflevector(a0, a1, 1, 3, 5, 7, 9, 11, 13, 15);
        const V8f br = __builtin_shufflevector(b0, b1, 0, 2, 4, 6, 8, 10, 12, 14);
        const V8f bi = __builtin_shufflevector(b0, b1, 1, 3, 5, 7, 9, 11, 13, 15);
        sr += ar * br + ai * bi;
        si += ai * br - ar * bi;
      }
      vek(re + ziel + 8 * g) = sr;
      vek(im + ziel + 8 * g) = si;
    }
  }
  // The packed columns x (0 and n - 1) hold the spectra of real columns: a real
  // value in row 0, complex pairs down the column, the middle value real in row
  // n - 1; the lower half is the upper one conjugated, and so is the product.
  const auto ablegen = [&](int ky, float r0, float i0, float rm, float im_) {
    const std::size_t ziel = static_cast<std::size_t>(t.umkehr_n[static_cast<std::size_t>(ky)]) * static_cast<std::size_t>(m) +
                             static_cast<std::size_t>(m - 1);
    re[ziel] = r0 - im_;
    im[ziel] = i0 + rm;
  };
  for (const int zeile : {0, n - 1}) {
    float r0 = 0.0f, rm = 0.0f;
    for (int c = 0; c < K; ++c) {
      const float* pa = a[c].ptr<float>(zeile);
      const float* pb = b[c].ptr<float>(zeile);
      r0 += pa[0] * pb[0];
      rm += pa[n - 1] * pb[n - 1];
    }
    ablegen(zeile == 0 ? 0 : m, r0, 0.0f, rm, 0.0f);
  }
  for (int k = 1; k < m; ++k) {
    float r0 = 0.0f, i0 = 0.0f, rm = 0.0f, im_ = 0.0f;
    for (int c = 0; c < K; ++c) {
      const float* ar = a[c].ptr<float>(2 * k - 1);
      const float* ai = a[c].ptr<float>(2 * k);
      const float* br = b[c].ptr<float>(2 * k - 1);
      const float* bi = b[c].ptr<float>(2 * k);
      r0 += ar[0] * br[0] + ai[0] * bi[0];
      i0 += ai[0] * br[0] - ar[0] * bi[0];
      rm += ar[n - 1] * br[n - 1] + ai[n - 1] * bi[n - 1];
      im_ += ai[n - 1] * br[n - 1] - ar[n - 1] * bi[n - 1];
    }
    ablegen(k, r0, i0, rm, im_);
    ablegen(n - k, r0, -i0, rm, -im_);
  }
}

QV_AVX2_UND_STANDARD void produkt_waehlen(const cv::Mat* a, const cv::Mat* b, int kanaele,
                                                                       Produkt& p) {
  if (kanaele == 1) produkt_von<1>(a, b, p);
  else produkt_von<3>(a, b, p);
}

QV_AVX2_UND_STANDARD void rueckwaerts_rechnen(Produkt& p, int von, int bis, cv::Mat& aus) {
  const int n = p.seite, m = n / 2;
  const Tafeln& t = tafeln(n);
  float* re = p.werte.data();
  float* im = re + static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
  // Down the columns: eight columns a vector, all of a row's vectors per butterfly.
  transformieren(re, im, n, static_cast<std::size_t>(m), m / 8, t, n);

  // Along the rows, eight rows at a time (a lane each): the half spectrum X of a
  // row becomes the real row through one transform of m points,
  // z = IDFT(Fe + i Fo) with Fe[k] = X[k] + conj X[m - k] and
  // Fo[k] = (X[k] - conj X[m - k]) e^(2 pi i k / n); row[2j] = Re z[j], row[2j + 1] = Im z[j].
  thread_local std::vector<float> xr_, xi_, zr_, zi_;
  xr_.resize(8 * static_cast<std::size_t>(m + 1));
  xi_.resize(8 * static_cast<std::size_t>(m + 1));
  zr_.resize(8 * static_cast<std::size_t>(m));
  zi_.resize(8 * static_cast<std::size_t>(m));
  const auto xr = [](std::size_t k) -> V8u& { return vek(xr_.data() + 8 * k); };
  const auto xi = [](std::size_t k) -> V8u& { return vek(xi_.data() + 8 * k); };
  const auto zr = [](std::size_t k) -> V8u& { return vek(zr_.data() + 8 * k); };
  const auto zi = [](std::size_t k) -> V8u& { return vek(zi_.data() + 8 * k); };
  const float skala = 1.0f / (static_cast<float>(n) * static_cast<float>(n));
  for (int y0 = von / 8 * 8; y0 < bis; y0 += 8) {
    for (int g = 0; g < m / 8; ++g) {
      V8f r[8], i[8];
      for (int j = 0; j < 8; ++j) {
        const std::size_t o = static_cast<std::size_t>(y0 + j) * static_cast<std::size_t>(m) + static_cast<std::size_t>(8 * g);
        r[j] = vek(re + o);
        i[j] = vek(im + o);
      }
      transponieren(r);
      transponieren(i);
      for (int j = 0; j < 8; ++j) {
        const int s = 8 * g + j;
        if (s == m - 1) {
          xr(0) = r[j];
          xi(0) = V8f{};
          xr(static_cast<std::size_t>(m)) = i[j];
          xi(static_cast<std::size_t>(m)) = V8f{};
        } else {
          xr(static_cast<std::size_t>(s + 1)) = r[j];
          xi(static_cast<std::size_t>(s + 1)) = i[j];
        }
      }
    }
    for (int k = 0; k < m; ++k) {
      const std::size_t ku = static_cast<std::size_t>(k), ko = static_cast<std::size_t>(m - k);
      const V8f fr = xr(ku) + xr(ko), fi = xi(ku) - xi(ko);
      const V8f dr = xr(ku) - xr(ko), di = xi(ku) + xi(ko);
      const float cr = t.wr[ku], ci = t.wi[ku];
      const V8f orr = dr * cr - di * ci, oi = dr * ci + di * cr;
      const std::size_t ziel = static_cast<std::size_t>(t.umkehr_m[ku]);
      zr(ziel) = (fr - oi) * skala;
      zi(ziel) = (fi + orr) * skala;
    }
    transformieren(zr_.data(), zi_.data(), m, 8, 1, t, n);
    for (int c = 0; c < m / 8; ++c) {
      V8f r[8], i[8];
      for (int j = 0; j < 8; ++j) {
        r[j] = zr(static_cast<std::size_t>(8 * c + j));
        i[j] = zi(static_cast<std::size_t>(8 * c + j));
      }
      transponieren(r);
      transponieren(i);
      for (int j = 0; j < 8; ++j) {
        float* o = aus.ptr<float>(y0 + j) + 16 * c;
        vek(o) = __builtin_shufflevector(r[j], i[j], 0, 8, 1, 9, 2, 10, 3, 11);
        vek(o + 8) = __builtin_shufflevector(r[j], i[j], 4, 12, 5, 13, 6, 14, 7, 15);
      }
    }
  }
}

}  // namespace

bool passende_seite(int seite) { return seite >= 16 && std::has_single_bit(static_cast<unsigned>(seite)); }

void produkt(const cv::Mat* a, const cv::Mat* b, int kanaele, Produkt& aus) {
  const int n = a[0].rows;
  CV_Assert(passende_seite(n) && (kanaele == 1 || kanaele == 3));
  aus.seite = n;
  aus.werte.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  produkt_waehlen(a, b, kanaele, aus);
}

void rueckwaerts(Produkt& p, int von, int bis, cv::Mat& aus) {
  CV_Assert(passende_seite(p.seite) && aus.type() == CV_32F && aus.rows >= p.seite && aus.cols >= p.seite);
  CV_Assert(0 <= von && von <= bis && bis <= p.seite);
  rueckwaerts_rechnen(p, von, bis, aus);
}

}  // namespace qv::fourier
