// quarn-dev codex [bericht|pruefen|bauen|speichern|optionen|sprites|hilfe]: prepares
// and checks the compendium codex.json in the writable data folder.
#include "dev/befehle.hpp"
#include "game/codex_werkzeug.hpp"

namespace {
// The usage says what the tool joins, from where to where, and its commands.
qv::dev::Befehl codex{"codex", "befehlszeile.modul.codex",
                      {{.name = "befehl",
                        .hilfe = "befehlszeile.modul.codex.befehl",
                        .woerter = {"bericht", "pruefen", "bauen", "speichern", "optionen", "sprites", "hilfe"}}},
                      [](const std::vector<std::string>& argumente) { return qv::codex_werkzeug::main_(argumente); },
                      "befehlszeile.modul.codex.beschreibung"};
}  // namespace
