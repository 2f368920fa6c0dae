// The overlay window under a display: the row pool, the hand-off from other
// threads, closing, the picker's notifications and the language switch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <tuple>
#include <thread>

#include "foundation/sprache.hpp"
#include "overlay/videzar_demo.hpp"
#include "overlay/videzar_fenster.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;
using videzar_fenster::VidezarWindow;

// Checks the overlay window in two steps: first the plain arithmetic for scale, pixels, height and
// placement, which needs no display, then a real window whose widgets are read back through Tk
// commands. The window tests share a fixture that starts a display, Tk and one window, and takes
// them down in reverse order. Since Tk does layout, timers and handed-over calls in its event
// loop, a test drains that loop before it reads a size or a delayed result. User actions are
// imitated with generated Tk events, while calls on the window object stand for the program's own
// changes.
TEST(VidezarMasse, SkalaPixelUndHoehe) {
  struct Fall {
    double dpi, skala;
  };
  // The scale is dpi / 96 held between 1 and 2: 120 / 96 = 1.25 passes through, 240 / 96 = 2.5 is
  // cut to 2.0, and 72 / 96 = 0.75 is raised to 1.0.
  for (const auto& f : {Fall{120, 1.25}, Fall{240, 2.0}, Fall{300, 2.0}, Fall{72, 1.0}, Fall{96, 1.0}})
    EXPECT_DOUBLE_EQ(videzar_fenster::skala_aus_dpi(f.dpi), f.skala) << f.dpi;
  EXPECT_EQ(videzar_fenster::px_rechnen(10, 1.25), 12);  // 12.5 to even
  EXPECT_EQ(videzar_fenster::px_rechnen(6, 1.25), 8);    // 7.5 to even
  // 0.2 * 1.25 = 0.25 would round to 0; a length above zero still gets one pixel, so thin lines
  // don't vanish.
  EXPECT_EQ(videzar_fenster::px_rechnen(0.2, 1.25), 1);
  // The least height wins over the space left above the screen's bottom.
  EXPECT_EQ(videzar_fenster::hoehe_einpassen(600, 1080, 900, 40, 150), 150);
  // The space left is 1080 - 100 - 40 = 940. A request of 600 fits and stays as it is, while the
  // 1600 below is cut to 940. In the case above only 1080 - 900 - 40 = 140 is left, so the least
  // height of 150 applies.
  EXPECT_EQ(videzar_fenster::hoehe_einpassen(600, 1080, 100, 40, 150), 600);
  EXPECT_EQ(videzar_fenster::hoehe_einpassen(1600, 1080, 100, 40, 150), 940);
}

TEST(VidezarMasse, EinpassenInDenBereich) {
  using videzar_fenster::Bereich;
  // x, y, breite and angefordert go in; sx, sy and hoehe are the expected position and height. The
  // width is never changed, only the place and the height.
  struct Fall {
    int x, y, breite, angefordert;
    std::optional<Bereich> bereich;
    int sx, sy, hoehe;
  };
  // Right edge at 100 + 1720 = 1820, bottom at 100 + 720 = 820. So a window 500 high wanted at y =
  // 600 would end at 1100 and moves up to 820 - 500 = 320; one of 894 is first cut to 720 and then
  // starts at 100.
  const Bereich spiel{100, 100, 1720, 720};
  const Fall faelle[] = {
      // No area: at the anchor, only the screen's bottom limits the height.
      {1348, 229, 396, 894, std::nullopt, 1348, 229, 894},
      {1348, 229, 396, 1600, std::nullopt, 1348, 229, 1440 - 229 - 40},
      // The game window of the fault: as high as the game, its bottom on the game's bottom.
      {1347, 229, 396, 894, spiel, 1347, 100, 720},
      {1347, 229, 396, 500, spiel, 1347, 229, 500},
      {1347, 600, 396, 500, spiel, 1347, 320, 500},
      // Past the right and left edge, above the top: shifted in.
      {1800, 229, 396, 300, spiel, 100 + 1720 - 396, 229, 300},
      {20, 40, 396, 300, spiel, 100, 100, 300},
      // Narrower than the window, lower than the least height: the left and top edge hold.
      {500, 500, 396, 300, Bereich{100, 100, 320, 120}, 100, 100, 150},
      // The screen's bottom limits within the area as well.
      {0, 1000, 396, 600, Bereich{0, 900, 800, 540}, 0, 900, 1440 - 40 - 900},
  };
  for (const auto& f : faelle) {
    // Screen height 1440, 40 kept free at the bottom, least height 150. In the last case the area
    // allows 540 from y = 900, but the screen leaves only 1440 - 40 - 900 = 500.
    const auto s = videzar_fenster::einpassen(f.x, f.y, f.breite, f.angefordert, f.bereich, 1440, 40, 150);
    EXPECT_EQ(std::tuple(s.x, s.y, s.hoehe), std::tuple(f.sx, f.sy, f.hoehe)) << f.x << "," << f.y << " " << f.angefordert;
  }
}

// Holds one window on its own display for a single test. The order matters both ways: Tk needs the
// display to start, and the window needs a running Tk until it is gone.
class Fenster : public ::testing::Test {
 protected:
  void SetUp() override {
    anzeige = std::make_unique<test::EigeneAnzeige>();
    ASSERT_TRUE(tk::starten());
    // The language is set before the window is built, because the tests compare German texts
    // literally.
    sprache::sprache_setzen("de");
    tk::rufen({"wm", "withdraw", "."});
    videzar_fenster::Optionen o;
    o.master = ".";
    o.data_dir = test::neuer_ordner("daten");
    w = std::make_unique<VidezarWindow>(std::move(o));
  }
  void TearDown() override {
    // The window goes first, while its Tk widgets can still be reached. This also runs when the
    // ASSERT in SetUp failed; w is then empty and the check on aktiv() skips the shutdown.
    w.reset();
    if (tk::aktiv()) tk::beenden();
  }
  // Released only with the fixture itself, after TearDown, so the display outlasts Tk.
  std::unique_ptr<test::EigeneAnzeige> anzeige;
  // Counts the visible rows, not the pool: rows that are no longer needed stay in rows() and are
  // merely hidden.
  std::size_t gezeigt() const {
    std::size_t n = 0;
    for (const auto& z : w->rows()) n += z->shown();
    return n;
  }
  std::unique_ptr<VidezarWindow> w;
};

TEST_F(Fenster, ZeilenvorratWaechstBis16UndNieDarueber) {
  EXPECT_EQ(w->rows().size(), videzar_fenster::ROW_SUPPLY);
  // Tk's "winfo manager" names the geometry manager of a widget and is empty when none manages it,
  // so "pack" means laid out and "" means taken out of the layout.
  EXPECT_EQ(tk::rufen({"winfo", "manager", w->waiting_label()}), "pack");

  // A display switch of the owner holds for rows the pool gains later.
  tk::rufen({"grid", "remove", w->rows()[0]->bar()});
  w->show_results(videzar_demo::demo_reihe(10));
  EXPECT_EQ(w->rows().size(), 10u);
  EXPECT_EQ(gezeigt(), 10u);
  // Row 9 did not exist when the bar of row 0 was removed, so it must have taken over that state
  // when it was created. Its score label shows that only the bar is affected.
  EXPECT_EQ(tk::rufen({"winfo", "manager", w->rows()[9]->bar()}), "");
  EXPECT_EQ(tk::rufen({"winfo", "manager", w->rows()[9]->score_label()}), "pack");
  EXPECT_TRUE(w->rows()[9]->marked_best());
  EXPECT_EQ(tk::rufen({"winfo", "manager", w->waiting_label()}), "");

  w->show_results(videzar_demo::demo_reihe(6));
  EXPECT_EQ(w->rows().size(), 10u);  // never shrinks
  EXPECT_EQ(gezeigt(), 6u);
  // Row 9 was marked as best a moment ago. A hidden row must drop that border colour, or it would
  // come back with it when the row is used again.
  for (std::size_t i = 6; i < 10; ++i)
    EXPECT_EQ(tk::rufen({w->rows()[i]->frame(), "cget", "-highlightbackground"}), videzar_fenster::BG_ROW) << i;

  // 16 is the upper limit: results past it get no row, whether there is one too many or 24.
  w->show_results(videzar_demo::demo_reihe(17));
  EXPECT_EQ(w->rows().size(), 16u);
  EXPECT_EQ(gezeigt(), 16u);
  w->show_results(videzar_demo::demo_reihe(40));
  EXPECT_EQ(w->rows().size(), 16u);

  w->show_results({});
  EXPECT_EQ(gezeigt(), 0u);
  EXPECT_EQ(tk::rufen({"winfo", "manager", w->waiting_label()}), "pack");
  EXPECT_EQ(tk::rufen({w->waiting_label(), "cget", "-text"}), "Keine Items erkannt.\nWarte auf den Shop …");
}

TEST_F(Fenster, PostVonAussenLaeuftNachDemSchliessenNicht) {
  // Atomic because the callbacks share it across threads; the late ones add 100, so one look at
  // the total tells them from the permitted ones.
  std::atomic<int> gelaufen{0};
  std::thread arbeiter([&] {
    EXPECT_TRUE(w->post([&] {
      EXPECT_TRUE(tk::auf_ui_thread());
      w->set_status("vom Arbeiter", "warn");
      ++gelaufen;
    }));
  });
  // After the join the call is certainly queued, but it can run only once this thread works
  // through the Tk loop, which the wait below does.
  arbeiter.join();
  ASSERT_TRUE(test::tk_bis([&] { return gelaufen == 1; }));
  EXPECT_EQ(tk::rufen({w->status_label(), "cget", "-text"}), "vom Arbeiter");
  EXPECT_EQ(tk::rufen({w->status_label(), "cget", "-foreground"}), "#eab308");

  // Queued before the close: may run, but the window shows nothing any more.
  EXPECT_TRUE(w->post([&] { w->set_status("zu spaet"); ++gelaufen; }));
  int geschlossen = 0;
  // Runs once although close() is called twice, and sees closed() already true. An exception from
  // it must not leave close().
  w->on_close = [&] {
    EXPECT_TRUE(w->closed());
    ++geschlossen;
    throw std::runtime_error("wird ignoriert");
  };
  w->close();
  w->close();
  EXPECT_EQ(geschlossen, 1);
  // After closing, post refuses the call and says so with false, from another thread as well as
  // from the UI thread.
  std::thread spaet([&] { EXPECT_FALSE(w->post([&] { gelaufen += 100; })); });
  spaet.join();
  EXPECT_FALSE(w->post([&] { gelaufen += 100; }));
  tk::abarbeiten();
  // The pause between the two drains gives a late delivery the chance to show up, so that the
  // count below means something.
  std::this_thread::sleep_for(20ms);
  tk::abarbeiten();
  EXPECT_LT(gelaufen.load(), 100);
  EXPECT_EQ(tk::rufen({"winfo", "exists", w->root()}), "0");
  // Display calls on a closed window do nothing.
  w->show_results(videzar_demo::demo_reihe(3));
  w->show_rovaz(videzar_demo::demo_rovaz());
  w->set_status("nichts");
}

TEST_F(Fenster, FensterDesBesitzersZerstoertZaehltAlsGeschlossen) {
  int geschlossen = 0;
  w->on_close = [&] { ++geschlossen; };
  // Destroys the widget behind the window object's back, without close(). The object must notice
  // it through Tk and report it the same way, before the command returns.
  tk::rufen({"destroy", w->root()});
  EXPECT_TRUE(w->closed());
  EXPECT_EQ(geschlossen, 1);
}

TEST_F(Fenster, BuildWahlMeldetNurDieWahlDesNutzers) {
  std::vector<std::optional<std::string>> gemeldet;
  w->on_build_change = [&](const std::optional<std::string>& b) { gemeldet.push_back(b); };
  // Three states: an empty string before any choice, nullopt for automatic, otherwise the name of
  // the build.
  EXPECT_EQ(w->current_build(), std::optional<std::string>(""));  // nothing chosen yet
  const std::vector<std::string> builds(videzar_demo::DEMO_BUILDS.begin(), videzar_demo::DEMO_BUILDS.end());
  w->set_builds(builds);
  // A name missing from the list is kept as it is, not replaced by automatic.
  w->select_build("Nicht gelistet");
  EXPECT_EQ(w->current_build(), "Nicht gelistet");
  w->select_build(std::nullopt);
  w->set_builds(builds, std::nullopt, false);
  EXPECT_TRUE(gemeldet.empty());

  // The user's pick.
  tk::rufen({w->picker(), "set", "Cleaver"});
  // Setting a ttk combobox by command does not raise this event, so it is generated by hand; it is
  // what separates the user's pick from the program's calls.
  tk::rufen({"event", "generate", w->picker(), "<<ComboboxSelected>>"});
  ASSERT_EQ(gemeldet.size(), 1u);
  EXPECT_EQ(gemeldet[0], "Cleaver");
  // Refilling the list after a pick reports nothing either, which is why the count below is 2 and
  // not 3.
  w->set_builds(builds);
  tk::rufen({w->picker(), "set", "Automatisch (nach Zezez)"});
  tk::rufen({"event", "generate", w->picker(), "<<ComboboxSelected>>"});
  ASSERT_EQ(gemeldet.size(), 2u);
  EXPECT_EQ(gemeldet[1], std::nullopt);

  // The worker reads the kept value from its own thread.
  std::optional<std::string> gelesen = "x";
  // The start value "x" proves that the read took place, and the join makes the result visible to
  // this thread.
  std::thread([&] { gelesen = w->current_build(); }).join();
  EXPECT_EQ(gelesen, std::nullopt);
}

TEST_F(Fenster, SprachwechselBehaeltStatusUndAutomatik) {
  w->set_builds({"Bomba"});
  w->set_status("Text von aussen", "ok");
  w->show_rovaz(videzar_demo::demo_rovaz());
  w->show_results(videzar_demo::demo_shop_all_skip());
  sprache::sprache_setzen("en");
  EXPECT_EQ(tk::rufen({w->title_label(), "cget", "-text"}), "QUARN  ·  SHOP ADVISOR");
  EXPECT_EQ(w->current_build_label(), "Automatic (by tower)");
  EXPECT_FALSE(w->current_build());
  // The automatic entry plus "Bomba".
  EXPECT_EQ(w->build_values().size(), 2u);
  // Text handed in from outside has no translation and must survive the switch, while the window's
  // own labels change without being shown anew.
  EXPECT_EQ(tk::rufen({w->status_label(), "cget", "-text"}), "Text von aussen");
  EXPECT_EQ(tk::rufen({w->strip().count_label(), "cget", "-text"}), "5/6 filled");
  EXPECT_EQ(tk::rufen({w->rows()[1]->verdict_label(), "cget", "-text"}), "★ Skip");

  w->show_rovaz(std::nullopt);
  EXPECT_FALSE(w->rovaz_visible());
  // Hiding a strip that is already hidden must do no harm.
  w->hide_rovaz();
  EXPECT_FALSE(w->rovaz_visible());
  sprache::sprache_setzen("de");
}

TEST_F(Fenster, NamenKommenAlsDatenAn) {
  ergebniszeilen::Ergebniszeile z;
  z.slot = 0;
  // Characters with a meaning in Tcl: command brackets, a variable, an unbalanced brace. If the
  // text were evaluated as script, "exit 3" would end the test program; the reason line would
  // leave the variable checked below.
  z.name_de = "[exit 3] $x {";
  z.reason = "%W [set ::geknackt 1]";
  z.pack_de = "\\\" ;";
  w->show_results({z});
  EXPECT_EQ(tk::rufen({w->rows()[0]->name_label(), "cget", "-text"}), "[exit 3] $x {");
  EXPECT_EQ(tk::rufen({w->rows()[0]->reason_label(), "cget", "-text"}), "%W [set ::geknackt 1]");
  EXPECT_EQ(tk::rufen({w->rows()[0]->meta_label(), "cget", "-text"}), "\\\" ;");
  EXPECT_EQ(tk::rufen({"info", "exists", "::geknackt"}), "0");
  // The entries of the picker form a Tcl list, so braces and blanks in a name must not split it or
  // lose characters.
  w->set_builds({"{a} [exit 4]"}, "{a} [exit 4]");
  EXPECT_EQ(w->current_build(), "{a} [exit 4]");
}

TEST_F(Fenster, HoeheFolgtDemInhaltUndMindesthoehe) {
  // Tk computes sizes only when its loop runs; without draining, "winfo height" would still give
  // the old value.
  tk::abarbeiten();
  const auto hoehe = [&] { return tk::rufen_als<int>({"winfo", "height", w->root()}); };
  w->show_results(videzar_demo::demo_reihe(8));
  tk::abarbeiten();
  const int acht = hoehe();
  w->show_results(videzar_demo::demo_reihe(2));
  tk::abarbeiten();
  EXPECT_LT(hoehe(), acht);
  const int bildschirm = tk::rufen_als<int>({"winfo", "screenheight", w->root()});
  // Leaves so little room above the screen's bottom that the least height decides, although eight
  // rows ask for more.
  w->move_to(40, bildschirm - w->px(60));
  w->show_results(videzar_demo::demo_reihe(8));
  tk::abarbeiten();
  EXPECT_EQ(hoehe(), w->px(videzar_fenster::MIN_HOEHE));
}

// Texts longer than the window wrap between words: the status line and the name
// of an unidentified frozen offer are whole, and the window grows with them.
TEST_F(Fenster, LangeTexteUmbrechenStattAbzuschneiden) {
  // A label that is cut off requests more room than it was given, so comparing requested with
  // actual size finds clipped text without looking at pixels.
  const auto passt = [](const std::string& label) {
    return tk::rufen_als<int>({"winfo", "reqwidth", label}) <= tk::rufen_als<int>({"winfo", "width", label}) &&
           tk::rufen_als<int>({"winfo", "reqheight", label}) <= tk::rufen_als<int>({"winfo", "height", label});
  };
  const auto hoehe = [&] { return tk::rufen_als<int>({"winfo", "height", w->root()}); };
  w->show_results(videzar_demo::demo_shop_eingefroren());
  w->set_status("kurz");
  tk::abarbeiten();
  const int vorher = hoehe();
  const std::string lang =
      "Laden: 6 Felder, 4 erkannt · 2 eingefroren, Inhalt unbekannt (Preis in Feld 3: 35 gemerkt, jetzt 20) · "
      "Turm 5/6 (neu, 87 ms) · 412 ms · Takt gedrosselt auf 0.9 s";
  w->set_status(lang);
  tk::abarbeiten();
  EXPECT_TRUE(passt(w->status_label()));
  EXPECT_GT(hoehe(), vorher);
  const auto& unbekannt = *w->rows()[2];
  EXPECT_EQ(tk::rufen({unbekannt.name_label(), "cget", "-text"}), "Eingefroren – Inhalt unbekannt");
  EXPECT_TRUE(passt(unbekannt.name_label()));
  w->set_status("kurz");
  tk::abarbeiten();
  // The height must come back exactly, so a long status leaves no empty space behind.
  EXPECT_EQ(hoehe(), vorher);
}

TEST_F(Fenster, StreifenZeigtBeimUeberfahrenDieFaecher) {
  w->show_rovaz(videzar_demo::demo_rovaz());
  auto& streifen = w->strip();
  const auto archetyp = [&] { return tk::rufen({streifen.archetype_label(), "cget", "-text"}); };
  // Keeps the Tk loop turning for the whole time; a plain sleep would hold back the timers the
  // strip relies on.
  const auto warten = [&](std::chrono::milliseconds ms) {
    const auto ende = std::chrono::steady_clock::now() + ms;
    while (std::chrono::steady_clock::now() < ende) {
      tk::abarbeiten();
      std::this_thread::sleep_for(2ms);
    }
  };
  streifen.enter();
  EXPECT_EQ(archetyp(), "Eisige Axt · Eisspeer · Fernglas · Fernglas · Silbe…");
  // Moving from one part of the strip to another: no flicker back.
  streifen.leave();
  // Shorter than the delay before the strip switches back, so enter() arrives in time to cancel
  // it. The 150 ms that follow would reveal a switch still pending.
  warten(20ms);
  streifen.enter();
  warten(150ms);
  EXPECT_EQ(archetyp(), "Eisige Axt · Eisspeer · Fernglas · Fernglas · Silbe…");
  streifen.leave();
  warten(150ms);
  EXPECT_EQ(archetyp(), "Frost-lastig (3 von 6)");
}

TEST_F(Fenster, GriffUndTitelleiste) {
  tk::abarbeiten();
  const std::string griff = w->kind("griff");
  // Gives the pointer position in screen coordinates, as a drag does; "-warp 0" leaves the real
  // pointer where it is.
  const auto ziehen = [&](const std::string& ziel, int x, int y) {
    tk::rufen({"event", "generate", ziel, "<B1-Motion>", "-rootx", x, "-rooty", y, "-warp", 0});
    tk::abarbeiten();
  };
  const int start = w->breite();
  tk::rufen({"event", "generate", griff, "<ButtonPress-1>", "-rootx", 1000, "-rooty", 500});
  ziehen(griff, 1010, 500);
  EXPECT_EQ(w->breite(), start + 10);
  // The wrap width of the reason text follows the window: what remains after the icon and a fixed,
  // scaled share.
  EXPECT_EQ(w->reason_wrap(), start + 10 - w->px(140) - w->icon_side());
  ziehen(griff, -5000, 500);
  EXPECT_EQ(w->breite(), w->px(videzar_fenster::BREITE_MIN));
  ziehen(griff, 9000, 500);
  EXPECT_EQ(w->breite(), w->px(videzar_fenster::BREITE_MAX));
  ziehen(griff, 9500, 500);
  EXPECT_EQ(w->breite(), w->px(videzar_fenster::BREITE_MAX));
  // Asks Tk as well, since breite() is only the window's own record of its width.
  EXPECT_EQ(tk::rufen({"winfo", "width", w->root()}), std::to_string(w->px(videzar_fenster::BREITE_MAX)));

  // Dragging the title bar moves the window and reports each step.
  std::vector<std::pair<int, int>> lagen;
  w->on_verschoben = [&](int x, int y) { lagen.emplace_back(x, y); };
  const std::string leiste = w->kind("titel");
  const int x0 = tk::rufen_als<int>({"winfo", "rootx", w->root()});
  const int y0 = tk::rufen_als<int>({"winfo", "rooty", w->root()});
  // The press lands 50, 10 inside the window. That offset is kept, so moving the pointer to 150,
  // 70 shifts the window by 100, 60.
  tk::rufen({"event", "generate", leiste, "<ButtonPress-1>", "-rootx", x0 + 50, "-rooty", y0 + 10});
  ziehen(leiste, x0 + 150, y0 + 70);
  // Exactly one report for one motion; the press alone reports nothing. It is an ASSERT because
  // the next line reads the first entry.
  ASSERT_EQ(lagen.size(), 1u);
  EXPECT_EQ(lagen[0], std::make_pair(x0 + 100, y0 + 60));
  EXPECT_EQ(tk::rufen({"winfo", "rootx", w->root()}), std::to_string(x0 + 100));
}

}  // namespace
}  // namespace qv
