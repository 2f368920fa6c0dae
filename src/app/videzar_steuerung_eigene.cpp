// The overlay control's default answer to changed own builds, shared by every
// control that does not bring its own.
#include <exception>

#include "app/erkennung.hpp"
#include "app/videzar_steuerung.hpp"
#include "evaluation/scoring.hpp"
#include "overlay/videzar.hpp"
#include "overlay/videzar_fenster.hpp"

namespace qv::app {

void VidezarSteuerung::eigene_builds_neu_laden() {
  Erkennung* e = nullptr;
  try {
    e = erkennung();
    if (e)
      if (auto* advisor = e->app().advisor()) advisor->eigene_neu_laden();
  } catch (const std::exception&) {
  }
  try {
    auto* fenster = videzar();
    if (!fenster || !e) return;
    auto namen = e->build_namen();
    if (!namen.empty()) fenster->set_builds(std::move(namen), fenster->current_build_label());
  } catch (const std::exception&) {
  }
}

}  // namespace qv::app
