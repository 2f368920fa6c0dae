// quarn-dev sprites_aus_spiel [--pruefen]: item sprites from the game's data file.
#include "dev/befehle.hpp"
#include "game/sprites_aus_spiel.hpp"

namespace {
qv::dev::Befehl sprites_aus_spiel{
    "sprites_aus_spiel", "befehlszeile.modul.sprites_aus_spiel",
    {{"--pruefen", "befehlszeile.modul.sprites_aus_spiel.pruefen"}},
    [](const std::vector<std::string>& argumente) {
      return qv::sprites_aus_spiel::kommandozeile(argumente, qv::sprites_aus_spiel::orte());
    }};
}  // namespace
