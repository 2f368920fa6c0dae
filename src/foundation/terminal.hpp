#pragma once
// The terminal the program was started from. The start-up log takes standard output
// and standard error over; what a user at a terminal must see (the help, a refused
// command line, a failed start) is written there as well.
#include <string_view>

namespace qv::terminal {

// Keeps standard output and standard error where they are terminals; call before
// the streams are redirected. Later calls keep what the first kept.
void behalten();

// Writes text to the kept terminal (standard error when fehlerstrom); nothing when
// that stream was no terminal or was never redirected.
void schreiben(std::string_view text, bool fehlerstrom);

}  // namespace qv::terminal
