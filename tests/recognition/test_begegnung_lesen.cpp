// The encounter box reader on synthetic frames: boxes with offer pictures at many
// window sizes, screens without a box, unusable templates, and the command line.
#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "evaluation/begegnungen.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/begegnung_lesen.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

namespace bl = begegnung_lesen;
namespace fs = std::filesystem;
using Json = json_io::Json;

fs::path daten_sprites() { return test::quellbaum() / "data" / "sprites"; }

// The scene always carries the same tower and border decoration; only the window size, offers and
// labels vary. Two offers or fewer keep the renderer's default box, three or more get an explicit
// one of 440 by 660.
synth::Szene begegnungsszene(int w, int h, std::vector<std::string> angebote, std::vector<std::string> etiketten = {}) {
  synth::Szene s;
  s.breite = w;
  s.hoehe = h;
  s.turm = {"spr_chopper", "", "spr_elvenShield", "", "", ""};
  s.rand_deko = true;
  synth::Begegnung b;
  // This size check has to come before the move in the next line, since a moved-from vector no
  // longer has a dependable size.
  if (angebote.size() > 2) b.kasten_ref = {1860, 300, 440, 660};
  b.angebote = std::move(angebote);
  b.etiketten = std::move(etiketten);
  s.begegnung = b;
  return s;
}

// Takes the four numbers in the order x, y, width, height, the same order in which the reader's
// box is compared with a drawn rectangle further down.
bl::Kasten kasten_aus(const Json& j) { return {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()}; }

// An offer without a sure name becomes "-" instead of being dropped, so the list keeps one entry
// per offer in reading order and can be compared with the drawn offers directly.
std::vector<std::string> gelesen(const bl::Begegnungsbefund& b) {
  std::vector<std::string> s;
  for (const auto& a : b.angebote) s.push_back(a.sprite.value_or("-"));
  return s;
}

// Binds the encounter data to the reader before each test, so offers can be named and assigned to
// a non-player. The BegegnungVorlagen tests do without this fixture because they set data sources
// of their own.
class Begegnungskasten : public ::testing::Test {
 protected:
  void SetUp() override { begegnungen::an_erkennung_anbinden(); }
  const synth::Renderer renderer{daten_sprites()};
};

// The renderer supplies the truth along with the picture, so box and picture fields are checked
// against what was drawn and not against fixed coordinates that would have to be kept for each
// window size.
TEST_F(Begegnungskasten, AngeboteMitNichtspielerInVielenFenstergroessen) {
  struct Fall {
    int w, h;
    std::vector<std::string> angebote;
    const char* wer;
    // The default lets rows without labels stop after the non-player's name.
    std::vector<std::string> etiketten{};
  };
  // Each row holds offers of a single non-player, which is what makes an unambiguous wer possible.
  // The sizes run from about 2.39:1 (3440x1440, 1600x669) over 16:9 down to 4:3, and the last row
  // also covers the larger box for three offers.
  const std::vector<Fall> faelle = {
      {3440, 1440, {"spr_sacredGift", "spr_holyFavor"}, "sage", {"Quality.", "Holy builds and every other build"}},
      {2560, 1440, {"spr_instantKnowledge", "spr_learnByDoing"}, "elder", {"Now.", "Later"}},
      {1920, 1080, {"spr_holyFavor", "spr_sacredGift"}, "sage"},
      {1600, 669, {"spr_sacredGift", "spr_holyFavor"}, "sage"},
      {1366, 768, {"spr_learnByDoing", "spr_instantKnowledge"}, "elder"},
      {1920, 1440, {"spr_sharpen", "spr_reforge", "spr_temper"}, "blacksmith"},  // 4:3 with bars
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h));
    const auto frame = renderer.zeichnen(begegnungsszene(f.w, f.h, f.angebote, f.etiketten));
    const auto b = bl::lesen(frame.bild);
    const Json& wahr = frame.wahrheit["begegnung"];
    // Has to be an ASSERT: the next line dereferences the box.
    ASSERT_TRUE(b.kasten);
    EXPECT_EQ(*b.kasten, kasten_aus(wahr["kasten"]));
    EXPECT_EQ(gelesen(b), f.angebote);
    // Stops the test on a wrong count, because the loop below indexes the drawn offers by the
    // position of the read ones.
    ASSERT_EQ(b.angebote.size(), f.angebote.size());
    for (std::size_t i = 0; i < b.angebote.size(); ++i) {
      EXPECT_TRUE(b.angebote[i].sicher);
      EXPECT_GE(b.angebote[i].guete, 0.75);
      // The picture's field is the drawn picture, within a few pixels.
      const auto bild = kasten_aus(wahr["angebote"][i]["bild"]);
      // The index k runs over x, y, width and height. The tolerance is 3 pixels at every window
      // size, not a share of the width.
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(b.angebote[i].feld[k], bild[k], 3) << i << "/" << k;
    }
    EXPECT_TRUE(b.begegnung);
    EXPECT_EQ(b.wer, f.wer);
    EXPECT_EQ(b.breite, f.w);
    EXPECT_EQ(b.hoehe, f.h);
  }
}

// The reader's knobs reach box search, offer fields and the naming; the defaults are today's.
TEST_F(Begegnungskasten, KnoepfeZaehlen) {
  const auto frame = renderer.zeichnen(begegnungsszene(1920, 1080, {"spr_sacredGift", "spr_holyFavor"}));
  // One prepared frame serves all cases, so differing results can come from the settings alone.
  const auto rahmen = capture::bildrahmen(frame.bild);
  bl::Einstellungen zu_breit;
  // The allowed range now starts above the relative width of the drawn box, so the search ends
  // without a box and no offers follow.
  zu_breit.kasten_breite = {0.31, 0.5};
  bl::Einstellungen zu_schmal;
  // The box itself still passes, but no picture field is this wide: box found, zero offers.
  zu_schmal.feld_breite = {0.9, 1.0};
  bl::Einstellungen zu_streng;
  // The quality is a normalised correlation with 1 as its upper limit, so a mark of 1.01 cannot be
  // reached. Both offers are still located but stay unnamed.
  zu_streng.sicher = 1.01;
  struct Fall {
    const char* name;
    bl::Einstellungen k;
    bool kasten;
    std::size_t angebote;
    std::vector<std::string> gelesen;
  };
  for (const Fall& f : {Fall{"Vorgabe", {}, true, 2, {"spr_sacredGift", "spr_holyFavor"}},
                        Fall{"kein Kasten so breit", zu_breit, false, 0, {}},
                        Fall{"kein Angebot so breit", zu_schmal, true, 0, {}},
                        Fall{"keines sicher", zu_streng, true, 2, {"-", "-"}}}) {
    const auto b = bl::lesen(rahmen, f.k);
    EXPECT_EQ(b.kasten.has_value(), f.kasten) << f.name;
    EXPECT_EQ(b.angebote.size(), f.angebote) << f.name;
    EXPECT_EQ(gelesen(b), f.gelesen) << f.name;
    // Expects an encounter just for the default case: the two unread lists are empty, and {"-",
    // "-"} has two entries but no name.
    EXPECT_EQ(b.begegnung, f.gelesen.size() == 2 && f.gelesen[0] != "-") << f.name;
  }
  // The overload for a bare picture and the one for a prepared frame have to agree when no
  // settings are given.
  EXPECT_EQ(bl::lesen(rahmen).angebote.size(), bl::lesen(frame.bild).angebote.size());
}

// Turns the sprite map round into one list per non-player, so each frame shows all offers of one
// non-player and wer has a single right answer.
TEST_F(Begegnungskasten, JedesAngebotsbildDerDatenWirdErkannt) {
  const auto karte = begegnungen::je_sprite();
  std::map<std::string, std::vector<std::string>> je_wer;
  for (const auto& [sprite, angebot] : karte) je_wer[angebot.wer].push_back(sprite);
  // Guards against an empty pass: with missing data the loop below would run zero times and report
  // success.
  ASSERT_GE(je_wer.size(), 20u);
  for (const auto& [wer, sprites] : je_wer) {
    SCOPED_TRACE(wer);
    const auto frame = renderer.zeichnen(begegnungsszene(1280, 720, sprites));
    const auto b = bl::lesen(frame.bild);
    EXPECT_EQ(gelesen(b), sprites);
    EXPECT_EQ(b.wer, wer);
  }
}

TEST_F(Begegnungskasten, KeinKastenAufLadenKampfUndLeerenBildern) {
  auto laden = test::probe_szene(2560, 1440);
  laden.rand_deko = true;
  synth::Szene kampf;
  kampf.breite = 3440;
  kampf.hoehe = 1440;
  kampf.turm = {"spr_chopper", "spr_elvenShield", "spr_huntersTome", "", "spr_chopper", ""};
  // The shop scene comes from the probe helpers and needs their sprite folder, while the fight
  // uses the data sprites; hence two renderers.
  const synth::Renderer probe(test::probe_sprites());
  // Besides shop and fight: a black frame, a strip that has the fill colour throughout but is just
  // 30 pixels high, and an empty picture, which must give an empty finding and no exception. The
  // zeros expression is wrapped in cv::Mat because the list needs one common element type.
  for (const cv::Mat& bild : {probe.zeichnen(laden).bild, renderer.zeichnen(kampf).bild,
                              cv::Mat(cv::Mat::zeros(1080, 1920, CV_8UC3)), cv::Mat(30, 2000, CV_8UC3, cv::Scalar(66, 77, 114)),
                              cv::Mat()}) {
    const auto b = bl::lesen(bild);
    EXPECT_FALSE(b.begegnung);
    EXPECT_FALSE(b.kasten);
    EXPECT_TRUE(b.angebote.empty());
    EXPECT_FALSE(b.wer);
  }
  // A fill-coloured area wider than tall (a wooden bar, a tower's inside) is never a box.
  cv::Mat quer(1080, 1920, CV_8UC3, cv::Scalar(50, 60, 70));
  cv::rectangle(quer, cv::Rect(700, 400, 400, 300), cv::Scalar(66, 77, 114), cv::FILLED);
  EXPECT_FALSE(bl::kasten_finden(capture::bildrahmen(quer)));
  // Upright, 300 wide and 400 tall, and therefore a box. Its colour differs from the first area by
  // 4, 3 and 4 per channel, so the fill colour is matched with some tolerance. The wide area stays
  // in the picture and must not disturb the result.
  cv::rectangle(quer, cv::Rect(1300, 300, 300, 400), cv::Scalar(70, 80, 110), cv::FILLED);
  EXPECT_EQ(bl::kasten_finden(capture::bildrahmen(quer)), (bl::Kasten{1300, 300, 300, 400}));
}

TEST_F(Begegnungskasten, KastenInEinemOderZweiDurchgaengen) {
  // At most 504 pixels of played width are searched in one full pass; wider areas
  // first in a reduced copy. Either way the box is the fill area exactly.
  for (const auto& [w, h] : {std::pair{500, 281}, {504, 284}, {800, 450}, {3440, 1440}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const auto frame = renderer.zeichnen(begegnungsszene(w, h, {"spr_holyFavor", "spr_sacredGift"}));
    EXPECT_EQ(bl::kasten_finden(capture::bildrahmen(frame.bild)), kasten_aus(frame.wahrheit["begegnung"]["kasten"]));
  }
  // A played area under 40 pixels has no box; a given played area is used as given.
  const auto frame = renderer.zeichnen(begegnungsszene(1920, 1080, {"spr_holyFavor"}));
  // 39 is the largest width that is still too small.
  EXPECT_FALSE(bl::kasten_finden(capture::bildrahmen(frame.bild, {}, {}, bl::ContentRect{0, 0, 39, 1080})));
  EXPECT_FALSE(bl::kasten_finden(capture::bildrahmen(frame.bild, {}, {}, bl::ContentRect{0, 0, 900, 1080})));  // the box lies right of it
  EXPECT_TRUE(bl::kasten_finden(capture::bildrahmen(frame.bild, {}, {}, bl::ContentRect{0, 0, 1920, 1080})));
}

TEST_F(Begegnungskasten, UnbekannteBilderUndLeererKasten) {
  // Offers the templates don't know: box and fields, candidates below the sure mark.
  const synth::Renderer probe(test::probe_sprites());
  auto s = begegnungsszene(1920, 1080, {"probe_quadrat", "probe_kreis"});
  // The shared scene fills the tower with names from the data sprites, but this renderer draws
  // from the probe folder, so the tower is emptied.
  s.turm = {};
  const auto b = bl::lesen(probe.zeichnen(s).bild);
  ASSERT_TRUE(b.kasten);
  ASSERT_EQ(b.angebote.size(), 2u);
  for (const auto& a : b.angebote) {
    EXPECT_FALSE(a.sicher);
    EXPECT_FALSE(a.sprite);
    // The best guess is kept in kandidat even when it is too weak for sprite, so a caller must not
    // take a candidate for a reading.
    EXPECT_TRUE(a.kandidat);
    EXPECT_LT(a.guete, bl::Einstellungen{}.sicher);
  }
  EXPECT_FALSE(b.begegnung);
  EXPECT_FALSE(b.wer);
  // Unsure offers give no rows, so the result is empty although two fields were found.
  EXPECT_TRUE(bl::bewerten(probe.zeichnen(s).bild).empty());

  // A box without any picture block: the box, no offers.
  s.begegnung->angebote.clear();
  const auto leer = bl::lesen(probe.zeichnen(s).bild);
  EXPECT_TRUE(leer.kasten);
  EXPECT_TRUE(leer.angebote.empty());
  EXPECT_FALSE(leer.begegnung);
}

// Holy Favor belongs to the sage and Instant Knowledge to the elder. Both are read with certainty,
// so it counts as an encounter, but wer stays empty instead of picking one of the two.
TEST_F(Begegnungskasten, ZweiNichtspielerGebenKeinen) {
  const auto frame = renderer.zeichnen(begegnungsszene(1920, 1080, {"spr_holyFavor", "spr_instantKnowledge"}));
  const auto b = bl::lesen(frame.bild);
  EXPECT_EQ(gelesen(b), (std::vector<std::string>{"spr_holyFavor", "spr_instantKnowledge"}));
  EXPECT_TRUE(b.begegnung);
  EXPECT_FALSE(b.wer);
}

TEST_F(Begegnungskasten, BewertenGibtDieZeilenDerSicherenAngebote) {
  const auto frame = renderer.zeichnen(begegnungsszene(1920, 1080, {"spr_sacredGift", "spr_holyFavor"}));
  const Json zeilen = bl::bewerten(frame.bild, "en");
  ASSERT_EQ(zeilen.size(), 2u);
  EXPECT_EQ(zeilen[0]["sprite"], "spr_sacredGift");
  EXPECT_EQ(zeilen[0]["wer_name"], "Sage");
  EXPECT_EQ(zeilen[1]["name"], "Holy Favor");
  // The names follow the requested language, while this text is German even for "en".
  EXPECT_EQ(zeilen[1]["bilanz"], "noch nie genommen");
}

// Only square pictures with enough visible pixels, four channels and a safe name become templates.
TEST(BegegnungVorlagen, UnbrauchbareBilderWerdenUebersprungen) {
  const fs::path ordner = pfade::sprites_dir();
  // The ASSERT requires a lambda without a return value, and on failure it leaves the lambda, not
  // the test.
  const auto ablegen = [&](const std::string& name, const cv::Mat& bild) {
    ASSERT_TRUE(qv::bildcodec::schreiben((ordner / (name + ".png")).string(), bild));
  };
  cv::Mat quadrat(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  // 30 by 30 opaque pixels in a transparent 40 by 40 picture: square, 900 visible pixels, the one
  // usable template. Each picture below breaks one condition, so every rejection has its own
  // cause.
  cv::rectangle(quadrat, cv::Rect(5, 5, 30, 30), cv::Scalar(20, 200, 90, 255), cv::FILLED);
  ablegen("t_quadrat", quadrat);
  cv::Mat rechteck(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  // Visible area 30 by 20. The file itself is square, so the shape has to be judged by the visible
  // pixels.
  cv::rectangle(rechteck, cv::Rect(5, 5, 30, 20), cv::Scalar(20, 200, 90, 255), cv::FILLED);
  ablegen("t_rechteck", rechteck);
  cv::Mat winzig(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  cv::rectangle(winzig, cv::Rect(5, 5, 14, 14), cv::Scalar(20, 200, 90, 255), cv::FILLED);  // 196 pixels
  ablegen("t_winzig", winzig);
  ablegen("t_ohne_alpha", cv::Mat(40, 40, CV_8UC3, cv::Scalar(20, 200, 90)));
  test::schreiben(ordner / "t_kaputt.png", "kein PNG");

  // Also lists a name without a file and one with path parts, which must fall out because of the
  // name. The usable picture is not first, so a rejected entry before it must not end the
  // building.
  bl::datenquelle_setzen({.sprites = [] {
                            return std::vector<std::string>{"t_rechteck", "t_quadrat", "t_winzig", "t_ohne_alpha",
                                                            "t_kaputt", "t_fehlt", "../sprites/t_quadrat"};
                          },
                          .wer_zu = {},
                          .bewerten = {}});
  const auto gebaut = bl::vorlagen();
  const auto& liste = *gebaut;
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].sprite, "t_quadrat");
  EXPECT_EQ(liste[0].fein.size(), cv::Size(144, 144));
  EXPECT_EQ(liste[0].fein_maske.channels(), 3);
  EXPECT_EQ(liste[0].grob.size(), cv::Size(36, 36));
  // Shows that the picture is cropped to its visible area before scaling. Without the crop, the 30
  // of 40 pixels would become 27 of 36, and the mask would count 729 instead of 1296.
  EXPECT_EQ(cv::countNonZero(liste[0].grob_maske), 36 * 36);
  // Built once: a later source changes nothing.
  bl::datenquelle_setzen({.sprites = [] { return std::vector<std::string>{}; }, .wer_zu = {}, .bewerten = {}});
  // Compares the handles, so the very same list must come back. As the list outlives a change of
  // source, a test that needs other templates has to run in a process where none have been built
  // yet.
  EXPECT_EQ(bl::vorlagen(), gebaut);
}

// The only named sprite has no file, so there are no templates at all. Box and fields are found
// without them; unlike with unknown pictures, there is not even a candidate, and the quality stays
// 0.
TEST(BegegnungVorlagen, OhneVorlageBleibtJedesAngebotOffen) {
  bl::datenquelle_setzen({.sprites = [] { return std::vector<std::string>{"spr_gibt_es_nicht"}; },
                          .wer_zu = {},
                          .bewerten = {}});
  const synth::Renderer renderer(daten_sprites());
  const auto b = bl::lesen(renderer.zeichnen(begegnungsszene(1920, 1080, {"spr_holyFavor", "spr_sacredGift"})).bild);
  ASSERT_TRUE(b.kasten);
  ASSERT_EQ(b.angebote.size(), 2u);
  for (const auto& a : b.angebote) {
    EXPECT_FALSE(a.sprite);
    EXPECT_FALSE(a.kandidat);
    EXPECT_EQ(a.guete, 0.0);
  }
}

// The direct masked correlation of the coarse stage gives what the general masked
// matching gives: with holes in the mask, a full mask, and flat pictures (undefined: 0).
TEST(BegegnungVorlagen, DirekteKorrelationWieDieAllgemeine) {
  // The fixed seed makes the noise, and with it the expected values, the same in each run.
  cv::RNG zufall(7);
  cv::Mat fenster(40, 40, CV_8U), vorlage(36, 36, CV_8U);
  zufall.fill(fenster, cv::RNG::UNIFORM, 0, 256);
  // The template is a piece of the window itself, so a clear best position exists at (3, 1). The
  // blur afterwards keeps the match from being perfect, which makes the comparison more telling
  // than two values of 1.
  fenster(cv::Rect(3, 1, 36, 36)).copyTo(vorlage);
  cv::GaussianBlur(vorlage, vorlage, {3, 3}, 0);
  cv::Mat loch(36, 36, CV_8U, cv::Scalar(255));
  cv::circle(loch, {18, 18}, 8, cv::Scalar(0), cv::FILLED);
  // The direct correlation is given the window as floats, the general matching gets the 8-bit
  // original.
  cv::Mat fenster_f;
  fenster.convertTo(fenster_f, CV_32F);
  for (const cv::Mat& maske : {loch, cv::Mat(36, 36, CV_8U, cv::Scalar(255))}) {
    cv::Mat ergebnis;
    cv::matchTemplate(fenster, vorlage, ergebnis, cv::TM_CCOEFF_NORMED, maske);
    double erwartet = 0;
    // A 36 pixel template has 5 by 5 positions in a 40 pixel window; masken_guete returns the best
    // of these 25, so the maximum is the value to compare with.
    cv::minMaxLoc(ergebnis, nullptr, &erwartet);
    EXPECT_NEAR(bl::masken_guete(fenster_f, bl::vorbereiten(vorlage, maske)), erwartet, 1e-4);
  }
  // A flat window has no variance, so the normalised coefficient would be 0 divided by 0; the
  // agreed result is 0.
  const cv::Mat flach(40, 40, CV_32F, cv::Scalar(90));
  EXPECT_EQ(bl::masken_guete(flach, bl::vorbereiten(vorlage, loch)), 0.0);
  // A 30 pixel window is smaller than the template and offers no position. The -1 keeps this apart
  // from a poor match.
  EXPECT_EQ(bl::masken_guete(fenster_f(cv::Rect(0, 0, 30, 30)).clone(), bl::vorbereiten(vorlage, loch)), -1.0);
}

// The scale follows the size of the played area: 0.947 at 3440 pixels of width gives 0.947 * 1600
// / 3440 = 0.4405 at 1600, within the tolerance around 0.44.
TEST(BegegnungSkala, AnzeigeskalaDerAngebotsbilder) {
  EXPECT_NEAR(bl::symbol_skala(capture::content_rect_for(1600, 669)), 0.44, 0.005);
  EXPECT_DOUBLE_EQ(bl::symbol_skala(capture::content_rect_for(3440, 1440)), 0.947);
}

TEST(BegegnungKommandozeile, BildLesenUndUnlesbaresBild) {
  const auto dev = test::programm("quarn-dev");
  const auto fehlt = test::ausfuehren({dev.string(), "begegnung_lesen", "/nope.png"});
  EXPECT_NE(fehlt.code, 0);
  EXPECT_NE(fehlt.ausgabe.find("Bild nicht lesbar: /nope.png"), std::string::npos) << fehlt.ausgabe;

  const synth::Renderer renderer(daten_sprites());
  const fs::path png = test::neuer_ordner("bild") / "begegnung.png";
  const auto frame = renderer.zeichnen(begegnungsszene(1920, 1080, {"spr_sacredGift", "spr_holyFavor"}));
  qv::bildcodec::schreiben(png.string(), frame.bild);
  const auto lauf = test::ausfuehren({dev.string(), "begegnung_lesen", png.string()});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  const auto k = kasten_aus(frame.wahrheit["begegnung"]["kasten"]);
  // The coordinates come from the renderer's truth, so the printed box must match the drawn one
  // exactly.
  EXPECT_NE(lauf.ausgabe.find(fmt::format("Kasten: ({}, {}, {}, {})   Nichtspieler: sage\n", k[0], k[1], k[2], k[3])),
            std::string::npos)
      << lauf.ausgabe;
  for (const auto& [name, tipp] : {std::pair{"Heilige Gabe", "Qualität."}, {"Heilige Gunst", "Für Heilig-Builds."}}) {
    // Without a language given, the names and tips come out in German. The widths are minimums:
    // "noch nie genommen" has 17 characters and is printed in full despite the 12.
    EXPECT_NE(lauf.ausgabe.find(fmt::format("   {:<32} {:>12}   {}\n", name, "noch nie genommen", tipp)),
              std::string::npos)
        << lauf.ausgabe;
  }
  // A picture without a box: what was not read shows as "-", never as a value of another language.
  synth::Szene leer;
  // Overwrites the encounter picture, so the same path now leads to a screen without a box.
  qv::bildcodec::schreiben(png.string(), renderer.zeichnen(leer).bild);
  const auto ohne = test::ausfuehren({dev.string(), "begegnung_lesen", png.string()});
  EXPECT_EQ(ohne.code, 0) << ohne.ausgabe;
  // Compares the whole output, which also proves that no offer rows follow the head line.
  EXPECT_EQ(ohne.ausgabe, "Kasten: -   Nichtspieler: -\n");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The reference pictures of the self-check, drawn: two encounters and six screens
// without a box, beside a program folder of their own.
void referenzbilder(const fs::path& ordner) {
  const synth::Renderer renderer(daten_sprites());
  const auto speichern = [&](const char* name, const synth::Szene& s) {
    ASSERT_TRUE(qv::bildcodec::schreiben((ordner / name).string(), renderer.zeichnen(s).bild));
  };
  fs::create_directories(ordner);
  speichern("begegnung.jpg", begegnungsszene(2560, 1440, {"spr_sacredGift", "spr_holyFavor"}));
  speichern("kandidat_1785669523499.jpg", begegnungsszene(1920, 1080, {"spr_instantKnowledge", "spr_learnByDoing"}));
  synth::Szene kampf;
  kampf.turm = {"spr_chopper", "spr_elvenShield", "spr_huntersTome", "", "spr_chopper", ""};
  // Copies the fight's tower and adds a shop, so the two kinds of boxless screen differ by the
  // shop alone.
  synth::Szene laden = kampf;
  laden.shop = {{{.sprite = "spr_chopper", .preis = 5}, {.sprite = "spr_huntersTome", .preis = 6}},
                {{.sprite = "spr_elvenShield", .preis = 7}}};
  // The self-check finds its pictures by file name, so the names have to stay as they are; the
  // content is the same fight or shop scene each time.
  for (const char* name : {"kandidat_1785669498479.jpg", "kandidat_1785669670734.jpg", "kampf_duos_2026-07-31.png"})
    speichern(name, kampf);
  for (const char* name : {"kandidat_1785669742406.jpg", "shop6_stufe3.png", "laden_nur_traenke.png"}) speichern(name, laden);
}

TEST(BegegnungSelbsttest, ReferenzbilderBestehenAlleErkennungspruefungen) {
  const fs::path programm = test::neuer_ordner("programm");
  fs::create_directory_symlink(test::quellbaum() / "data", programm / "data");
  // Moves the project folder to the new, still empty one, so the self-check cannot find reference
  // pictures lying in the source tree. The data stays reachable through the link.
  pfade::vorgeben({.projekt = programm});
  begegnungen::an_erkennung_anbinden();

  testing::internal::CaptureStdout();
  // The first run comes before any picture is drawn: it must return 1 and print nothing but the
  // missing picture.
  EXPECT_EQ(bl::selbstpruefung(), 1);
  std::string aus = testing::internal::GetCapturedStdout();
  // Missing from both folders, the picture is named where quarn-dev referenzbild draws it.
  EXPECT_EQ(aus, "  Referenzbild fehlt: " + (pfade::bilder_dir() / "referenz" / "begegnung.jpg").string() + "\n");

  // Only in the program's own folder, it is read from there.
  referenzbilder(programm / "shots" / "referenz");
  testing::internal::CaptureStdout();
  // The return value is left unchecked, because a missed time limit on a slow machine may change
  // it; the printed lines are judged instead.
  bl::selbstpruefung();
  aus = testing::internal::GetCapturedStdout();
  // Every recognition check passes; the two time limits belong to the benchmark.
  int ok = 0;
  std::istringstream zeilen(aus);
  for (std::string zeile; std::getline(zeilen, zeile);) {
    if (zeile.starts_with("  OK  ")) ++ok;
    // A failed line is accepted if it contains " ms", the mark of a time measurement; any other
    // failed check fails the test.
    if (zeile.starts_with("  FEHL")) { EXPECT_NE(zeile.find(" ms"), std::string::npos) << zeile; }
  }
  // The lower bound keeps a run that skipped its checks from passing for lack of failures.
  EXPECT_GE(ok, 16) << aus;
  EXPECT_NE(aus.find("  OK    Nichtspieler sage: sage\n"), std::string::npos) << aus;
  EXPECT_NE(aus.find("  OK    zweites Bild Angebote: spr_instantKnowledge, spr_learnByDoing\n"), std::string::npos) << aus;
  EXPECT_NE(aus.find("Ergebnis: "), std::string::npos) << aus;
}

}  // namespace
}  // namespace qv
