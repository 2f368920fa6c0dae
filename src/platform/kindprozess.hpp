#pragma once
// The one way this program starts other programs: an argument vector, never a
// shell string. Two forms:
//  - ausfuehren: runs a program to its end in a process group of its own, feeds
//    its input, drains its output and error pipes while it runs (a full pipe can
//    never stall it), and kills the whole group when the time limit passes or the
//    stop token fires. Whatever the program left running in its group ends with it.
//  - loslassen: starts a program in a session of its own that outlives this
//    process (a browser, a file manager, Steam) and waits only briefly, so that a
//    program that fails at once (not found, refused) is reported as a failure.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace qv::platform {

struct Kindauftrag {
  std::vector<std::string> argumente;  // argumente[0] is looked up in PATH when it has no '/'
  std::string eingabe{};               // written to the program's standard input, then closed
  std::chrono::milliseconds frist{60'000};  // zero or less: no limit
  std::optional<std::filesystem::path> arbeitsordner{};
  // Added to (or replacing in) this process's environment.
  std::vector<std::pair<std::string, std::string>> umgebung{};
  std::stop_token stopp{};
};

struct Kindergebnis {
  int code = -1;        // exit code; -1 when ended by a signal
  int signal = 0;       // the signal that ended it, 0 otherwise
  bool zeit_um = false; // ended by the time limit
  bool gestoppt = false;  // ended by the stop token
  std::string ausgabe{};
  std::string fehlerausgabe{};
  bool ok() const { return code == 0; }
};

// The failure text when the program could not be started at all.
std::expected<Kindergebnis, std::string> ausfuehren(const Kindauftrag& auftrag);

// Starts the program detached and waits up to fruehes_ende for it to end. Ended
// within that time with a code other than 0, or not startable: the failure text.
// Still running, or ended with 0: success.
// arbeitsordner: the program's working folder (else this process's).
std::expected<void, std::string> loslassen(const std::vector<std::string>& argumente,
                                           std::chrono::milliseconds fruehes_ende = std::chrono::milliseconds(500),
                                           const std::optional<std::filesystem::path>& arbeitsordner = std::nullopt);

}  // namespace qv::platform
