#include "foundation/kommandozeile.hpp"

#include <iostream>

namespace qv::kommandozeile {

std::optional<int> parsen(CLI::App& cli, const std::vector<std::string>& argumente, std::string_view programm) {
  std::vector<std::string> umgekehrt(argumente.rbegin(), argumente.rend());
  try {
    cli.parse(umgekehrt);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help() << std::flush;
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << cli.help() << programm << ": Fehler: " << e.what() << std::endl;
    return 2;
  }
  return std::nullopt;
}

}  // namespace qv::kommandozeile
