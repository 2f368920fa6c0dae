// Developer command line of the frozen-shop memory: its self-check.
#include <iostream>

#include "dev/befehle.hpp"
#include "recognition/shop_gedaechtnis.hpp"

namespace {
qv::dev::Befehl shop_gedaechtnis{"shop_gedaechtnis", "Selbstpruefung des Gedaechtnisses fuer eingefrorene Laeden",
                                 [](const std::vector<std::string>& argumente) {
                                   if (!argumente.empty()) {
                                     std::cerr << "Aufruf: quarn-dev shop_gedaechtnis (ohne Argumente)\n";
                                     return 2;
                                   }
                                   return qv::shop_gedaechtnis::selbsttest();
                                 }};
}  // namespace
