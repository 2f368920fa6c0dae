// Rating a full 16-field shop in tower mode combined with a build, as the recognition
// cycle does on every shop change. Goal: well under 1 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "evaluation/scoring.hpp"
#include "foundation/json_io.hpp"
#include "support/testumgebung.hpp"

namespace {

namespace fs = std::filesystem;
using qv::json_io::Json;
using qv::scoring::Feld;

// An item list of a plausible size: 240 items over the twelve packs, every third ability
// naming a pack, and 24 meta builds of twelve items each.
fs::path datenordner() {
  const fs::path ordner = qv::test::neuer_ordner("bewertung");
  const char* seltenheiten[] = {"common", "rare", "epic", "legendary"};
  Json items = Json::array();
  for (int i = 0; i < 240; ++i) {
    const std::string pack = qv::scoring::ALL_PACKS[i % 12];
    Json e = {{"slug", "item_" + std::to_string(i)},
              {"name", "Item " + std::to_string(i)},
              {"name_de", "Gegenstand " + std::to_string(i)},
              {"pack", i % 17 == 0 ? pack + " and " + qv::scoring::ALL_PACKS[(i + 5) % 12] : pack},
              {"rarity", seltenheiten[i % 4]},
              {"damage_type", i % 2 ? "melee" : "ranged"}};
    if (i % 3 == 0)
      e["ability"] = std::string("Your ") + qv::scoring::ALL_PACKS[(i + 1) % 12] + " items strike harder.";
    items.push_back(e);
  }
  Json builds = Json::array();
  for (int b = 0; b < 24; ++b) {
    Json liste = Json::array();
    for (int k = 0; k < 12; ++k) liste.push_back("item_" + std::to_string((b * 12 + k * 12) % 240));
    builds.push_back({{"slug", "build_" + std::to_string(b)},
                      {"name", "Build " + std::to_string(b)},
                      {"items", liste},
                      {"core", Json(liste.begin(), liste.begin() + 4)},
                      {"flex", Json(liste.begin() + 4, liste.end())}});
  }
  qv::test::schreiben(ordner / "items.json", qv::json_io::text(items, 1));
  qv::test::schreiben(ordner / "builds.json", qv::json_io::text(builds, 1));
  return ordner;
}

void BM_ShopImTurmModusMitBuild(benchmark::State& state) {
  const fs::path ordner = datenordner();
  const qv::scoring::BuildAdvisor engine(ordner, false);
  std::vector<Feld> shop;
  for (int i = 0; i < 16; ++i) shop.push_back(i == 7 ? Feld{} : Feld{"item_" + std::to_string(i * 13 % 240)});
  const std::vector<Feld> turm{"item_0", "item_12", "item_24", "item_1", Feld{}, "item_0"};
  qv::scoring::Beobachtungen beobachtet(16);
  beobachtet[7] = qv::scoring::Beobachtung{"Moon", "epic"};
  engine.rate_shop_adaptive(shop, turm, "Build 0", beobachtet);  // builds the tower-mode index once
  for (auto _ : state) benchmark::DoNotOptimize(engine.rate_shop_adaptive(shop, turm, "Build 0", beobachtet));
}
BENCHMARK(BM_ShopImTurmModusMitBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
