// The area averaging against OpenCV's INTER_AREA, pixel for pixel: both ways, one
// and three channels, the field sizes of the matcher (a whole shop field, one cut at
// the screen's edge, the coarse stage's halving), factors just above 1, around the
// width where eight targets' sources stop fitting sixteen values and far above 2,
// one side kept, a field cut out of a larger frame and a picture shrunk into itself;
// the sizes OpenCV averages by another way go to OpenCV.
#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "recognition/flaechenmittel.hpp"

namespace qv {
namespace {
namespace fm = flaechenmittel;

cv::Mat zufallsbild(std::mt19937& zufall, cv::Size groesse, int typ, bool glatt) {
  cv::Mat bild(groesse, typ);
  cv::theRNG().state = zufall();
  cv::randu(bild, 0, 256);
  // Smooth pictures have many sums that end near a half, where rounding decides.
  if (glatt) cv::GaussianBlur(bild, bild, {9, 9}, 0);
  return bild;
}

void wie_opencv(const cv::Mat& ein, cv::Size groesse) {
  cv::Mat soll, ist;
  cv::resize(ein, soll, groesse, 0, 0, cv::INTER_AREA);
  fm::verkleinern(ein, groesse, ist);
  ASSERT_EQ(ist.size(), soll.size());
  ASSERT_EQ(ist.type(), soll.type());
  EXPECT_EQ(cv::norm(ist, soll, cv::NORM_INF), 0.0) << "verkleinern";
  cv::Mat weg(groesse, ein.type());
  if ((ein.type() == CV_8UC1 || ein.type() == CV_8UC3) && ein.cols >= groesse.width && ein.rows >= groesse.height &&
      !(ein.cols % groesse.width == 0 && ein.rows % groesse.height == 0)) {
    fm::wege::einzeln(ein, weg);
    EXPECT_EQ(cv::norm(weg, soll, cv::NORM_INF), 0.0) << "einzeln";
    if (fm::wege::acht_breit_moeglich()) {
      weg.setTo(0);
      fm::wege::acht_breit(ein, weg);
      EXPECT_EQ(cv::norm(weg, soll, cv::NORM_INF), 0.0) << "acht breit";
    }
  }
}

TEST(Flaechenmittel, GleichOpenCV) {
  struct Fall {
    cv::Size ein, aus;
  };
  const Fall faelle[] = {
      {{230, 230}, {123, 123}},  // a shop field at the reference scale
      {{125, 230}, {67, 123}},   // cut short at the screen's right edge
      {{123, 123}, {62, 62}},    // the coarse stage
      {{230, 230}, {229, 229}},  // a factor just above 1
      {{230, 230}, {105, 105}},  // about 2.2: eight targets reach just beyond sixteen sources, or not
      {{300, 170}, {41, 23}},    // far above 2
      {{97, 61}, {97, 30}},      // one side kept
      {{61, 97}, {20, 97}},
      {{17, 16}, {16, 16}},
      {{640, 360}, {480, 270}},
      {{16, 17}, {8, 8}},
  };
  std::mt19937 zufall(11);
  for (const auto& f : faelle)
    for (const int typ : {CV_8UC1, CV_8UC3})
      for (const bool glatt : {false, true}) {
        SCOPED_TRACE(testing::Message() << f.ein << " -> " << f.aus << ", " << (typ == CV_8UC1 ? 1 : 3)
                                        << " Kanaele" << (glatt ? ", glatt" : ""));
        wie_opencv(zufallsbild(zufall, f.ein, typ, glatt), f.aus);
      }
}

TEST(Flaechenmittel, AusEinemGroesserenBild) {
  std::mt19937 zufall(12);
  const cv::Mat bild = zufallsbild(zufall, {900, 500}, CV_8UC3, true);
  // A field at the frame's right and bottom edges, its rows apart in memory.
  wie_opencv(bild(cv::Rect(775, 270, 125, 230)), {67, 123});
  wie_opencv(bild(cv::Rect(3, 5, 230, 230)), {123, 123});
}

TEST(Flaechenmittel, InSichSelbst) {
  std::mt19937 zufall(14);
  cv::Mat bild = zufallsbild(zufall, {230, 230}, CV_8UC3, true), soll;
  cv::resize(bild, soll, {123, 123}, 0, 0, cv::INTER_AREA);
  fm::verkleinern(bild, {123, 123}, bild);
  ASSERT_EQ(bild.size(), soll.size());
  EXPECT_EQ(cv::norm(bild, soll, cv::NORM_INF), 0.0);
}

TEST(Flaechenmittel, AndereWegeGehenZuOpenCV) {
  std::mt19937 zufall(13);
  // Enlarging, whole-number factors on both sides, the same size, four channels.
  wie_opencv(zufallsbild(zufall, {40, 30}, CV_8UC3, false), {90, 70});
  wie_opencv(zufallsbild(zufall, {40, 30}, CV_8UC3, false), {20, 15});
  wie_opencv(zufallsbild(zufall, {40, 30}, CV_8UC1, false), {40, 30});
  wie_opencv(zufallsbild(zufall, {40, 30}, CV_8UC4, false), {23, 17});
}

}  // namespace
}  // namespace qv
