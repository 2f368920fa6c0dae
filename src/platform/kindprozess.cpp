/*
 * Starts other programs in two ways. ausfuehren spawns a child into its own process group and then
 * runs one poll loop over its output, errors, input, end and stop signal, with the time limit as
 * the poll timeout; the result is filled in as events arrive. loslassen forks twice and learns
 * from the intermediate child's exit code whether the program failed early. Both build argument
 * and environment arrays from strings that must stay alive until the new program has started.
 */
#include "platform/kindprozess.hpp"

#include "platform/prozesse.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>

extern char** environ;

namespace qv::platform {
namespace {

using Uhr = std::chrono::steady_clock;

// Sole owner of a descriptor. Copying is off because two owners would close the same number,
// perhaps after it was given out again; schliessen may be called repeatedly since it leaves -1
// behind.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  ~Fd() { schliessen(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void schliessen() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The environment for the child: this process's, with the order's values on top.
std::vector<std::string> umgebung_fuer(const std::vector<std::pair<std::string, std::string>>& zusatz) {
  // The map holds the latest value and reihenfolge the first place of each name, so no name comes
  // out twice: A=1, B=2 with the addition A=3 gives A=3, B=2.
  std::map<std::string, std::string> werte;
  std::vector<std::string> reihenfolge;
  for (char** e = environ; e && *e; ++e) {
    const std::string eintrag = *e;
    const auto gleich = eintrag.find('=');
    if (gleich == std::string::npos) continue;
    const std::string name = eintrag.substr(0, gleich);
    if (!werte.contains(name)) reihenfolge.push_back(name);
    werte[name] = eintrag.substr(gleich + 1);
  }
  for (const auto& [name, wert] : zusatz) {
    if (!werte.contains(name)) reihenfolge.push_back(name);
    werte[name] = wert;
  }
  std::vector<std::string> aus;
  for (const auto& name : reihenfolge) aus.push_back(name + "=" + werte[name]);
  return aus;
}

// The pointers lead into the strings' own buffers, so texte must outlive the result and stay
// unchanged. The closing null ends the list as exec expects.
std::vector<char*> zeiger(std::vector<std::string>& texte) {
  std::vector<char*> z;
  for (auto& t : texte) z.push_back(t.data());
  z.push_back(nullptr);
  return z;
}

// exec takes C strings, so an argument "a", zero byte, "b" would arrive cut down to "a"; callers
// refuse it instead.
bool enthaelt_null(const std::vector<std::string>& texte) {
  for (const auto& t : texte)
    if (t.find('\0') != std::string::npos) return true;
  return false;
}

// The program file for argumente[0]: as given when it names a path, else the first
// executable of that name along PATH.
std::optional<std::string> programm_suchen(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* pfad = std::getenv("PATH");
  std::string_view rest = pfad && *pfad ? pfad : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto doppelpunkt = rest.find(':');
    std::string ordner(rest.substr(0, doppelpunkt));
    // An empty part of PATH means the current folder: "/bin::/usr/bin" tries "./name" second.
    if (ordner.empty()) ordner = ".";
    const std::string kandidat = ordner + "/" + name;
    if (::access(kandidat.c_str(), X_OK) == 0) return kandidat;
    if (doppelpunkt == std::string_view::npos) break;
    rest.remove_prefix(doppelpunkt + 1);
  }
  return std::nullopt;
}

std::string fehlertext(int nummer) { return std::strerror(nummer); }

void gruppe_beenden(pid_t gruppe) {
  // A negative number addresses the whole group. The guard matters: 0 would signal this process's
  // own group, and -1 would turn into process 1.
  if (gruppe > 0) ::kill(-gruppe, SIGKILL);
}

}  // namespace

std::expected<Kindergebnis, std::string> ausfuehren(const Kindauftrag& auftrag) {
  if (auftrag.argumente.empty() || auftrag.argumente[0].empty()) return std::unexpected("kein Programm angegeben");
  if (enthaelt_null(auftrag.argumente)) return std::unexpected("Argument mit Nullzeichen");

  int aus_rohr[2], fehler_rohr[2], ein_paar[2] = {-1, -1};
  // Close-on-exec keeps these ends out of programs that other threads start meanwhile; a stray
  // copy of a writing end would hold back the end of file.
  if (::pipe2(aus_rohr, O_CLOEXEC) != 0) return std::unexpected(fehlertext(errno));
  Fd aus_lesen(aus_rohr[0]), aus_schreiben(aus_rohr[1]);
  if (::pipe2(fehler_rohr, O_CLOEXEC) != 0) return std::unexpected(fehlertext(errno));
  Fd fehler_lesen(fehler_rohr[0]), fehler_schreiben(fehler_rohr[1]);
  // The input goes through a socket: a child that stops reading gives an error, not SIGPIPE.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ein_paar) != 0) return std::unexpected(fehlertext(errno));
  Fd ein_kind(ein_paar[0]), ein_wir(ein_paar[1]);

  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, ein_kind.fd, 0);
  posix_spawn_file_actions_adddup2(&aktionen, aus_schreiben.fd, 1);
  posix_spawn_file_actions_adddup2(&aktionen, fehler_schreiben.fd, 2);
  // Must follow the three dup2 steps, because it closes the descriptors they copy from.
  posix_spawn_file_actions_addclosefrom_np(&aktionen, 3);
  // Takes effect before the exec, so a program given as a relative path with '/' is looked up from
  // this folder.
  if (auftrag.arbeitsordner) posix_spawn_file_actions_addchdir_np(&aktionen, auftrag.arbeitsordner->c_str());

  posix_spawnattr_t attribute;
  posix_spawnattr_init(&attribute);
  sigset_t leer, alle;
  sigemptyset(&leer);
  sigfillset(&alle);
  // A blocked signal mask and ignored signals survive exec, so both are reset; otherwise the
  // program might not react to SIGTERM, for instance.
  posix_spawnattr_setsigmask(&attribute, &leer);
  posix_spawnattr_setsigdefault(&attribute, &alle);
  // Group 0 makes the child leader of a new group whose id is its pid, which is why
  // gruppe_beenden(pid) also reaches descendants that stayed in it.
  posix_spawnattr_setpgroup(&attribute, 0);
  posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argumente = auftrag.argumente;
  std::vector<std::string> umgebung = umgebung_fuer(auftrag.umgebung);
  auto argv = zeiger(argumente);
  auto envp = zeiger(umgebung);
  pid_t pid = -1;
  const int start = ::posix_spawnp(&pid, argv[0], &aktionen, &attribute, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&aktionen);
  posix_spawnattr_destroy(&attribute);
  // posix_spawnp returns the error number itself and does not report through errno.
  if (start != 0) return std::unexpected(auftrag.argumente[0] + ": " + fehlertext(start));
  // The child's ends must be closed here too: as long as this process holds a writing end, reading
  // never reaches the end of file and the loop below would wait on.
  ein_kind.schliessen();
  aus_schreiben.schliessen();
  fehler_schreiben.schliessen();

  // Without a pidfd (an old kernel) the end is noticed by asking, see below.
  auto kind_handle = Prozesshandle::oeffnen(pid);
  const int kind_fd = kind_handle ? kind_handle->fd() : -1;
  // Turns a stop request, which may come from another thread, into something poll can wait for.
  // bei_stopp is declared after wecker and so destroyed before it; its destructor waits for a
  // running callback, so none writes to a closed descriptor. A stop requested earlier runs the
  // callback right inside emplace.
  Fd wecker(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  std::optional<std::stop_callback<std::function<void()>>> bei_stopp;
  if (auftrag.stopp.stop_possible()) {
    const int w = wecker.fd;
    bei_stopp.emplace(auftrag.stopp, std::function<void()>([w] {
                        const std::uint64_t eins = 1;
                        [[maybe_unused]] const auto n = ::write(w, &eins, sizeof eins);
                      }));
  }

  Kindergebnis e;
  std::size_t geschrieben = 0;
  // With nothing to send, the child sees the end of its input at once.
  if (auftrag.eingabe.empty()) ein_wir.schliessen();
  const bool mit_frist = auftrag.frist.count() > 0;
  const auto frist_ende = Uhr::now() + auftrag.frist;
  bool beendet = false;
  std::optional<Uhr::time_point> nachlauf_ende;  // after the end: how long the pipes may still take
  const auto abschliessen = [&](bool toeten) {
    // Killing comes before waitpid, which would otherwise block until the program ended by itself.
    if (toeten) gruppe_beenden(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    // Whatever the program left behind in its group ends with it.
    gruppe_beenden(pid);
    beendet = true;
    // A descendant that left the group can keep the pipes open, so draining lasts two more seconds
    // at most.
    nachlauf_ende = Uhr::now() + std::chrono::seconds(2);
  };

  char puffer[65536];
  // Ends once both pipes are at their end and the child is reaped; output still in the pipes after
  // the child's end is therefore read.
  while (aus_lesen.fd >= 0 || fehler_lesen.fd >= 0 || !beendet) {
    std::array<pollfd, 5> p{};
    std::size_t n = 0;
    const auto hinzu = [&](int fd, short was) {
      // Closed descriptors are -1 and stay out of the list, so a finished pipe cannot wake poll
      // again.
      if (fd >= 0) p[n++] = {fd, was, 0};
    };
    hinzu(aus_lesen.fd, POLLIN);
    hinzu(fehler_lesen.fd, POLLIN);
    hinzu(ein_wir.fd, POLLOUT);
    if (!beendet) hinzu(kind_fd, POLLIN);
    if (!beendet) hinzu(wecker.fd, POLLIN);
    int warte_ms = -1;
    const auto jetzt = Uhr::now();
    if (beendet) {
      if (jetzt >= *nachlauf_ende) break;
      // The cast cuts off fractions: 0.4 ms left would become 0 and poll would spin until the
      // deadline, so one millisecond is added.
      warte_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*nachlauf_ende - jetzt).count()) + 1;
    } else if (mit_frist) {
      if (jetzt >= frist_ende) {
        e.zeit_um = true;
        abschliessen(true);
        continue;
      }
      warte_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(frist_ende - jetzt).count()) + 1;
    }
    // With no pidfd nothing wakes poll at the child's end, so it returns after 50 ms at most and
    // waitpid below asks.
    if (kind_fd < 0 && !beendet) warte_ms = warte_ms < 0 ? 50 : std::min(warte_ms, 50);
    const int bereit = ::poll(p.data(), n, warte_ms);
    if (bereit < 0 && errno == EINTR) continue;
    for (std::size_t i = 0; i < n && bereit > 0; ++i) {
      // Any event counts, not just the one asked for: a closed pipe may report only POLLHUP, and
      // the read that follows then returns 0 and closes it.
      if (!p[i].revents) continue;
      const int fd = p[i].fd;
      if (fd == aus_lesen.fd || fd == fehler_lesen.fd) {
        const ssize_t gelesen = ::read(fd, puffer, sizeof puffer);
        if (gelesen > 0) {
          (fd == aus_lesen.fd ? e.ausgabe : e.fehlerausgabe).append(puffer, static_cast<std::size_t>(gelesen));
        } else if (gelesen == 0 || errno != EINTR) {
          (fd == aus_lesen.fd ? aus_lesen : fehler_lesen).schliessen();
        }
      } else if (fd == ein_wir.fd) {
        // The socket may take only part, and geschrieben keeps the place: of 100000 bytes with
        // 60000 accepted, the next round sends from 60000. MSG_DONTWAIT keeps a full socket from
        // blocking the loop while output waits.
        const ssize_t s = ::send(fd, auftrag.eingabe.data() + geschrieben, auftrag.eingabe.size() - geschrieben,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (s > 0) geschrieben += static_cast<std::size_t>(s);
        // Closing after the last byte gives the child its end of input. A real error, such as a
        // child that closed its input, drops the rest without failing the run.
        if ((s < 0 && errno != EAGAIN && errno != EINTR) || geschrieben >= auftrag.eingabe.size()) ein_wir.schliessen();
      } else if (fd == wecker.fd) {
        e.gestoppt = true;
        abschliessen(true);
      } else if (fd == kind_fd) {
        abschliessen(false);
      }
    }
    if (!beendet && kind_fd < 0) {
      int status = 0;
      // WNOHANG returns 0 while the child still runs, and the loop goes on.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
        gruppe_beenden(pid);
        beendet = true;
        nachlauf_ende = Uhr::now() + std::chrono::seconds(2);
      }
    }
  }
  return e;
}

std::expected<void, std::string> loslassen(const std::vector<std::string>& argumente,
                                           std::chrono::milliseconds fruehes_ende,
                                           const std::optional<std::filesystem::path>& arbeitsordner) {
  if (argumente.empty() || argumente[0].empty()) return std::unexpected("kein Programm angegeben");
  if (enthaelt_null(argumente)) return std::unexpected("Argument mit Nullzeichen");
  // Searched before the fork, since the child calls plain execve, which knows no PATH.
  const auto programm = programm_suchen(argumente[0]);
  if (!programm) return std::unexpected(argumente[0] + " nicht gefunden");

  // Everything the children need is prepared here: after fork in a process with
  // threads only async-signal-safe calls are allowed.
  std::vector<std::string> args = argumente;
  std::vector<std::string> umgebung = umgebung_fuer({});
  auto argv = zeiger(args);
  auto envp = zeiger(umgebung);
  const char* pfad = programm->c_str();
  const std::string ordner = arbeitsordner ? arbeitsordner->string() : std::string();
  const char* ordner_c = ordner.empty() ? nullptr : ordner.c_str();
  const int leer = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // A negative wait becomes 0, because poll takes a negative timeout as waiting forever.
  const int warte_ms = static_cast<int>(std::max<std::int64_t>(fruehes_ende.count(), 0));

  // An intermediate child starts the program in a session of its own and reports
  // how it ended within the short wait; the program is then nobody's child here,
  // so no zombie is left behind when it ends much later.
  const pid_t mittler = ::fork();
  if (mittler < 0) {
    if (leer >= 0) ::close(leer);
    return std::unexpected(fehlertext(errno));
  }
  if (mittler == 0) {
    ::setsid();
    // Forked from the session leader, the program is not one itself. When the intermediate child
    // exits, the program gets a new parent that reaps it.
    const pid_t programm_pid = ::fork();
    if (programm_pid == 0) {
      sigset_t keine;
      sigemptyset(&keine);
      ::sigprocmask(SIG_SETMASK, &keine, nullptr);
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      // exec resets caught signals but keeps ignored ones ignored, hence the explicit default. The
      // call fails without effect for SIGKILL and SIGSTOP.
      for (int s = 1; s < NSIG; ++s) ::sigaction(s, &standard, nullptr);
      // The copy on 0 lacks close-on-exec and so survives execve. If /dev/null could not be
      // opened, the inherited input stays.
      if (leer >= 0) ::dup2(leer, 0);
      ::syscall(SYS_close_range, 3U, ~0U, 0U);
      // 127 tells the parent that the program never started, as after a failed execve.
      if (ordner_c && ::chdir(ordner_c) != 0) ::_exit(127);
      ::execve(pfad, argv.data(), envp.data());
      ::_exit(127);
    }
    if (programm_pid < 0) ::_exit(126);
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, programm_pid, 0));
    pollfd p{fd, POLLIN, 0};
    // Ready within the wait means the program ended, and its code is passed on, 125 standing for a
    // signal. A timeout leads to exit code 0, so a program still running counts as success.
    if (fd >= 0 && ::poll(&p, 1, warte_ms) > 0) {
      int status = 0;
      ::waitpid(programm_pid, &status, 0);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
    ::_exit(0);
  }
  if (leer >= 0) ::close(leer);
  int status = 0;
  // Returns soon after the short wait, since only the intermediate child is reaped here and not
  // the program.
  while (::waitpid(mittler, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 125;
  if (code == 0) return {};
  if (code == 127) return std::unexpected(argumente[0] + " liess sich nicht starten");
  if (code == 125 || code == 126) return std::unexpected(argumente[0] + " brach beim Start ab");
  return std::unexpected(argumente[0] + " endete mit Code " + std::to_string(code));
}

}  // namespace qv::platform
