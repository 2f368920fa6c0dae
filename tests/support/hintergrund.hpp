#pragma once
// Programs in the background for process tests: a copy of a program under
// another name (the game's executable name, say), run until killed.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// A game executable name of this test process alone: a main window built with it
// never takes the game process of a test running beside it for its game.
std::string eigener_spielname();

// A copy of quelle named name in a fresh folder below the test's root.
std::filesystem::path programmkopie(const std::filesystem::path& quelle, const std::string& name);

class Hintergrundprozess {
 public:
  // Runs programm with the arguments; argv0 replaces the first word of its command line.
  explicit Hintergrundprozess(const std::filesystem::path& programm, std::vector<std::string> argumente = {"600"},
                              std::optional<std::string> argv0 = std::nullopt);
  ~Hintergrundprozess();
  Hintergrundprozess(const Hintergrundprozess&) = delete;
  Hintergrundprozess& operator=(const Hintergrundprozess&) = delete;
  pid_t pid() const { return pid_; }
  // kill -9 and reap.
  void beenden();

 private:
  pid_t pid_ = -1;
};

}  // namespace qv::test
