/*
 * Duplicates those standard streams that are terminals into two process-wide descriptors, so that
 * text still reaches the terminal after descriptors 1 and 2 point elsewhere.
 */
#include "foundation/terminal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv::terminal {
namespace {

// -1 while the stream was no terminal or nothing was kept.
int g_aus = -1;
int g_fehler = -1;

int kopie_wenn_terminal(int fd) { return ::isatty(fd) == 1 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1; }

}  // namespace

void behalten() {
  if (g_aus < 0) g_aus = kopie_wenn_terminal(STDOUT_FILENO);
  if (g_fehler < 0) g_fehler = kopie_wenn_terminal(STDERR_FILENO);
}

void schreiben(std::string_view text, bool fehlerstrom) {
  const int fd = fehlerstrom ? g_fehler : g_aus;
  // write may accept only part of the text, so the loop sends the remainder.
  while (fd >= 0 && !text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace qv::terminal
