#include "recognition/flaechenmittel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <immintrin.h>
#include <opencv2/imgproc.hpp>

namespace qv::flaechenmittel {

namespace {

// One axis of the averaging: each target value is the weighted sum of a run of
// neighbouring source values. The weights are OpenCV's: a partial first and last
// source cell, full cells between them, each as a share of the target's cell.
struct Achse {
  int breitest = 0;               // most source values of one target
  std::vector<int> erste;         // per target: its first source value
  std::vector<int> anzahl;        // per target: how many
  std::vector<float> gewichte;    // per target, breitest weights (0 past anzahl)
};

// Nothing when a target's source values are not one run (no factor of at least 1
// gives that; the caller then leaves the work to OpenCV).
std::optional<Achse> achse(int quelle, int ziel, double skala) {
  Achse a;
  std::vector<std::vector<std::pair<int, float>>> je(static_cast<std::size_t>(ziel));
  for (int d = 0; d < ziel; ++d) {
    auto& e = je[static_cast<std::size_t>(d)];
    const double von = d * skala, bis = von + skala;
    const double zelle = std::min(skala, quelle - von);
    int s1 = static_cast<int>(std::ceil(von)), s2 = static_cast<int>(std::floor(bis));
    s2 = std::min(s2, quelle - 1);
    s1 = std::min(s1, s2);
    if (s1 - von > 1e-3) e.emplace_back(s1 - 1, static_cast<float>((s1 - von) / zelle));
    for (int s = s1; s < s2; ++s) e.emplace_back(s, static_cast<float>(1.0 / zelle));
    if (bis - s2 > 1e-3) e.emplace_back(s2, static_cast<float>(std::min(std::min(bis - s2, 1.0), zelle) / zelle));
    if (e.empty()) return std::nullopt;
    for (std::size_t k = 1; k < e.size(); ++k)
      if (e[k].first != e[k - 1].first + 1) return std::nullopt;
    a.breitest = std::max(a.breitest, static_cast<int>(e.size()));
  }
  for (const auto& e : je) {
    a.erste.push_back(e.front().first);
    a.anzahl.push_back(static_cast<int>(e.size()));
    for (int k = 0; k < a.breitest; ++k)
      a.gewichte.push_back(k < static_cast<int>(e.size()) ? e[static_cast<std::size_t>(k)].second : 0.0f);
  }
  return a;
}

struct Plan {
  Achse x, y;
};

// The tables when this shrinking is averaged the general way; nothing when OpenCV
// takes another (enlarging, a whole-number factor on both sides, the same size).
std::optional<Plan> planen(const cv::Size& ein, const cv::Size& aus) {
  if (ein.width <= 0 || ein.height <= 0 || aus.width <= 0 || aus.height <= 0) return std::nullopt;
  const double sx = 1.0 / (static_cast<double>(aus.width) / ein.width);
  const double sy = 1.0 / (static_cast<double>(aus.height) / ein.height);
  if (sx < 1.0 || sy < 1.0) return std::nullopt;
  const auto ganzzahlig = [](double s) { return std::abs(s - std::round(s)) < 1e-9; };
  if (ganzzahlig(sx) && ganzzahlig(sy)) return std::nullopt;
  auto x = achse(ein.width, aus.width, sx);
  auto y = achse(ein.height, aus.height, sy);
  if (!x || !y) return std::nullopt;
  return Plan{std::move(*x), std::move(*y)};
}

std::uint8_t gerundet(float v) {
  // To the nearest, halves to even (the processor's default rounding), as OpenCV.
  const long r = std::lrint(v);
  return static_cast<std::uint8_t>(std::clamp(r, 0L, 255L));
}

// The rows: for each target row, its source rows weighed along the row (a source
// row shared by two target rows only once) and summed. A way gives zeile (one
// source row weighed into `zeile`), summieren (summe = b * zeile, or summe + b *
// zeile) and schreiben (summe rounded into a target row).
template <typename Weg>
void zeilenweise(const cv::Mat& ein, cv::Mat& aus, const Achse& y, Weg& weg) {
  int gemacht = -1;
  for (std::size_t d = 0; d < y.erste.size(); ++d) {
    for (int k = 0; k < y.anzahl[d]; ++k) {
      const int s = y.erste[d] + k;
      if (s != gemacht) {
        weg.zeile(ein.ptr<std::uint8_t>(s));
        gemacht = s;
      }
      weg.summieren(y.gewichte[d * static_cast<std::size_t>(y.breitest) + static_cast<std::size_t>(k)], k == 0);
    }
    weg.schreiben(aus.ptr<std::uint8_t>(static_cast<int>(d)));
  }
}

// Value by value, as OpenCV does it.
struct Einzeln {
  const Achse& x;
  int kn;
  std::size_t n;
  std::vector<float> z = std::vector<float>(n), summe = std::vector<float>(n);

  void zeile(const std::uint8_t* q) {
    const std::size_t breit = static_cast<std::size_t>(x.breitest);
    for (std::size_t d = 0; d < x.erste.size(); ++d)
      for (int c = 0; c < kn; ++c) {
        float a = 0.0f;
        for (int k = 0; k < x.anzahl[d]; ++k)
          a = a + static_cast<float>(q[(x.erste[d] + k) * kn + c]) * x.gewichte[d * breit + static_cast<std::size_t>(k)];
        z[d * static_cast<std::size_t>(kn) + static_cast<std::size_t>(c)] = a;
      }
  }
  void summieren(float b, bool erste) {
    for (std::size_t i = 0; i < n; ++i) summe[i] = erste ? b * z[i] : summe[i] + b * z[i];
  }
  void schreiben(std::uint8_t* ziel) const {
    for (std::size_t i = 0; i < n; ++i) ziel[i] = gerundet(summe[i]);
  }
};

// Eight target values a step: along the row each of a target's source values is
// gathered from the row in floats, a target with fewer adding products of 0.
struct AchtBreit {
  std::size_t n, n8, breit, quelle;
  // Per step k and target value i: where its k-th source value stands in the row,
  // and its weight; past a target's run, its last source value with weight 0.
  std::vector<std::int32_t> wo;
  std::vector<float> gewicht, werte, z, summe;

  AchtBreit(const Achse& x, int kn, std::size_t n_, std::size_t quelle_)
      : n(n_), n8((n_ + 7) / 8 * 8), breit(static_cast<std::size_t>(x.breitest)), quelle(quelle_),
        wo(breit * n8, 0), gewicht(breit * n8, 0.0f), werte(quelle_ + 8), z(n8), summe(n8) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t d = i / static_cast<std::size_t>(kn);
      const int c = static_cast<int>(i % static_cast<std::size_t>(kn));
      for (std::size_t k = 0; k < breit; ++k) {
        wo[k * n8 + i] = (x.erste[d] + std::min(static_cast<int>(k), x.anzahl[d] - 1)) * kn + c;
        gewicht[k * n8 + i] = x.gewichte[d * breit + k];
      }
    }
  }

  [[gnu::target("avx2")]] void zeile(const std::uint8_t* q) {
    std::size_t j = 0;
    for (; j + 8 <= quelle; j += 8) {
      std::uint64_t acht;
      std::memcpy(&acht, q + j, sizeof acht);
      _mm256_storeu_ps(werte.data() + j,
                       _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(acht)))));
    }
    for (; j < quelle; ++j) werte[j] = static_cast<float>(q[j]);
    for (std::size_t i = 0; i < n8; i += 8) {
      __m256 a = _mm256_mul_ps(
          _mm256_i32gather_ps(werte.data(), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wo.data() + i)), 4),
          _mm256_loadu_ps(gewicht.data() + i));
      for (std::size_t k = 1; k < breit; ++k) {
        const __m256i stelle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wo.data() + k * n8 + i));
        a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_i32gather_ps(werte.data(), stelle, 4),
                                           _mm256_loadu_ps(gewicht.data() + k * n8 + i)));
      }
      _mm256_storeu_ps(z.data() + i, a);
    }
  }
  [[gnu::target("avx2")]] void summieren(float b, bool erste) {
    const __m256 bb = _mm256_set1_ps(b);
    for (std::size_t i = 0; i < n8; i += 8) {
      const __m256 produkt = _mm256_mul_ps(bb, _mm256_loadu_ps(z.data() + i));
      _mm256_storeu_ps(summe.data() + i, erste ? produkt : _mm256_add_ps(_mm256_loadu_ps(summe.data() + i), produkt));
    }
  }
  [[gnu::target("avx2")]] void schreiben(std::uint8_t* ziel) const {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      // Rounded to the nearest, halves to even; the packs saturate to 0 .. 255.
      const __m256i g = _mm256_cvtps_epi32(_mm256_loadu_ps(summe.data() + i));
      const __m128i h = _mm_packs_epi32(_mm256_castsi256_si128(g), _mm256_extracti128_si256(g, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(ziel + i), _mm_packus_epi16(h, h));
    }
    for (; i < n; ++i) ziel[i] = gerundet(summe[i]);
  }
};

std::size_t werte_je_zeile(const cv::Mat& m) { return static_cast<std::size_t>(m.cols) * static_cast<std::size_t>(m.channels()); }

void einzeln_mit(const cv::Mat& ein, cv::Mat& aus, const Plan& p) {
  Einzeln weg{p.x, ein.channels(), werte_je_zeile(aus)};
  zeilenweise(ein, aus, p.y, weg);
}

void acht_breit_mit(const cv::Mat& ein, cv::Mat& aus, const Plan& p) {
  AchtBreit weg(p.x, ein.channels(), werte_je_zeile(aus), werte_je_zeile(ein));
  zeilenweise(ein, aus, p.y, weg);
}

bool unterstuetzt(const cv::Mat& ein) { return ein.type() == CV_8UC1 || ein.type() == CV_8UC3; }

}  // namespace

namespace wege {

bool acht_breit_moeglich() {
  static const bool ja = __builtin_cpu_supports("avx2");
  return ja;
}

void einzeln(const cv::Mat& ein, cv::Mat& aus) {
  CV_Assert(unterstuetzt(ein) && aus.type() == ein.type());
  const auto p = planen(ein.size(), aus.size());
  CV_Assert(p);
  einzeln_mit(ein, aus, *p);
}

void acht_breit(const cv::Mat& ein, cv::Mat& aus) {
  CV_Assert(unterstuetzt(ein) && aus.type() == ein.type() && acht_breit_moeglich());
  const auto p = planen(ein.size(), aus.size());
  CV_Assert(p);
  acht_breit_mit(ein, aus, *p);
}

}  // namespace wege

void verkleinern(const cv::Mat& ein, cv::Size groesse, cv::Mat& aus) {
  const auto p = unterstuetzt(ein) ? planen(ein.size(), groesse) : std::nullopt;
  if (!p) {
    cv::resize(ein, aus, groesse, 0, 0, cv::INTER_AREA);
    return;
  }
  aus.create(groesse, ein.type());
  if (wege::acht_breit_moeglich()) acht_breit_mit(ein, aus, *p);
  else einzeln_mit(ein, aus, *p);
}

}  // namespace qv::flaechenmittel
