// The overlay view self-check's substitute control: recorded commands,
// listeners, and a measuring pass without a game.
#include <gtest/gtest.h>

#include <mutex>

#include "foundation/app_config.hpp"
#include "foundation/faeden.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "views/videzar_settings/videzar_selbsttest.hpp"

namespace qv {
namespace {

// Checks the substitute control in two stages: commands are only recorded by name, in call order,
// and leave no position or recognition result behind; a measuring pass then reports "messen"
// followed by "kein_spiel" to the registered listener. The reports are awaited, so the lists they
// fill are guarded by a mutex.
TEST(PruefSteuerung, ZeichnetAufUndMisstOhneSpiel) {
  test::EigeneAnzeige anzeige(640, 480);  // a screen without any game window
  app_config::Konfiguration konfig(test::neuer_ordner("konfig") / "config.json");
  view_videzar::PruefSteuerung s(konfig);
  s.vorschau_an();
  (void)s.einschalten();
  s.ausschalten();
  EXPECT_EQ(s.aufrufe, (std::vector<std::string>{"vorschau_an()", "einschalten()", "ausschalten()"}));
  EXPECT_FALSE(s.position_lesen());
  EXPECT_FALSE(s.letzte_erkennung());

  std::mutex m;
  std::vector<std::string> zustaende, weg;
  auto ab = s.beim_erkennen([&](const videzar::Taktbericht& b) {
    std::lock_guard lock(m);
    weg.push_back(b.zustand);
  });
  // Removed before the measurement starts, so its list must still be empty at the end.
  ab();
  ab();  // a second removal is harmless
  s.beim_erkennen([&](const videzar::Taktbericht& b) {
    std::lock_guard lock(m);
    EXPECT_FALSE(b.ergebnisse);
    zustaende.push_back(b.zustand);
    EXPECT_TRUE(b.zeit);
    EXPECT_EQ(b.takt_s, 0.7);
    // Only the closing report carries a duration; "messen" is sent before there is one.
    EXPECT_EQ(b.dauer_ms.has_value(), b.zustand == "kein_spiel");
  });
  s.messen();
  ASSERT_TRUE(test::warten_bis([&] {
    std::lock_guard lock(m);
    return zustaende.size() >= 2;
  }));
  std::lock_guard lock(m);
  EXPECT_EQ(zustaende, (std::vector<std::string>{"messen", "kein_spiel"}));
  EXPECT_TRUE(weg.empty());
  EXPECT_EQ(s.letzte_erkennung()->zustand, "kein_spiel");
  // The listener captures locals by reference, and these are destroyed before s, so the measuring
  // thread has to be gone before the test returns.
  ASSERT_TRUE(test::warten_bis([] { return !faeden::lebt("quarn-pruefmessung"); }));
}

}  // namespace
}  // namespace qv
