#pragma once
// A program run in the background with its output (both streams) collected, so
// that a test can wait for a line, send a signal and then collect the end. The
// waits are bounds for a hung program, never the expected pace.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/testumgebung.hpp"

namespace qv::test {

class Hintergrundlauf {
 public:
  explicit Hintergrundlauf(const std::vector<std::string>& argumente);
  // Kills a program still running.
  ~Hintergrundlauf();
  Hintergrundlauf(const Hintergrundlauf&) = delete;
  Hintergrundlauf& operator=(const Hintergrundlauf&) = delete;

  // Collects output until text appears in it (true) or the program ended or frist passed (false).
  bool warten_auf(const std::string& text, std::chrono::milliseconds frist = std::chrono::seconds(60));
  void signal(int nummer);
  // Collects the rest and waits for the end (killed after frist): exit code (128 + signal) and all output.
  Lauf ende(std::chrono::milliseconds frist = std::chrono::seconds(60));
  const std::string& ausgabe() const { return ausgabe_; }

 private:
  // Reads what is there, waiting up to bis; false at the end of the output.
  bool lesen(std::chrono::milliseconds bis);
  pid_t pid_ = -1;
  int rohr_ = -1;
  std::string ausgabe_;
};

}  // namespace qv::test
