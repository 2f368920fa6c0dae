// Developer command line of the program update.
#include "dev/befehle.hpp"
#include "exchange/update.hpp"

namespace {

qv::dev::Befehl update{"update", "Programmaktualisierung: --pruefen, --meta, sonst Selbstprüfung",
                       {{"--pruefen", "nach einer neuen Fassung fragen und das Ergebnis zeigen", true},
                        {"--meta", "die Angaben der laufenden Fassung zeigen", true}},
                       [](const std::vector<std::string>& args) { return qv::update::befehlszeile(args); }};

}  // namespace
