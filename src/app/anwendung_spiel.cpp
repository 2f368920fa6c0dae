// The main window following the game: the game dot, game start and end, and
// the views' refresh after new runs.
#include <iostream>

#include "app/anwendung.hpp"
#include "app/videzar_steuerung.hpp"
#include "game/game_control.hpp"

namespace qv::app {

using sprache::t;

void Anwendung::spielzustand_pruefen() {
  spielpunkt_job_.reset();
  if (beendet_) return;
  std::optional<long> pid;
  try {
    const auto zustand = spiel_->zustand(false);
    if (zustand.laeuft) pid = zustand.pid.value_or(0);
  } catch (...) {
  }
  if (pid)
    punkt_spiel_->setzen(t("anwendung.spiel_erkannt", {{"pid", *pid}}), "gut");
  else
    punkt_spiel_->setzen(t("anwendung.spiel_laeuft_nicht"), "aus");
  spielpunkt_job_ = tk::nach(std::chrono::milliseconds(3000), [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (!lebt.expired()) spielzustand_pruefen();
  });
}

void Anwendung::spiel_da(const game_control::Spielzustand& zustand) {
  const long pid = zustand.pid.value_or(0);
  melde(t("anwendung.m.spiel_erkannt", {{"pid", pid}}), "gut");
  punkt_spiel_->setzen(t("anwendung.spiel_erkannt", {{"pid", pid}}), "gut");
  auto* steuerung = dienste_.videzar_steuerung;
  if (config.get("videzar.aktiv", false) == true && steuerung && !steuerung->ist_an()) videzar_still_an();
}

void Anwendung::spiel_weg(const game_control::Spielzustand&) {
  punkt_spiel_->setzen(t("anwendung.spiel_laeuft_nicht"), "aus");
  melde(t("anwendung.m.spiel_beendet"), "info");
}

void Anwendung::neuer_durchgang(const json_io::Json&) { ansichten_auffrischen({"uebersicht", "statistik", "builds"}); }

void Anwendung::ansichten_auffrischen(const std::vector<std::string>& namen) {
  for (const auto& name : namen) {
    Ansicht* gebaut = ansicht(name);
    if (!gebaut) continue;
    try {
      gebaut->aktualisieren();
    } catch (...) {
      std::cerr << "Ansicht " << name << " auffrischen: " << tk::ausnahme_text(std::current_exception()) << std::endl;
    }
  }
}

}  // namespace qv::app
