#pragma once
// Small helpers for text and JSON that many modules need, each in one place:
// lower case (ASCII for keys, file names and tags; Unicode for names people type),
// trimming with one whitespace set, rounding to int, optional values as JSON,
// exceptions and system errors as text. Joining a list is fmt::join (<fmt/ranges.h>).
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json_io.hpp"
#include "tk/tk.hpp"

namespace qv::helfer {

// Python's str.strip() set of ASCII whitespace.
inline constexpr std::string_view LEERRAUM = " \t\n\r\f\v";

// Only A-Z become a-z; every other byte stays (file names, tags, registry keys, hex).
std::string klein_ascii(std::string_view text);
inline char klein_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
// Unicode lower case (ICU, root locale) for names and texts people type ("ÄRGER" -> "ärger").
std::string klein_unicode(std::string_view text);
// Unicode upper case (ICU, root locale): "Niederlage" -> "NIEDERLAGE".
std::string gross_unicode(std::string_view text);

bool ist_leerraum(char c);
// Without LEERRAUM at both ends.
std::string_view getrimmt(std::string_view text);

// The first n characters (code points, not bytes) of a UTF-8 text.
std::string vorne(std::string_view text, std::size_t n);
// The number of characters (code points) of a UTF-8 text.
std::size_t zeichenzahl(std::string_view text);
// The text on one line (every run of whitespace one blank, none at the ends), and
// when it is longer than n characters its first n - 1 with "…" (nothing for n = 0).
std::string einzeilig_gekuerzt(std::string_view text, std::size_t n);

// Text from outside (a name from a save, the run archive or a data file) as a console line
// or a label shows it: every control character (C0, DEL, C1) as a JSON escape, a backslash
// and "n", "t", ... or "u0000", so that none acts on a terminal, vanishes or breaks a line;
// every other character as it is.
std::string sichtbar(std::string_view text);

// Whole number, halves to even (as Python's round and the pixel geometry use it).
int ganz(double x);

// The value, or null when there is none.
template <typename T>
json_io::Json als_json(const std::optional<T>& wert) {
  return wert ? json_io::Json(*wert) : json_io::Json(nullptr);
}

// "type: message" of an exception, as thread loops and callbacks print it.
using tk::ausnahme_text;
// Only the message of an exception ("unbekannter Fehler" for one without), for texts users see.
std::string ausnahme_meldung(std::exception_ptr ausnahme);

}  // namespace qv::helfer
