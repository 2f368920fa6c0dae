// The glyph reader: finding glyphs, classifying them against the shipped set, and
// the template folder's manifest (which must never lose a template or leave it).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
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

TEST(Glyphen, SchwarzIstLeerUndGeteilteZiffernWachsenZusammen) {
  const cv::Mat schwarz = cv::Mat::zeros(40, 80, CV_8UC1);
  EXPECT_EQ(schwelle_bestimmen(schwarz), 0);
  EXPECT_TRUE(glyphen_finden(schwarz).empty());
  const Textlesung leer = lies_text(schwarz, {0, 0, 80, 40}, geliefert());
  EXPECT_EQ(leer.text, "");
  EXPECT_EQ(leer.guete, 0.0);

  // An "8" cut through its waist by a dark line is two parts stacked on each other:
  // they overlap fully and come back as one glyph, and so does the "1" beside it.
  cv::Mat acht = test::ziffern_grau("81", 35);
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
    const cv::Mat g = test::ziffern_grau(f.text, f.hoehe);
    const Textlesung l = lies_text(g, {0, 0, g.cols, g.rows}, satz, std::nullopt, f.alphabet);
    EXPECT_EQ(l.text, f.text);
    EXPECT_GE(l.guete, GUETE_SCHWELLE) << f.text;
    ASSERT_EQ(l.zeichen.size(), f.text.size());
    EXPECT_EQ(l.zeichen[0].groesse, std::to_string(glyphen_finden(g)[0].w) + "x" + std::to_string(glyphen_finden(g)[0].h));
  }
  // A box beside the picture reads nothing.
  const cv::Mat g = test::ziffern_grau("7", 35);
  EXPECT_EQ(lies_text(g, {g.cols + 5, 0, g.cols + 50, 20}, satz).text, "");
}

TEST(Glyphen, KlassifizierungStrafeUndVorsprung) {
  const Ziffernsatz satz = geliefert();
  EXPECT_EQ(satz.fehlende(), "9");
  const cv::Mat g = test::ziffern_grau("6", 35);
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

// The glyphs as the library's labelling finds them: its 8-connected parts with their
// statistics, merged and cut out the same way.
std::vector<Glyphe> glyphen_der_bibliothek(const cv::Mat& grau, int t) {
  cv::Mat labels, stats, mitten;
  const int n = cv::connectedComponentsWithStats(grau > t, labels, stats, mitten, 8, CV_32S, cv::CCL_WU);
  struct Teil {
    cv::Rect box;
    std::vector<int> labels;
  };
  std::vector<Teil> teile;
  for (int i = 1; i < n; ++i) {
    if (stats.at<int>(i, cv::CC_STAT_AREA) < MIN_FLAECHE || stats.at<int>(i, cv::CC_STAT_HEIGHT) < MIN_HOEHE) continue;
    teile.push_back({{stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                      stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT)},
                     {i}});
  }
  std::stable_sort(teile.begin(), teile.end(), [](const Teil& a, const Teil& b) { return a.box.x < b.box.x; });
  std::vector<Teil> zusammen;
  for (Teil& t2 : teile) {
    if (!zusammen.empty()) {
      Teil& l = zusammen.back();
      const int ueberlapp = std::min(l.box.br().x, t2.box.br().x) - std::max(l.box.x, t2.box.x);
      if (ueberlapp > VERSCHMELZ_ANTEIL * std::min(l.box.width, t2.box.width)) {
        l.box |= t2.box;
        l.labels.insert(l.labels.end(), t2.labels.begin(), t2.labels.end());
        continue;
      }
    }
    zusammen.push_back(t2);
  }
  std::vector<Glyphe> aus;
  for (const Teil& t2 : zusammen) {
    Glyphe g{t2.box.x, t2.box.y, t2.box.width, t2.box.height, cv::Mat::zeros(t2.box.size(), CV_8UC1), {}};
    for (const int l : t2.labels) g.maske.setTo(255, labels(t2.box) == l);
    grau(t2.box).convertTo(g.patch, CV_32F);
    aus.push_back(std::move(g));
  }
  return aus;
}

// Glyphs found by joining runs row to row are the library's labelling's, part for
// part and pixel for pixel: on noise of every density, stripes and diagonals that
// touch only at corners, and prices of several drawings and sizes.
TEST(Glyphen, FindenWieDieBeschriftungDerBibliothek) {
  cv::RNG zufall(97);
  std::vector<cv::Mat> proben = {test::ziffern_grau("1832/1832", 35), test::ziffern_grau("0123456789", 18, {.dicke = 10}),
                                 test::ziffern_grau("x2 7/10", 26, {.dicke = 4}), cv::Mat::zeros(1, 1, CV_8UC1)};
  for (int i = 0; i < 300; ++i) {
    cv::Mat m(zufall.uniform(1, 50), zufall.uniform(1, 110), CV_8UC1);
    zufall.fill(m, cv::RNG::UNIFORM, 0, 256);
    if (i % 2) cv::GaussianBlur(m, m, cv::Size(3, 3), 0.8 + i % 5 * 0.3);
    proben.push_back(m);
  }
  cv::Mat diagonal = cv::Mat::zeros(20, 20, CV_8UC1);
  for (int i = 0; i < 20; ++i) diagonal.at<uchar>(i, i) = diagonal.at<uchar>(19 - i, i) = 255;
  proben.push_back(diagonal);
  for (const cv::Mat& m : proben) {
    const int t = schwelle_bestimmen(m);
    const auto alt = glyphen_der_bibliothek(m, t);
    const auto eigen = glyphen_finden(m, t);
    ASSERT_EQ(eigen.size(), alt.size()) << m.size();
    for (std::size_t i = 0; i < alt.size(); ++i) {
      EXPECT_EQ(cv::Rect(eigen[i].x, eigen[i].y, eigen[i].w, eigen[i].h), cv::Rect(alt[i].x, alt[i].y, alt[i].w, alt[i].h));
      EXPECT_EQ(cv::countNonZero(eigen[i].maske != alt[i].maske), 0);
      EXPECT_EQ(cv::countNonZero(eigen[i].patch != alt[i].patch), 0);
    }
  }
}

// Otsu's threshold from one histogram is the library's, bit for bit: on noise, on
// pictures of two and three grey levels, on a single grey and on the glyph reader's
// own boxes, of every size from a pixel up.
TEST(Glyphen, OtsuWieDieBibliothek) {
  cv::RNG zufall(97);
  std::vector<cv::Mat> proben = {cv::Mat(1, 1, CV_8UC1, cv::Scalar(7)), cv::Mat(5, 9, CV_8UC1, cv::Scalar(200)),
                                 test::ziffern_grau("8093", 35), test::ziffern_grau("17", 18, {.dicke = 10})};
  for (int i = 0; i < 300; ++i) {
    cv::Mat m(zufall.uniform(1, 60), zufall.uniform(1, 120), CV_8UC1);
    if (i % 3 == 0) {
      zufall.fill(m, cv::RNG::UNIFORM, 0, 256);
    } else {
      // Two or three grey levels with some noise, as a box of bright digits on dark ground.
      const int stufen = 2 + i % 2;
      for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
          m.at<uchar>(y, x) = cv::saturate_cast<uchar>(zufall.uniform(0, stufen) * 100 + zufall.gaussian(i % 7 * 3.0));
    }
    proben.push_back(m);
  }
  for (const cv::Mat& m : proben) {
    cv::Mat weg;
    EXPECT_EQ(otsu(m), cv::threshold(m, weg, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU)) << m.size();
  }
}

// Whether two float pictures hold the same bits (a sign of zero included).
bool bitgleich(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && a.isContinuous() && b.isContinuous() &&
         std::memcmp(a.data, b.data, a.total() * a.elemSize()) == 0;
}

// The comparison box as the library's operations make it: converted, scaled, copied
// into the middle of the box, mean and deviation taken off.
cv::Mat kasten_der_bibliothek(const cv::Mat& patch) {
  cv::Mat kasten(KASTEN_H, KASTEN_B, CV_32F, cv::Scalar(0)), p, klein;
  patch.convertTo(p, CV_32F);
  const double faktor = std::min(static_cast<double>(KASTEN_B) / p.cols, static_cast<double>(KASTEN_H) / p.rows);
  const int b = std::clamp(helfer::ganz(p.cols * faktor), 1, KASTEN_B);
  const int h = std::clamp(helfer::ganz(p.rows * faktor), 1, KASTEN_H);
  cv::resize(p, klein, cv::Size(b, h), 0, 0, cv::INTER_AREA);
  klein.copyTo(kasten(cv::Rect((KASTEN_B - b) / 2, (KASTEN_H - h) / 2, b, h)));
  cv::Scalar mittel, abw;
  cv::meanStdDev(kasten, mittel, abw);
  kasten -= mittel[0];
  if (abw[0] > 1e-6) kasten /= abw[0];
  return kasten;
}

// The second look as the library's operations compute it, from the two templates at every call.
double zwischen_der_bibliothek(const cv::Mat& kasten, const cv::Mat& a, const cv::Mat& b) {
  const cv::Mat d = a - b, betrag = cv::abs(d);
  double groesste = 0;
  cv::minMaxLoc(betrag, nullptr, &groesste);
  if (groesste <= 1e-6) return 0.5;
  const cv::Mat zellen = betrag >= ZELLEN_ANTEIL * groesste;
  cv::Mat achse = d - cv::mean(d, zellen)[0];
  achse.setTo(0, ~zellen);
  const double laenge = achse.dot(achse);
  if (laenge <= 1e-9) return 0.5;
  return (kasten.dot(achse) - b.dot(achse)) / laenge;
}

// Every glyph of every price passes through the comparison box: it is the library's,
// bit for bit, on noise and blur of every size from a pixel up, flat patches (no
// deviation), grey and float patches and the glyphs of drawn digits.
TEST(Glyphen, KastenWieDieBibliothek) {
  cv::RNG zufall(41);
  std::vector<cv::Mat> proben = {cv::Mat(1, 1, CV_8UC1, cv::Scalar(9)), cv::Mat(20, 13, CV_8UC1, cv::Scalar(130))};
  for (const Glyphe& g : glyphen_finden(test::ziffern_grau("0123456789", 18, {.dicke = 10}))) proben.push_back(g.patch);
  for (const Glyphe& g : glyphen_finden(test::ziffern_grau("0123456789", 40))) proben.push_back(g.patch);
  for (int i = 0; i < 400; ++i) {
    cv::Mat m(zufall.uniform(1, 60), zufall.uniform(1, 70), CV_8UC1);
    zufall.fill(m, cv::RNG::UNIFORM, 0, 256);
    if (i % 2) cv::GaussianBlur(m, m, cv::Size(3, 3), 0.8 + i % 5 * 0.3);
    if (i % 3) m.convertTo(m, CV_32F, 0.5 + i % 7);
    proben.push_back(m);
  }
  for (const cv::Mat& m : proben) EXPECT_TRUE(bitgleich(in_kasten(m), kasten_der_bibliothek(m))) << m.size();
}

// The set keeps each pair's second look once made: from several threads at once on a
// fresh set, and on a copy of it, every pair stands where the library's operations put
// it, bit for bit, and a second look made on its own agrees.
TEST(Glyphen, ZweiterBlickEinmalGemachtWieDieBibliothek) {
  const Ziffernsatz geladen = geliefert();
  std::vector<cv::Mat> kaesten;
  for (const Glyphe& g : glyphen_finden(test::ziffern_grau("0123456789", 24, {.dicke = 9}))) kaesten.push_back(in_kasten(g.patch));
  ASSERT_EQ(kaesten.size(), 10U);
  const std::string zeichen = geladen.zeichen();
  const auto abweichungen = [&](const Ziffernsatz& satz, std::size_t versatz) {
    int falsch = 0;
    for (std::size_t i = 0; i < zeichen.size() * zeichen.size(); ++i) {
      const std::size_t n = (i + versatz) % (zeichen.size() * zeichen.size());
      const char a = zeichen[n / zeichen.size()], b = zeichen[n % zeichen.size()];
      for (const cv::Mat& k : kaesten) {
        const double bibliothek = zwischen_der_bibliothek(k, geladen.vorlagen().at(a), geladen.vorlagen().at(b));
        const double gesetzt = satz.zwischen_vorlagen(k, a, b);
        const double allein = Trennung(geladen.vorlagen().at(a), geladen.vorlagen().at(b)).stand(k);
        falsch += std::memcmp(&bibliothek, &gesetzt, sizeof(double)) != 0 || std::memcmp(&bibliothek, &allein, sizeof(double)) != 0;
      }
    }
    return falsch;
  };
  const Ziffernsatz satz = geladen.ueberlagert(geladen);
  std::vector<int> falsch(4, 0);
  std::vector<std::thread> faeden;
  for (std::size_t f = 0; f < falsch.size(); ++f) faeden.emplace_back([&, f] { falsch[f] = abweichungen(satz, f * 37); });
  for (auto& f : faeden) f.join();
  EXPECT_EQ(falsch, std::vector<int>(4, 0));
  const Ziffernsatz kopie = satz;
  EXPECT_EQ(abweichungen(kopie, 0), 0);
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
