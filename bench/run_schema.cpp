// The run model over a 10,000-run archive: deriving it on load, writing the
// runs.json mirror (goal: each under 150 ms), and the HTML report made from it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "exchange/report.hpp"
#include "foundation/json_io.hpp"
#include "game/run_schema.hpp"
#include "support/testumgebung.hpp"

namespace {

namespace fs = std::filesystem;
namespace rs = qv::run_schema;
using rs::Json;

constexpr int LAEUFE = 10'000;

// An archive of 10,000 runs with six tower items each (a third without the
// tower-strength figures, so the recomputation is measured too), the shipped
// templates and items beside it.
const fs::path& archiv() {
  static const fs::path pfad = [] {
    const fs::path ordner = qv::test::neuer_ordner("run_schema_bench");
    const char* items[] = {"ice_spear", "icy_axe", "fire_staff", "moon_blade", "toxins", "shield", "frost_orb"};
    Json laeufe = Json::array();
    for (int i = 0; i < LAEUFE; ++i) {
      Json turm = Json::array();
      for (int p = 1; p <= 6; ++p)
        turm.push_back({{"platz", p}, {"objekt", std::string("obj_") + items[(i + p) % 7]}, {"slug", items[(i + p) % 7]},
                        {"schaden", 5.0 + p}, {"brand", p}, {"abklingzeit", 1.5}});
      Json satz = {{"quelle", "match1"}, {"datum", "2026-07-" + std::to_string(10 + i % 20)},
                   {"ergebnis", i % 3 ? "niederlage" : "sieg"}, {"tag", 3 + i % 12}, {"turm", std::move(turm)},
                   {"platz_verbesserungen", Json::object()}, {"_id", std::to_string(1'000'000 + i)},
                   {"_gesichert", "2026-07-20T10:00:00"}};
      if (i % 3) satz.update({{"schaden_roh", 57.0}, {"schaden_status", 21.0}, {"schaden_je_zyklus", 78.0}, {"kampfkraft", 310.0}});
      laeufe.push_back(std::move(satz));
    }
    const Json inhalt = {{"version", 1}, {"erste_sicherung", "2025-01-01T10:00:00"},
                         {"letzte_sicherung", "2026-07-20T10:00:00"}, {"durchgaenge", std::move(laeufe)}};
    qv::test::schreiben(ordner / rs::VERLAUF_NAME, qv::json_io::text(inhalt, 1));
    for (const char* name : {"builds.json", "items.json"})
      fs::copy_file(qv::test::quellbaum() / "data" / name, ordner / name);
    return ordner / rs::VERLAUF_NAME;
  }();
  return pfad;
}

void BM_LaufmodellLaden(benchmark::State& state) {
  for (auto _ : state) {
    const auto p = rs::laden(archiv());
    if (p.size() != LAEUFE) state.SkipWithError("falsche Zahl der Durchgaenge");
  }
}
BENCHMARK(BM_LaufmodellLaden)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SpiegelSchreiben(benchmark::State& state) {
  auto p = rs::laden(archiv());
  const fs::path ziel = archiv().parent_path() / rs::SPIEGEL_NAME;
  for (auto _ : state) benchmark::DoNotOptimize(rs::speichern(p, ziel));
}
BENCHMARK(BM_SpiegelSchreiben)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole HTML report of the 10,000 runs: derive, assemble, write (goal: under 1 s).
void BM_BerichtSchreiben(benchmark::State& state) {
  const auto items = qv::report::lade_items(archiv().parent_path() / "items.json");
  const fs::path ziel = archiv().parent_path() / "index.html";
  for (auto _ : state) benchmark::DoNotOptimize(qv::report::schreibe_bericht(rs::laden(archiv()), ziel, &items));
}
BENCHMARK(BM_BerichtSchreiben)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
