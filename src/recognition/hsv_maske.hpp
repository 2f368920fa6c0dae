#pragma once
// The mask of the pixels of a BGR picture whose HSV colour lies in a box, as
// cv::inRange gives it on cv::cvtColor(..., COLOR_BGR2HSV) (8 bits, hues 0..179),
// to the bit, without the HSV picture. A box of warm hues (all of them between 1
// and 59) is tested in one pass that throws out most pixels sixteen at a time with
// a few comparisons; any other box takes OpenCV's two steps.
#include <array>

#include <opencv2/core.hpp>

namespace qv::capture {

// bgr: CV_8UC3. 255 inside the box (bounds included), 0 outside.
cv::Mat hsv_maske(const cv::Mat& bgr, const std::array<int, 3>& von, const std::array<int, 3>& bis);

}  // namespace qv::capture
