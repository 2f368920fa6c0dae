// Developer command line of the theme: its self-check.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/app_theme.hpp"

namespace {
qv::dev::Befehl app_theme{"app_theme", "Selbstpruefung der Formatierhelfer, der Palette und der Masse",
                          [](const std::vector<std::string>& argumente) {
                            if (!argumente.empty()) {
                              std::cerr << "Aufruf: quarn-dev app_theme (ohne Argumente)\n";
                              return 2;
                            }
                            return qv::app_theme::selbstpruefung();
                          }};
}  // namespace
