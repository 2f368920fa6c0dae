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

// Sum of the mask runs over the row sums for every position of a ny x nx block
// starting at (x0, y0): aus[py][px] = sum over runs of row[px + bis] - row[px + von].
void maskensummen(const cv::Mat& zeilensummen, const std::vector<Vorlage::Lauf>& laeufe, int x0, int y0, int nx,
                  int ny, std::vector<std::int32_t>& aus) {
  aus.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0);
  for (const auto& l : laeufe) {
    for (int py = 0; py < ny; ++py) {
      const std::int32_t* zeile = zeilensummen.ptr<std::int32_t>(y0 + py + l.zeile) + x0;
      const std::int32_t* rechts = zeile + l.bis;
      const std::int32_t* links = zeile + l.von;
      std::int32_t* ziel = aus.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(nx);
      for (int px = 0; px < nx; ++px) ziel[px] += rechts[px] - links[px];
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
  cv::Mat summe, produkt;
  for (std::size_t c = 0; c < b.spektren_.size(); ++c) {
    cv::mulSpectrums(b.spektren_[c], (*vs)[c], c == 0 ? summe : produkt, 0, true);
    if (c > 0) summe += produkt;
  }
  cv::Mat zaehler;
  cv::dft(summe, zaehler, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT | cv::DFT_SCALE, fenster.y + ny);

  // Denominator: n * sum(I^2) - sum(I)^2 over the mask, per channel, exactly.
  thread_local std::vector<std::int32_t> quadrat;
  thread_local std::vector<std::vector<std::int32_t>> einfach;
  maskensummen(b.quadratsummen_, v.laeufe_, fenster.x, fenster.y, nx, ny, quadrat);
  einfach.resize(b.zeilensummen_.size());
  for (std::size_t c = 0; c < b.zeilensummen_.size(); ++c)
    maskensummen(b.zeilensummen_[c], v.laeufe_, fenster.x, fenster.y, nx, ny, einfach[c]);

  Treffer best{-std::numeric_limits<double>::infinity(), fenster.x, fenster.y};
  const auto n = v.pixel_;
  const double n_d = static_cast<double>(n);
  for (int py = 0; py < ny; ++py) {
    const float* z = zaehler.ptr<float>(fenster.y + py) + fenster.x;
    for (int px = 0; px < nx; ++px) {
      const std::size_t i = static_cast<std::size_t>(py) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(px);
      std::int64_t streuung = n * static_cast<std::int64_t>(quadrat[i]);
      for (const auto& e : einfach) streuung -= static_cast<std::int64_t>(e[i]) * e[i];
      const double score =
          streuung > 0 ? static_cast<double>(z[px]) / (v.norm_ * std::sqrt(static_cast<double>(streuung) / n_d)) : 0.0;
      if (score > best.score) best = {score, fenster.x + px, fenster.y + py};
    }
  }
  return best;
}

}  // namespace qv::maskenkorrelation
