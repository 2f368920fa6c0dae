#pragma once
// How build names and keys are compared: trimmed, and without regard to case
// (full Unicode lower-case mapping, independent of the locale). Built on the
// shared helpers; these names stay for the callers that compare names.
#include <string>
#include <string_view>

#include "foundation/helfer.hpp"

namespace qv::textvergleich {

// Without leading and trailing white space, as a text of its own.
inline std::string getrimmt(std::string_view text) { return std::string(helfer::getrimmt(text)); }
// Lower case of a UTF-8 text.
inline std::string klein(std::string_view text) { return helfer::klein_unicode(text); }
// The lookup form of a name: trimmed, then lower case.
inline std::string schluessel(std::string_view text) { return klein(helfer::getrimmt(text)); }
// The first n characters (code points) of a UTF-8 text.
inline std::string vorne(std::string_view text, std::size_t n) { return helfer::vorne(text, n); }

}  // namespace qv::textvergleich
