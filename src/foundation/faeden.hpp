#pragma once
// Named background threads. The process-wide registry keeps the full names
// ("quarn-savewatch"; Linux cuts its own thread names at 15 characters), answers
// which are still alive, and lets the shutdown join each one with a bound.
// Every thread here is a daemon in the sense of the program: it never keeps the
// process alive (the entries end with _Exit when one could not be joined).
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace qv::faeden {

class Faden {
 public:
  Faden() = default;
  // Starts fn on a new thread named name; fn gets the thread's stop token.
  Faden(std::string name, std::function<void(std::stop_token)> fn);
  Faden(Faden&&) noexcept;
  Faden& operator=(Faden&&) noexcept;
  Faden(const Faden&) = delete;
  Faden& operator=(const Faden&) = delete;
  // Asks the thread to stop and lets it go without waiting (joined when already done).
  ~Faden();

  void anhalten();                                // request stop; wakes warten()
  bool beitreten(std::chrono::milliseconds bis);  // true when it ended within the bound
  void beitreten();                               // waits for the end, however long it takes
  bool laeuft() const;
  bool gestartet() const { return static_cast<bool>(zustand_); }
  const std::string& name() const;
  std::stop_token token() const;

  struct Zustand;

 private:
  void loslassen();
  std::shared_ptr<Zustand> zustand_;
};

// Runs zweites on a registered thread named name while erstes runs on the calling
// thread, and returns when both are done (for work split in two halves). An exception
// of either is thrown here once both have ended.
void nebeneinander(const std::string& name, const std::function<void()>& erstes, std::function<void()> zweites);

// Runs every task, the odd-numbered ones on a registered thread named name while
// the calling thread runs the others (nothing started for fewer than two tasks), and
// returns when all are done. An exception of either half is thrown here once both
// have ended.
void in_zwei_haelften(const std::string& name, const std::vector<std::function<void()>>& aufgaben);

// Starts fn as a new thread in the list, after joining and dropping the finished
// ones (a list that a view keeps for its jobs and ends with alle_beenden).
void dazu(std::vector<Faden>& faeden, std::string name, std::function<void(std::stop_token)> fn);

// Asks every thread to stop, then joins each within one shared bound; true when all
// ended. One that did not is named on stderr and stays registered (detached when its
// Faden goes), so the entries end the process without running the static destructors.
bool alle_beenden(std::vector<Faden>& faeden, std::chrono::milliseconds bis);
// The bound a window or view waits for its threads when it goes: long enough for a
// loader between two of its steps, short enough that closing never seems to hang.
inline constexpr std::chrono::milliseconds ENDFRIST{10000};

// The calling thread yields when the UI thread or the display server want its core: for
// a view's look-ups started when the view is shown (process scans, file facts), which
// would otherwise stretch the view switch they run beside. Their results come as soon
// as there is a free core; nothing of the program waits for them.
void nachrangig();

// Waits dauer or until a stop is requested on the token; false when stopped.
bool warten(const std::stop_token& token, std::chrono::milliseconds dauer);

// Full names of the registered threads that still run, in start order.
std::vector<std::string> lebende();
// Whether a registered thread whose name starts with praefix still runs.
bool lebt(const std::string& praefix);

// Name of the calling thread as registered ("" for threads not started here).
std::string eigener_name();
// The stop token of the calling registered thread; one that never stops on other
// threads. Work deep inside a thread (a network request) ends early with it.
std::stop_token eigener_halt();

}  // namespace qv::faeden
