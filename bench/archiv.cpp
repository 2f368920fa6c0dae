// The run archive at 10,000 and 50,000 runs: strict read, sync (nothing new to add), and
// the peak memory of the developer command `quarn-dev history_archive` (sync plus summary).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "foundation/json_io.hpp"
#include "foundation/saat.hpp"
#include "game/history_archive.hpp"
#include "game/savefile.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace {

namespace fs = std::filesystem;
namespace ha = qv::history_archive;
using ha::Json;

// Points the data folder at the archive of n runs for the benchmark's time and puts the
// old one back, with the seeding state: the first read seeds the archive's folder, and
// the benchmarks after this one need the seeding of their own.
class Archivordner {
 public:
  explicit Archivordner(int n) {
    const fs::path ordner = qv::test::wurzel() / ("archiv-" + std::to_string(n));
    ::setenv("QUARN_DATEN", ordner.c_str(), 1);
    static std::map<int, bool> fertig;
    if (!fertig[n]) {
      fertig[n] = true;
      anlegen(n);
    }
  }
 private:
  // A save of ten runs and an archive of n runs that already holds them, written as
  // text run by run (a tree of 50,000 runs would cost the benchmark gigabytes).
  static void anlegen(int n) {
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

    std::string text = "{\n  \"version\": 1,\n  \"durchgaenge\": [";
    for (int i = 0; i < n; ++i) {
      Json satz = laeufe[static_cast<std::size_t>(i % 10)];
      satz["tag"] = i;  // a distinct run
      satz["_id"] = ha::fingerabdruck(satz);
      satz["_gesichert"] = "2026-07-20T10:00:00";
      satz["_wertung"] = 1520;
      satz["_rang"] = 0;
      satz["_spiel"] = {{"spiel", {{"kennung", "0123456789abcdef"}, {"groesse", 123456789}}},
                        {"stand", {{"wertung", 1520}}}, {"gestempelt", "2026-07-20T10:00:00"}};
      text += i ? ",\n    " : "\n    ";
      // The record two levels deep: every line after the first indented by four more blanks.
      const std::string satztext = qv::json_io::text(satz, 2);
      for (const char c : satztext) {
        text += c;
        if (c == '\n') text += "    ";
      }
    }
    text += "\n  ],\n  \"erste_sicherung\": \"2025-01-01T10:00:00\",\n  \"letzte_sicherung\": \"2026-07-20T10:00:00\"\n}";
    qv::test::schreiben(ha::archivpfad(), text);
    ha::sichere(false);  // the save's own ten runs are known from here on
  }

  const qv::pfade::Zwischenstand zurueck_;
};

long seitenfehler() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt;
}

// seitenfehler: page faults per read, the cost of memory the allocator gave back after the last
// read and now asks for anew (the times alone hide it on a busy machine).
void BM_ArchivStrengLesen(benchmark::State& state) {
  const Archivordner ordner(static_cast<int>(state.range(0)));
  std::size_t n = 0;
  ha::lade_archiv();  // the first read of a process builds its heap; every later one finds it
  const long vorher = seitenfehler();
  for (auto _ : state) {
    const Json archiv = ha::lade_archiv();
    n = archiv["durchgaenge"].size();
  }
  state.counters["laeufe"] = static_cast<double>(n);
  state.counters["seitenfehler"] =
      benchmark::Counter(static_cast<double>(seitenfehler() - vorher), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArchivStrengLesen)->Arg(10'000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ArchivSichern(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Archivordner ordner(n);
  for (auto _ : state) {
    const auto b = ha::sichere(false);
    if (b.fehler || b.gesamt < n) state.SkipWithError("Sicherung fehlgeschlagen");
  }
}
BENCHMARK(BM_ArchivSichern)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What a view's data job pays for the archive when the file is unchanged (every view switch
// after the first read): a stat of the file and the shared snapshot, no read.
void BM_ArchivstandHolen(benchmark::State& state) {
  const Archivordner ordner(static_cast<int>(state.range(0)));
  std::size_t n = ha::archivstand()->laeufe.size();
  for (auto _ : state) n = ha::archivstand()->laeufe.size();
  state.counters["laeufe"] = static_cast<double>(n);
}
BENCHMARK(BM_ArchivstandHolen)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A sync while views hold the snapshot: the new one is made from the old one, not read.
void BM_ArchivSichernMitStand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Archivordner ordner(n);
  for (auto _ : state) {
    const ha::Stand gehalten = ha::archivstand();
    const auto b = ha::sichere(false);
    if (b.fehler || b.gesamt < n || ha::archivstand() == gehalten) state.SkipWithError("Sicherung fehlgeschlagen");
  }
}
BENCHMARK(BM_ArchivSichernMitStand)->Arg(10'000)->Unit(benchmark::kMillisecond)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Peak resident memory of the developer command. /usr/bin/time starts it from a small
// process of its own: a child forked from this benchmark would count this process's pages.
void BM_ArchivBefehlSpeicher(benchmark::State& state) {
  const Archivordner ordner(static_cast<int>(state.range(0)));
  const auto programm = qv::test::programm("quarn-dev");
  const auto bericht = qv::test::wurzel() / "spitze.txt";
  double spitze_mb = 0;
  for (auto _ : state) {
    const auto lauf = qv::test::ausfuehren(
        {"/usr/bin/time", "-f", "%M", "-o", bericht.string(), programm.string(), "history_archive"});
    if (lauf.code != 0) state.SkipWithError("quarn-dev history_archive fehlgeschlagen (oder /usr/bin/time fehlt)");
    spitze_mb = std::atof(qv::test::lesen(bericht).c_str()) / 1024.0;
  }
  state.counters["spitze_mb"] = spitze_mb;
}
BENCHMARK(BM_ArchivBefehlSpeicher)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
