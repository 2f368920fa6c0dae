// Developer command line of the text catalog: its self-check, or with --pruefen
// the report of catalog against sources (exit 1 on real defects).
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/katalog_pruefung.hpp"
#include "foundation/sprache.hpp"

namespace {
qv::dev::Befehl sprache{"sprache", "Selbstpruefung des Textkatalogs; --pruefen: Katalog gegen Quelltext",
                        [](const std::vector<std::string>& argumente) {
                          bool pruefen = false;
                          for (const auto& a : argumente) {
                            if (a == "--pruefen") {
                              pruefen = true;
                            } else {
                              std::cerr << "Aufruf: quarn-dev sprache [--pruefen]\n";
                              return 2;
                            }
                          }
                          if (pruefen) return qv::sprache::bericht() > 0 ? 1 : 0;
                          return qv::sprache::selbstpruefung();
                        }};
}  // namespace
