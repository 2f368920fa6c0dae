#include "tk/unterbrechung.hpp"

#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tk/tk.hpp"

namespace qv::tk {
namespace {

std::atomic<bool> g_ausgeloest{false};
std::atomic<int> g_schreiben{-1};
int g_lesen = -1;
struct sigaction g_vorher {};
std::function<void()> g_fn;
std::thread::id g_beobachter;  // the thread whose notifier watches the pipe

// Only what a signal handler may do: an atomic flag and write(2).
void bei_sigint(int) {
  const int errno_vorher = errno;  // the interrupted code may be about to read it
  g_ausgeloest.store(true);
  const int fd = g_schreiben.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
  }
  errno = errno_vorher;
}

void lesbar(ClientData, int) {
  char puffer[64];
  while (::read(g_lesen, puffer, sizeof puffer) > 0) {
  }
  if (!g_fn) return;
  auto fn = std::exchange(g_fn, nullptr);
  try {
    fn();
  } catch (...) {
    // Nothing may pass through Tcl's C frames.
    std::cerr << "[tk] Ctrl+C-Behandlung scheiterte: " << ausnahme_text(std::current_exception()) << std::endl;
  }
}

}  // namespace

Unterbrechung::Unterbrechung() {
  if (g_lesen >= 0) throw std::logic_error("Ctrl+C wird schon abgefangen");
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("keine Pipe fuer Ctrl+C");
  g_lesen = rohr[0];
  g_schreiben.store(rohr[1]);
  g_ausgeloest.store(false);
  struct sigaction neu {};
  neu.sa_handler = bei_sigint;
  sigemptyset(&neu.sa_mask);
  neu.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGINT, &neu, &g_vorher);
}

Unterbrechung::~Unterbrechung() {
  aufhoeren();
  ::sigaction(SIGINT, &g_vorher, nullptr);
  const int schreiben = g_schreiben.exchange(-1);
  ::close(schreiben);
  ::close(g_lesen);
  g_lesen = -1;
  g_fn = nullptr;
}

bool Unterbrechung::ausgeloest() const { return g_ausgeloest.load(); }

void Unterbrechung::beim_ausloesen(std::function<void()> fn) {
  if (!aktiv() || !auf_ui_thread()) throw std::logic_error("beim_ausloesen nur auf dem UI-Faden mit Tk");
  g_fn = std::move(fn);
  if (!beobachtet_) {
    Tcl_CreateFileHandler(g_lesen, TCL_READABLE, lesbar, nullptr);
    g_beobachter = std::this_thread::get_id();
    beobachtet_ = true;
  }
}

void Unterbrechung::aufhoeren() {
  if (!beobachtet_) return;
  // The handler belongs to the notifier of the thread that made it (it outlives the interpreter).
  if (std::this_thread::get_id() == g_beobachter) Tcl_DeleteFileHandler(g_lesen);
  beobachtet_ = false;
}

}  // namespace qv::tk
