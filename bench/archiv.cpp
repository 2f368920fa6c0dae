// Strict read and sync of a run archive of 10,000 runs (goal: each under 300 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "game/history_archive.hpp"
#include "game/savefile.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace {

namespace fs = std::filesystem;
namespace ha = qv::history_archive;
using ha::Json;

constexpr int LAEUFE = 10'000;

// A save of ten runs and an archive of 10,000 runs that already holds them.
void vorbereiten() {
  static bool fertig = false;
  if (fertig) return;
  fertig = true;
  qv::test::SynthSpielstand stand;
  const char* items[] = {"obj_iceSpear", "obj_icyAxe", "obj_fireStaff", "obj_moonBlade", "obj_toxins", "obj_shield"};
  for (int i = 0; i < 10; ++i) {
    auto lauf = qv::test::SynthLauf::mit(i % 11, i % 3, 5 + i, "2026-07-" + std::to_string(10 + i));
    for (int p = 1; p <= 6; ++p)
      lauf.item(p, items[(i + p) % 6], {{"damage", 5 + p}, {"cooldown", 1.5}, {"burn", p}, {"price", 4}});
    lauf.item(-2, "obj_stored", {{"damage", 2}});
    stand.lauf(lauf);
  }
  const fs::path datei = qv::test::spielstand_ablegen(stand);
  const Json laeufe = qv::savefile::read_save(datei)["durchgaenge"];

  Json archiv = {{"version", 1}, {"durchgaenge", Json::array()}, {"erste_sicherung", "2025-01-01T10:00:00"},
                 {"letzte_sicherung", "2026-07-20T10:00:00"}};
  for (int i = 0; i < LAEUFE; ++i) {
    Json satz = laeufe[static_cast<std::size_t>(i % 10)];
    satz["tag"] = i;  // a distinct run
    satz["_id"] = ha::fingerabdruck(satz);
    satz["_gesichert"] = "2026-07-20T10:00:00";
    satz["_wertung"] = 1520;
    satz["_rang"] = 0;
    satz["_spiel"] = {{"spiel", {{"kennung", "0123456789abcdef"}, {"groesse", 123456789}}},
                      {"stand", {{"wertung", 1520}}}, {"gestempelt", "2026-07-20T10:00:00"}};
    archiv["durchgaenge"].push_back(std::move(satz));
  }
  ha::speichere_archiv(archiv);
  ha::sichere(false);  // the save's own ten runs are known from here on
}

void BM_ArchivStrengLesen(benchmark::State& state) {
  vorbereiten();
  for (auto _ : state) benchmark::DoNotOptimize(ha::lade_archiv());
  state.counters["laeufe"] = static_cast<double>(ha::alle_durchgaenge().size());
}
BENCHMARK(BM_ArchivStrengLesen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ArchivSichern(benchmark::State& state) {
  vorbereiten();
  for (auto _ : state) {
    const auto b = ha::sichere(false);
    if (b.fehler || b.gesamt < LAEUFE) state.SkipWithError("Sicherung fehlgeschlagen");
  }
}
BENCHMARK(BM_ArchivSichern)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
