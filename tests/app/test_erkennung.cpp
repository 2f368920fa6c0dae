// The recognition object without a game: the interval's bounds, one worker per
// start, and a worker left over from an earlier start that shows nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "app/erkennung.hpp"
#include "foundation/faeden.hpp"
#include "support/testumgebung.hpp"
#include "support/warten.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;

// An overlay window that records which threads showed something in it.
struct Aufzeichnung : videzar::Anzeige {
  mutable std::mutex mutex;
  std::multiset<std::thread::id> von;
  void merken() {
    std::lock_guard s(mutex);
    von.insert(std::this_thread::get_id());
  }
  bool gesehen(std::thread::id id) const {
    std::lock_guard s(mutex);
    return von.contains(id);
  }
  std::size_t anzahl() const {
    std::lock_guard s(mutex);
    return von.size();
  }
  void show_results(std::vector<ergebniszeilen::Ergebniszeile>) override { merken(); }
  void show_rovaz(turmstreifen::Turminfo) override { merken(); }
  void set_status(std::string, std::string) override { merken(); }
  std::optional<std::string> current_build() const override { return std::nullopt; }
  bool closed() const override { return false; }
};

// No game window ever; the first search may be held back until released.
struct Keinspiel {
  std::mutex mutex;
  std::condition_variable cv;
  bool festhalten = false;
  bool drin = false;
  std::thread::id erster;

  videzar::Dienste dienste() {
    videzar::Dienste d;
    static auto engine = std::make_shared<scoring::BuildAdvisor>(test::quellbaum() / "data", false);
    d.advisor = engine;
    d.mitschnitt_gewuenscht = [] { return false; };
    d.fenster_finden = [this]() -> std::optional<capture::GameWindow> {
      std::unique_lock s(mutex);
      if (festhalten) {
        erster = std::this_thread::get_id();
        drin = true;
        cv.notify_all();
        cv.wait(s, [this] { return !festhalten; });
      }
      return std::nullopt;
    };
    return d;
  }
  void loslassen() {
    std::lock_guard s(mutex);
    festhalten = false;
    cv.notify_all();
  }
};

long lebende_worker() {
  const auto namen = faeden::lebende();
  return std::ranges::count(namen, std::string("quarn-worker"));
}

TEST(Erkennung, TaktWirdAufSeineGrenzenGehalten) {
  Keinspiel spiel;
  app::Erkennung e(spiel.dienste(), {}, 0.7);
  struct Fall {
    double gegeben, erwartet;
  };
  for (const auto& f : {Fall{0.1, 0.2}, Fall{9, 5.0}, Fall{0.7, 0.7}, Fall{0.2, 0.2}, Fall{-3, 0.2}}) {
    EXPECT_DOUBLE_EQ(e.takt_setzen(f.gegeben), f.erwartet) << f.gegeben;
    EXPECT_DOUBLE_EQ(e.takt(), f.erwartet) << f.gegeben;
  }
  // The interval given at construction is held the same way.
  EXPECT_DOUBLE_EQ(app::Erkennung(spiel.dienste(), {}, 60).takt(), 5.0);
  // Builds looked up in the engine's list.
  const auto namen = e.build_namen();
  ASSERT_FALSE(namen.empty());
  const auto slug = e.build_slug(namen.front());
  ASSERT_TRUE(slug);
  EXPECT_EQ(e.build_name(*slug), namen.front());
  EXPECT_EQ(e.build_slug(""), std::nullopt);
  EXPECT_EQ(e.build_name("gibt-es-nicht"), std::nullopt);
}

TEST(Erkennung, ZweiStartsEinWorkerUndBerichteGehenAnDieSteuerung) {
  Keinspiel spiel;
  std::atomic<int> berichte = 0;
  app::Erkennung e(spiel.dienste(), {.takt_gemeldet = [&](const videzar::Taktbericht& b) {
                                       if (b.zustand == "kein_spiel") ++berichte;
                                     }},
                   0.2);
  auto a = std::make_shared<Aufzeichnung>(), b = std::make_shared<Aufzeichnung>();
  e.starten(a);
  e.starten(b);
  EXPECT_EQ(lebende_worker(), 1);
  ASSERT_TRUE(test::warte_bis([&] { return berichte > 0 && b->anzahl() > 0; }));
  EXPECT_EQ(lebende_worker(), 1);
  e.stoppen();
  EXPECT_EQ(lebende_worker(), 0);
  EXPECT_FALSE(e.laeuft());
}

TEST(Erkennung, SpaeterWorkerZeigtNieImNeuerenFenster) {
  Keinspiel spiel;
  spiel.festhalten = true;
  app::Erkennung e(spiel.dienste(), {}, 0.2);
  auto alt = std::make_shared<Aufzeichnung>(), neu = std::make_shared<Aufzeichnung>();
  e.starten(alt);
  {
    std::unique_lock s(spiel.mutex);
    ASSERT_TRUE(spiel.cv.wait_for(s, 10s, [&] { return spiel.drin; }));
  }
  // The first worker hangs in its tick: the stop's wait runs out, and it lives on.
  e.stoppen(0.05);
  e.starten(neu);
  spiel.loslassen();
  ASSERT_TRUE(test::warte_bis([&] { return neu->anzahl() > 0; }));
  ASSERT_TRUE(test::warte_bis([&] { return lebende_worker() == 1; }));
  e.stoppen();
  EXPECT_EQ(alt->anzahl(), 0u);
  EXPECT_FALSE(neu->gesehen(spiel.erster));
}

}  // namespace
}  // namespace qv
