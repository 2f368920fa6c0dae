#include "recognition/flaechenmittel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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
  std::size_t n = x.erste.size() * static_cast<std::size_t>(kn);  // target values of a row
  std::vector<float> z = std::vector<float>(n), summe = std::vector<float>(n);

  void zeile(const std::uint8_t* q) {
    const std::size_t breit = static_cast<std::size_t>(x.breitest);
    for (std::size_t d = 0; d < x.erste.size(); ++d)
      for (int c = 0; c < kn; ++c) {
        float a = 0.0f;
        for (int k = 0; k < x.anzahl[d]; ++k)
          a = a + static_cast<float>(q[(x.erste[d] + k) * kn + c]) *
                      x.gewichte[d * breit + static_cast<std::size_t>(k)];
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

// Eight target values of one channel a step, the channels apart in planes of
// floats. A target's k-th source value comes, for eight neighbouring targets whose
// sources lie within sixteen values of the first one's (factors up to about 2), out
// of two loaded vectors by permutation, else by gathering; a target with fewer
// source values adds products of 0.
struct AchtBreit {
  int kn;
  std::size_t breite;  // source pixels
  std::size_t ziele;   // target pixels
  std::size_t d8, breit;  // targets rounded up to eight, steps
  std::size_t ebene;      // floats of one source plane
  struct Gruppe {
    int basis;           // first source value of the group's first target
    bool eng;            // every target's sources within sixteen values of basis + k
    std::int32_t wo[8];  // per target: its first source minus basis
  };
  std::vector<Gruppe> gruppen;
  // Per step k and target: its weight (0 past its run); for gathering, where its
  // k-th source value stands (its last one past its run).
  std::vector<float> gewicht;
  std::vector<std::int32_t> quelle_k;
  std::vector<float> werte, z, summe;
  std::vector<std::uint8_t> bytes;  // the rounded sums, per channel

  AchtBreit(const Achse& x, int kn_, std::size_t breite_)
      : kn(kn_),
        breite(breite_),
        ziele(x.erste.size()),
        d8((ziele + 7) / 8 * 8),
        breit(static_cast<std::size_t>(x.breitest)),
        ebene(breite_ + 32), gewicht(breit * d8, 0.0f), quelle_k(breit * d8, 0),
        werte(static_cast<std::size_t>(kn_) * ebene, 0.0f), z(static_cast<std::size_t>(kn_) * d8),
        summe(static_cast<std::size_t>(kn_) * d8), bytes(static_cast<std::size_t>(kn_) * d8 + 8) {
    for (std::size_t d = 0; d < d8; ++d) {
      const std::size_t echt = std::min(d, ziele - 1);  // targets past the row repeat the last
      for (std::size_t k = 0; k < breit; ++k) {
        quelle_k[k * d8 + d] = x.erste[echt] + std::min(static_cast<int>(k), x.anzahl[echt] - 1);
        if (d < ziele) gewicht[k * d8 + d] = x.gewichte[echt * breit + k];
      }
    }
    for (std::size_t g = 0; g < d8; g += 8) {
      Gruppe gr{quelle_k[g], true, {}};
      for (std::size_t l = 0; l < 8; ++l) {
        // Step k reads basis + k + rel: the run's values, and past a shorter run
        // whatever stands there (inside the plane's zero margin), weighed with 0.
        const int rel = quelle_k[g + l] - gr.basis;
        if (rel < 0 || rel > 15 || static_cast<std::size_t>(gr.basis) + breit + 16 > ebene) gr.eng = false;
        gr.wo[l] = rel;
      }
      gruppen.push_back(gr);
    }
  }

  // The row as floats, one plane per channel.
  [[gnu::target("avx2")]] void ebenen(const std::uint8_t* q) {
    std::size_t p = 0;
    if (kn == 1) {
      for (; p + 8 <= breite; p += 8) {
        std::uint64_t acht;
        std::memcpy(&acht, q + p, sizeof acht);
        _mm256_storeu_ps(werte.data() + p, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
                                               _mm_cvtsi64_si128(static_cast<long long>(acht)))));
      }
    } else {
      // Eight pixels of three channels from 24 bytes: two loads of 16, each shuffled
      // to its share of a channel's eight bytes.
      const __m128i b_vorn = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
      const __m128i b_hinten = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1);
      const __m128i g_vorn = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
      const __m128i g_hinten = _mm_setr_epi8(-1, -1, -1, -1, -1, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1);
      const __m128i r_vorn = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
      const __m128i r_hinten = _mm_setr_epi8(-1, -1, -1, -1, -1, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1);
      for (; p + 8 <= breite; p += 8) {
        const __m128i vorn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 3 * p));
        const __m128i hinten = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 3 * p + 8));
        const __m128i b = _mm_or_si128(_mm_shuffle_epi8(vorn, b_vorn), _mm_shuffle_epi8(hinten, b_hinten));
        const __m128i gr = _mm_or_si128(_mm_shuffle_epi8(vorn, g_vorn), _mm_shuffle_epi8(hinten, g_hinten));
        const __m128i r = _mm_or_si128(_mm_shuffle_epi8(vorn, r_vorn), _mm_shuffle_epi8(hinten, r_hinten));
        _mm256_storeu_ps(werte.data() + p, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b)));
        _mm256_storeu_ps(werte.data() + ebene + p, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(gr)));
        _mm256_storeu_ps(werte.data() + 2 * ebene + p, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(r)));
      }
    }
    for (; p < breite; ++p)
      for (int c = 0; c < kn; ++c)
        werte[static_cast<std::size_t>(c) * ebene + p] =
            static_cast<float>(q[p * static_cast<std::size_t>(kn) + static_cast<std::size_t>(c)]);
  }

  [[gnu::target("avx2")]] void zeile(const std::uint8_t* q) {
    ebenen(q);
    const __m256i sieben = _mm256_set1_epi32(7);
    for (std::size_t gi = 0; gi < gruppen.size(); ++gi) {
      const Gruppe& gr = gruppen[gi];
      const std::size_t g = 8 * gi;
      const __m256i wo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gr.wo));
      const __m256 oben = _mm256_castsi256_ps(_mm256_cmpgt_epi32(wo, sieben));
      for (int c = 0; c < kn; ++c) {
        const float* ebene_c = werte.data() + static_cast<std::size_t>(c) * ebene;
        __m256 a = _mm256_setzero_ps();
        for (std::size_t k = 0; k < breit; ++k) {
          __m256 w;
          if (gr.eng) {
            const float* ab = ebene_c + gr.basis + k;
            w = _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(ab), wo),
                                 _mm256_permutevar8x32_ps(_mm256_loadu_ps(ab + 8), wo), oben);
          } else {
            const auto* stellen = reinterpret_cast<const __m256i*>(quelle_k.data() + k * d8 + g);
            w = _mm256_i32gather_ps(ebene_c, _mm256_loadu_si256(stellen), 4);
          }
          const __m256 produkt = _mm256_mul_ps(w, _mm256_loadu_ps(gewicht.data() + k * d8 + g));
          a = k == 0 ? produkt : _mm256_add_ps(a, produkt);
        }
        _mm256_storeu_ps(z.data() + static_cast<std::size_t>(c) * d8 + g, a);
      }
    }
  }
  [[gnu::target("avx2")]] void summieren(float b, bool erste) {
    const __m256 bb = _mm256_set1_ps(b);
    for (std::size_t i = 0; i < z.size(); i += 8) {
      const __m256 produkt = _mm256_mul_ps(bb, _mm256_loadu_ps(z.data() + i));
      _mm256_storeu_ps(summe.data() + i, erste ? produkt : _mm256_add_ps(_mm256_loadu_ps(summe.data() + i), produkt));
    }
  }
  [[gnu::target("avx2")]] void schreiben(std::uint8_t* ziel) {
    // Rounded to the nearest, halves to even (as OpenCV), the packs saturating to
    // 0 .. 255; then the channels' bytes side by side again.
    for (std::size_t i = 0; i < summe.size(); i += 8) {
      const __m256i g = _mm256_cvtps_epi32(_mm256_loadu_ps(summe.data() + i));
      const __m128i h = _mm_packs_epi32(_mm256_castsi256_si128(g), _mm256_extracti128_si256(g, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes.data() + i), _mm_packus_epi16(h, h));
    }
    std::size_t d = 0;
    if (kn == 1) {
      std::memcpy(ziel, bytes.data(), ziele);
      return;
    }
    const __m128i v0 = _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
    const __m128i w0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i v1 = _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i w1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    for (; d + 8 <= ziele; d += 8) {
      std::uint64_t b, g, r;
      std::memcpy(&b, bytes.data() + d, 8);
      std::memcpy(&g, bytes.data() + d8 + d, 8);
      std::memcpy(&r, bytes.data() + 2 * d8 + d, 8);
      const __m128i bg = _mm_set_epi64x(static_cast<long long>(g), static_cast<long long>(b));
      const __m128i rr = _mm_cvtsi64_si128(static_cast<long long>(r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ziel + 3 * d),
                       _mm_or_si128(_mm_shuffle_epi8(bg, v0), _mm_shuffle_epi8(rr, w0)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(ziel + 3 * d + 16),
                       _mm_or_si128(_mm_shuffle_epi8(bg, v1), _mm_shuffle_epi8(rr, w1)));
    }
    for (; d < ziele; ++d)
      for (int c = 0; c < kn; ++c)
        ziel[d * static_cast<std::size_t>(kn) + static_cast<std::size_t>(c)] =
            bytes[static_cast<std::size_t>(c) * d8 + d];
  }
};

void einzeln_mit(const cv::Mat& ein, cv::Mat& aus, const Plan& p) {
  Einzeln weg{p.x, ein.channels()};
  zeilenweise(ein, aus, p.y, weg);
}

void acht_breit_mit(const cv::Mat& ein, cv::Mat& aus, const Plan& p) {
  AchtBreit weg(p.x, ein.channels(), static_cast<std::size_t>(ein.cols));
  zeilenweise(ein, aus, p.y, weg);
}

bool unterstuetzt(const cv::Mat& ein) { return ein.type() == CV_8UC1 || ein.type() == CV_8UC3; }

// A shrinking's tables and buffers, made once for its sizes.
struct Vorbereitung {
  cv::Size ein, aus;
  int typ;
  Plan plan;
  std::optional<AchtBreit> acht;
  std::optional<Einzeln> einzeln;
};

// The preparations of this thread's last shrinkings (a tick shrinks fields of one
// or two sizes over and over); nothing when OpenCV averages this one another way.
Vorbereitung* vorbereitung(const cv::Mat& ein, cv::Size aus) {
  thread_local std::vector<std::unique_ptr<Vorbereitung>> zuletzt;  // the newest first
  const int typ = ein.type();
  for (std::size_t i = 0; i < zuletzt.size(); ++i)
    if (zuletzt[i]->ein == ein.size() && zuletzt[i]->aus == aus && zuletzt[i]->typ == typ) {
      std::rotate(zuletzt.begin(), zuletzt.begin() + static_cast<std::ptrdiff_t>(i),
                  zuletzt.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return zuletzt.front().get();
    }
  auto plan = unterstuetzt(ein) ? planen(ein.size(), aus) : std::nullopt;
  if (!plan) return nullptr;
  auto v = std::make_unique<Vorbereitung>(Vorbereitung{ein.size(), aus, typ, std::move(*plan), {}, {}});
  if (wege::acht_breit_moeglich())
    v->acht.emplace(v->plan.x, ein.channels(), static_cast<std::size_t>(ein.cols));
  else
    v->einzeln.emplace(Einzeln{v->plan.x, ein.channels()});
  constexpr std::size_t BEHALTEN = 4;
  zuletzt.insert(zuletzt.begin(), std::move(v));
  if (zuletzt.size() > BEHALTEN) zuletzt.pop_back();
  return zuletzt.front().get();
}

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
  Vorbereitung* v = vorbereitung(ein, groesse);
  if (!v) {
    cv::resize(ein, aus, groesse, 0, 0, cv::INTER_AREA);
    return;
  }
  // Holds the source's pixels should aus be ein itself (its new size gives it new memory).
  const cv::Mat quelle = ein;
  aus.create(groesse, quelle.type());
  if (v->acht) zeilenweise(quelle, aus, v->plan.y, *v->acht);
  else zeilenweise(quelle, aus, v->plan.y, *v->einzeln);
}

}  // namespace qv::flaechenmittel
