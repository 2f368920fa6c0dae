// The matcher's scores, pinned to the four decimals it reports: the matching may be
// made faster, but what it finds and how sure it is must not move. A mismatch
// prints the whole table as it now comes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include <opencv2/imgproc.hpp>

#include "platform/bildcodec.hpp"
#include "recognition/maskenkorrelation.hpp"
#include "recognition/matcher.hpp"
#include "recognition/rovaz.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"

namespace qv {
namespace {

using matcher::ItemMatcher;

// One line per field: its candidates as "sprite score", best first.
template <class Liste>
std::vector<std::string> zeilen(const Liste& ergebnis) {
  std::vector<std::string> aus;
  for (const auto& r : ergebnis) {
    std::string z;
    // The separator depends on z still being empty, so it stands between candidates and never in
    // front of the first. Scores are cut to four decimals here, and a change too small to alter
    // the fourth goes unnoticed.
    for (const auto& [score, sprite] : r.candidates) z += fmt::format("{}{} {:.4f}", z.empty() ? "" : " | ", sprite, score);
    // A field without candidates still adds its (empty) line, so line i of the result belongs to
    // field i.
    aus.push_back(z);
  }
  return aus;
}

// The whole list is compared at once with an EXPECT, so a mismatch in one table does not keep the
// later ones from being checked. The rows in the message are quoted, indented and end in a comma,
// which is the form of the expected lists below.
void vergleichen(const std::string& fall, const std::vector<std::string>& ist, const std::vector<std::string>& soll) {
  std::string tabelle;
  for (const auto& z : ist) tabelle += fmt::format("      \"{}\",\n", z);
  EXPECT_EQ(ist, soll) << fall << " gibt jetzt:\n" << tabelle;
}

// Takes the field centres from the truth the renderer stores with its frame, so the scores do not
// depend on finding the shop first. Their order decides the order of the rows in the expected
// table.
std::vector<capture::Punkt> zentren_aus(const synth::Frame& f) {
  std::vector<capture::Punkt> z;
  for (const auto& p : f.wahrheit["shop"]["zentren"]) z.emplace_back(p[0].get<int>(), p[1].get<int>());
  return z;
}

TEST(Matcher, ScoresBleibenAufVierStellenGleich) {
  const auto daten = test::quellbaum() / "data";
  ItemMatcher m(daten);
  const synth::Renderer r(daten / "sprites");
  // Drawn into the large picture together with the shop and read back at the end of the test. The
  // spyglass stands in two cells, and both must give the same row.
  const std::array<std::string, 6> turm = {"", "spr_icyAxe", "spr_iceSpear", "spr_spyglass", "spr_spyglass",
                                           "spr_silverLance"};

  // The reference size with five candidates per field, an empty place among them.
  const auto gross = r.zeichnen(synth::laden_szene(
      3440, 1440, {"spr_chopper", "spr_elvenShield", "", "spr_silverLance", "spr_twilightsEdge", "spr_icyAxe", "spr_spyglass"},
      turm));
  // Slot size and scale keep their defaults for the reference size; the small window further down
  // sets both.
  matcher::Aufruf a;
  a.slot_centers = zentren_aus(gross);
  a.top_n = 5;
  // The third row belongs to the empty place: it still lists five candidates, all at 0.0000, so
  // emptiness shows in the score and not in a missing row. The order of those equal scores is
  // pinned too.
  vergleichen("3440x1440", zeilen(m.match_slots(gross.bild, a)),
             {
      "spr_chopper 0.9728 | spr_crystalSpear 0.7650 | spr_goblinDagger 0.7249 | spr_blessedRing 0.7159 | spr_stormShield 0.6869",
      "spr_elvenShield 0.9799 | spr_crystalBlade 0.8303 | spr_crystalSpear 0.8293 | spr_arcaneSpear 0.7630 | spr_silverLance 0.7436",
      "spr_blessedRing 0.0000 | spr_frostRing 0.0000 | spr_stormDagger 0.0000 | spr_ironRing 0.0000 | spr_turnboundRing 0.0000",
      "spr_silverLance 0.9733 | spr_crystalSpear 0.7562 | spr_dragonRing 0.7444 | spr_elvenBlade 0.7135 | spr_elvenDagger 0.7083",
      "spr_twilightsEdge 0.9147 | spr_multitool 0.7109 | spr_sapphireAmulet 0.6483 | spr_silverLance 0.5872 | spr_moonstonePendant 0.5783",
      "spr_icyAxe 0.9691 | spr_goblinDagger 0.6561 | spr_blessedRing 0.6309 | spr_crystalBlade 0.6234 | spr_multitool 0.5945",
      "spr_spyglass 0.9213 | spr_ironSpear 0.5205 | spr_crystalSpear 0.4831 | spr_sapphireAmulet 0.4123 | spr_blessedSpear 0.3817",
  });

  // A small window: the fields are shrunk by another scale.
  const auto sprites = synth::item_sprites(daten);
  // The items are picked by position in the sprite list, so a change to that list's order puts
  // other items in the picture and changes the expected names.
  const auto klein = r.zeichnen(synth::laden_szene(
      1280, 720, {sprites[3], sprites[30], sprites[60], "", sprites[90], sprites[120], sprites[150]}));
  a.slot_centers = zentren_aus(klein);
  const auto rahmen = capture::bildrahmen(klein.bild);
  // Size and scale both come from the frame of the picture being matched; left at the values of
  // the large picture, they would not fit the smaller fields.
  a.slot_size = capture::slot_size_for(rahmen);
  a.scale = capture::sprite_scale_for(rahmen);
  a.top_n = 3;
  vergleichen("1280x720", zeilen(m.match_slots(klein.bild, a)),
             {
      "spr_silverLance 0.9876 | spr_crystalSpear 0.7661 | spr_dragonRing 0.7507",
      "spr_arcaneRing 0.9873 | spr_dragonBow 0.7472 | spr_frostStaff 0.7463",
      "spr_dragonShield 0.9886 | spr_shadowShield 0.7131 | spr_crystalBlade 0.7061",
      "spr_blessedRing 0.0000 | spr_frostRing 0.0000 | spr_stormDagger 0.0000",
      "spr_emberBomb 0.9943 | spr_multitool 0.8389 | spr_crystalSpear 0.8379",
      "spr_lunarAxe 0.9842 | spr_goblinDagger 0.7326 | spr_blessedRing 0.6445",
      "spr_witchAmulet 0.9886 | spr_goblinDagger 0.7728 | spr_twilightsEdge 0.7307",
  });

  // The tower, mirrored, with its empty first cell.
  vergleichen("Turm", zeilen(rovaz::read_rovaz_detailed(m, capture::bildrahmen(gross.bild))),
             {
      "spr_lunarAxe 0.0000 | spr_stormBlade 0.0000 | spr_multitool 0.0000",
      "spr_icyAxe 0.9777 | spr_goblinDagger 0.7542 | spr_crystalBlade 0.7362",
      "spr_iceSpear 0.9492 | spr_witchBlade 0.8225 | spr_elvenHammer 0.7616",
      "spr_spyglass 0.9670 | spr_dragonRing 0.5909 | spr_ironSpear 0.5634",
      "spr_spyglass 0.9670 | spr_dragonRing 0.5909 | spr_ironSpear 0.5634",
      "spr_silverLance 0.9837 | spr_crystalSpear 0.7623 | spr_elvenDagger 0.7158",
  });
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

namespace mk = maskenkorrelation;

// The sums of the values squared of a bright template near the largest mask still
// fit in 32 bits: the score agrees with OpenCV's; one pixel more is refused, and the
// matcher skips such a sprite instead of scoring it wrongly.
TEST(Maskenkorrelation, GrosseHelleVorlagenBleibenExakt) {
  // 148 * 148 = 21904 pixels. With three channels at 255 the squares add up to at most 21904 * 3 *
  // 65025 = 4272922800, just below 2^32 = 4294967296; a side of 149 could already exceed it.
  const int seite = 148;
  ASSERT_LE(seite * seite, mk::Vorlage::MAX_PIXEL);
  cv::RNG rng(3);
  // Six rows and five columns more than the template leave 7 * 6 positions to search.
  cv::Mat vorlage(seite, seite, CV_8UC3), bild(seite + 6, seite + 5, CV_8UC3);
  rng.fill(vorlage, cv::RNG::UNIFORM, 240, 256);
  rng.fill(bild, cv::RNG::UNIFORM, 235, 256);
  vorlage.copyTo(bild(cv::Rect(3, 2, seite, seite)));
  // Darkens one corner of the pasted copy in two channels, so that the best score is not simply a
  // perfect 1. The values there are at least 240, so nothing is clipped at zero.
  bild(cv::Rect(3, 2, 40, 40)) -= cv::Scalar(3, 0, 5);
  const cv::Mat maske(seite, seite, CV_8UC1, cv::Scalar(255));
  cv::Mat erwartet;
  cv::matchTemplate(bild, vorlage, erwartet, cv::TM_CCOEFF_NORMED, cv::Mat(seite, seite, CV_8UC3, cv::Scalar::all(255)));
  double hoechst = 0;
  cv::Point wo;
  cv::minMaxLoc(erwartet, nullptr, &hoechst, nullptr, &wo);
  const auto t = mk::bewerten(mk::Vorlage(vorlage, maske, 0), mk::Bild(bild, 0), {0, 0, bild.cols, bild.rows});
  // The score has a small tolerance for rounding, while the position must agree exactly.
  EXPECT_NEAR(t.score, hoechst, 1e-4);
  EXPECT_EQ(cv::Point(t.x, t.y), wo);

  cv::Mat zu_gross_maske(seite + 1, seite + 1, CV_8UC1, cv::Scalar(0));
  // reshape gives a one-row view of the same pixels, so this writes into the mask itself. The end
  // of colRange is exclusive: indices 0 to MAX_PIXEL are set, one pixel more than allowed.
  zu_gross_maske.reshape(1, 1).colRange(0, static_cast<int>(mk::Vorlage::MAX_PIXEL) + 1) = 255;
  const cv::Mat hell(seite + 1, seite + 1, CV_8UC3, cv::Scalar::all(200));
  EXPECT_THROW(mk::Vorlage(hell, zu_gross_maske, 0), cv::Exception);
  // Clears the last pixel set above and leaves exactly MAX_PIXEL. The picture still has 149 * 149
  // pixels, so it is the mask's count that decides, not the template's area.
  zu_gross_maske.reshape(1, 1).at<uchar>(0, static_cast<int>(mk::Vorlage::MAX_PIXEL)) = 0;
  EXPECT_NO_THROW(mk::Vorlage(hell, zu_gross_maske, 0));

  const auto ordner = test::neuer_ordner("grosse_sprites");
  test::schreiben(ordner / "items.json",
                  R"([{"slug": "klein", "sprite": "spr_klein", "pack": "Neutral"}, {"slug": "gross", "sprite": "spr_gross", "pack": "Neutral"}])");
  std::filesystem::create_directories(ordner / "sprites");
  qv::bildcodec::schreiben((ordner / "sprites" / "spr_klein.png").string(), cv::Mat(64, 64, CV_8UC4, cv::Scalar(10, 200, 30, 255)));
  // Fully opaque, with 160 * 160 = 25600 pixels against 4096 for the small sprite, so only this
  // one is above the limit.
  qv::bildcodec::schreiben((ordner / "sprites" / "spr_gross.png").string(), cv::Mat(160, 160, CV_8UC4, cv::Scalar(10, 200, 30, 255)));
  const ItemMatcher m(ordner, {.workers = 0});
  EXPECT_EQ(m.template_names(), std::vector<std::string>{"spr_klein"});
  // The refused sprite must be named here as well as be absent from the templates; the exception
  // must not escape the constructor or cost the other sprite its place.
  EXPECT_EQ(m.skipped(), std::vector<std::string>{"spr_gross"});
}

}  // namespace
}  // namespace qv
