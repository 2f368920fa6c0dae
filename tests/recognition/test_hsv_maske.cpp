// The one-pass colour box mask against OpenCV's conversion and range test, over
// every 8-bit colour: the shop search's coin, label and ice masks must not move a
// pixel.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "recognition/capture.hpp"
#include "recognition/hsv_maske.hpp"

namespace qv {
namespace {

TEST(HsvMaske, GleichtOpenCvFuerJedeFarbe) {
  // Every colour once, in rows of 4096; a view five columns in makes rows whose
  // length is no multiple of sixteen and that do not follow each other in memory.
  cv::Mat alle(4096, 4096, CV_8UC3);
  auto* p = alle.ptr<uchar>();
  for (int i = 0; i < (1 << 24); ++i, p += 3) {
    p[0] = static_cast<uchar>(i);
    p[1] = static_cast<uchar>(i >> 8);
    p[2] = static_cast<uchar>(i >> 16);
  }
  const cv::Mat versetzt = alle(cv::Rect(5, 3, 4091 - 5, 4093));
  const cv::Mat schmal = alle(cv::Rect(7, 0, 13, 4096));  // rows narrower than sixteen
  using Boxen = std::vector<capture::HsvBox>;
  const capture::Shopsuche k;
  const auto eis = k.eis_boxen();
  const std::vector<Boxen> faelle = {
      {{k.muenze_hsv_min, k.muenze_hsv_max}},
      {{k.rahmen_hsv_min, k.rahmen_hsv_max}},
      {eis.begin(), eis.end()},  // two boxes: either one
      {{{1, 0, 0}, {59, 255, 255}}},      // the widest box of each hue sector
      {{{61, 0, 0}, {119, 255, 255}}},
      {{{121, 0, 0}, {179, 255, 255}}},
      {{{30, 200, 20}, {30, 230, 90}}},   // one hue, upper bounds below the top
      {{{60, 2, 1}, {60, 254, 254}}},     // a hue between two sectors
      {{{0, 140, 140}, {34, 255, 255}}},  // hue 0 included: no sector
      {{{90, 50, 50}, {130, 255, 255}}},  // across two sectors
      {{{0, 0, 0}, {179, 0, 255}}},       // greys only
  };
  for (const Boxen& boxen : faelle) {
    for (const cv::Mat* bild : std::array<const cv::Mat*, 3>{&alle, &versetzt, &schmal}) {
      cv::Mat hsv;
      cv::cvtColor(*bild, hsv, cv::COLOR_BGR2HSV);
      cv::Mat soll = cv::Mat::zeros(bild->size(), CV_8UC1);
      for (const auto& [von, bis] : boxen) {
        cv::Mat eine;
        cv::inRange(hsv, cv::Scalar(von[0], von[1], von[2]), cv::Scalar(bis[0], bis[1], bis[2]), eine);
        soll |= eine;
      }
      const cv::Mat ist = boxen.size() == 1 ? capture::hsv_maske(*bild, boxen[0].von, boxen[0].bis)
                                            : capture::hsv_maske(*bild, boxen);
      ASSERT_EQ(ist.size(), soll.size());
      ASSERT_EQ(ist.type(), CV_8UC1);
      EXPECT_EQ(cv::countNonZero(ist != soll), 0) << boxen[0].von[0] << "," << boxen[0].von[1] << ","
                                                   << boxen[0].von[2] << " .. " << boxen[0].bis[0] << " "
                                                   << boxen.size() << " " << bild->cols;
      if (bild == &alle) { EXPECT_GT(cv::countNonZero(soll), 0); }  // every box holds colours
    }
  }
}

}  // namespace
}  // namespace qv
