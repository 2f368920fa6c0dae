// The atomic store writer and the named-thread registry.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"
#include "foundation/speicher.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Speicher, ErsetztGanzUndHinterlaesstKeineTemporaerdatei) {
  const fs::path ordner = test::neuer_ordner("speicher");
  const fs::path ziel = ordner / "verlauf.json";
  test::schreiben(ziel, "alt");
  ASSERT_TRUE(speicher::schreiben(ziel, "neu", speicher::GETEILTER_SPEICHER));
  EXPECT_EQ(test::lesen(ziel), "neu");
  json_io::Json j = {{"a", 1.0}};
  ASSERT_TRUE(speicher::json_schreiben(ziel, j, 2));
  EXPECT_EQ(test::lesen(ziel), "{\n  \"a\": 1.0\n}");
  EXPECT_EQ(std::distance(fs::directory_iterator(ordner), fs::directory_iterator()), 1);
}

// Runs in a child: the file size limit makes the write fail after the first kilobyte.
void halb_geschriebene_datei_pruefen(const fs::path& ziel) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit grenze{1024, 1024};
  ::setrlimit(RLIMIT_FSIZE, &grenze);
  const auto ergebnis = speicher::schreiben_mit_grund(ziel, std::string(100000, 'x'), speicher::GETEILTER_SPEICHER);
  const bool alt_heil = test::lesen(ziel) == "bleibt";
  const bool allein = std::distance(fs::directory_iterator(ziel.parent_path()), fs::directory_iterator()) == 1;
  std::_Exit(!ergebnis && ergebnis.error().fehlernummer == EFBIG && alt_heil && allein ? 0 : 1);
}

TEST(Speicher, FehlschlagMittendrinLaesstDieAlteDateiHeil) {
  const fs::path ziel = test::neuer_ordner("kaputt") / "daten.json";
  test::schreiben(ziel, "bleibt");
  EXPECT_EXIT(halb_geschriebene_datei_pruefen(ziel), ::testing::ExitedWithCode(0), "");
  // A folder that doesn't exist: nothing written, the system's reason reported.
  const auto ohne_ordner = speicher::schreiben_mit_grund(ziel.parent_path() / "fehlt" / "x.json", "neu");
  ASSERT_FALSE(ohne_ordner);
  EXPECT_EQ(ohne_ordner.error().fehlernummer, ENOENT);
  EXPECT_EQ(test::lesen(ziel), "bleibt");
}

// The files one command writes together: all of them replaced, or none. A store that
// cannot be written before the first move, and one whose move fails after another's,
// leave every store as it was (a store that had no file has none again), and no
// temporary file or kept link is left.
TEST(Speicher, ZusammenGeschriebenOderKeiner) {
  const fs::path o = test::neuer_ordner("zusammen");
  const fs::path a = o / "codex.json", b = o / "items.json", neu = o / "neu.json";
  test::schreiben(a, "alt a");
  test::schreiben(b, "alt b");
  const auto stand = [&] { return std::tuple{test::lesen(a), test::lesen(b), fs::exists(neu)}; };

  ASSERT_TRUE(speicher::zusammen_schreiben({{a, "neu a"}, {b, "neu b"}}));
  EXPECT_EQ(stand(), std::tuple(std::string("neu a"), std::string("neu b"), false));

  struct Fall {
    const char* name;
    std::vector<speicher::Auftrag> auftraege;
    std::function<void()> vorher, nachher;
    std::string nennt;
  };
  const Fall faelle[] = {
      {"Ordner fehlt", {{a, "x"}, {o / "fehlt" / "y.json", "y"}}, [] {}, [] {}, (o / "fehlt" / "y.json").string()},
      // A folder in the second store's place: its move fails after the first one's.
      {"zweiter Umzug scheitert", {{a, "x"}, {neu, "n"}, {o / "ordner", "y"}},
       [&] { test::schreiben(o / "ordner" / "inhalt", "z"); }, [&] { fs::remove_all(o / "ordner"); },
       (o / "ordner").string()},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    f.vorher();
    const auto vorher = stand();
    const auto r = speicher::zusammen_schreiben(f.auftraege);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(f.nennt + " nicht geschrieben: ")) << r.error();
    EXPECT_EQ(stand(), vorher);
    f.nachher();
    EXPECT_EQ(test::temporaere_dateien(o), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(o), fs::directory_iterator()), 2);
  }
}

// Two processes writing one store at once (the main window and the overlay entry each
// hold the settings): every write lands whole, and no temporary file is left.
TEST(Speicher, ZweiProzesseSchreibenDieselbeDatei) {
  const fs::path ziel = test::neuer_ordner("zwei") / "config.json";
  const auto inhalt = [](int wer, int i) { return fmt::format("{{\"wer\": {}, \"i\": {}, \"fuell\": \"{}\"}}", wer, i, std::string(4000, 'x')); };
  std::vector<pid_t> kinder;
  for (int wer = 0; wer < 2; ++wer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool gut = true;
      for (int i = 0; i < 150; ++i) gut = speicher::schreiben(ziel, inhalt(wer, i)).has_value() && gut;
      std::_Exit(gut ? 0 : 1);
    }
    kinder.push_back(pid);
  }
  int ganz = 0;
  for (int i = 0; i < 200; ++i)
    if (const auto gelesen = speicher::lesen(ziel); gelesen && json_io::parsen(*gelesen)) ++ganz;
  for (const pid_t pid : kinder) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto ende = json_io::parsen(test::lesen(ziel));
  ASSERT_TRUE(ende);
  EXPECT_EQ((*ende)["i"], 149);
  EXPECT_EQ(test::temporaere_dateien(ziel.parent_path()), 0);
}

// What killed writers left: ours once a minute old go at the next write of their store
// (and at start for every store); fresh ones and other files stay.
TEST(Speicher, VerwaisteTemporaerdateienWerdenEntfernt) {
  const fs::path ordner = test::neuer_ordner("verwaist");
  const auto alt = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  struct Fall {
    const char* name;
    bool alt;
    bool bleibt_beim_schreiben;
    bool bleibt_beim_start;
  };
  const Fall faelle[] = {
      {".config.json.4711.3.0a1b2c3d.tmp", true, false, false},
      {"config.json.tmp", true, false, true},  // the fixed name of earlier versions
      {".config.json.4711.4.0a1b2c3e.tmp", false, true, true},
      {".verlauf.json.99.0.ffffffff.tmp", true, true, false},
      {".config.json.x.3.0a1b2c3d.tmp", true, true, true},
      {"verlauf.json.tmp", true, true, false},         // earlier versions' name of another store
      {"eigene_builds.json.tmp", false, true, true},   // ... still fresh
      {"notizen.tmp", true, true, true},
      {".config.json.4711.3.0a1b2c3d.tmp.bak", true, true, true},
  };
  for (const auto& f : faelle) {
    test::schreiben(ordner / f.name, "x");
    if (f.alt) fs::last_write_time(ordner / f.name, alt);
  }
  ASSERT_TRUE(speicher::schreiben(ordner / "config.json", "{}"));
  for (const auto& f : faelle) EXPECT_EQ(fs::exists(ordner / f.name), f.bleibt_beim_schreiben) << f.name;
  EXPECT_EQ(speicher::verwaiste_entfernen(ordner), 2);
  for (const auto& f : faelle)
    EXPECT_EQ(fs::exists(ordner / f.name), f.bleibt_beim_start && f.bleibt_beim_schreiben) << f.name;
  EXPECT_EQ(test::lesen(ordner / "config.json"), "{}");
}

TEST(Speicher, WiederholungMitPause) {
  int versuche = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(speicher::mit_wiederholung(3, [&] { return ++versuche < 0; }));
  EXPECT_EQ(versuche, 3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 110ms);  // 0.04 + 0.08 s
  versuche = 0;
  EXPECT_TRUE(speicher::mit_wiederholung(6, [&] { return ++versuche == 2; }));
  EXPECT_EQ(versuche, 2);
}

// Sizes on both sides of the two-thread threshold, odd ones so that the halves differ; the
// spare room after the content is there for parsers that read ahead.
TEST(Speicher, LesenGanzMitSpielraum) {
  const fs::path ordner = test::neuer_ordner("lesen");
  for (const std::size_t groesse : {std::size_t{0}, std::size_t{1}, std::size_t{70001}, std::size_t{(9 << 20) + 3}}) {
    SCOPED_TRACE(groesse);
    std::string inhalt(groesse, '\0');
    for (std::size_t i = 0; i < groesse; ++i) inhalt[i] = static_cast<char>((i * 7919) >> 5);
    const fs::path datei = ordner / fmt::format("d{}", groesse);
    test::schreiben(datei, inhalt);
    const auto gelesen = speicher::lesen_mit_fehler(datei, 64);
    ASSERT_TRUE(gelesen);
    EXPECT_TRUE(*gelesen == inhalt);
    EXPECT_GE(gelesen->capacity() - gelesen->size(), 64u);
  }
  // A folder opens but can't be read; a file of /proc reports no size but has content.
  EXPECT_EQ(speicher::lesen_mit_fehler(ordner).error(), EISDIR);
  const auto status = speicher::lesen_mit_fehler("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_EQ(speicher::lesen_mit_fehler(ordner / "fehlt").error(), ENOENT);
}

TEST(Faeden, NamenLebendeUndBegrenztesWarten) {
  std::atomic<bool> gestartet{false};
  faeden::Faden f("quarn-test-mit-langem-namen", [&](std::stop_token st) {
    gestartet = true;
    while (faeden::warten(st, 10s)) {
    }
  });
  while (!gestartet) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(faeden::lebt("quarn-test-mit"));
  EXPECT_FALSE(f.beitreten(50ms));
  f.anhalten();
  EXPECT_TRUE(f.beitreten(2s));
  EXPECT_FALSE(faeden::lebt("quarn-test"));

  // A thread that throws ends cleanly, says what it threw, and is no longer alive.
  testing::internal::CaptureStderr();
  faeden::Faden wirft("quarn-wirft", [](std::stop_token) { throw std::runtime_error("boom"); });
  EXPECT_TRUE(wirft.beitreten(30s));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Faden quarn-wirft: std::runtime_error: boom"),
            std::string::npos);
  EXPECT_TRUE(faeden::lebende().empty());
}

TEST(Faeden, NachrangigGiltNurFuerDenEigenenFaden) {
  // A look-up that yields to the UI leaves the UI thread's priority as it was.
  errno = 0;
  const int vorher = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  ASSERT_EQ(errno, 0);
  std::atomic<int> drinnen{-100};
  faeden::Faden f("quarn-test-nachrang", [&](std::stop_token) {
    faeden::nachrangig();
    drinnen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  });
  ASSERT_TRUE(f.beitreten(30s));
  EXPECT_GE(drinnen.load(), std::max(vorher, 10));
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), vorher);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), vorher);
}

TEST(Faeden, NebeneinanderBeideHaelftenUndIhreFehler) {
  std::vector<int> werte(2, 0);
  faeden::nebeneinander("quarn-haelfte", [&] { werte[0] = 1; }, [&] {
    EXPECT_EQ(faeden::eigener_name(), "quarn-haelfte");
    werte[1] = 2;
  });
  EXPECT_EQ(werte, (std::vector<int>{1, 2}));
  EXPECT_FALSE(faeden::lebt("quarn-haelfte"));
  // Either half's exception reaches the caller once both have ended.
  std::atomic<bool> zweite_fertig{false};
  EXPECT_THROW(faeden::nebeneinander(
                   "quarn-haelfte", [] { throw std::runtime_error("erste"); },
                   [&] {
                     std::this_thread::sleep_for(50ms);
                     zweite_fertig = true;
                   }),
               std::runtime_error);
  EXPECT_TRUE(zweite_fertig);
  EXPECT_THROW(faeden::nebeneinander("quarn-haelfte", [] {}, [] { throw std::logic_error("zweite"); }),
               std::logic_error);
}

TEST(Faeden, InZweiHaelftenJedeAufgabeEinmal) {
  // Every task once, the odd ones on the helper; a single task stays on the caller.
  for (const std::size_t n : {0u, 1u, 2u, 5u}) {
    std::vector<std::string> wo(n);
    std::vector<std::function<void()>> aufgaben;
    for (std::size_t i = 0; i < n; ++i) aufgaben.emplace_back([&wo, i] { wo[i] += faeden::eigener_name() + ";"; });
    faeden::in_zwei_haelften("quarn-haelfte", aufgaben);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string erwartet = n >= 2 && i % 2 == 1 ? "quarn-haelfte;" : faeden::eigener_name() + ";";
      EXPECT_EQ(wo[i], erwartet) << n << " " << i;
    }
  }
  EXPECT_THROW(faeden::in_zwei_haelften("quarn-haelfte", {[] {}, [] { throw std::logic_error("zweite"); }}),
               std::logic_error);
}

}  // namespace
}  // namespace qv
