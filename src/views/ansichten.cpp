#include "views/ansichten.hpp"

#include "app/ansicht.hpp"
#include "views/builds/ansicht_builds.hpp"

namespace qv::views {

void ansichten_eintragen() {
  // One line per view: app::fabrik_eintragen("<key>", <the view's factory>).
  app::fabrik_eintragen("builds", view_builds::ansicht_bauen);
}

}  // namespace qv::views
