#pragma once
// The pieces json_io writes JSON text with, shared with json_schnell's writer of parsed
// pieces so that both give the same bytes, and with helfer::sichtbar, which shows a control
// character as a file holds it. Not for other modules: they write through json_io.
#include <charconv>
#include <string>
#include <string_view>

namespace qv::json_io::teile {

// ASCII without anything to escape (nearly every key and value).
bool schlicht(std::string_view s);
// A string literal: UTF-8 as it is (invalid sequences as U+FFFD), the escapes JSON needs.
void zeichenkette(std::string& aus, std::string_view roh);
// A control character (below U+0020, or DEL and C1 for helfer::sichtbar) as JSON escapes
// it: a backslash and "n", "t", ... or "u001b".
void steuerzeichen(std::string& aus, unsigned zeichen);
// A line break and the indentation of the level; nothing on one line (einzug < 0).
void zeilenumbruch(std::string& aus, int einzug, int stufe);

template <typename Zahl>
void ganzzahl(std::string& aus, Zahl n) {
  char puffer[24];
  const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, n);
  aus.append(puffer, ende);
}

}  // namespace qv::json_io::teile
