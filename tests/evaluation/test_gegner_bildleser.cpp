// The opponent archive with the screen reader bound, on a rendered battle screen.
#include <gtest/gtest.h>


#include "evaluation/gegner_bildleser.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(GegnerBildleser, ArchivNimmtGerendertesKampfbildAuf) {
  const fs::path daten = test::quellbaum() / "data";
  synth::Szene s;
  s.breite = 1920;
  s.hoehe = 1080;
  s.kampf = true;
  s.gegner = {"spr_icyAxe", "spr_iceSpear", "spr_coldshot", "spr_snowflakes", "spr_spyglass", ""};
  const fs::path bild = test::neuer_ordner("kampf") / "kampf.png";
  qv::bildcodec::schreiben(bild.string(), synth::Renderer(daten / "sprites").zeichnen(s).bild);

  matcher::ItemMatcher m(daten);
  const auto leser = gegner_archiv::bildleser(&m);
  const auto felder = leser(qv::bildcodec::lesen(bild.string()));
  ASSERT_EQ(felder.size(), 6u);
  EXPECT_EQ(felder[3].sprite, "spr_snowflakes");
  EXPECT_EQ(felder[3].name, "Schneeflocken");
  EXPECT_FALSE(felder[5].erkannt);
  EXPECT_EQ(felder[5].name, "-");
  // Five sure cells: the self-check's picture part wants six, the archive stores from four.
  EXPECT_EQ(gegner_archiv::selbstpruefung(&leser, bild), 1);
  const auto gemerkt = gegner_archiv::Gegnerarchiv(test::neuer_ordner("archiv") / "g.json").merken(qv::bildcodec::lesen(bild.string()), leser);
  EXPECT_TRUE(gemerkt.gespeichert) << gemerkt.grund;
  EXPECT_EQ(gemerkt.sicher, 5);
}

}  // namespace
}  // namespace qv
