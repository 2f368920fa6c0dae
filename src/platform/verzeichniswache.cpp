/*
 * Turns the inotify records of one folder into lists of Aenderung. oeffnen creates an inotify
 * descriptor and an eventfd, which the object owns until its destruction. lesen polls both without
 * a time limit and loops until there is something to report, while abbrechen makes the eventfd
 * readable to end that wait. The object must outlive any lesen or abbrechen still running on
 * another thread.
 */
#include "platform/verzeichniswache.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qv::platform {
namespace {

// IN_ONLYDIR makes adding the watch fail when the path is not a directory.
constexpr std::uint32_t MASKE = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

std::expected<std::unique_ptr<Verzeichniswache>, int> Verzeichniswache::oeffnen(const std::filesystem::path& ordner) {
  const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (in < 0) return std::unexpected(errno);
  if (::inotify_add_watch(in, ordner.c_str(), MASKE) < 0) {
    // Saved because close may change errno.
    const int fehler = errno;
    ::close(in);
    return std::unexpected(fehler);
  }
  const int ab = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (ab < 0) {
    const int fehler = errno;
    ::close(in);
    return std::unexpected(fehler);
  }
  return std::unique_ptr<Verzeichniswache>(new Verzeichniswache(in, ab));
}

Verzeichniswache::Verzeichniswache(int inotify_fd, int abbruch_fd) : inotify_fd_(inotify_fd), abbruch_fd_(abbruch_fd) {}

Verzeichniswache::~Verzeichniswache() {
  ::close(inotify_fd_);
  ::close(abbruch_fd_);
}

void Verzeichniswache::abbrechen() {
  // The counter is never read back, so the descriptor stays readable: later reads end at once too.
  const std::uint64_t eins = 1;
  [[maybe_unused]] const auto n = ::write(abbruch_fd_, &eins, sizeof eins);
}

std::expected<std::vector<Aenderung>, int> Verzeichniswache::lesen() {
  // Aligned because the records are read in place through an inotify_event pointer.
  alignas(inotify_event) char puffer[8192];
  for (;;) {
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {abbruch_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // Checked before reading, so a cancelled watch reports no changes that are still queued.
    if (fds[1].revents) return std::unexpected(ECANCELED);
    if (!(fds[0].revents & POLLIN)) return std::unexpected(EIO);

    const ssize_t n = ::read(inotify_fd_, puffer, sizeof puffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::unexpected(errno);
    }
    std::vector<Aenderung> aus;
    bool verloren = false;
    for (ssize_t i = 0; i < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(puffer + i);
      // len includes the NUL padding after the name: a 16-byte header with len 16 moves i on by
      // 32.
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      // The overflow record has no name, so it must be noted before nameless records are skipped.
      if (e->mask & IN_Q_OVERFLOW) verloren = true;
      // The folder itself went away: nothing more can be reported for it.
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return std::unexpected(ENOENT);
      if (e->len == 0) continue;
      const std::string name(e->name, ::strnlen(e->name, e->len));
      if (e->mask & IN_CREATE) aus.push_back({name, Aenderungsart::angelegt});
      if (e->mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) aus.push_back({name, Aenderungsart::geaendert});
      if (e->mask & IN_MOVED_FROM) aus.push_back({name, Aenderungsart::umbenannt_alt});
      if (e->mask & IN_MOVED_TO) aus.push_back({name, Aenderungsart::umbenannt_neu});
      if (e->mask & IN_DELETE) aus.push_back({name, Aenderungsart::entfernt});
    }
    // The changes gathered so far are dropped too, since the empty list is what signals the loss.
    if (verloren) return std::vector<Aenderung>{};
    // A batch of only nameless records would look like an overflow to the caller, so the loop
    // waits again.
    if (!aus.empty()) return aus;
  }
}

}  // namespace qv::platform
