// quarn-dev bericht [--quelle DATEI] [--ziel DATEI] [--kein-spiegel]: writes the
// HTML report from the run archive and renews the runs.json mirror.
#include "dev/befehle.hpp"
#include "exchange/report.hpp"

namespace {

using qv::dev::Hilfetext;

// The words as the shared parse hands them on: each option followed by its value.
qv::report::Auftrag auftrag(const std::vector<std::string>& argumente) {
  qv::report::Auftrag a;
  for (std::size_t i = 0; i < argumente.size(); ++i) {
    if (argumente[i] == "--kein-spiegel")
      a.spiegel = false;
    else if (argumente[i] == "--quelle" && i + 1 < argumente.size())
      a.quelle = argumente[++i];
    else if (argumente[i] == "--ziel" && i + 1 < argumente.size())
      a.ziel = argumente[++i];
  }
  return a;
}

// The report's usage keeps its own German lines in every language.
qv::dev::Befehl bericht{"bericht", "befehlszeile.modul.bericht",
                        {{.name = "--quelle DATEI",
                          .hilfe = Hilfetext::fest("Datenquelle (Standard: data/verlauf.json - der ganze Verlauf)"),
                          .vorhanden = true},
                         {"--ziel DATEI", Hilfetext::fest("Zieldatei (Standard: reports/index.html)")},
                         {"--kein-spiegel", Hilfetext::fest("data/runs.json nicht mit erneuern")}},
                        [](const std::vector<std::string>& argumente) { return qv::report::main(auftrag(argumente)); },
                        Hilfetext::fest("Erzeugt den HTML-Bericht aus dem Durchgangs-Protokoll.")};

}  // namespace
