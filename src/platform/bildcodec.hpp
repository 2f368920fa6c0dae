#pragma once
// PNG and JPEG files and buffers, read and written by our own codec on libpng and
// libjpeg (bildcodec.cpp says why OpenCV's image-file library is not linked). The
// flags are OpenCV's (cv::IMREAD_COLOR, cv::IMWRITE_JPEG_QUALITY, ...) and mean what
// they mean there, so a file decodes to the same pixels and a picture encodes to the
// same bytes. Only the flag constants are taken from OpenCV's header; its functions
// are neither called nor linked.
#include <expected>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace qv::bildcodec {

// A picture file; empty when it is missing, unreadable or of another format. A JPEG
// cut short or with damaged data gives what could be decoded, the rest filled in
// (as OpenCV gives it).
cv::Mat lesen(const std::string& pfad, int flags = cv::IMREAD_COLOR);
// The same, but only a file that decodes whole: a JPEG cut short or with damaged data
// gives no picture either, and the error says why ("PNG bricht nach 100 Bytes ab",
// "JPEG beschaedigt: ...", "weder PNG noch JPEG (9 Bytes)", "keine Datei"). For
// pictures a check compares with, where half a picture would pass for a wrong one.
std::expected<cv::Mat, std::string> lesen_ganz(const std::string& pfad, int flags = cv::IMREAD_COLOR);
// Writes a picture in the format its name's ending gives (.png, .jpg/.jpeg);
// false when it could not be written. Throws for an empty picture or an unknown
// ending.
bool schreiben(const std::string& pfad, cv::InputArray bild, const std::vector<int>& params = {});
// A picture from the bytes of a file in memory; empty when they hold none.
cv::Mat dekodieren(cv::InputArray daten, int flags);
// The bytes of a file of the format `endung` (".png", ".jpg") holding the picture.
bool kodieren(const std::string& endung, cv::InputArray bild, std::vector<uchar>& aus,
              const std::vector<int>& params = {});

}  // namespace qv::bildcodec
