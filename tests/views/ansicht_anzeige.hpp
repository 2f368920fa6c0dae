#pragma once
// The views' GUI tests: one private X server for the test process
// (Tk keeps its connection until the process ends), Tk with the theme, German,
// and the root window at the main window's size.
#include <gtest/gtest.h>

#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"
#include "support/anzeige.hpp"
#include "tk/tk.hpp"

namespace qv::test {

inline void ansicht_tk_starten() {
  prozessanzeige(1400, 1000);
  auto r = tk::starten();
  ASSERT_TRUE(r) << r.error();
  app_theme::thema_setzen();
  sprache::sprache_setzen("de");
  tk::rufen({"wm", "geometry", ".", "1180x760+0+0"});
}

}  // namespace qv::test
