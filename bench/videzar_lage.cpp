// The overlay control's two watchers: one pass of the pointer poll (pointer,
// window rectangle, input region; every 120 ms) and one look of the position
// watcher (game window search and the in-front test; every 2 s). Needs DISPLAY.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdlib>

#include "bench_anzeige.hpp"
#include "platform/fenster.hpp"
#include "platform/klickdurchlass.hpp"
#include "platform/x_verbindung.hpp"
#include "recognition/capture.hpp"

namespace {

void BM_AnfasserDurchlauf(benchmark::State& state) {
  // The thread's registered connection: an X error (a window gone between the search and a
  // property read) becomes a failed read instead of ending the whole run.
  qv::bench::anzeige();
  auto* verbindung = qv::platform::XVerbindung::dieses_threads();
  Display* d = verbindung ? verbindung->display() : nullptr;
  if (!d) {
    state.SkipWithError("keine Anzeige");
    return;
  }
  XSetWindowAttributes a{};
  a.override_redirect = True;
  const Window f = XCreateWindow(d, DefaultRootWindow(d), 100, 100, 380, 520, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect, &a);
  XMapRaised(d, f);
  XSync(d, False);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::platform::zeigerposition());
    benchmark::DoNotOptimize(qv::platform::aussen_rechteck(f));
    benchmark::DoNotOptimize(qv::platform::eingaberechtecke(f));
  }
  XDestroyWindow(d, f);
}
BENCHMARK(BM_AnfasserDurchlauf)->Unit(benchmark::kMicrosecond);

void BM_LageBlick(benchmark::State& state) {
  if (!qv::platform::anzeige_vorhanden()) {
    state.SkipWithError("keine Anzeige");
    return;
  }
  for (auto _ : state) {
    const auto fenster = qv::capture::find_game_window();
    benchmark::DoNotOptimize(fenster && qv::capture::is_game_active(fenster));
  }
}
BENCHMARK(BM_LageBlick)->Unit(benchmark::kMicrosecond);

}  // namespace
