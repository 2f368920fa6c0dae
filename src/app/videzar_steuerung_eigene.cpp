// The overlay control's default answer to changed own builds, shared by every
// control that does not bring its own.
#include <exception>

#include "app/erkennung.hpp"
#include "app/videzar_steuerung.hpp"
#include "evaluation/scoring.hpp"
#include "overlay/videzar.hpp"
#include "overlay/videzar_fenster.hpp"

namespace qv::app {

void eigene_builds_auffrischen(const Buildauffrischung& teile) {
  try {
    // This step has its own try, so when the re-read fails the picker is still refilled, with the
    // names the engine gives at that moment.
    if (teile.engine_neu_laden) teile.engine_neu_laden();
  } catch (const std::exception&) {
  }
  try {
    if (!teile.namen || !teile.gewaehlt || !teile.fuellen) return;
    auto namen = teile.namen();
    // An empty list leaves the picker as it is. The current entry is read while the call's
    // arguments are formed, thus before the refill replaces the entries.
    if (!namen.empty()) teile.fuellen(std::move(namen), teile.gewaehlt());
  } catch (const std::exception&) {
  }
}

void VidezarSteuerung::eigene_builds_neu_laden() {
  Erkennung* e = nullptr;
  try {
    e = erkennung();
  } catch (const std::exception&) {
  }
  Buildauffrischung teile;
  if (e) {
    // The raw pointers captured here and below are used only during this call, because teile is
    // gone when it returns.
    teile.engine_neu_laden = [e] {
      if (auto* advisor = e->app().advisor()) advisor->eigene_neu_laden();
    };
    teile.namen = [e] { return e->build_namen(); };
  }
  videzar_fenster::VidezarWindow* fenster = nullptr;
  try {
    fenster = videzar();
  } catch (const std::exception&) {
  }
  // The picker parts need both objects: without the engine there are no names to fill in.
  if (fenster && e) {
    teile.gewaehlt = [fenster] { return fenster->current_build_label(); };
    teile.fuellen = [fenster](std::vector<std::string> namen, std::string gewaehlt) {
      fenster->set_builds(std::move(namen), std::move(gewaehlt));
    };
  }
  eigene_builds_auffrischen(teile);
}

}  // namespace qv::app
