// Switching between the main window's five views over an archive of 10,000 runs,
// each view built and loaded once before: every switch (the view shown and drawn)
// under 50 ms. The switches read no file; the views' test asserts that, here the
// reads are only counted (dateilesungen).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>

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
  // its first display would count as a switch back to it.
  for (const auto& z : qv::app::ANSICHTEN) {
    anwendung->zeige_ansicht(std::string(z.schluessel));
    if (!ruhig()) {
      state.SkipWithError("eine Ansicht lud nicht zu Ende");
      break;
    }
    qv::tk::rufen({"update"});
  }
  qv::tk::rufen({"update"});
  const auto gelesen = qv::history_archive::lesevorgaenge();
  // The longest switch to each view.
  std::map<std::string, double> laengster;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string ziel(qv::app::ANSICHTEN[++i % qv::app::ANSICHTEN.size()].schluessel);
    const auto start = std::chrono::steady_clock::now();
    anwendung->zeige_ansicht(ziel);
    qv::tk::rufen({"update"});
    laengster[ziel] = std::max(laengster[ziel],
                               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  for (const auto& [ziel, ms] : laengster) state.counters["max_ms_" + ziel] = ms;
  state.counters["dateilesungen"] = static_cast<double>(qv::history_archive::lesevorgaenge() - gelesen);
  anwendung->beenden();
  anwendung.reset();
  qv::tk::beenden();
}
BENCHMARK(BM_AnsichtWechseln10000)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
