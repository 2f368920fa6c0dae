// Switching between the main window's five views over an archive of 10,000 runs,
// each view built and loaded once before: every switch (the view shown and drawn)
// under 50 ms. The switches read no file; the views' test asserts that, here the
// reads are only counted (dateilesungen). Next to each view's longest switch stands
// the UI thread's own time for its costliest switch (max_cpu_ms_): on a busy machine
// the first grows with the wait for a core, the second only with the program's work.
// max_x_ms_ is the most CPU time the X server spent on one switch to the view: the
// drawing that the UI thread waits for at the end of a switch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <ctime>

#include "app/ansicht.hpp"
#include "app/anwendung.hpp"
#include "app/ersatz_steuerung.hpp"
#include "bench/bench_anzeige.hpp"
#include "bench/grosses_archiv.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "support/ansichten_ruhig.hpp"
#include "support/hintergrund.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/ansichten.hpp"

namespace {

double ui_faden_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_AnsichtWechseln10000(benchmark::State& state) {
  qv::bench::anzeige();
  (void)qv::pfade::daten_dir();
  qv::bench::grosses_archiv();
  qv::sprache::sprache_setzen("de");
  qv::views::ansichten_eintragen();
  qv::app::ErsatzSteuerung steuerung;
  auto anwendung = std::make_unique<qv::app::Anwendung>(
      qv::app::Anwendung::Optionen{.videzar_steuerung = &steuerung, .spiel_exe = qv::test::eigener_spielname()});
  qv::tk::rufen({"wm", "geometry", ".", "1180x760+0+0"});
  const auto ruhig = [&] {
    return qv::test::tk_bis([&] { return qv::test::ansichten_ruhig(*anwendung); }, std::chrono::seconds(120));
  };
  // Each view shown and drawn once, as a user sees it before coming back: a view whose
  // loading is over at once would otherwise be hidden again before its first layout, and
  // its first display would count as a switch back to it. A view is left only once it
  // says it is complete: the settings' facts and the overlay view's probe would
  // otherwise hand back their first results during the timed switches.
  for (const auto& z : qv::app::ANSICHTEN) {
    const std::string name(z.schluessel);
    anwendung->zeige_ansicht(name);
    const auto* gezeigt = anwendung->ansicht(name);
    if (!ruhig() ||
        !qv::test::tk_bis([&] { return !gezeigt || gezeigt->bereit(); }, std::chrono::seconds(120))) {
      state.SkipWithError("eine Ansicht lud nicht zu Ende");
      break;
    }
    qv::tk::rufen({"update"});
  }
  qv::tk::rufen({"update"});
  const auto gelesen = qv::history_archive::lesevorgaenge();
  // The longest switch to each view.
  std::map<std::string, double> laengster;
  std::map<std::string, double> rechenzeit;
  std::map<std::string, double> serverzeit;
  const auto& server = qv::bench::anzeige();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string ziel(qv::app::ANSICHTEN[++i % qv::app::ANSICHTEN.size()].schluessel);
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ui_faden_ms();
    const auto server_start = server.rechenzeit_ms();
    anwendung->zeige_ansicht(ziel);
    qv::tk::rufen({"update"});
    rechenzeit[ziel] = std::max(rechenzeit[ziel], ui_faden_ms() - cpu_start);
    if (const auto jetzt = server.rechenzeit_ms(); jetzt && server_start)
      serverzeit[ziel] = std::max(serverzeit[ziel], *jetzt - *server_start);
    laengster[ziel] = std::max(laengster[ziel],
                               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  for (const auto& [ziel, ms] : laengster) state.counters["max_ms_" + ziel] = ms;
  for (const auto& [ziel, ms] : rechenzeit) state.counters["max_cpu_ms_" + ziel] = ms;
  for (const auto& [ziel, ms] : serverzeit) state.counters["max_x_ms_" + ziel] = ms;
  state.counters["dateilesungen"] = static_cast<double>(qv::history_archive::lesevorgaenge() - gelesen);
  anwendung->beenden();
  anwendung.reset();
  qv::tk::beenden();
}
BENCHMARK(BM_AnsichtWechseln10000)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
