/*
 * Reads a child's output through one pipe, on the caller's thread and only while a method waits.
 * Both waiting methods go through lesen, which gathers the text and closes the pipe at its end.
 */
#include "support/hintergrundlauf.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace qv::test {

Hintergrundlauf::Hintergrundlauf(const std::vector<std::string>& argumente) {
  const auto gestartet = starten(argumente);
  pid_ = gestartet.pid;
  rohr_ = gestartet.ausgabe;
}

Hintergrundlauf::~Hintergrundlauf() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (rohr_ >= 0) ::close(rohr_);
}

bool Hintergrundlauf::lesen(std::chrono::milliseconds bis) {
  if (rohr_ < 0) return false;
  pollfd p{rohr_, POLLIN, 0};
  // Nothing arrived in time, which is not the end of the output: the caller checks its own
  // deadline and may try again.
  if (::poll(&p, 1, static_cast<int>(bis.count())) <= 0) return true;
  char puffer[4096];
  const ssize_t n = ::read(rohr_, puffer, sizeof puffer);
  if (n <= 0) {
    ::close(rohr_);
    rohr_ = -1;
    return false;
  }
  ausgabe_.append(puffer, static_cast<std::size_t>(n));
  return true;
}

bool Hintergrundlauf::warten_auf(const std::string& text, std::chrono::milliseconds frist) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  // Searches all output so far, so text that came before the call counts at once.
  while (ausgabe_.find(text) == std::string::npos) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0 || !lesen(std::min(rest, std::chrono::milliseconds(200)))) return false;
  }
  return true;
}

void Hintergrundlauf::signal(int nummer) {
  if (pid_ > 0) ::kill(pid_, nummer);
}

Lauf Hintergrundlauf::ende(std::chrono::milliseconds frist) {
  const auto bis = std::chrono::steady_clock::now() + frist;
  while (rohr_ >= 0 && std::chrono::steady_clock::now() < bis) lesen(std::chrono::milliseconds(200));
  Lauf lauf;
  if (pid_ > 0) {
    // A pipe still open here means that the deadline passed first. The kill then shows as 128 + 9
    // = 137.
    if (rohr_ >= 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    lauf.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  lauf.ausgabe = ausgabe_;
  return lauf;
}

}  // namespace qv::test
