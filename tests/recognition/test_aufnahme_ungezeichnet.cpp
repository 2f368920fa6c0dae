// Grabs that find nothing drawn in their region since the last grab copy nothing:
// against real drawing on private X servers, with and without shared memory and
// with a server that reports no drawing at all.
#include <gtest/gtest.h>


#include "platform/bildcodec.hpp"
#include "platform/bildschirm.hpp"
#include "recognition/capture.hpp"
#include "support/anzeige.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"
// Last: Xlib's macros (None, Bool) break the templates above.
#include <X11/Xlib.h>

namespace qv {
namespace {

bool gleich(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Another client draws one pixel into a window (screen coordinates when it is the
// root); back once the server has drawn it.
void punkt(std::uint64_t fenster, int x, int y, const cv::Vec3b& bgr) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window ziel = fenster ? static_cast<Window>(fenster) : DefaultRootWindow(d);
  GC gc = XCreateGC(d, ziel, 0, nullptr);
  XSetForeground(d, gc, (static_cast<unsigned long>(bgr[2]) << 16) | (bgr[1] << 8) | bgr[0]);
  XDrawPoint(d, ziel, gc, x, y);
  XFreeGC(d, gc);
  XSync(d, False);
  XCloseDisplay(d);
}

platform::Bildausschnitt roh(const capture::GameWindow& w) {
  auto b = platform::bereich_greifen(w.left, w.top, w.width, w.height);
  EXPECT_TRUE(b) << b.error();
  return b.value_or(platform::Bildausschnitt{});
}

TEST(AufnahmeUngezeichnet, NurGezeichnetesWirdKopiert) {
  const cv::Vec3b gruen(0, 255, 0), rot(0, 0, 255), blau(255, 0, 0);
  struct Server {
    const char* was;
    std::vector<std::string> zusatz;
    bool meldet;  // reports drawing: unchanged grabs copy nothing
  };
  const Server server[] = {
      {"mit geteiltem Speicher", {}, true},
      {"ohne geteilten Speicher", {"-extension", "MIT-SHM"}, true},
      {"ohne Schadensmeldungen", {"-extension", "DAMAGE"}, false},
  };
  for (const auto& s : server) {
    SCOPED_TRACE(s.was);
    test::EigeneAnzeige anzeige(1920, 1080, s.zusatz);
    const synth::Renderer r(test::probe_sprites());
    const auto png = test::neuer_ordner("bild") / "frame.png";
    synth::Renderer::speichern(r.zeichnen(test::probe_szene(640, 360)), png);
    test::FakeSpielfenster spiel({.bild = png, .x = 100, .y = 60});
    const auto w = capture::find_game_window();
    ASSERT_TRUE(w);
    cv::Mat soll = qv::bildcodec::lesen(png.string());

    // Twice without drawing: the same pixels in the same memory.
    const auto a = roh(*w);
    const auto b = roh(*w);
    EXPECT_EQ(b.stand == a.stand, s.meldet);
    if (s.meldet) { EXPECT_EQ(b.daten, a.daten); }
    std::vector<cv::Mat> vorrat;
    const cv::Mat erstes = capture::grab_window(*w, vorrat);
    EXPECT_TRUE(gleich(erstes, soll));
    EXPECT_EQ(capture::grab_window(*w, vorrat).data, erstes.data);

    // A pixel in the region, also in its last row and column: the next grab has it.
    for (const auto& [x, y] : {std::pair{5, 7}, std::pair{639, 359}, std::pair{0, 0}}) {
      SCOPED_TRACE(testing::Message() << "innen " << x << "," << y);
      punkt(spiel.id(), x, y, gruen);
      soll.at<cv::Vec3b>(y, x) = gruen;
      const cv::Mat jetzt = capture::grab_window(*w, vorrat);
      EXPECT_TRUE(gleich(jetzt, soll));
      EXPECT_NE(jetzt.data, erstes.data);
    }

    // Drawn only beside the region, one pixel off each edge: the last frame.
    const cv::Mat vorher = capture::grab_window(*w, vorrat);
    const auto c = roh(*w);
    for (const auto& [x, y] : {std::pair{99, 60}, std::pair{740, 419}, std::pair{100, 59}, std::pair{739, 420}})
      punkt(0, x, y, rot);
    const auto d = roh(*w);
    EXPECT_EQ(d.stand == c.stand, s.meldet);
    const cv::Mat danach = capture::grab_window(*w, vorrat);
    EXPECT_EQ(danach.data, vorher.data);
    EXPECT_TRUE(gleich(danach, soll));

    // Another region (moved, resized), and back: each is copied afresh, beside
    // the region's edge now the red pixel.
    capture::GameWindow verschoben = *w;
    verschoben.left += 1;
    const cv::Mat rechts = capture::grab_window(verschoben, vorrat);
    EXPECT_NE(roh(verschoben).stand, d.stand);
    cv::Mat soll_rechts(360, 640, CV_8UC3);
    soll.colRange(1, 640).copyTo(soll_rechts.colRange(0, 639));
    ASSERT_EQ(rechts.size(), soll.size());
    EXPECT_TRUE(gleich(rechts.colRange(0, 639), soll_rechts.colRange(0, 639)));
    EXPECT_EQ(rechts.at<cv::Vec3b>(359, 639), rot);
    capture::GameWindow kleiner = *w;
    kleiner.width -= 8;
    EXPECT_TRUE(gleich(capture::grab_window(kleiner, vorrat), soll.colRange(0, 632)));
    EXPECT_TRUE(gleich(capture::grab_window(*w, vorrat), soll));

    // Cut by the screen's edge: unchanged, then drawn in the part on screen.
    capture::GameWindow rand{.left = 1600, .top = 900, .width = 640, .height = 360};
    const auto e = roh(rand);
    const auto f = roh(rand);
    EXPECT_EQ(f.stand == e.stand, s.meldet);
    cv::Mat randbild = capture::grab_window(rand);
    EXPECT_EQ(cv::countNonZero(randbild.colRange(320, 640).reshape(1)), 0);
    punkt(0, 1900, 1060, blau);
    randbild.at<cv::Vec3b>(160, 300) = blau;
    EXPECT_TRUE(gleich(capture::grab_window(rand), randbild));
  }
}

}  // namespace
}  // namespace qv
