#include "views/ansichten.hpp"

#include "app/ansicht.hpp"

namespace qv::views {

void ansichten_eintragen() {
  // One line per view: app::fabrik_eintragen("<key>", <the view's factory>).
}

}  // namespace qv::views
