/*
 * Starts copied programs as child processes and makes sure they end with the object that holds
 * them. The process id keeps names apart between test processes running side by side.
 */
#include "support/hintergrund.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/testumgebung.hpp"

namespace qv::test {
namespace fs = std::filesystem;

std::string eigener_spielname() { return "quarnRovaz-" + std::to_string(::getpid()) + ".exe"; }

fs::path programmkopie(const fs::path& quelle, const std::string& name) {
  const fs::path ziel = neuer_ordner("programm") / name;
  fs::copy_file(quelle, ziel);
  fs::permissions(ziel, fs::perms::owner_all);
  return ziel;
}

Hintergrundprozess::Hintergrundprozess(const fs::path& programm, std::vector<std::string> argumente,
                                       std::optional<std::string> argv0) {
  std::vector<std::string> woerter{argv0.value_or(programm.string())};
  woerter.insert(woerter.end(), argumente.begin(), argumente.end());
  // These pointers reach into woerter, which must not change before execv. The program run is
  // still programm, whatever argv0 says.
  std::vector<char*> argv;
  for (auto& w : woerter) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execv(programm.c_str(), argv.data());
    ::_exit(127);
  }
}

Hintergrundprozess::~Hintergrundprozess() { beenden(); }

void Hintergrundprozess::beenden() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Keeps a second call, such as the destructor's, from killing a stranger that got the same id.
  pid_ = -1;
}

}  // namespace qv::test
