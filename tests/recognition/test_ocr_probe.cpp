// The glyph reader: finding glyphs, classifying them against the shipped set, and
// the template folder's manifest (which must never lose a template or leave it).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/ocr_probe.hpp"
#include "support/testumgebung.hpp"
#include "support/probebilder.hpp"
#include "support/zeichnungen.hpp"
#include "synth/renderer.hpp"
#include "synth/spielschrift.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace ocr_probe;

Ziffernsatz geliefert() {
  auto satz = Ziffernsatz::laden(test::quellbaum() / "data" / "ziffern");
  EXPECT_TRUE(satz.has_value() && satz->has_value());
  return **satz;
}

// White lettering on a dark grey picture, 8 pixels of margin.
cv::Mat grau_mit(std::string_view text, int hoehe, const synth::Schriftbild& schrift = {}) {
  const auto zug = synth::ziffern_zug(text, hoehe, schrift);
  cv::Mat bild(zug.maske.rows + 16, zug.maske.cols + 16, CV_8UC3, cv::Scalar(40, 40, 40));
  synth::zug_auftragen(bild, zug, {8, 8 + zug.oben}, cv::Scalar(255, 255, 255));
  cv::Mat grau;
  cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
  return grau;
}

TEST(Glyphen, SchwarzIstLeerUndGeteilteZiffernWachsenZusammen) {
  const cv::Mat schwarz = cv::Mat::zeros(40, 80, CV_8UC1);
  EXPECT_EQ(schwelle_bestimmen(schwarz), 0);
  EXPECT_TRUE(glyphen_finden(schwarz).empty());
  const Textlesung leer = lies_text(schwarz, {0, 0, 80, 40}, geliefert());
  EXPECT_EQ(leer.text, "");
  EXPECT_EQ(leer.guete, 0.0);

  // An "8" cut through its waist by a dark line is two parts stacked on each other:
  // they overlap fully and come back as one glyph, and so does the "1" beside it.
  cv::Mat acht = grau_mit("81", 35);
  const auto ganz = glyphen_finden(acht);
  ASSERT_EQ(ganz.size(), 2u);
  const Glyphe vorher = ganz[0];
  acht.row(8 + 17).setTo(0);
  acht.row(8 + 18).setTo(0);
  cv::Mat teile;
  // The cut crosses both digits: background and two halves of each.
  ASSERT_EQ(cv::connectedComponents(acht > schwelle_bestimmen(acht), teile, 8), 5);
  const auto geteilt = glyphen_finden(acht);
  ASSERT_EQ(geteilt.size(), 2u);
  EXPECT_EQ(cv::Rect(geteilt[0].x, geteilt[0].y, geteilt[0].w, geteilt[0].h),
            cv::Rect(vorher.x, vorher.y, vorher.w, vorher.h));
  EXPECT_LT(cv::countNonZero(geteilt[0].maske), cv::countNonZero(vorher.maske));
  EXPECT_EQ(geteilt[0].patch.type(), CV_32FC1);

  // Two boxes that overlap by less than 0.6 of the narrower width stay two glyphs.
  cv::Mat schraeg = cv::Mat::zeros(30, 40, CV_8UC1);
  cv::rectangle(schraeg, cv::Rect(5, 2, 10, 12), cv::Scalar(255), cv::FILLED);
  cv::rectangle(schraeg, cv::Rect(10, 16, 10, 12), cv::Scalar(255), cv::FILLED);  // overlap 5 of 10
  EXPECT_EQ(glyphen_finden(schraeg, 128).size(), 2u);
  cv::rectangle(schraeg, cv::Rect(10, 16, 10, 12), cv::Scalar(0), cv::FILLED);
  cv::rectangle(schraeg, cv::Rect(8, 16, 10, 12), cv::Scalar(255), cv::FILLED);  // overlap 7 of 10
  EXPECT_EQ(glyphen_finden(schraeg, 128).size(), 1u);
}

TEST(Glyphen, SchwelleBleibtZwischenDenKlammern) {
  // Two grey levels far apart: Otsu falls between them, within 0.55..0.85 of the brightest.
  cv::Mat zwei(10, 20, CV_8UC1, cv::Scalar(10));
  zwei.colRange(10, 20).setTo(200);
  const int t = schwelle_bestimmen(zwei);
  EXPECT_GE(t, static_cast<int>(0.55 * 200));
  EXPECT_LE(t, static_cast<int>(0.85 * 200));
  // A nearly flat bright picture: Otsu would cut inside the noise; the upper clamp holds it at 0.85.
  cv::Mat flach(10, 20, CV_8UC1, cv::Scalar(250));
  flach.at<uchar>(0, 0) = 240;
  EXPECT_EQ(schwelle_bestimmen(flach), static_cast<int>(0.85 * 250));
}

TEST(Glyphen, LiestZahlenBruecheUndMehrfach) {
  const Ziffernsatz satz = geliefert();
  struct Fall {
    std::string text;
    int hoehe;
    std::string_view alphabet;
  };
  for (const Fall& f : {Fall{"1832/1832", 35, ALPHABET_BRUCH}, Fall{"7/10", 35, ALPHABET_BRUCH},
                        Fall{"x2", 22, ALPHABET_MEHRFACH}, Fall{"2468", 18, ALPHABET_ZAHL},
                        Fall{"305", 60, ALPHABET_ZAHL}}) {
    const cv::Mat g = grau_mit(f.text, f.hoehe);
    const Textlesung l = lies_text(g, {0, 0, g.cols, g.rows}, satz, std::nullopt, f.alphabet);
    EXPECT_EQ(l.text, f.text);
    EXPECT_GE(l.guete, GUETE_SCHWELLE) << f.text;
    ASSERT_EQ(l.zeichen.size(), f.text.size());
    EXPECT_EQ(l.zeichen[0].groesse, std::to_string(glyphen_finden(g)[0].w) + "x" + std::to_string(glyphen_finden(g)[0].h));
  }
  // A box beside the picture reads nothing.
  const cv::Mat g = grau_mit("7", 35);
  EXPECT_EQ(lies_text(g, {g.cols + 5, 0, g.cols + 50, 20}, satz).text, "");
}

TEST(Glyphen, KlassifizierungStrafeUndVorsprung) {
  const Ziffernsatz satz = geliefert();
  EXPECT_EQ(satz.fehlende(), "9");
  const cv::Mat g = grau_mit("6", 35);
  const Glyphe sechs = glyphen_finden(g).at(0);
  // A single allowed template: the lead is that template's quality.
  const Klasse allein = satz.klassifiziere(sechs, "6");
  EXPECT_EQ(allein.zeichen, '6');
  EXPECT_DOUBLE_EQ(allein.abstand, allein.guete);
  // A glyph squeezed far narrower than any template loses at most 0.4 to its aspect.
  const cv::Mat vorlage = satz.vorlagen().at('0');
  EXPECT_NEAR(guete(vorlage, 0.05, vorlage, satz.ar().at('0')), 1.0 - 0.4, 1e-5);
  EXPECT_NEAR(guete(vorlage, satz.ar().at('0'), vorlage, satz.ar().at('0')), 1.0, 1e-5);
  // Without a template in the allowed characters every glyph is "?" and never sure.
  const Klasse keine = satz.klassifiziere(sechs, "9");
  EXPECT_EQ(keine.zeichen, '?');
  EXPECT_EQ(keine.guete, 0.0);
}

// The holes tell the digits apart in every drawing and size; what a blurred or broken
// stroke does to them (a hole lost, a speck of noise) never proves another digit.
TEST(Glyphen, LoecherUnterscheidenZiffernUndBeweisenNurWasSieZeigen) {
  using enum Lochbild;
  const std::map<char, Lochbild> erwartet = {{'0', hoch}, {'3', keins}, {'5', keins}, {'6', unten}, {'8', zwei}};
  for (const int hoehe : {18, 26, 35}) {
    for (const int dicke : {6, 8}) {
      const auto glyphen = glyphen_finden(grau_mit("03568", hoehe, {.dicke = dicke}));
      ASSERT_EQ(glyphen.size(), 5u);
      for (const auto& g : glyphen) {
        const char z = "03568"[&g - glyphen.data()];
        EXPECT_EQ(lochbild(g.maske), erwartet.at(z)) << z << " bei " << hoehe << " px, Dicke " << dicke;

      }
    }
  }
  // The "9" is the "6" turned half round, and so are its holes.
  cv::Mat neun;
  cv::rotate(glyphen_finden(grau_mit("6", 26)).at(0).maske, neun, cv::ROTATE_180);
  EXPECT_EQ(lochbild(neun), oben);

  const auto maske = [](char z) { return glyphen_finden(grau_mit(std::string(1, z), 26)).at(0).maske.clone(); };
  // An 8 whose small upper hole is blurred shut shows one low hole, as a 6 does:
  // that proves a 6 against a 0, never against an 8.
  cv::Mat acht = maske('8');
  const auto oben_loch = loecher(acht).at(0);
  cv::Mat fuellung = acht.clone();
  cv::floodFill(fuellung, cv::Point(acht.cols / 2, static_cast<int>(oben_loch.mitte * acht.rows)), 255);
  ASSERT_EQ(loecher(fuellung).size(), 1u);
  EXPECT_EQ(lochbild(fuellung), unten);
  // A heavy 6 whose upper curl touches its body encloses a small hole where an 8 has
  // its upper one: the picture is unclear, never an 8's.
  const cv::Mat schwere_sechs = glyphen_finden(grau_mit("6", 18, {.dicke = 10})).at(0).maske;
  ASSERT_EQ(loecher(schwere_sechs).size(), 2u);
  EXPECT_EQ(lochbild(schwere_sechs), std::nullopt);
  EXPECT_EQ(durch_loecher(schwere_sechs, "86"), '?');
  // A 0 broken open has no hole, as a 3, and no hole proves nothing.
  cv::Mat null = maske('0');
  null.rowRange(0, null.rows / 4).colRange(null.cols / 2 - 1, null.cols / 2 + 2).setTo(0);
  EXPECT_EQ(lochbild(null), keins);
  // Beside a 6, a speck of ground enclosed by noise counts for nothing; a bigger one
  // makes the picture unclear.
  const cv::Mat sechs = maske('6');
  const auto daneben = [&](int loch) {
    cv::Mat breiter = cv::Mat::zeros(sechs.rows, sechs.cols + loch + 6, CV_8UC1);
    sechs.copyTo(breiter(cv::Rect(0, 0, sechs.cols, sechs.rows)));
    breiter(cv::Rect(sechs.cols + 2, 2, loch + 2, loch + 2)).setTo(255);
    breiter(cv::Rect(sechs.cols + 3, 3, loch, loch)).setTo(0);
    return breiter;
  };
  const cv::Mat fleck = daneben(1), unklar = daneben(4);
  EXPECT_EQ(lochbild(fleck), unten);
  EXPECT_EQ(lochbild(unklar), std::nullopt);
  struct Fall {
    const cv::Mat* maske;
    std::string_view kandidaten;
    char ziffer;
  };
  const cv::Mat drei = maske('3');
  for (const Fall& f : {Fall{&acht, "86", '8'}, Fall{&acht, "83", '8'}, Fall{&acht, "8609", '8'}, Fall{&sechs, "60", '6'},
                        Fall{&sechs, "6059", '6'}, Fall{&sechs, "68", '?'}, Fall{&sechs, "64", '?'}, Fall{&fuellung, "68", '?'},
                        Fall{&fuellung, "60", '6'}, Fall{&null, "03", '?'}, Fall{&drei, "38", '?'}, Fall{&fleck, "60", '6'},
                        Fall{&unklar, "60", '?'}}) {
    EXPECT_EQ(durch_loecher(*f.maske, f.kandidaten), f.ziffer) << f.kandidaten;
  }
}

// A 3 of light or middle strokes is open on the left between its bowls (a heavy one
// may close up there and then proves nothing); an 8 never is, not even one whose
// strokes broke open on the left and lost both holes.
TEST(Glyphen, LinksOffenIstEineDreiNieEineAcht) {
  for (const int hoehe : {18, 26, 35}) {
    for (const int dicke : {4, 6, 8, 10}) {
      const auto glyphen = glyphen_finden(grau_mit("38", hoehe, {.dicke = dicke}));
      ASSERT_EQ(glyphen.size(), 2u);
      const std::string wo = fmt::format(" bei {} px, Dicke {}", hoehe, dicke);
      if (dicke <= 6) {
        EXPECT_TRUE(links_offen(glyphen[0].maske)) << "3" << wo;
      }
      EXPECT_FALSE(links_offen(glyphen[1].maske)) << "8" << wo;
      cv::Mat gebrochen = glyphen[1].maske.clone();
      for (const auto& l : loecher(gebrochen)) {
        const int y = static_cast<int>(l.mitte * gebrochen.rows);
        gebrochen.rowRange(std::max(0, y - 1), y + 1).colRange(0, gebrochen.cols / 2).setTo(0);
      }
      EXPECT_TRUE(loecher(gebrochen).empty()) << wo;
      EXPECT_FALSE(links_offen(gebrochen)) << "8 ohne Loecher" << wo;
    }
  }
  EXPECT_FALSE(links_offen(cv::Mat()));
}

// The 6's arm ends short of its bowl and the 9's tail short of its bowl, in the
// stroke font and in the serif face: the ground reaches in past the middle on the
// 6's upper right and the 9's lower left, and an 8's never does, at any weight.
TEST(Glyphen, OffenWieSechsUndNeunIstNieEineAcht) {
  const std::string serif = test::SERIF_SCHRIFTDATEI;
  for (const int hoehe : {18, 26, 35}) {
    for (const synth::Schriftbild& schrift : {synth::Schriftbild{.dicke = 6}, synth::Schriftbild{.dicke = 7},
                                              synth::Schriftbild{.dicke = 8}, synth::Schriftbild{.schriftdatei = serif}}) {
      const auto glyphen = glyphen_finden(grau_mit("689", hoehe, schrift));
      ASSERT_EQ(glyphen.size(), 3u);
      const std::string wo = fmt::format(" bei {} px, {}", hoehe, schrift.schriftdatei.empty() ? std::to_string(schrift.dicke) : "Serif");
      // A heavy small 6 or 9 closes its arm onto its bowl and then proves nothing.
      const bool zu = hoehe < 26 && schrift.schriftdatei.empty() && schrift.dicke > 6;
      if (!zu) {
        EXPECT_TRUE(rechts_oben_offen(glyphen[0].maske)) << "6" << wo;
      }
      EXPECT_FALSE(links_unten_offen(glyphen[0].maske)) << "6" << wo;
      EXPECT_FALSE(rechts_oben_offen(glyphen[1].maske)) << "8" << wo;
      EXPECT_FALSE(links_unten_offen(glyphen[1].maske)) << "8" << wo;
      EXPECT_FALSE(rechts_oben_offen(glyphen[2].maske)) << "9" << wo;
      if (!zu) {
        EXPECT_TRUE(links_unten_offen(glyphen[2].maske)) << "9" << wo;
      }
    }
  }
  EXPECT_FALSE(rechts_oben_offen(cv::Mat()));
  EXPECT_FALSE(links_unten_offen(cv::Mat()));
}

TEST(Glyphen, AlsBruch) {
  using P = std::pair<std::optional<long long>, std::optional<long long>>;
  EXPECT_EQ(als_bruch("7/10"), P(7, 10));
  EXPECT_EQ(als_bruch("4"), P(4, std::nullopt));
  EXPECT_EQ(als_bruch("/10"), P(std::nullopt, 10));
  EXPECT_EQ(als_bruch("7/"), P(7, std::nullopt));
  EXPECT_EQ(als_bruch("x2"), P(std::nullopt, std::nullopt));
  EXPECT_EQ(als_bruch("1/2/3"), P(1, std::nullopt));
  EXPECT_EQ(als_bruch(""), P(std::nullopt, std::nullopt));
}

TEST(Vorlagen, SpeichernErgaenztNurUndLadenPrueftDieNamen) {
  const Ziffernsatz satz = geliefert();
  const fs::path ordner = test::neuer_ordner("ziffern");
  ASSERT_TRUE(satz.speichern(ordner));
  const auto zurueck = Ziffernsatz::laden(ordner).value().value();
  EXPECT_EQ(zurueck.zeichen(), satz.zeichen());
  for (const auto& [c, v] : satz.vorlagen()) EXPECT_LT(cv::norm(v, zurueck.vorlagen().at(c), cv::NORM_INF), 0.05) << c;
  const auto manifest = json_io::lesen(ordner / "vorlagen.json").value();
  EXPECT_EQ(manifest["/"]["datei"], "schraegstrich.png");
  EXPECT_EQ(test::lesen(ordner / "vorlagen.json"), json_io::text(manifest, 2));
  EXPECT_EQ(qv::bildcodec::lesen((ordner / "0.png").string(), cv::IMREAD_UNCHANGED).type(), CV_8UC1);

  // Saving a set of one character keeps every other template; an empty set is refused.
  const Ziffernsatz nur_x({{'x', satz.vorlagen().at('x')}}, {{'x', 1.0}});
  ASSERT_TRUE(nur_x.speichern(ordner));
  const auto danach = Ziffernsatz::laden(ordner).value().value();
  EXPECT_EQ(danach.zeichen(), satz.zeichen());
  EXPECT_EQ(danach.ar().at('x'), 1.0);
  EXPECT_FALSE(Ziffernsatz({}, {}).speichern(ordner));
  EXPECT_EQ(Ziffernsatz::laden(ordner).value()->zeichen(), satz.zeichen());

  // File names with a path are skipped like unreadable pictures.
  const fs::path fremd = test::neuer_ordner("fremd");
  fs::copy_file(ordner / "1.png", fremd.parent_path() / "1.png", fs::copy_options::overwrite_existing);
  fs::create_directories(fremd / "unter");
  fs::copy_file(ordner / "2.png", fremd / "unter" / "2.png");
  fs::copy_file(ordner / "3.png", fremd / "3.png");
  test::schreiben(fremd / "vorlagen.json", R"({"1": {"datei": "../1.png", "seitenverhaeltnis": 0.47},
    "2": {"datei": "unter/2.png", "seitenverhaeltnis": 0.69}, "3": {"datei": "3.png", "seitenverhaeltnis": 0.69},
    "4": {"datei": "fehlt.png", "seitenverhaeltnis": 0.7}, "?": {"datei": "3.png", "seitenverhaeltnis": 0.7}})");
  EXPECT_EQ(Ziffernsatz::laden(fremd).value()->zeichen(), "3");

  // No manifest: nothing; nothing readable: nothing; not JSON: an error.
  EXPECT_FALSE(Ziffernsatz::laden(test::neuer_ordner("leer")).value());
  test::schreiben(fremd / "vorlagen.json", R"({"4": {"datei": "fehlt.png", "seitenverhaeltnis": 0.7}})");
  EXPECT_FALSE(Ziffernsatz::laden(fremd).value());
  test::schreiben(fremd / "vorlagen.json", "{kaputt");
  EXPECT_FALSE(Ziffernsatz::laden(fremd).has_value());
}

// The developer check on a reference screenshot of the game: ten known spots read
// exactly, and the stored set is completed, never cut down.
TEST(Vorlagen, EntwicklerpruefungAufDemReferenzbild) {
  const fs::path wurzel = test::neuer_ordner("wurzel");
  auto szene = test::probe_szene(3440, 1440);
  szene.anzeige = synth::Anzeige{};
  const auto frame = synth::Renderer(test::probe_sprites()).zeichnen(szene);
  fs::create_directories(wurzel / "shots");
  ASSERT_TRUE(qv::bildcodec::schreiben((wurzel / "shots" / "game.png").string(), frame.bild));
  const std::vector<std::string> umgebung = {"QUARN_DATEN=" + wurzel.string()};
  const std::string dev = test::programm("quarn-dev").string();

  const auto lauf = test::ausfuehren({dev, "ocr_probe"}, umgebung);
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  // The picture's price box holds only two glyphs: its "5" is missing and the stored one stays.
  EXPECT_NE(lauf.ausgabe.find("WARNUNG: '5' an Position 2 fehlt (nur 2 Glyphen)"), std::string::npos);
  EXPECT_NE(lauf.ausgabe.find("10/10 Lesestellen exakt"), std::string::npos) << lauf.ausgabe;
  const auto satz = Ziffernsatz::laden(wurzel / "data" / "ziffern").value().value();
  EXPECT_EQ(satz.fehlende(), "9");
  EXPECT_TRUE(fs::exists(wurzel / "shots" / "probe" / "erkennung.png"));

  const auto anker = test::ausfuehren({dev, "ocr_probe", "--anker"}, umgebung);
  EXPECT_EQ(anker.code, 0) << anker.ausgabe;
  EXPECT_EQ(qv::bildcodec::lesen((wurzel / "shots" / "probe" / "anker_herz.png").string()).size(), cv::Size(4 * 94, 4 * 76));

  const auto fehlt = test::ausfuehren({dev, "ocr_probe", (wurzel / "fehlt.png").string()}, umgebung);
  EXPECT_EQ(fehlt.code, 1);
  EXPECT_EQ(fehlt.ausgabe, "FEHLER: " + (wurzel / "fehlt.png").string() + " nicht lesbar\n");
}

}  // namespace
}  // namespace qv
