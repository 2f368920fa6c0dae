#include "support/unbeschreibbar.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "support/testumgebung.hpp"

namespace qv::test {
namespace fs = std::filesystem;
namespace {

// Room for the folders' content; the rest is filled.
constexpr const char* TMPFS_GROESSE = "size=16m";

// The file size limit the process had before it stood in for a full disk.
rlimit g_groesse_vorher{};

// The calling thread's right to write where the file modes forbid it, on or off. Threads
// take their capabilities from the thread that starts them.
void modusrechte(bool an) {
  __user_cap_header_struct kopf{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct daten[2]{};
  if (::syscall(SYS_capget, &kopf, daten) != 0) return;
  const unsigned bit = 1u << CAP_DAC_OVERRIDE;
  if (an) daten[0].effective |= daten[0].permitted & bit;
  else daten[0].effective &= ~bit;
  ::syscall(SYS_capset, &kopf, daten);
}

// A mount namespace of this process's own, so that nothing mounted here is seen outside;
// false when the system refuses it.
bool eigener_namensraum(std::string& grund) {
  static int ergebnis = -1;
  static std::string fehler;
  if (ergebnis < 0) {
    ergebnis = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ergebnis) fehler = std::strerror(errno);
  }
  grund = fehler;
  return ergebnis == 1;
}

// Writes until not one byte more fits.
void auffuellen(const fs::path& ordner) {
  const int fd = ::open((ordner / "fuellung").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("Fuellung nicht anlegbar: " + std::string(std::strerror(errno)));
  const std::string block(1 << 16, 'x');
  for (std::size_t laenge = block.size(); laenge > 0;) {
    if (::write(fd, block.data(), laenge) < 0) {
      if (errno != ENOSPC) break;
      laenge /= 2;
    }
  }
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Unbeschreibbar::Unbeschreibbar(Art art, std::vector<fs::path> ordner) : art_(art), ordner_(std::move(ordner)) {
  if (art_ == Art::schreibgeschuetzt) {
    weise_ = "Ordner ohne Schreibrecht (auch fuer root)";
    return;
  }
  std::string grund;
  if (!eigener_namensraum(grund)) {
    weise_ = "Dateigroessengrenze statt voller Platte (kein eigenes Dateisystem einhaengbar: " + grund + ")";
    return;
  }
  for (const auto& o : ordner_) {
    // The folder's content moves onto the small file system mounted over it.
    const fs::path kopie = neuer_ordner("vor_dem_einhaengen");
    fs::copy(o, kopie, fs::copy_options::recursive);
    if (::mount("tmpfs", o.c_str(), "tmpfs", 0, TMPFS_GROESSE) != 0)
      throw std::runtime_error("tmpfs ueber " + o.string() + ": " + std::strerror(errno));
    eingehaengt_.push_back(o);
    fs::copy(kopie, o, fs::copy_options::recursive);
  }
  weise_ = "volle tmpfs";
}

void Unbeschreibbar::sperren() {
  gesperrt_ = true;
  std::cout << "Unbeschreibbar: " << weise_ << std::endl;
  if (art_ == Art::schreibgeschuetzt) {
    for (const auto& o : ordner_) fs::permissions(o, fs::perms::owner_write, fs::perm_options::remove);
    modusrechte(false);
    return;
  }
  if (!eingehaengt_.empty()) {
    for (const auto& o : eingehaengt_) auffuellen(o);
    return;
  }
  std::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &g_groesse_vorher);
  const rlimit grenze{0, g_groesse_vorher.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &grenze);
}

int Unbeschreibbar::fehlernummer() const {
  if (art_ == Art::schreibgeschuetzt) return EACCES;
  return eingehaengt_.empty() ? EFBIG : ENOSPC;
}

Unbeschreibbar::~Unbeschreibbar() {
  if (gesperrt_ && art_ == Art::schreibgeschuetzt) {
    modusrechte(true);
    std::error_code ec;
    for (const auto& o : ordner_) fs::permissions(o, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  if (gesperrt_ && art_ == Art::voll && eingehaengt_.empty()) ::setrlimit(RLIMIT_FSIZE, &g_groesse_vorher);
  for (const auto& o : eingehaengt_) ::umount2(o.c_str(), MNT_DETACH);
}

}  // namespace qv::test
