// The compendium view searches on every key stroke on the UI thread: one search over
// a compendium of the shipped size must stay well under a frame (5 ms median).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "game/codex.hpp"
#include "support/testumgebung.hpp"

namespace {

using qv::codex::Json;

// Areas as large as the shipped compendium's, with texts in both languages.
const std::shared_ptr<const qv::codex::Codex>& kompendium() {
  // Built once per process and shared by all benchmarks below, which fetch it before their loops,
  // so that building it is never timed.
  static const auto c = [] {
    // The counts add up to 902 entries.
    const std::pair<const char*, int> groessen[] = {
        {"gegenstand", 185}, {"geschenk", 8},  {"verbrauch", 67}, {"suessigkeit", 6},   {"perk", 25},
        {"begegnung", 30},   {"wahl", 68},     {"platz", 19},     {"paket", 13},        {"effekt", 11},
        {"typ", 40},         {"oberflaeche", 250}, {"duos", 60},  {"tutorial", 80},     {"kampflog", 40}};
    Json eintraege = Json::array();
    for (const auto& [bereich, n] : groessen)
      for (int i = 0; i < n; ++i) {
        // For example "perk_eintrag_7". The texts below depend only on i, so entries with the same
        // number in different areas differ just in slug, area and sprite.
        const std::string slug = fmt::format("{}_eintrag_{}", bereich, i);
        eintraege.push_back(Json{
            {"slug", slug},
            {"bereich", bereich},
            {"name", fmt::format("Frozen Thing Nr. {}", i)},
            {"name_de", fmt::format("Gefrorenes Ding Nr. {}", i)},
            {"sprite", "spr_" + slug},
            {"texte", {fmt::format("Deals {} damage to the enemy and applies bleed for three turns.", i),
                       fmt::format("At star level two the item also heals the tower by {} points.", i)}},
            {"texte_de", {fmt::format("Verursacht {} Schaden und fuegt drei Runden lang Blutung zu.", i),
                          fmt::format("Auf Stufe zwei heilt der Gegenstand den Turm um {} Punkte.", i)}},
            {"extra", Json::object()}});
      }
    const auto ordner = qv::test::neuer_ordner("codex_bench");
    // The entries go through a real codex.json, so the compendium under test is loaded from a
    // folder like any other and not put together in memory.
    qv::test::schreiben(ordner / "codex.json", qv::json_io::text(Json{{"eintraege", eintraege}}, 1));
    return qv::codex::gemeinsam(ordner);
  }();
  return c;
}

// The search text comes from the BENCHMARK_CAPTURE lines below, each of which registers a
// benchmark of its own under its case name.
void BM_CodexSuche(benchmark::State& state, const char* nadel) {
  const auto& c = kompendium();
  for (auto _ : state) benchmark::DoNotOptimize(c->suche(nadel));
}
// "Blutung" stands in the first German text of each entry, which makes this the case with the most
// candidates.
BENCHMARK_CAPTURE(BM_CodexSuche, viele_treffer, "blutung")->Unit(benchmark::kMillisecond);
// The texts write "star level" with a space, so the hyphenated form appears nowhere letter for
// letter.
BENCHMARK_CAPTURE(BM_CodexSuche, flach, "star-level")->Unit(benchmark::kMillisecond);
// The perks are numbered 0 to 24, so this text fits the slug and sprite of exactly one entry.
BENCHMARK_CAPTURE(BM_CodexSuche, selten, "perk_eintrag_7")->Unit(benchmark::kMillisecond);

// The name is in the obj_ spelling with inner capitals, while the nearest entry has the slug
// platz_eintrag_3. No slug or sprite equals it, so a plain comparison of names would not find it.
void BM_CodexAufloesen(benchmark::State& state) {
  const auto& c = kompendium();
  for (auto _ : state) benchmark::DoNotOptimize(c->aufloesen("obj_platzEintrag3"));
}
BENCHMARK(BM_CodexAufloesen);

}  // namespace
