#pragma once
// How build names and keys are compared: trimmed, and without regard to case
// (full Unicode lower-case mapping, independent of the locale).
#include <string>
#include <string_view>

#include "foundation/helfer.hpp"

namespace qv::textvergleich {

// The lookup form of a name: trimmed, then lower case.
inline std::string schluessel(std::string_view text) { return helfer::klein_unicode(helfer::getrimmt(text)); }

}  // namespace qv::textvergleich
