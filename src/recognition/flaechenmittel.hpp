#pragma once
// Shrinking an 8-bit picture by area averaging, with the result of
// cv::resize(..., cv::INTER_AREA) bit for bit, built for the recognition's fields.
//
// OpenCV's averaging for a factor that is no whole number runs scalar through a
// row buffer in memory and weighs a source row twice where it straddles two target
// rows: a 230 px shop field shrunk to 123 px costs about a third of a millisecond,
// sixteen of them per tick. Here every source row is weighed once, along the row
// eight target values at a time, and the rows are summed eight values at a time,
// with the same float operations in the same order, so the pixels are the same.
#include <opencv2/core.hpp>

namespace qv::flaechenmittel {

// aus = ein shrunk to groesse (aus may be ein). One or three channels of 8 bits,
// each side shrunk (or kept); anything else, and the whole-number factors that
// OpenCV averages by another way, go to cv::resize itself.
void verkleinern(const cv::Mat& ein, cv::Size groesse, cv::Mat& aus);

// The two ways on their own, for the test that they agree with OpenCV.
namespace wege {
bool acht_breit_moeglich();
void einzeln(const cv::Mat& ein, cv::Mat& aus);    // aus already has its size and type
void acht_breit(const cv::Mat& ein, cv::Mat& aus);
}  // namespace wege

}  // namespace qv::flaechenmittel
