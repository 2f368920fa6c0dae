// Picture files that are no whole picture: a folder in the place of one, a JPEG cut short.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/bildcodec.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Bildcodec, OrdnerUndAbgeschnittenesBild) {
  const fs::path ordner = test::neuer_ordner("bilder");
  // A folder named like a picture reads as no picture: no exception from the stream's first read.
  fs::create_directories(ordner / "ordner.png");
  EXPECT_TRUE(bildcodec::lesen((ordner / "ordner.png").string()).empty());
  EXPECT_TRUE(bildcodec::lesen_ganz((ordner / "ordner.png").string()).empty());

  cv::Mat bild(96, 128, CV_8UC3);
  cv::randu(bild, 0, 255);
  const fs::path ganz = ordner / "ganz.jpg";
  ASSERT_TRUE(bildcodec::schreiben(ganz.string(), bild, {cv::IMWRITE_JPEG_QUALITY, 90}));
  EXPECT_FALSE(bildcodec::lesen_ganz(ganz.string()).empty());
  // Cut in half: the decoder fills the rest with grey and says so; only lesen_ganz refuses it.
  const std::string bytes = test::lesen(ganz);
  const fs::path halb = ordner / "halb.jpg";
  test::schreiben(halb, bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(bildcodec::lesen(halb.string()).empty());
  EXPECT_TRUE(bildcodec::lesen_ganz(halb.string()).empty());
  // The next whole picture reads whole again.
  EXPECT_FALSE(bildcodec::lesen_ganz(ganz.string()).empty());
}

}  // namespace
}  // namespace qv
