// Developer command line of the text catalog.
#include <iostream>

#include "dev/befehle.hpp"
#include "foundation/sprache.hpp"

namespace {
qv::dev::Befehl sprache{"sprache", "Selbstpruefung des Textkatalogs und der Sprachumschaltung",
                        [] { return qv::sprache::selbstpruefung(); }};
}  // namespace
