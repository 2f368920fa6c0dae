#include "foundation/speicher.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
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

fs::path temporaerer_name(const fs::path& ziel) {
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

bool ziffern(std::string_view s, bool hex) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!(c >= '0' && c <= '9') && !(hex && c >= 'a' && c <= 'f')) return false;
  return true;
}

// Writes the pieces into a new file; the first failure ends the writing and is kept.
class Datei {
 public:
  explicit Datei(const fs::path& pfad) : pfad_(pfad) {
    fd_ = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) fehler_ = fehlertext("Kann nicht anlegen", pfad, errno);
  }
  ~Datei() {
    if (fd_ >= 0) ::close(fd_);
  }
  void anhaengen(std::string_view inhalt) {
    std::size_t geschrieben = 0;
    while (!fehler_ && geschrieben < inhalt.size()) {
      const ssize_t n = ::write(fd_, inhalt.data() + geschrieben, inhalt.size() - geschrieben);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fehler_ = fehlertext("Schreibfehler", pfad_, errno);
      else geschrieben += static_cast<std::size_t>(n);
    }
  }
  std::expected<void, std::string> schliessen(bool sync) {
    if (!fehler_ && sync && ::fsync(fd_) != 0) fehler_ = fehlertext("fsync fehlgeschlagen", pfad_, errno);
    if (fd_ >= 0 && ::close(fd_) != 0 && !fehler_) fehler_ = fehlertext("Schliessen fehlgeschlagen", pfad_, errno);
    fd_ = -1;
    if (fehler_) return std::unexpected(*fehler_);
    return {};
  }

 private:
  fs::path pfad_;
  int fd_ = -1;
  std::optional<std::string> fehler_;
};

}  // namespace

bool mit_wiederholung(int n, const std::function<bool()>& versuch) {
  for (int i = 1; i <= std::max(1, n); ++i) {
    if (versuch()) return true;
    if (i < n) std::this_thread::sleep_for(std::chrono::milliseconds(40 * i));
  }
  return false;
}

std::expected<void, std::string> schreiben(const fs::path& ziel, std::string_view inhalt, Schreibart art) {
  return schreiben_stueckweise(ziel, [&](const Stueck& stueck) { stueck(inhalt); }, art);
}

std::expected<void, std::string> schreiben_stueckweise(const fs::path& ziel,
                                                       const std::function<void(const Stueck&)>& erzeugen,
                                                       Schreibart art) {
  const fs::path tmp = temporaerer_name(ziel);
  const auto entfernen = [&] {
    std::error_code ec;
    fs::remove(tmp, ec);
  };
  std::expected<void, std::string> geschrieben;
  {
    Datei datei(tmp);
    try {
      erzeugen([&](std::string_view stueck) { datei.anhaengen(stueck); });
    } catch (...) {
      (void)datei.schliessen(false);
      entfernen();
      throw;
    }
    geschrieben = datei.schliessen(art.sync);
  }
  if (!geschrieben) {
    entfernen();
    return geschrieben;
  }
  int letzter_fehler = 0;
  const bool ersetzt = mit_wiederholung(art.versuche, [&] {
    if (::rename(tmp.c_str(), ziel.c_str()) == 0) return true;
    letzter_fehler = errno;
    return false;
  });
  if (!ersetzt) {
    entfernen();
    return std::unexpected(fehlertext("Kann nicht ersetzen", ziel, letzter_fehler));
  }
  if (art.sync) {
    ordner_synchronisieren(ziel.parent_path());
    // Stores are written seconds apart; the bulk writes without sync (images, logs) don't list their folders.
    verwaiste_entfernen(ziel.parent_path(), ziel.filename().string());
  }
  return {};
}

bool ist_temporaer(std::string_view name, std::string_view ziel) {
  // The fixed "<name>.tmp" of earlier versions counts as ours too.
  if (!ziel.empty() && name.size() == ziel.size() + 4 && name.starts_with(ziel) && name.ends_with(".tmp")) return true;
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return false;
  std::string_view rest = name.substr(1, name.size() - 5);
  // From the back: <random hex>, <counter>, <pid>; what remains is the target's name.
  for (const bool hex : {true, false, false}) {
    const auto punkt = rest.rfind('.');
    if (punkt == std::string_view::npos || !ziffern(rest.substr(punkt + 1), hex)) return false;
    rest = rest.substr(0, punkt);
  }
  return ziel.empty() ? !rest.empty() : rest == ziel;
}

int verwaiste_entfernen(const fs::path& ordner, std::string_view nur_fuer) {
  int entfernt = 0;
  std::error_code ec;
  const auto grenze = fs::file_time_type::clock::now() - std::chrono::seconds(VERWAIST_AB_S);
  for (fs::directory_iterator it(ordner.empty() ? fs::path(".") : ordner, ec), ende; !ec && it != ende;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!ist_temporaer(name, nur_fuer)) continue;
    std::error_code ec2;
    if (!it->is_regular_file(ec2) || it->last_write_time(ec2) > grenze || ec2) continue;
    if (fs::remove(it->path(), ec2)) ++entfernt;
  }
  return entfernt;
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
