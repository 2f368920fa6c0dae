/*
 * Finds processes by scanning /proc and waits for them through pidfds. The name lookups share two
 * helpers: exe_link resolves the executable link, and argv0 supplies the first command-line word
 * when the link is unreadable or, in a name comparison, doesn't match. Prozesshandle owns one
 * pidfd and Abbruchsignal one eventfd; warten_auf polls both, so a wait ends on whichever becomes
 * readable. prozess_laeuft and warten_auf_ende open a pidfd of their own for a single query.
 */
#include "platform/prozesse.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/ascii.hpp"

namespace qv::platform {
namespace {

std::optional<std::string> exe_link(long pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string ziel(4096, '\0');
  // readlink writes no terminator and returns the byte count, so the string is cut to n
  // afterwards.
  const ssize_t n = ::readlink(link.c_str(), ziel.data(), ziel.size());
  if (n <= 0) return std::nullopt;
  ziel.resize(static_cast<std::size_t>(n));
  // An executable replaced on disk while running (an update) still names the process.
  constexpr std::string_view geloescht = " (deleted)";
  if (ziel.ends_with(geloescht)) ziel.resize(ziel.size() - geloescht.size());
  return ziel;
}

// The first word of the command line; empty for kernel threads and zombies.
std::string argv0(long pid) {
  // The arguments are separated by NUL bytes, so reading up to the first one keeps spaces inside
  // argv[0]. If the file can't be opened, wort stays empty.
  std::ifstream ein("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string wort;
  std::getline(ein, wort, '\0');
  return wort;
}

bool ist_zahl(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

std::string_view dateiname_von(std::string_view pfad) {
  // "C:\Games\a.exe" gives "a.exe", and a trailing separator gives an empty view. The result
  // points into pfad and must not outlive its characters.
  const auto pos = pfad.find_last_of("/\\");
  return pos == std::string_view::npos ? pfad : pfad.substr(pos + 1);
}

std::vector<Prozessfund> prozesse_finden(std::string_view name) {
  std::vector<Prozessfund> funde;
  DIR* proc = ::opendir("/proc");
  if (!proc) return funde;
  while (const dirent* e = ::readdir(proc)) {
    // /proc also holds entries such as "self" and "meminfo"; only all-digit names are processes.
    if (!ist_zahl(e->d_name)) continue;
    const long pid = std::strtol(e->d_name, nullptr, 10);
    if (pid <= 0) continue;
    if (auto exe = exe_link(pid); exe && gleich_ohne_fall(dateiname_von(*exe), name)) {
      funde.push_back({pid, *exe});
      // Without this, a process whose image and argv[0] both match would be listed twice.
      continue;
    }
    if (const std::string erstes = argv0(pid); !erstes.empty() && gleich_ohne_fall(dateiname_von(erstes), name))
      funde.push_back({pid, erstes});
  }
  ::closedir(proc);
  return funde;
}

bool prozess_heisst(long pid, std::string_view name) {
  if (auto exe = exe_link(pid); exe && gleich_ohne_fall(dateiname_von(*exe), name)) return true;
  const std::string erstes = argv0(pid);
  return !erstes.empty() && gleich_ohne_fall(dateiname_von(erstes), name);
}

std::optional<std::string> prozess_abbild(long pid) {
  if (auto exe = exe_link(pid)) return exe;
  std::string erstes = argv0(pid);
  if (erstes.empty()) return std::nullopt;
  return erstes;
}

Abbruchsignal::Abbruchsignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
Abbruchsignal::~Abbruchsignal() {
  if (fd_ >= 0) ::close(fd_);
}

void Abbruchsignal::ausloesen() {
  // The write adds 1 to the eventfd's counter. A non-zero counter keeps the descriptor readable,
  // and poll doesn't consume it, so all waiters see the signal.
  const std::uint64_t eins = 1;
  [[maybe_unused]] const auto n = ::write(fd_, &eins, sizeof eins);
}

void Abbruchsignal::zuruecksetzen() {
  // Reading sets the counter back to zero. The descriptor is non-blocking, so resetting an
  // unsignalled event returns at once.
  std::uint64_t wert = 0;
  [[maybe_unused]] const auto n = ::read(fd_, &wert, sizeof wert);
}

bool Abbruchsignal::ausgeloest() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

std::expected<Prozesshandle, int> Prozesshandle::oeffnen(long pid) {
  if (pid <= 0) return std::unexpected(ESRCH);
  // Through syscall: the libc wrapper's header lacks C linkage for C++ here.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U));
  if (fd < 0) return std::unexpected(errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  Prozesshandle h;
  h.fd_ = fd;
  h.pid_ = pid;
  return h;
}

Prozesshandle::~Prozesshandle() { schliessen(); }

Prozesshandle::Prozesshandle(Prozesshandle&& o) noexcept : fd_(o.fd_), pid_(o.pid_) { o.fd_ = -1; }

Prozesshandle& Prozesshandle::operator=(Prozesshandle&& o) noexcept {
  if (this != &o) {
    // The descriptor held so far must be closed before it is overwritten; the self-assignment
    // check keeps this from closing the one being moved.
    schliessen();
    fd_ = std::exchange(o.fd_, -1);
    pid_ = o.pid_;
  }
  return *this;
}

void Prozesshandle::schliessen() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Prozesshandle::beendet() const {
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLIN, 0};
  // A pidfd becomes readable when its process terminates; the timeout of 0 makes this a query
  // without waiting.
  return ::poll(&p, 1, 0) > 0;
}

bool prozess_laeuft(long pid) {
  auto h = Prozesshandle::oeffnen(pid);
  return h && !h->beendet();
}

Wachgrund warten_auf(const Prozesshandle& prozess, const Abbruchsignal& abbruch) {
  if (!prozess.gueltig() || abbruch.fd() < 0) return Wachgrund::fehler;
  pollfd p[2] = {{prozess.fd(), POLLIN, 0}, {abbruch.fd(), POLLIN, 0}};
  for (;;) {
    const int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Wachgrund::fehler;
    // Tested first, so cancelling wins when the process ends at the same moment.
    if (p[1].revents) return Wachgrund::abgebrochen;
    if (p[0].revents) return Wachgrund::beendet;
  }
}

bool warten_auf_ende(long pid, double hoechstens_s) {
  if (pid <= 0) return true;
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return true;  // gone already, or not ours to watch
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, static_cast<int>(hoechstens_s * 1000));
  } while (rc < 0 && errno == EINTR);
  ::close(fd);
  // poll returns 0 when the time ran out and 1 when the process ended.
  return rc > 0;
}

}  // namespace qv::platform
