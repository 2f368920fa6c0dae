// quarn-dev pfade [--zeigen]: the storage locations, or the self-check of the
// locations and the seeding of shipped data.
#include <iostream>

#include <CLI/CLI.hpp>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"

namespace {
qv::dev::Befehl pfade{"pfade", "Ablageorte zeigen (--zeigen) oder Ablage und Mitlieferung pruefen",
                      [](const std::vector<std::string>& argumente) {
                        CLI::App cli{"Ablageorte und Mitlieferung", "quarn-dev pfade"};
                        bool zeigen = false;
                        cli.add_flag("--zeigen", zeigen, "alle Ablageorte ausgeben");
                        std::vector<std::string> umgekehrt(argumente.rbegin(), argumente.rend());
                        try {
                          cli.parse(umgekehrt);
                        } catch (const CLI::CallForHelp&) {
                          std::cout << cli.help();
                          return 0;
                        } catch (const CLI::ParseError& e) {
                          std::cerr << cli.help() << "quarn-dev pfade: Fehler: " << e.what() << std::endl;
                          return 2;
                        }
                        if (!zeigen) return qv::pfade::selbstpruefung();
                        qv::pfade::zeigen();
                        return 0;
                      }};
}  // namespace
