#pragma once
// Keeping the user's files when a store can't take them as they are: a dated copy
// beside the file, and a note of what happened (a damaged store set aside, settings
// reset to their defaults, numbers beyond every range read as missing, a damaged data
// file left unused, a store that could not be written). The stores report from whatever
// thread read or wrote them; the main window tells the user once.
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
  UNBENUTZT,        // a damaged data file left as it is and not used
};

struct Vorfall {
  std::string datei;  // the store's file name ("verlauf.json")
  Art art = Art::BEISEITEGELEGT;
  std::string kopie;  // the name the original is kept under; empty when it could not be kept
  int fehlernummer = 0;  // the system's error number of a failed write
  bool operator==(const Vorfall&) const = default;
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

// The one listener, called after each event is noted, and at once when events are
// waiting already; an empty function removes it.
void beim_melden(std::function<void()> hoerer);

}  // namespace qv::ablage
