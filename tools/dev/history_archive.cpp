// quarn-dev history_archive [--beobachten]: sync the save into the archive and show the
// archive's summary, or watch the save file.
#include "dev/befehle.hpp"
#include "game/history_archive.hpp"

namespace {
qv::dev::Befehl history_archive{
    "history_archive", "befehlszeile.modul.history_archive",
    {{"--beobachten", "befehlszeile.modul.history_archive.beobachten"}},
    [](const std::vector<std::string>& argumente) {
      // The watch syncs at its first look already.
      if (!argumente.empty()) {
        qv::history_archive::beobachten();
        return 0;
      }
      const auto bilanz = qv::history_archive::sichere(true);
      qv::history_archive::bilanz_zeigen();
      return bilanz.fehler ? 1 : 0;
    }};
}  // namespace
