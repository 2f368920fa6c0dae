// One recognition tick on a rendered 3440 x 1440 shop of 16 fields, from the
// grabbed frame to the posted rows (shop search, matching, prices, memory, image
// facts, rating, rows), and a tick that finds the shop unchanged.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

#include "evaluation/begegnungen.hpp"
#include "foundation/sprache.hpp"
#include "overlay/videzar.hpp"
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

const cv::Mat& laden16() {
  static const cv::Mat bild = [] {
    const fs::path daten = test::quellbaum() / "data";
    const auto sprites = synth::item_sprites(daten);
    static const char* const PAKETE[] = {"Neutral", "Elven", "Moon", "Dark", "Frost", "Storm"};
    synth::Szene s;
    s.shop_lage = {{300, 1400, 250}, {610, 1450, 280}, {920, 1450, 280}};
    s.shop.assign(3, {});
    for (int i = 0; i < 16; ++i) {
      synth::Feld f;
      f.sprite = sprites[static_cast<std::size_t>(i * 7) % sprites.size()];
      f.preis = 3 + i;
      f.paket = PAKETE[i % 6];
      s.shop[i < 6 ? 0 : (i < 11 ? 1 : 2)].push_back(f);
    }
    s.turm = {sprites[1], "", sprites[3], "", sprites[5], ""};
    return synth::Renderer(daten / "sprites").zeichnen(s).bild;
  }();
  return bild;
}

// neu: every grab is a different frame (one pixel differs), so every tick recognises afresh.
std::unique_ptr<videzar::VidezarApp> zyklus(std::shared_ptr<Stille> anzeige, bool neu = false) {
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
  std::array<cv::Mat, 2> griffe = {laden16().clone(), laden16().clone()};
  d.greifen = [griffe, n = 0, neu](const capture::GameWindow&) mutable {
    cv::Mat& b = griffe[static_cast<std::size_t>(n++ % 2)];
    if (neu) b.at<cv::Vec3b>(0, 0)[0] = static_cast<uchar>(n);
    return b;
  };
  d.bild_merken = nullptr;
  auto app = std::make_unique<videzar::VidezarApp>(std::move(d));
  app->anzeige_setzen(anzeige);
  app->ui_bereit();
  app->tick();  // the first tick reads the tower and builds the facts reader
  if (anzeige->zeilen != 16) std::abort();
  return app;
}

void BM_TaktLaden16(benchmark::State& state) {
  auto anzeige = std::make_shared<Stille>();
  auto app = zyklus(anzeige, true);
  for (auto _ : state) {
    app->neu_zeichnen();  // forget the last shop: every tick rates and posts
    anzeige->zeilen = 0;
    app->tick();
    if (anzeige->zeilen != 16) std::abort();
  }
}
BENCHMARK(BM_TaktLaden16)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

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

}  // namespace
