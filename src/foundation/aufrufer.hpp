#pragma once
// The standard streams of whoever started the program: a terminal, a pipe or a
// file. The start-up log takes standard output and standard error over; what the
// caller must get (the help, a refused command line, a failed start) is written
// to the caller's streams as well.
#include <string_view>

namespace qv::aufrufer {

// Keeps the caller's standard output and standard error; call before the streams
// are redirected into the log whose descriptor is given. A stream that already is
// that log is not kept (its lines would stand there twice), nor one that is closed.
// Later calls keep what the first kept.
void behalten(int log);

// Writes text to the caller's kept stream (standard error when fehlerstrom);
// nothing when the streams were never redirected, since then they are the
// caller's own. A reader that went away costs the text, never the process.
void schreiben(std::string_view text, bool fehlerstrom);

}  // namespace qv::aufrufer
