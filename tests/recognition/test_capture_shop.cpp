// The capture command line's check of the shop-field search on reference pictures
// (here synthetic frames in their place) and on the black frame.
#include <gtest/gtest.h>

#include <filesystem>


#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "support/probebilder.hpp"
#include "support/shopkorpus.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(CaptureBefehl, ShopFelderAufReferenzbildern) {
  const synth::Renderer r(test::korpus_sprites());
  const fs::path bilder = pfade::bilder_dir();
  auto schreiben = [&](const std::string& name, const synth::Szene& s) {
    fs::create_directories((bilder / name).parent_path());
    ASSERT_TRUE(qv::bildcodec::schreiben((bilder / name).string(), r.zeichnen(s).bild));
  };
  auto sechs = test::probe_szene(3440, 1440);
  sechs.shop[1][1].eis = false;
  auto eis = sechs;
  for (auto& reihe : eis.shop) {
    for (auto& f : reihe) f.eis = true;
  }
  auto sieben = sechs;
  sieben.shop[0].push_back(sieben.shop[1][0]);
  auto sieg = sechs;
  sieg.shop.clear();
  sieg.kampf = true;
  const std::string dev = test::programm("quarn-dev").string();
  // Without any picture nothing is compared: every picture check is skipped and
  // counted, none passes.
  auto leer = test::ausfuehren({dev, "capture"});
  EXPECT_EQ(leer.code, 0) << leer.ausgabe;
  EXPECT_NE(leer.ausgabe.find("  SPRUNG  referenz/shop6_stufe3.png: " + (bilder / "referenz/shop6_stufe3.png").string() + " fehlt"),
            std::string::npos)
      << leer.ausgabe;
  EXPECT_NE(leer.ausgabe.find("  SPRUNG  Spielflaeche im Referenzbild: "), std::string::npos) << leer.ausgabe;
  EXPECT_NE(leer.ausgabe.find("Ergebnis: 7 bestanden, 0 fehlgeschlagen (6 übersprungen)"), std::string::npos)
      << leer.ausgabe;

  auto spiel = test::probe_szene(3440, 1440);
  spiel.rand_deko = true;
  schreiben("game.png", spiel);
  schreiben("referenz/shop6_stufe3.png", sechs);
  schreiben("referenz/shop_eingefroren.png", eis);
  schreiben("screens/sieg_unranked_1.png", sieg);

  // The seven-field picture is missing: skipped, not failed.
  auto lauf = test::ausfuehren({dev, "capture"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("  SPRUNG  referenz/shop7_stufe2.png: " + (bilder / "referenz/shop7_stufe2.png").string() + " fehlt"),
            std::string::npos)
      << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("referenz/shop_eingefroren.png: 6 Felder (erwartet 6)"), std::string::npos);
  EXPECT_NE(lauf.ausgabe.find("  OK    Schwarzbild 3440x1440: 0 Felder \"kein_laden\", mit Rueckfall 6 Felder \"fest\""),
            std::string::npos);

  schreiben("referenz/shop7_stufe2.png", sieben);
  lauf = test::ausfuehren({dev, "capture"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("referenz/shop7_stufe2.png: 7 Felder (erwartet 7)"), std::string::npos) << lauf.ausgabe;

  // A picture that does not show what it should fails the command.
  schreiben("referenz/shop7_stufe2.png", sechs);
  lauf = test::ausfuehren({dev, "capture"});
  EXPECT_EQ(lauf.code, 1) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("6 Felder statt 7"), std::string::npos) << lauf.ausgabe;
}

}  // namespace
}  // namespace qv
