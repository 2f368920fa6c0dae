#include "foundation/kommandozeile.hpp"

#include <iostream>

#include "foundation/terminal.hpp"

namespace qv::kommandozeile {

std::optional<int> parsen(CLI::App& cli, const std::vector<std::string>& argumente, std::string_view programm) {
  std::vector<std::string> umgekehrt(argumente.rbegin(), argumente.rend());
  try {
    cli.parse(umgekehrt);
  } catch (const CLI::CallForHelp&) {
    const std::string hilfe = cli.help();
    std::cout << hilfe << std::flush;
    terminal::schreiben(hilfe, false);
    return 0;
  } catch (const CLI::ParseError& e) {
    const std::string text = cli.help() + std::string(programm) + ": Fehler: " + e.what() + "\n";
    std::cerr << text << std::flush;
    terminal::schreiben(text, true);
    return 2;
  }
  return std::nullopt;
}

}  // namespace qv::kommandozeile
