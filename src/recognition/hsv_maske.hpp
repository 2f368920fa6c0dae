#pragma once
// The mask of the pixels of a BGR picture whose HSV colour lies in a box (or in one
// of several), as cv::inRange gives it on cv::cvtColor(..., COLOR_BGR2HSV) (8 bits,
// hues 0..179), to the bit, without the HSV picture. One pass: sixteen pixels at a
// time are thrown out with a few comparisons that every pixel of a box passes; the
// others are converted with OpenCV's own integer rule and tables, sixteen at a time.
#include <array>
#include <span>

#include <opencv2/core.hpp>

namespace qv::capture {

struct HsvBox {
  std::array<int, 3> von, bis;  // bounds included
};

// bgr: CV_8UC3. 255 inside the box, 0 outside.
cv::Mat hsv_maske(const cv::Mat& bgr, const std::array<int, 3>& von, const std::array<int, 3>& bis);
// 255 inside any of the boxes.
cv::Mat hsv_maske(const cv::Mat& bgr, std::span<const HsvBox> boxen);
// The same into maske, CV_8UC1 of bgr's size (a part of a larger mask may be given).
void hsv_maske(const cv::Mat& bgr, std::span<const HsvBox> boxen, cv::Mat& maske);

}  // namespace qv::capture
