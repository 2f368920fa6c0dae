#include "recognition/maskenkorrelation.hpp"

#include "recognition/fourier.hpp"
#include "recognition/hoechster_quotient.hpp"
#include "recognition/zielvarianten.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <tuple>
#include <utility>

#include <opencv2/core/hal/hal.hpp>

namespace qv::maskenkorrelation {

namespace {

// The transform of a side, kept per thread: made once instead of on every call
// (its tables cost as much as a small transform). zeilen: rows of the input (a
// forward transform) or of the output (an inverse one) that matter; the rest are
// zero or not needed.
cv::hal::DFT2D& transformation(int seite, int flags, int zeilen) {
  thread_local std::map<std::tuple<int, int, int>, cv::Ptr<cv::hal::DFT2D>> plaene;
  auto& t = plaene[{seite, flags, zeilen}];
  if (!t) t = cv::hal::DFT2D::create(seite, seite, CV_32F, 1, 1, flags | CV_HAL_DFT_IS_CONTINUOUS, zeilen);
  return *t;
}

// Spectra of the planes at a side (packed real spectra, as cv::dft gives them),
// each with a spare row of zeros after it: the product reads one float past the
// last row.
std::vector<cv::Mat> spektren_von(const std::vector<cv::Mat>& ebenen, int seite, int zeilen) {
  std::vector<cv::Mat> aus;
  aus.reserve(ebenen.size());
  for (const cv::Mat& e : ebenen) {
    cv::Mat gross = cv::Mat::zeros(seite, seite, CV_32F);
    e.copyTo(gross(cv::Rect(0, 0, e.cols, e.rows)));
    cv::Mat spektrum = cv::Mat::zeros(seite + 1, seite, CV_32F);
    transformation(seite, 0, zeilen).apply(gross.data, gross.step, spektrum.data, spektrum.step);
    aus.push_back(spektrum.rowRange(0, seite));
  }
  return aus;
}

using V8f = float __attribute__((vector_size(32)));

// For sides that are no power of two: the sum over the K channels of a[c] times
// conjugated b[c], both square packed real spectra (the layout cv::dft gives a real plane: the first column, and the last
// one for an even side, hold the real transforms of the columns packed along the
// column: a real first value, complex pairs, and a real last value for an even
// side; every row holds complex pairs from its second element).
template <int K>
[[gnu::always_inline]] inline void spektrenprodukt(const cv::Mat* a, const cv::Mat* b, cv::Mat& aus) {
  const int n = a[0].rows;
  aus.create(n, n, CV_32F);
  const auto wert = [](const cv::Mat& m, int y, int x) { return m.ptr<float>(y)[x]; };
  // The packed columns: a real first (and last) value, then complex pairs down the column.
  const bool gerade = n % 2 == 0;
  for (int x = 0; x < n; x += gerade ? std::max(1, n - 1) : n) {
    for (int y = 0; y < n; y += gerade ? std::max(1, n - 1) : n) {
      float s = 0.0f;
      for (int c = 0; c < K; ++c) s += wert(a[c], y, x) * wert(b[c], y, x);
      aus.ptr<float>(y)[x] = s;
    }
    for (int y = 1; y + 1 < n; y += 2) {
      float re = 0.0f, im = 0.0f;
      for (int c = 0; c < K; ++c) {
        const float ar = wert(a[c], y, x), ai = wert(a[c], y + 1, x);
        const float br = wert(b[c], y, x), bi = wert(b[c], y + 1, x);
        re += ar * br + ai * bi;
        im += ai * br - ar * bi;
      }
      aus.ptr<float>(y)[x] = re;
      aus.ptr<float>(y + 1)[x] = im;
    }
  }
  // The rows' complex pairs, four at a time: re = ar br + ai bi, im = ai br - ar bi
  // from (ar, ar) (br, -bi) + (ai, ai) (bi, br).
  const int ende = gerade ? n - 1 : n;  // after the last pair of a row
  for (int y = 0; y < n; ++y) {
    const float* ap[K];
    const float* bp[K];
    for (int c = 0; c < K; ++c) ap[c] = a[c].ptr<float>(y), bp[c] = b[c].ptr<float>(y);
    float* o = aus.ptr<float>(y);
    int x = 1;
    for (; x + 8 <= ende; x += 8) {
      V8f summe = {};
#pragma GCC unroll 3
      for (int c = 0; c < K; ++c) {
        V8f av, bv;
        std::memcpy(&av, ap[c] + x, sizeof av);
        std::memcpy(&bv, bp[c] + x, sizeof bv);
        const V8f reale = __builtin_shufflevector(av, av, 0, 0, 2, 2, 4, 4, 6, 6);
        const V8f imaginaere = __builtin_shufflevector(av, av, 1, 1, 3, 3, 5, 5, 7, 7);
        const V8f konjugiert = bv * V8f{1, -1, 1, -1, 1, -1, 1, -1};
        const V8f getauscht = __builtin_shufflevector(bv, bv, 1, 0, 3, 2, 5, 4, 7, 6);
        summe += reale * konjugiert + imaginaere * getauscht;
      }
      std::memcpy(o + x, &summe, sizeof summe);
    }
    for (; x + 1 < ende; x += 2) {
      float re = 0.0f, im = 0.0f;
      for (int c = 0; c < K; ++c) {
        const float ar = ap[c][x], ai = ap[c][x + 1], br = bp[c][x], bi = bp[c][x + 1];
        re += ar * br + ai * bi;
        im += ai * br - ar * bi;
      }
      o[x] = re;
      o[x + 1] = im;
    }
  }
}

QV_AVX2_UND_STANDARD void spektrenprodukt(const cv::Mat* a, const cv::Mat* b, int kanaele,
                                                                       cv::Mat& aus) {
  if (kanaele == 1) spektrenprodukt<1>(a, b, aus);
  else spektrenprodukt<3>(a, b, aus);
}

// Sums over the mask for every position of a ny x nx block, for P planes at once, in
// 32 bits (for a template with a run too long for the 16-bit sums below),
// the planes' row sums given at the block's corner: aus[p][py * stride + px] = sum
// over the runs of row[px + bis] - row[px + von]. The hot loop of a score: each
// position row is summed in registers, B vectors of eight columns per plane, and
// stored once. Unsigned, so that the sums of squares wrap instead of overflowing;
// they are exact while below 2^32 (see MAX_PIXEL).
using V8 = std::uint32_t __attribute__((vector_size(32)));

// The most mask pixels whose sum of one channel's values stays below 2^16.
constexpr std::int64_t WENIG_PIXEL = 0xFFFF / 255;

template <int P, int B>
[[gnu::always_inline]] inline void block(const std::uint32_t* const* ebenen, std::size_t schritt,
                                         const Vorlage::Lauf* laeufe, std::size_t anzahl, int py, int px,
                                         std::uint32_t* const* aus, std::size_t ziel) {
  V8 summe[P][B] = {};
  for (std::size_t k = 0; k < anzahl; ++k) {
    const auto& l = laeufe[k];
    const std::size_t zeile = static_cast<std::size_t>(py + l.zeile) * schritt + static_cast<std::size_t>(px);
#pragma GCC unroll 4
    for (int e = 0; e < P; ++e) {
      const std::uint32_t* r = ebenen[e] + zeile + l.bis;
      const std::uint32_t* s = ebenen[e] + zeile + l.von;
#pragma GCC unroll 8
      for (int b = 0; b < B; ++b) {
        V8 rechts, links;
        std::memcpy(&rechts, r + 8 * b, sizeof(V8));
        std::memcpy(&links, s + 8 * b, sizeof(V8));
        summe[e][b] += rechts - links;
      }
    }
  }
#pragma GCC unroll 4
  for (int e = 0; e < P; ++e)
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b) std::memcpy(aus[e] + ziel + 8 * b, &summe[e][b], sizeof(V8));
}

// aus[p] holds ny rows of the stride, nx rounded up to eight; the row sums must be
// readable that far past the block.
template <int P>
[[gnu::always_inline]] inline void maskensummen(const std::uint32_t* const* ebenen, std::size_t schritt,
                                                const Vorlage::Lauf* laeufe, std::size_t anzahl, int nx, int ny,
                                                std::uint32_t* const* aus, std::size_t stride) {
  constexpr int BREIT = 8 / P;  // vectors per plane in one block: eight accumulators
  const int vektoren = (nx + 7) / 8;
  for (int py = 0; py < ny; ++py) {
    const std::size_t ziel = static_cast<std::size_t>(py) * stride;
    int v = 0;
    for (; v + BREIT <= vektoren; v += BREIT) block<P, BREIT>(ebenen, schritt, laeufe, anzahl, py, 8 * v, aus, ziel + 8 * v);
    switch (vektoren - v) {
      case 0: break;
      case 1: block<P, 1>(ebenen, schritt, laeufe, anzahl, py, 8 * v, aus, ziel + 8 * v); break;
      case 2: block<P, 2>(ebenen, schritt, laeufe, anzahl, py, 8 * v, aus, ziel + 8 * v); break;
      default: block<P, 3>(ebenen, schritt, laeufe, anzahl, py, 8 * v, aus, ziel + 8 * v); break;
    }
  }
}

// The sums of the values in 16 bits, sixteen columns a vector: over a piece of runs
// with at most WENIG_PIXEL mask pixels they stay below 2^16, so the row sums kept
// modulo 2^16 give them exactly (wrapping on the way). Each piece's sums are widened
// and added to the stored ones; the sums of the squares run as above. K channels, B
// groups of sixteen columns; aus[0] gets the sums of squares, aus[1 + c] the sums of
// channel c. stuecke: the end (run index) of every piece.
using V16 = std::uint16_t __attribute__((vector_size(32)));
using V8h = std::uint16_t __attribute__((vector_size(16)));

template <int K, int B>
[[gnu::always_inline]] inline void block16(const std::uint32_t* quadrate, const std::uint16_t* const* werte,
                                           std::size_t schritt, const Vorlage::Lauf* laeufe,
                                           const std::uint32_t* stuecke, std::size_t anzahl_stuecke, int py, int px,
                                           std::uint32_t* const* aus, std::size_t ziel) {
  V8 q[2 * B] = {};
  std::size_t k = 0;
  for (std::size_t stueck = 0; stueck < anzahl_stuecke; ++stueck) {
    V16 w[K][B] = {};
    for (; k < stuecke[stueck]; ++k) {
      const auto& l = laeufe[k];
      const std::size_t zeile = static_cast<std::size_t>(py + l.zeile) * schritt + static_cast<std::size_t>(px);
#pragma GCC unroll 6
      for (int b = 0; b < 2 * B; ++b) {
        V8 rechts, links;
        std::memcpy(&rechts, quadrate + zeile + l.bis + 8 * b, sizeof(V8));
        std::memcpy(&links, quadrate + zeile + l.von + 8 * b, sizeof(V8));
        q[b] += rechts - links;
      }
#pragma GCC unroll 3
      for (int c = 0; c < K; ++c)
#pragma GCC unroll 3
        for (int b = 0; b < B; ++b) {
          V16 rechts, links;
          std::memcpy(&rechts, werte[c] + zeile + l.bis + 16 * b, sizeof(V16));
          std::memcpy(&links, werte[c] + zeile + l.von + 16 * b, sizeof(V16));
          w[c][b] += rechts - links;
        }
    }
#pragma GCC unroll 3
    for (int c = 0; c < K; ++c)
#pragma GCC unroll 3
      for (int b = 0; b < B; ++b) {
        const V8h unten = __builtin_shufflevector(w[c][b], w[c][b], 0, 1, 2, 3, 4, 5, 6, 7);
        const V8h oben = __builtin_shufflevector(w[c][b], w[c][b], 8, 9, 10, 11, 12, 13, 14, 15);
        V8 u = __builtin_convertvector(unten, V8), o = __builtin_convertvector(oben, V8);
        std::uint32_t* ort = aus[1 + c] + ziel + 16 * b;
        if (stueck > 0) {
          V8 u_alt, o_alt;
          std::memcpy(&u_alt, ort, sizeof(V8));
          std::memcpy(&o_alt, ort + 8, sizeof(V8));
          u += u_alt;
          o += o_alt;
        }
        std::memcpy(ort, &u, sizeof(V8));
        std::memcpy(ort + 8, &o, sizeof(V8));
      }
  }
#pragma GCC unroll 6
  for (int b = 0; b < 2 * B; ++b) std::memcpy(aus[0] + ziel + 8 * b, &q[b], sizeof(V8));
}

// aus holds ny rows of the stride, nx rounded up to sixteen.
template <int K>
[[gnu::always_inline]] inline void summen16(const std::uint32_t* quadrate, const std::uint16_t* const* werte,
                                            std::size_t schritt, const Vorlage::Lauf* laeufe,
                                            const std::uint32_t* stuecke, std::size_t anzahl_stuecke, int nx, int ny,
                                            std::uint32_t* const* aus, std::size_t stride) {
  constexpr int BREIT = K == 1 ? 3 : 2;  // groups in one block: at most twelve accumulators
  const int gruppen = (nx + 15) / 16;
  for (int py = 0; py < ny; ++py) {
    const std::size_t ziel = static_cast<std::size_t>(py) * stride;
    int g = 0;
    for (; g + BREIT <= gruppen; g += BREIT)
      block16<K, BREIT>(quadrate, werte, schritt, laeufe, stuecke, anzahl_stuecke, py, 16 * g, aus, ziel + 16 * g);
    if (gruppen - g == 2)
      block16<K, 2>(quadrate, werte, schritt, laeufe, stuecke, anzahl_stuecke, py, 16 * g, aus, ziel + 16 * g);
    else if (gruppen - g == 1)
      block16<K, 1>(quadrate, werte, schritt, laeufe, stuecke, anzahl_stuecke, py, 16 * g, aus, ziel + 16 * g);
  }
}

QV_AVX2_UND_STANDARD void summen_grau16(
    const std::uint32_t* quadrate, const std::uint16_t* const* werte, std::size_t schritt, const Vorlage::Lauf* laeufe,
    const std::uint32_t* stuecke, std::size_t anzahl_stuecke, int nx, int ny, std::uint32_t* const* aus,
    std::size_t stride) {
  summen16<1>(quadrate, werte, schritt, laeufe, stuecke, anzahl_stuecke, nx, ny, aus, stride);
}

QV_AVX2_UND_STANDARD void summen_farbe16(
    const std::uint32_t* quadrate, const std::uint16_t* const* werte, std::size_t schritt, const Vorlage::Lauf* laeufe,
    const std::uint32_t* stuecke, std::size_t anzahl_stuecke, int nx, int ny, std::uint32_t* const* aus,
    std::size_t stride) {
  summen16<3>(quadrate, werte, schritt, laeufe, stuecke, anzahl_stuecke, nx, ny, aus, stride);
}

QV_AVX2_UND_STANDARD void summen_grau(const std::uint32_t* const* ebenen,
                                                                   std::size_t schritt, const Vorlage::Lauf* laeufe,
                                                                   std::size_t anzahl, int nx, int ny,
                                                                   std::uint32_t* const* aus, std::size_t stride) {
  maskensummen<2>(ebenen, schritt, laeufe, anzahl, nx, ny, aus, stride);
}

QV_AVX2_UND_STANDARD void summen_farbe(const std::uint32_t* const* ebenen,
                                                                    std::size_t schritt, const Vorlage::Lauf* laeufe,
                                                                    std::size_t anzahl, int nx, int ny,
                                                                    std::uint32_t* const* aus, std::size_t stride) {
  maskensummen<4>(ebenen, schritt, laeufe, anzahl, nx, ny, aus, stride);
}

}  // namespace

Vorlage::Vorlage(const cv::Mat& bild, const cv::Mat& maske, int seite) : breite_(bild.cols), hoehe_(bild.rows) {
  CV_Assert(bild.depth() == CV_8U && (bild.channels() == 1 || bild.channels() == 3));
  CV_Assert(maske.type() == CV_8UC1 && maske.size() == bild.size());
  for (int y = 0; y < hoehe_; ++y) {
    const uchar* m = maske.ptr<uchar>(y);
    for (int x = 0; x < breite_;) {
      if (!m[x]) {
        ++x;
        continue;
      }
      const int von = x;
      while (x < breite_ && m[x]) ++x;
      laeufe_.push_back({y, von, x});
      pixel_ += x - von;
    }
  }
  CV_Assert(pixel_ <= MAX_PIXEL);
  std::int64_t im_stueck = 0;
  for (std::size_t k = 0; k < laeufe_.size(); ++k) {
    const int laenge = laeufe_[k].bis - laeufe_[k].von;
    if (laenge > WENIG_PIXEL) {
      stuecke_.clear();
      break;
    }
    if (im_stueck + laenge > WENIG_PIXEL) {
      stuecke_.push_back(static_cast<std::uint32_t>(k));
      im_stueck = 0;
    }
    im_stueck += laenge;
    if (k + 1 == laeufe_.size()) stuecke_.push_back(static_cast<std::uint32_t>(k + 1));
  }
  std::vector<cv::Mat> kanaele;
  cv::split(bild, kanaele);
  double quadrate = 0.0;
  for (const cv::Mat& k : kanaele) {
    const double mittel = pixel_ > 0 ? cv::mean(k, maske)[0] : 0.0;
    cv::Mat ebene = cv::Mat::zeros(hoehe_, breite_, CV_32F);
    for (const auto& l : laeufe_) {
      const uchar* ein = k.ptr<uchar>(l.zeile);
      float* aus = ebene.ptr<float>(l.zeile);
      for (int x = l.von; x < l.bis; ++x) {
        const double d = ein[x] - mittel;
        aus[x] = static_cast<float>(d);
        quadrate += d * d;
      }
    }
    ebenen_.push_back(std::move(ebene));
  }
  norm_ = std::sqrt(quadrate);
  if (seite >= breite_ && seite >= hoehe_) {
    seite_ = seite;
    spektren_ = spektren_von(ebenen_, seite, hoehe_);
  }
}

// Blocks of memory kept per thread for the next image. A tick prepares a fine and a
// coarse image for each of up to sixteen fields, the fine one about half a
// megabyte, on as many threads; memory that the allocator gives back to the system
// when they are dropped costs a page fault per page when it is touched again. Each
// thread keeps the two largest blocks it was given back.
struct Vorrat {
  std::array<Bild::Block, 2> bloecke{};
  ~Vorrat() {
    for (const auto& b : bloecke) std::free(b.daten);
  }

  Bild::Block nehmen(std::size_t groesse) {
    Bild::Block* passend = nullptr;
    for (auto& b : bloecke)
      if (b.daten && b.groesse >= groesse && (!passend || b.groesse < passend->groesse)) passend = &b;
    if (passend) return std::exchange(*passend, {});
    const std::size_t gerundet = (groesse + 63) / 64 * 64;
    void* daten = std::aligned_alloc(64, gerundet);
    if (!daten) throw std::bad_alloc();
    return {daten, gerundet};
  }

  void zurueck(Bild::Block b) {
    if (!b.daten) return;
    Bild::Block* kleinster = &bloecke[0];
    for (auto& k : bloecke)
      if (!k.daten || (kleinster->daten && k.groesse < kleinster->groesse)) kleinster = &k;
    if (kleinster->daten && kleinster->groesse >= b.groesse) {
      std::free(b.daten);
      return;
    }
    std::free(kleinster->daten);
    *kleinster = b;
  }
};

namespace {
thread_local Vorrat vorrat;
}  // namespace

Bild::Bild(const cv::Mat& bild, int seite)
    : breite_(bild.cols), hoehe_(bild.rows), kanaele_(bild.channels()), schritt_(static_cast<std::size_t>(breite_) + 1 + RAND) {
  CV_Assert(bild.depth() == CV_8U && (kanaele_ == 1 || kanaele_ == 3));
  seite_ = (seite >= breite_ && seite >= hoehe_) ? seite : cv::getOptimalDFTSize(std::max(breite_, hoehe_));
  const std::size_t ebene = static_cast<std::size_t>(hoehe_) * schritt_;
  const std::size_t k = static_cast<std::size_t>(kanaele_);
  const std::size_t summen_bytes = ebene * (1 + k) * sizeof(std::uint32_t);
  const std::size_t summen16_bytes = ebene * k * sizeof(std::uint16_t);
  const std::size_t spektren_ab = (summen_bytes + summen16_bytes + 63) / 64 * 64;
  const std::size_t je_spektrum = static_cast<std::size_t>(seite_ + 1) * static_cast<std::size_t>(seite_) * sizeof(float);
  speicher_ = vorrat.nehmen(spektren_ab + k * je_spektrum);
  auto* const basis = static_cast<unsigned char*>(speicher_.daten);

  // Row sums: the squares summed over the channels, the values per channel; zero
  // left of the first column and on the margin past the last.
  auto* const summen = reinterpret_cast<std::uint32_t*>(basis);
  for (int y = 0; y < hoehe_; ++y) {
    const uchar* ein = bild.ptr<uchar>(y);
    std::uint32_t* q = summen + static_cast<std::size_t>(y) * schritt_;
    for (std::size_t c = 0; c < k; ++c) {
      std::uint32_t* s = q + ebene * (1 + c);
      std::uint32_t a = 0, b = 0;
      s[0] = 0;
      for (int x = 0; x < breite_; ++x) {
        const std::uint32_t wert = ein[static_cast<std::size_t>(x) * k + c];
        a += wert;
        b += wert * wert;
        s[x + 1] = a;
        q[x + 1] = c == 0 ? b : q[x + 1] + b;
      }
      std::fill(s + breite_ + 1, s + schritt_, 0u);
    }
    q[0] = 0;
    std::fill(q + breite_ + 1, q + schritt_, 0u);
  }
  summen_ = summen;
  auto* const summen16 = reinterpret_cast<std::uint16_t*>(basis + summen_bytes);
  for (std::size_t i = 0; i < ebene * k; ++i) summen16[i] = static_cast<std::uint16_t>(summen[ebene + i]);
  summen16_ = summen16;

  // Spectra of the channels, each zero-padded to the side, with a spare row of zeros
  // after it (see spektren_von).
  thread_local cv::Mat ebene_f;
  ebene_f.create(seite_, seite_, CV_32F);
  ebene_f.setTo(0);
  for (std::size_t c = 0; c < k; ++c) {
    for (int y = 0; y < hoehe_; ++y) {
      const uchar* ein = bild.ptr<uchar>(y);
      float* aus = ebene_f.ptr<float>(y);
      for (int x = 0; x < breite_; ++x) aus[x] = ein[static_cast<std::size_t>(x) * k + c];
    }
    cv::Mat spektrum(seite_ + 1, seite_, CV_32F, basis + spektren_ab + c * je_spektrum);
    transformation(seite_, 0, hoehe_).apply(ebene_f.data, ebene_f.step, spektrum.data, spektrum.step);
    spektrum.row(seite_).setTo(0);
    spektren_.push_back(spektrum.rowRange(0, seite_));
  }
}

Bild::~Bild() { vorrat.zurueck(speicher_); }

Bild::Bild(Bild&& anderes) noexcept
    : breite_(anderes.breite_),
      hoehe_(anderes.hoehe_),
      kanaele_(anderes.kanaele_),
      schritt_(anderes.schritt_),
      summen_(anderes.summen_),
      summen16_(anderes.summen16_),
      seite_(anderes.seite_),
      spektren_(std::move(anderes.spektren_)),
      speicher_(std::exchange(anderes.speicher_, {})) {}

Treffer bewerten(const Vorlage& v, const Bild& b, const cv::Rect& fenster_roh) {
  const cv::Rect fenster = fenster_roh & cv::Rect(0, 0, b.breite(), b.hoehe());
  if (v.kanaele() != b.kanaele() || v.breite() > fenster.width || v.hoehe() > fenster.height) return {};
  const int nx = fenster.width - v.breite() + 1, ny = fenster.height - v.hoehe() + 1;
  if (v.pixel_ == 0 || v.norm_ <= 0.0) return {0.0, fenster.x, fenster.y};

  // Numerator: correlation of the mean-free template with the image. The mean-free
  // planes sum to zero inside the mask, so the image's own mean drops out.
  const std::vector<cv::Mat>* vs = &v.spektren_;
  std::vector<cv::Mat> eigene;
  if (v.seite_ != b.seite_) {
    eigene = spektren_von(v.ebenen_, b.seite_, v.hoehe());
    vs = &eigene;
  }
  // Only the rows the window needs come back. One row more than the side, so that
  // the best quotient may read a few floats past the last row.
  thread_local cv::Mat zaehler_puffer;
  zaehler_puffer.create(b.seite_ + 1, b.seite_, CV_32F);
  cv::Mat zaehler = zaehler_puffer.rowRange(0, b.seite_);
  if (fourier::passende_seite(b.seite_)) {
    thread_local fourier::Produkt summe;
    fourier::produkt(b.spektren_.data(), vs->data(), b.kanaele_, summe);
    fourier::rueckwaerts(summe, fenster.y, fenster.y + ny, zaehler);
  } else {
    // Other sides go through OpenCV's inverse, whose rows come rounded up to eights
    // so that few transforms are kept; more rows change none of the needed ones.
    thread_local cv::Mat summe;
    spektrenprodukt(b.spektren_.data(), vs->data(), b.kanaele_, summe);
    const int zeilen = std::min(b.seite_, (fenster.y + ny + 7) / 8 * 8);
    transformation(b.seite_, CV_HAL_DFT_INVERSE | CV_HAL_DFT_REAL_OUTPUT | CV_HAL_DFT_SCALE, zeilen)
        .apply(summe.data, summe.step, zaehler.data, zaehler.step);
  }

  // Denominator: n * sum(I^2) - sum(I)^2 over the mask, per channel. Every sum is
  // an integer below 2^53, so the doubles hold it exactly and a flat part gives 0.
  const bool in16 = !v.stuecke_.empty();
  const std::size_t stride = static_cast<std::size_t>(in16 ? (nx + 15) / 16 * 16 : (nx + 7) / 8 * 8);
  const std::size_t ebenen = static_cast<std::size_t>(1 + b.kanaele_);
  thread_local std::vector<std::uint32_t> puffer;
  puffer.resize(stride * static_cast<std::size_t>(ny) * ebenen);
  std::array<const std::uint32_t*, 4> ein{};
  std::array<const std::uint16_t*, 3> ein16{};
  std::array<std::uint32_t*, 4> aus{};
  const std::size_t ebene = static_cast<std::size_t>(b.hoehe_) * b.schritt_;
  const std::size_t ecke = static_cast<std::size_t>(fenster.y) * b.schritt_ + static_cast<std::size_t>(fenster.x);
  for (std::size_t e = 0; e < ebenen; ++e) {
    ein[e] = b.summen_ + e * ebene + ecke;
    aus[e] = puffer.data() + e * stride * static_cast<std::size_t>(ny);
    if (e > 0) ein16[e - 1] = b.summen16_ + (e - 1) * ebene + ecke;
  }
  if (in16)
    (ebenen == 2 ? summen_grau16 : summen_farbe16)(ein[0], ein16.data(), b.schritt_, v.laeufe_.data(),
                                                   v.stuecke_.data(), v.stuecke_.size(), nx, ny, aus.data(), stride);
  else if (ebenen == 2)
    summen_grau(ein.data(), b.schritt_, v.laeufe_.data(), v.laeufe_.size(), nx, ny, aus.data(), stride);
  else
    summen_farbe(ein.data(), b.schritt_, v.laeufe_.data(), v.laeufe_.size(), nx, ny, aus.data(), stride);

  // score = z / (norm * sqrt(streuung / n)); compared without the constant factor.
  const std::array<const std::uint32_t*, 4> summen{aus[0], aus[1], aus[2], aus[3]};
  const Hoechstwert h = hoechster_quotient(zaehler.ptr<float>(fenster.y) + fenster.x, zaehler.step1(), summen.data(),
                                           static_cast<int>(ebenen), static_cast<double>(v.pixel_), nx, ny, stride);
  return {h.wert * std::sqrt(static_cast<double>(v.pixel_)) / v.norm_, fenster.x + h.px, fenster.y + h.py};
}

}  // namespace qv::maskenkorrelation
