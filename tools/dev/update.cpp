// Developer command line of the program update.
#include "dev/befehle.hpp"
#include "exchange/update.hpp"

namespace {

qv::dev::Befehl update{"update", "Programmaktualisierung: --pruefen, --meta, sonst Selbstpruefung",
                       [](const std::vector<std::string>& args) { return qv::update::befehlszeile(args); }};

}  // namespace
