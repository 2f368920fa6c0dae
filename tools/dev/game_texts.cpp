// quarn-dev game_texts [speichern]: report on the game's texts; with "speichern" also
// writes the cache spieltexte.json.
#include "dev/befehle.hpp"
#include "game/game_texts.hpp"

namespace {
qv::dev::Befehl game_texts{"game_texts", "Spieltexte des Spiels lesen und prüfen; 'speichern' schreibt die Konserve",
                           {{"--speichern", "die Konserve spieltexte.json schreiben"},
                            {"aufgabe", "speichern: die Konserve spieltexte.json schreiben", false, {"speichern", "save"}}},
                           [](const std::vector<std::string>& argumente) { return qv::game_texts::main_(argumente); }};
}  // namespace
