#pragma once
// How build names and keys are compared: trimmed, and without regard to case
// (full Unicode lower-case mapping, independent of the locale).
#include <string>
#include <string_view>

namespace qv::textvergleich {

// Without leading and trailing white space.
std::string getrimmt(std::string_view text);
// Lower case of a UTF-8 text.
std::string klein(std::string_view text);
// The first n characters (code points) of a UTF-8 text.
std::string vorne(std::string_view text, std::size_t n);
// Compatibility decomposition (NFKD) without the combining marks: "ä" -> "a", "é" -> "e", "ﬁ" -> "fi".
std::string ohne_zeichen(std::string_view text);
// The lookup form of a name: trimmed, then lower case.
inline std::string schluessel(std::string_view text) { return klein(getrimmt(text)); }

}  // namespace qv::textvergleich
