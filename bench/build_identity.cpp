// Build identity names every run the statistics and builds views show: grouping a
// large archive must stay well below what a view's loader can afford.
#include <unistd.h>

#include <fstream>
#include <random>

#include <benchmark/benchmark.h>

#include "evaluation/build_identity.hpp"

namespace {

namespace fs = std::filesystem;
namespace bi = qv::build_identity;
using bi::Json;

// The last entry names two packs at once. With i % 8 it falls to items 7, 15, 23 and so on, so
// pack names that need splitting are part of the data too.
const char* PACKS[] = {"Flame", "Dark", "Moon", "Frost", "Storm", "Holy", "Neutral", "Storm and Flame"};

// 180 items in eight pack kinds and 7 meta builds of 13 items, as the shipped sample has.
const bi::BuildIdentity& identitaet() {
  static const bi::BuildIdentity id = [] {
    // The process id in the name keeps two benchmark processes running at once from overwriting or
    // deleting each other's files.
    const fs::path ordner = fs::temp_directory_path() / ("qv-bench-identitaet-" + std::to_string(::getpid()));
    fs::create_directories(ordner);
    Json items = Json::array();
    for (int i = 0; i < 180; ++i)
      items.push_back({{"slug", "i" + std::to_string(i)}, {"name", "I"}, {"pack", PACKS[i % 8]}, {"rarity", "rare"}});
    Json builds = Json::array();
    for (int b = 0; b < 7; ++b) {
      Json teile = Json::array();
      // The builds don't overlap: build b holds items 13b to 13b + 12, so build 1 has i13 to i25
      // and build 6 ends at i90. Items i91 to i179 belong to no build.
      for (int k = 0; k < 13; ++k) teile.push_back("i" + std::to_string(b * 13 + k));
      // The first five items form the core, for build 1 that is i13 to i17.
      builds.push_back({{"slug", "b" + std::to_string(b)}, {"name", "B"}, {"items", teile},
                        {"core", Json(std::vector<Json>(teile.begin(), teile.begin() + 5))}});
    }
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the constructor below gets the folder.
    std::ofstream(ordner / "items.json") << items.dump();
    std::ofstream(ordner / "builds.json") << builds.dump();
    bi::BuildIdentity fertig(ordner);
    // The folder is gone before the first classification, so nothing may be read from it later.
    fs::remove_all(ordner);
    return fertig;
  }();
  return id;
}

Json archiv(int n) {
  // The fixed seed yields the same archive in each run, which keeps the figures comparable.
  std::mt19937 zufall(7);
  std::uniform_int_distribution<int> item(0, 179);
  Json runs = Json::array();
  for (int r = 0; r < n; ++r) {
    Json turm = Json::array();
    for (int s = 0; s < 6; ++s) turm.push_back({{"slug", "i" + std::to_string(item(zufall))}});
    // Every third run, beginning with run 0, is a win, and the days cycle through 0 to 19. A tower
    // may hold the same item twice, as the six picks are independent.
    runs.push_back({{"ergebnis", r % 3 ? "niederlage" : "sieg"}, {"tag", r % 20}, {"turm", turm}});
  }
  return runs;
}

void BM_Einordnung(benchmark::State& state) {
  const auto& id = identitaet();
  // A mixed tower: i1 and the doubled i9 belong to build 0, i14 to build 1 and i27 to build 2,
  // with one empty slot in between.
  const std::vector<std::string> turm = {"i1", "i14", "i27", "", "i9", "i9"};
  for (auto _ : state) benchmark::DoNotOptimize(id.classify(turm));
}
BENCHMARK(BM_Einordnung);

void BM_GruppierenDesArchivs(benchmark::State& state) {
  const auto& id = identitaet();
  // Built before the loop, so that only the grouping is timed and not the making of the run list.
  const qv::history_archive::Laufliste runs(archiv(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(id.gruppieren(runs.runs()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GruppierenDesArchivs)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
