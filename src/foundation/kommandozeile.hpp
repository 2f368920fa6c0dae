#pragma once
// Command lines of the program's entries: "--help" prints the help and ends with 0,
// a refused command line prints the usage and the error on the error stream and
// ends with 2; both reach the terminal too when the start-up log took the streams.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace qv::kommandozeile {

// Parses the arguments after the program name; nothing when they were taken,
// else the exit code to end with.
std::optional<int> parsen(CLI::App& cli, const std::vector<std::string>& argumente, std::string_view programm);

}  // namespace qv::kommandozeile
