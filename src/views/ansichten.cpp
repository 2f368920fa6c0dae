#include "views/ansichten.hpp"

#include "app/ansicht.hpp"
#include "views/uebersicht/uebersicht.hpp"

namespace qv::views {

void ansichten_eintragen() {
  // One line per view: app::fabrik_eintragen("<key>", <the view's factory>).
  app::fabrik_eintragen("uebersicht", uebersicht::fabrik);
}

}  // namespace qv::views
