// What a digit's shape is: the holes and open sides of the price digits in the stroke
// font at several weights and in faces of other families, measured against the
// templates cut from the same face. The shape never doubts a digit drawn as its own
// template, proves no digit another, and a broken or blurred stroke (a hole lost, a
// speck of noise, one row broken open) proves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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

// The templates of a face as a user's set holds them: each digit cut from a drawing
// at the day counter's size (35 pixels), fitted into the comparison box.
std::vector<cv::Mat> vorlagen(const synth::Schriftbild& schrift) {
  std::vector<cv::Mat> aus;
  for (const auto& g : ocr_probe::glyphen_finden(test::ziffern_grau("0123456789", 35, schrift))) {
    if (aus.size() < 10) aus.push_back(ocr_probe::in_kasten(g.patch));
  }
  return aus;
}

// Their shapes; the 9 from the 6 turned half round, as the reader measures it. hoehe:
// each template shrunk to a glyph's height first, as the reader measures the rivals of
// a digit the shape decides.
std::map<char, Gestalt> formen_der(const std::vector<cv::Mat>& v, bool echte_neun = false, int hoehe = 0) {
  std::map<char, Gestalt> formen;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char z = static_cast<char>('0' + i);
    if (z == '9' && !echte_neun) continue;
    if (auto f = vorlagenform(v[i], REGELN, false, hoehe)) formen.emplace(z, *f);
  }
  if (!echte_neun && v.size() > 6) {
    if (auto f = vorlagenform(v[6], REGELN, true, hoehe)) formen.emplace('9', *f);
  }
  return formen;
}

std::map<char, Gestalt> vorlagen_formen(const synth::Schriftbild& schrift, bool echte_neun = false) {
  return formen_der(vorlagen(schrift), echte_neun);
}

// The template shapes around a glyph's height, as the reader measures them for it.
Formen_um formen_um(const std::vector<cv::Mat>& v, int hoehe) {
  Formen_um aus;
  for (const int h : hoehen_um(hoehe, REGELN))
    for (const auto& [z, f] : formen_der(v, false, h)) aus[z].push_back(f);
  return aus;
}

std::vector<std::pair<char, const Gestalt*>> kandidaten(const std::map<char, Gestalt>& formen, std::string_view ziffern) {
  std::vector<std::pair<char, const Gestalt*>> aus;
  for (const char z : ziffern) aus.emplace_back(z, &formen.at(z));
  return aus;
}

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
// Debian ships, at three heights: the shape doubts none of them against the face's
// own template and proves none of them another digit; the 8 and the 0 are proved
// against their close rivals. A 9 is measured against its own face's 9 here: the
// turned 6 stands for it only where the face's 9 is one.
TEST(Ziffernform, JedeZifferAlsIhreVorlageBezweifeltNieUndBeweistNieEineAndere) {
  std::vector<std::pair<std::string, synth::Schriftbild>> schriften = {
      {"Strich 6", {.dicke = 6}}, {"Strich 7", {.dicke = 7}}, {"Strich 8", {.dicke = 8}}, {"Strich 11", {.dicke = 11}}};
  for (const auto& z : test::debian_zeichnungen()) schriften.emplace_back(z.name, z.schrift);
  for (const auto& [name, schrift] : schriften) {
    const auto formen = vorlagen_formen(schrift, true);
    ASSERT_EQ(formen.size(), 10u) << name;
    for (const int hoehe : {18, 26, 35}) {
      const auto ziffern = masken("0123456789", hoehe, schrift);
      ASSERT_EQ(ziffern.size(), 10u) << name;
      for (std::size_t i = 0; i < ziffern.size(); ++i) {
        const char z = static_cast<char>('0' + i);
        const std::string wo = fmt::format("{} bei {} px in {}", z, hoehe, name);
        const Form f(ziffern[i], REGELN);
        EXPECT_FALSE(bezweifelt(f, formen.at(z))) << wo << ", " << f.loecher().size() << " Loecher";
        for (const char andere : std::string_view("0123456789")) {
          if (andere != z) EXPECT_NE(beweist(f, kandidaten(formen, std::string{z, andere})), andere) << wo;
        }
      }
      if (hoehe == 35) {
        EXPECT_EQ(beweist(Form(ziffern[8], REGELN), kandidaten(formen, "8035")), '8') << name;
        EXPECT_EQ(beweist(Form(ziffern[0], REGELN), kandidaten(formen, "0863")), '0') << name;
      }
    }
  }
}

// What a blurred or broken stroke does to the holes (a hole lost, a speck of noise,
// one row broken open) never proves another digit; where it adds a hole the face's
// template has not, the digit is doubted, and where the face's template has it too
// (a heavy 6 whose curl closes), it is not.
TEST(Ziffernform, VerloreneUndZugewonneneLoecherBeweisenNichts) {
  const auto formen = vorlagen_formen({});
  const auto maske = [](char z) { return masken(std::string(1, z), 26).at(0); };
  // An 8 whose small upper hole is blurred shut shows one low hole, as a 6 does: a 6
  // against a 0, never against an 8, and the 8 stays undoubted.
  const cv::Mat acht = maske('8');
  const auto oben_loch = loecher(acht).at(0);
  cv::Mat fuellung = acht.clone();
  cv::floodFill(fuellung, cv::Point(acht.cols / 2, static_cast<int>(oben_loch.mitte * acht.rows)), 255);
  ASSERT_EQ(loecher(fuellung).size(), 1u);
  const Form zu(fuellung, REGELN);
  EXPECT_FALSE(bezweifelt(zu, formen.at('8')));
  EXPECT_EQ(beweist(zu, kandidaten(formen, "86")), '?');
  EXPECT_EQ(beweist(zu, kandidaten(formen, "60")), '6');
  // A heavy 6 whose upper curl touches its body encloses a second hole: against the
  // game's 6 a hole it has not, against the heavy face's own 6 its own shape.
  const synth::Schriftbild schwer{.dicke = 11};
  const cv::Mat schwere_sechs = masken("6", 26, schwer).at(0);
  const Form sechs_zu(schwere_sechs, REGELN);
  ASSERT_EQ(sechs_zu.loecher().size(), 2u);
  EXPECT_TRUE(bezweifelt(sechs_zu, formen.at('6')));
  const auto schwere_formen = vorlagen_formen(schwer);
  EXPECT_FALSE(bezweifelt(sechs_zu, schwere_formen.at('6')));
  // Its holes are the heavy 8's as well: only the templates tell those two apart.
  EXPECT_EQ(beweist(sechs_zu, kandidaten(schwere_formen, "60")), '6');
  EXPECT_EQ(beweist(sechs_zu, kandidaten(schwere_formen, "68")), '?');
  EXPECT_EQ(beweist(sechs_zu, kandidaten(formen, "86")), '?');
  // A 0 broken open has no hole, as a 3: no hole proves nothing, and a 0 may lose it.
  cv::Mat null = maske('0');
  null.rowRange(0, null.rows / 4).colRange(null.cols / 2 - 1, null.cols / 2 + 2).setTo(0);
  const Form offen(null, REGELN);
  EXPECT_TRUE(offen.loecher().empty());
  EXPECT_EQ(beweist(offen, kandidaten(formen, "03")), '?');
  EXPECT_FALSE(bezweifelt(offen, formen.at('0')));
  // Beside a 6, a speck of ground enclosed by noise counts for nothing; a bigger one
  // is a second hole, which the face's 6 has not.
  const cv::Mat sechs = maske('6');
  const auto daneben = [&](int loch) {
    cv::Mat breiter = cv::Mat::zeros(sechs.rows, sechs.cols + loch + 6, CV_8UC1);
    sechs.copyTo(breiter(cv::Rect(0, 0, sechs.cols, sechs.rows)));
    breiter(cv::Rect(sechs.cols + 2, 2, loch + 2, loch + 2)).setTo(255);
    breiter(cv::Rect(sechs.cols + 3, 3, loch, loch)).setTo(0);
    return breiter;
  };
  const cv::Mat fleck = daneben(1), zweites = daneben(4);
  EXPECT_FALSE(bezweifelt(Form(fleck, REGELN), formen.at('6')));
  EXPECT_TRUE(bezweifelt(Form(zweites, REGELN), formen.at('6')));
  EXPECT_EQ(beweist(Form(zweites, REGELN), kandidaten(formen, "60")), '?');
  // Digits whose template has no hole are doubted by any hole: an 8 taken for a 3 or a 1.
  EXPECT_TRUE(bezweifelt(Form(acht, REGELN), formen.at('3')));
  EXPECT_TRUE(bezweifelt(Form(acht, REGELN), formen.at('1')));
}

// A 3 of light or middle strokes is open on the left between its bowls (a heavy one
// may close up there and then proves nothing); an 8 never is, not even one whose
// strokes broke open on the left and lost both holes.
TEST(Ziffernform, LinksOffenIstEineDreiNieEineAcht) {
  for (const int dicke : {4, 6, 8, 10}) {
    const auto formen = vorlagen_formen({.dicke = dicke});
    for (const int hoehe : {18, 26, 35}) {
      const auto glyphen = masken("38", hoehe, {.dicke = dicke});
      ASSERT_EQ(glyphen.size(), 2u);
      const std::string wo = fmt::format(" bei {} px, Dicke {}", hoehe, dicke);
      if (dicke <= 6) {
        EXPECT_TRUE(Form(glyphen[0], REGELN).links_offen()) << "3" << wo;
        EXPECT_EQ(beweist(Form(glyphen[0], REGELN), kandidaten(formen, "38")), '3') << wo;
      }
      EXPECT_FALSE(Form(glyphen[1], REGELN).links_offen()) << "8" << wo;
      cv::Mat gebrochen = glyphen[1].clone();
      for (const auto& l : loecher(gebrochen)) {
        const int y = static_cast<int>(l.mitte * gebrochen.rows);
        gebrochen.rowRange(std::max(0, y - 1), y + 1).colRange(0, gebrochen.cols / 2).setTo(0);
      }
      EXPECT_TRUE(loecher(gebrochen).empty()) << wo;
      EXPECT_FALSE(Form(gebrochen, REGELN).links_offen()) << "8 ohne Loecher" << wo;
      // Two broken rows open a side over rows only at the smallest size, where the
      // templates must tell the two apart.
      if (hoehe > 18) EXPECT_NE(beweist(Form(gebrochen, REGELN), kandidaten(formen, "38")), '3') << wo;
    }
  }
  EXPECT_FALSE(Form(cv::Mat(), REGELN).links_offen());
}

// A 4 whose bar a broken stroke opened to its counter has lost its hole and stands
// open below, but on the left between the middle rows it is closed by its slant: it is
// doubted as a 3, whose template is open there, in the stroke font at any weight and
// in a serif face (a 4 of JPEG 85 read as a 3: 384 as 383).
TEST(Ziffernform, EineVierMitOffenemBalkenIstKeineDrei) {
  const std::string serif = test::SERIF_SCHRIFTDATEI;
  for (const synth::Schriftbild& schrift : {synth::Schriftbild{.dicke = 4}, synth::Schriftbild{.dicke = 6},
                                            synth::Schriftbild{.dicke = 8}, synth::Schriftbild{.schriftdatei = serif}}) {
    const auto formen = vorlagen_formen(schrift);
    ASSERT_TRUE(formen.at('3').links_offen);
    for (const int hoehe : {18, 26, 35}) {
      const auto glyphen = masken("4", hoehe, schrift);
      ASSERT_EQ(glyphen.size(), 1u);
      const std::string wo = fmt::format(" bei {} px, {}", hoehe, schrift.schriftdatei.empty() ? std::to_string(schrift.dicke) : "Serif");
      cv::Mat gebrochen = glyphen[0].clone();
      const auto l = loecher(gebrochen);
      ASSERT_EQ(l.size(), 1u) << wo;
      // Down from the counter's left through the bar, one column wide.
      const int x = std::max(0, static_cast<int>(l[0].quer * gebrochen.cols) - 1);
      int y = static_cast<int>(l[0].mitte * gebrochen.rows);
      while (y < gebrochen.rows && gebrochen.at<uchar>(y, x) == 0) ++y;
      while (y < gebrochen.rows && gebrochen.at<uchar>(y, x) != 0) gebrochen.at<uchar>(y++, x) = 0;
      ASSERT_TRUE(loecher(gebrochen).empty()) << wo;
      EXPECT_TRUE(bezweifelt(Form(gebrochen, REGELN), formen.at('3'))) << "4 als 3" << wo;
    }
  }
}

// An 8 whose stroke broke open beside its upper hole, where the ground reaches in by
// a row, is doubted as an 8: a 6 whose curl stands ajar looks so (a heavy 6 of JPEG 85
// read as an 8: 468 as 488).
TEST(Ziffernform, EineAchtOffenNebenIhremVerlorenenLochIstZweifelhaft) {
  const synth::Schriftbild schrift{.dicke = 10};
  const auto formen = vorlagen_formen(schrift);
  for (const int hoehe : {18, 26}) {
    cv::Mat acht = masken("8", hoehe, schrift).at(0);
    const Loch oben = loecher(acht).at(0);
    const int y = static_cast<int>(oben.mitte * acht.rows);
    // The right stroke beside the upper hole, cut through in one row.
    int x = acht.cols - 1;
    while (x >= 0 && acht.at<uchar>(y, x) == 0) --x;
    while (x >= 0 && acht.at<uchar>(y, x) != 0) acht.at<uchar>(y, x--) = 0;
    ASSERT_EQ(loecher(acht).size(), 1u) << hoehe << " px";
    EXPECT_TRUE(bezweifelt(Form(acht, REGELN), formen.at('8'))) << hoehe << " px";
  }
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
      if (!zu) {
        EXPECT_GT(sechs.offene_zeilen(Seite::rechts_oben), 0) << "6" << wo;
        EXPECT_GT(neun.offene_zeilen(Seite::links_unten), 0) << "9" << wo;
      }
      if (!schrift.schriftdatei.empty()) {
        EXPECT_TRUE(sechs.offen(Seite::rechts_oben)) << "6" << wo;
        EXPECT_TRUE(neun.offen(Seite::links_unten)) << "9" << wo;
      }
      EXPECT_EQ(sechs.offene_zeilen(Seite::links_unten), 0) << "6" << wo;
      EXPECT_EQ(acht.offene_zeilen(Seite::rechts_oben), 0) << "8" << wo;
      EXPECT_EQ(acht.offene_zeilen(Seite::links_unten), 0) << "8" << wo;
      EXPECT_EQ(neun.offene_zeilen(Seite::rechts_oben), 0) << "9" << wo;
    }
  }
  EXPECT_EQ(Form(cv::Mat(), REGELN).offene_zeilen(Seite::rechts_oben), 0);
  EXPECT_FALSE(Form(cv::Mat(), REGELN).offen(Seite::links_unten));
}

// The 1's stem is where its face's template has it: a sans 1 whose flag reaches far
// down is a stem below the flag only, a serif 1 between its flag and its foot. A
// glyph is held to its own face's stem, never to one measured on another face.
TEST(Ziffernform, DieEinsIstEinStammWoIhreVorlageEinerIst) {
  for (const auto& z : test::debian_zeichnungen()) {
    const auto formen = vorlagen_formen(z.schrift, true);
    ASSERT_TRUE(formen.at('1').stamm.has_value()) << z.name;
    for (const int hoehe : {18, 26, 35}) {
      const auto ziffern = masken("1307", hoehe, z.schrift);
      ASSERT_EQ(ziffern.size(), 4u) << z.name;
      EXPECT_FALSE(bezweifelt(Form(ziffern[0], REGELN), formen.at('1'))) << z.name << " " << hoehe;
      for (std::size_t i = 1; i < ziffern.size(); ++i)
        EXPECT_TRUE(bezweifelt(Form(ziffern[i], REGELN), formen.at('1'))) << z.name << " " << hoehe << " " << i;
    }
  }
}

// A 6 whose curl stands ajar in its face's template closes it when drawn small and then
// has an 8's holes: the face's own 6, shrunk to heights around the glyph's, shows them
// too, so the holes prove no 8 against that 6 (the stroke face at thickness 10 read 106
// as 108 at 1280 x 720). Where the face's 6 stays open near that height (the game's own
// drawing at the sweep's sizes), its 8s are proved as before. Over thicknesses and
// heights: no 6 is proved an 8, and no 8 a 6.
TEST(Ziffernform, EineSechsDieKleinIhrenBogenSchliesstIstKeineAcht) {
  int geschlossen = 0;
  std::vector<int> achten_bewiesen;
  for (const int dicke : {6, 7, 8, 9, 10, 11}) {
    const synth::Schriftbild schrift{.dicke = dicke};
    const auto v = vorlagen(schrift);
    const auto formen = formen_der(v);
    for (int hoehe = 12; hoehe <= 26; ++hoehe) {
      const std::string wo = fmt::format("Dicke {}, {} px", dicke, hoehe);
      const auto ziffern = masken("0123456789", hoehe, schrift);
      ASSERT_EQ(ziffern.size(), 10u) << wo;
      const Form sechs(ziffern[6], REGELN), acht(ziffern[8], REGELN);
      const auto um_sechs = formen_um(v, sechs.maske().rows), um_acht = formen_um(v, acht.maske().rows);
      EXPECT_NE(beweist(sechs, kandidaten(formen, "86"), &um_sechs), '8') << wo;
      EXPECT_NE(beweist(sechs, kandidaten(formen, "68"), &um_sechs), '8') << wo;
      const char a = beweist(acht, kandidaten(formen, "86"), &um_acht);
      EXPECT_NE(a, '6') << wo;
      if (sechs.loecher().size() == 2) ++geschlossen;
      if (dicke == synth::SPIEL_DICKE && a == '8') achten_bewiesen.push_back(hoehe);
      // Without the rule the 6 that closed at thickness 10 is proved an 8.
      if (dicke == 10 && hoehe == 18) {
        Formregeln ohne = REGELN;
        ohne.klein_zweifeln = false;
        EXPECT_EQ(beweist(Form(ziffern[6], ohne), kandidaten(formen, "86"), &um_sechs), '8') << wo;
      }
    }
  }
  EXPECT_GT(geschlossen, 0);
  // The game's own 8s stay proved from the height of the smallest window's digits up.
  for (int hoehe = 17; hoehe <= 26; ++hoehe) {
    EXPECT_NE(std::find(achten_bewiesen.begin(), achten_bewiesen.end(), hoehe), achten_bewiesen.end()) << hoehe;
  }
}

// A 7 drawn larger or smaller than its template stands its stem a little further in
// or out (hinting sets the stroke's pixels anew at every size): beside the stem the
// ground reaches a few hundredths of the width further than in the template, which is
// no other digit; a 7 read as a 3 is still doubted where the 3 closes its bowls, and
// without the outline rule it is not.
TEST(Ziffernform, EineSiebenAndererGroesseBleibtEineSiebenUndWirdKeineDrei) {
  std::vector<std::pair<std::string, synth::Schriftbild>> schriften = {{"Strich 10", {.dicke = 10}}};
  for (const auto& z : test::los_zeichnungen(true)) schriften.emplace_back(z.name, z.schrift);
  for (const char* name : {"FreeSansBold", "LiberationSans-Bold"}) schriften.emplace_back(name, test::debian_zeichnung(name).schrift);
  Formregeln ohne = REGELN;
  ohne.umriss_zweifeln = false;
  int ohne_regel_drei = 0;
  for (const auto& [name, schrift] : schriften) {
    const auto formen = vorlagen_formen(schrift);
    for (int hoehe = 17; hoehe <= 40; ++hoehe) {
      const auto ziffern = masken("7", hoehe, schrift);
      ASSERT_EQ(ziffern.size(), 1u) << name;
      const std::string wo = fmt::format("7 bei {} px in {}", hoehe, name);
      EXPECT_FALSE(bezweifelt(Form(ziffern[0], REGELN), formen.at('7'))) << wo;
      const bool drei = bezweifelt(Form(ziffern[0], REGELN), formen.at('3'));
      ohne_regel_drei += drei && !bezweifelt(Form(ziffern[0], ohne), formen.at('3'));
    }
  }
  EXPECT_GT(ohne_regel_drei, 0);
}

}  // namespace
}  // namespace qv
