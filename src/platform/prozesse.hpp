#pragma once
// Processes from /proc: which run under an executable name, whether one still
// runs, and a handle to wait for one to end together with a cancel signal.
//
// A process's image is its executable (/proc/<pid>/exe); a Windows program run
// through Wine shows the loader there, so the first word of its command line
// (argv[0], a Windows path for such a program) counts as well. Names compare
// without regard to case, as Windows compares file names.
//
// The wait handle is a pidfd: it keeps naming the process it was opened for,
// so a process id reused after the end can't fool a waiter.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

struct Prozessfund {
  long pid = 0;
  std::string pfad;  // image path (or argv[0] when only that matched)
};

// Processes whose image file name equals name ignoring case, in /proc order. A
// process that can't be inspected (gone, another user's) is skipped.
std::vector<Prozessfund> prozesse_finden(std::string_view name);

// Whether the process's image (or argv[0]) has that file name, ignoring case.
bool prozess_heisst(long pid, std::string_view name);

// The image path of a process; nothing when it can't be read.
std::optional<std::string> prozess_abbild(long pid);

// The last part of a path, separated by '/' or '\'.
std::string_view dateiname_von(std::string_view pfad);

// A manual-reset event: once ausloesen() is called it stays signalled until
// zuruecksetzen(). Wakes every waiter of warten_auf.
class Abbruchsignal {
 public:
  Abbruchsignal();
  ~Abbruchsignal();
  Abbruchsignal(const Abbruchsignal&) = delete;
  Abbruchsignal& operator=(const Abbruchsignal&) = delete;
  void ausloesen();
  void zuruecksetzen();
  bool ausgeloest() const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

class Prozesshandle {
 public:
  // Opens the process for waiting; the system error number when it can't be opened.
  static std::expected<Prozesshandle, int> oeffnen(long pid);
  Prozesshandle() = default;
  ~Prozesshandle();
  Prozesshandle(Prozesshandle&& o) noexcept;
  Prozesshandle& operator=(Prozesshandle&& o) noexcept;
  Prozesshandle(const Prozesshandle&) = delete;
  Prozesshandle& operator=(const Prozesshandle&) = delete;

  bool gueltig() const { return fd_ >= 0; }
  long pid() const { return pid_; }
  // The process has ended (a zombie counts as ended).
  bool beendet() const;
  void schliessen();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  long pid_ = 0;
};

// Whether the process exists and has not ended.
bool prozess_laeuft(long pid);

enum class Wachgrund { beendet, abgebrochen, fehler };
// Blocks without time limit until the process ends or the signal is raised.
Wachgrund warten_auf(const Prozesshandle& prozess, const Abbruchsignal& abbruch);
// Waits until the process has ended, at most hoechstens_s. True when it ended, when
// it cannot be watched (gone already, not ours) or for pid <= 0; false when it still runs.
bool warten_auf_ende(long pid, double hoechstens_s);

}  // namespace qv::platform
