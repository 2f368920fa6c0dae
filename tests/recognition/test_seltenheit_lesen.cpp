#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "recognition/seltenheit_lesen.hpp"

namespace qv {
namespace {

namespace sl = seltenheit_lesen;

// A dark picture with a coin at (100, 100) and a block of one colour (r, g, b) where
// the digits stand right of it, at a played height of 1440.
constexpr int MX = 100, MY = 100;
cv::Mat preisbild(const sl::Rgb& rgb, int pixel = 200) {
  cv::Mat bild(200, 300, CV_8UC3, cv::Scalar(30, 40, 50));
  cv::circle(bild, {MX, MY}, 18, cv::Scalar(30, 190, 240), cv::FILLED);
  const int breite = std::max(1, pixel / 10);
  bild(cv::Rect(MX + 30, MY - 5, breite, std::min(10, pixel))).setTo(cv::Scalar(rgb[2], rgb[1], rgb[0]));
  return bild;
}

TEST(SeltenheitLesen, TafelfarbenUndNormierung) {
  // Every table colour finds its own row at distance 0 and far ahead of the next.
  for (const auto& z : sl::TAFEL) {
    const auto t = sl::tafelfarbe_zuordnen({double(z.rgb[0]), double(z.rgb[1]), double(z.rgb[2])});
    EXPECT_EQ(t.zeile, z.name);
    EXPECT_NEAR(t.abstand, 0.0, 1e-9);
    EXPECT_GT(t.vorsprung, 43.0) << z.name;
  }
  // Dimming changes nothing: only the hue counts.
  const auto grau = sl::tafelfarbe_zuordnen({200, 200, 200});
  EXPECT_EQ(grau.zeile, "common");
  EXPECT_NEAR(grau.abstand, 0.0, 1e-9);
  EXPECT_EQ(sl::tafel_belegt(), (std::vector<std::string>{"common", "epic", "legendary", "rare"}));
  EXPECT_EQ(sl::tafel_unbelegt(), (std::vector<std::string>{"tafelzeile_5", "tafelzeile_6", "tafelzeile_7"}));
}

TEST(SeltenheitLesen, MessungenMitGrund) {
  struct Fall {
    const char* name;
    cv::Mat bild;
    std::optional<std::string> seltenheit, zeile;
    std::string grund;
  };
  cv::Mat dunkel = preisbild({169, 169, 169});
  const std::vector<Fall> faelle = {
      {"weiss", preisbild({255, 255, 255}), "common", "common", ""},
      {"gedimmtes Weiss", preisbild({200, 200, 200}), "common", "common", ""},
      {"hellblau", preisbild({184, 230, 255}), "rare", "rare", ""},
      {"lila", preisbild({218, 178, 255}), "epic", "epic", ""},
      {"gold", preisbild({255, 224, 153}), "legendary", "legendary", ""},
      {"unbelegte Zeile", preisbild({255, 252, 204}), std::nullopt, "tafelzeile_5",
       "tafelzeile_5 ist im Programm vorhanden, aber keiner Seltenheit belegt zugeordnet"},
      {"gruen", preisbild({0, 255, 0}), std::nullopt, std::nullopt, "keine Tafelfarbe in der Naehe (Abstand 299.0)"},
      {"zwischen zwei Zeilen", preisbild({255, 254, 231}), std::nullopt, "common",
       "zwei Tafelfarben zu dicht beieinander (Vorsprung 3.1)"},
      {"zu dunkel", dunkel, std::nullopt, std::nullopt, "zu dunkel (Vmax 169)"},
      {"zu wenige Kernpixel", preisbild({255, 255, 255}, 7), std::nullopt, std::nullopt, "zu wenig Kernpixel (7)"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto m = sl::seltenheit_am_preis(f.bild, std::pair{MX, MY}, 1440);
    EXPECT_EQ(m.seltenheit, f.seltenheit);
    if (f.zeile) { EXPECT_EQ(m.tafelzeile, f.zeile); }
    EXPECT_EQ(m.grund, f.grund);
    EXPECT_EQ(m.rgb.has_value(), m.tafelzeile.has_value());
    EXPECT_EQ(std::isinf(m.abstand), !m.rgb.has_value());
  }

  const auto ohne = sl::seltenheit_am_preis(preisbild({255, 255, 255}), std::nullopt, 1440);
  EXPECT_EQ(ohne.grund, "keine Preis-Muenze (Tooltip oder leergekauft)");
  EXPECT_TRUE(std::isinf(ohne.abstand));
  EXPECT_EQ(ohne.vorsprung, 0.0);
  EXPECT_EQ(sl::seltenheit_am_preis(preisbild({255, 255, 255}), std::pair{295, 100}, 1440).grund,
            "Kasten ausserhalb des Bildes");
  EXPECT_EQ(sl::ziffernkern(cv::Mat(), {MX, MY}, 1440).grund, "kein Bild");
}

// The digit core's colour is the most frequent one, so the lighter rim where the
// flat colour meets the background does not pull it; the coin's gold never counts.
TEST(SeltenheitLesen, HaeufigsteKernfarbeOhneMuenze) {
  cv::Mat bild = preisbild({184, 230, 255});
  bild(cv::Rect(MX + 50, MY - 5, 12, 10)).setTo(cv::Scalar(250, 240, 225));  // rim towards white, V 250
  cv::circle(bild, {MX + 80, MY}, 8, cv::Scalar(30, 190, 240), cv::FILLED);  // a gold coin, brighter than the digits
  const auto k = sl::ziffernkern(bild, {MX, MY}, 1440);
  ASSERT_TRUE(k.farbe);
  EXPECT_EQ(*k.farbe, (sl::Rgb{184, 230, 255}));
  EXPECT_EQ(k.pixel, 200 + 120);
  EXPECT_EQ(sl::seltenheit_am_preis(bild, std::pair{MX, MY}, 1440).seltenheit, "rare");
}

// The reader's knobs reach the measurement; the defaults are today's.
TEST(SeltenheitLesen, KnoepfeZaehlen) {
  sl::Einstellungen dunkler;
  dunkler.kern_v_min = 160;
  sl::Einstellungen weniger;
  weniger.kern_min_pixel = 7;
  sl::Einstellungen dichter;
  dichter.min_vorsprung = 3.0;
  sl::Einstellungen naeher;
  naeher.max_abstand = 0.5;
  struct Fall {
    const char* name;
    cv::Mat bild;
    sl::Einstellungen k;
    std::optional<std::string> seltenheit;
    std::string grund;
  };
  const std::vector<Fall> faelle = {
      {"dunkel, Vorgabe", preisbild({169, 169, 169}), {}, std::nullopt, "zu dunkel (Vmax 169)"},
      {"dunkel, tiefere Schwelle", preisbild({169, 169, 169}), dunkler, "common", ""},
      {"sieben Pixel, Vorgabe", preisbild({255, 255, 255}, 7), {}, std::nullopt, "zu wenig Kernpixel (7)"},
      {"sieben Pixel genuegen", preisbild({255, 255, 255}, 7), weniger, "common", ""},
      {"zwischen zwei Zeilen, kleiner Vorsprung genuegt", preisbild({255, 254, 231}), dichter, "common", ""},
      {"leicht verschoben, zu fern", preisbild({184, 229, 255}), naeher, std::nullopt,
       "keine Tafelfarbe in der Naehe (Abstand 1.0)"},
  };
  for (const auto& f : faelle) {
    const auto m = sl::seltenheit_am_preis(f.bild, std::pair{MX, MY}, 1440, f.k);
    EXPECT_EQ(m.seltenheit, f.seltenheit) << f.name;
    EXPECT_EQ(m.grund, f.grund) << f.name;
  }
  const capture::FundAnsicht fund({{MX, 0}}, {std::pair{MX, MY}});
  EXPECT_EQ(sl::seltenheiten_zum_fund(capture::bildrahmen(preisbild({169, 169, 169}), 3440, 1440), fund, dunkler)[0].seltenheit,
            "common");
}

TEST(SeltenheitLesen, EineMessungJeFeld) {
  const cv::Mat bild = preisbild({218, 178, 255});
  EXPECT_TRUE(sl::seltenheiten_zum_fund(capture::bildrahmen(bild), std::nullopt).empty());
  EXPECT_TRUE(sl::seltenheiten_zum_fund(capture::bildrahmen(cv::Mat()), capture::FundAnsicht({{1, 2}})).empty());
  // The coin list is shorter than the fields: the rest has no coin. A played height
  // of 1440 comes from the content rectangle, not from the small picture.
  const capture::FundAnsicht fund({{MX, 0}, {MX, 0}, {MX, 0}}, {std::pair{MX, MY}, std::nullopt});
  const auto m = sl::seltenheiten_zum_fund(capture::bildrahmen(bild, 3440, 1440), fund);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].seltenheit, "epic");
  EXPECT_EQ(m[1].grund, "keine Preis-Muenze (Tooltip oder leergekauft)");
  EXPECT_EQ(m[2].grund, "keine Preis-Muenze (Tooltip oder leergekauft)");
  EXPECT_EQ(sl::seltenheiten_zum_fund(capture::bildrahmen(bild, std::nullopt, std::nullopt, capture::ContentRect{0, 0, 2560, 1440}), fund)[0]
                .seltenheit,
            "epic");
}

}  // namespace
}  // namespace qv
