// Developer command line of the text catalog.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/sprache.hpp"

namespace {
qv::dev::Befehl sprache{"sprache", "Selbstpruefung des Textkatalogs und der Sprachumschaltung",
                        [](const std::vector<std::string>& argumente) {
                          if (!argumente.empty()) {
                            std::cerr << "Aufruf: quarn-dev sprache (ohne Argumente)\n";
                            return 2;
                          }
                          return qv::sprache::selbstpruefung();
                        }};
}  // namespace
