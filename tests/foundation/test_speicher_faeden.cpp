// The atomic store writer and the named-thread registry.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/faeden.hpp"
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
  const auto ergebnis = speicher::schreiben(ziel, std::string(100000, 'x'), speicher::GETEILTER_SPEICHER);
  const bool alt_heil = test::lesen(ziel) == "bleibt";
  const bool allein = std::distance(fs::directory_iterator(ziel.parent_path()), fs::directory_iterator()) == 1;
  std::_Exit(!ergebnis && alt_heil && allein ? 0 : 1);
}

TEST(Speicher, FehlschlagMittendrinLaesstDieAlteDateiHeil) {
  const fs::path ziel = test::neuer_ordner("kaputt") / "daten.json";
  test::schreiben(ziel, "bleibt");
  EXPECT_EXIT(halb_geschriebene_datei_pruefen(ziel), ::testing::ExitedWithCode(0), "");
  // A folder that doesn't exist: nothing written, error reported.
  EXPECT_FALSE(speicher::schreiben(ziel.parent_path() / "fehlt" / "x.json", "neu"));
  EXPECT_EQ(test::lesen(ziel), "bleibt");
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

}  // namespace
}  // namespace qv
