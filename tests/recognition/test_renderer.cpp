// The synthetic frames carry what the readers look for where the ground truth says.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

// Only the one pixel is converted, not the whole frame. For 8-bit pictures OpenCV halves the hue
// to 0 to 179, so every hue bound below is half its degrees. The pixel must lie inside the
// picture, or cv::Rect's cut throws.
cv::Vec3b hsv_von(const cv::Mat& bgr, int x, int y) {
  cv::Mat hsv;
  cv::cvtColor(bgr(cv::Rect(x, y, 1, 1)), hsv, cv::COLOR_BGR2HSV);
  return hsv.at<cv::Vec3b>(0, 0);
}

TEST(Renderer, WahrheitStimmtMitDemBildUeberein) {
  const synth::Renderer r(test::probe_sprites());
  for (const auto& [w, h] : {std::pair{3440, 1440}, {1920, 1080}, {1366, 768}, {1920, 1440}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const auto szene = test::probe_szene(w, h);
    const auto f = r.zeichnen(szene);
    // The pixel reads below index by w and h, so a frame of another size ends the test here
    // instead of reading outside the picture.
    ASSERT_EQ(f.bild.cols, w);
    ASSERT_EQ(f.bild.rows, h);
    const auto c = capture::content_rect_for(w, h);
    EXPECT_EQ(f.wahrheit["content"], json_io::Json::array({c.x, c.y, c.width, c.height}));
    const auto& shop = f.wahrheit["shop"];
    EXPECT_EQ(shop["reihen"], json_io::Json::array({3, 3}));
    EXPECT_EQ(shop["skala"].get<double>(), capture::sprite_scale_for(capture::bildrahmen(f.bild)));

    // The fields stand where the calibrated centres are (within the row pitch's rounding).
    const auto kalibriert = capture::slot_centers_for(capture::bildrahmen(f.bild));
    // The truth lists the fields flat, row after row: 0 to 2 are the first row, 3 to 5 the second.
    // Only x has a tolerance; y must match exactly.
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(shop["zentren"][i][0].get<int>(), kalibriert[i].first, 2) << i;
      EXPECT_EQ(shop["zentren"][i][1].get<int>(), kalibriert[i].second) << i;
    }
    // Each coin is gold; the digits beside it carry the rarity colour exactly; a
    // frozen field is ice blue in its block.
    for (std::size_t i = 0; i < 6; ++i) {
      const int mx = shop["muenz_pos"][i][0], my = shop["muenz_pos"][i][1];
      // The sample is taken 16 reference units above the coin's place, not at the place itself.
      // Hue 18 to 34 is 36 to 68 degrees, yellow to orange.
      const auto gold = hsv_von(f.bild, mx, my - capture::ref_laenge(c, 16));
      EXPECT_TRUE(gold[0] >= 18 && gold[0] <= 34 && gold[1] >= 140 && gold[2] >= 140) << i;
      const cv::Scalar farbe = synth::seltenheit_bgr(shop["seltenheiten"][i]);
      const int x0 = mx + static_cast<int>(capture::ref_laenge(c, 19)), x1 = mx + static_cast<int>(capture::ref_laenge(c, 121));
      const int dy = static_cast<int>(capture::ref_laenge(c, 20));
      const cv::Mat kasten = f.bild(cv::Range(my - dy, my + dy), cv::Range(x0, x1));
      cv::Mat treffer;
      // Both bounds are the same colour, so only pixels of exactly that colour count. Smoothed
      // edges of the digits are mixed with the ground and drop out, which is why a low count
      // suffices.
      cv::inRange(kasten, farbe, farbe, treffer);
      EXPECT_GT(cv::countNonZero(treffer), 8) << i;
    }
    // Field 4 is the middle one of the second row. It is sampled 80 units left of its centre; hue
    // 88 to 118 is 176 to 236 degrees.
    const int ex = shop["zentren"][4][0], ey = shop["zentren"][4][1];
    const auto eis = hsv_von(f.bild, ex - static_cast<int>(capture::ref_laenge(c, 80)), ey);
    EXPECT_TRUE(eis[0] >= 88 && eis[0] <= 118 && eis[2] >= 95) << "Eis";
    // The bars stay black.
    if (c.x > 0) {
      // This is the last column before the content, so content drawn one pixel too far left shows
      // here. Without a left bar the index would be -1, hence the condition.
      EXPECT_EQ(f.bild.at<cv::Vec3b>(h / 2, c.x - 1), cv::Vec3b(0, 0, 0));
    }
    if (c.y > 0) {
      EXPECT_EQ(f.bild.at<cv::Vec3b>(c.y - 1, w / 2), cv::Vec3b(0, 0, 0));
    }
  }
}

TEST(Renderer, LueckenBegegnungUndSpeichern) {
  const synth::Renderer r(test::probe_sprites());
  auto s = test::probe_szene(1920, 1080);
  // A bought field drops out of the flat lists and later ones move up. Index 1 is then the first
  // row's third field, compared with calibrated centre 2, and the coin missing at shop[1][2] is
  // entry 2 + 2 = 4.
  s.shop[0][1] = synth::Feld{};
  s.shop[0][1].gekauft = true;
  s.shop[1][2].muenze = false;
  s.begegnung = synth::Begegnung{.angebote = {"probe_kreis", "probe_quadrat"}};
  const auto f = r.zeichnen(s);
  const auto& shop = f.wahrheit["shop"];
  EXPECT_EQ(shop["reihen"], json_io::Json::array({2, 3}));
  EXPECT_EQ(shop["zentren"][1][0].get<int>(), capture::slot_centers_for(capture::bildrahmen(cv::Mat(), 1920, 1080))[2].first);
  EXPECT_TRUE(shop["muenz_pos"][4].is_null());
  EXPECT_EQ(f.wahrheit["begegnung"]["angebote"].size(), 2u);
  const auto k = f.wahrheit["begegnung"]["kasten"];
  // The box is stored x first, while at takes the row first, hence k[1] before k[0]. Two pixels in
  // from the corner the colour must be exact, in the order blue, green, red.
  EXPECT_EQ(f.bild.at<cv::Vec3b>(k[1].get<int>() + 2, k[0].get<int>() + 2), cv::Vec3b(66, 77, 114));

  const auto png = test::neuer_ordner("frames") / "f.png";
  // Saving must put the truth beside the picture under the same stem, and the JSON must come back
  // equal after the round trip.
  synth::Renderer::speichern(f, png);
  EXPECT_EQ(qv::bildcodec::lesen(png.string()).size(), f.bild.size());
  EXPECT_EQ(json_io::lesen(png.parent_path() / "f.json"), f.wahrheit);
}

TEST(Renderer, UnmoeglicheSzenen) {
  const synth::Renderer r(test::probe_sprites());
  auto vier = test::probe_szene(1920, 1080);
  // The probe scene has two rows, so two more make four. The cases after it are a sprite name that
  // does not exist, a row of eight fields and a frame of width 0; each must be refused with an
  // exception, not drawn in part.
  vier.shop.push_back(vier.shop[0]);
  vier.shop.push_back(vier.shop[0]);
  EXPECT_THROW(r.zeichnen(vier), std::invalid_argument);
  auto unbekannt = test::probe_szene(1920, 1080);
  unbekannt.turm[0] = "gibt_es_nicht";
  EXPECT_THROW(r.zeichnen(unbekannt), std::invalid_argument);
  auto breit = test::probe_szene(1920, 1080);
  breit.shop[0].resize(8, breit.shop[0][0]);
  EXPECT_THROW(r.zeichnen(breit), std::invalid_argument);
  synth::Szene leer;
  leer.breite = 0;
  EXPECT_THROW(r.zeichnen(leer), std::invalid_argument);
}

}  // namespace
}  // namespace qv
