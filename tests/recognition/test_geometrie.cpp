// Played area and reference geometry: the worked values, rounding, and measuring
// the played area of synthetic frames.
#include <gtest/gtest.h>


#include "recognition/capture.hpp"
#include "recognition/referenzlayout.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

using capture::ContentRect;

TEST(Geometrie, WerteTabelle) {
  struct Fall {
    int w, h;
    ContentRect flaeche;
    int crop;
    double skala;
    capture::Punkt erstes, letztes;
  };
  const Fall faelle[] = {
      {3440, 1440, {440, 0, 2560, 1440}, 230, 1.87, {1635, 400}, {2318, 765}},
      {2560, 1440, {0, 0, 2560, 1440}, 230, 1.87, {1195, 400}, {1878, 765}},
      {5120, 1440, {1280, 0, 2560, 1440}, 230, 1.87, {2475, 400}, {3158, 765}},
      {1920, 1080, {0, 0, 1920, 1080}, 172, 1.403, {896, 300}, {1408, 574}},
      {1920, 1440, {0, 180, 1920, 1080}, 172, 1.403, {896, 480}, {1408, 754}},
      {1366, 768, {0, 0, 1365, 768}, 123, 0.997, {637, 213}, {1001, 408}},
      {3840, 2160, {0, 0, 3840, 2160}, 345, 2.805, {1792, 600}, {2817, 1148}},
      // Smallest window the search accepts: crop 28.75 rounds to 29, scale 0.23375 to 0.234.
      {320, 240, {0, 30, 320, 180}, 29, 0.234, {149, 80}, {235, 126}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h));
    EXPECT_EQ(capture::content_rect_for(f.w, f.h), f.flaeche);
    const auto rahmen = capture::bildrahmen(cv::Mat(), f.w, f.h);
    EXPECT_EQ(capture::slot_size_for(rahmen), std::pair(f.crop, f.crop));
    EXPECT_DOUBLE_EQ(capture::sprite_scale_for(rahmen), f.skala);
    const auto z = capture::slot_centers_for(rahmen);
    ASSERT_EQ(z.size(), 6u);
    EXPECT_EQ(z.front(), f.erstes);
    EXPECT_EQ(z.back(), f.letztes);
  }
}

TEST(Geometrie, RandfaelleDerFlaeche) {
  EXPECT_EQ(capture::content_rect_for(0, 500), (ContentRect{0, 0, 1, 500}));
  EXPECT_EQ(capture::content_rect_for(800, 0), (ContentRect{0, 0, 800, 1}));
  EXPECT_EQ(capture::content_rect_for(-5, -5), (ContentRect{0, 0, 1, 1}));
  // A measured area given by the caller replaces the computed one.
  const ContentRect gemessen{100, 0, 1280, 720};
  EXPECT_EQ(capture::slot_centers_for(capture::bildrahmen(cv::Mat(), 3440, 1440, gemessen)).front(), capture::ref_punkt(gemessen, 1635, 400));
  EXPECT_EQ(capture::slot_size_for(capture::bildrahmen(cv::Mat(), 3440, 1440, gemessen)), std::pair(115, 115));
}

// The frame takes the window's client size over the picture's, a measured played
// area over both, and scales by the played height; the picture's pixels are shared.
TEST(Geometrie, Bildrahmen) {
  const cv::Mat teil(100, 200, CV_8UC3, cv::Scalar::all(0));
  struct Fall {
    const char* name;
    capture::Bildrahmen rahmen;
    ContentRect bereich;
    double massstab;
  };
  const Fall faelle[] = {
      {"bild", capture::bildrahmen(cv::Mat(1440, 3440, CV_8UC3)), {440, 0, 2560, 1440}, 1.0},
      {"fenster", capture::bildrahmen(teil, 1920, 1080), {0, 0, 1920, 1080}, 0.75},
      {"gemessen", capture::bildrahmen(teil, 1920, 1080, ContentRect{10, 20, 1280, 720}), {10, 20, 1280, 720}, 0.5},
      {"leer", capture::bildrahmen(cv::Mat()), {0, 0, 1, 1}, 1.0 / 1440},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(f.rahmen.bereich, f.bereich) << f.name;
    EXPECT_DOUBLE_EQ(f.rahmen.massstab, f.massstab) << f.name;
  }
  EXPECT_EQ(faelle[1].rahmen.bild.data, teil.data);
}

TEST(Geometrie, CropsBleibenImFenster) {
  // Crops are moved inside, never cut; a window smaller than a crop puts it at 0.
  for (const auto& [x, y, w, h] : capture::slot_rects_for(capture::bildrahmen(cv::Mat(), 1366, 768))) {
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, 1366);
    EXPECT_LE(y + h, 768);
  }
  EXPECT_EQ(capture::kasten_um({5, 5}, {40, 40}, 300, 300), (capture::Kasten{0, 0, 40, 40}));
  EXPECT_EQ(capture::kasten_um({298, 290}, {40, 40}, 300, 300), (capture::Kasten{260, 260, 40, 40}));
  EXPECT_EQ(capture::kasten_um({10, 10}, {40, 40}, 30, 30), (capture::Kasten{0, 0, 40, 40}));
  // Odd sizes: the half is floor-divided.
  EXPECT_EQ(capture::kasten_um({100, 100}, {29, 29}, 300, 300), (capture::Kasten{86, 86, 29, 29}));
}

TEST(Geometrie, LaengsterLauf) {
  auto maske = [](std::initializer_list<int> wahr, int n) {
    std::vector<bool> m(static_cast<std::size_t>(n));
    for (int i : wahr) m[static_cast<std::size_t>(i)] = true;
    return m;
  };
  using Lauf = std::optional<std::pair<int, int>>;
  EXPECT_EQ(capture::longest_run(maske({}, 10)), Lauf{});
  EXPECT_EQ(capture::longest_run(maske({3}, 10)), (Lauf{{3, 3}}));
  // Up to 31 false entries are bridged; 32 are not.
  EXPECT_EQ(capture::longest_run(maske({0, 32}, 40)), (Lauf{{0, 32}}));
  EXPECT_EQ(capture::longest_run(maske({0, 33}, 40)), (Lauf{{0, 0}}));
  // Equal lengths: the first run wins.
  EXPECT_EQ(capture::longest_run(maske({0, 1, 50, 51}, 60)), (Lauf{{0, 1}}));
  EXPECT_EQ(capture::longest_run(maske({0, 1, 50, 52}, 60)), (Lauf{{50, 52}}));
  EXPECT_EQ(capture::longest_run(maske({0, 5, 9}, 10), 4), (Lauf{{5, 9}}));
}

TEST(Geometrie, GemesseneFlaeche) {
  const synth::Renderer renderer(test::probe_sprites());
  // Text in the left bar and a wooden panel in the right bar must not widen the area.
  auto szene = test::probe_szene(3440, 1440);
  szene.rand_deko = true;
  const auto ref = capture::detect_content_rect(renderer.zeichnen(szene).bild);
  EXPECT_NEAR(ref.x, 440, 5);
  EXPECT_NEAR(ref.y, 0, 5);
  EXPECT_NEAR(ref.width, 2560, 5);
  EXPECT_NEAR(ref.height, 1440, 5);

  auto hoch = test::probe_szene(1920, 1440);
  EXPECT_EQ(capture::detect_content_rect(renderer.zeichnen(hoch).bild), (ContentRect{0, 180, 1920, 1080}));

  // Nothing played, nothing at all, and a played strip too narrow to be the game.
  const cv::Mat schwarz(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
  EXPECT_EQ(capture::detect_content_rect(schwarz), capture::content_rect_for(1280, 720));
  EXPECT_EQ(capture::detect_content_rect(cv::Mat()), referenzlayout::REF_CONTENT);
  cv::Mat schmal = schwarz.clone();
  schmal.colRange(100, 400).setTo(cv::Scalar(200, 200, 200));
  EXPECT_EQ(capture::detect_content_rect(schmal), capture::content_rect_for(1280, 720));
  // A grey image is measured as it is.
  cv::Mat grau(720, 1280, CV_8UC1, cv::Scalar(0));
  grau.colRange(200, 1080).setTo(cv::Scalar(90));
  EXPECT_EQ(capture::detect_content_rect(grau), (ContentRect{200, 0, 880, 720}));
}

}  // namespace
}  // namespace qv
