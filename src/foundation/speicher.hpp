#pragma once
// The one writer of whole stores: a temporary file in the target folder, flushed
// and synced, moved over the target in one step, then the folder synced. A store that
// is a symbolic link (an archive kept in a synced folder) is written through it: the
// temporary file lies beside the link's final target and replaces that. Every
// temporary file has a name no other writer uses (".<name>.<pid>.<n>.<random>.tmp"),
// so two processes writing one store never share one; the temporary files that
// killed writers left behind are removed once they are a minute old.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_io.hpp"
#include "platform/dateisperre.hpp"

namespace qv::speicher {

struct Schreibart {
  // Tries of the replace step; between tries a pause of 0.04 s times the attempt.
  int versuche = 1;
  // fsync the file and its folder.
  bool sync = true;
};

// The stores that two processes may write: 6 tries of the replace.
inline constexpr Schreibart GETEILTER_SPEICHER{.versuche = 6, .sync = true};

// A temporary file older than this whose writer is gone.
inline constexpr int VERWAIST_AB_S = 60;

std::expected<void, std::string> schreiben(const std::filesystem::path& ziel, std::string_view inhalt,
                                           Schreibart art = {});

// Why a write failed: the system's error number, for a reason the window words in the
// user's language, and the line that names the store and that reason.
struct Schreibfehler {
  int fehlernummer = 0;
  std::string text;
};
// schreiben and schreiben_stueckweise for the stores that tell the user of a failed write.
std::expected<void, Schreibfehler> schreiben_mit_grund(const std::filesystem::path& ziel, std::string_view inhalt,
                                                       Schreibart art = {});

// The same for a text too large to build whole first: `erzeugen` hands it over piece
// by piece, in order. An exception from `erzeugen` removes the temporary file and passes on.
using Stueck = std::function<void(std::string_view)>;
std::expected<void, std::string> schreiben_stueckweise(const std::filesystem::path& ziel,
                                                       const std::function<void(const Stueck&)>& erzeugen,
                                                       Schreibart art = {});
std::expected<void, Schreibfehler> schreiben_stueckweise_mit_grund(
    const std::filesystem::path& ziel, const std::function<void(const Stueck&)>& erzeugen, Schreibart art = {});

// The file a write of `ziel` replaces: ziel itself, or the final target of the symbolic
// link(s) it is; the system error number when the links go round in a circle (ELOOP).
std::expected<std::filesystem::path, int> schreibziel(const std::filesystem::path& ziel);

// One writer at a time for one store, across processes: a lock on the hidden file
// ".<name>.sperre" beside the store's final target, held while the store is read, changed
// and written (a read-merge-write of two processes must not lose what the other wrote).
// Threads of one process exclude each other too. Waits up to `frist` for another holder;
// then the failure names the store and the reason (EWOULDBLOCK: another one writes it). A
// folder that takes no lock file takes no write either: the lock is then not held, and a
// writer meets the folder's reason when it writes. Never taken twice by one thread at a time.
inline constexpr std::chrono::milliseconds SPERRE_FRIST{20000};
std::expected<platform::Dateisperre, Schreibfehler> sperren(const std::filesystem::path& ziel,
                                                            std::chrono::milliseconds frist = SPERRE_FRIST);
// Whether a file name is such a lock's.
bool ist_sperrdatei(std::string_view dateiname);

// Several stores that belong together (the files one command writes), written as one:
// every text into a temporary file beside its store, flushed and synced, and only when
// all of them are written, each moved over its store. A failure before the first move
// leaves every store as it was; a failed move puts back the stores moved before it (a
// link to each earlier file is kept until the last move; a store that had no file is
// removed again). The error names the store and the reason.
struct Auftrag {
  std::filesystem::path ziel;
  std::string inhalt;
};
std::expected<void, std::string> zusammen_schreiben(const std::vector<Auftrag>& auftraege);

// JSON through json_io::text, then schreiben.
std::expected<void, std::string> json_schreiben(const std::filesystem::path& ziel, const json_io::Json& wert,
                                                int einzug, Schreibart art = {});

// Removes the temporary files of our writer in the folder that are older than
// VERWAIST_AB_S (all targets, or only those of the file named `nur_fuer`); the count.
// Every successful synced write does this for its own target.
int verwaiste_entfernen(const std::filesystem::path& ordner, std::string_view nur_fuer = {});
// Whether a file name has the form of our temporary files (for `ziel`, when given).
bool ist_temporaer(std::string_view dateiname, std::string_view ziel = {});

// Runs versuch up to n times until it returns true, pausing 0.04 s times the attempt number in between.
bool mit_wiederholung(int n, const std::function<bool()>& versuch);

// The whole file as bytes; nothing when it can't be read.
std::optional<std::string> lesen(const std::filesystem::path& datei);
// The same with the system error number of a failed open or read (a folder gives EISDIR):
// for readers that must tell a missing file from one that is there but unreadable.
// `spielraum`: bytes of spare capacity left after the content (for parsers that read ahead).
// A large file is read in two halves on two threads into memory on huge pages where the
// system offers them.
std::expected<std::string, int> lesen_mit_fehler(const std::filesystem::path& datei, std::size_t spielraum = 0);
// Reads an open file from its current position to its end in blocks of 64 KiB and
// hands each block to `je_block`; false when a read fails or `je_block` returns false.
bool bloeckweise_lesen(int fd, const std::function<bool(std::string_view)>& je_block);

// What a file looks like from outside at one moment: a file that is neither written nor
// replaced (an atomic replacement brings another inode) keeps its stand. For readers
// that keep what they built from a file until it changes, and for readers that must
// notice a write while they read. Fails with the system error number.
struct Dateistand {
  std::uint64_t geraet = 0;
  std::uint64_t inode = 0;
  std::int64_t groesse = 0;
  std::int64_t geaendert_ns = 0;
  // The inode's change time: a user may set the modification time back (touch -r), never
  // this one, and a change of the file's permissions moves it too.
  std::int64_t status_ns = 0;
  bool operator==(const Dateistand&) const = default;
};
std::expected<Dateistand, int> dateistand(const std::filesystem::path& datei);

}  // namespace qv::speicher
