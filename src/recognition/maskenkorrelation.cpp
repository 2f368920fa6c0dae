#include "recognition/maskenkorrelation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::maskenkorrelation {

namespace {

std::vector<cv::Mat> spektren_von(const std::vector<cv::Mat>& ebenen, int seite, int zeilen) {
  std::vector<cv::Mat> aus;
  aus.reserve(ebenen.size());
  for (const cv::Mat& e : ebenen) {
    cv::Mat gross = cv::Mat::zeros(seite, seite, CV_32F);
    e.copyTo(gross(cv::Rect(0, 0, e.cols, e.rows)));
    cv::Mat spektrum;
    cv::dft(gross, spektrum, 0, zeilen);
    aus.push_back(std::move(spektrum));
  }
  return aus;
}

// Sums of two planes over the mask for every position of a ny x nx block, the
// planes' row sums given at the block's corner: aus[py * nx + px] += row[px + bis] -
// row[px + von] over the runs. The hot loop of a score; built for AVX2 as well.
__attribute__((target_clones("avx2", "default"))) void maskensummen(
    const std::int32_t* __restrict a, const std::int32_t* __restrict b, std::size_t schritt,
    const Vorlage::Lauf* laeufe, std::size_t anzahl, int nx, int ny, std::int32_t* __restrict aus_a,
    std::int32_t* __restrict aus_b) {
  const std::size_t feld = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  std::fill(aus_a, aus_a + feld, 0);
  std::fill(aus_b, aus_b + feld, 0);
  for (std::size_t k = 0; k < anzahl; ++k) {
    const auto& l = laeufe[k];
    for (int py = 0; py < ny; ++py) {
      const std::size_t zeile = static_cast<std::size_t>(py + l.zeile) * schritt;
      const std::int32_t* __restrict ar = a + zeile + l.bis;
      const std::int32_t* __restrict al = a + zeile + l.von;
      const std::int32_t* __restrict br = b + zeile + l.bis;
      const std::int32_t* __restrict bl = b + zeile + l.von;
      const std::size_t o = static_cast<std::size_t>(py) * static_cast<std::size_t>(nx);
      std::int32_t* __restrict za = aus_a + o;
      std::int32_t* __restrict zb = aus_b + o;
      for (int px = 0; px < nx; ++px) {
        za[px] += ar[px] - al[px];
        zb[px] += br[px] - bl[px];
      }
    }
  }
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

Bild::Bild(const cv::Mat& bild, int seite) : breite_(bild.cols), hoehe_(bild.rows) {
  CV_Assert(bild.depth() == CV_8U && (bild.channels() == 1 || bild.channels() == 3));
  std::vector<cv::Mat> kanaele;
  cv::split(bild, kanaele);
  quadratsummen_ = cv::Mat::zeros(hoehe_, breite_ + 1, CV_32S);
  for (const cv::Mat& k : kanaele) {
    cv::Mat summen(hoehe_, breite_ + 1, CV_32S);
    for (int y = 0; y < hoehe_; ++y) {
      const uchar* ein = k.ptr<uchar>(y);
      auto* s = summen.ptr<std::int32_t>(y);
      auto* q = quadratsummen_.ptr<std::int32_t>(y);
      std::int32_t a = 0, b = 0;
      s[0] = 0;
      for (int x = 0; x < breite_; ++x) {
        a += ein[x];
        b += ein[x] * ein[x];
        s[x + 1] = a;
        q[x + 1] += b;
      }
    }
    zeilensummen_.push_back(std::move(summen));
  }
  seite_ = (seite >= breite_ && seite >= hoehe_) ? seite : cv::getOptimalDFTSize(std::max(breite_, hoehe_));
  std::vector<cv::Mat> ebenen;
  for (const cv::Mat& k : kanaele) {
    cv::Mat f;
    k.convertTo(f, CV_32F);
    ebenen.push_back(std::move(f));
  }
  spektren_ = spektren_von(ebenen, seite_, hoehe_);
}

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
  thread_local cv::Mat summe, produkt, zaehler;
  for (std::size_t c = 0; c < b.spektren_.size(); ++c) {
    cv::mulSpectrums(b.spektren_[c], (*vs)[c], c == 0 ? summe : produkt, 0, true);
    if (c > 0) summe += produkt;
  }
  cv::dft(summe, zaehler, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT | cv::DFT_SCALE, fenster.y + ny);

  // Denominator: n * sum(I^2) - sum(I)^2 over the mask, per channel. Every sum is
  // an integer below 2^53, so the doubles hold it exactly and a flat part gives 0.
  const std::size_t feld = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  thread_local std::vector<std::int32_t> puffer_a, puffer_b;
  thread_local std::vector<double> streuung;
  puffer_a.resize(feld);
  puffer_b.resize(feld);
  streuung.assign(feld, 0.0);
  const double n = static_cast<double>(v.pixel_);
  const auto summieren = [&](const cv::Mat& x, const cv::Mat& y) {
    maskensummen(x.ptr<std::int32_t>(fenster.y) + fenster.x, y.ptr<std::int32_t>(fenster.y) + fenster.x, x.step1(),
                 v.laeufe_.data(), v.laeufe_.size(), nx, ny, puffer_a.data(), puffer_b.data());
  };
  const auto abziehen = [&](const std::vector<std::int32_t>& p) {
    for (std::size_t i = 0; i < feld; ++i) streuung[i] -= static_cast<double>(p[i]) * p[i];
  };
  const auto& ebenen = b.zeilensummen_;
  summieren(b.quadratsummen_, ebenen[0]);
  for (std::size_t i = 0; i < feld; ++i) streuung[i] = n * puffer_a[i];
  abziehen(puffer_b);
  for (std::size_t c = 1; c < ebenen.size(); c += 2) {
    summieren(ebenen[c], c + 1 < ebenen.size() ? ebenen[c + 1] : ebenen[c]);
    abziehen(puffer_a);
    if (c + 1 < ebenen.size()) abziehen(puffer_b);
  }

  // score = z / (norm * sqrt(streuung / n)); compared without the constant factor.
  Treffer best{-std::numeric_limits<double>::infinity(), fenster.x, fenster.y};
  double best_roh = -std::numeric_limits<double>::infinity();
  for (int py = 0; py < ny; ++py) {
    const float* z = zaehler.ptr<float>(fenster.y + py) + fenster.x;
    const double* st = streuung.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(nx);
    for (int px = 0; px < nx; ++px) {
      const double roh = st[px] > 0.0 ? z[px] / std::sqrt(st[px]) : 0.0;
      if (roh > best_roh) {
        best_roh = roh;
        best.x = fenster.x + px;
        best.y = fenster.y + py;
      }
    }
  }
  best.score = best_roh * std::sqrt(n) / v.norm_;
  return best;
}

}  // namespace qv::maskenkorrelation
