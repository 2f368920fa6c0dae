#pragma once
// Pictures of any stored form brought to one pixel layout.
#include <opencv2/core.hpp>

namespace qv::bildformen {

// Any decoded picture (grey, BGR or BGRA; 8 or 16 bits) as 8-bit BGRA; empty for other channel counts.
cv::Mat als_bgra(const cv::Mat& roh);

}  // namespace qv::bildformen
