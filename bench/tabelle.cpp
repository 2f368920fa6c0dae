// The statistics view shows run tables of thousands of rows: a table of 5,000
// rows x 8 columns must be built and on screen within 150 ms, a re-sort within
// 100 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/app_theme.hpp"
#include "foundation/tabelle.hpp"
#include "bench_anzeige.hpp"
#include "tk/tk.hpp"

namespace {
namespace at = qv::app_theme;

std::vector<at::Spalte> spalten() {
  std::vector<at::Spalte> s;
  const char* namen[] = {"datum", "build", "tag", "ergebnis", "trophaeen", "wertung", "dauer", "paket"};
  for (int i = 0; i < 8; ++i) {
    at::Spalte sp(namen[i]);
    // The indices 2, 4, 5 and 6 are the columns that zeilen() fills with Z::zahl cells; a change
    // to the column order has to be made in both functions.
    sp.typ = (i == 2 || i == 4 || i == 5 || i == 6) ? "zahl" : "text";
    s.push_back(sp);
  }
  return s;
}

// Every value is computed from the row index, so each run builds and sorts identical data. Row 1,
// for example, gets Sp'Arrow, 17, Niederlage, 11, 997, 607.5 and "Paket 1".
std::vector<at::Tabellenzeile> zeilen(int n) {
  using Z = at::Zelle;
  std::vector<at::Tabellenzeile> z;
  const char* builds[] = {"Silver Moon", "Bomba", "Drag'n'Bone", "Sp'Arrow", "Embrace the Mace"};
  for (int i = 0; i < n; ++i) {
    // True for every third row, starting with row 0, because 7 leaves remainder 1 when divided by
    // 3.
    const bool sieg = (i * 7) % 3 == 0;
    z.push_back({Z::text_zelle("2026-07-" + std::to_string(1 + i % 28)), Z::text_zelle(builds[(i * 13) % 5]),
                 Z::zahl((i * 17) % 23), Z::nach_zahl(sieg ? "Sieg" : "Niederlage", "tinte_zweit", sieg ? 1 : 0),
                 Z::zahl((i * 31) % 20), Z::zahl(900 + (i * 97) % 1100), Z::zahl(600.5 + (i * 7) % 900),
                 i % 11 == 0 ? Z::leer() : Z::text_zelle("Paket " + std::to_string(i % 9))});
  }
  return z;
}

// On false the caller must return at once, before it makes any Tk call.
bool tk_bereit(benchmark::State& state) {
  if (!qv::bench::tk_auf_der_anzeige(state)) return false;
  at::thema_setzen();
  qv::tk::rufen({"wm", "geometry", ".", "1180x760+0+0"});
  return true;
}

void BM_Tabelle5000x8BauenUndZeigen(benchmark::State& state) {
  if (!tk_bereit(state)) return;
  // Built once ahead of the loop, so generating the rows is not part of the measured time.
  const auto daten = zeilen(5000);
  for (auto _ : state) {
    at::Tabelle t(".", spalten(), daten);
    qv::tk::rufen({"pack", t.pfad(), "-fill", "both", "-expand", 1});
    // Tk defers layout and drawing; update runs them now, so the time includes showing the table.
    qv::tk::rufen({"update"});
    // Removing the table is not timed, and the next pass starts with an empty window.
    state.PauseTiming();
    qv::tk::rufen({"destroy", t.pfad()});
    qv::tk::rufen({"update"});
    state.ResumeTiming();
  }
  qv::tk::beenden();
}
BENCHMARK(BM_Tabelle5000x8BauenUndZeigen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Tabelle5000x8Umsortieren(benchmark::State& state) {
  if (!tk_bereit(state)) return;
  at::Tabelle t(".", spalten(), zeilen(5000));
  qv::tk::rufen({"pack", t.pfad(), "-fill", "both", "-expand", 1});
  qv::tk::rufen({"update"});
  std::size_t spalte = 0;
  for (auto _ : state) {
    // Cycles through columns 0 to 7, so no pass sorts by the same column as the one before.
    t.sortieren(spalte++ % 8);
    qv::tk::rufen({"update"});
  }
  qv::tk::beenden();
}
BENCHMARK(BM_Tabelle5000x8Umsortieren)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
