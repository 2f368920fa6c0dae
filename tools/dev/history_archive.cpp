// quarn-dev history_archive [--beobachten]: sync the save into the archive and show the
// archive's summary, or watch the save file.
#include <iostream>

#include "dev/befehle.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"
#include "game/savefile.hpp"

namespace {
qv::dev::Befehl history_archive{
    "history_archive", "Spielstand ins Archiv sichern; --beobachten: Spielstand beobachten",
    {{"--beobachten", "den Spielstand beobachten und jede Aenderung sichern"}},
    [](const std::vector<std::string>& argumente) {
      const bool beobachten = argumente.size() == 1 && argumente[0] == "--beobachten";
      if (!argumente.empty() && !beobachten) {
        std::cerr << "Aufruf: quarn-dev history_archive [--beobachten]" << std::endl;
        return 2;
      }
      // The watch syncs at its first look already.
      if (beobachten) {
        qv::history_archive::beobachten();
        return 0;
      }
      // A cut-off or half-written save decodes to no runs at all: that is a failure to
      // say, not "0 im Spielstand". The same content check the save watch makes.
      if (const auto dateien = qv::savefile::find_save_files(); !dateien.empty()) {
        try {
          (void)qv::game_control::spielstand_lesen(dateien.front());
        } catch (const qv::game_control::SpielstandUnlesbar& e) {
          std::cout << dateien.front() << ": " << e.what() << " - nichts gesichert" << std::endl;
          qv::history_archive::bilanz_zeigen();
          return 1;
        }
      }
      const auto bilanz = qv::history_archive::sichere(true);
      qv::history_archive::bilanz_zeigen();
      return bilanz.fehler ? 1 : 0;
    }};
}  // namespace
