// The inverse transform of a channel sum of spectral products agrees with OpenCV's
// own multiplication and inverse transform, for every side the matcher uses and a
// few rows at either edge.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "recognition/fourier.hpp"

namespace qv {
namespace {

// A packed real spectrum of a random plane of h filled rows, with the spare row of
// zeros the product may read.
cv::Mat spektrum(int seite, int h, cv::RNG& rng) {
  cv::Mat ebene = cv::Mat::zeros(seite, seite, CV_32F);
  rng.fill(ebene.rowRange(0, h), cv::RNG::UNIFORM, -128.0, 128.0);
  cv::Mat mit_rand = cv::Mat::zeros(seite + 1, seite, CV_32F);
  cv::Mat s = mit_rand.rowRange(0, seite);
  cv::dft(ebene, s);
  return s;
}

TEST(Fourier, RueckwaertsGleichtOpenCvs) {
  struct Fall {
    int seite, kanaele, von, bis;
  };
  const Fall faelle[] = {{16, 1, 0, 16}, {32, 3, 5, 6},   {64, 1, 0, 31},  {64, 3, 33, 64},
                         {128, 3, 0, 128}, {128, 1, 90, 97}, {256, 1, 0, 40}, {256, 3, 200, 256}};
  cv::RNG rng(11);
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "Seite " << f.seite << ", " << f.kanaele << " Kanaele, Zeilen " << f.von << ".."
                                    << f.bis);
    std::vector<cv::Mat> a, b;
    cv::Mat summe = cv::Mat::zeros(f.seite, f.seite, CV_32F);
    for (int c = 0; c < f.kanaele; ++c) {
      a.push_back(spektrum(f.seite, f.seite, rng));
      b.push_back(spektrum(f.seite, f.seite / 2, rng));
      cv::Mat p;
      cv::mulSpectrums(a.back(), b.back(), p, 0, true);
      summe += p;
    }
    cv::Mat soll;
    cv::dft(summe, soll, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);

    fourier::Produkt p;
    fourier::produkt(a.data(), b.data(), f.kanaele, p);
    cv::Mat ist(f.seite, f.seite, CV_32F, cv::Scalar(0));
    fourier::rueckwaerts(p, f.von, f.bis, ist);
    double groesste = 0;
    cv::minMaxLoc(cv::abs(soll), nullptr, &groesste);
    const cv::Rect zeilen(0, f.von, f.seite, f.bis - f.von);
    EXPECT_LE(cv::norm(ist(zeilen), soll(zeilen), cv::NORM_INF), 1e-5 * groesste);
  }
}

TEST(Fourier, SeitenSindZweierpotenzenAbSechzehn) {
  for (const int s : {16, 32, 64, 128, 256, 1024}) EXPECT_TRUE(fourier::passende_seite(s)) << s;
  for (const int s : {0, 1, 8, 15, 24, 100, 160}) EXPECT_FALSE(fourier::passende_seite(s)) << s;
}

}  // namespace
}  // namespace qv
