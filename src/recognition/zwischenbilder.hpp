#pragma once
// The short image memory: a reduced picture of the game screen every 2 s and a
// full-size one every 30 s, each in a ring of fixed size, beside the data folder.
#include <filesystem>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::zwischenbilder {

namespace fs = std::filesystem;

inline constexpr double TAKT_S = 2.0;
inline constexpr int HOECHSTENS = 2400;
inline constexpr int BREITE = 1600;
inline constexpr double VOLL_TAKT_S = 30.0;
inline constexpr int VOLL_HOECHSTENS = 60;
inline constexpr int GUETE = 70;
inline constexpr int VOLL_GUETE = 92;

// zwischenbilder under the writable root, and its subfolder voll. Neither creates anything.
fs::path ordner();
fs::path voll_ordner();

// Seconds since 1970 on the wall clock.
double jetzt_sekunden();

// Whether a reduced picture is due at jetzt (default: now).
bool faellig(std::optional<double> jetzt = std::nullopt);
// Stores a reduced / full-size picture when one is due; the new file, or nothing.
std::optional<fs::path> merken(const cv::Mat& bild, std::optional<double> jetzt = std::nullopt);
std::optional<fs::path> merken_voll(const cv::Mat& bild, std::optional<double> jetzt = std::nullopt);

// The pictures of each folder, oldest first.
std::vector<fs::path> alle();
std::vector<fs::path> alle_voll();

// Deletes every .jpg file in both folders (nothing else); returns how many.
int leeren();

// Forgets when the last pictures were taken (self-check and tests).
void zeiten_vergessen();

}  // namespace qv::zwischenbilder
