// Prices beside the shop coins: read exactly where the digits are known, and
// nothing (never a wrong number) wherever the reading is in doubt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "recognition/ocr_probe.hpp"
#include "recognition/referenzlayout.hpp"
#include "recognition/shop_gedaechtnis.hpp"
#include "recognition/shop_preise.hpp"
#include "support/probebilder.hpp"
#include "support/shopkorpus.hpp"
#include "support/testumgebung.hpp"
#include "support/zeichnungen.hpp"
#include "synth/renderer.hpp"
#include "synth/spielschrift.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using capture::Punkt;

shop_preise::Satz preissatz() {
  const auto satz = shop_preise::ziffernsatz();
  EXPECT_TRUE(satz.has_value() && *satz);
  return *satz;
}

std::vector<std::optional<Punkt>> muenzen(const json_io::Json& shop) {
  std::vector<std::optional<Punkt>> pos;
  for (const auto& m : shop["muenz_pos"]) pos.push_back(m.is_null() ? std::nullopt : std::optional<Punkt>(Punkt{m[0], m[1]}));
  return pos;
}

// A crop around the first coin of an empty-priced shop: the background every
// price of that window size is drawn on.
struct Muenzausschnitt {
  cv::Mat bild;
  Punkt muenze;
  capture::ContentRect content;
};
Muenzausschnitt ausschnitt(int breite, int hoehe) {
  synth::Szene s;
  s.breite = breite;
  s.hoehe = hoehe;
  s.shop = {{synth::Feld{.preis = std::nullopt}, synth::Feld{.preis = std::nullopt}}};
  const auto f = synth::Renderer(test::probe_sprites()).zeichnen(s);
  const auto c = capture::content_rect_for(breite, hoehe);
  const int mx = f.wahrheit["shop"]["muenz_pos"][0][0], my = f.wahrheit["shop"]["muenz_pos"][0][1];
  const int l = static_cast<int>(capture::ref_laenge(c, 40)), r = static_cast<int>(capture::ref_laenge(c, 150));
  const int h = static_cast<int>(capture::ref_laenge(c, 45));
  const cv::Rect box(mx - l, my - h, l + r, 2 * h);
  return {f.bild(box).clone(), {l, h}, c};
}

// The sub-pixel shifts and small blurs of the sweep, for the table tests of single
// shapes: each drawing of a price lands otherwise on the pixel grid.
struct Verzug {
  cv::Point2d versatz;
  double unschaerfe;
};
const std::array<Verzug, 8> VERZUEGE = {{{{0.0, 0.0}, 0.0},
                                             {{-0.5, -0.25}, 0.0},
                                             {{0.25, 0.5}, 0.0},
                                             {{0.5, -0.5}, 0.0},
                                             {{0.0, 0.0}, 0.25},
                                             {{-0.25, 0.5}, 0.25},
                                             {{0.5, 0.25}, 0.4},
                                             {{-0.5, -0.5}, 0.4}}};

// A price drawn right of the coin of a, as grey.
cv::Mat preis_grau(const Muenzausschnitt& a, int preis, const synth::Schriftbild& schrift, double umriss = 2.0) {
  cv::Mat bild = a.bild.clone();
  synth::preis_zeichnen(bild, a.content, a.muenze, preis, "common", schrift, umriss);
  cv::Mat grau;
  cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
  return grau;
}

// Every price from 1 to 999, a 9 included (read as the "6" turned half round).
TEST(Preise, JederPreisWirdBeiBeidenFenstergroessenGelesen) {
  const auto satz = preissatz();
  for (const auto& [w, h] : {std::pair{1280, 720}, {3440, 1440}}) {
    const auto a = ausschnitt(w, h);
    std::vector<std::string> falsch;
    for (int preis = 1; preis <= 999; ++preis) {
      cv::Mat bild = a.bild.clone();
      synth::preis_zeichnen(bild, a.content, a.muenze, preis, preis % 4 == 0 ? "rare" : "common");
      cv::Mat grau;
      cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
      const auto l = shop_preise::preis_lesen(grau, a.muenze, a.content.height, satz.get());
      if (l.preis != preis) falsch.push_back(fmt::format("{} als '{}' ({:.3f})", preis, l.text, l.guete));
    }
    EXPECT_TRUE(falsch.empty()) << w << "x" << h << ": " << falsch.size() << " falsch, etwa " << falsch.front();
  }
}

// At window sizes where digits come out blurred some stay unread, but none is ever
// read as another number: a glyph whose best and second-best digit are close is
// unreadable (at 1600 x 900 a middle 0 once passed as a 6). At 1366 x 768 the shelf
// edge touches the digits of the top row and must not swallow them.
TEST(Preise, KeineFenstergroesseLiestEinenFalschenPreis) {
  const auto satz = preissatz();
  for (const auto& [w, h] : {std::pair{1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1080}}) {
    const auto a = ausschnitt(w, h);
    std::vector<std::string> falsch;
    int ungelesen = 0;
    for (int preis = 1; preis <= 999; ++preis) {
      cv::Mat bild = a.bild.clone();
      synth::preis_zeichnen(bild, a.content, a.muenze, preis);
      cv::Mat grau;
      cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
      const auto l = shop_preise::preis_lesen(grau, a.muenze, a.content.height, satz.get());
      if (!l.preis) ++ungelesen;
      if (l.preis && l.preis != preis) falsch.push_back(fmt::format("{} als {} ({:.3f})", preis, *l.preis, l.guete));
    }
    EXPECT_TRUE(falsch.empty()) << w << "x" << h << ": " << falsch.size() << " falsch, etwa " << falsch.front();
    EXPECT_LT(ungelesen, 100) << w << "x" << h;
  }
}

// At 1366 x 768 the shelf edge of a row with another row below it takes up the two
// top rows of the reading box, the second broken where the digits' outlines darken
// it; the darker rarity colours put it above the threshold. Where that second row
// only touches the digits' tops it joined them into one shape (134 read as "13?").
TEST(Preise, RegalkanteBei1366x768SchlucktKeineZiffern) {
  const auto satz = preissatz();
  synth::Renderer r(test::probe_sprites());
  const auto name = test::probe_sprite_namen()[0];
  const std::array<std::array<int, 3>, 4> reihen = {{{14, 14, 14}, {134, 146, 207}, {227, 304, 346}, {578, 777, 154}}};
  const std::array<const char*, 4> farben = {"common", "rare", "epic", "legendary"};
  for (std::size_t k = 0; k < reihen.size(); ++k) {
    synth::Szene s;
    s.breite = 1366;
    s.hoehe = 768;
    s.shop = {{}, {{.sprite = name, .preis = 14, .seltenheit = "rare", .paket = "Holy"}}};
    std::vector<std::optional<int>> soll;
    for (std::size_t i = 0; i < 3; ++i) {
      s.shop[0].push_back({.sprite = name, .preis = reihen[k][i], .seltenheit = farben[(k + i) % 4], .paket = "Holy",
                           .eis = k % 2 == 1});
      soll.push_back(reihen[k][i]);
    }
    soll.push_back(14);
    const auto f = r.zeichnen(s);
    const auto& shop = f.wahrheit["shop"];
    const auto preise = shop_preise::preise_zum_fund(capture::bildrahmen(f.bild), shop["zentren"].size(), muenzen(shop), satz.get());
    ASSERT_TRUE(preise.has_value());
    EXPECT_EQ(*preise, soll) << "Reihe " << k;
  }
}

// Reading boxes as the threshold leaves them ('#' brighter), cut from shops drawn
// lighter than the game draws them, with templates cut from the game's drawing.
cv::Mat kasten_aus(const std::vector<std::string>& zeilen) {
  cv::Mat box(static_cast<int>(zeilen.size()), static_cast<int>(zeilen[0].size()), CV_8UC1);
  for (int y = 0; y < box.rows; ++y) {
    const std::string& z = zeilen[static_cast<std::size_t>(y)];
    for (int x = 0; x < box.cols; ++x) box.at<uchar>(y, x) = z[static_cast<std::size_t>(x)] == '#' ? 255 : 0;
  }
  return box;
}
std::vector<std::string> als_zeilen(const cv::Mat& box) {
  std::vector<std::string> zeilen;
  for (int y = 0; y < box.rows; ++y) {
    std::string z;
    for (int x = 0; x < box.cols; ++x) z += box.at<uchar>(y, x) > 127 ? '#' : '.';
    zeilen.push_back(z);
  }
  return zeilen;
}

// 757 at 1600 x 900: the shelf is two rows deep and the digits' rims cut both, so
// neither lies over enough dark ground to pass as the shelf; the columns right of
// the price hold nothing but those two rows. Left, the shelf joined the 7's flat top
// to its neighbours and the price went unread.
const std::vector<std::string> KASTEN_757 = {
    "######...##############..........#########...###################",
    "##.........####..#####............#####........####...##########",
    "...#.####.......#......##########......#..###.......#...........",
    "...########....##.....###########......########....##...........",
    "...##########.###.....########.........##########..##...........",
    "...###...########.....##...............###...########...........",
    "...#...........##.....#................##..........##...........",
    "...#...........##.....#................#...........##...........",
    "...#..........##.....##................#...........#............",
    ".............##......###########..................##............",
    "............###......####.....###................##.............",
    "...........###.......##........###..............##..............",
    "..........###........#.........###.............##...............",
    "..........##....................###...........###...............",
    ".........###....................###..........###................",
    "........###.....................###..........###................",
    "........###...........##........###.........###.................",
    "........###..........####.......###.........###.................",
    ".......####..........####.......###.........###.................",
    ".......####..........###.......###..........###.................",
    ".......####...........##.......###..........###.................",
    ".......####...........###....####...........###.................",
    ".......###..............#######.............###.................",
    "................................................................",
    "................................................................",
    "................................................................"};

// 903 at 1280 x 1024: one row of shelf, the digits' round tops right under it. The
// row under the shelf is the digits' own: the shelf reaches into it nowhere. Trimmed
// where nothing stands under it, the 9 and the 0 lost their tops and their holes.
const std::vector<std::string> KASTEN_903 = {
    "####.......########.......#######.........########",
    ".....#####..........#####.........#######.........",
    "...###...###.......##...##.......##...####........",
    "...##.....##......##.....##.....##......##........",
    "..###.....###....###.....##.....###.....###.......",
    "..##......###....###.....###....###.....###.......",
    ".###.......##....##......###....##......##........",
    "..##.......##....##.......##...........###........",
    "..##.......##...###.......##.........####.........",
    "..###.....###...###.......##...........##.........",
    "...###...####...###.......##............##........",
    "....#########....##.......##............###.......",
    "..........###....##......###.............##.......",
    "..........###....###.....###....###......##.......",
    "...##.....##.....###.....###...####......##.......",
    "..####...###......##.....##.....##......###.......",
    "...##....##.......###...###.....##......##........",
    "...#######.........#######.......########.........",
    "......#...............#.............###...........",
    ".................................................."};

TEST(Preise, RegalkanteWirdAbgeschnittenUndDieZiffernBleibenGanz) {
  struct Fall {
    const char* name;
    std::vector<std::string> kasten;
    int regalzeilen;  // rows of shelf at the top, cleared; the rest stays as it is
  };
  const std::vector<Fall> faelle = {{"zwei Zeilen, von den Raendern der Ziffern zerschnitten", KASTEN_757, 2},
                                    {"runde Koepfe direkt unter dem Regal", KASTEN_903, 1}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto aus = als_zeilen(shop_preise::regal_abschneiden(kasten_aus(f.kasten), 127));
    for (std::size_t y = 0; y < f.kasten.size(); ++y) {
      EXPECT_EQ(aus[y], y < static_cast<std::size_t>(f.regalzeilen) ? std::string(f.kasten[y].size(), '.') : f.kasten[y])
          << y;
    }
  }
  // The shelf blurred into the digits' top row beside the price: there that row is
  // the shelf's and goes; the digits below stay.
  std::vector<std::string> verwischt = KASTEN_903;
  verwischt[1].replace(44, 6, "######");
  const auto aus = als_zeilen(shop_preise::regal_abschneiden(kasten_aus(verwischt), 127));
  EXPECT_EQ(aus[1].substr(42), std::string(8, '.'));
  for (std::size_t y = 2; y < verwischt.size(); ++y) EXPECT_EQ(aus[y], verwischt[y]) << y;
}

TEST(Preise, GanzeShopsAuchEingefrorenUndInAllenSeltenheiten) {
  synth::Renderer r(test::probe_sprites());
  const auto namen = test::probe_sprite_namen();
  for (const auto& [w, h] : {std::pair{1280, 720}, {3440, 1440}, {1920, 1200}}) {
    SCOPED_TRACE(fmt::format("{}x{}", w, h));
    // The frozen six-field shop and a seven-field shop with every digit colour.
    synth::Szene eis;
    eis.breite = w;
    eis.hoehe = h;
    const std::array<int, 6> eis_preise = {30, 60, 35, 15, 35, 15};
    for (int i = 0; i < 6; ++i) {
      eis.shop.resize(2);
      eis.shop[static_cast<std::size_t>(i / 3)].push_back(
          {.sprite = namen[static_cast<std::size_t>(i) % namen.size()], .preis = eis_preise[i], .eis = true});
    }
    synth::Szene bunt = eis;
    bunt.shop = {{}, {}};
    const std::array<const char*, 4> farben = {"common", "rare", "epic", "legendary"};
    const std::array<int, 7> bunt_preise = {40, 25, 20, 30, 20, 35, 30};
    for (int i = 0; i < 7; ++i) {
      bunt.shop[i < 4 ? 0 : 1].push_back({.sprite = namen[static_cast<std::size_t>(i) % namen.size()],
                                          .preis = bunt_preise[i],
                                          .seltenheit = farben[static_cast<std::size_t>(i) % 4],
                                          .paket = "Moon"});
    }
    for (const synth::Szene& s : {eis, bunt}) {
      const auto f = r.zeichnen(s);
      const auto& shop = f.wahrheit["shop"];
      const auto preise = shop_preise::preise_zum_fund(capture::bildrahmen(f.bild), shop["zentren"].size(), muenzen(shop));
      ASSERT_TRUE(preise.has_value());
      ASSERT_EQ(preise->size(), shop["preise"].size());
      for (std::size_t i = 0; i < preise->size(); ++i) EXPECT_EQ((*preise)[i], shop["preise"][i].get<int>()) << i;
    }
  }
  // A window too small for any shop still draws its prices.
  EXPECT_NO_THROW(r.zeichnen(test::probe_szene(320, 240)));
}

// The frozen-shop memory holds only prices the reader is sure of. Shops drawn in a
// serif face whose thin strokes the threshold breaks at small windows, with templates
// cut from its own screen, at the sweep's shifts and blurs and through JPEG: before,
// its 3s read as 1s and its 5s as 3s, and the memory stored the wrong numbers. Every
// remembered price is the drawn one or none; the frozen shop resolves against its own
// memory where enough prices were read, and a shop whose prices differ only as such
// misreadings did is never taken for it.
TEST(Preise, GedaechtnisNurMitSicherenPreisen) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  const synth::Renderer laeden(test::probe_sprites());
  const auto namen = test::probe_sprite_namen();
  const test::Zeichnung z = test::debian_zeichnung("FreeSerifBold");
  const auto satz = test::preissatz_aus(r, z, test::neuer_ordner(z.name));
  const auto laden = [&](const std::array<int, 6>& preise, bool eis, const Verzug& v) {
    synth::Szene s;
    s.breite = 1280;
    s.hoehe = 720;
    s.schrift = z.schrift;
    s.schrift.versatz = v.versatz;
    s.schrift.unschaerfe = v.unschaerfe;
    s.preis_umriss = z.preis_umriss;
    s.shop = {{}, {}};
    for (std::size_t i = 0; i < 6; ++i) {
      s.shop[i / 3].push_back({.sprite = namen[i % namen.size()], .preis = preise[i], .eis = eis});
    }
    auto f = laeden.zeichnen(s);
    test::stoeren(f.bild, 1, 0.0, 85);
    const auto& shop = f.wahrheit["shop"];
    std::vector<shop_gedaechtnis::Punkt> zentren;
    for (const auto& c : shop["zentren"]) zentren.emplace_back(c[0], c[1]);
    const auto gelesen = shop_preise::preise_zum_fund(capture::bildrahmen(f.bild), 6, muenzen(shop), &satz);
    EXPECT_TRUE(gelesen.has_value());
    return std::pair{zentren, gelesen.value_or(shop_gedaechtnis::Preise(6))};
  };
  const std::array<int, 6> gezeichnet = {323, 913, 839, 376, 743, 155};
  int aufgeloest = 0;
  for (const Verzug& v : VERZUEGE) {
    SCOPED_TRACE(fmt::format("Versatz {}/{}, Unschaerfe {}", v.versatz.x, v.versatz.y, v.unschaerfe));
    shop_gedaechtnis::Ladengedaechtnis g(shop_gedaechtnis::NurImSpeicher{});
    const auto [zentren, klar] = laden(gezeichnet, false, v);
    g.merken(zentren, {"a", "b", "c", "d", "e", "f"}, klar, {3, 3});
    const auto gemerkt = g.eintrag();
    ASSERT_TRUE(gemerkt);
    for (std::size_t i = 0; i < gezeichnet.size(); ++i) {
      EXPECT_TRUE(!gemerkt->preise[i] || *gemerkt->preise[i] == gezeichnet[i]) << i << ": " << *gemerkt->preise[i];
    }
    const auto [eis_zentren, eis_preise] = laden(gezeichnet, true, v);
    aufgeloest += g.aufloesen(eis_zentren, eis_preise, {3, 3}).slugs.has_value();
    const auto [anders_zentren, anders] = laden({123, 911, 819, 176, 741, 135}, true, v);
    EXPECT_FALSE(g.aufloesen(anders_zentren, anders, {3, 3}).slugs.has_value());
  }
  EXPECT_GT(aufgeloest, 0);
}

// Read again and again with one price changing in turn, at the same places: each
// box gives its own price every time, none is kept past a change of its pixels.
TEST(Preise, WiederholtGelesenFolgtJederPreisSeinemKasten) {
  synth::Renderer r(test::probe_sprites());
  const auto namen = test::probe_sprite_namen();
  synth::Szene s;
  s.breite = 1920;
  s.hoehe = 1080;
  s.shop = {{}};
  for (int i = 0; i < 3; ++i)
    s.shop[0].push_back({.sprite = namen[static_cast<std::size_t>(i) % namen.size()], .preis = 20 + i});
  for (const int preis : {7, 98, 7, 21, 98}) {
    s.shop[0][1].preis = preis;
    const auto f = r.zeichnen(s);
    const auto& shop = f.wahrheit["shop"];
    const auto preise = shop_preise::preise_zum_fund(capture::bildrahmen(f.bild), shop["zentren"].size(), muenzen(shop));
    ASSERT_TRUE(preise.has_value());
    EXPECT_EQ(*preise, (std::vector<std::optional<int>>{20, preis, 22})) << preis;
  }
}

// The glyphs inside a price's reading box, as the reader finds them.
cv::Rect preiskasten(const cv::Mat& grau, Punkt muenze, double ch) {
  using referenzlayout::anteil;
  const double dx0 = anteil(referenzlayout::PREIS_DX0_PX), dx1 = anteil(referenzlayout::PREIS_DX1_PX),
               dy = anteil(referenzlayout::PREIS_DY_PX);
  const cv::Rect box(static_cast<int>(std::lround(muenze.first + dx0 * ch)),
                     static_cast<int>(std::lround(muenze.second - dy * ch)),
                     static_cast<int>(std::lround((dx1 - dx0) * ch)), static_cast<int>(std::lround(2 * dy * ch)));
  return box & cv::Rect(0, 0, grau.cols, grau.rows);
}
std::vector<ocr_probe::Glyphe> preisglyphen(const cv::Mat& grau, Punkt muenze, double ch) {
  return ocr_probe::glyphen_finden(grau(preiskasten(grau, muenze, ch)));
}

// The first look's best and second-best digit of a fitted box, and the lead.
struct ErsterBlick {
  char beste, zweite;
  double abstand;
};
ErsterBlick erster_blick(const ocr_probe::Ziffernsatz& satz, const cv::Mat& kasten, double ar) {
  const auto k = satz.klassifiziere_kasten(kasten, ar, ocr_probe::ALPHABET_ZAHL);
  std::string ohne(ocr_probe::ALPHABET_ZAHL);
  ohne.erase(ohne.find(k.zeichen), 1);
  return {k.zeichen, satz.klassifiziere_kasten(kasten, ar, ohne).zeichen, k.abstand};
}

// Where the first look leaves a digit and its rival less than ABSTAND_SICHER apart, the cells
// where their two templates differ decide. Each confusable pair both ways: a glyph
// that is its own digit on those cells and leans towards (and past) the rival
// everywhere else, as another drawing's strokes do, so that the first look can
// hardly tell them apart.
TEST(Preise, NaheZiffernpaareEntscheidetDerZweiteBlick) {
  const auto satz = preissatz();
  for (const auto& [eigen, rivale] : std::vector<std::pair<char, char>>{
           {'3', '8'}, {'8', '3'}, {'6', '8'}, {'8', '6'}, {'0', '6'}, {'6', '0'}, {'0', '8'}, {'8', '0'},
           {'5', '6'}, {'6', '5'}}) {
    SCOPED_TRACE(fmt::format("{} neben {}", eigen, rivale));
    const cv::Mat& a = satz->vorlagen().at(eigen);
    const cv::Mat& b = satz->vorlagen().at(rivale);
    const cv::Mat d = cv::abs(a - b);
    double groesste = 0;
    cv::minMaxLoc(d, nullptr, &groesste);
    const cv::Mat sonst = d < ocr_probe::ZELLEN_ANTEIL * groesste;
    // Between the two aspects, so that the aspect penalty favours neither.
    const double ar = std::sqrt(satz->ar().at(eigen) * satz->ar().at(rivale));
    bool nah = false;
    for (double anteil = 0.0; anteil <= 4.0 && !nah; anteil += 0.02) {
      cv::Mat glyphe = a.clone();
      cv::Mat hin = a + anteil * (b - a);
      hin.copyTo(glyphe, sonst);
      cv::Scalar mittel, streuung;
      cv::meanStdDev(glyphe, mittel, streuung);
      glyphe = (glyphe - mittel[0]) / streuung[0];
      const ErsterBlick e = erster_blick(*satz, glyphe, ar);
      if (e.beste != eigen || e.zweite != rivale || e.abstand >= ocr_probe::ABSTAND_SICHER) continue;
      nah = true;
      EXPECT_EQ(satz->klassifiziere_sicher(glyphe, ar, ocr_probe::ALPHABET_ZAHL).zeichen, eigen) << e.abstand;
    }
    EXPECT_TRUE(nah) << "kein Glyph mit einem Vorsprung unter " << ocr_probe::ABSTAND_SICHER;
  }

  // Prices of another drawing whose 6 and 8 lie that close: read, and read right; or
  // unread where the shape doubts what the second look read (a heavy 6 whose arm
  // closed onto its bowl shows two holes, as an 8 does).
  struct Fall {
    int breite, hoehe, preis;
    std::size_t stelle;
    synth::Schriftbild schrift;
    double umriss;
    bool gelesen = true;
  };
  for (const Fall& f : {Fall{1920, 1080, 8, 0, {.dicke = 10, .versatz = {0.0, -0.3}, .unschaerfe = 0.7}, 1.0},
                        Fall{1366, 768, 68, 0, {.dicke = 10, .versatz = {0.0, 0.4}, .unschaerfe = 0.7}, 2.0, false}}) {
    SCOPED_TRACE(fmt::format("{} bei {}x{}", f.preis, f.breite, f.hoehe));
    const auto a = ausschnitt(f.breite, f.hoehe);
    cv::Mat bild = a.bild.clone();
    synth::preis_zeichnen(bild, a.content, a.muenze, f.preis, "common", f.schrift, f.umriss);
    cv::Mat grau;
    cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
    const auto glyphen = preisglyphen(grau, a.muenze, a.content.height);
    ASSERT_GT(glyphen.size(), f.stelle);
    const auto& g = glyphen[f.stelle];
    const cv::Mat kasten = ocr_probe::in_kasten(g.patch);
    const double ar = static_cast<double>(g.w) / g.h;
    const ErsterBlick e = erster_blick(*satz, kasten, ar);
    const char ziffer = std::to_string(f.preis)[f.stelle];
    EXPECT_EQ(e.beste, ziffer);
    EXPECT_LT(e.abstand, ocr_probe::ABSTAND_SICHER);
    EXPECT_EQ(satz->klassifiziere_sicher(kasten, ar, ocr_probe::ALPHABET_ZAHL).zeichen, ziffer);
    EXPECT_EQ(shop_preise::preis_lesen(grau, a.muenze, a.content.height, satz.get()).preis,
              f.gelesen ? std::optional(f.preis) : std::nullopt);
  }
}

// Templates cut from the game's drawing, prices drawn in a lighter one at small
// windows: the first look leaves each pair closer than ABSTAND_SICHER, often with
// the wrong digit ahead, and the second look cannot tell them either. The glyph's
// holes read them right.
TEST(Preise, NaheZiffernpaareEinerAnderenZeichnungEntscheidenDieLoecher) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  const auto satz = test::preissatz_aus(r, test::spiel_zeichnung(), test::neuer_ordner("spiel"));
  const test::Zeichnung leicht = test::leichte_zeichnung();
  struct Fall {
    int breite, hoehe, preis;
    std::size_t stelle;
    char beste;  // the first look's best digit
    const char* farbe;
    cv::Point2d versatz;
    double unschaerfe;
  };
  for (const Fall& f : {Fall{1280, 720, 88, 0, '8', "common", {-0.5, -0.25}, 0.0},
                        Fall{1280, 720, 10, 1, '6', "legendary", {-0.5, -0.25}, 0.0},
                        Fall{1280, 720, 6, 0, '0', "common", {-0.25, -0.5}, 0.0},
                        Fall{1920, 1080, 10, 1, '8', "epic", {-0.5, -0.25}, 0.5},
                        Fall{1366, 768, 20, 1, '0', "epic", {-0.5, 0.5}, 0.5}}) {
    const char ziffer = std::to_string(f.preis)[f.stelle];
    SCOPED_TRACE(fmt::format("{} in {} bei {}x{}", ziffer, f.preis, f.breite, f.hoehe));
    const auto a = ausschnitt(f.breite, f.hoehe);
    cv::Mat bild = a.bild.clone();
    synth::Schriftbild schrift = leicht.schrift;
    schrift.versatz = f.versatz;
    schrift.unschaerfe = f.unschaerfe;
    synth::preis_zeichnen(bild, a.content, a.muenze, f.preis, f.farbe, schrift, leicht.preis_umriss);
    cv::Mat grau;
    cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
    const auto glyphen = preisglyphen(grau, a.muenze, a.content.height);
    ASSERT_GT(glyphen.size(), f.stelle);
    const auto& g = glyphen[f.stelle];
    const cv::Mat kasten = ocr_probe::in_kasten(g.patch);
    const double ar = static_cast<double>(g.w) / g.h;
    const ErsterBlick e = erster_blick(satz, kasten, ar);
    EXPECT_EQ(e.beste, f.beste);
    EXPECT_TRUE(e.beste == ziffer || e.zweite == ziffer) << e.beste << e.zweite;
    EXPECT_LT(e.abstand, ocr_probe::ABSTAND_SICHER);
    EXPECT_EQ(satz.klassifiziere_sicher(kasten, ar, ocr_probe::ALPHABET_ZAHL).zeichen, '?');
    EXPECT_EQ(shop_preise::preis_lesen(grau, a.muenze, a.content.height, &satz).preis, f.preis);
  }
}

// A 0 blurred until its middle looks like a 6's passed as a 6 at the first look,
// by a little: the second look does not confirm the 6, so it is never read as one.
TEST(Preise, VerwascheneNullWirdKeineSechs) {
  const auto satz = preissatz();
  const auto a = ausschnitt(1600, 900);
  cv::Mat bild = a.bild.clone();
  synth::preis_zeichnen(bild, a.content, a.muenze, 101, "common", {.unschaerfe = 0.5});
  cv::Mat grau;
  cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
  const auto glyphen = preisglyphen(grau, a.muenze, a.content.height);
  ASSERT_EQ(glyphen.size(), 3u);
  const cv::Mat null = ocr_probe::in_kasten(glyphen[1].patch);
  const double ar = static_cast<double>(glyphen[1].w) / glyphen[1].h;
  const cv::Mat& sechs = satz->vorlagen().at('6');
  bool als_sechs = false;
  for (double anteil = 0.0; anteil <= 1.0 && !als_sechs; anteil += 0.01) {
    cv::Mat verwaschen = null + anteil * (sechs - null);
    cv::Scalar mittel, streuung;
    cv::meanStdDev(verwaschen, mittel, streuung);
    verwaschen = (verwaschen - mittel[0]) / streuung[0];
    const ErsterBlick e = erster_blick(*satz, verwaschen, ar);
    if (e.beste != '6' || e.abstand >= ocr_probe::ABSTAND_SICHER) continue;
    als_sechs = true;
    EXPECT_EQ(e.zweite, '0');
    EXPECT_NE(satz->klassifiziere_sicher(verwaschen, ar, ocr_probe::ALPHABET_ZAHL).zeichen, '6') << anteil;
  }
  EXPECT_TRUE(als_sechs);
}

TEST(Preise, ZweifelGibtNichts) {
  const auto satz = preissatz();
  const auto a = ausschnitt(3440, 1440);
  const auto lesen = [&](const cv::Mat& bild, Punkt muenze) {
    cv::Mat grau;
    cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
    return shop_preise::preis_lesen(grau, muenze, 1440, satz.get());
  };
  // Digits the shop never shows as a price: zero, and four digits.
  // A leading zero: no price is written so, it is a misread digit (a 9 of 93 taken for a 0).
  for (const char* text : {"0", "000", "1234", "07", "093"}) {
    cv::Mat bild = a.bild.clone();
    synth::zug_auftragen(bild, synth::ziffern_zug(text, 35), {a.muenze.first + 22, a.muenze.second - 17},
                         cv::Scalar(255, 255, 255));
    const auto l = lesen(bild, a.muenze);
    EXPECT_EQ(l.preis, std::nullopt) << text << " als " << l.text;
  }
  // No digits at all, and a coin so near the right edge that the box is too narrow.
  EXPECT_EQ(lesen(a.bild, a.muenze).text, "");
  EXPECT_EQ(lesen(a.bild, {a.bild.cols - 25, a.muenze.second}).preis, std::nullopt);

  // Per field: a field without coin and fields beyond the coin list give nothing.
  cv::Mat bild = a.bild.clone();
  synth::preis_zeichnen(bild, a.content, a.muenze, 42);
  const auto preise = shop_preise::preise_zum_fund(capture::bildrahmen(bild, std::nullopt, std::nullopt, referenzlayout::REF_CONTENT), 3, {std::nullopt, a.muenze}, satz.get());
  ASSERT_TRUE(preise.has_value());
  EXPECT_EQ(*preise, (std::vector<std::optional<int>>{std::nullopt, 42, std::nullopt}));
  EXPECT_TRUE(shop_preise::preise_zum_fund(capture::bildrahmen(cv::Mat()), 3, {a.muenze})->empty());
}

// A light digit of which the threshold left only its top: the remnant is too small
// for a digit, but left out it would turn 614 into 14.
TEST(Preise, RestEinerHellenZifferLaesstDenPreisOffen) {
  const auto satz = preissatz();
  const auto a = ausschnitt(1280, 720);
  cv::Mat bild = a.bild.clone();
  synth::preis_zeichnen(bild, a.content, a.muenze, 614);
  cv::Mat grau;
  cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
  const double ch = a.content.height;
  ASSERT_EQ(shop_preise::preis_lesen(grau, a.muenze, ch, satz.get()).preis, 614);
  const auto glyphen = preisglyphen(grau, a.muenze, ch);
  ASSERT_EQ(glyphen.size(), 3u);
  const double dx0 = referenzlayout::anteil(referenzlayout::PREIS_DX0_PX);
  const double dy = referenzlayout::anteil(referenzlayout::PREIS_DY_PX);
  const cv::Point ecke(static_cast<int>(std::lround(a.muenze.first + dx0 * ch)),
                       static_cast<int>(std::lround(a.muenze.second - dy * ch)));
  const auto& sechs = glyphen[0];
  for (const double oben : {0.45, 0.6}) {
    SCOPED_TRACE(oben);
    cv::Mat verblasst = grau.clone();
    const int y = sechs.y + static_cast<int>(oben * sechs.h);
    const cv::Rect unten(ecke.x + sechs.x - 1, ecke.y + y, sechs.w + 2, sechs.h - (y - sechs.y) + 1);
    verblasst(unten).setTo(verblasst.at<uchar>(ecke.y + y, ecke.x + sechs.x - 2));
    const auto l = shop_preise::preis_lesen(verblasst, a.muenze, ch, satz.get());
    EXPECT_EQ(l.preis, std::nullopt) << l.text;
  }
}

// The light frame line of a neighbour's tooltip beside the digits reaches past them
// and is straight: no remnant of a digit, the price stays read, also where the
// frame turns at the box's top row, joined there into one part wider than a digit's
// stroke. A remnant inside the digits' rows (the test above) still leaves it open.
TEST(Preise, RahmenlinieNebenDemPreisIstKeinZiffernrest) {
  const auto satz = preissatz();
  for (const auto& [w, h] : {std::pair{1280, 720}, {1920, 1080}, {3440, 1440}}) {
    const auto a = ausschnitt(w, h);
    for (const auto& [preis, ecke] : {std::pair{25, false}, {614, false}, {7, false}, {25, true}, {614, true}}) {
      SCOPED_TRACE(fmt::format("{} bei {}x{}{}", preis, w, h, ecke ? " mit Ecke" : ""));
      cv::Mat bild = a.bild.clone();
      synth::preis_zeichnen(bild, a.content, a.muenze, preis);
      test::hinweis_linie(bild, a.muenze, a.content.height, ecke);
      cv::Mat grau;
      cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
      const auto l = shop_preise::preis_lesen(grau, a.muenze, a.content.height, satz.get());
      EXPECT_EQ(l.preis, preis) << l.text;
    }
  }
}

// Each drawing with templates cut from its own screen, where no 9 is drawn: the
// stroke font's 9 is read as its turned 6, the serif face's 9 (no turned 6) by its
// one high hole and its tail open on the left. And the round digits of the serif
// face that both looks leave close or read wrong, at the shifts and blurs the sweep
// met: the holes and the open sides decide them (a 9 led by a 0 and an 8; a 6 led
// by an 8; a 9 whose best quality lies under the bar). A 6 the templates take for a
// sure 8, with no 6 close, stays unread: the templates and the shape contradict
// each other, and neither is taken on its own.
TEST(Preise, RundeZiffernJederZeichnungEntscheidenIhreLoecher) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  for (const test::Zeichnung& z : {test::spiel_zeichnung(), test::leichte_zeichnung(), test::schwere_zeichnung(),
                                   test::serif_zeichnung()}) {
    const auto satz = test::preissatz_aus(r, z, test::neuer_ordner(z.name));
    EXPECT_FALSE(satz.vorlagen().contains('9')) << z.name;
    for (const auto& [w, h] : {std::pair{1280, 720}, {1920, 1080}, {3440, 1440}}) {
      const auto a = ausschnitt(w, h);
      for (const int preis : {9, 19, 99, 909, 990, 698, 896, 380, 803}) {
        cv::Mat bild = a.bild.clone();
        synth::preis_zeichnen(bild, a.content, a.muenze, preis, "common", z.schrift, z.preis_umriss);
        cv::Mat grau;
        cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
        const auto l = shop_preise::preis_lesen(grau, a.muenze, a.content.height, &satz);
        EXPECT_EQ(l.preis, preis) << z.name << " " << w << "x" << h << ": '" << l.text << "'";
      }
    }
  }

  const test::Zeichnung serif = test::serif_zeichnung();
  const auto satz = test::preissatz_aus(r, serif, test::neuer_ordner("serif_nah"));
  struct Fall {
    int breite, hoehe, preis;
    cv::Point2d versatz;
    double unschaerfe;
    bool gelesen = true;
  };
  for (const Fall& f : {Fall{1280, 720, 9, {0.3147, -0.4003}, 0.0071},
                        Fall{1280, 720, 66, {0.2486, 0.1935}, 0.3661},
                        Fall{1280, 720, 36, {0.2686, 0.0038}, 0.3845},
                        Fall{1280, 720, 706, {-0.4757, 0.3315}, 0.1850, false},
                        Fall{1600, 900, 79, {-0.2178, 0.3421}, 0.0128},
                        Fall{1280, 1024, 216, {-0.4865, 0.2578}, 0.0697, false}}) {
    SCOPED_TRACE(fmt::format("{} bei {}x{}", f.preis, f.breite, f.hoehe));
    const auto a = ausschnitt(f.breite, f.hoehe);
    cv::Mat bild = a.bild.clone();
    synth::Schriftbild schrift = serif.schrift;
    schrift.versatz = f.versatz;
    schrift.unschaerfe = f.unschaerfe;
    synth::preis_zeichnen(bild, a.content, a.muenze, f.preis, "common", schrift, serif.preis_umriss);
    cv::Mat grau;
    cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
    const auto l = shop_preise::preis_lesen(grau, a.muenze, a.content.height, &satz);
    EXPECT_EQ(l.preis, f.gelesen ? std::optional(f.preis) : std::nullopt) << l.text;
  }
}

// A 9 of a face whose 9 is no turned 6 (a light serif: its tail ends in a ball low
// on the left where the 6's arm ends in a beak) passes as a sure 0 to a set without a
// 9, and on the strokes where the turned 6 and the 0 differ it stands nearer the 0.
// At the sweep's shifts and blurs such a 9 may stay unread, but nothing is read as
// another number.
TEST(Preise, NeunenDieKeineGedrehteSechsSindWerdenNieEineAndereZahl) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  const test::Zeichnung z = test::debian_zeichnung("LiberationSerif-Regular");
  const auto satz = test::preissatz_aus(r, z, test::neuer_ordner(z.name));
  ASSERT_FALSE(satz.vorlagen().contains('9'));
  for (const auto& [w, h] : {std::pair{1920, 1080}, {2560, 1440}}) {
    const auto a = ausschnitt(w, h);
    for (const Verzug& v : VERZUEGE) {
      for (const int preis : {9, 19, 59, 69, 90, 99, 199, 299, 409, 919, 969, 990, 999}) {
        synth::Schriftbild schrift = z.schrift;
        schrift.versatz = v.versatz;
        schrift.unschaerfe = v.unschaerfe;
        const auto l = shop_preise::preis_lesen(preis_grau(a, preis, schrift, z.preis_umriss), a.muenze,
                                                a.content.height, &satz);
        EXPECT_TRUE(!l.preis || *l.preis == preis)
            << preis << " bei " << w << "x" << h << ", Versatz " << v.versatz.x << "/" << v.versatz.y << ": '" << l.text << "'";
      }
    }
  }
}

// An 8 broken open by one dark row, through its upper hole to its right (as a 6's gap
// between arm and bowl) or through its lower hole to its left (as a 9's tail), at the
// sweep's shifts and blurs: one open row proves nothing, the 8 is never read as a 6
// or a 9 (it may stay unread: its shape then doubts the 8).
TEST(Preise, AchtMitEinerOffenenZeileWirdKeineSechsUndKeineNeun) {
  const auto satz = preissatz();
  const shop_preise::Einstellungen e;
  int gebrochen = 0, faelle = 0;
  for (const auto& [w, h] : {std::pair{1280, 720}, {1920, 1080}, {2560, 1440}}) {
    const auto a = ausschnitt(w, h);
    const double ch = a.content.height;
    for (const Verzug& v : VERZUEGE) {
      for (const bool oben : {true, false}) {
        SCOPED_TRACE(fmt::format("{}x{}, Versatz {}/{}, Unschaerfe {}, {}", w, h, v.versatz.x, v.versatz.y, v.unschaerfe,
                                 oben ? "oben rechts" : "unten links"));
        ++faelle;
        cv::Mat grau = preis_grau(a, 8, {.versatz = v.versatz, .unschaerfe = v.unschaerfe});
        const cv::Rect box = preiskasten(grau, a.muenze, ch);
        const auto glyphen = preisglyphen(grau, a.muenze, ch);
        ASSERT_EQ(glyphen.size(), 1u);
        const auto& g = glyphen[0];
        const auto loecher = shop_preise::loecher(g.maske);
        ASSERT_EQ(loecher.size(), 2u);
        // The hole's middle row, from the hole to the glyph's side, in the ground's grey.
        const auto& loch = loecher[oben ? 0 : 1];
        const int y = box.y + g.y + static_cast<int>(loch.mitte * g.h);
        const int x = box.x + g.x + static_cast<int>(loch.quer * g.w);
        const int x0 = oben ? x : box.x + g.x - 1, x1 = oben ? box.x + g.x + g.w + 1 : x + 1;
        grau(cv::Rect(x0, y, x1 - x0, 1)).setTo(grau.at<uchar>(y, x));
        const auto offen = preisglyphen(grau, a.muenze, ch);
        ASSERT_EQ(offen.size(), 1u);
        const shop_preise::Formregeln regeln;
        const shop_preise::Form form(offen[0].maske, regeln);
        // Only where the row opened the hole as meant: a blurred stroke may hold.
        if (form.loecher().size() != 1 ||
            form.offene_zeilen(oben ? shop_preise::Seite::rechts_oben : shop_preise::Seite::links_unten) == 0) {
          continue;
        }
        ++gebrochen;
        const auto l = shop_preise::preis_lesen(grau, a.muenze, ch, satz.get(), e);
        EXPECT_TRUE(!l.preis || *l.preis == 8) << l.text;
      }
    }
  }
  EXPECT_GE(gebrochen, faelle * 3 / 4);
}

// A 1 drawn as a bare bar (a sans face's, a third as wide as high, with a small flag)
// is narrower than the least width of a digit at small windows; where the templates
// read it as a 1 and it is a straight stem as high as the digits, it is read.
TEST(Preise, EinsAlsSchmalerBalkenWirdGelesen) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  const test::Zeichnung sans = test::debian_zeichnung("FreeSans");
  const auto satz = test::preissatz_aus(r, sans, test::neuer_ordner("sans"));
  const shop_preise::Einstellungen e;
  // The same reader where only a part as wide as a digit is one: it leaves some unread.
  shop_preise::Einstellungen ohne_balken;
  ohne_balken.eins_hoehe = ohne_balken.ziffer_h[1];
  int schmal = 0, ungelesen_ohne_balken = 0;
  for (const auto& [w, h] : {std::pair{1024, 768}, {1280, 720}, {1366, 768}}) {
    const auto a = ausschnitt(w, h);
    const double ch = a.content.height;
    for (const Verzug& v : VERZUEGE) {
      for (const int preis : {1, 11, 17, 71, 101, 111, 141}) {
        SCOPED_TRACE(fmt::format("{} bei {}x{}, Versatz {}/{}, Unschaerfe {}", preis, w, h, v.versatz.x, v.versatz.y,
                                 v.unschaerfe));
        synth::Schriftbild schrift = sans.schrift;
        schrift.versatz = v.versatz;
        schrift.unschaerfe = v.unschaerfe;
        const cv::Mat grau = preis_grau(a, preis, schrift, sans.preis_umriss);
        for (const auto& g : preisglyphen(grau, a.muenze, ch)) schmal += g.w < e.ziffer_b[0] * ch;
        EXPECT_EQ(shop_preise::preis_lesen(grau, a.muenze, ch, &satz, e).preis, preis);
        ungelesen_ohne_balken += !shop_preise::preis_lesen(grau, a.muenze, ch, &satz, ohne_balken).preis;
      }
    }
  }
  // Many of them narrower than a digit may be: the cases the bar rule must read.
  EXPECT_GT(schmal, 50);
  EXPECT_GT(ungelesen_ohne_balken, 0);
}

// A set of the serif face without a 6 as well (the frozen shop's day counter not cut):
// nothing says what its 6 and 9 look like. The templates read its 9 as a sure 0 and
// its 6 as another round digit; the glyphs' holes are no 0's and no 8's, so the
// digit stays open. Never a wrong price, and the other digits are read.
TEST(Preise, OhneSechsBleibenSechsUndNeunOffen) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  const test::Zeichnung serif = test::serif_zeichnung();
  const auto voll = test::preissatz_aus(r, serif, test::neuer_ordner("serif_ohne_sechs"));
  auto vorlagen = voll.vorlagen();
  auto ar = voll.ar();
  vorlagen.erase('6');
  ar.erase('6');
  const shop_preise::Preissatz satz(ocr_probe::Ziffernsatz(vorlagen, ar));
  for (const auto& [w, h] : {std::pair{1280, 720}, {1920, 1080}, {3440, 1440}}) {
    const auto a = ausschnitt(w, h);
    const auto lesen = [&](int preis) {
      cv::Mat bild = a.bild.clone();
      synth::preis_zeichnen(bild, a.content, a.muenze, preis, "common", serif.schrift, serif.preis_umriss);
      cv::Mat grau;
      cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
      return shop_preise::preis_lesen(grau, a.muenze, a.content.height, &satz);
    };
    for (const int preis : {10, 25, 183, 470}) {
      const auto l = lesen(preis);
      EXPECT_EQ(l.preis, preis) << w << "x" << h << ": '" << l.text << "'";
    }
    for (const int preis : {9, 19, 93, 909, 6, 16, 61, 686}) {
      const auto l = lesen(preis);
      EXPECT_TRUE(!l.preis || *l.preis == preis) << preis << " bei " << w << "x" << h << ": '" << l.text << "'";
    }
  }
}

TEST(Preise, SatzBleibtImSpeicherBisNeuVerlangt) {
  const auto erster = preissatz();
  EXPECT_EQ(shop_preise::ziffernsatz().value(), erster);
  const auto neu = shop_preise::ziffernsatz(true).value();
  EXPECT_NE(neu, erster);
  EXPECT_EQ(neu->fehlende(), "9");
  // The own "6" replaced the shared one.
  EXPECT_NEAR(neu->ar().at('6'), 0.6857, 1e-4);
}

TEST(Preise, KaputtesGemeinsamesManifestIstEinFehler) {
  test::schreiben(pfade::daten_dir() / "ziffern" / "vorlagen.json", "{kein json");
  const auto preise = shop_preise::preise_zum_fund(capture::bildrahmen(cv::Mat(100, 100, CV_8UC3, cv::Scalar(0))), 2, {Punkt{10, 10}});
  EXPECT_FALSE(preise.has_value());
}

// Only the reference picture of a frozen shop gives a new "6"; a missing picture,
// or one without a plausible glyph, leaves the stored templates as they are.
TEST(Preise, VorlagenErneuernErgaenztUndUeberschreibtNieMitWenigerem) {
  const fs::path ordner = test::neuer_ordner("preis_ziffern");
  const fs::path programm = test::neuer_ordner("programm");
  const std::string alt = R"({"5": {"datei": "5.png", "seitenverhaeltnis": 0.6857}})";
  test::schreiben(ordner / "vorlagen.json", alt);

  EXPECT_EQ(shop_preise::vorlagen_erneuern(ordner, programm),
            std::vector<std::string>{"Bild fehlt: " + (programm / "shots/referenz/shop_eingefroren.png").string()});
  EXPECT_EQ(test::lesen(ordner / "vorlagen.json"), alt);

  const fs::path referenz = programm / "shots/referenz/shop_eingefroren.png";
  fs::create_directories(referenz.parent_path());
  const auto tag_zeichnen = [&](int hoehe) {
    cv::Mat bild(1440, 3440, CV_8UC3, cv::Scalar(30, 30, 30));
    synth::zug_auftragen(bild, synth::ziffern_zug("6", hoehe), {1518, 38}, cv::Scalar(255, 255, 255));
    qv::bildcodec::schreiben(referenz.string(), bild);
  };
  tag_zeichnen(20);
  const auto klein = shop_preise::vorlagen_erneuern(ordner, programm);
  ASSERT_EQ(klein.size(), 1u);
  EXPECT_TRUE(klein[0].starts_with("unplausibel ")) << klein[0];
  EXPECT_EQ(test::lesen(ordner / "vorlagen.json"), alt);

  tag_zeichnen(35);
  const auto gut = shop_preise::vorlagen_erneuern(ordner, programm);
  ASSERT_EQ(gut.size(), 1u);
  EXPECT_TRUE(gut[0].starts_with("uebernommen 24x35 ar 0.686")) << gut[0];
  const auto manifest = json_io::lesen(ordner / "vorlagen.json").value();
  EXPECT_TRUE(manifest.contains("5"));
  EXPECT_EQ(manifest["6"]["datei"], "6.png");
  EXPECT_EQ(manifest["6"]["quelle"], "shots/referenz/shop_eingefroren.png");
  EXPECT_EQ(manifest["6"]["kasten"], json_io::Json::array({1500, 20, 1560, 90}));
  EXPECT_EQ(qv::bildcodec::lesen((ordner / "6.png").string(), cv::IMREAD_UNCHANGED).size(), cv::Size(24, 32));
}

}  // namespace
}  // namespace qv
