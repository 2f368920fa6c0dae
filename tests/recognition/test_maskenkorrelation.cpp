// The masked correlation against a plain double-precision computation of the same
// formula: grey and colour, odd and even transform sides, random masks and windows.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "recognition/maskenkorrelation.hpp"

namespace qv {
namespace {
namespace mk = maskenkorrelation;

// Normalised correlation of template and image under the mask, summed over the channels,
// at every position of the window; 0 where the image part doesn't vary.
cv::Mat von_hand(const cv::Mat& bild, const cv::Mat& vorlage, const cv::Mat& maske, const cv::Rect& fenster) {
  const int kan = bild.channels(), th = vorlage.rows, tw = vorlage.cols;
  cv::Mat ergebnis(fenster.height - th + 1, fenster.width - tw + 1, CV_64F);
  for (int py = 0; py < ergebnis.rows; ++py)
    for (int px = 0; px < ergebnis.cols; ++px) {
      double z = 0, vt = 0, vi = 0;
      for (int c = 0; c < kan; ++c) {
        double st = 0, si = 0, n = 0;
        const auto t = [&](int y, int x) { return double(vorlage.ptr<uchar>(y)[x * kan + c]); };
        const auto b = [&](int y, int x) { return double(bild.ptr<uchar>(fenster.y + py + y)[(fenster.x + px + x) * kan + c]); };
        for (int y = 0; y < th; ++y)
          for (int x = 0; x < tw; ++x)
            if (maske.at<uchar>(y, x)) st += t(y, x), si += b(y, x), ++n;
        st /= n;
        si /= n;
        for (int y = 0; y < th; ++y)
          for (int x = 0; x < tw; ++x)
            if (maske.at<uchar>(y, x)) {
              const double dt = t(y, x) - st, di = b(y, x) - si;
              z += dt * di, vt += dt * dt, vi += di * di;
            }
      }
      ergebnis.at<double>(py, px) = vi > 0 ? z / std::sqrt(vt * vi) : 0;
    }
  return ergebnis;
}

// The best score and place of the correlation against the computation by hand.
void wie_von_hand(const cv::Mat& bild, const cv::Mat& vorlage, const cv::Mat& maske, const cv::Rect& fenster,
                  int seite) {
  const auto treffer = mk::bewerten(mk::Vorlage(vorlage, maske, seite), mk::Bild(bild, seite), fenster);
  const cv::Mat soll = von_hand(bild, vorlage, maske, fenster);
  double bester = 0;
  cv::minMaxLoc(soll, nullptr, &bester);
  SCOPED_TRACE(testing::Message() << bild.cols << "x" << bild.rows << "x" << bild.channels() << ", Vorlage "
                                  << vorlage.cols << "x" << vorlage.rows << " (" << cv::countNonZero(maske)
                                  << " Pixel), Seite " << seite);
  EXPECT_NEAR(treffer.score, bester, 1e-3);
  EXPECT_NEAR(soll.at<double>(treffer.y - fenster.y, treffer.x - fenster.x), bester, 1e-3);
}

TEST(Maskenkorrelation, GleichDerRechnungVonHand) {
  cv::RNG rng(7);
  // The last cases are larger: templates with more mask pixels than one 16-bit sum
  // holds, and windows more than three vectors of sixteen wide; every third of them
  // bright, so that a piece of runs a few pixels over the 16-bit limit would overflow.
  for (int fall = 0; fall < 150; ++fall) {
    const bool gross = fall >= 120;
    const int kan = fall % 2 ? 3 : 1;
    const int w = rng.uniform(gross ? 40 : 8, gross ? 90 : 50), h = rng.uniform(gross ? 30 : 8, 50);
    cv::Mat bild(h, w, CV_8UC(kan));
    rng.fill(bild, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(bild, bild, {5, 5}, 1.5);
    if (gross && fall % 3 == 0) bild = cv::Scalar::all(255) - bild / 16;
    const int tmax = gross ? 30 : 20;
    const int tmin = gross ? 20 : 2;
    const int tw = rng.uniform(tmin, std::min(w, tmax) + 1), th = rng.uniform(tmin, std::min(h, tmax) + 1);
    const int tx = rng.uniform(0, w - tw + 1), ty = rng.uniform(0, h - th + 1);
    cv::Mat vorlage = bild(cv::Rect(tx, ty, tw, th)).clone();
    cv::Mat rausch(th, tw, CV_8UC(kan));
    rng.fill(rausch, cv::RNG::UNIFORM, 0, 40);
    cv::add(vorlage, rausch, vorlage, cv::noArray(), vorlage.type());
    cv::Mat maske(th, tw, CV_8UC1);
    rng.fill(maske, cv::RNG::UNIFORM, 0, 2);
    cv::threshold(maske, maske, 0, 255, cv::THRESH_BINARY);
    if (gross && fall % 4 == 0) maske.setTo(255);
    maske.at<uchar>(0, 0) = 255;
    maske.at<uchar>(th - 1, tw - 1) = 255;
    const int fx = rng.uniform(0, w - tw + 1), fy = rng.uniform(0, h - th + 1);
    const cv::Rect fenster(fx, fy, rng.uniform(tw, w - fx + 1), rng.uniform(th, h - fy + 1));
    const int seite = fall % 4 < 2 ? 0 : 64;  // chosen by the image (odd sides too), or fixed

    SCOPED_TRACE(testing::Message() << "Fall " << fall);
    wie_von_hand(bild, vorlage, maske, fenster, seite);
  }
  // A row of mask pixels longer than one 16-bit sum holds: the sums run in 32 bits.
  for (const int kan : {1, 3}) {
    cv::Mat bild(12, 330, CV_8UC(kan));
    rng.fill(bild, cv::RNG::UNIFORM, 200, 256);
    cv::Mat maske(4, 300, CV_8UC1, cv::Scalar(255));
    maske.at<uchar>(2, 150) = 0;
    wie_von_hand(bild, bild(cv::Rect(17, 5, 300, 4)).clone(), maske, {0, 0, 330, 12}, 0);
  }
}

}  // namespace
}  // namespace qv
