// quarn-dev bericht [--quelle DATEI] [--ziel DATEI] [--kein-spiegel]: writes the
// HTML report from the run archive and renews the runs.json mirror.
#include "dev/befehle.hpp"
#include "exchange/report.hpp"

namespace {
qv::dev::Befehl bericht{"bericht", "HTML-Bericht aus dem Durchgangs-Protokoll schreiben",
                        {{.name = "--quelle DATEI",
                          .hilfe = "Datenquelle (Standard: data/verlauf.json - der ganze Verlauf)",
                          .vorhanden = true},
                         {"--ziel DATEI", "Zieldatei (Standard: reports/index.html)"},
                         {"--kein-spiegel", "data/runs.json nicht mit erneuern"}},
                        [](const std::vector<std::string>& argumente) { return qv::report::main(argumente); }};
}  // namespace
