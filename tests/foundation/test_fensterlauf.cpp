// The window checks' steps and their ready conditions; a verdict over a step that threw or
// was left out is never passed; and their look for threads left behind: a registered thread is listed
// while it runs and no longer once it ended; the process's own list names every
// other thread as the kernel keeps it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "foundation/fensterlauf.hpp"
#include "foundation/faeden.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "tk/tk.hpp"

namespace fl = qv::fensterlauf;
using namespace std::chrono_literals;

TEST(Fensterlauf, UrteileNurUeberGesehenes) {
  qv::test::prozessanzeige(800, 600);
  ASSERT_TRUE(qv::tk::starten());
  std::ostringstream aus;
  qv::pruefrahmen::Pruefung p(qv::pruefrahmen::STATISTIK, aus);
  {
    fl::Fensterlauf lauf(p, "fensterlauf-probe");
    ASSERT_TRUE(lauf.abgeschirmt());
    // What each step would record; the defaults would all pass the checks below.
    std::vector<std::string> abgeschnitten;
    int gesehen = 0;
    lauf.starten({{"Sprachen",
                   {{"schritt_wirft", [] { throw std::runtime_error("invalid command name \"\""); }},
                    {.name = "schritt_ohne", .tun = [&] { ++gesehen; }, .hindernis = [] { return std::optional<std::string>("kein Durchgang"); }},
                    {"schritt_gut", [&] { ++gesehen; }}}},
                  {"Leer", {{"schritt_nie", [&] { ++gesehen; }}}, [] { return std::optional<std::string>("keine Daten"); }}},
                 [] { qv::tk::rufen({"destroy", "."}); });
    qv::tk::hauptschleife();
    EXPECT_EQ(gesehen, 1);
    EXPECT_FALSE(lauf.urteil({"schritt_wirft"}, abgeschnitten.empty(), "englisch, Durchgänge"));
    EXPECT_FALSE(lauf.urteil({"schritt_ohne"}, true, "Kartentitel"));
    EXPECT_FALSE(lauf.urteil({"schritt_nie"}, true, "leer"));
    EXPECT_FALSE(lauf.urteil({"Leer"}, true, "Szenario leer"));
    EXPECT_FALSE(lauf.urteil({"Sprachen"}, true, "ganzes Szenario"));
    EXPECT_TRUE(lauf.urteil({"schritt_gut"}, true, "gut"));
  }
  qv::tk::beenden();
  const std::string text = aus.str();
  for (const char* zeile : {"  FEHLER  Schritt schritt_wirft  -> ", "  SPRUNG  englisch, Durchgänge  -> Schritt schritt_wirft gescheitert\n",
                            "  SPRUNG  Kartentitel  -> kein Durchgang\n", "  SPRUNG  leer  -> keine Daten\n",
                            "  SPRUNG  Szenario leer  -> keine Daten\n", "  SPRUNG  ganzes Szenario  -> Schritt schritt_wirft gescheitert\n",
                            "  OK      gut\n"})
    EXPECT_NE(text.find(zeile), std::string::npos) << zeile << "\n" << text;
  EXPECT_EQ(p.fehlgeschlagen(), 1) << text;
  EXPECT_EQ(p.bestanden(), 1) << text;
}

TEST(Fensterlauf, UebrigeFaedenUndProzessfaeden) {
  // The thread names itself once it runs: wait for both threads to have started, or a
  // busy machine reads /proc before the kernel knows their names.
  std::atomic<bool> halt{false}, benannt{false}, laeuft{false};
  qv::faeden::Faden registriert("quarn-probefaden-lang", [&](std::stop_token t) {
    laeuft = true;
    while (!t.stop_requested()) std::this_thread::sleep_for(5ms);
  });
  std::thread fremd([&] {
    pthread_setname_np(pthread_self(), "probe-fremd");
    benannt = true;
    while (!halt) std::this_thread::sleep_for(5ms);
  });
  while (!benannt || !laeuft) std::this_thread::sleep_for(1ms);

  EXPECT_EQ(fl::uebrige_faeden("quarn-probe"), std::vector<std::string>{"quarn-probefaden-lang"});
  // The kernel keeps 15 characters of a name. A registered thread names itself once it
  // runs: on a busy machine that may come after this look, so it is waited for.
  std::vector<std::string> namen;
  EXPECT_TRUE(qv::test::warten_bis([&] {
    namen = fl::prozessfaeden_namen();
    return std::ranges::find(namen, "quarn-probefade") != namen.end();
  })) << testing::PrintToString(namen);
  EXPECT_NE(std::ranges::find(namen, "probe-fremd"), namen.end()) << testing::PrintToString(namen);

  // A worker that ends within the bound is waited for, not reported.
  std::thread ende([&] {
    std::this_thread::sleep_for(50ms);
    registriert.anhalten();
  });
  EXPECT_TRUE(fl::uebrige_faeden("quarn-probe", 10s).empty());
  ende.join();
  halt = true;
  fremd.join();
  const auto danach = fl::prozessfaeden_namen();
  EXPECT_EQ(std::ranges::find(danach, "probe-fremd"), danach.end());
}

// A step whose ready condition never comes fails, naming what it waited for and what it
// saw; neither it nor the rest of its scenario looks at the screen it did not reach, but
// the step that puts things back runs, and so does the next scenario.
TEST(Fensterlauf, SchrittOhneSeineBedingungScheitertUndLaesstSeinSzenarioAus) {
  qv::test::prozessanzeige(800, 600);
  ASSERT_TRUE(qv::tk::starten());
  std::ostringstream protokoll;
  qv::pruefrahmen::Pruefung p(qv::pruefrahmen::MODUL, protokoll);
  fl::Fensterlauf lauf(p, "fensterlauf-test", {.nur_dateien = std::vector<std::string>{}});
  ASSERT_TRUE(lauf.abgeschirmt());
  lauf.frist_setzen(50ms);
  std::vector<std::string> gelaufen;
  const auto schritt = [&](const char* name) { return [&gelaufen, name] { gelaufen.push_back(name); }; };
  lauf.starten({{"Leer", {{"vorher", schritt("vorher")},
                          {.name = "Foto leer",
                           .tun = schritt("Foto leer"),
                           .bereit = [] { return false; },
                           .worauf = "der Leerzustand",
                           .gesehen = [] { return std::string("Zustand laedt, 0 Eintraege"); }},
                          {"messen", schritt("messen")},
                          {.name = "zurueck", .tun = schritt("zurueck"), .immer = true}}},
                {"Danach", {{"weiter", schritt("weiter"), [] { return true; }}}}},
               [] { qv::tk::rufen({"destroy", "."}); });
  qv::tk::hauptschleife();
  qv::tk::beenden();
  EXPECT_EQ(gelaufen, (std::vector<std::string>{"vorher", "zurueck", "weiter"}));
  EXPECT_EQ(p.fehler(), std::vector<std::string>{"Schritt Foto leer: der Leerzustand"});
  // The line says what the condition saw last, so that a failure far away explains itself.
  EXPECT_NE(protokoll.str().find("nicht gelaufen: Foto leer, messen; zuletzt gesehen: Zustand laedt, 0 Eintraege"),
            std::string::npos)
      << protokoll.str();
  EXPECT_EQ(lauf.abgebrochen(), (std::map<std::string, std::string>{{"Leer", "Foto leer"}}));
}
