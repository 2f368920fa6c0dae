// The opponent tower reader on rendered battle screens.
#include <gtest/gtest.h>


#include "platform/bildcodec.hpp"
#include "recognition/gegner_lesen.hpp"
#include "recognition/rovaz.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace gl = gegner_lesen;

fs::path daten() { return test::quellbaum() / "data"; }

// The order is the field order: entry i must come back as the field with platz i + 1. The German
// names expected further down follow this order too, so a change here has to be carried into those
// strings.
const std::array<std::string, 6> GEGNER = {"spr_icyAxe", "spr_iceSpear", "spr_coldshot",
                                           "spr_snowflakes", "spr_spyglass", "spr_silverLance"};

// Renders a battle screen with a full opponent tower but only the first and third own cells
// filled. The empty strings leave cells empty, which gives the tests fields on which nothing may
// be recognised.
synth::Frame kampfbild(int w, int h) {
  synth::Szene s;
  s.breite = w;
  s.hoehe = h;
  s.kampf = true;
  s.turm = {"spr_chopper", "", "spr_elvenShield", "", "", ""};
  s.gegner = GEGNER;
  return synth::Renderer(daten() / "sprites").zeichnen(s);
}

// Only the sizes are passed, since the points follow from geometry without any pixels. The
// opponent's point is the own point mirrored across the picture's width at the same height: for
// 1000x500 the own first centre is x = 158, so the opponent's is 1000 - 158 = 842, both at y =
// 155.
TEST(GegnerLesen, Spiegelpunkte) {
  EXPECT_EQ(gl::gegnerfelder(capture::bildrahmen(cv::Mat(), 3440, 1440))[0], capture::Punkt(2704, 447));
  EXPECT_EQ(gl::gegnerfelder(capture::bildrahmen(cv::Mat(), 1920, 1080))[0], capture::Punkt(1698, 335));
  EXPECT_EQ(rovaz::rovaz_slot_centers_for(capture::bildrahmen(cv::Mat(), 1000, 500))[0], capture::Punkt(158, 155));
  EXPECT_EQ(gl::gegnerfelder(capture::bildrahmen(cv::Mat(), 1000, 500))[0], capture::Punkt(842, 155));
  EXPECT_EQ(gl::gegnerfelder(capture::bildrahmen(cv::Mat(), 1000, 500)).size(), 6u);
}

TEST(GegnerLesen, LiestDenGegnerAufGerendertenKampfbildern) {
  matcher::ItemMatcher m(daten());
  for (const auto& [w, h] : {std::pair{3440, 1440}, {1920, 1080}, {1280, 720}}) {
    SCOPED_TRACE(w);
    const auto f = kampfbild(w, h);
    // The renderer's opponent cells are the reader's mirror points.
    for (std::size_t i = 0; i < 6; ++i) {
      const auto& z = f.wahrheit["kampf"]["gegner_zellen"][i];
      // Only x is compared, with two pixels of slack for rounding between renderer and reader.
      EXPECT_NEAR(z[0].get<int>(), gl::gegnerfelder(capture::bildrahmen(cv::Mat(), w, h))[i].first, 2) << i;
    }
    const gl::Kampfbefund k = gl::lesen(f.bild, &m);
    // The finding reports the whole picture's size, side bars included: 3440 here, not the 2560 of
    // the played area.
    EXPECT_EQ(k.breite, w);
    EXPECT_EQ(k.hoehe, h);
    ASSERT_EQ(k.gegner.size(), 6u);
    ASSERT_EQ(k.eigen.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(k.gegner[i].platz, int(i) + 1);
      EXPECT_EQ(k.gegner[i].sprite, GEGNER[i]) << i << " " << k.gegner[i].guete;
      EXPECT_TRUE(k.gegner[i].erkannt);
      EXPECT_TRUE(k.gegner[i].sicher) << i << " " << k.gegner[i].guete;
    }
    EXPECT_EQ(gl::turmzeile(k.gegner), "Eisige Axt, Eisspeer, Frostschuss, Schneeflocken, Fernglas, Silberlanze");
    // Empty own cells read as unrecognised.
    EXPECT_FALSE(k.eigen[1].erkannt);
    EXPECT_EQ(k.eigen[1].sprite, std::nullopt);
    EXPECT_EQ(k.eigen[1].name, "-");
  }
  // The matcher handed in is still usable afterwards.
  EXPECT_EQ(gl::lesen(kampfbild(1920, 1080).bild, &m).gegner[0].sprite, "spr_icyAxe");
  EXPECT_THROW(gl::lesen(cv::Mat(), &m), std::invalid_argument);
}

// The reader's knob reaches the verdict; the default is today's threshold. The
// scores stay the matcher's.
TEST(GegnerLesen, KnoepfeZaehlen) {
  matcher::ItemMatcher m(daten());
  const auto bild = kampfbild(1920, 1080).bild;
  const gl::Kampfbefund vorgabe = gl::lesen(bild, &m);
  ASSERT_EQ(vorgabe.gegner.size(), 6u);
  double tiefste = 1.0;
  for (const auto& f : vorgabe.gegner) {
    EXPECT_EQ(f.sicher, f.guete >= gl::SICHER) << f.platz;
    tiefste = std::min(tiefste, f.guete);
  }
  gl::Einstellungen strenger;
  // The threshold lands just above the weakest score. With a lowest score of 0.912 it becomes
  // 0.9125: every field at 0.912 loses its verdict, ties included, while one at 0.913 keeps it.
  // The check below therefore needs no other score to lie inside that gap of 0.0005.
  strenger.sicher = tiefste + 0.0005;
  const gl::Kampfbefund streng = gl::lesen(bild, &m, strenger);
  for (std::size_t i = 0; i < 6; ++i) {
    // Compared exactly, because a stricter threshold may change the verdict but never the score.
    EXPECT_EQ(streng.gegner[i].guete, vorgabe.gegner[i].guete) << i;
    EXPECT_EQ(streng.gegner[i].sicher, vorgabe.gegner[i].guete > tiefste) << i;
  }
}

// The text comparison also fixes the key order. A missing sprite becomes null, and the fifth
// member ("a" in the first record) does not appear in the JSON.
TEST(GegnerLesen, BefundAlsJsonUndTurmzeile) {
  const gl::Turmfeldbefund knapp{1, "spr_a", true, "A", "a", 0.74, false};
  const gl::Turmfeldbefund leer{2, std::nullopt, false, "", std::nullopt, 0.123, false};
  gl::Kampfbefund k{10, 20, {knapp}, {leer}};
  const json_io::Json j = k;
  EXPECT_EQ(json_io::text(j, -1),
            R"({"breite": 10, "hoehe": 20, "eigen": [{"platz": 1, "sprite": "spr_a", "erkannt": true, "name": "A", )"
            R"("guete": 0.74, "sicher": false}], "gegner": [{"platz": 2, "sprite": null, "erkannt": false, "name": "", )"
            R"("guete": 0.123, "sicher": false}]})");
  // The dash cannot come from the name, which is empty in the second record. The first is named
  // although its sicher is false, so an uncertain reading still shows up in the line.
  EXPECT_EQ(gl::turmzeile({knapp, leer, knapp}), "A, -, A");
}

TEST(GegnerLesen, SelbsttestUndBefehlszeile) {
  const fs::path bild = test::neuer_ordner("kampf") / "kampf.png";
  qv::bildcodec::schreiben(bild.string(), kampfbild(3440, 1440).bild);
  matcher::ItemMatcher m(daten());
  EXPECT_EQ(gl::selbstpruefung(bild, &m), 0);
  // The folder exists and only the file is missing; that is reported as code 1, not as an
  // exception.
  EXPECT_EQ(gl::selbstpruefung(bild.parent_path() / "fehlt.png", &m), 1);

  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "gegner_lesen", bild.string()});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Gegner: Eisige Axt, Eisspeer, Frostschuss, Schneeflocken"), std::string::npos)
      << lauf.ausgabe;
  // A path given by the user gets its own message, unlike the missing reference picture when the
  // command runs without arguments.
  const auto kaputt = test::ausfuehren({test::programm("quarn-dev").string(), "gegner_lesen", "/gibt/es/nicht.png"});
  EXPECT_EQ(kaputt.code, 1);
  EXPECT_NE(kaputt.ausgabe.find("Bild nicht lesbar: /gibt/es/nicht.png"), std::string::npos) << kaputt.ausgabe;
}

}  // namespace
}  // namespace qv
