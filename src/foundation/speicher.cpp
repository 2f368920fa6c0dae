#include "foundation/speicher.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "foundation/pruefsummen.hpp"

namespace qv::speicher {
namespace fs = std::filesystem;
namespace {

std::string fehlertext(const std::string& was, const fs::path& p, int fehler) {
  return fmt::format("{} {}: {}", was, p.string(), std::strerror(fehler));
}

fs::path temporaerer_name(const fs::path& ziel, bool eindeutig) {
  if (!eindeutig) return fs::path(ziel).concat(".tmp");
  static std::atomic<unsigned> zaehler{0};
  return ziel.parent_path() / fmt::format(".{}.{}.{}.{}.tmp", ziel.filename().string(), ::getpid(),
                                          zaehler.fetch_add(1), pruefsummen::zufall_hex(4));
}

void ordner_synchronisieren(const fs::path& ordner) {
  const int fd = ::open(ordner.empty() ? "." : ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::expected<void, std::string> datei_schreiben(const fs::path& pfad, std::string_view inhalt, bool sync) {
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(fehlertext("Kann nicht anlegen", pfad, errno));
  std::size_t geschrieben = 0;
  while (geschrieben < inhalt.size()) {
    const ssize_t n = ::write(fd, inhalt.data() + geschrieben, inhalt.size() - geschrieben);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int fehler = errno;
      ::close(fd);
      return std::unexpected(fehlertext("Schreibfehler", pfad, fehler));
    }
    geschrieben += static_cast<std::size_t>(n);
  }
  if (sync && ::fsync(fd) != 0) {
    const int fehler = errno;
    ::close(fd);
    return std::unexpected(fehlertext("fsync fehlgeschlagen", pfad, fehler));
  }
  if (::close(fd) != 0) return std::unexpected(fehlertext("Schliessen fehlgeschlagen", pfad, errno));
  return {};
}

}  // namespace

bool mit_wiederholung(int n, const std::function<bool()>& versuch) {
  for (int i = 1; i <= std::max(1, n); ++i) {
    if (versuch()) return true;
    if (i < n) std::this_thread::sleep_for(std::chrono::milliseconds(40 * i));
  }
  return false;
}

std::expected<void, std::string> schreiben(const fs::path& ziel, std::string_view inhalt, Schreibart art) {
  const fs::path tmp = temporaerer_name(ziel, art.eindeutig);
  if (auto ok = datei_schreiben(tmp, inhalt, art.sync); !ok) {
    std::error_code ec;
    fs::remove(tmp, ec);
    return ok;
  }
  int letzter_fehler = 0;
  const bool ersetzt = mit_wiederholung(art.versuche, [&] {
    if (::rename(tmp.c_str(), ziel.c_str()) == 0) return true;
    letzter_fehler = errno;
    return false;
  });
  if (!ersetzt) {
    std::error_code ec;
    fs::remove(tmp, ec);
    return std::unexpected(fehlertext("Kann nicht ersetzen", ziel, letzter_fehler));
  }
  if (art.sync) ordner_synchronisieren(ziel.parent_path());
  return {};
}

std::expected<void, std::string> json_schreiben(const fs::path& ziel, const json_io::Json& wert, int einzug,
                                                Schreibart art) {
  return schreiben(ziel, json_io::text(wert, einzug), art);
}

std::optional<std::string> lesen(const fs::path& datei) {
  auto inhalt = lesen_mit_fehler(datei);
  if (!inhalt) return std::nullopt;
  return std::move(*inhalt);
}

std::expected<std::string, int> lesen_mit_fehler(const fs::path& datei) {
  const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::string inhalt;
  char puffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int fehler = errno;
      ::close(fd);
      return std::unexpected(fehler);
    }
    inhalt.append(puffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return inhalt;
}

}  // namespace qv::speicher
