// Developer command line of the program update.
#include "dev/befehle.hpp"
#include "exchange/update.hpp"

namespace {

// Declares the update command with its two options and passes the arguments on to
// qv::update::befehlszeile, whose result it returns.
qv::dev::Befehl update{"update", "befehlszeile.modul.update",
                       {{"--pruefen", "befehlszeile.modul.update.pruefen", true},
                        {"--meta", "befehlszeile.modul.update.meta", true}},
                       [](const std::vector<std::string>& args) { return qv::update::befehlszeile(args); }};

}  // namespace
