// Writers killed at random moments: a sync of a large run archive (the developer
// command, a process of its own) and a writer of own builds. After every kill the
// store is whole and holds everything that was already in it; the temporary files the
// killed writers left go with the next successful write once they are stale.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "evaluation/eigene_builds.hpp"
#include "foundation/json_io.hpp"
#include "foundation/speicher.hpp"
#include "game/history_archive.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace ha = history_archive;
namespace eb = eigene_builds;
using json_io::Json;
using namespace std::chrono_literals;

constexpr int TOETUNGEN = 40;

unsigned saat() {
  const unsigned s = std::random_device{}();
  std::cout << "Zufallssaat " << s << std::endl;
  return s;
}

pid_t starten(const std::function<void()>& kind) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    kind();
    std::_Exit(0);
  }
  return pid;
}

void toeten(pid_t pid, std::chrono::microseconds nach) {
  std::this_thread::sleep_for(nach);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The temporary files left by killed writers, made a minute older than they are.
int altern_lassen(const fs::path& ordner) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(ordner))
    if (speicher::ist_temporaer(e.path().filename().string())) {
      fs::last_write_time(e.path(), fs::file_time_type::clock::now() - 2min);
      ++n;
    }
  return n;
}

std::set<std::string> archivierte_ids() {
  std::set<std::string> ids;
  for (const auto& l : ha::als_liste(*ha::archivstand())) ids.insert(l["_id"].get<std::string>());
  return ids;
}

void spielstand_mit_laeufen(int erster_tag) {
  test::SynthSpielstand s;
  for (int i = 0; i < 10; ++i)
    s.lauf(test::SynthLauf::mit(i % 11, i % 3, erster_tag + i, "2026-08-01").item(1, "obj_a").item(2, "obj_b"));
  test::spielstand_ablegen(s);
}

TEST(Absturzsicherheit, GetoeteteArchivsicherungVerliertNichts) {
  // A large archive to start from, so that a kill can land in the middle of writing it.
  Json laeufe = Json::array();
  for (int i = 0; i < 3000; ++i) {
    Json l = {{"quelle", "match1"}, {"datum", "2026-07-01"}, {"tag", i}, {"turm", Json::array({{{"slug", "a"}}})},
              {"fuell", std::string(1500, 'x')}};
    l["_id"] = ha::fingerabdruck(l);
    laeufe.push_back(std::move(l));
  }
  ha::speichere_archiv({{"version", 1}, {"durchgaenge", laeufe}});
  const fs::path ordner = ha::archivpfad().parent_path();

  std::mt19937 zufall(saat());
  std::set<std::string> bisher = archivierte_ids();
  const auto programm = test::programm("quarn-dev");
  for (int runde = 0; runde < TOETUNGEN; ++runde) {
    SCOPED_TRACE(runde);
    spielstand_mit_laeufen(10 * runde);  // ten runs the archive doesn't hold yet
    const pid_t pid = starten([&] {
      const int leer = ::open("/dev/null", O_WRONLY);
      ::dup2(leer, 1);
      ::dup2(leer, 2);
      ::execl(programm.c_str(), programm.c_str(), "history_archive", static_cast<char*>(nullptr));
    });
    toeten(pid, std::chrono::microseconds(std::uniform_int_distribution<int>(0, 250'000)(zufall)));
    const std::set<std::string> jetzt = archivierte_ids();
    EXPECT_TRUE(std::includes(jetzt.begin(), jetzt.end(), bisher.begin(), bisher.end()));
    bisher = jetzt;
    for (const auto& e : fs::directory_iterator(ordner))
      ASSERT_FALSE(e.path().filename().string().starts_with("verlauf.defekt-")) << e.path();
  }
  EXPECT_GE(bisher.size(), 3000u);

  altern_lassen(ordner);
  const auto b = ha::sichere(false);
  EXPECT_EQ(b.fehler, std::nullopt);
  // The archive's own leftovers are gone; a kill during the program's start-up may leave
  // another store's, which that store's next write or the next start removes.
  EXPECT_EQ(test::temporaere_dateien(ordner, ha::archivpfad().filename().string()), 0);
  EXPECT_EQ(archivierte_ids().size(), static_cast<std::size_t>(b.gesamt));
}

TEST(Absturzsicherheit, GetoeteterSchreiberEigenerBuildsVerliertNichts) {
  const fs::path ordner = test::neuer_ordner("eigene");
  // The child reports each build it has written; every reported one must survive the kill.
  std::mt19937 zufall(saat());
  int bestaetigt = 0;
  for (int runde = 0; runde < TOETUNGEN; ++runde) {
    SCOPED_TRACE(runde);
    int rohr[2];
    ASSERT_EQ(::pipe(rohr), 0);
    const pid_t pid = starten([&] {
      ::close(rohr[0]);
      for (int i = 0;; ++i) {
        const std::string slug = "eigen-" + std::to_string(runde) + "-" + std::to_string(i);
        eb::bearbeiten(
            [&](Json& d) {
              d["builds"].push_back({{"slug", slug}, {"name", slug}, {"items", {"a"}}, {"core", {"a"}},
                                     {"flex", Json::array()}, {"notiz", std::string(2000, 'n')}});
              return true;
            },
            true, ordner);
        const char punkt = '.';
        if (::write(rohr[1], &punkt, 1) != 1) break;
      }
    });
    ::close(rohr[1]);
    toeten(pid, std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60'000)(zufall)));
    char puffer[4096];
    for (ssize_t n; (n = ::read(rohr[0], puffer, sizeof puffer)) > 0;) bestaetigt += static_cast<int>(n);
    ::close(rohr[0]);
    const auto bestand = eb::alle_mit_grund(ordner);
    ASSERT_EQ(bestand.fehler, std::nullopt);
    EXPECT_GE(static_cast<int>(bestand.builds.size()), bestaetigt);
  }
  altern_lassen(ordner);
  eb::bearbeiten([](Json&) { return true; }, true, ordner);
  EXPECT_EQ(test::temporaere_dateien(ordner), 0);
}

}  // namespace
}  // namespace qv
