#pragma once
// Files of the program folder and of the staging folder, reached beneath their
// folder one name at a time without ever following a symbolic link: a manifest
// path that runs through a link (or a linked `alt/` or staging folder) would
// otherwise read or write outside them. Every new file is written beside its
// target and renamed over it, so a target is at every moment old or new, whole.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv::update::ordner {

namespace fs = std::filesystem;

// An open file descriptor, closed with the object.
class Deskriptor {
 public:
  explicit Deskriptor(int fd = -1) : fd_(fd) {}
  ~Deskriptor();
  Deskriptor(Deskriptor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Deskriptor& operator=(Deskriptor&& o) noexcept;
  Deskriptor(const Deskriptor&) = delete;
  Deskriptor& operator=(const Deskriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Opens a folder. With kein_verweis the folder itself must not be a link (the folders
// above it may be); with anlegen a missing folder is created (and its parents).
std::expected<Deskriptor, std::string> oeffnen(const fs::path& ordner, bool anlegen, bool kein_verweis = true);

// The place of a relative path beneath an opened folder: its parent folder, opened
// without following a link on the way, and its last name. With anlegen missing
// folders on the way are created.
struct Ort {
  Deskriptor ordner;
  std::string name;
};
std::expected<Ort, std::string> ort(int wurzel, const std::string& rel, bool anlegen);

enum class Art { fehlt, datei, anderes };
Art art(const Ort& o);

// The first reason why rel beneath the opened folder is no safe program file:
// a link or a file on the way, or (with ende) a link, folder or device at its end.
// Nothing when it is a plain file or does not exist yet.
std::optional<std::string> pfad_fehler(int wurzel, const std::string& rel, bool ende = true);

// The access rights of an open file (0644 when they cannot be read).
mode_t rechte_von(int fd);

// The plain file at a place, opened for reading (never through a link).
std::expected<Deskriptor, std::string> lesen_oeffnen(const Ort& o);

// Puts a copy of the open file `quelle` (from its start) at the place: written beside
// it, synced and renamed over it, with the given access rights and the source's times.
// vor_umbenennen runs between the two steps.
std::expected<void, std::string> ersetzen(int quelle, const Ort& o, mode_t rechte,
                                          const std::function<void()>& vor_umbenennen = {});
std::expected<void, std::string> ersetzen(std::string_view inhalt, const Ort& o, mode_t rechte,
                                          const std::function<void()>& vor_umbenennen = {});
// The same for content that arrives piece by piece: fuellen is called once and hands
// each piece to the writer it gets (false from the writer: the write failed). When
// fuellen returns false the new file is removed and the target stays as it was.
using Schreiber = std::function<bool(std::string_view)>;
std::expected<void, std::string> ersetzen(const std::function<bool(const Schreiber&)>& fuellen, const Ort& o,
                                          mode_t rechte);

// Keeps the file at `von` at `nach`: a hard link where the two share a file system,
// else a copy; placed beside `nach` first and renamed over it.
std::expected<void, std::string> sichern(const Ort& von, const Ort& nach);

// Removes the leftovers of interrupted writes (names ending in NEU_ENDUNG) below a
// folder, links never followed; the number removed.
int reste_entfernen(const fs::path& ordner);

}  // namespace qv::update::ordner
