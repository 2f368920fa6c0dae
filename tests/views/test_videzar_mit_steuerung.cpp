// The overlay view with the main window's real overlay control, while the fake
// game window shows a rendered shop: the view's sliders move the overlay.
#include <gtest/gtest.h>

#include "app/erkennung.hpp"
#include "app/videzar_steuerung_echt.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/sprache.hpp"
#include "overlay/videzar_fenster.hpp"
#include "support/anzeige.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "synth/renderer.hpp"
#include "tk/tk.hpp"
#include "views/videzar_settings/videzar_ansicht.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;
using json_io::Json;

// Runs the settings view and a real Overlaysteuerung against a fake game window on a display of
// its own. Turning the view's header switch starts the overlay. Once the control knows the game
// window, slider values given in percent have to show up both as the overlay's screen position and
// as stored configuration. View and control share one configuration object and are linked by raw
// pointers, so the teardown order matters.
TEST(VidezarMitSteuerung, ReglerBewegenDasVidezar) {
  test::EigeneAnzeige anzeige(1400, 900);
  const synth::Renderer renderer(test::probe_sprites());
  const auto bild = test::neuer_ordner("spiel") / "laden.png";
  synth::Renderer::speichern(renderer.zeichnen(test::probe_szene(800, 450)), bild);
  test::FakeSpielfenster spiel({.bild = bild, .x = 100, .y = 60, .fokus = true});

  ASSERT_TRUE(tk::starten());
  app_theme::thema_setzen();
  sprache::sprache_setzen("de");
  app_config::Konfiguration konfig(test::neuer_ordner("konfig") / "config.json");
  // Stored as off beforehand, because the header switch is toggled rather than set: the single
  // toggle further down has to end in "on".
  app_config::roh::set(konfig, "videzar.aktiv", false);

  app::Overlaysteuerung::Umgebung u;
  u.config = &konfig;
  // The recognition never looks at the screen here: only the placement is under test.
  u.erkennung_bauen = [](app::Erkennung::Rueckrufe r, double takt) {
    videzar::Dienste d;
    d.advisor = std::make_shared<scoring::BuildAdvisor>(test::quellbaum() / "data", false);
    d.mitschnitt_gewuenscht = [] { return false; };
    d.fenster_finden = []() -> std::optional<capture::GameWindow> { return std::nullopt; };
    return std::make_unique<app::Erkennung>(std::move(d), std::move(r), takt);
  };
  u.data_dir = test::quellbaum() / "data";
  auto steuerung = std::make_unique<app::Overlaysteuerung>(std::move(u));

  app::Dienste dienste;
  dienste.config = &konfig;
  dienste.videzar_steuerung = steuerung.get();
  auto ansicht = std::make_unique<view_videzar::Ansicht>(".", dienste);
  tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
  ansicht->aktivieren();

  ansicht->kopfschalter->umschalten();  // switched on from the header
  tk::abarbeiten();
  ASSERT_TRUE(steuerung->ist_an());
  // The expected corners are offsets from the game window, so the sliders may only move once the
  // control knows where that window is.
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->spielfenster_bekannt(); }, 20s));

  const auto ecke = [&] {
    const std::string w = steuerung->videzar()->root();
    // Tk defers geometry changes to idle time; without this flush winfo could still report the
    // previous corner.
    tk::rufen({"update", "idletasks"});
    return std::pair(tk::rufen_als<int>({"winfo", "rootx", w}), tk::rufen_als<int>({"winfo", "rooty", w}));
  };
  ansicht->regler_links->setzen(20, false);
  ansicht->regler_oben->setzen(30, false);
  // Percentages count from the window's corner and size: 20 % of 800 is 160, added to x = 100, and
  // 30 % of 450 is 135, added to y = 60.
  EXPECT_EQ(ecke(), std::pair(100 + 160, 60 + 135));
  EXPECT_EQ(app_config::roh::get(konfig, "videzar.position.links_prozent"), 20.0);
  ansicht->regler_links->setzen(50, false);
  EXPECT_EQ(ecke(), std::pair(100 + 400, 60 + 135));

  // The view goes first because it was handed a raw pointer to the control; Tk ends last, after
  // both have been destroyed.
  ansicht->deaktivieren();
  ansicht.reset();
  steuerung->beenden();
  steuerung.reset();
  tk::beenden();
}

}  // namespace
}  // namespace qv
