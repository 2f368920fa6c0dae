#pragma once
#include <string>

namespace qv::tk {

// Modal error box with one OK button, shown in an interpreter of its own.
// Without a display nothing is shown. Returns whether the box was shown.
bool fehlerfenster(const std::string& titel, const std::string& text);

}  // namespace qv::tk
