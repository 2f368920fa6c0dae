// Frame-to-frame reuse of field results: always the results of a full call.
#include <gtest/gtest.h>

#include "foundation/json_io.hpp"
#include "recognition/feldwiederholung.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"

namespace qv {
namespace {

using matcher::Aufruf;
using matcher::Feldwiederholung;
using matcher::ItemMatcher;

std::filesystem::path daten() { return test::quellbaum() / "data"; }

ItemMatcher& gemeinsamer_matcher() {
  static ItemMatcher m(daten());
  return m;
}

struct Laden {
  cv::Mat bild;
  Aufruf aufruf;
};

Laden zeichnen(const std::vector<std::string>& ware) {
  const synth::Renderer r(daten() / "sprites");
  const auto f = r.zeichnen(synth::laden_szene(3440, 1440, ware));
  Laden l{f.bild, {}};
  l.aufruf.slot_centers.emplace();
  for (const auto& p : f.wahrheit["shop"]["zentren"]) l.aufruf.slot_centers->emplace_back(p[0].get<int>(), p[1].get<int>());
  const auto rahmen = capture::bildrahmen(f.bild);
  l.aufruf.slot_size = capture::slot_size_for(rahmen);
  l.aufruf.scale = capture::sprite_scale_for(rahmen);
  return l;
}

// Everything of the records but the time the call took.
json_io::Json ohne_zeit(const matcher::SlotResults& r) {
  json_io::Json j = json_io::Json::array();
  for (const auto& e : r) j.push_back(e);
  return j;
}

TEST(Feldwiederholung, NurGeaenderteFelderWerdenNeuVerglichenMitGleichemErgebnis) {
  auto& m = gemeinsamer_matcher();
  const std::vector<std::string> ware = {"spr_chopper", "spr_elvenShield", "spr_silverLance",
                                         "spr_sapphireAmulet", "spr_twilightsEdge", "spr_icyAxe"};
  const Laden a = zeichnen(ware);
  auto anders = ware;
  anders[4] = "spr_spyglass";  // one offer rerolled
  const Laden b = zeichnen(anders);
  ASSERT_EQ(a.aufruf.slot_centers, b.aufruf.slot_centers);

  Feldwiederholung w;
  const auto erst = w.match_slots(m, a.bild, a.aufruf);
  EXPECT_EQ(w.zuletzt_neu(), 6u);
  EXPECT_EQ(ohne_zeit(erst), ohne_zeit(m.match_slots(a.bild, a.aufruf)));

  // A copy of the same frame: nothing is matched again.
  EXPECT_EQ(ohne_zeit(w.match_slots(m, a.bild.clone(), a.aufruf)), ohne_zeit(erst));
  EXPECT_EQ(w.zuletzt_neu(), 0u);

  // The reroll: one field matched, the rest kept, the whole equal to a full call.
  const auto zweit = w.match_slots(m, b.bild, b.aufruf);
  EXPECT_EQ(w.zuletzt_neu(), 1u);
  EXPECT_EQ(ohne_zeit(zweit), ohne_zeit(m.match_slots(b.bild, b.aufruf)));
  EXPECT_EQ(zweit[4].sprite, "spr_spyglass");

  // The tolerance is zero: one pixel inside a crop matches that field again; a pixel
  // outside every crop matches nothing.
  cv::Mat c = b.bild.clone();
  const auto [x, y] = (*b.aufruf.slot_centers)[2];
  c.at<cv::Vec3b>(y + 40, x - 30)[1] ^= 1;
  c.at<cv::Vec3b>(2, 2)[0] ^= 1;
  EXPECT_EQ(ohne_zeit(w.match_slots(m, c, b.aufruf)), ohne_zeit(m.match_slots(c, b.aufruf)));
  EXPECT_EQ(w.zuletzt_neu(), 1u);

  // Other fields, another size or a pack filter: matched afresh.
  Aufruf weniger = b.aufruf;
  weniger.slot_centers->resize(3);
  EXPECT_EQ(ohne_zeit(w.match_slots(m, c, weniger)), ohne_zeit(m.match_slots(c, weniger)));
  EXPECT_EQ(w.zuletzt_neu(), 0u);  // the first three fields are the same
  Aufruf groesser = b.aufruf;
  groesser.slot_size.first += 2;
  w.match_slots(m, c, groesser);
  EXPECT_EQ(w.zuletzt_neu(), 6u);
  Aufruf gefiltert = b.aufruf;
  gefiltert.pack_filter = matcher::Packnamen{"Neutral"};
  EXPECT_EQ(ohne_zeit(w.match_slots(m, c, gefiltert)), ohne_zeit(m.match_slots(c, gefiltert)));
  EXPECT_EQ(w.zuletzt_neu(), 6u);
}

}  // namespace
}  // namespace qv
