#pragma once
// A small synthetic game data file (a FORM file with STRG, TPAG, SPRT and TXTR
// chunks) for the sprite extractor's tests and fuzz seeds.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::test {

struct AtlasBau {
  cv::Mat rgba;                  // CV_8UC4, channels in the order r, g, b, a
  std::string packung = "2zoq";  // "2zoq", "png" or "qoif"
};

struct SpriteBau {
  std::string name;
  int x = 0, y = 0, b = 0, h = 0;  // the picture in its atlas
  int seite = 0;
  int breite = 0, hoehe = 0;       // the sprite's full size
  int listenstelle = 52;           // where the frame list stands in the entry
  std::uint32_t einzelbilder = 1;
};

struct Datawin {
  std::string bytes;
  // Absolute offset of each sprite's name length field (4 bytes before its characters).
  std::map<std::string, std::size_t> namenslaenge;
  // Absolute offset of each sprite entry.
  std::map<std::string, std::size_t> eintrag;
};

// The QOI variant's stream for a picture: full COLOR ops, runs of equal pixels as RUN_8.
std::string qoi_strom(const cv::Mat& rgba);
// A bzip2 stream of the bytes.
std::string bz2_packen(const std::string& bytes);

Datawin datawin_bauen(const std::vector<AtlasBau>& atlanten, const std::vector<SpriteBau>& sprites);

}  // namespace qv::test
