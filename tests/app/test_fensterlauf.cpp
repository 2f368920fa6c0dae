// The window checks' look for threads left behind: a registered thread shows by
// its full name, one started past the registry by the name the kernel keeps, and
// neither once it has ended.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/fensterlauf.hpp"
#include "foundation/faeden.hpp"

namespace fl = qv::app::fensterlauf;
using namespace std::chrono_literals;

namespace {

bool enthaelt(const std::vector<std::string>& liste, const std::string& text) {
  return std::find(liste.begin(), liste.end(), text) != liste.end();
}

}  // namespace

TEST(Fensterlauf, UebrigeFaedenAusRegisterUndProzess) {
  qv::faeden::Faden registriert("quarn-probefaden-lang", [](std::stop_token t) {
    while (!t.stop_requested()) std::this_thread::sleep_for(5ms);
  });
  std::atomic<bool> halt{false}, benannt{false};
  // A thread of ours that nothing joins or ends: only the process's own list knows it.
  std::thread vorbei([&] {
    pthread_setname_np(pthread_self(), "quarn-vorbei");
    benannt = true;
    while (!halt) std::this_thread::sleep_for(5ms);
  });
  while (!benannt) std::this_thread::sleep_for(1ms);

  const auto uebrig = fl::uebrige_faeden("quarn-");
  EXPECT_TRUE(enthaelt(uebrig, "quarn-probefaden-lang")) << testing::PrintToString(uebrig);
  EXPECT_TRUE(enthaelt(uebrig, "quarn-vorbei (nicht im Register)")) << testing::PrintToString(uebrig);
  // The registered one is not listed a second time under its cut kernel name.
  EXPECT_EQ(std::count_if(uebrig.begin(), uebrig.end(), [](const std::string& n) { return n.starts_with("quarn-probefad"); }), 1);
  bool gesehen = false;
  for (const auto& f : fl::prozessfaeden()) gesehen |= f.name == "quarn-vorbei";
  EXPECT_TRUE(gesehen);

  registriert.anhalten();
  ASSERT_TRUE(registriert.beitreten(10s));
  halt = true;
  vorbei.join();
  // Both ended: the wait ends at once, well within its bound.
  EXPECT_TRUE(fl::uebrige_faeden("quarn-", 10s).empty());
}
