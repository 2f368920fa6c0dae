#pragma once
// The short image memory: a reduced picture of the game screen every 2 s and a
// full-size one every 30 s, each in a ring of fixed size, beside the data folder.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/faeden.hpp"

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

// Stores the pictures off the caller's thread: the caller only decides whether a
// picture is due (one comparison per ring) and hands the frame over; the thread
// quarn-zwischenbilder reduces, encodes and writes it. The frame is shared, not
// copied: the caller must not draw into it afterwards. A ring whose last picture
// still waits takes no new one, so the queue holds at most one per ring.
class Schreiber {
 public:
  Schreiber();
  ~Schreiber();  // closes without waiting
  Schreiber(const Schreiber&) = delete;
  Schreiber& operator=(const Schreiber&) = delete;

  // Hands bild over for every ring whose picture is due at jetzt (default: now);
  // true when one was.
  bool anbieten(const cv::Mat& bild, std::optional<double> jetzt = std::nullopt);
  // Waits until everything handed over is written (or the writer is closed).
  bool abwarten(std::chrono::milliseconds bis);
  // Pictures written so far.
  long long gespeichert() const;
  // Drops what still waits, lets the picture being written finish and waits for the
  // thread up to warten (true when it ended). Later offers are refused.
  bool schliessen(std::chrono::milliseconds warten);

 private:
  struct Kern;
  std::shared_ptr<Kern> kern_;
  faeden::Faden faden_;
};

// Forgets when the last pictures were taken (self-check and tests).
void zeiten_vergessen();

}  // namespace qv::zwischenbilder
