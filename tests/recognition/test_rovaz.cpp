// The own tower reader on rendered towers, and the masked correlation it rests on.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "recognition/maskenkorrelation.hpp"
#include "recognition/rovaz.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using matcher::ItemMatcher;

// The matcher is given this folder itself, the renderer the sprites folder in it.
fs::path daten() { return test::quellbaum() / "data"; }

// OpenCV's own masked matching is the yardstick: the best score and its place in a window must
// agree for one and three channels and for growing sizes. The generator's fixed seed gives every
// run the same pictures.
TEST(Maskenkorrelation, StimmtMitOpenCvsMaskiertemKoeffizientenUeberein) {
  cv::RNG rng(7);
  for (int kanaele : {1, 3}) {
    for (int fall = 0; fall < 4; ++fall) {
      cv::Mat bild(40 + fall * 7, 45, CV_8UC(kanaele)), vorlage(17 + fall, 13 + 2 * fall, CV_8UC(kanaele));
      rng.fill(bild, cv::RNG::UNIFORM, 0, 256);
      rng.fill(vorlage, cv::RNG::UNIFORM, 0, 256);
      cv::Mat maske(vorlage.size(), CV_8UC1, cv::Scalar(0));
      // The tilted ellipse leaves the template's corners out of the mask, so an implementation
      // that ignored the mask would score differently.
      cv::ellipse(maske, {vorlage.cols / 2, vorlage.rows / 2}, {vorlage.cols / 2, vorlage.rows / 3}, 20, 0, 360, 255,
                  cv::FILLED);
      // The template itself, slightly disturbed, somewhere in the image.
      cv::Mat stelle = bild(cv::Rect(fall * 3, 5 + fall, vorlage.cols, vorlage.rows));
      // stelle is a view into bild, so the blend of four fifths template and one fifth noise is
      // written into the image itself. In case 3 it lands at 9/8, inside the window that starts at
      // 3/2, so a clear best place exists.
      cv::addWeighted(vorlage, 0.8, stelle, 0.2, 0, stelle);
      const cv::Rect fenster(fall, 2, bild.cols - fall - 1, bild.rows - 3);

      cv::Mat ergebnis, maske_k;
      cv::Mat kanalmaske[] = {maske, maske, maske};
      // The mask is repeated so that it has as many channels as the template; merge takes only the
      // first kanaele entries of the array.
      cv::merge(kanalmaske, kanaele, maske_k);
      cv::matchTemplate(bild(fenster), vorlage, ergebnis, cv::TM_CCOEFF_NORMED, maske_k);
      double hoechst = 0;
      cv::Point wo;
      cv::minMaxLoc(ergebnis, nullptr, &hoechst, nullptr, &wo);

      for (int seite : {0, 64}) {
        const maskenkorrelation::Vorlage v(vorlage, maske, seite);
        const auto t = maskenkorrelation::bewerten(v, maskenkorrelation::Bild(bild, 64), fenster);
        EXPECT_NEAR(t.score, hoechst, 1e-4) << kanaele << " " << fall;
        // OpenCV reports the place within the window, bewerten within the whole image, so the
        // window's corner is added. Both values of seite must give the same place and score.
        EXPECT_EQ(cv::Point(t.x, t.y), wo + fenster.tl()) << kanaele << " " << fall;
      }
    }
  }
  // A flat image part scores exactly 0, a template larger than the window -1.
  const cv::Mat flach(30, 30, CV_8UC3, cv::Scalar(7, 8, 9)), klein(8, 8, CV_8UC3, cv::Scalar(1, 2, 3));
  cv::Mat muster(10, 10, CV_8UC3);
  rng.fill(muster, cv::RNG::UNIFORM, 0, 256);
  const maskenkorrelation::Vorlage v(muster, cv::Mat(10, 10, CV_8UC1, cv::Scalar(255)), 0);
  // A flat part has no variance, so the plain formula would divide 0 by 0; the exact comparison
  // demands a defined 0 instead. In the next line the 10x10 template cannot fit into 8x8 pixels.
  EXPECT_EQ(maskenkorrelation::bewerten(v, maskenkorrelation::Bild(flach, 32), {0, 0, 30, 30}).score, 0.0);
  EXPECT_EQ(maskenkorrelation::bewerten(v, maskenkorrelation::Bild(klein, 32), {0, 0, 8, 8}).score, -1.0);
}

TEST(Rovaz, Geometrie) {
  struct Fall {
    int w, h;
    capture::Punkt erstes, letztes;
    int seite;
    double skala;
  };
  for (const Fall& f : {Fall{3440, 1440, {736, 447}, {998, 970}, 212, 1.87},
                        Fall{1920, 1080, {222, 335}, {418, 728}, 159, 1.403}}) {
    const auto r = capture::bildrahmen(cv::Mat(), f.w, f.h);
    const auto z = rovaz::rovaz_slot_centers_for(r);
    EXPECT_EQ(z.front(), f.erstes) << f.w;
    EXPECT_EQ(z.back(), f.letztes) << f.w;
    EXPECT_EQ(rovaz::rovaz_slot_size_for(r), std::pair(f.seite, f.seite)) << f.w;
    // Compared exactly, so rounding matters: 1.87 * 1080 / 1440 is 1.4025, and 1.403 is expected.
    // The side scales without a remainder, 212 * 3 / 4 = 159.
    EXPECT_EQ(rovaz::rovaz_sprite_scale_for(r), f.skala) << f.w;
  }
  // The strip at the reference and a picture narrower than it.
  const cv::Mat bild(1440, 3440, CV_8UC3, cv::Scalar(0));
  // The corner is the centre less half the side: 736 - 106 = 630 and 447 - 106 = 341.
  EXPECT_EQ(rovaz::rovaz_slot_rects_for(capture::bildrahmen(bild))[0], (capture::Kasten{630, 341, 212, 212}));
  const auto s = rovaz::mirrored_view(bild, rovaz::rovaz_slot_centers_for(capture::bildrahmen(bild)), {212, 212});
  EXPECT_EQ(s.x0, 628);
  EXPECT_EQ(s.breite, 479);
  // A centre is mirrored within the strip as breite - 1 - (x - x0): 478 - (736 - 628) = 370, and
  // for the second column 478 - (998 - 628) = 108. The left slot thus stands right in the strip,
  // while y stays.
  EXPECT_EQ(s.zentren[0], capture::Punkt(370, 447));
  EXPECT_EQ(s.zentren[1], capture::Punkt(108, 447));
  const cv::Mat schmal(100, 10, CV_8UC3, cv::Scalar(0));
  // The strip is cut to the picture, even where the centre at 736 lies far beyond its 10 columns.
  EXPECT_EQ(rovaz::mirrored_view(schmal, {{736, 50}}, {212, 212}).breite, 10);
}

TEST(Rovaz, LiestGerenderteTuermeGespiegelt) {
  ItemMatcher m(daten());
  const synth::Renderer r(daten() / "sprites");
  // Six places in rows of two, so index 3 is row 1, column 1. The spyglass stands twice and must
  // be named in both cells; the first cell must come back without an item.
  const std::array<std::string, 6> turm = {"", "spr_icyAxe", "spr_iceSpear", "spr_spyglass", "spr_spyglass",
                                           "spr_silverLance"};
  for (const auto& [w, h] : {std::pair{3440, 1440}, {2560, 1440}, {1280, 720}}) {
    const auto f = r.zeichnen(synth::laden_szene(w, h, {"spr_chopper", "spr_elvenShield"}, turm));
    const auto zellen = rovaz::read_rovaz_detailed(m, capture::bildrahmen(f.bild));
    ASSERT_EQ(zellen.size(), 6u);
    EXPECT_EQ(rovaz::read_rovaz(m, capture::bildrahmen(f.bild)), (std::vector<std::optional<std::string>>{
                                                std::nullopt, "icy_axe", "ice_spear", "spyglass", "spyglass", "silver_lance"}))
        << w;
    EXPECT_FALSE(zellen[0].position);
    EXPECT_EQ(zellen[3].row, 1);
    EXPECT_EQ(zellen[3].column, 1);
    // Positions come back unmirrored: inside the drawn sprite.
    for (std::size_t i = 1; i < 6; ++i) {
      const auto& g = f.wahrheit["turm"][i]["position"];
      const cv::Rect gezeichnet(g[0].get<int>() - 3, g[1].get<int>() - 3, g[2].get<int>() + 6, g[3].get<int>() + 6);
      const auto& p = *zellen[i].position;
      // The cut of two rectangles equals the first only if that lies wholly inside the second, so
      // this tests containment, with 3 pixels of margin on each side. A position left in the
      // strip's mirrored coordinates would fail.
      EXPECT_EQ(cv::Rect(p[0], p[1], p[2], p[3]) & gezeichnet, cv::Rect(p[0], p[1], p[2], p[3])) << w << " " << i;
    }
    if (w == 3440) {
      // One more than the 630 of the unmirrored geometry: in the strip the slot covers 370 - 106 =
      // 264 to 475, and mirrored back its left edge is 628 + 478 - 475 = 631.
      EXPECT_EQ(zellen[0].slot_rect, (capture::Kasten{631, 341, 212, 212}));
      EXPECT_EQ(zellen[1].slot_rect, (capture::Kasten{893, 341, 212, 212}));
      EXPECT_TRUE(m.rovaz_core_masks);
      // Matched as they stand, the mirrored items score lower and none is read as
      // itself (look-alikes of the sample set may still pass the threshold).
      matcher::Aufruf a;
      // The same matcher gets the tower's centres and slot size on the frame itself, without the
      // mirrored strip.
      const auto rahmen = capture::bildrahmen(f.bild, w, h);
      a.slot_centers = rovaz::rovaz_slot_centers_for(rahmen);
      a.slot_size = rovaz::rovaz_slot_size_for(rahmen);
      const auto ungespiegelt = m.match_slots(f.bild, a);
      double vorsprung = 0;
      for (std::size_t i = 1; i < 6; ++i) {
        EXPECT_GE(zellen[i].score, ungespiegelt[i].score) << i;
        EXPECT_NE(ungespiegelt[i].best_sprite, turm[i]) << i;
        vorsprung += zellen[i].score - ungespiegelt[i].score;
      }
      // A single cell may tie above, so the sum over the five items demands a real gain, 0.06 a
      // cell on average.
      EXPECT_GT(vorsprung, 0.3);
      // The shop reads the same after a tower read.
      matcher::Aufruf laden;
      // The same matcher is used again with no slot size set, so a tower setting left behind in it
      // could show here.
      laden.slot_centers = std::vector{capture::Punkt{f.wahrheit["shop"]["zentren"][0][0], f.wahrheit["shop"]["zentren"][0][1]}};
      EXPECT_EQ(m.match_slots(f.bild, laden).slugs()[0], "chopper");
    }
  }
  // A stricter threshold keeps the best candidate but names nothing.
  const auto f = r.zeichnen(synth::laden_szene(3440, 1440, {}, turm));
  rovaz::Lesart lesart;
  // A normalised correlation reaches at most 1, so no cell can pass 1.01.
  lesart.threshold = 1.01;
  const auto streng = rovaz::read_rovaz_detailed(m, capture::bildrahmen(f.bild), lesart);
  EXPECT_FALSE(streng[1].sprite || streng[1].item || streng[1].position);
  EXPECT_EQ(streng[1].best_sprite, "spr_icyAxe");
  EXPECT_FALSE(streng[1].candidates.empty());
  // The geometry functions accept an empty picture with a given size, but reading needs pixels and
  // must throw.
  EXPECT_THROW(rovaz::read_rovaz(m, capture::bildrahmen(cv::Mat())), std::invalid_argument);
}

}  // namespace
}  // namespace qv
