// The sprite cache: fitting pictures into squares, the placeholder, the name
// index and what is cached.
#include <gtest/gtest.h>

#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "overlay/sprite_cache.hpp"
#include "platform/bildcodec.hpp"
#include "support/testumgebung.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
using sprite_cache::einpassen;
using sprite_cache::platzhalter_zeichnen;
using sprite_cache::SpriteCache;

const cv::Vec3b BG{0x2b, 0x1c, 0x16};

// An opaque red block of w x h inside a transparent margin of 3 px.
cv::Mat bild_mit_rand(int w, int h) {
  cv::Mat m(h + 6, w + 6, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  m(cv::Rect(3, 3, w, h)).setTo(cv::Scalar(0, 0, 255, 255));
  return m;
}

// Bounding box of the pixels that differ from the background.
cv::Rect inhalt(const cv::Mat& bgr) {
  cv::Mat maske(bgr.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < bgr.rows; ++y)
    for (int x = 0; x < bgr.cols; ++x) maske.at<uchar>(y, x) = bgr.at<cv::Vec3b>(y, x) != BG ? 255 : 0;
  std::vector<cv::Point> p;
  cv::findNonZero(maske, p);
  return p.empty() ? cv::Rect() : cv::boundingRect(p);
}

TEST(SpriteCache, EinpassenZuschneidenUndMitte) {
  struct Fall {
    int w, h;
    cv::Rect erwartet;
  };
  const Fall faelle[] = {
      {92, 59, {0, 8, 44, 28}},   // shrunk
      {88, 21, {0, 17, 44, 10}},  // 10.5 rounds half to even
      {20, 10, {0, 11, 44, 22}},  // enlarged
  };
  for (const auto& f : faelle) {
    const cv::Mat q = einpassen(bild_mit_rand(f.w, f.h), 44, BG);
    EXPECT_EQ(q.size(), cv::Size(44, 44));
    EXPECT_EQ(q.type(), CV_8UC3);
    EXPECT_EQ(inhalt(q), f.erwartet) << f.w << "x" << f.h;
  }
  // A fully transparent picture stays whole and shows only the background.
  EXPECT_EQ(inhalt(einpassen(cv::Mat(10, 10, CV_8UC4, cv::Scalar(0, 0, 0, 0)), 44, BG)), cv::Rect());
}

TEST(SpriteCache, PlatzhalterStriche) {
  const cv::Mat p = platzhalter_zeichnen(42, BG);
  const cv::Vec3b strich{125, 100, 90};
  std::string oben, links, unten, rechts;
  for (int i = 0; i < 42; ++i) {
    oben += p.at<cv::Vec3b>(6, i) == strich ? '#' : '.';
    unten += p.at<cv::Vec3b>(35, i) == strich ? '#' : '.';
    links += p.at<cv::Vec3b>(i, 6) == strich ? '#' : '.';
    rechts += p.at<cv::Vec3b>(i, 35) == strich ? '#' : '.';
  }
  const std::string erwartet = "......#####...#####...#####...#####.......";
  // Row 6 and column 6 also hold the first pixel of the dash that starts on the opposite side.
  const std::string mit_ecke = "......#####...#####...#####...######......";
  EXPECT_EQ(oben, mit_ecke);
  EXPECT_EQ(links, mit_ecke);
  EXPECT_EQ(unten, erwartet);
  EXPECT_EQ(rechts, erwartet);
  // 12 px or less: a plain square.
  const cv::Mat klein = platzhalter_zeichnen(12, BG);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(klein.at<cv::Vec3b>(y, x), BG);
  EXPECT_FALSE(sprite_cache::farbe_lesen("#12345"));
  EXPECT_EQ(*sprite_cache::farbe_lesen("#abc"), cv::Vec3b(0xcc, 0xbb, 0xaa));
}

class SpriteCacheTk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "keine Anzeige";
    ASSERT_TRUE(tk::starten());
    ordner_ = test::neuer_ordner("daten");
    test::schreiben(ordner_ / "items.json",
                    R"([{"slug": "ice_spear", "sprite": "spr_iceSpear"}, {"slug": "spr_other", "sprite": "spr_mine"},
                        {"slug": "ohne_bild"}])");
    for (auto name : {"spr_iceSpear", "spr_other", "spr_mine", "perk_x"}) png(name, 30, 20);
  }
  void TearDown() override { tk::beenden(); }
  void png(const std::string& name, int w, int h) {
    std::filesystem::create_directories(ordner_ / "sprites");
    qv::bildcodec::schreiben((ordner_ / "sprites" / (name + ".png")).string(), bild_mit_rand(w, h));
  }
  std::filesystem::path ordner_;
};

TEST_F(SpriteCacheTk, IndexUndZwischenspeicher) {
  SpriteCache cache(ordner_);
  EXPECT_EQ(cache.get(""), nullptr);
  EXPECT_EQ(cache.get("gibt_es_nicht"), nullptr);
  EXPECT_EQ(cache.get("ohne_bild"), nullptr);
  EXPECT_EQ(cache.size(), 0u);

  const auto slug = cache.get("ice_spear");
  ASSERT_NE(slug, nullptr);
  EXPECT_EQ(cache.get("spr_iceSpear"), slug);  // one image for slug and sprite
  EXPECT_EQ(cache.sprite_name("spr_other"), "spr_mine");  // the item's slug wins over a file name
  EXPECT_EQ(cache.sprite_name("perk_x"), "perk_x");      // pictures no item names
  EXPECT_EQ(cache.size(), 1u);

  EXPECT_NE(cache.get("ice_spear", 28), slug);
  EXPECT_NE(cache.get("ice_spear", 0, "#000"), slug);
  EXPECT_EQ(cache.get("ice_spear", 0, "kein"), nullptr);
  EXPECT_EQ(tk::rufen({"image", "width", slug->name()}), "44");
  ASSERT_NE(cache.placeholder(), nullptr);
  EXPECT_EQ(cache.placeholder(), cache.placeholder());
  EXPECT_EQ(cache.size(), 4u);

  // A shown image outlives the reload; a picture added since is found.
  png("spr_neu", 10, 10);
  EXPECT_EQ(cache.get("spr_neu"), nullptr);
  cache.reload();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(tk::rufen({"image", "width", slug->name()}), "44");
  EXPECT_NE(cache.get("spr_neu"), nullptr);
}

TEST_F(SpriteCacheTk, KaputteQuellen) {
  test::schreiben(ordner_ / "items.json", "{kein json");
  test::schreiben(ordner_ / "sprites" / "kaputt.png", "kein png");
  SpriteCache cache(ordner_);
  EXPECT_EQ(cache.get("ice_spear"), nullptr);    // no item part
  EXPECT_NE(cache.get("spr_iceSpear"), nullptr);  // pictures by sprite name
  EXPECT_EQ(cache.get("kaputt"), nullptr);
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace qv
