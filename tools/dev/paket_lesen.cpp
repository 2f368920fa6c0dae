// Developer command line of the pack-label reader: its self-check, or with --lernen
// the learning of word templates.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "dev/befehle.hpp"
#include "recognition/paket_lernen.hpp"
#include "recognition/paket_lesen.hpp"

namespace {
namespace pl = qv::paket_lesen;

qv::dev::Befehl paket_lesen{"paket_lesen", "Paket-Etiketten: Selbstprüfung (--lernen: Wortvorlagen lernen)",
                            {{"--lernen", "Vorlagen lernen: Deutsch aus den Referenzbildern, die Sprache aus dem Mitschnitt"},
                             {"sprache", "Sprache des Mitschnitts (Vorgabe en)", false, {}, "--lernen"}},
                            [](const std::vector<std::string>& argumente) {
                              if (!argumente.empty()) return pl::lernen_kommandozeile(argumente);
                              return pl::selbstpruefung();
                            }};

}  // namespace
