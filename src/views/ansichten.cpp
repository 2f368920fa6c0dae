#include "views/ansichten.hpp"

#include "app/ansicht.hpp"
#include "views/uebersicht/uebersicht.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"

namespace qv::views {

void ansichten_eintragen() {
  // One line per view: app::fabrik_eintragen("<key>", <the view's factory>).
  app::fabrik_eintragen("uebersicht", uebersicht::fabrik);
  app::fabrik_eintragen("videzar", view_videzar::bauen);
}

}  // namespace qv::views
