#pragma once
// Photographs of our own windows for the self-checks: the window's content as
// it draws itself, so that windows in front of it or screen edges do not spoil
// the picture (through the Composite extension where the server has it; else
// the plain screen content of the window, which needs it unobscured and fully
// on screen). UI thread only.
#include <expected>
#include <filesystem>
#include <string>

#include <opencv2/core/mat.hpp>

namespace qv::tk {

// The window's pixels as BGR, or why they could not be had.
std::expected<cv::Mat, std::string> fenster_bild(const std::string& fenster);

// Writes the window's picture as a PNG file (creating its folders); the
// picture's size, or why it failed.
std::expected<cv::Size, std::string> bildschirmfoto(const std::string& fenster, const std::filesystem::path& ziel);

}  // namespace qv::tk
