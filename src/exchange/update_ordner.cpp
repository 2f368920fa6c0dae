/*
 * Reaches files beneath an opened folder through descriptors, one path component at a time, and
 * replaces them by writing a neighbour and renaming it. ort walks a relative path with unterordner
 * and yields an Ort, the open parent folder plus the last name, on which the other functions then
 * work. The ersetzen overloads differ only in how they fill the new file; daneben_schreiben does
 * the creating, syncing and renaming for them. An interrupted write can leave a file ending in
 * NEU_ENDUNG, which reste_entfernen deletes later.
 */
#include "exchange/update_ordner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "exchange/update.hpp"
#include "foundation/speicher.hpp"

namespace qv::update::ordner {
namespace {

// The default argument reads errno at each call, so it must still be that of the failed call.
// Where another system call comes between, the caller saves the number and passes it.
std::string systemfehler(const std::string& was, int nr = errno) { return was + ": " + std::strerror(nr); }

std::string neuer_name(const std::string& name) { return name + NEU_ENDUNG; }

// One name on the way, opened as a folder; a link there is refused, not followed.
std::expected<Deskriptor, std::string> unterordner(int ordner, const std::string& name, bool anlegen,
                                                   const std::string& bisher) {
  int fd = ::openat(ordner, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && anlegen) {
    // EEXIST is accepted because the folder may have appeared since the first attempt. The second
    // open, again with O_NOFOLLOW, decides whether what lies there can be used.
    if (::mkdirat(ordner, name.c_str(), 0755) != 0 && errno != EEXIST) return std::unexpected(systemfehler(bisher));
    fd = ::openat(ordner, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd >= 0) return Deskriptor(fd);
  // Saved because the fstatat below can overwrite errno. That call only chooses the message; the
  // open has already refused the name.
  const int nr = errno;
  struct stat st {};
  if (::fstatat(ordner, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return std::unexpected(bisher + " ist ein symbolischer Verweis");
  if (nr == ENOTDIR) return std::unexpected(bisher + " ist kein Ordner");
  return std::unexpected(systemfehler(bisher, nr));
}

// write may take fewer bytes than offered: with n = 10 and w = 4 the pointer moves on by 4 and 6
// remain. An interrupted call is repeated; on other errors errno is left for the caller's message.
bool alles_schreiben(int fd, const char* daten, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, daten, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    daten += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Writes the new file beside the place (name + NEU_ENDUNG), then renames it over.
std::expected<void, std::string> daneben_schreiben(const Ort& o, mode_t rechte,
                                                   const std::function<bool(int)>& fuellen,
                                                   const std::function<void()>& vor_umbenennen) {
  const std::string neu = neuer_name(o.name);
  ::unlinkat(o.ordner.fd(), neu.c_str(), 0);
  // O_EXCL insists on creating the file, which is why a leftover of the same name is unlinked
  // first. Until the final rights are set, only the owner can open it.
  Deskriptor ziel(::openat(o.ordner.fd(), neu.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (ziel.fd() < 0) return std::unexpected(systemfehler(neu));
  // The message arrives as a finished string, so the unlinkat here cannot change the errno it was
  // made from.
  const auto weg = [&](const std::string& fehler) {
    ::unlinkat(o.ordner.fd(), neu.c_str(), 0);
    return std::unexpected(fehler);
  };
  if (!fuellen(ziel.fd())) return weg(systemfehler(o.name));
  // The mask drops the file type that st_mode carries: 0100755 becomes 0755. Syncing before the
  // rename keeps the target's name from pointing at content that has not reached the disk.
  if (::fchmod(ziel.fd(), rechte & 07777) != 0 || ::fsync(ziel.fd()) != 0) return weg(systemfehler(neu));
  if (vor_umbenennen) vor_umbenennen();
  // Both names lie in the same folder, so the rename replaces the target in one step.
  if (::renameat(o.ordner.fd(), neu.c_str(), o.ordner.fd(), o.name.c_str()) != 0) return weg(systemfehler(o.name));
  ::fsync(o.ordner.fd());
  return {};
}

}  // namespace

Deskriptor::~Deskriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Deskriptor& Deskriptor::operator=(Deskriptor&& o) noexcept {
  // Assigning an object to itself must not close the descriptor it goes on holding.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

std::expected<Deskriptor, std::string> oeffnen(const fs::path& ordner, bool anlegen, bool kein_verweis) {
  const fs::path voll = fs::absolute(ordner).lexically_normal();
  if (!kein_verweis) {
    Deskriptor d(::open(voll.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd() < 0) return std::unexpected(systemfehler(voll.string()));
    return d;
  }
  // A trailing slash leaves the path without a file name: "/a/b/" has to give oben "/a" and name
  // "b", just as "/a/b" does.
  const fs::path oben = voll.has_filename() ? voll.parent_path() : voll.parent_path().parent_path();
  const std::string name = (voll.has_filename() ? voll : voll.parent_path()).filename().string();
  if (anlegen) {
    std::error_code ec;
    // The error is not looked at here; a parent that could not be made shows in the open that
    // follows. The last folder is left to unterordner.
    fs::create_directories(oben, ec);
  }
  Deskriptor o(::open(oben.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (o.fd() < 0) return std::unexpected(systemfehler(oben.string()));
  // Only the root folder has no name left, and it is already open.
  if (name.empty()) return o;
  return unterordner(o.fd(), name, anlegen, voll.string());
}

std::expected<Ort, std::string> ort(int wurzel, const std::string& rel, bool anlegen) {
  const fs::path p(rel);
  // Works on a duplicate, because moving on in the loop closes the folder held so far and the
  // caller keeps its wurzel. For "a/b/c.bin" the loop opens a, then b inside a, and the result is
  // b with the name "c.bin".
  Deskriptor ordner(::fcntl(wurzel, F_DUPFD_CLOEXEC, 0));
  if (ordner.fd() < 0) return std::unexpected(systemfehler(rel));
  std::string bisher;
  const fs::path name = p.filename();
  for (const auto& teil : p.parent_path()) {
    const std::string t = teil.string();
    // Tested before the part is opened: ".." would lead out of the folder, and an absolute path
    // shows itself by its first part "/".
    if (t.empty() || t == "." || t == ".." || t == "/") return std::unexpected(rel + ": kein Pfad im Ordner");
    bisher += (bisher.empty() ? "" : "/") + t;
    auto naechster = unterordner(ordner.fd(), t, anlegen, bisher);
    if (!naechster) return std::unexpected(naechster.error());
    ordner = std::move(*naechster);
  }
  if (name.empty() || name == "." || name == "..") return std::unexpected(rel + ": kein Pfad im Ordner");
  return Ort{std::move(ordner), name.string()};
}

// A link is judged itself, not its target, and so counts as anderes. Failures other than ENOENT
// count as anderes too, so that a place that cannot be examined is not mistaken for a free one.
Art art(const Ort& o) {
  struct stat st {};
  if (::fstatat(o.ordner.fd(), o.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Art::fehlt : Art::anderes;
  return S_ISREG(st.st_mode) ? Art::datei : Art::anderes;
}

std::optional<std::string> pfad_fehler(int wurzel, const std::string& rel, bool ende) {
  const fs::path p(rel);
  Deskriptor ordner(::fcntl(wurzel, F_DUPFD_CLOEXEC, 0));
  if (ordner.fd() < 0) return systemfehler(rel);
  std::string bisher;
  for (const auto& teil : p.parent_path()) {
    bisher += (bisher.empty() ? "" : "/") + teil.string();
    // A folder on the way that does not exist yet is made by the swap: no fault.
    struct stat st {};
    if (::fstatat(ordner.fd(), teil.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return std::nullopt;
    auto naechster = unterordner(ordner.fd(), teil.string(), false, bisher);
    if (!naechster) return naechster.error();
    ordner = std::move(*naechster);
  }
  if (ende && art(Ort{std::move(ordner), p.filename().string()}) == Art::anderes)
    return rel + " ist keine gewoehnliche Datei";
  return std::nullopt;
}

mode_t rechte_von(int fd) {
  struct stat st {};
  // The whole st_mode is returned, file type included; users mask it with 07777.
  return ::fstat(fd, &st) == 0 ? st.st_mode : 0644;
}

std::expected<Deskriptor, std::string> lesen_oeffnen(const Ort& o) {
  Deskriptor d(::openat(o.ordner.fd(), o.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (d.fd() < 0) return std::unexpected(systemfehler(o.name));
  struct stat st {};
  // The kind is read from the open descriptor, not from the name, so it belongs to the very file
  // that is read afterwards.
  if (::fstat(d.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(o.name + " ist keine gewoehnliche Datei");
  return d;
}

std::expected<void, std::string> ersetzen(int quelle, const Ort& o, mode_t rechte,
                                          const std::function<void()>& vor_umbenennen) {
  struct stat st {};
  // The times are taken before the copy reads the source. The rewind is needed because the caller
  // may already have read from the descriptor.
  if (::fstat(quelle, &st) != 0 || ::lseek(quelle, 0, SEEK_SET) != 0) return std::unexpected(systemfehler(o.name));
  return daneben_schreiben(
      o, rechte,
      [&](int ziel) {
        const bool kopiert = speicher::bloeckweise_lesen(
            quelle, [&](std::string_view block) { return alles_schreiben(ziel, block.data(), block.size()); });
        if (!kopiert) return false;
        // Set after the last block, since writing would change the modification time again.
        const std::array<timespec, 2> zeiten = {st.st_atim, st.st_mtim};
        return ::futimens(ziel, zeiten.data()) == 0;
      },
      vor_umbenennen);
}

std::expected<void, std::string> ersetzen(std::string_view inhalt, const Ort& o, mode_t rechte,
                                          const std::function<void()>& vor_umbenennen) {
  return daneben_schreiben(
      o, rechte, [&](int ziel) { return alles_schreiben(ziel, inhalt.data(), inhalt.size()); }, vor_umbenennen);
}

std::expected<void, std::string> ersetzen(const std::function<bool(const Schreiber&)>& fuellen, const Ort& o,
                                          mode_t rechte) {
  return daneben_schreiben(
      o, rechte,
      [&](int ziel) {
        return fuellen([ziel](std::string_view block) { return alles_schreiben(ziel, block.data(), block.size()); });
      },
      {});
}

std::expected<void, std::string> sichern(const Ort& von, const Ort& nach) {
  const std::string neu = neuer_name(nach.name);
  ::unlinkat(nach.ordner.fd(), neu.c_str(), 0);
  // linkat does not replace an existing name, so the link is made under the new name and renamed.
  // Both names then share one file: replacing the original by renaming leaves the backup whole,
  // whereas writing into it would change both. Any failure to link leads to the copy below.
  if (::linkat(von.ordner.fd(), von.name.c_str(), nach.ordner.fd(), neu.c_str(), 0) == 0) {
    if (::renameat(nach.ordner.fd(), neu.c_str(), nach.ordner.fd(), nach.name.c_str()) == 0) return {};
    const int nr = errno;
    ::unlinkat(nach.ordner.fd(), neu.c_str(), 0);
    return std::unexpected(systemfehler(nach.name, nr));
  }
  auto quelle = lesen_oeffnen(von);
  if (!quelle) return std::unexpected(quelle.error());
  struct stat st {};
  if (::fstat(quelle->fd(), &st) != 0) return std::unexpected(systemfehler(von.name));
  return ersetzen(quelle->fd(), nach, st.st_mode);
}

int reste_entfernen(const fs::path& ordner) {
  int entfernt = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(ordner, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Separate from ec, so that a file that cannot be removed does not end the walk.
    std::error_code e;
    // symlink_status looks at the link itself, so a link with this ending is removed and its
    // target stays. Folders with the ending are kept.
    if (name.ends_with(NEU_ENDUNG) && it->symlink_status(e).type() != fs::file_type::directory &&
        fs::remove(it->path(), e) && !e)
      ++entfernt;
  }
  return entfernt;
}

}  // namespace qv::update::ordner
