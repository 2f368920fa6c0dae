// Reading prices: one price box, and every price of a six-field shop, at the
// reference size (goal: under a millisecond per price); a price at the smallest
// window drawn lighter than its templates, whose digit neither look at the
// templates can tell; resolving a frozen shop.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "recognition/shop_gedaechtnis.hpp"
#include "recognition/shop_preise.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "support/zeichnungen.hpp"
#include "synth/renderer.hpp"

namespace {

using namespace qv;

struct Laden {
  cv::Mat bild;
  std::vector<std::optional<capture::Punkt>> muenzen;
};

const Laden& laden() {
  static const Laden l = [] {
    const synth::Renderer r(test::probe_sprites());
    const auto f = r.zeichnen(test::probe_szene(3440, 1440));
    Laden aus{f.bild, {}};
    for (const auto& m : f.wahrheit["shop"]["muenz_pos"]) aus.muenzen.emplace_back(capture::Punkt{m[0], m[1]});
    return aus;
  }();
  return l;
}

void preis_lesen(benchmark::State& state) {
  const auto satz = shop_preise::ziffernsatz().value();
  cv::Mat grau;
  cv::cvtColor(laden().bild, grau, cv::COLOR_BGR2GRAY);
  for (auto _ : state) benchmark::DoNotOptimize(shop_preise::preis_lesen(grau, *laden().muenzen[0], 1440, satz.get()));
}
BENCHMARK(preis_lesen)->Unit(benchmark::kMicrosecond);

// One price in a shop of one field at the smallest window, grey, with its coin.
struct KleinerLaden {
  cv::Mat grau;
  capture::Punkt muenze;
  double ch = 0.0;
};
KleinerLaden kleiner_laden(int preis, const char* seltenheit, const test::Zeichnung& zeichnung, cv::Point2d versatz = {}) {
  synth::Szene s;
  s.breite = 1280;
  s.hoehe = 720;
  s.schrift = zeichnung.schrift;
  s.schrift.versatz = versatz;
  s.preis_umriss = zeichnung.preis_umriss;
  s.shop = {{synth::Feld{.sprite = test::probe_sprite_namen()[0], .preis = preis, .seltenheit = seltenheit}}};
  const auto f = synth::Renderer(test::probe_sprites()).zeichnen(s);
  const auto& m = f.wahrheit["shop"]["muenz_pos"][0];
  KleinerLaden l{{}, {m[0], m[1]}, static_cast<double>(capture::content_rect_for(1280, 720).height)};
  cv::cvtColor(f.bild, l.grau, cv::COLOR_BGR2GRAY);
  return l;
}

void preis_lesen_nah(benchmark::State& state) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  const auto satz = test::preissatz_aus(r, test::spiel_zeichnung(), test::neuer_ordner("spiel"));
  const KleinerLaden l = kleiner_laden(10, "legendary", test::leichte_zeichnung(), {-0.5, -0.25});
  for (auto _ : state) benchmark::DoNotOptimize(shop_preise::preis_lesen(l.grau, l.muenze, l.ch, &satz));
  state.counters["gelesen"] = shop_preise::preis_lesen(l.grau, l.muenze, l.ch, &satz).preis == 10;
}
BENCHMARK(preis_lesen_nah)->Unit(benchmark::kMicrosecond);

// A price at the smallest window read by a thread of its own after another thread
// read one of that height: the templates' shapes shrunk to the heights around it (the
// shape's second opinion asks for them) are measured once per set, not per thread.
void preis_lesen_neuer_faden(benchmark::State& state) {
  const synth::Renderer r(test::quellbaum() / "data" / "sprites");
  const auto satz = test::preissatz_aus(r, test::spiel_zeichnung(), test::neuer_ordner("spiel"));
  const KleinerLaden l = kleiner_laden(68, "common", test::spiel_zeichnung());
  // The height met once on this thread: a thread of its own must not measure it again.
  std::optional<int> preis = shop_preise::preis_lesen(l.grau, l.muenze, l.ch, &satz).preis;
  // The reading alone, inside the thread: starting a thread is no part of it.
  for (auto _ : state) {
    std::chrono::duration<double> dauer{};
    std::thread([&] {
      const auto start = std::chrono::steady_clock::now();
      preis = shop_preise::preis_lesen(l.grau, l.muenze, l.ch, &satz).preis;
      dauer = std::chrono::steady_clock::now() - start;
    }).join();
    state.SetIterationTime(dauer.count());
  }
  state.counters["gelesen"] = preis == 68;
}
BENCHMARK(preis_lesen_neuer_faden)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every box read afresh: two frames in turn whose boxes differ in a few pixels, so
// that no price is kept from the last call.
void preise_zum_fund(benchmark::State& state) {
  (void)shop_preise::ziffernsatz();
  std::array<cv::Mat, 2> bilder = {laden().bild, laden().bild.clone()};
  for (int y = 0; y < bilder[1].rows; y += 16)
    for (int x = 0; x < bilder[1].cols; x += 16) bilder[1].at<cv::Vec3b>(y, x)[0] ^= 1;
  std::size_t n = 0;
  for (auto _ : state) {
    const cv::Mat& bild = bilder[n++ % 2];
    benchmark::DoNotOptimize(shop_preise::preise_zum_fund(qv::capture::bildrahmen(bild), laden().muenzen.size(), laden().muenzen));
  }
}
BENCHMARK(preise_zum_fund)->Unit(benchmark::kMillisecond);

void gedaechtnis_aufloesen(benchmark::State& state) {
  shop_gedaechtnis::Ladengedaechtnis g(shop_gedaechtnis::NurImSpeicher{});
  const std::vector<shop_gedaechtnis::Punkt> zentren = {{1635, 399}, {1888, 399}, {2139, 399},
                                                       {1710, 766}, {2013, 766}, {2317, 766}};
  const shop_gedaechtnis::Preise preise = {25, 30, 25, 20, 25, 15};
  g.merken(zentren, {"a", "b", "c", "d", "e", "f"}, preise, {3, 3});
  for (auto _ : state) benchmark::DoNotOptimize(g.aufloesen(zentren, preise, {3, 3}));
}
BENCHMARK(gedaechtnis_aufloesen)->Unit(benchmark::kMicrosecond);

}  // namespace
