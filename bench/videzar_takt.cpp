// One recognition tick on a rendered 3440 x 1440 shop of 16 fields, from the
// grabbed frame to the posted rows (shop search, matching, prices, memory, image
// facts, rating, rows); a tick where one offer changed; a tick that finds the shop
// unchanged; and the live unchanged tick against a fake game window on the
// benchmarks' Xvfb, with the window search, the grab and the short image memory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>


#include "bench_anzeige.hpp"
#include "evaluation/begegnungen.hpp"
#include "foundation/sprache.hpp"
#include "overlay/videzar.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/zwischenbilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"
#include "synth/renderer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qv;

struct Stille : videzar::Anzeige {
  std::size_t zeilen = 0;
  void show_results(std::vector<ergebniszeilen::Ergebniszeile> z) override { zeilen = z.size(); }
  void show_rovaz(turmstreifen::Turminfo) override {}
  void set_status(std::string, std::string) override {}
  std::optional<std::string> current_build() const override { return std::nullopt; }
  bool closed() const override { return false; }
};

// anders: the field whose offer is rerolled (-1: none).
cv::Mat laden16_zeichnen(int anders) {
  const fs::path daten = test::quellbaum() / "data";
  const auto sprites = synth::item_sprites(daten);
  static const char* const PAKETE[] = {"Neutral", "Elven", "Moon", "Dark", "Frost", "Storm"};
  synth::Szene s;
  s.shop_lage = {{300, 1400, 250}, {610, 1450, 280}, {920, 1450, 280}};
  s.shop.assign(3, {});
  for (int i = 0; i < 16; ++i) {
    synth::Feld f;
    f.sprite = sprites[static_cast<std::size_t>(i * 7 + (i == anders ? 3 : 0)) % sprites.size()];
    f.preis = 3 + i;
    f.paket = PAKETE[i % 6];
    s.shop[i < 6 ? 0 : (i < 11 ? 1 : 2)].push_back(f);
  }
  s.turm = {sprites[1], "", sprites[3], "", sprites[5], ""};
  return synth::Renderer(daten / "sprites").zeichnen(s).bild;
}

const cv::Mat& laden16() {
  static const cv::Mat bild = laden16_zeichnen(-1);
  return bild;
}

// The same shop with the offer of field 9 rerolled.
const cv::Mat& laden16_reroll() {
  static const cv::Mat bild = laden16_zeichnen(9);
  return bild;
}

enum class Griff { gleich, neu, reroll };

constexpr int AUFWAERMEN = 8;

// gleich: every grab the same pixels; neu: every grab a different frame, a sparse
// grid of pixels inside every field changed, so that no field's result is reused;
// reroll: the frames with and without the reroll of one offer in turn.
// kalt: the app as the overlay is switched on, before its first tick.
std::unique_ptr<videzar::VidezarApp> zyklus(std::shared_ptr<Stille> anzeige, Griff art = Griff::gleich,
                                            bool kalt = false) {
  sprache::sprache_setzen("de");
  auto d = videzar::standard_dienste();
  d.fenster_finden = [] {
    capture::GameWindow w;
    w.width = laden16().cols;
    w.height = laden16().rows;
    return std::optional(w);
  };
  d.ist_aktiv = [](const capture::GameWindow&) { return true; };
  // Two equal copies in turn: a grab brings new memory each time, never the same buffer.
  std::array<cv::Mat, 2> griffe = {laden16().clone(), (art == Griff::reroll ? laden16_reroll() : laden16()).clone()};
  d.greifen = [griffe, n = 0, art](const capture::GameWindow&) mutable {
    // A fresh buffer per grab, as the live grab gives.
    cv::Mat b = griffe[static_cast<std::size_t>(n++ % 2)].clone();
    if (art == Griff::neu)
      for (int y = 0; y < b.rows; y += 64)
        for (int x = 0; x < b.cols; x += 64) b.at<cv::Vec3b>(y, x)[0] ^= static_cast<uchar>(1 + n % 2);
    return b;
  };
  d.bild_merken = nullptr;
  auto app = std::make_unique<videzar::VidezarApp>(std::move(d));
  app->anzeige_setzen(anzeige);
  app->ui_bereit();
  if (kalt) return app;
  app->tick();  // the first tick reads the tower and builds the facts reader
  if (anzeige->zeilen != 16) std::abort();
  // The first ticks of a new app also pay for fresh memory: the pages of the first
  // frames and the buffers of the matcher's new threads, 35-50 ms a tick. A running
  // overlay paid for them in its first seconds, so the measured ticks come after.
  for (int i = 0; i < AUFWAERMEN; ++i) {
    app->neu_zeichnen();
    app->tick();
  }
  return app;
}

void BM_TaktLaden16(benchmark::State& state) {
  auto anzeige = std::make_shared<Stille>();
  auto app = zyklus(anzeige, Griff::neu);
  for (auto _ : state) {
    app->neu_zeichnen();  // forget the last shop: every tick rates and posts
    anzeige->zeilen = 0;
    app->tick();
    if (anzeige->zeilen != 16) std::abort();
  }
}
BENCHMARK(BM_TaktLaden16)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

// The first full tick after the overlay is switched on: templates, spectra, readers and
// the memory of the matcher's threads all built by it.
void BM_TaktLaden16Kalt(benchmark::State& state) {
  auto anzeige = std::make_shared<Stille>();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = zyklus(anzeige, Griff::neu, true);
    anzeige->zeilen = 0;
    state.ResumeTiming();
    app->tick();
    state.PauseTiming();
    if (anzeige->zeilen != 16) std::abort();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TaktLaden16Kalt)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_TaktUnveraendert(benchmark::State& state) {
  auto anzeige = std::make_shared<Stille>();
  auto app = zyklus(anzeige);
  for (auto _ : state) {
    anzeige->zeilen = 0;
    app->tick();
    if (anzeige->zeilen != 0) std::abort();
  }
}
BENCHMARK(BM_TaktUnveraendert)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

// One offer of sixteen rerolled on every tick: the other fields keep their items.
void BM_TaktEinFeldNeu(benchmark::State& state) {
  auto anzeige = std::make_shared<Stille>();
  auto app = zyklus(anzeige, Griff::reroll);
  for (auto _ : state) {
    anzeige->zeilen = 0;
    app->tick();
    if (anzeige->zeilen != 16) std::abort();
  }
}
BENCHMARK(BM_TaktEinFeldNeu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

// The live cycle's services against the fake game window: window search, focus
// test, grab, short image memory (into the benchmarks' temporary root), and a shop
// that stays.
void BM_TaktLiveUnveraendert(benchmark::State& state) {
  bench::anzeige();
  const fs::path wurzel = test::neuer_ordner("bench-live");
  zwischenbilder::zeiten_vergessen();
  const fs::path png = wurzel / "laden16.png";
  qv::bildcodec::schreiben(png.string(), laden16());
  {
    const test::FakeSpielfenster spiel({.bild = png, .fokus = true});
    sprache::sprache_setzen("de");
    auto anzeige = std::make_shared<Stille>();
    videzar::VidezarApp app(videzar::standard_dienste());
    app.anzeige_setzen(anzeige);
    app.ui_bereit();
    app.tick();
    if (anzeige->zeilen != 16) state.SkipWithError("der Laden wurde nicht gelesen");
    for (auto _ : state) {
      anzeige->zeilen = 0;
      app.tick();
      if (anzeige->zeilen != 0) state.SkipWithError("der Laden galt als geaendert");
    }
    app.beenden();
  }
  // The pictures went into the benchmarks' temporary root: gone, as is the pacing.
  zwischenbilder::leeren();
  zwischenbilder::zeiten_vergessen();
  fs::remove_all(wurzel);
}
BENCHMARK(BM_TaktLiveUnveraendert)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace
