// The short image memory: pacing, sizes, the two rings, emptying, and its command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/zwischenbilder.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
namespace zb = zwischenbilder;

// cv::Mat takes rows before columns, so the height goes first here while callers pass width,
// height.
cv::Mat bild(int breite, int hoehe) { return cv::Mat(hoehe, breite, CV_8UC3, cv::Scalar(10, 120, 200)); }

// A whole second, so file names are easy to predict: in milliseconds it is 1700000000000.
constexpr double T0 = 1'700'000'000.0;

TEST(Zwischenbilder, JederFaelligeRahmenZaehltAuchBeiZurueckgestellterUhr) {
  // Offers a frame every 0.7 s. After frame 0 the offers at 0.7 and 1.4 s come too early, and the
  // one at 2.1 s is taken and becomes the new reference, which gives every third index.
  const cv::Mat b = bild(64, 36);
  std::vector<int> gemerkt;
  for (int i = 0; i < 10; ++i)
    if (zb::merken(b, T0 + 0.7 * i)) gemerkt.push_back(i);
  EXPECT_EQ(gemerkt, (std::vector<int>{0, 3, 6, 9}));  // about every 2.1 s, no fixed grid
  const double letztes = T0 + 0.7 * 9;
  // The clock goes back: nothing is due until it passed the last picture by 2 s.
  EXPECT_FALSE(zb::merken(b, letztes - 100));
  // The refused offer from 100 s earlier must not have moved the reference time; only a picture
  // that was taken does.
  EXPECT_FALSE(zb::faellig(letztes + 1.99));
  EXPECT_TRUE(zb::faellig(letztes + 2.0));
  // The full-size ring keeps its own pace.
  EXPECT_TRUE(zb::merken_voll(b, T0));
  // The pace of this ring is 30 s and the limit itself counts as due.
  EXPECT_FALSE(zb::merken_voll(b, T0 + 29.9));
  EXPECT_TRUE(zb::merken_voll(b, T0 + 30));
  // The four pictures are those of the loop: asking with faellig stores nothing, and the full-size
  // pictures are counted apart.
  EXPECT_EQ(zb::alle().size(), 4u);
  EXPECT_EQ(zb::alle_voll().size(), 2u);
}

TEST(Zwischenbilder, GroessenUndNamen) {
  // In milliseconds the time ends in 123.9, so rounding would give 124 and cutting gives 123.
  const auto breit = zb::merken(bild(3440, 1440), T0 + 0.1239);
  ASSERT_TRUE(breit);
  EXPECT_EQ(*breit, zb::ordner() / "1700000000123.jpg");  // whole milliseconds, cut
  // The width is limited to 1600 and the height follows: 1440 * 1600 / 3440 = 669.77, cut to 669.
  EXPECT_EQ(qv::bildcodec::lesen(breit->string()).size(), cv::Size(1600, 669));
  // Ten seconds later, so the pace lets it through. A picture narrower than the limit keeps its
  // size and is not enlarged.
  const auto schmal = zb::merken(bild(1280, 720), T0 + 10);
  ASSERT_TRUE(schmal);
  EXPECT_EQ(qv::bildcodec::lesen(schmal->string()).size(), cv::Size(1280, 720));
  const auto voll = zb::merken_voll(bild(3440, 1440), T0);
  ASSERT_TRUE(voll);
  EXPECT_EQ(voll->parent_path(), zb::voll_ordner());
  EXPECT_EQ(qv::bildcodec::lesen(voll->string()).size(), cv::Size(3440, 1440));
  EXPECT_EQ(zb::ordner().parent_path(), pfade::schreib_wurzel());
}

TEST(Zwischenbilder, RingeLoeschenDieAeltestenUndLeerenNurBilder) {
  // Full rings from an earlier run.
  for (int i = 0; i < zb::HOECHSTENS; ++i) test::schreiben(zb::ordner() / fmt::format("{}.jpg", 1'600'000'000'000LL + i), "");
  // Empty files are enough to fill the rings, since age is read from the name. These names are all
  // smaller than the one T0 gives.
  for (int i = 0; i < zb::VOLL_HOECHSTENS; ++i)
    test::schreiben(zb::voll_ordner() / fmt::format("{}.jpg", 1'600'000'000'000LL + i), "");
  // One picture more than each ring holds: the oldest name, ending in 000, has to go, so the list
  // now starts at 001.
  ASSERT_TRUE(zb::merken(bild(32, 18), T0));
  ASSERT_TRUE(zb::merken_voll(bild(32, 18), T0));
  const auto reduziert = zb::alle();
  ASSERT_EQ(reduziert.size(), 2400u);
  EXPECT_EQ(reduziert.front().filename(), "1600000000001.jpg");
  EXPECT_EQ(reduziert.back().filename(), "1700000000000.jpg");
  EXPECT_EQ(zb::alle_voll().size(), 60u);
  EXPECT_FALSE(fs::exists(zb::voll_ordner() / "1600000000000.jpg"));

  // Neither a file of another type nor a picture in a foreign subfolder belongs to the rings, so
  // the count below stays 2400 + 60 = 2460.
  test::schreiben(zb::ordner() / "notiz.txt", "bleibt");
  test::schreiben(zb::ordner() / "unter" / "1.jpg", "bleibt");
  EXPECT_EQ(zb::leeren(), 2460);
  EXPECT_TRUE(zb::alle().empty());
  EXPECT_TRUE(zb::alle_voll().empty());
  EXPECT_TRUE(fs::is_directory(zb::voll_ordner()));
  EXPECT_TRUE(fs::exists(zb::ordner() / "notiz.txt"));
  EXPECT_TRUE(fs::exists(zb::ordner() / "unter" / "1.jpg"));
  EXPECT_EQ(zb::leeren(), 0);
}

TEST(Zwischenbilder, FehlschlagGibtNichtsUndWartetTrotzdem) {
  // A plain file at the folder's path makes saving impossible.
  test::schreiben(zb::ordner(), "eine Datei, wo der Ordner sein sollte");
  EXPECT_FALSE(zb::merken(bild(64, 36), T0));
  // The failed attempt used up the pace too, so a broken disk is not tried again with every frame.
  EXPECT_FALSE(zb::faellig(T0 + 1));
  EXPECT_TRUE(zb::alle().empty());
  EXPECT_EQ(zb::leeren(), 0);
}

TEST(Zwischenbilder, SchreiberSpeichertAufEigenemFaden) {
  zb::Schreiber s;
  EXPECT_TRUE(faeden::lebt("quarn-zwischenbilder"));
  const cv::Mat b = bild(3440, 1440);
  EXPECT_TRUE(s.anbieten(b, T0));         // both rings due
  EXPECT_FALSE(s.anbieten(b, T0 + 1.0));  // the pace is taken on the caller's thread
  // Saving happens on the other thread, so the files may be looked at only after this wait.
  ASSERT_TRUE(s.abwarten(std::chrono::seconds(60)));
  EXPECT_TRUE(s.anbieten(b, T0 + 2.0));
  ASSERT_TRUE(s.abwarten(std::chrono::seconds(60)));
  // The first offer went into both rings and the one 2 s later only into the reduced ring: 2 + 1 =
  // 3.
  EXPECT_EQ(s.gespeichert(), 3);
  ASSERT_EQ(zb::alle().size(), 2u);
  EXPECT_EQ(zb::alle()[1].filename(), "1700000002000.jpg");
  EXPECT_EQ(qv::bildcodec::lesen(zb::alle()[0].string()).size(), cv::Size(1600, 669));
  ASSERT_EQ(zb::alle_voll().size(), 1u);
  EXPECT_EQ(qv::bildcodec::lesen(zb::alle_voll()[0].string()).size(), cv::Size(3440, 1440));

  // Closed: the thread ends and later frames are refused.
  EXPECT_TRUE(s.schliessen(std::chrono::seconds(60)));
  EXPECT_FALSE(faeden::lebt("quarn-zwischenbilder"));
  // After 100 s both rings would be due again, so this refusal comes from the closing and not from
  // the pace.
  EXPECT_FALSE(s.anbieten(b, T0 + 100));
  EXPECT_EQ(zb::alle().size(), 2u);
}

TEST(Zwischenbilder, Befehlszeile) {
  const fs::path wurzel = test::neuer_ordner("wurzel");
  const std::string umgebung = "QUARN_DATEN=" + wurzel.string();
  const std::string dev = test::programm("quarn-dev").string();
  // The sizes are 5 bytes over a multiple of 2048, which shows that kB are cut: file 1003 has 3 *
  // 2048 + 5 = 6149 bytes and is listed as 6 kB.
  for (int i = 1; i <= 7; ++i) test::schreiben(wurzel / "zwischenbilder" / fmt::format("{}.jpg", 1000 + i), std::string(2048 * i + 5, 'x'));
  test::schreiben(wurzel / "zwischenbilder" / "voll" / "1.jpg", "x");

  const auto zeigen = test::ausfuehren({dev, "zwischenbilder", "--zeigen"}, {umgebung});
  EXPECT_EQ(zeigen.code, 0);
  const std::string ordner = (wurzel / "zwischenbilder").string();
  // The count covers the reduced ring alone, without the picture in voll, and the list names only
  // the newest five.
  EXPECT_EQ(zeigen.ausgabe, "7 Bilder in " + ordner +
                                "\n   1003.jpg  6 kB\n   1004.jpg  8 kB\n   1005.jpg  10 kB\n   1006.jpg  12 kB\n"
                                "   1007.jpg  14 kB\n");

  const auto leeren = test::ausfuehren({dev, "zwischenbilder", "--leeren"}, {umgebung});
  EXPECT_EQ(leeren.code, 0);
  // Emptying covers both rings: 7 + 1 pictures.
  EXPECT_EQ(leeren.ausgabe, "8 Bilder geloescht aus " + ordner + "\n");

  EXPECT_EQ(test::ausfuehren({dev, "zwischenbilder", "--bogus"}, {umgebung}).code, 2);

  const auto selbst = test::ausfuehren({dev, "zwischenbilder"}, {umgebung});
  EXPECT_EQ(selbst.code, 0) << selbst.ausgabe;
  EXPECT_NE(selbst.ausgabe.find("Ergebnis: 14 bestanden, 0 fehlgeschlagen"), std::string::npos) << selbst.ausgabe;
  // The run used its own folder and left the real one alone.
  EXPECT_TRUE(fs::is_directory(wurzel / "zwischenbilder"));
  // The one entry left is the folder voll, which emptying keeps; a picture left here by the
  // self-check would be a second entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(wurzel / "zwischenbilder"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qv
