/*
 * Runs functions on named threads whose state is shared between the owning Faden and the thread
 * itself. The constructor enters the state in a process-wide register and starts lauf, which runs
 * the function, catches what it throws and marks the state finished. Stopping is a request through
 * the stop token, which the function has to heed; joining with a bound waits for the finished
 * mark. lebende and lebt read the register, and the helpers for split work and for lists of
 * threads are built on Faden.
 */
#include "foundation/faeden.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

#include "foundation/helfer.hpp"

namespace qv::faeden {

// Owned jointly by the Faden and by lauf's parameter, so a detached thread still has valid state
// after its Faden is gone. The mutex guards fertig; the name is set before the thread starts and
// not changed afterwards.
struct Faden::Zustand {
  std::string name;
  std::stop_source stopp;
  std::mutex mutex;
  std::condition_variable_any fertig_cv;
  bool fertig = false;
  std::thread faden;
};

namespace {

// The registry lives for the whole process and is never destroyed, so a thread
// that still runs while the process ends never meets a destroyed registry.
struct Register {
  std::mutex mutex;
  // Weak pointers, so being registered does not prolong a state's life; expired entries are
  // dropped when the next thread is registered.
  std::list<std::weak_ptr<Faden::Zustand>> eintraege;
};
Register& register_() {
  static auto* r = new Register;
  return *r;
}

thread_local std::string t_name;
thread_local std::stop_token t_halt;

void lauf(std::shared_ptr<Faden::Zustand> z, std::function<void(std::stop_token)> fn) {
  t_name = z->name;
  t_halt = z->stopp.get_token();
  // Linux takes 15 characters plus the terminator and refuses a longer name outright, hence the
  // cut. The full name stays in the state.
  pthread_setname_np(pthread_self(), z->name.substr(0, 15).c_str());
  // An exception leaving a thread's function would end the whole process, so it is reported on
  // stderr and the thread counts as finished.
  try {
    fn(z->stopp.get_token());
  } catch (...) {
    std::fprintf(stderr, "Faden %s: %s\n", z->name.c_str(), helfer::ausnahme_text(std::current_exception()).c_str());
  }
  {
    std::lock_guard lock(z->mutex);
    z->fertig = true;
  }
  z->fertig_cv.notify_all();
}

}  // namespace

Faden::Faden(std::string name, std::function<void(std::stop_token)> fn) : zustand_(std::make_shared<Zustand>()) {
  zustand_->name = std::move(name);
  {
    auto& r = register_();
    std::lock_guard lock(r.mutex);
    r.eintraege.remove_if([](const auto& w) { return w.expired(); });
    r.eintraege.push_back(zustand_);
  }
  zustand_->faden = std::thread(lauf, zustand_, std::move(fn));
}

Faden::Faden(Faden&& o) noexcept = default;

Faden& Faden::operator=(Faden&& o) noexcept {
  // Without this test a self-assignment would let go of the very thread it is meant to keep.
  // Otherwise the thread held so far is asked to stop and released before the new one is taken
  // over.
  if (this != &o) {
    loslassen();
    zustand_ = std::move(o.zustand_);
  }
  return *this;
}

Faden::~Faden() { loslassen(); }

// A std::thread destroyed while still joinable terminates the process, so it is either joined or
// detached here. Joining a finished one is brief, since lauf sets the mark as nearly its last act.
void Faden::loslassen() {
  if (!zustand_) return;
  anhalten();
  if (!zustand_->faden.joinable()) return;
  bool fertig;
  {
    std::lock_guard lock(zustand_->mutex);
    fertig = zustand_->fertig;
  }
  // A finished thread is joined; one still running goes on alone and keeps its state alive.
  if (fertig) zustand_->faden.join();
  else zustand_->faden.detach();
}

void Faden::anhalten() {
  if (!zustand_) return;
  zustand_->stopp.request_stop();
}

// std::thread has no join with a time limit, so the wait is for the finished mark and the real
// join follows it. An empty Faden counts as ended; a thread that calls this on itself gets false,
// as it could not outwait itself.
bool Faden::beitreten(std::chrono::milliseconds bis) {
  if (!zustand_) return true;
  if (zustand_->faden.get_id() == std::this_thread::get_id()) return false;
  std::unique_lock lock(zustand_->mutex);
  if (!zustand_->fertig_cv.wait_for(lock, bis, [&] { return zustand_->fertig; })) return false;
  lock.unlock();
  if (zustand_->faden.joinable()) zustand_->faden.join();
  return true;
}

void Faden::beitreten() {
  if (!zustand_ || zustand_->faden.get_id() == std::this_thread::get_id()) return;
  if (zustand_->faden.joinable()) zustand_->faden.join();
}

bool Faden::laeuft() const {
  if (!zustand_) return false;
  std::lock_guard lock(zustand_->mutex);
  return !zustand_->fertig;
}

const std::string& Faden::name() const {
  static const std::string leer;
  return zustand_ ? zustand_->name : leer;
}

std::stop_token Faden::token() const { return zustand_ ? zustand_->stopp.get_token() : std::stop_token{}; }

// The second half's exception is caught inside the lambda, because lauf would merely print it and
// the caller would not learn of it. When both halves throw, the one from erstes is passed on and
// the other is dropped.
void nebeneinander(const std::string& name, const std::function<void()>& erstes, std::function<void()> zweites) {
  std::exception_ptr fehler_zweites;
  Faden faden(name, [&](std::stop_token) {
    try {
      zweites();
    } catch (...) {
      fehler_zweites = std::current_exception();
    }
  });
  std::exception_ptr fehler_erstes;
  try {
    erstes();
  } catch (...) {
    fehler_erstes = std::current_exception();
  }
  // Joined on every path: the second half works on the caller's data.
  faden.beitreten();
  if (fehler_erstes) std::rethrow_exception(fehler_erstes);
  if (fehler_zweites) std::rethrow_exception(fehler_zweites);
}

void in_zwei_haelften(const std::string& name, const std::vector<std::function<void()>>& aufgaben) {
  if (aufgaben.size() < 2) {
    for (const auto& a : aufgaben) a();
    return;
  }
  // Of five tasks the calling thread runs indices 0, 2 and 4 and the other thread 1 and 3. A task
  // that throws ends its own half; the other half runs on.
  const auto haelfte = [&aufgaben](std::size_t erste) {
    for (std::size_t i = erste; i < aufgaben.size(); i += 2) aufgaben[i]();
  };
  nebeneinander(name, [&] { haelfte(0); }, [&] { haelfte(1); });
}

void dazu(std::vector<Faden>& faeden, std::string name, std::function<void(std::stop_token)> fn) {
  // Erasing a finished Faden joins its thread through the destructor.
  std::erase_if(faeden, [](const Faden& f) { return !f.laeuft(); });
  faeden.emplace_back(std::move(name), std::move(fn));
}

bool alle_beenden(std::vector<Faden>& faeden, std::chrono::milliseconds bis) {
  // All are asked before the first is waited for, so they wind down at the same time.
  for (auto& f : faeden) f.anhalten();
  const auto frist = std::chrono::steady_clock::now() + bis;
  bool alle = true;
  for (auto& f : faeden) {
    // What is left of the shared bound: if the first thread takes 4 of 10 seconds, the second has
    // 6. Once it is used up the wait is 0 ms, which still joins a thread that has already
    // finished.
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - std::chrono::steady_clock::now());
    if (f.beitreten(std::max(rest, std::chrono::milliseconds(0)))) continue;
    std::fprintf(stderr, "Faden %s endete nicht rechtzeitig\n", f.name().c_str());
    alle = false;
  }
  return alle;
}

void nachrangig() {
  // The nice value of this thread alone (Linux counts it per thread); a lower priority
  // can always be taken, so a failure is left as it is.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

bool warten(const std::stop_token& token, std::chrono::milliseconds dauer) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // Nobody notifies this local variable and the predicate stays false, so the wait ends through
  // the stop request or the time limit, not through a spurious wake-up.
  cv.wait_for(lock, token, dauer, [] { return false; });
  return !token.stop_requested();
}

std::vector<std::string> lebende() {
  // Strong references are gathered under the register's lock and the states are asked after it is
  // released, so the two kinds of lock are not held together.
  std::vector<std::shared_ptr<Faden::Zustand>> alle;
  {
    auto& r = register_();
    std::lock_guard lock(r.mutex);
    for (const auto& w : r.eintraege)
      if (auto z = w.lock()) alle.push_back(std::move(z));
  }
  std::vector<std::string> namen;
  for (const auto& z : alle) {
    std::lock_guard lock(z->mutex);
    if (!z->fertig) namen.push_back(z->name);
  }
  return namen;
}

bool lebt(const std::string& praefix) {
  const auto namen = lebende();
  return std::any_of(namen.begin(), namen.end(), [&](const std::string& n) { return n.rfind(praefix, 0) == 0; });
}

std::string eigener_name() { return t_name; }

std::stop_token eigener_halt() { return t_halt; }

}  // namespace qv::faeden
