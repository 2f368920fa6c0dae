#include "foundation/speicher.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "foundation/ablage.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/systemgrund.hpp"

namespace qv::speicher {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t ZWEI_FAEDEN_AB = 8 << 20;
constexpr std::uintptr_t GROSSE_SEITE = 2 << 20;

// Bytes [von, bis) of the file into ziel at the same offsets; how many came before the file's
// end, with fehler set on a failed read.
std::size_t bereich_lesen(int fd, char* ziel, std::size_t von, std::size_t bis, int& fehler) {
  std::size_t k = von;
  while (k < bis) {
    const ssize_t n = ::pread(fd, ziel + k, bis - k, static_cast<off_t>(k));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fehler = errno;
      break;
    }
    k += static_cast<std::size_t>(n);
  }
  return k - von;
}

// Asks for huge pages under a large buffer that is about to be filled: a few faults instead of
// one per 4 KB page. A system without them keeps small pages. Only buffers this large: the
// allocator maps each of them on its own, so the advice never reaches memory it hands out again.
constexpr std::size_t GROSSE_SEITEN_AB = 32 << 20;
void grosse_seiten(char* anfang, std::size_t laenge) {
  if (laenge < GROSSE_SEITEN_AB) return;
  const auto a = (reinterpret_cast<std::uintptr_t>(anfang) + GROSSE_SEITE - 1) & ~(GROSSE_SEITE - 1);
  const auto e = (reinterpret_cast<std::uintptr_t>(anfang) + laenge) & ~(GROSSE_SEITE - 1);
  if (e > a) ::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
}

// The store's own path and a reason the user can act on, in the log's German like the rest
// of the line: the temporary file beside it is ours, and its name would tell the user nothing.
std::string fehlertext(const fs::path& ziel, int fehler) {
  return fmt::format("{} nicht geschrieben: {}", ziel.string(), systemgrund::protokolltext(fehler));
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

Schreibfehler fehler_von(const fs::path& ziel, int nummer) { return {nummer, fehlertext(ziel, nummer)}; }

// Writes the pieces into a new file; the first failure ends the writing and is kept.
class Datei {
 public:
  // Writes pfad; failures name ziel, the store the file is to replace.
  Datei(const fs::path& pfad, const fs::path& ziel) : ziel_(ziel) {
    fd_ = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) fehler_ = fehler_von(ziel_, errno);
  }
  ~Datei() {
    if (fd_ >= 0) ::close(fd_);
  }
  void anhaengen(std::string_view inhalt) {
    std::size_t geschrieben = 0;
    while (!fehler_ && geschrieben < inhalt.size()) {
      const ssize_t n = ::write(fd_, inhalt.data() + geschrieben, inhalt.size() - geschrieben);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fehler_ = fehler_von(ziel_, errno);
      else geschrieben += static_cast<std::size_t>(n);
    }
  }
  std::expected<void, Schreibfehler> schliessen(bool sync) {
    if (!fehler_ && sync && ::fsync(fd_) != 0) fehler_ = fehler_von(ziel_, errno);
    if (fd_ >= 0 && ::close(fd_) != 0 && !fehler_) fehler_ = fehler_von(ziel_, errno);
    fd_ = -1;
    if (fehler_) return std::unexpected(*fehler_);
    return {};
  }

 private:
  fs::path ziel_;
  int fd_ = -1;
  std::optional<Schreibfehler> fehler_;
};

std::expected<void, std::string> nur_text(std::expected<void, Schreibfehler> ergebnis) {
  if (!ergebnis) return std::unexpected(std::move(ergebnis.error().text));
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
  return nur_text(schreiben_mit_grund(ziel, inhalt, art));
}

std::expected<void, std::string> schreiben_stueckweise(const fs::path& ziel,
                                                       const std::function<void(const Stueck&)>& erzeugen,
                                                       Schreibart art) {
  return nur_text(schreiben_stueckweise_mit_grund(ziel, erzeugen, art));
}

std::expected<void, Schreibfehler> schreiben_mit_grund(const fs::path& ziel, std::string_view inhalt, Schreibart art) {
  return schreiben_stueckweise_mit_grund(ziel, [&](const Stueck& stueck) { stueck(inhalt); }, art);
}

std::expected<fs::path, int> schreibziel(const fs::path& ziel) {
  fs::path p = ziel;
  // The system's own bound on links in one path.
  for (int schritt = 0; schritt < 40; ++schritt) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const fs::path weiter = fs::read_symlink(p, ec);
    if (ec) return std::unexpected(ec.value());
    p = weiter.is_absolute() ? weiter : p.parent_path() / weiter;
  }
  return std::unexpected(ELOOP);
}

bool ist_sperrdatei(std::string_view name) { return name.starts_with('.') && name.ends_with(".sperre"); }

std::expected<platform::Dateisperre, Schreibfehler> sperren(const fs::path& ziel, std::chrono::milliseconds frist) {
  const auto echt = schreibziel(ziel);
  platform::Dateisperre halter;
  // A folder that takes no lock file (read-only, full, a link in a circle) takes no write
  // either: nobody can write the store there, and a writer that tries meets the reason itself.
  if (!echt) return halter;
  std::error_code ec;
  fs::create_directories(echt->parent_path(), ec);
  const auto ergebnis =
      platform::Dateisperre::warten(echt->parent_path() / fmt::format(".{}.sperre", echt->filename().string()), halter, frist);
  if (ergebnis && *ergebnis == platform::Dateisperre::Ergebnis::besetzt) return std::unexpected(fehler_von(ziel, EWOULDBLOCK));
  return halter;
}

std::expected<void, Schreibfehler> schreiben_stueckweise_mit_grund(const fs::path& ziel_gegeben,
                                                                  const std::function<void(const Stueck&)>& erzeugen,
                                                                  Schreibart art) {
  // Through a link: the target is replaced, the link stays. Failures name the store as given.
  const auto echt = schreibziel(ziel_gegeben);
  if (!echt) return std::unexpected(fehler_von(ziel_gegeben, echt.error()));
  const fs::path& ziel = *echt;
  const fs::path tmp = temporaerer_name(ziel);
  const auto entfernen = [&] {
    std::error_code ec;
    fs::remove(tmp, ec);
  };
  std::expected<void, Schreibfehler> geschrieben;
  {
    Datei datei(tmp, ziel_gegeben);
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
    return std::unexpected(fehler_von(ziel_gegeben, letzter_fehler));
  }
  if (art.sync) {
    ordner_synchronisieren(ziel.parent_path());
    // Stores are written seconds apart; the bulk writes without sync (images, logs) don't list their folders.
    verwaiste_entfernen(ziel.parent_path(), ziel.filename().string());
  }
  // A store whose earlier write failed is written now: the window stops showing the failure.
  ablage::geschrieben(ziel_gegeben);
  return {};
}

std::expected<void, std::string> zusammen_schreiben(const std::vector<Auftrag>& auftraege) {
  struct Stand {
    fs::path tmp;                   // the new text, until it is moved
    std::optional<fs::path> alt;    // a link to the store's earlier file
    bool ersetzt = false;
  };
  std::vector<Stand> staende(auftraege.size());
  // Stores behind links are written through them, as schreiben does.
  std::vector<fs::path> ziele;
  for (const auto& a : auftraege) {
    const auto echt = schreibziel(a.ziel);
    if (!echt) return std::unexpected(fehlertext(a.ziel, echt.error()));
    ziele.push_back(*echt);
  }
  const auto aufraeumen = [&] {
    std::error_code ec;
    for (const auto& s : staende) {
      if (!s.tmp.empty() && !s.ersetzt) fs::remove(s.tmp, ec);
      if (s.alt) fs::remove(*s.alt, ec);
    }
  };
  for (std::size_t i = 0; i < auftraege.size(); ++i) {
    staende[i].tmp = temporaerer_name(ziele[i]);
    Datei datei(staende[i].tmp, auftraege[i].ziel);
    datei.anhaengen(auftraege[i].inhalt);
    if (auto ok = datei.schliessen(true); !ok) {
      aufraeumen();
      return std::unexpected(ok.error().text);
    }
  }
  for (std::size_t i = 0; i < auftraege.size(); ++i) {
    const fs::path& ziel = ziele[i];
    std::error_code ec;
    // Nothing to keep where no file stands (a folder in its place fails its move below).
    const auto art = fs::symlink_status(ziel, ec).type();
    if (art == fs::file_type::not_found || art == fs::file_type::directory) continue;
    const fs::path alt = temporaerer_name(ziel);
    fs::create_hard_link(ziel, alt, ec);
    if (ec) fs::copy_file(ziel, alt, ec);
    if (ec) {
      aufraeumen();
      return std::unexpected(fehlertext(auftraege[i].ziel, ec.value()));
    }
    staende[i].alt = alt;
  }
  for (std::size_t i = 0; i < auftraege.size(); ++i) {
    if (::rename(staende[i].tmp.c_str(), ziele[i].c_str()) == 0) {
      staende[i].ersetzt = true;
      continue;
    }
    const int fehler = errno;
    for (std::size_t j = 0; j < i; ++j) {
      std::error_code ec;
      if (staende[j].alt) fs::rename(*staende[j].alt, ziele[j], ec);
      else fs::remove(ziele[j], ec);
      if (!ec) staende[j].alt.reset();
    }
    aufraeumen();
    return std::unexpected(fehlertext(auftraege[i].ziel, fehler));
  }
  aufraeumen();
  for (std::size_t i = 0; i < auftraege.size(); ++i) {
    ordner_synchronisieren(ziele[i].parent_path());
    verwaiste_entfernen(ziele[i].parent_path(), ziele[i].filename().string());
    ablage::geschrieben(auftraege[i].ziel);
  }
  return {};
}

bool ist_temporaer(std::string_view name, std::string_view ziel) {
  // The fixed "<name>.tmp" of earlier versions counts as ours too. Without a target
  // (the start-up sweep) any "<stem>.<ext>.tmp" is such a leftover: our folders hold
  // stores, and a bare "<x>.tmp" with no store name inside is left alone.
  if (name.ends_with(".tmp") && !name.starts_with('.')) {
    const std::string_view alt = name.substr(0, name.size() - 4);
    if (!ziel.empty()) return alt == ziel;
    const auto punkt = alt.rfind('.');
    return punkt != std::string_view::npos && punkt > 0 && punkt + 1 < alt.size();
  }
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

std::expected<Dateistand, int> dateistand(const fs::path& datei) {
  struct stat st {};
  if (::stat(datei.c_str(), &st) != 0) return std::unexpected(errno);
  return Dateistand{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_size,
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                    static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

std::optional<std::string> lesen(const fs::path& datei) {
  auto inhalt = lesen_mit_fehler(datei);
  if (!inhalt) return std::nullopt;
  return std::move(*inhalt);
}

std::expected<std::string, int> lesen_mit_fehler(const fs::path& datei, std::size_t spielraum) {
  const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  struct stat st {};
  const bool regulaer = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const std::size_t erwartet = regulaer && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::string inhalt;
  int fehler = 0;
  std::size_t gelesen = 0;
  // The size the file has now and one byte more, so that its end shows without a second pass;
  // a file that grows meanwhile is read on after it.
  const std::size_t erste = erwartet + 1;
  inhalt.resize_and_overwrite(erste + spielraum, [&](char* ziel, std::size_t) {
    if (!regulaer) return std::size_t{0};
    if (erste < ZWEI_FAEDEN_AB) {
      gelesen = bereich_lesen(fd, ziel, 0, erste, fehler);
      return gelesen;
    }
    grosse_seiten(ziel, erste);
    const std::size_t mitte = erwartet / 2;
    std::size_t vorn = 0, hinten = 0;
    int fehler_hinten = 0;
    faeden::nebeneinander(
        "quarn-lese-haelfte", [&] { vorn = bereich_lesen(fd, ziel, 0, mitte, fehler); },
        [&] { hinten = bereich_lesen(fd, ziel, mitte, erste, fehler_hinten); });
    if (!fehler) fehler = fehler_hinten;
    // A file cut short meanwhile ends where the front half found its end.
    gelesen = vorn < mitte ? vorn : mitte + hinten;
    return gelesen;
  });
  // Not a plain file (a pipe, a file of /proc), or one that grew meanwhile: read on to its end.
  bool am_ende = regulaer && gelesen < erste;
  while (!fehler && !am_ende) {
    inhalt.resize_and_overwrite(std::max(2 * inhalt.capacity(), gelesen + (1 << 16) + spielraum),
                                [&](char* ziel, std::size_t platz) {
                                  const std::size_t frei = platz - spielraum - gelesen;
                                  for (;;) {
                                    const ssize_t n = regulaer ? ::pread(fd, ziel + gelesen, frei, static_cast<off_t>(gelesen))
                                                               : ::read(fd, ziel + gelesen, frei);
                                    if (n < 0 && errno == EINTR) continue;
                                    if (n < 0) fehler = errno;
                                    else if (n == 0) am_ende = true;
                                    else gelesen += static_cast<std::size_t>(n);
                                    return gelesen;
                                  }
                                });
  }
  ::close(fd);
  if (fehler) return std::unexpected(fehler);
  return inhalt;
}

bool bloeckweise_lesen(int fd, const std::function<bool(std::string_view)>& je_block) {
  std::array<char, 1 << 16> puffer;
  while (true) {
    const ssize_t n = ::read(fd, puffer.data(), puffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!je_block(std::string_view(puffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

}  // namespace qv::speicher
