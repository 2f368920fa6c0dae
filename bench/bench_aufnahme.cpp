// Grab, played-area measurement and frame rendering at the reference size.
// Runs on its own 3440 x 1440 Xvfb, so the figures do not depend on the desktop.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/bildschirm.hpp"
#include "platform/x_verbindung.hpp"
#include "recognition/capture.hpp"
#include "bench_anzeige.hpp"
#include "tk/tk.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"
// Last: Xlib's macros (None, Bool) break the templates above.
#include <X11/Xlib.h>

namespace qv::bench {

// Kept to the end of the process on purpose: the main thread's X connection is
// closed after every static object, so the server must outlive them; it and the
// windows end with the process.
test::EigeneAnzeige& anzeige() {
  static auto* a = new test::EigeneAnzeige(3440, 1440);
  return *a;
}

bool tk_auf_der_anzeige(benchmark::State& state) {
  anzeige();
  if (auto gestartet = tk::starten(); !gestartet) {
    state.SkipWithError(gestartet.error().c_str());
    return false;
  }
  return true;
}

}  // namespace qv::bench

namespace {

using namespace qv;
using bench::anzeige;

void greifen(benchmark::State& state) {
  anzeige();
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) {
    auto bild = platform::bereich_greifen(0, 0, w, h);
    if (!bild) state.SkipWithError(bild.error().c_str());
    benchmark::DoNotOptimize(bild);
  }
  state.SetLabel(platform::greifer_nutzt_shm() ? "XShm" : "XGetImage");
}
BENCHMARK(greifen)->Args({3440, 1440})->Args({800, 600})->Unit(benchmark::kMillisecond);

// The same with a pixel drawn in the region before each grab, so that every grab
// copies: the cost of a changed screen.
void greifen_gezeichnet(benchmark::State& state) {
  anzeige();
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Display* d = platform::XVerbindung::dieses_threads()->display();
  const Window wurzel = DefaultRootWindow(d);
  GC gc = XCreateGC(d, wurzel, 0, nullptr);
  unsigned long farbe = 0;
  for (auto _ : state) {
    // On the grabber's own connection: the server draws it before the grab looks.
    XSetForeground(d, gc, ++farbe & 0xffffff);
    XDrawPoint(d, wurzel, gc, w / 2, h / 2);
    auto bild = platform::bereich_greifen(0, 0, w, h);
    if (!bild) state.SkipWithError(bild.error().c_str());
    benchmark::DoNotOptimize(bild);
  }
  XFreeGC(d, gc);
  state.SetLabel(platform::greifer_nutzt_shm() ? "XShm" : "XGetImage");
}
BENCHMARK(greifen_gezeichnet)->Args({3440, 1440})->Args({800, 600})->Unit(benchmark::kMillisecond);

void grab_window_bgr(benchmark::State& state) {
  anzeige();
  capture::GameWindow w;
  w.width = 3440;
  w.height = 1440;
  for (auto _ : state) benchmark::DoNotOptimize(capture::grab_window(w));
}
BENCHMARK(grab_window_bgr)->Unit(benchmark::kMillisecond);

// Search and foreground test as every recognition tick runs them, with the game
// and a few other windows open.
void spielfenster_suchen(benchmark::State& state) {
  anzeige();
  static const synth::Renderer r(test::probe_sprites());
  static const auto png = [] {
    const auto p = test::neuer_ordner("bench") / "frame.png";
    synth::Renderer::speichern(r.zeichnen(test::probe_szene(1280, 720)), p);
    return p;
  }();
  // Closed at the end, so that the benchmarks after this one see only their own windows.
  const test::FakeSpielfenster spiel({.bild = png, .fokus = true});
  const test::FakeSpielfenster editor({.bild = png, .titel = "Notizen", .klasse = "Editor", .x = 200});
  const test::FakeSpielfenster browser({.bild = png, .titel = "Quarn Wiki - Mozilla Firefox", .klasse = "firefox"});
  for (auto _ : state) {
    const auto w = capture::find_game_window();
    if (!w) state.SkipWithError("kein Spielfenster");
    benchmark::DoNotOptimize(capture::is_game_active(w));
  }
}
BENCHMARK(spielfenster_suchen)->Unit(benchmark::kMillisecond)->Iterations(200);

void spielflaeche_messen(benchmark::State& state) {
  static const synth::Renderer r(test::probe_sprites());
  const cv::Mat bild = r.zeichnen(test::probe_szene(3440, 1440)).bild;
  for (auto _ : state) benchmark::DoNotOptimize(capture::detect_content_rect(bild));
}
BENCHMARK(spielflaeche_messen)->Unit(benchmark::kMillisecond);

void frame_zeichnen(benchmark::State& state) {
  static const synth::Renderer r(test::probe_sprites());
  const auto szene = test::probe_szene(3440, 1440);
  for (auto _ : state) benchmark::DoNotOptimize(r.zeichnen(szene));
}
BENCHMARK(frame_zeichnen)->Unit(benchmark::kMillisecond);

}  // namespace
