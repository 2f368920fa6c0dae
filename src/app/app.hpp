#pragma once
// The main window's entry.
#include <string>
#include <vector>

namespace qv::app {

// Takes the arguments after the program name; returns the exit code.
int main(const std::vector<std::string>& argumente);

}  // namespace qv::app
