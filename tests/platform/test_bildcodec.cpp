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
  EXPECT_EQ(bildcodec::lesen_ganz((ordner / "ordner.png").string()).error(), "keine Datei");

  cv::Mat bild(96, 128, CV_8UC3);
  cv::randu(bild, 0, 255);
  const fs::path ganz = ordner / "ganz.jpg";
  ASSERT_TRUE(bildcodec::schreiben(ganz.string(), bild, {cv::IMWRITE_JPEG_QUALITY, 90}));
  EXPECT_TRUE(bildcodec::lesen_ganz(ganz.string()).has_value());
  // Cut in half: the decoder fills the rest with grey and says so; only lesen_ganz refuses it.
  const std::string bytes = test::lesen(ganz);
  const fs::path halb = ordner / "halb.jpg";
  test::schreiben(halb, bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(bildcodec::lesen(halb.string()).empty());
  EXPECT_FALSE(bildcodec::lesen_ganz(halb.string()).has_value());
  // The next whole picture reads whole again.
  EXPECT_TRUE(bildcodec::lesen_ganz(ganz.string()).has_value());
}

// A picture that does not decode whole says why, so that a check can name the damage
// and not only the file.
TEST(Bildcodec, GrundEinesUnlesbarenBildes) {
  const fs::path ordner = test::neuer_ordner("gruende");
  cv::Mat bild(96, 128, CV_8UC3);
  cv::randu(bild, 0, 255);
  std::vector<uchar> png, jpeg;
  ASSERT_TRUE(bildcodec::kodieren(".png", bild, png));
  ASSERT_TRUE(bildcodec::kodieren(".jpg", bild, jpeg));
  std::string png_kaputt(png.begin(), png.end());
  png_kaputt[png_kaputt.size() / 2] ^= 0x5a;  // a byte inside the picture data: its checksum fails
  struct Fall {
    std::string name, inhalt, grund;
  };
  const std::vector<Fall> faelle = {
      {"leer.png", "", "leer (0 Bytes)"},
      {"text.png", "kein Bild", "weder PNG noch JPEG (9 Bytes)"},
      {"kurz.png", std::string(png.begin(), png.begin() + 100), "PNG bricht nach 100 Bytes ab"},
      {"kaputt.png", png_kaputt, "PNG beschaedigt: "},
      {"kurz.jpg", std::string(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)),
       "JPEG bricht nach " + std::to_string(jpeg.size() / 2) + " Bytes ab"},
  };
  for (const Fall& f : faelle) {
    test::schreiben(ordner / f.name, f.inhalt);
    const auto gelesen = bildcodec::lesen_ganz((ordner / f.name).string());
    ASSERT_FALSE(gelesen.has_value()) << f.name;
    // After a kind ending in ": " the library's own message follows.
    if (f.grund.ends_with(": "))
      EXPECT_TRUE(gelesen.error().starts_with(f.grund) && gelesen.error().size() > f.grund.size())
          << f.name << ": " << gelesen.error();
    else
      EXPECT_EQ(gelesen.error(), f.grund) << f.name;
  }
}

}  // namespace
}  // namespace qv
