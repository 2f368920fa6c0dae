#include "foundation/aufrufer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace qv::aufrufer {
namespace {

// -1 while nothing was kept.
int g_aus = -1;
int g_fehler = -1;

bool dieselbe_datei(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int kopie(int fd, int log) {
  if (::fcntl(fd, F_GETFD) < 0 || dieselbe_datei(fd, log)) return -1;
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// A pipe whose reader has gone raises SIGPIPE, which would end the process before a
// failed start could show its message box: the signal is held back for the write and
// taken off the thread again when it came.
class OhneSigpipe {
 public:
  OhneSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigpending(&vorher_);
    pthread_sigmask(SIG_BLOCK, &pipe_, &maske_);
  }
  ~OhneSigpipe() {
    sigset_t jetzt;
    sigpending(&jetzt);
    if (!sigismember(&vorher_, SIGPIPE) && sigismember(&jetzt, SIGPIPE)) {
      const timespec sofort{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &sofort) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &maske_, nullptr);
  }
  OhneSigpipe(const OhneSigpipe&) = delete;
  OhneSigpipe& operator=(const OhneSigpipe&) = delete;

 private:
  sigset_t pipe_{}, vorher_{}, maske_{};
};

}  // namespace

void behalten(int log) {
  if (g_aus < 0) g_aus = kopie(STDOUT_FILENO, log);
  if (g_fehler < 0) g_fehler = kopie(STDERR_FILENO, log);
}

void schreiben(std::string_view text, bool fehlerstrom) {
  const int fd = fehlerstrom ? g_fehler : g_aus;
  if (fd < 0) return;
  OhneSigpipe ohne;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace qv::aufrufer
