/*
 * Starts a program in a new session and waits for processes by id. The spawn reports its failure
 * as text, its success as a pid that warten_auf_ende accepts.
 */
#include "platform/losgeloest.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qv::platform {

std::expected<long, std::string> losgeloest_starten(const std::vector<std::string>& argumente,
                                                   const std::filesystem::path& arbeitsordner) {
  if (argumente.empty()) return std::unexpected(std::string("kein Programm angegeben"));
  std::vector<char*> argv;
  // Borrowed pointers: argumente must live until the spawn returns, which does not change the
  // strings despite the cast.
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t aktionen;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawnattr_init(&attr);
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(&aktionen, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&aktionen, 3);
  // Done before the exec, so a relative argumente[0] is resolved from this folder.
  posix_spawn_file_actions_addchdir_np(&aktionen, arbeitsordner.c_str());
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &aktionen, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&aktionen);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return static_cast<long>(pid);
}

bool warten_auf_ende(long pid, double hoechstens_s) {
  if (pid <= 0) return true;
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return true;  // gone already, or not ours to watch
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    // Seconds become milliseconds: 1.5 waits 1500, and 0 only asks.
    rc = ::poll(&p, 1, static_cast<int>(hoechstens_s * 1000));
  } while (rc < 0 && errno == EINTR);
  ::close(fd);
  // A pidfd becomes readable when its process ends, even before it is reaped; 0 from poll means
  // the time ran out.
  return rc > 0;
}

}  // namespace qv::platform
