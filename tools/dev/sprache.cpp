// Developer command line of the text catalog: its self-check, or with --pruefen
// the report of catalog against sources (exit 1 on real defects).
#include <algorithm>

#include "dev/befehle.hpp"
#include "foundation/katalog_pruefung.hpp"
#include "foundation/sprache.hpp"

namespace {
qv::dev::Befehl sprache{"sprache", "befehlszeile.modul.sprache",
                        {{"--pruefen", "befehlszeile.modul.sprache.pruefen"}},
                        [](const std::vector<std::string>& argumente) {
                          if (!argumente.empty()) return qv::sprache::bericht() > 0 ? 1 : 0;
                          return qv::sprache::selbstpruefung();
                        }};
}  // namespace
