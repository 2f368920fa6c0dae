#pragma once
// Whether the main window's views that read the archive have finished loading: the
// start view, the statistics and the builds view (a view not built yet has nothing
// running). For tests and benchmarks that switch views and then look at the reads.
#include "app/anwendung.hpp"
#include "views/builds/ansicht_builds.hpp"
#include "views/statistics/view_statistik.hpp"
#include "views/uebersicht/uebersicht.hpp"

namespace qv::test {

inline bool ansichten_ruhig(const app::Anwendung& anwendung) {
  if (const auto* u = dynamic_cast<const uebersicht::Uebersicht*>(anwendung.ansicht("uebersicht")); u && u->laden_laeuft())
    return false;
  if (const auto* s = dynamic_cast<const view_statistik::Ansicht*>(anwendung.ansicht("statistik"));
      s && (s->laedt || s->zustand == "laden"))
    return false;
  if (const auto* b = dynamic_cast<const view_builds::BuildsAnsicht*>(anwendung.ansicht("builds"));
      b && b->zustand == "laedt")
    return false;
  return true;
}

}  // namespace qv::test
