#pragma once
// The reason a file step failed, as a few words a user can act on in the active
// language ("ist ein Ordner", "keine Berechtigung", "Datenträger voll"), instead of
// the system's English message or a type name. One place for every store, reader
// and view, so that a folder is called a folder wherever it is met.
#include <string>
#include <system_error>

namespace qv::systemgrund {

// The reason for a system error number (errno); a number without a text of ours is
// named by its number ("Systemfehler 131"), never by the system's English words.
std::string text(int fehler);
std::string text(const std::error_code& fehler);

// The same reason in the console's language, German, whatever the window speaks: a
// console line is one language from its first word to its last.
std::string protokolltext(int fehler);

}  // namespace qv::systemgrund
