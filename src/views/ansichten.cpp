/*
 * Gives the main window's table four factories, each under the text key by which a view is later
 * asked for.
 */
#include "views/ansichten.hpp"

#include "app/ansicht.hpp"
#include "views/builds/ansicht_builds.hpp"
#include "views/statistics/view_statistik.hpp"
#include "views/videzar_settings/einstellungen.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"

namespace qv::views {

void ansichten_eintragen() {
  // One line per view: app::fabrik_eintragen("<key>", <the view's factory>).
  app::fabrik_eintragen("videzar", view_videzar::bauen);
  app::fabrik_eintragen("statistik", view_statistik::fabrik);
  // The builds view's buttons ask for this key and for "statistik" by text, so renamed keys must
  // change there too.
  app::fabrik_eintragen("einstellungen", view_einstellungen::bauen);
  app::fabrik_eintragen("builds", view_builds::ansicht_bauen);
}

}  // namespace qv::views
