// Shop-field search: every frame of the synthetic corpus (2 to 16 fields, one to
// three rows, frozen fields, letterboxed and pillarboxed windows, noise and JPEG)
// and the frames without a shop, then the rules that keep gold spots, long edges
// and lone coins from becoming a shop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "recognition/capture.hpp"
#include "support/probebilder.hpp"
#include "support/shopkorpus.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

using capture::Punkt;
using json_io::Json;

constexpr int TOLERANZ = 3;  // pixels between a found and a drawn field centre

// What the corpus frame must yield; empty text when it does.
std::string abweichung(const std::optional<capture::ShopFund>& fund, const Json& shop) {
  if (shop.is_null()) return fund ? fmt::format("{} Felder ohne Shop", fund->zentren.size()) : "";
  if (!fund) return "kein Shop gefunden";
  const auto& zentren = shop["zentren"];
  if (fund->zentren.size() != zentren.size()) return "Felderzahl";
  if (Json(fund->reihen) != shop["reihen"]) return "Reihen " + Json(fund->reihen).dump();
  int muenzen = 0, labels = 0, nur_label = 0;
  for (std::size_t i = 0; i < zentren.size(); ++i) {
    const auto [x, y] = fund->zentren[i];
    if (std::abs(x - zentren[i][0].get<int>()) > TOLERANZ || std::abs(y - zentren[i][1].get<int>()) > TOLERANZ) {
      return fmt::format("Feld {} bei ({}, {}) statt {}", i, x, y, zentren[i].dump());
    }
    if (fund->eis[i] != shop["eis"][i].get<bool>()) return fmt::format("Eis von Feld {}", i);
    const bool muenze = !shop["muenz_pos"][i].is_null(), label = !shop["pakete"][i].is_null();
    if (fund->muenz_pos[i].has_value() != muenze) return fmt::format("Muenze von Feld {}", i);
    muenzen += muenze;
    labels += label;
    nur_label += label && !muenze;
  }
  if (fund->muenzen != muenzen || fund->labels != labels || fund->nur_label != nur_label) {
    return fmt::format("Zaehler {}/{}/{}", fund->muenzen, fund->labels, fund->nur_label);
  }
  // A row without any label can only have come from ice.
  std::size_t feld = 0;
  for (std::size_t r = 0; r < fund->reihen.size(); ++r) {
    bool ohne_label = true;
    for (int i = 0; i < fund->reihen[r]; ++i, ++feld) ohne_label = ohne_label && shop["pakete"][feld].is_null();
    if (fund->eis_reihen[r] != ohne_label) return fmt::format("Eisreihe {}", r);
  }
  return "";
}

TEST(Shopsuche, KorpusOhneFehlgriff) {
  const synth::Renderer renderer(test::korpus_sprites());
  int fehler = 0;
  for (const auto& fall : test::shop_korpus()) {
    const auto bild = test::korpus_bild(renderer, fall);
    const auto fund = capture::detect_shop_fund(capture::bildrahmen(bild.bild));
    const Json& shop = bild.wahrheit["shop"];
    const std::size_t erwartet = shop.is_null() ? 0 : shop["zentren"].size();
    const std::string fehl = abweichung(fund, shop);
    int weitester = 0;
    if (fehl.empty() && fund) {
      for (std::size_t i = 0; i < erwartet; ++i) {
        weitester = std::max({weitester, std::abs(fund->zentren[i].first - shop["zentren"][i][0].get<int>()),
                              std::abs(fund->zentren[i].second - shop["zentren"][i][1].get<int>())});
      }
    }
    std::cout << fmt::format("  {:<32} {:>2}/{:<2} Felder, hoechstens {} px daneben: {}", fall.name,
                             fund ? fund->zentren.size() : 0, erwartet, weitester, fehl.empty() ? "ok" : "FEHL: " + fehl)
              << std::endl;
    if (!fehl.empty()) {
      ++fehler;
      ADD_FAILURE() << fall.name << ": " << fehl;
    }
  }
  EXPECT_EQ(fehler, 0);
}

// A gold disc of the coin's size at a reference position of the frame.
void goldfleck(cv::Mat& bild, const synth::Frame& frame, int ref_x, int ref_y, int ref_radius = 18) {
  const json_io::Json& c = frame.wahrheit["content"];
  const capture::ContentRect flaeche{c[0], c[1], c[2], c[3]};
  const auto [x, y] = capture::ref_punkt(flaeche, ref_x, ref_y);
  cv::circle(bild, {x, y}, static_cast<int>(capture::ref_laenge(flaeche, ref_radius)), {30, 190, 240}, cv::FILLED);
}

// Paints the wall over the upper row's shelf.
void oberes_regal_uebermalen(cv::Mat& b, const synth::Frame& f) {
  const json_io::Json& c = f.wahrheit["content"];
  const capture::ContentRect flaeche{c[0], c[1], c[2], c[3]};
  const auto a = capture::ref_punkt(flaeche, 1300, 470), e = capture::ref_punkt(flaeche, 2750, 512);
  const cv::Vec3b wand = b.at<cv::Vec3b>(a.second, a.first);
  cv::rectangle(b, {a.first, a.second}, {e.first, e.second}, cv::Scalar(wand[0], wand[1], wand[2]), cv::FILLED);
}

TEST(Shopsuche, RegelnGegenFalscheFelder) {
  const synth::Renderer r(test::korpus_sprites());
  const auto feld = [](std::string paket) {
    return synth::Feld{.sprite = "probe_kreis", .preis = 12, .paket = std::move(paket)};
  };
  struct Fall {
    const char* name;
    std::function<void(synth::Szene&)> szene;
    std::function<void(cv::Mat&, const synth::Frame&)> danach;
    std::size_t felder;  // 0: no shop
  };
  const Fall faelle[] = {
      {"Goldfleck allein in der Box wird uebergangen", {},
       [](cv::Mat& b, const synth::Frame& f) { goldfleck(b, f, 1400, 1020); }, 6},
      // Two coins in the shop: two spots outside still pass, three do not.
      {"so viele Goldflecken ausserhalb wie Muenzen in den Reihen",
       [&](synth::Szene& s) { s.shop = {{feld("Holy"), feld("Moon")}}; },
       [](cv::Mat& b, const synth::Frame& f) {
         for (const auto& [x, y] : {std::pair{1400, 960}, {2000, 1010}}) goldfleck(b, f, x, y);
       },
       2},
      {"mehr Goldflecken ausserhalb als Muenzen in den Reihen",
       [&](synth::Szene& s) { s.shop = {{feld("Holy"), feld("Moon")}}; },
       [](cv::Mat& b, const synth::Frame& f) {
         for (const auto& [x, y] : {std::pair{1400, 960}, {2000, 1010}, {2600, 1060}}) goldfleck(b, f, x, y);
       },
       0},
      {"zwei Muenzen naeher als der kleinste Schritt",
       [&](synth::Szene& s) {
         s.shop = {{feld("Holy"), feld("Moon"), feld("Dark")}};
         s.shop_lage = {{400, 1635, 140}};
       },
       {}, 0},
      // A row that fails the label or the shelf test is dropped alone; the shop
      // stands when the other rows form one.
      {"einzelne Muenze auf einem Regal ohne Label faellt allein weg",
       [&](synth::Szene& s) { s.shop = {{feld("Holy"), feld("Moon")}, {feld("")}}; }, {}, 2},
      {"eine Reihe Traenke unter einer Reihe mit Labels faellt allein weg",
       [&](synth::Szene& s) { s.shop = {{feld("Holy"), feld("Moon"), feld("Dark")}, {feld(""), feld(""), feld("")}}; },
       {}, 3},
      {"nur Traenke: weder Label noch Eis", [&](synth::Szene& s) { s.shop = {{feld(""), feld(""), feld("")}}; }, {}, 0},
      {"eingefrorene Felder ohne Label auf sauberem Raster",
       [&](synth::Szene& s) {
         s.shop = {{feld(""), feld(""), feld("")}};
         for (auto& f : s.shop[0]) f.eis = true;
       },
       {}, 3},
      {"eingefrorene Felder ohne Label, eines nicht gefroren",
       [&](synth::Szene& s) {
         s.shop = {{feld(""), feld(""), feld("")}};
         s.shop[0][0].eis = s.shop[0][2].eis = true;
       },
       {}, 0},
      {"Regal fehlt unter einer Reihe", {},
       oberes_regal_uebermalen,
       3},
      {"Regal fehlt unter der einzigen Reihe",
       [&](synth::Szene& s) { s.shop = {{feld("Holy"), feld("Moon"), feld("Dark")}}; },
       oberes_regal_uebermalen,
       0},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    for (const auto& [w, h] : {std::pair{3440, 1440}, {1280, 720}}) {
      auto s = test::probe_szene(w, h);
      if (fall.szene) fall.szene(s);
      const auto frame = r.zeichnen(s);
      cv::Mat bild = frame.bild.clone();
      if (fall.danach) fall.danach(bild, frame);
      const auto fund = capture::detect_shop_fund(capture::bildrahmen(bild));
      EXPECT_EQ(fund ? fund->zentren.size() : 0u, fall.felder) << w << "x" << h;
    }
  }
}

// The ice of each field follows its own pixels when the same shop is searched again
// with one field frozen, thawed and frozen once more, the other fields unchanged.
TEST(Shopsuche, EisFolgtDemFeldBeiWiederholterSuche) {
  const synth::Renderer r(test::korpus_sprites());
  auto s = test::probe_szene(1920, 1080);
  s.shop = {{}, {}};
  for (auto& reihe : s.shop)
    for (int i = 0; i < 3; ++i) reihe.push_back({.sprite = "probe_kreis", .preis = 12, .paket = "Neutral"});
  for (const bool eis : {false, true, false, true}) {
    s.shop[1][1].eis = eis;
    const auto fund = capture::detect_shop_fund(capture::bildrahmen(r.zeichnen(s).bild));
    ASSERT_TRUE(fund);
    EXPECT_EQ(fund->eis, (std::vector<bool>{false, false, false, false, eis, false})) << eis;
  }
}

// Likewise the shelf under a row: painted over and back, the only row goes and comes.
TEST(Shopsuche, RegalFolgtDemBandBeiWiederholterSuche) {
  const synth::Renderer r(test::korpus_sprites());
  auto s = test::probe_szene(3440, 1440);
  s.shop = {{}};
  for (int i = 0; i < 3; ++i) s.shop[0].push_back({.sprite = "probe_kreis", .preis = 12, .paket = "Holy"});
  const auto frame = r.zeichnen(s);
  for (const bool regal : {true, false, true, false}) {
    cv::Mat bild = frame.bild.clone();
    if (!regal) oberes_regal_uebermalen(bild, frame);
    const auto fund = capture::detect_shop_fund(capture::bildrahmen(bild));
    EXPECT_EQ(fund ? fund->zentren.size() : 0u, regal ? 3u : 0u) << regal;
  }
}

// The search's knobs count, and the shelf answers remembered under one set of knobs
// are never given under another: the same frame, searched with a Canny threshold no
// edge reaches between two searches with the defaults, loses its shelf only then.
TEST(Shopsuche, KnoepfeZaehlenUndTeilenKeinGedaechtnis) {
  const synth::Renderer r(test::korpus_sprites());
  auto s = test::probe_szene(3440, 1440);
  s.shop = {{}};
  for (int i = 0; i < 3; ++i) s.shop[0].push_back({.sprite = "probe_kreis", .preis = 12, .paket = "Holy"});
  const cv::Mat bild = r.zeichnen(s).bild;
  capture::Shopsuche ohne_kante;
  ohne_kante.regal_kante_unten = ohne_kante.regal_kante_oben = 100000;
  capture::Shopsuche zu_hoch;
  zu_hoch.min_hoehe = 1441;
  const std::pair<const char*, capture::Shopsuche> faelle[] = {
      {"vorgabe", {}}, {"ohne kante", ohne_kante}, {"vorgabe", {}}, {"zu hoch", zu_hoch}, {"ohne kante", ohne_kante}};
  for (const auto& [name, k] : faelle) {
    const auto fund = capture::detect_shop_fund(capture::bildrahmen(bild), k);
    EXPECT_EQ(fund ? fund->zentren.size() : 0u, k == capture::Shopsuche{} ? 3u : 0u) << name;
  }
}

// An item with a gold patch low on its sprite in the lower row: its gold passes as a
// coin, that lone row's label strip lands on the upper row's price digits and it has
// no shelf of its own. It is dropped alone; the shop stays.
TEST(Shopsuche, GoldAufEinemItemVerliertDenLadenNicht) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  for (const auto& [w, h] : {std::pair{1920, 1080}, {2560, 1440}, {3440, 1440}}) {
    for (std::size_t platz = 0; platz < 3; ++platz) {
      synth::Szene s;
      s.breite = w;
      s.hoehe = h;
      for (int reihe = 0; reihe < 2; ++reihe) {
        s.shop.emplace_back();
        for (int i = 0; i < 3; ++i) s.shop.back().push_back({.sprite = "spr_chopper", .preis = 25, .paket = "Neutral"});
      }
      s.shop[1][platz].sprite = "spr_frostOrb";
      const auto fund = capture::detect_shop_fund(capture::bildrahmen(r.zeichnen(s).bild));
      EXPECT_EQ(fund ? fund->zentren.size() : 0u, 6u) << w << "x" << h << " Platz " << platz;
    }
  }
}

TEST(Shopsuche, FelderQuelleUndZuKleineFlaeche) {
  const synth::Renderer r(test::korpus_sprites());
  const cv::Mat schwarz = cv::Mat::zeros(1440, 3440, CV_8UC3);
  EXPECT_EQ(capture::shop_slots_for(capture::bildrahmen(schwarz)), std::pair(std::vector<Punkt>{}, std::string("kein_laden")));
  const auto [fest, quelle] = capture::shop_slots_for(capture::bildrahmen(schwarz), true);
  EXPECT_EQ(quelle, "fest");
  EXPECT_EQ(fest, capture::slot_centers_for(capture::bildrahmen(cv::Mat(), 3440, 1440)));
  // The window's size, not the image's, places the fallback.
  const auto ohne_bild = capture::bildrahmen(cv::Mat(), 1920, 1080);
  EXPECT_EQ(capture::shop_slots_for(ohne_bild, true).first, capture::slot_centers_for(ohne_bild));
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(cv::Mat())));

  const auto frame = r.zeichnen(test::probe_szene(1920, 1080));
  const auto [gefunden, dynamisch] = capture::shop_slots_for(capture::bildrahmen(frame.bild), true);
  EXPECT_EQ(dynamisch, "dynamisch");
  EXPECT_EQ(gefunden, capture::detect_shop_slots(capture::bildrahmen(frame.bild)));
  EXPECT_EQ(capture::shop_slot_rects_for(gefunden, capture::bildrahmen(frame.bild)).front(),
            (capture::Kasten{gefunden[0].first - 86, gefunden[0].second - 86, 172, 172}));
  // A grey frame carries no gold: nothing, and no failure.
  cv::Mat grau;
  cv::cvtColor(frame.bild, grau, cv::COLOR_BGR2GRAY);
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(grau)));

  // A played area of 180 px (a 320 x 240 window) is too low for any shop, drawn or not.
  const auto klein = r.zeichnen(test::probe_szene(320, 240));
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(klein.bild)));
  // The same shop seen through a larger window's geometry is searched where that window puts it.
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(frame.bild, 3440, 1440)));
}

TEST(Shopsuche, RendererBrauchtEineLageJeReihe) {
  const synth::Renderer r(test::korpus_sprites());
  auto s = test::probe_szene(1920, 1080);
  s.shop_lage = {{400, 1635, 252}};
  EXPECT_THROW(r.zeichnen(s), std::invalid_argument);
  s.shop_lage.push_back({765, 1710, 500});  // the third field would leave the shop
  EXPECT_THROW(r.zeichnen(s), std::invalid_argument);
  s.shop_lage.back().schritt = 304;
  EXPECT_EQ(r.zeichnen(s).wahrheit["shop"]["reihen"], Json::array({3, 3}));
}

TEST(Shopsuche, UngewoehnlicheBilderOhneAbsturz) {
  const synth::Renderer r(test::korpus_sprites());
  const cv::Mat laden = r.zeichnen(test::probe_szene(1920, 1080)).bild;
  cv::Mat bgra;
  cv::cvtColor(laden, bgra, cv::COLOR_BGR2BGRA);
  EXPECT_EQ(capture::detect_shop_slots(capture::bildrahmen(bgra)), capture::detect_shop_slots(capture::bildrahmen(laden)));
  cv::Mat tief;
  laden.convertTo(tief, CV_16UC3, 256);
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(tief)));
  // An image far smaller than the window it claims to come from.
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(laden(cv::Rect(0, 0, 100, 100)), 3440, 1440)));
  // A measured area reaching far outside the image.
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(laden, {}, {}, capture::ContentRect{-5000, -5000, 10000, 10000})));
  EXPECT_FALSE(capture::ist_shop_offen(capture::bildrahmen(laden, {}, {}, capture::ContentRect{1900, 1000, 2560, 1440})));
}

TEST(Shopsuche, Eiskennwerte) {
  const int n = 230, r = 37;  // border band of a 230 px crop
  const cv::Scalar wand{58, 48, 42}, eisblau{200, 170, 120}, weiss{250, 245, 240};
  auto crop = [&](auto malen) {
    cv::Mat m(n, n, CV_8UC3, wand);
    malen(m);
    return m;
  };
  struct Fall {
    const char* name;
    cv::Mat feld;
    bool gefroren;
  };
  const Fall faelle[] = {
      {"Eisblock mit weissem Rand", crop([&](cv::Mat& m) {
         m.setTo(eisblau);
         cv::rectangle(m, {0, 0, n, n}, weiss, 10);
       }),
       true},
      {"frostfarbenes Item in der Mitte", crop([&](cv::Mat& m) { cv::circle(m, {n / 2, n / 2}, 70, weiss, cv::FILLED); }),
       false},
      {"Eis nur am linken Rand", crop([&](cv::Mat& m) { m(cv::Rect(0, 0, r, n)).setTo(eisblau); }), false},
      // Both sides iced in most rows, but the band as a whole under 15 %: two thin strips.
      {"duenne Streifen links und rechts", crop([&](cv::Mat& m) {
         m(cv::Rect(0, 0, 4, n)).setTo(eisblau);
         m(cv::Rect(n - 4, 0, 4, n)).setTo(eisblau);
       }),
       false},
      {"leerer Ausschnitt", cv::Mat(), false},
      {"grauer Ausschnitt", cv::Mat(n, n, CV_8UC1, cv::Scalar(250)), false},
      {"kleiner als 8 px", cv::Mat(7, 7, CV_8UC3, weiss), false},
  };
  for (const auto& f : faelle) EXPECT_EQ(capture::ist_eingefroren(f.feld), f.gefroren) << f.name;

  const auto k = capture::eis_kennwerte(faelle[0].feld);
  EXPECT_DOUBLE_EQ(k.eis, 1.0);
  EXPECT_DOUBLE_EQ(k.breit, 1.0);
  const auto halb = capture::eis_kennwerte(faelle[2].feld);
  EXPECT_NEAR(halb.eis, static_cast<double>(r) / n, 1e-9);
  EXPECT_DOUBLE_EQ(halb.breit, 0.0);
  EXPECT_NEAR(halb.ring, static_cast<double>(r * n) / (n * n - (n - 2 * r) * (n - 2 * r)), 1e-9);
  const auto leer = capture::eis_kennwerte(cv::Mat());
  EXPECT_EQ(std::tuple(leer.eis, leer.ring, leer.breit), std::tuple(0.0, 0.0, 0.0));
}

// The ice figures against the pixel-by-pixel rule, on random crops of many sizes
// (the smallest ones with overlapping edge strips) and colours near the bounds.
TEST(Shopsuche, EiskennwerteWieJedesPixelEinzeln) {
  const capture::Shopsuche vorgabe;
  cv::RNG rng(11);
  for (int fall = 0; fall < 60; ++fall) {
    const int w = 8 + rng.uniform(0, 60), h = 8 + rng.uniform(0, 60);
    cv::Mat hsv(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        hsv.at<cv::Vec3b>(y, x) = {static_cast<uchar>(rng.uniform(80, 125)), static_cast<uchar>(rng.uniform(20, 70)),
                                   static_cast<uchar>(rng.uniform(90, 256))};
    cv::Mat feld;
    cv::cvtColor(hsv, feld, cv::COLOR_HSV2BGR);
    cv::cvtColor(feld, hsv, cv::COLOR_BGR2HSV);
    const int r = std::max(vorgabe.eis_rand_min, helfer::ganz(vorgabe.eis_rand * std::min(w, h)));
    long eis = 0, ring = 0, ring_n = 0, breit = 0;
    for (int y = 0; y < h; ++y) {
      bool links = false, rechts = false;
      for (int x = 0; x < w; ++x) {
        const auto p = hsv.at<cv::Vec3b>(y, x);
        const bool ja = (p[0] >= vorgabe.eis_h_min && p[0] <= vorgabe.eis_h_max && p[1] >= vorgabe.eis_s_min &&
                         p[2] >= vorgabe.eis_v_min) ||
                        (p[2] >= vorgabe.eis_weiss_v && p[1] <= vorgabe.eis_weiss_s);
        const bool im_ring = y < r || y >= h - r || x < r || x >= w - r;
        eis += ja;
        ring_n += im_ring;
        ring += ja && im_ring;
        links |= ja && x < r;
        rechts |= ja && x >= w - r;
      }
      breit += links && rechts;
    }
    const auto k = capture::eis_kennwerte(feld);
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    EXPECT_EQ(k.eis, static_cast<double>(eis) / (static_cast<double>(w) * h));
    EXPECT_EQ(k.ring, static_cast<double>(ring) / static_cast<double>(ring_n));
    EXPECT_EQ(k.breit, static_cast<double>(breit) / h);
  }
}

TEST(Shopsuche, RasterUndRegalband) {
  struct Fall {
    std::vector<int> spalten;
    bool sauber;
  };
  const Fall faelle[] = {
      {{100, 352, 604}, true},
      {{604, 100, 352}, true},        // order does not matter
      {{100, 352, 856, 1108}, true},  // a bought-out field: a gap of twice the step
      {{100, 352, 667}, false},       // 315 / 252 = 1.25 steps
      {{100, 240}, false},            // closer than the smallest step
      {{100, 600}, false},            // wider than the largest step
      {{100}, false},
      {{}, false},
  };
  for (const auto& f : faelle) EXPECT_EQ(capture::raster_sauber(f.spalten, 1440), f.sauber) << Json(f.spalten).dump();
  // The step scales with the played height.
  EXPECT_TRUE(capture::raster_sauber({100, 213, 326}, 1080));
  EXPECT_FALSE(capture::raster_sauber({100, 213, 326}, 1440));

  // 52.5 and 112.5 round half to even.
  EXPECT_EQ(capture::regal_band(500, 1080), std::pair(552, 612));
  EXPECT_EQ(capture::regal_band(500, 1440), std::pair(570, 650));
}

// The shelf test closes each row on its own: the count must be OpenCV's closing's,
// at the row's ends too, for rows shorter and longer than the line.
TEST(Shopsuche, ZeilenschliessungWieOpenCv) {
  cv::RNG zufall(28);
  for (const int n : {1, 7, 60, 121, 122, 300, 1900}) {
    for (const double dichte : {0.0, 0.003, 0.02, 0.1, 0.5, 1.0}) {
      cv::Mat zeile(1, n, CV_8UC1);
      for (int x = 0; x < n; ++x) zeile.at<uchar>(0, x) = zufall.uniform(0.0, 1.0) < dichte ? 255 : 0;
      for (const int kern : {1, 21, 121}) {
        cv::Mat soll;
        cv::morphologyEx(zeile, soll, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {kern, 1}));
        EXPECT_EQ(capture::geschlossen_gesetzt(zeile.ptr<uchar>(0), n, kern), cv::countNonZero(soll))
            << n << " " << dichte << " " << kern;
      }
    }
  }
}

TEST(Shopsuche, MuenzenNachGroesseSeiteUndFuellung) {
  const capture::Suchbox box{0, 0, 400, 200};
  const cv::Scalar gold{30, 190, 240};
  struct Fall {
    const char* name;
    std::function<void(cv::Mat&)> malen;
    std::size_t muenzen;
  };
  const Fall faelle[] = {
      {"Scheibe von 36 px", [&](cv::Mat& m) { cv::circle(m, {100, 100}, 18, gold, cv::FILLED); }, 1},
      {"Scheibe von 25 px ist zu klein", [&](cv::Mat& m) { cv::circle(m, {100, 100}, 12, gold, cv::FILLED); }, 0},
      {"Scheibe von 60 px ist zu gross", [&](cv::Mat& m) { cv::circle(m, {100, 100}, 30, gold, cv::FILLED); }, 0},
      {"Ellipse 2:1", [&](cv::Mat& m) { cv::ellipse(m, {100, 100}, {24, 14}, 0, 0, 360, gold, cv::FILLED); }, 0},
      {"volles Quadrat", [&](cv::Mat& m) { cv::rectangle(m, cv::Rect(80, 80, 36, 36), gold, cv::FILLED); }, 0},
      {"diagonaler Strich", [&](cv::Mat& m) { cv::line(m, {82, 82}, {118, 118}, gold, 3); }, 0},
      {"blasses Gold", [&](cv::Mat& m) { cv::circle(m, {100, 100}, 18, {150, 200, 230}, cv::FILLED); }, 0},
      {"zwei Muenzen, nach y dann x",
       [&](cv::Mat& m) {
         cv::circle(m, {300, 60}, 18, gold, cv::FILLED);
         cv::circle(m, {100, 60}, 18, gold, cv::FILLED);
       },
       2},
  };
  for (const auto& f : faelle) {
    cv::Mat bild(200, 400, CV_8UC3, cv::Scalar(58, 48, 42));
    f.malen(bild);
    EXPECT_EQ(capture::muenzen_finden(bild, box, 1440).size(), f.muenzen) << f.name;
  }
  cv::Mat bild(200, 400, CV_8UC3, cv::Scalar(58, 48, 42));
  faelle[7].malen(bild);
  EXPECT_EQ(capture::muenzen_finden(bild, box, 1440), (std::vector<Punkt>{{100, 60}, {300, 60}}));
}

}  // namespace
}  // namespace qv
