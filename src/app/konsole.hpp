#pragma once
// The main window's own log function: every line starts with the time of day.
#include <string_view>

namespace qv::app {

void log(std::string_view text);

}  // namespace qv::app
