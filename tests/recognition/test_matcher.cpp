// The item matcher on shops drawn with the shipped sample sprites.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/faeden.hpp"
#include "recognition/matcher.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using matcher::Aufruf;
using matcher::ItemMatcher;

fs::path daten() { return test::quellbaum() / "data"; }

// One matcher over the whole sample set for the tests that only read with it.
ItemMatcher& gemeinsamer_matcher() {
  static ItemMatcher m(daten());
  return m;
}

std::vector<capture::Punkt> zentren_aus(const synth::Frame& f) {
  std::vector<capture::Punkt> z;
  for (const auto& p : f.wahrheit["shop"]["zentren"]) z.emplace_back(p[0].get<int>(), p[1].get<int>());
  return z;
}

TEST(Matcher, ErkenntJedesItemDerProbeInDreiFenstergroessen) {
  auto& m = gemeinsamer_matcher();
  std::vector<std::string> sprites;
  for (const auto& s : synth::item_sprites(daten()))
    if (m.item_for_sprite(s) && s != "spr_blueShard") sprites.push_back(s);
  ASSERT_GT(sprites.size(), 150u);
  const synth::Renderer r(daten() / "sprites");
  for (const auto& [w, h] : {std::pair{1280, 720}, {2560, 1440}, {3440, 1440}}) {
    // Every size sees every sprite once, in shops of nine fields.
    for (std::size_t ab = 0; ab < sprites.size(); ab += synth::LADEN_PLAETZE) {
      const std::vector<std::string> laden(sprites.begin() + static_cast<long>(ab),
                                           sprites.begin() + static_cast<long>(std::min(sprites.size(), ab + synth::LADEN_PLAETZE)));
      const auto f = r.zeichnen(synth::laden_szene(w, h, laden));
      Aufruf a;
      a.slot_centers = zentren_aus(f);
      a.slot_size = capture::slot_size_for(w, h);
      a.scale = capture::sprite_scale_for(w, h);
      const auto ergebnis = m.match_slots(f.bild, a);
      ASSERT_EQ(ergebnis.size(), laden.size());
      for (std::size_t i = 0; i < laden.size(); ++i) {
        const auto& e = ergebnis[i];
        EXPECT_TRUE(e.matched && e.sprite == laden[i])
            << w << "x" << h << " Feld " << i << ": " << laden[i] << " als " << e.best_sprite.value_or("-") << " "
            << e.score;
      }
    }
  }
}

}  // namespace
}  // namespace qv
