/*
 * Reduces 16-bit samples to 8 bits, then widens grey or BGR to BGRA.
 */
#include "foundation/bildformen.hpp"

#include <opencv2/imgproc.hpp>

namespace qv::bildformen {

cv::Mat als_bgra(const cv::Mat& roh) {
  cv::Mat acht = roh;
  // Dividing by 257 maps the full range exactly: 65535 becomes 255.
  if (roh.depth() == CV_16U) roh.convertTo(acht, CV_8U, 1.0 / 257.0);
  cv::Mat bgra;
  switch (acht.channels()) {
    case 1: cv::cvtColor(acht, bgra, cv::COLOR_GRAY2BGRA); break;
    case 3: cv::cvtColor(acht, bgra, cv::COLOR_BGR2BGRA); break;
    // No conversion here, so an 8-bit BGRA input and the result share one pixel buffer.
    case 4: bgra = acht; break;
    default: return {};
  }
  return bgra;
}

}  // namespace qv::bildformen
