#include "platform/dateisperre.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace qv::platform {

Dateisperre::~Dateisperre() { freigeben(); }

Dateisperre::Dateisperre(Dateisperre&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

Dateisperre& Dateisperre::operator=(Dateisperre&& o) noexcept {
  if (this != &o) {
    freigeben();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

namespace {

// O_NOFOLLOW: a link planted under the lock's name must not make us open another file.
int oeffnen(const std::filesystem::path& datei) {
  int fd = ::open(datei.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
  const int grund = errno;
  fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) errno = grund;  // the folder's refusal, not the missing file's
  return fd;
}

}  // namespace

std::expected<Dateisperre::Ergebnis, int> Dateisperre::nehmen(const std::filesystem::path& datei, Dateisperre& halter) {
  return warten(datei, halter, std::chrono::milliseconds(0));
}

std::expected<Dateisperre::Ergebnis, int> Dateisperre::warten(const std::filesystem::path& datei, Dateisperre& halter,
                                                             std::chrono::milliseconds frist) {
  const int fd = oeffnen(datei);
  if (fd < 0) return std::unexpected(errno);
  const auto ende = std::chrono::steady_clock::now() + frist;
  auto pause = std::chrono::milliseconds(2);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int fehler = errno;
    if (fehler == EINTR) continue;
    if (fehler != EWOULDBLOCK || std::chrono::steady_clock::now() >= ende) {
      ::close(fd);
      if (fehler == EWOULDBLOCK) return Ergebnis::besetzt;
      return std::unexpected(fehler);
    }
    // flock has no time limit of its own: short looks, a little longer apart each time.
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(25));
  }
  halter.freigeben();
  halter.fd_ = fd;
  return Ergebnis::genommen;
}

void Dateisperre::freigeben() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
}

}  // namespace qv::platform
