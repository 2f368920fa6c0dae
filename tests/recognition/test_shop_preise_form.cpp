// What a digit's shape proves and doubts: the holes and open sides of the price
// digits in the stroke font at several weights and in faces of other families. The
// shape never doubts a digit drawn as itself, proves a digit only against digits that
// cannot lose their way to its picture, and a broken or blurred stroke (a hole lost,
// a speck of noise, one row broken open) never proves another digit.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "recognition/ocr_probe.hpp"
#include "recognition/shop_preise_form.hpp"
#include "support/zeichnungen.hpp"
#include "synth/spielschrift.hpp"

namespace qv {
namespace {

using namespace shop_preise;

std::vector<cv::Mat> masken(std::string_view text, int hoehe, const synth::Schriftbild& schrift = {}) {
  std::vector<cv::Mat> aus;
  for (const auto& g : ocr_probe::glyphen_finden(test::ziffern_grau(text, hoehe, schrift))) aus.push_back(g.maske.clone());
  return aus;
}

const Formregeln REGELN{};

// The holes found row run by row run are the ground's 4-connected parts that do not
// reach the border, as OpenCV's labelling finds them: on every glyph of the digits
// and on random masks.
TEST(Ziffernform, LoecherWieDieBeschriftungDerBibliothek) {
  std::vector<cv::Mat> proben;
  for (const int hoehe : {12, 18, 35})
    for (const auto& m : masken("0123456789", hoehe, {.dicke = 8})) proben.push_back(m);
  cv::RNG zufall(97);
  for (int i = 0; i < 200; ++i) {
    cv::Mat m(zufall.uniform(1, 30), zufall.uniform(1, 30), CV_8UC1);
    zufall.fill(m, cv::RNG::UNIFORM, 0, 2);
    proben.push_back(m * 255);
  }
  for (const cv::Mat& maske : proben) {
    cv::Mat rand;
    cv::copyMakeBorder(maske == 0, rand, 1, 1, 1, 1, cv::BORDER_CONSTANT, 255);
    cv::Mat labels, stats, mitten;
    const int n = cv::connectedComponentsWithStats(rand, labels, stats, mitten, 4, CV_32S);
    std::vector<Loch> erwartet;
    const int aussen = labels.at<int>(0, 0);
    for (int k = 1; k < n; ++k) {
      if (k == aussen) continue;
      const double h = maske.rows, w = maske.cols;
      erwartet.push_back({stats.at<int>(k, cv::CC_STAT_AREA), (mitten.at<double>(k, 1) - 1 + 0.5) / h,
                          stats.at<int>(k, cv::CC_STAT_HEIGHT) / h, (mitten.at<double>(k, 0) - 1 + 0.5) / w});
    }
    // Holes at one height come left to right; the two sums may differ in the last bit.
    const auto ordnen = [](std::vector<Loch>& l) {
      std::sort(l.begin(), l.end(), [](const Loch& a, const Loch& b) {
        return std::pair(std::lround(a.mitte * 1e6), a.quer) < std::pair(std::lround(b.mitte * 1e6), b.quer);
      });
    };
    ordnen(erwartet);
    auto gefunden = loecher(maske);
    ordnen(gefunden);
    ASSERT_EQ(gefunden.size(), erwartet.size()) << maske.size();
    for (std::size_t i = 0; i < gefunden.size(); ++i) {
      EXPECT_EQ(gefunden[i].flaeche, erwartet[i].flaeche);
      EXPECT_NEAR(gefunden[i].mitte, erwartet[i].mitte, 1e-9);
      EXPECT_NEAR(gefunden[i].hoehe, erwartet[i].hoehe, 1e-9);
      EXPECT_NEAR(gefunden[i].quer, erwartet[i].quer, 1e-9);
    }
  }
  EXPECT_TRUE(loecher(cv::Mat()).empty());
}

// Every digit drawn as itself, in the stroke font at three weights and in the faces
// Debian ships, at three heights: the shape doubts none of them and proves none of
// them another digit. The 8 and the 0 of the stroke font are proved against their
// rivals, the 6 and 9 of faces whose arm and tail stand apart from the bowl as well;
// the stroke font's 6 and 9 close their gap to a row or two, which proves nothing.
TEST(Ziffernform, JedeZifferAlsSieSelbstBezweifeltNieUndBeweistNieEineAndere) {
  std::vector<std::pair<std::string, synth::Schriftbild>> schriften = {
      {"Strich 6", {.dicke = 6}}, {"Strich 7", {.dicke = 7}}, {"Strich 8", {.dicke = 8}}};
  for (const auto& z : test::debian_zeichnungen()) schriften.emplace_back(z.name, z.schrift);
  for (const int hoehe : {18, 26, 35}) {
    for (const auto& [name, schrift] : schriften) {
      const auto ziffern = masken("0123456789", hoehe, schrift);
      ASSERT_EQ(ziffern.size(), 10u) << name;
      for (std::size_t i = 0; i < ziffern.size(); ++i) {
        const char z = static_cast<char>('0' + i);
        const std::string wo = fmt::format("{} bei {} px in {}", z, hoehe, name);
        const Form f(ziffern[i], REGELN);
        EXPECT_FALSE(bezweifelt(f, z)) << wo << ", " << f.loecher().size() << " Loecher";
        for (const char andere : std::string_view("0123456789")) {
          if (andere != z) EXPECT_NE(beweist(f, std::string{z, andere}), andere) << wo;
        }
      }
      const auto beweis = [&](char z, std::string_view gegen) {
        const Form f(ziffern[static_cast<std::size_t>(z - '0')], REGELN);
        return beweist(f, std::string(1, z) + std::string(gegen));
      };
      if (schrift.schriftdatei.empty()) {
        EXPECT_EQ(beweis('8', "03569"), '8') << hoehe << " " << name;
        EXPECT_EQ(beweis('0', "35689"), '0') << hoehe << " " << name;
      }
      if (name == "LiberationSerif-Regular") {
        EXPECT_EQ(beweis('6', "0389"), '6') << hoehe << " " << name;
        EXPECT_EQ(beweis('9', "03568"), '9') << hoehe << " " << name;
      }
    }
  }
}

// What a blurred or broken stroke does to the holes (a hole lost, a speck of noise,
// one row broken open) never proves another digit; where it adds a hole the digit
// has not, the digit is doubted.
TEST(Ziffernform, VerloreneUndZugewonneneLoecherBeweisenNichts) {
  const auto maske = [](char z) { return masken(std::string(1, z), 26).at(0); };
  // An 8 whose small upper hole is blurred shut shows one low hole, as a 6 does, but
  // is closed on the right: that proves a 6 against a 0, never against an 8, and the
  // 8 stays undoubted.
  const cv::Mat acht = maske('8');
  const auto oben_loch = loecher(acht).at(0);
  cv::Mat fuellung = acht.clone();
  cv::floodFill(fuellung, cv::Point(acht.cols / 2, static_cast<int>(oben_loch.mitte * acht.rows)), 255);
  ASSERT_EQ(loecher(fuellung).size(), 1u);
  const Form zu(fuellung, REGELN);
  EXPECT_FALSE(bezweifelt(zu, '8'));
  EXPECT_EQ(beweist(zu, "86"), '?');
  EXPECT_EQ(beweist(zu, "60"), '6');
  // A heavy 6 whose upper curl touches its body encloses a small hole where an 8 has
  // its upper one: too small to prove an 8, and a hole a 6 has not.
  const cv::Mat schwere_sechs = masken("6", 18, {.dicke = 10}).at(0);
  const Form schwer(schwere_sechs, REGELN);
  ASSERT_EQ(schwer.loecher().size(), 2u);
  EXPECT_EQ(beweist(schwer, "86"), '?');
  EXPECT_TRUE(bezweifelt(schwer, '6'));
  // A 0 broken open has no hole, as a 3: no hole proves nothing, and a 0 may lose it.
  cv::Mat null = maske('0');
  null.rowRange(0, null.rows / 4).colRange(null.cols / 2 - 1, null.cols / 2 + 2).setTo(0);
  const Form offen(null, REGELN);
  EXPECT_TRUE(offen.loecher().empty());
  EXPECT_EQ(beweist(offen, "03"), '?');
  EXPECT_FALSE(bezweifelt(offen, '0'));
  // Beside a 6, a speck of ground enclosed by noise counts for nothing; a bigger one
  // is a second hole, which a 6 has not.
  const cv::Mat sechs = maske('6');
  const auto daneben = [&](int loch) {
    cv::Mat breiter = cv::Mat::zeros(sechs.rows, sechs.cols + loch + 6, CV_8UC1);
    sechs.copyTo(breiter(cv::Rect(0, 0, sechs.cols, sechs.rows)));
    breiter(cv::Rect(sechs.cols + 2, 2, loch + 2, loch + 2)).setTo(255);
    breiter(cv::Rect(sechs.cols + 3, 3, loch, loch)).setTo(0);
    return breiter;
  };
  const cv::Mat fleck = daneben(1), zweites = daneben(4);
  EXPECT_FALSE(bezweifelt(Form(fleck, REGELN), '6'));
  EXPECT_TRUE(bezweifelt(Form(zweites, REGELN), '6'));
  EXPECT_EQ(beweist(Form(zweites, REGELN), "60"), '?');
  // Digits without a hole are doubted by any hole: an 8 taken for a 3.
  EXPECT_TRUE(bezweifelt(Form(acht, REGELN), '3'));
  EXPECT_TRUE(bezweifelt(Form(acht, REGELN), '1'));
}

// A 3 of light or middle strokes is open on the left between its bowls (a heavy one
// may close up there and then proves nothing); an 8 never is, not even one whose
// strokes broke open on the left and lost both holes.
TEST(Ziffernform, LinksOffenIstEineDreiNieEineAcht) {
  for (const int hoehe : {18, 26, 35}) {
    for (const int dicke : {4, 6, 8, 10}) {
      const auto glyphen = masken("38", hoehe, {.dicke = dicke});
      ASSERT_EQ(glyphen.size(), 2u);
      const std::string wo = fmt::format(" bei {} px, Dicke {}", hoehe, dicke);
      if (dicke <= 6) {
        EXPECT_TRUE(Form(glyphen[0], REGELN).links_offen()) << "3" << wo;
        EXPECT_EQ(beweist(Form(glyphen[0], REGELN), "38"), '3') << wo;
      }
      EXPECT_FALSE(Form(glyphen[1], REGELN).links_offen()) << "8" << wo;
      cv::Mat gebrochen = glyphen[1].clone();
      for (const auto& l : loecher(gebrochen)) {
        const int y = static_cast<int>(l.mitte * gebrochen.rows);
        gebrochen.rowRange(std::max(0, y - 1), y + 1).colRange(0, gebrochen.cols / 2).setTo(0);
      }
      EXPECT_TRUE(loecher(gebrochen).empty()) << wo;
      EXPECT_FALSE(Form(gebrochen, REGELN).links_offen()) << "8 ohne Loecher" << wo;
    }
  }
  EXPECT_FALSE(Form(cv::Mat(), REGELN).links_offen());
}

// The 6's arm ends short of its bowl and the 9's tail short of its bowl, in the
// stroke font and in the serif face: the ground reaches in past the middle on the
// 6's upper right and the 9's lower left, and an 8's never does, at any weight.
TEST(Ziffernform, OffenWieSechsUndNeunIstNieEineAcht) {
  const std::string serif = test::SERIF_SCHRIFTDATEI;
  for (const int hoehe : {18, 26, 35}) {
    for (const synth::Schriftbild& schrift : {synth::Schriftbild{.dicke = 6}, synth::Schriftbild{.dicke = 7},
                                              synth::Schriftbild{.dicke = 8}, synth::Schriftbild{.schriftdatei = serif}}) {
      const auto glyphen = masken("689", hoehe, schrift);
      ASSERT_EQ(glyphen.size(), 3u);
      const std::string wo = fmt::format(" bei {} px, {}", hoehe, schrift.schriftdatei.empty() ? std::to_string(schrift.dicke) : "Serif");
      const Form sechs(glyphen[0], REGELN), acht(glyphen[1], REGELN), neun(glyphen[2], REGELN);
      // A heavy small 6 or 9 closes its arm onto its bowl; the stroke font's gap is
      // a row or two, the serif face's spans rows.
      const bool zu = hoehe < 26 && schrift.schriftdatei.empty() && schrift.dicke > 6;
      const double zeilen = schrift.schriftdatei.empty() ? 0.0 : REGELN.offen_zeilen_beweis;
      if (!zu) {
        EXPECT_TRUE(sechs.offen(Seite::rechts_oben, zeilen)) << "6" << wo;
        EXPECT_TRUE(neun.offen(Seite::links_unten, zeilen)) << "9" << wo;
      }
      EXPECT_FALSE(sechs.offen(Seite::links_unten, 0.0)) << "6" << wo;
      EXPECT_FALSE(acht.offen(Seite::rechts_oben, 0.0)) << "8" << wo;
      EXPECT_FALSE(acht.offen(Seite::links_unten, 0.0)) << "8" << wo;
      EXPECT_FALSE(neun.offen(Seite::rechts_oben, 0.0)) << "9" << wo;
    }
  }
  EXPECT_FALSE(Form(cv::Mat(), REGELN).offen(Seite::rechts_oben, 0.0));
  EXPECT_FALSE(Form(cv::Mat(), REGELN).offen(Seite::links_unten, 0.0));
}

}  // namespace
}  // namespace qv
