// quarn-dev codex [bericht|pruefen|bauen|speichern|optionen|sprites|hilfe]: prepares
// and checks the compendium codex.json in the writable data folder.
#include "dev/befehle.hpp"
#include "game/codex_werkzeug.hpp"

namespace {
qv::dev::Befehl codex{"codex", "Kompendium bauen (bauen) und prüfen (bericht, Vorgabe); 'hilfe' zeigt alle Befehle",
                      {{.name = "befehl",
                        .hilfe = "bericht oder prüfen (Vorgabe), bauen oder speichern, optionen, sprites, hilfe",
                        .woerter = {"bericht", "pruefen", "bauen", "speichern", "optionen", "sprites", "hilfe"}}},
                      [](const std::vector<std::string>& argumente) { return qv::codex_werkzeug::main_(argumente); }};
}  // namespace
