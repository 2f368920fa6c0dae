#include "platform/dateisperre.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

std::expected<Dateisperre::Ergebnis, int> Dateisperre::nehmen(const std::filesystem::path& datei, Dateisperre& halter) {
  // O_NOFOLLOW: a link planted under the lock's name must not make us open another file.
  const int fd = ::open(datei.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int fehler = errno;
    ::close(fd);
    if (fehler == EWOULDBLOCK) return Ergebnis::besetzt;
    return std::unexpected(fehler);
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
