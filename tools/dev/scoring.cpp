// Developer command line of the rating engine: demonstration tables and self-check.
#include <iostream>

#include "dev/befehle.hpp"
#include "evaluation/scoring_pruefung.hpp"

namespace {
qv::dev::Befehl scoring{"scoring", "Bewertungs-Demo und Selbstpruefung auf den mitgelieferten Daten",
                        [](const std::vector<std::string>& argumente) {
                          if (!argumente.empty()) {
                            std::cerr << "Aufruf: quarn-dev scoring (ohne Argumente)\n";
                            return 2;
                          }
                          return qv::scoring::selbstpruefung();
                        }};
}  // namespace
