// quarn-dev game_texts [speichern]: report on the game's texts; with "speichern" also
// writes the cache spieltexte.json.
#include "dev/befehle.hpp"
#include "game/game_texts.hpp"

namespace {
qv::dev::Befehl game_texts{"game_texts", "befehlszeile.modul.game_texts",
                           {{"--speichern", "befehlszeile.modul.game_texts.speichern"},
                            {"aufgabe", "befehlszeile.modul.game_texts.aufgabe", false, {"speichern", "save"}}},
                           [](const std::vector<std::string>& argumente) { return qv::game_texts::main_(argumente); }};
}  // namespace
