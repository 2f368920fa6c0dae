#pragma once
// Keeping the user's files when a store can't take them as they are: a dated copy
// beside the file, and a note of what happened (a damaged store set aside, settings
// reset to their defaults, numbers beyond every range or fields of the wrong kind read as
// missing, a damaged data file left unused, a store's unusable entries left out, a store that could not be
// written, the lock against a second start that could not be made in the per-user folder). The stores report from whatever
// thread read or wrote them; the main window tells the user once. A failed write stays
// open until a later write of that store succeeds: the window keeps it in view so long.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ablage {

enum class Art {
  BEISEITEGELEGT,   // unreadable: moved or copied aside, an empty store in its place
  ZURUECKGESETZT,   // unreadable settings: the defaults are active
  ZAHLEN_FEHLEND,   // numbers beyond every range read as missing; the original kept as a copy
  NICHT_GESCHRIEBEN,  // a write failed: the file holds what it held before
  ZURUECKGENOMMEN,    // a settings change could not be written and was taken back
  REPARIERT,        // invalid UTF-8 read as replacement characters; the original kept as a copy
  TEILE_AUSGELASSEN,  // unusable entries (or a list of the wrong kind) left out; the original kept as a copy
  FELDER_ERSETZT,   // fields of the wrong kind read as missing (their defaults apply); the original kept as a copy
  UNBENUTZT,        // a damaged data file left as it is and not used
  OHNE_EINZELINSTANZ,  // the lock against a second main window could not be made: a second start opens one
};

struct Vorfall {
  std::string datei;  // the store's file name ("verlauf.json")
  Art art = Art::BEISEITEGELEGT;
  std::string kopie;  // the name the original is kept under; empty when it could not be kept
  int fehlernummer = 0;  // the system's error number of a failed write
  // The file a failed write or the single-instance lock is about; for a failed write the
  // write of this path that succeeds closes it.
  std::filesystem::path pfad{};
  bool operator==(const Vorfall&) const = default;
  // The folder the user has to look at; empty when the event names no file.
  std::string ordner() const { return pfad.parent_path().string(); }
};

// A copy of a file beside it, "<stem>.<wort>-YYYYmmdd-HHMMSS<ext>" in local time, with
// the file's times: never over an earlier copy (a second one in the same second gets
// "-2" and so on). The copy's path, or why there is none.
std::expected<std::filesystem::path, std::string> kopie_daneben(const std::filesystem::path& datei,
                                                               std::string_view wort);

// Notes one event and tells the listener (on the calling thread). Safe from any thread.
// An event equal to one not yet taken is noted once: the start's two syncs meet the same full disk.
void melden(Vorfall vorfall);

// Every event noted and not yet taken, oldest first; each is handed out once.
std::vector<Vorfall> abholen();

// The failed writes (NICHT_GESCHRIEBEN, ZURUECKGENOMMEN) no later write of their store has
// mended, one per store (its latest), oldest first.
std::vector<Vorfall> offene_schreibfehler();
// A write of `pfad` succeeded: its open failure is mended, and the listener hears of it.
void geschrieben(const std::filesystem::path& pfad);

// The one listener, called after each event is noted and each failure mended, and at once
// when events are waiting already; an empty function removes it.
void beim_melden(std::function<void()> hoerer);

}  // namespace qv::ablage
