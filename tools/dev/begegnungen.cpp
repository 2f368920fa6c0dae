// quarn-dev begegnungen [--bauen | --bericht]: build the shipped encounter data from
// the game's locale files, print the report of the player's choices, or run the
// self-check (no switch).
#include <iostream>

#include "dev/befehle.hpp"
#include "evaluation/begegnungen.hpp"

namespace {
qv::dev::Befehl begegnungen{
    "begegnungen", "befehlszeile.modul.begegnungen",
    {{"--bauen", "befehlszeile.modul.begegnungen.bauen", true},
     {"--bericht", "befehlszeile.modul.begegnungen.bericht", true}},
    [](const std::vector<std::string>& argumente) {
      namespace b = qv::begegnungen;
      const bool bauen = argumente.size() == 1 && argumente[0] == "--bauen";
      const bool bericht = argumente.size() == 1 && argumente[0] == "--bericht";
      try {
        if (bericht) {
          std::cout << b::bericht();
          return 0;
        }
        if (bauen) {
          const auto r = b::bauen(true);
          if (!r.daten) {
            std::cout << r.fehler << std::endl;
            return 1;
          }
          std::cout << (*r.daten)["begegnungen"].size() << " Nichtspieler nach " << b::datei().string() << std::endl;
          return 0;
        }
        return b::selbstpruefung();
      } catch (const std::exception& e) {
        // The tallies read the run archive; a busy archive ends the command with its message.
        std::cerr << e.what() << std::endl;
        return 1;
      }
    }};
}  // namespace
