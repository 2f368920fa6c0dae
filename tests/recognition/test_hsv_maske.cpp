// The one-pass colour box mask against OpenCV's conversion and range test, over
// every 8-bit colour: the shop search's coin and label masks must not move a pixel.
#include <gtest/gtest.h>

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
  const std::array<std::array<std::array<int, 3>, 2>, 6> boxen = {{
      {capture::MUENZE_HSV_MIN, capture::MUENZE_HSV_MAX},
      {capture::RAHMEN_HSV_MIN, capture::RAHMEN_HSV_MAX},
      {{{1, 0, 0}, {59, 255, 255}}},      // the widest box of the one-pass test
      {{{30, 200, 20}, {30, 230, 90}}},   // one hue, upper bounds below the top
      {{{0, 140, 140}, {34, 255, 255}}},  // hue 0 included: OpenCV's two steps
      {{{90, 50, 50}, {130, 255, 255}}},
  }};
  for (const auto& [von, bis] : boxen) {
    for (const cv::Mat* bild : std::array<const cv::Mat*, 2>{&alle, &versetzt}) {
      cv::Mat hsv, soll;
      cv::cvtColor(*bild, hsv, cv::COLOR_BGR2HSV);
      cv::inRange(hsv, cv::Scalar(von[0], von[1], von[2]), cv::Scalar(bis[0], bis[1], bis[2]), soll);
      const cv::Mat ist = capture::hsv_maske(*bild, von, bis);
      ASSERT_EQ(ist.size(), soll.size());
      ASSERT_EQ(ist.type(), CV_8UC1);
      EXPECT_EQ(cv::countNonZero(ist != soll), 0) << von[0] << "," << von[1] << "," << von[2] << " .. " << bis[0]
                                                   << " " << bild->cols;
      EXPECT_GT(cv::countNonZero(soll), 0);
    }
  }
}

}  // namespace
}  // namespace qv
