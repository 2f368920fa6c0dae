// Only one main window per user: a second start brings the first one forward
// and ends; once the first is killed outright, a new start takes over.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/fenster.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"

extern char** environ;

namespace qv {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t starten(const std::vector<std::string>& argumente) {
  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int warten(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string startprotokoll() {
  return test::lesen(fs::path(std::getenv("LOCALAPPDATA")) / "QuarnVidezar" / "protokoll" / "start.log");
}

TEST(Einzelinstanz, ZweiterStartHoltDasFensterNachVornNachKill9GehtEsWeiter) {
  test::EigeneAnzeige anzeige;
  const std::string programm = test::programm("QuarnVidezar").string();
  const pid_t erster = starten({programm, "--sekunden", "120"});
  ASSERT_GT(erster, 0);
  std::optional<platform::FensterId> fenster;
  const auto ende = std::chrono::steady_clock::now() + 30s;
  while (!(fenster = platform::fenster_finden("Quarn Videzar", "tk")) && std::chrono::steady_clock::now() < ende)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fenster) << startprotokoll();

  EXPECT_EQ(warten(starten({programm, "--sekunden", "1"})), 0);
  EXPECT_NE(startprotokoll().find("Quarn Videzar läuft bereits – das Fenster wurde nach vorn geholt."),
            std::string::npos)
      << startprotokoll();

  ::kill(erster, SIGKILL);
  warten(erster);
  const auto laenge = startprotokoll().size();
  EXPECT_EQ(warten(starten({programm, "--sekunden", "0.5"})), 0);
  EXPECT_EQ(startprotokoll().find("läuft bereits", laenge), std::string::npos) << startprotokoll();
}

}  // namespace
}  // namespace qv
