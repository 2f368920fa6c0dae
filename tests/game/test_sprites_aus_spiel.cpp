/*
 * Builds small data.win files from noise atlases and checks how sprites come back out of them:
 * unpacking the QOI variant, clearing half-transparent edges, reading the sprite table, cutting
 * pictures into a target folder and comparing them with an existing set. Three of the tests share
 * spiel_bauen, which ties atlases, sprite entries, file bytes and folders together. Expected
 * pictures are cut from the same atlases, so pixels are compared rather than stored images.
 * Damaged input has to end in a Fehler or a result.
 */
#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "game/sprites_aus_spiel.hpp"
#include "platform/bildcodec.hpp"
#include "support/datawin.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace sas = sprites_aus_spiel;

// Takes ints so that values above 127, such as 0xFF, can stand in the braces without a narrowing
// error. Zero bytes are appended like others and stay part of the string.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Precondition: pixel i lies inside e.rgba, which holds four bytes a pixel in the order red,
// green, blue, alpha. The index isn't checked here; the caller asserts the size first.
cv::Vec4b pixel(const sas::QoiErgebnis& e, std::size_t i) {
  return {e.rgba[4 * i], e.rgba[4 * i + 1], e.rgba[4 * i + 2], e.rgba[4 * i + 3]};
}

TEST(SpritesAusSpiel, QoiOpsDerFruehenVariante) {
  struct Fall {
    const char* was;
    std::string strom;
    // Pixels asked for, passed as the width of a picture one row high. If the stream ends early,
    // the last colour fills the rest; bytes missing from a cut op count as 0, so 0xFF, 1 alone
    // gives (1, 0, 0, 0).
    int pixel;
    // Bytes taken from the stream. RUN_16 as 0x60 0x00 covers 33 pixels in two bytes and the
    // colour op 0xF8, 9 adds one, so 34 pixels use 4 bytes.
    std::size_t verbraucht;
    // Only the listed pixels are compared. DIFF_24 0xEC 0x63 0x31 splits into 1110 11000 11000
    // 11001 10001; less 16 each that is +8, +8, +9, +1, and from the start colour (0, 0, 0, 255)
    // alpha wraps to 0.
    std::vector<std::pair<std::size_t, cv::Vec4b>> erwartet;
  };
  // The small differences count from the middle of their range. 0xAA is the tag 10 and three
  // fields of 2, each less 2, so nothing changes; in 0x80 the fields are 0, and 0 - 2 wraps to
  // 254. 0xD1 0x97 is 110 10001 1001 0111: red 17 - 16 = 1, green 9 - 8 = 1, blue 7 - 8 = -1,
  // stored as 255.
  const std::vector<Fall> faelle = {
      {"RUN_8 mit 0 wiederholt genau einmal", bytes({0xFF, 10, 20, 30, 40, 0x40, 0xF8, 9}), 3, 8,
       {{0, {10, 20, 30, 40}}, {1, {10, 20, 30, 40}}, {2, {9, 20, 30, 40}}}},
      {"RUN_16 mit 0/0 gibt 33 Pixel", bytes({0x60, 0x00, 0xF8, 9}), 34, 4,
       {{0, {0, 0, 0, 255}}, {32, {0, 0, 0, 255}}, {33, {9, 0, 0, 255}}}},
      {"DIFF_8 10101010 laesst die Farbe", bytes({0xFF, 5, 6, 7, 8, 0xAA}), 2, 6, {{1, {5, 6, 7, 8}}}},
      {"DIFF_8 rechnet modulo 256", bytes({0x80}), 1, 1, {{0, {254, 254, 254, 255}}}},
      {"DIFF_16 16/8/8 laesst die Farbe", bytes({0xFF, 5, 6, 7, 8, 0xD0, 0x88}), 2, 7, {{1, {5, 6, 7, 8}}}},
      {"DIFF_16 aendert", bytes({0xD1, 0x97}), 1, 2, {{0, {1, 1, 255, 255}}}},
      {"DIFF_24 16/16/16/16 laesst die Farbe", bytes({0xE8, 0x42, 0x10}), 1, 3, {{0, {0, 0, 0, 255}}}},
      {"DIFF_24 aendert alle vier", bytes({0xEC, 0x63, 0x31}), 1, 3, {{0, {8, 8, 9, 0}}}},
      {"COLOR nur Alpha liest ein Byte", bytes({0xF1, 7, 0xF4, 3}), 2, 4, {{0, {0, 0, 0, 7}}, {1, {0, 3, 0, 7}}}},
      // (0, 0, 0, 69) lies at 69 mod 64 = 5; a later colour doesn't move it.
      {"INDEX holt aus dem Farbspeicher", bytes({0xF1, 69, 0xF8, 1, 0x05}), 3, 5, {{2, {0, 0, 0, 69}}}},
      {"INDEX eines leeren Eintrags", bytes({0x07}), 1, 1, {{0, {0, 0, 0, 0}}}},
      {"kurzer Strom wiederholt die letzte Farbe", bytes({0xFF, 1, 2, 3, 4}), 5, 5, {{4, {1, 2, 3, 4}}}},
      {"Op am Stromende abgeschnitten", bytes({0xFF, 1}), 1, 2, {{0, {1, 0, 0, 0}}}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    const auto e = sas::qoi_entpacken(f.strom, f.pixel, 1);
    // Ends the test on a wrong size, because pixel would otherwise read past the end of rgba.
    ASSERT_EQ(e.rgba.size(), std::size_t(f.pixel) * 4);
    EXPECT_EQ(e.verbraucht, f.verbraucht);
    for (const auto& [i, farbe] : f.erwartet) EXPECT_EQ(pixel(e, i), farbe) << "Pixel " << i;
  }
}

TEST(SpritesAusSpiel, QoiBildPrueftDenVerbrauch) {
  const std::string kopf = bytes({'f', 'i', 'o', 'q', 2, 0, 1, 0, 0, 0, 0, 0});
  // Six bytes for two pixels: a full colour of five bytes and a run that repeats it once.
  const std::string strom = bytes({0xFF, 1, 2, 3, 4, 0x40});
  // Eight unread bytes behind the stream still pass, nine don't. The message leaves the twelve
  // header bytes out: 6 read plus 9 left makes 15.
  EXPECT_EQ(sas::qoi_bild(kopf + strom + std::string(8, 'x'), 2, 1).at<cv::Vec4b>(0, 1), cv::Vec4b(1, 2, 3, 4));
  EXPECT_EQ(sas::qoi_bild(strom, 2, 1).cols, 2);
  try {
    sas::qoi_bild(kopf + strom + std::string(9, 'x'), 2, 1);
    FAIL() << "neun ungelesene Byte angenommen";
  } catch (const sas::Fehler& f) {
    EXPECT_EQ(f.text(), "Bildfehler: QOI-Strom nur zu 6 von 15 Byte gelesen - Masse 2x1 passen nicht");
  }
  // These measures would need 65535 * 65535 * 4 = 17,179,344,900 bytes of pixels.
  EXPECT_THROW(sas::qoi_entpacken("", 65535, 65535), sas::Fehler);
}

TEST(SpritesAusSpiel, HarteKanteBehaeltNurVolleDeckung) {
  cv::Mat bild(1, 4, CV_8UC4);
  bild.at<cv::Vec4b>(0, 0) = {9, 9, 9, 239};
  bild.at<cv::Vec4b>(0, 1) = {8, 7, 6, 255};
  bild.at<cv::Vec4b>(0, 2) = {9, 9, 9, 12};
  bild.at<cv::Vec4b>(0, 3) = {1, 2, 3, 254};
  // Works in place. A pixel below alpha 255 loses its colour as well, so even 254 ends as (0, 0,
  // 0, 0).
  sas::harte_kante(bild);
  EXPECT_EQ(bild.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));
  EXPECT_EQ(bild.at<cv::Vec4b>(0, 1), cv::Vec4b(8, 7, 6, 255));
  EXPECT_EQ(bild.at<cv::Vec4b>(0, 2), cv::Vec4b(0, 0, 0, 0));
  EXPECT_EQ(bild.at<cv::Vec4b>(0, 3), cv::Vec4b(0, 0, 0, 0));
}

// An atlas of noisy opaque blocks with a seam of partial alpha (239 and 12) around each.
cv::Mat atlas(int breite, int hoehe, unsigned saat) {
  // The fixed seed gives the same atlas on each run. Columns with x % 5 == 0 draw no random red,
  // so a change to that rule shifts the values drawn after it.
  std::mt19937 zufall(saat);
  cv::Mat a(hoehe, breite, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  for (int y = 0; y < hoehe; ++y)
    for (int x = 0; x < breite; ++x) {
      const bool rand = x % 16 == 0 || y % 16 == 0 || x % 16 == 15 || y % 16 == 15;
      // Both rim values lie below 255, so harte_kante has to clear the whole rim of each 16 x 16
      // block, the nearly opaque 239 included.
      const std::uint8_t alpha = rand ? ((x + y) % 2 ? 239 : 12) : 255;
      // Some flat runs so that the stream holds runs too.
      const std::uint8_t r = x % 5 == 0 ? 40 : static_cast<std::uint8_t>(zufall());
      a.at<cv::Vec4b>(y, x) = {r, static_cast<std::uint8_t>(zufall()), static_cast<std::uint8_t>(y * 3), alpha};
    }
  return a;
}

cv::Mat erwartet(const cv::Mat& a, cv::Rect r) {
  // The clone is needed: a(r) shares its pixels with the atlas, and harte_kante would clear the
  // rim there too. The rectangle must lie inside the atlas, or OpenCV throws.
  cv::Mat b = a(r).clone();
  sas::harte_kante(b);
  return b;
}

cv::Mat png_rgba(const fs::path& datei) {
  // The codec hands pixels over as BGRA, while the atlases are RGBA. An empty picture is returned
  // as it is, so that gleich reports a difference instead of cvtColor throwing.
  const cv::Mat b = qv::bildcodec::lesen(datei.string(), cv::IMREAD_UNCHANGED);
  cv::Mat aus;
  if (!b.empty()) cv::cvtColor(b, aus, cv::COLOR_BGRA2RGBA);
  return aus;
}

bool gleich(const cv::Mat& a, const cv::Mat& b) {
  // Size and type come first because cv::norm throws when they differ. A largest difference of 0
  // means equality in every channel, also in the colour under alpha 0.
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct Spiel {
  std::vector<test::AtlasBau> atlanten;
  std::vector<test::SpriteBau> sprites;
  test::Datawin datei;
  sas::Orte orte;
};

Spiel spiel_bauen() {
  Spiel s;
  s.atlanten = {{atlas(64, 48, 1), "2zoq"}, {atlas(48, 32, 2), "png"}, {atlas(32, 32, 3), "qoif"}};
  // Some entries are traps: spr_weit reaches x 40 + 30 = 70 in an atlas 64 wide, spr_keine_seite
  // names page 7 where there are pages 0 to 2, and ../spr_raus points out of the target folder.
  // spr_hintergrund can be cut but isn't on the wanted list.
  s.sprites = {
      {.name = "spr_axt", .x = 0, .y = 0, .b = 16, .h = 16, .seite = 0, .breite = 20, .hoehe = 20},
      {.name = "spr_bogen", .x = 16, .y = 16, .b = 32, .h = 16, .seite = 0, .breite = 32, .hoehe = 16,
       .listenstelle = 56, .einzelbilder = 3},
      {.name = "spr_dolch", .x = 8, .y = 4, .b = 24, .h = 20, .seite = 1, .breite = 24, .hoehe = 20},
      {.name = "spr_eis", .x = 1, .y = 2, .b = 30, .h = 29, .seite = 2, .breite = 30, .hoehe = 29},
      {.name = "spr_weit", .x = 40, .y = 40, .b = 30, .h = 30, .seite = 0, .breite = 30, .hoehe = 30},
      {.name = "spr_keine_seite", .x = 0, .y = 0, .b = 4, .h = 4, .seite = 7, .breite = 4, .hoehe = 4},
      {.name = "../spr_raus", .x = 0, .y = 0, .b = 4, .h = 4, .seite = 0, .breite = 4, .hoehe = 4},
      {.name = "spr_hintergrund", .x = 0, .y = 0, .b = 8, .h = 8, .seite = 0, .breite = 8, .hoehe = 8},
  };
  s.datei = test::datawin_bauen(s.atlanten, s.sprites);
  const fs::path o = test::neuer_ordner("spiel");
  s.orte = {o / "data.win", o / "data" / "sprites_spiel", o / "data" / "items_spiel.json", o / "data" / "sprites"};
  test::schreiben(s.orte.datei, s.datei.bytes);
  // Eight of the eleven entries carry a sprite name and count as wanted. The object without a
  // sprite, the empty name and the number 5 are passed over; spr_fehlt is wanted but not in the
  // file.
  test::schreiben(s.orte.wunschliste, R"({"gegenstaende": [
      {"sprite": "spr_axt"}, {"sprite": "spr_bogen"}, {"sprite": "spr_dolch"}, {"sprite": "spr_eis"},
      {"sprite": "spr_weit"}, {"sprite": "spr_keine_seite"}, {"sprite": "../spr_raus"},
      {"sprite": "spr_fehlt"}, {"name": "ohne sprite"}, {"sprite": ""}, 5]})");
  return s;
}

TEST(SpritesAusSpiel, SpritetabelleAusDerDatei) {
  const Spiel s = spiel_bauen();
  const auto t = sas::sprites(s.datei.bytes);
  ASSERT_EQ(t.size(), s.sprites.size());
  // This sprite keeps its frame list at 56, not at the +52 used further down, so the reader has to
  // find a list at either place.
  const auto& bogen = t.at("spr_bogen");
  EXPECT_EQ(bogen.breite, 32);
  EXPECT_EQ(bogen.einzelbilder, 3u);
  EXPECT_EQ(bogen.zuschnitt, (sas::Zuschnitt{16, 16, 32, 16, 0, 0, 32, 16, 0}));

  // Invalid string references give empty names, and such sprites are left out.
  for (std::uint32_t laenge : {0u, 512u, 100000u}) {
    // A fresh copy per round. The length goes in low byte first: 512 = 0x200 becomes 00 02 00 00.
    std::string roh = s.datei.bytes;
    const std::size_t p = s.datei.namenslaenge.at("spr_axt");
    for (int i = 0; i < 4; ++i) roh[p + i] = static_cast<char>((laenge >> (8 * i)) & 0xFF);
    EXPECT_FALSE(sas::sprites(roh).contains("spr_axt")) << laenge;
  }
  std::string roh = s.datei.bytes;
  const std::size_t e = s.datei.eintrag.at("spr_dolch");
  for (int i = 0; i < 4; ++i) roh[e + i] = static_cast<char>(i == 0 ? 3 : 0);  // name offset 3
  EXPECT_FALSE(sas::sprites(roh).contains("spr_dolch"));
  // A count of 4096 at +52 is not taken there; with no other list the sprite is left out.
  roh = s.datei.bytes;
  const std::size_t a = s.datei.eintrag.at("spr_axt");
  roh[a + 52] = 0, roh[a + 53] = 0x10;
  EXPECT_FALSE(sas::sprites(roh).contains("spr_axt"));
}

TEST(SpritesAusSpiel, ZiehenSchneidetPixelgenauUndBleibtImZielordner) {
  const Spiel s = spiel_bauen();
  // An old sprite picture must go, while a file that is no sprite picture must stay.
  test::schreiben(s.orte.ziel / "spr_alt.png", "x");
  test::schreiben(s.orte.ziel / "liesmich.txt", "bleibt");
  const auto e = sas::ziehen(s.orte);

  EXPECT_EQ(e.gezogen, (std::vector<std::string>{"spr_axt", "spr_bogen", "spr_dolch", "spr_eis"}));
  EXPECT_EQ(e.ohne_sprite, (std::vector<std::string>{"spr_fehlt"}));
  EXPECT_EQ(e.entfernt, (std::vector<std::string>{"spr_alt.png"}));
  EXPECT_EQ(e.sprites_gesamt, s.sprites.size());
  EXPECT_EQ(e.gewuenscht, 8u);
  // With the four pictures drawn and the one missing sprite, these three account for all eight
  // wanted names.
  ASSERT_EQ(e.fehler.size(), 3u);
  EXPECT_EQ(e.fehler[0].first, "../spr_raus");
  EXPECT_TRUE(e.fehler[0].second.starts_with("Namensfehler: ")) << e.fehler[0].second;
  EXPECT_EQ(e.fehler[1].first, "spr_keine_seite");
  EXPECT_TRUE(e.fehler[1].second.starts_with("Formatfehler: ")) << e.fehler[1].second;
  EXPECT_EQ(e.fehler[2].first, "spr_weit");
  EXPECT_FALSE(fs::exists(s.orte.ziel.parent_path() / "spr_raus.png"));
  EXPECT_TRUE(fs::exists(s.orte.ziel / "liesmich.txt"));

  for (const auto& sp : s.sprites) {
    // This check has to come before the cut: page 7 would index past the end of atlanten, and the
    // rectangle of spr_weit leaves its atlas.
    if (std::find(e.gezogen.begin(), e.gezogen.end(), sp.name) == e.gezogen.end()) continue;
    SCOPED_TRACE(sp.name);
    const cv::Mat soll = erwartet(s.atlanten[sp.seite].rgba, {sp.x, sp.y, sp.b, sp.h});
    EXPECT_TRUE(gleich(png_rgba(s.orte.ziel / (sp.name + ".png")), soll));
  }

  // Against an existing set: one picture equal, one with a changed inside, one new.
  test::schreiben(s.orte.vergleich / "x", "");
  fs::copy_file(s.orte.ziel / "spr_axt.png", s.orte.vergleich / "spr_axt.png");
  // Read as RGBA, changed inside, then turned back to BGRA, the order the codec writes. The size
  // stays equal, so the lower score comes from the 14 * 14 = 196 changed pixels of 24 * 20 = 480.
  cv::Mat anders = png_rgba(s.orte.ziel / "spr_dolch.png");
  anders(cv::Rect(1, 1, 14, 14)).setTo(cv::Scalar(1, 2, 3, 255));
  cv::cvtColor(anders, anders, cv::COLOR_RGBA2BGRA);
  qv::bildcodec::schreiben((s.orte.vergleich / "spr_dolch.png").string(), anders);
  qv::bildcodec::schreiben((s.orte.vergleich / "spr_eis.png").string(), cv::Mat(3, 3, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
  const auto v = sas::gegenprobe(s.orte);
  EXPECT_EQ(v.verglichen, 3u);
  EXPECT_EQ(v.nur_neu, (std::vector<std::string>{"spr_bogen"}));
  ASSERT_EQ(v.schlechteste.size(), 3u);
  // The list runs from worst to best. A picture of another size, 3 x 3 against 30 x 29, scores 0
  // at once.
  EXPECT_EQ(v.schlechteste[0], (std::pair<double, std::string>{0.0, "spr_eis"}));
  EXPECT_EQ(v.schlechteste[1].second, "spr_dolch");
  EXPECT_LT(v.schlechteste[1].first, 0.8);
  EXPECT_EQ(v.schlechteste[2], (std::pair<double, std::string>{1.0, "spr_axt"}));
  // With three scores the median is the middle one, and only the 1.0 reaches the 95 percent mark.
  EXPECT_EQ(v.median, v.schlechteste[1].first);
  EXPECT_EQ(v.ab_95, 1u);

  // Without a wanted list nothing is extracted and no sprite picture stays.
  fs::remove(s.orte.wunschliste);
  const auto leer = sas::ziehen(s.orte);
  EXPECT_TRUE(leer.gezogen.empty());
  // These are the four pictures drawn above; liesmich.txt isn't among them.
  EXPECT_EQ(leer.entfernt.size(), 4u);
  // All sprites of the game, not writing.
  const auto alle = sas::ziehen(s.orte, false, false);
  // The four from before plus spr_hintergrund; the three trap entries fail here as well.
  EXPECT_EQ(alle.gezogen.size(), 5u);
  EXPECT_TRUE(alle.entfernt.empty());
}

TEST(SpritesAusSpiel, KaputteDateiGibtFehlerStattAbsturz) {
  const Spiel s = spiel_bauen();
  const std::string& roh = s.datei.bytes;
  // Every prefix of the file, and random byte changes: an error or a result, never a crash.
  for (std::size_t n = 0; n < roh.size(); n += n < 1200 ? 1 : 97) {
    const std::string_view teil(roh.data(), n);
    try {
      (void)sas::sprites(teil);
    } catch (const sas::Fehler&) {
    }
    // Each page has its own try, so an error in page 0 doesn't keep pages 1 and 2 from being read.
    for (std::size_t i = 0; i < 3; ++i) try {
        (void)sas::atlas_bild(teil, i);
      } catch (const sas::Fehler&) {
      }
  }
  std::mt19937 zufall(7);
  for (int runde = 0; runde < 300; ++runde) {
    // Starts from the whole file again, so damage doesn't add up over rounds; at most four bytes
    // differ. The seed makes a failing round repeatable.
    std::string kaputt = roh;
    for (int k = 0; k < 4; ++k) kaputt[zufall() % kaputt.size()] = static_cast<char>(zufall());
    try {
      (void)sas::sprites(kaputt);
      for (std::size_t i = 0; i < 3; ++i) (void)sas::atlas_bild(kaputt, i);
    } catch (const sas::Fehler&) {
    } catch (const cv::Exception&) {
    }
  }
  EXPECT_THROW(sas::sprites("FORM\0\0\0\0TPAG\xff\xff\xff\x7f" + std::string(8, '\0')), sas::Fehler);
  // The length 24 is passed because the text holds zero bytes. The block declares 8 bytes, but its
  // first value is 0x0fffffff = 268,435,455, far more entries than fit.
  EXPECT_THROW(sas::sprites(std::string("FORM\0\0\0\0TPAG\x08\0\0\0\xff\xff\xff\x0f\0\0\0\0", 24)), sas::Fehler);

  // A packed atlas that unpacks to far more than its measures can need is cut off.
  test::AtlasBau klein{cv::Mat(2, 2, CV_8UC4, cv::Scalar(1, 2, 3, 255)), "2zoq"};
  std::string bombe = test::datawin_bauen({klein}, {}).bytes;
  const std::size_t p = bombe.find("2zoq");
  // Keeps the twelve header bytes of the packed atlas and replaces what follows with 1,048,576
  // packed zeros, although 2 x 2 pixels fill 16 bytes.
  bombe.resize(p + 12);
  bombe += test::bz2_packen(std::string(1 << 20, '\0'));
  const std::size_t txtr = bombe.find("TXTR");
  // Makes the block length fit the new data, so that the reader gets as far as unpacking. The 8
  // stands for the block's name and length field, which the length doesn't count.
  for (int i = 0; i < 4; ++i) bombe[txtr + 4 + i] = static_cast<char>(((bombe.size() - txtr - 8) >> (8 * i)) & 0xFF);
  try {
    sas::atlas_bild(bombe, 0);
    FAIL();
  } catch (const sas::Fehler& f) {
    EXPECT_EQ(f.art(), "Entpackfehler") << f.what();
  }
}

TEST(SpritesAusSpiel, KommandozeileOhneSpielIstUebersprungen) {
  // Runs the program as a process of its own and needs an environment in which no game is found. A
  // skipped check still ends with code 0, so the text has to show that nothing was tested.
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "sprites_aus_spiel", "--pruefen"});
  EXPECT_EQ(lauf.code, 0);
  // Counted as skipped, never as passed.
  EXPECT_NE(lauf.ausgabe.find("SPRUNG  Sprites aus data.win: Spiel nicht gefunden"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Ergebnis: 0 bestanden, 0 fehlgeschlagen (1 übersprungen)"), std::string::npos) << lauf.ausgabe;
}

}  // namespace
}  // namespace qv
