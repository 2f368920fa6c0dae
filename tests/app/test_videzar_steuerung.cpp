// The overlay control under a private X server: placement in percent of the
// game window or the screen, switching on and off without leftovers, the size
// debounce on a hand-driven timer, the visibility rule, click-through under
// the pointer, the picker and the tick relay.
#include <gtest/gtest.h>

#include <X11/Xlib.h>


#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/videzar_steuerung_echt.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "overlay/videzar_demo.hpp"
#include "overlay/videzar_fenster.hpp"
#include "platform/bildcodec.hpp"
#include "platform/fenster.hpp"
#include "platform/klickdurchlass.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;
using app::Lage;
using json_io::Json;

capture::GameWindow spielfenster(int x, int y, int w, int h) {
  capture::GameWindow g;
  g.left = x, g.top = y, g.width = w, g.height = h;
  return g;
}

// ---------------------------------------------------------------- pure rules

TEST(VidezarLage, ProzentUndPixel) {
  struct Fall {
    app::Bezug bezug;
    double links, oben;
    int x, y;
  };
  const app::Bezug schirm{0, 0, 1920, 1080};
  for (const auto& f : {Fall{schirm, 50, 50, 960, 540}, Fall{schirm, 150, -5, 1920, 0},
                        Fall{schirm, 72.5, 18.0, 1392, 194}, Fall{{100, 50, 800, 600}, 25, 50, 300, 350},
                        Fall{{-1280, 0, 1280, 720}, 50, 0, -640, 0}}) {
    EXPECT_EQ(app::lage_in_pixel(f.bezug, f.links, f.oben), std::pair(f.x, f.y)) << f.links << "/" << f.oben;
  }
  // Back to percentages: held to 0..100, one decimal.
  const auto l = app::lage_in_prozent({100, 50, 800, 600}, 300, 350);
  ASSERT_TRUE(l);
  EXPECT_DOUBLE_EQ(l->links, 25.0);
  EXPECT_DOUBLE_EQ(l->oben, 50.0);
  const auto aussen = app::lage_in_prozent(schirm, 5000, -20);
  ASSERT_TRUE(aussen);
  EXPECT_DOUBLE_EQ(aussen->links, 100.0);
  EXPECT_DOUBLE_EQ(aussen->oben, 0.0);
  EXPECT_DOUBLE_EQ(app::lage_in_prozent(schirm, 1, 1)->links, 0.1);  // 0.052 -> 0.1
  EXPECT_FALSE(app::lage_in_prozent({0, 0, 0, 1080}, 10, 10));
  EXPECT_FALSE(app::lage_in_prozent({0, 0, 1920, -1}, 10, 10));
}

TEST(VidezarLage, BewegungZeigerUndSichtbarkeit) {
  const auto g = spielfenster(10, 20, 800, 600);
  EXPECT_FALSE(app::spielfenster_bewegt(g, g));
  EXPECT_FALSE(app::spielfenster_bewegt(std::nullopt, std::nullopt));
  EXPECT_TRUE(app::spielfenster_bewegt(g, spielfenster(11, 20, 800, 600)));
  EXPECT_TRUE(app::spielfenster_bewegt(g, spielfenster(10, 20, 800, 601)));
  EXPECT_TRUE(app::spielfenster_bewegt(std::nullopt, g));
  EXPECT_TRUE(app::spielfenster_bewegt(g, std::nullopt));

  // The rectangle's right and bottom edge lie outside.
  EXPECT_TRUE(app::zeiger_drin(100, 100, 50, 40, 100, 100));
  EXPECT_TRUE(app::zeiger_drin(100, 100, 50, 40, 149, 139));
  EXPECT_FALSE(app::zeiger_drin(100, 100, 50, 40, 150, 120));
  EXPECT_FALSE(app::zeiger_drin(100, 100, 50, 40, 120, 140));
  EXPECT_FALSE(app::zeiger_drin(100, 100, 50, 40, 99, 120));

  struct Fall {
    app::Sichtlage lage;
    bool sichtbar;
  };
  const Fall faelle[] = {
      {{.entsperrt = true, .rundenende_verborgen = true, .nur_im_vordergrund = true}, true},
      {{.vorschau = true, .rundenende_verborgen = true}, true},
      {{.rundenende_verborgen = true, .spielfenster_bekannt = true, .spiel_vorn = true}, false},
      {{.nur_im_vordergrund = true, .spielfenster_bekannt = true, .spiel_vorn = true}, true},
      {{.nur_im_vordergrund = true, .spielfenster_bekannt = true, .spiel_vorn = false}, false},
      {{.nur_im_vordergrund = true, .spielfenster_bekannt = false, .spiel_vorn = true}, false},
      {{.spielfenster_bekannt = false}, true},
  };
  for (std::size_t i = 0; i < std::size(faelle); ++i)
    EXPECT_EQ(app::soll_sichtbar(faelle[i].lage), faelle[i].sichtbar) << i;
}

TEST(VidezarLage, ZeilenfilterAendertNurKopien) {
  ergebniszeilen::Ergebniszeile z;
  z.relative_rank = 1;
  z.reason = "passt zum Turm";
  z.pack = "Forest";
  z.pack_de = "Wald";
  z.rarity = "rare";
  const std::vector<ergebniszeilen::Ergebniszeile> zeilen{z, z};
  const auto gleich = app::ergebnisse_filtern(zeilen, {});
  EXPECT_EQ(gleich[0].reason, "passt zum Turm");
  EXPECT_EQ(gleich[0].relative_rank, 1);

  const auto ohne = app::ergebnisse_filtern(zeilen, {.bestes = false, .begruendung = false, .paket = false});
  ASSERT_EQ(ohne.size(), 2u);
  for (const auto& r : ohne) {
    EXPECT_FALSE(r.relative_rank);
    EXPECT_EQ(r.reason, "");
    EXPECT_EQ(r.pack + r.pack_de + r.rarity, "");
  }
  const auto nur_grund = app::ergebnisse_filtern(zeilen, {.begruendung = false});
  EXPECT_EQ(nur_grund[0].relative_rank, 1);
  EXPECT_EQ(nur_grund[0].pack_de, "Wald");
  EXPECT_EQ(nur_grund[0].reason, "");
  EXPECT_EQ(zeilen[0].reason, "passt zum Turm");  // the input keeps its reasons
}

// ---------------------------------------------------------------- the control in a window

// Timers the test runs by hand: what counts is which jobs are pending, not when.
struct Handuhr {
  std::map<tk::ZeitgeberId, std::pair<std::chrono::milliseconds, std::function<void()>>> jobs;
  tk::ZeitgeberId naechste = 0;
  void alle_laufen() {
    auto jetzt = std::move(jobs);
    jobs.clear();
    for (auto& [id, job] : jetzt) job.second();
  }
};

// What the watcher is to see; set by the test, read on the watcher thread.
struct Spielbuehne {
  std::mutex mutex;
  app::Spielblick blick;
  std::atomic<int> suchen = 0;
  void setzen(std::optional<capture::GameWindow> f, bool vorn) {
    std::lock_guard s(mutex);
    blick = {f, vorn};
  }
  app::Spielblick lesen() {
    std::lock_guard s(mutex);
    ++suchen;
    return blick;
  }
};

videzar::Dienste keinspiel_dienste() {
  videzar::Dienste d;
  static auto engine = std::make_shared<scoring::BuildAdvisor>(test::quellbaum() / "data", false);
  d.advisor = engine;
  d.mitschnitt_gewuenscht = [] { return false; };
  d.fenster_finden = []() -> std::optional<capture::GameWindow> { return std::nullopt; };
  return d;
}

class Steuerung : public ::testing::Test {
 protected:
  void SetUp() override {
    anzeige = std::make_unique<test::EigeneAnzeige>(1920, 1080);
    sprache::sprache_setzen("de");
    ASSERT_TRUE(tk::starten());
    tk::rufen({"wm", "withdraw", "."});
    konfig = std::make_unique<app_config::Konfiguration>(test::neuer_ordner("einstellungen") / "config.json");
  }
  void TearDown() override {
    steuerung.reset();
    tk::beenden();
  }
  // live_spiel: the real window search instead of the test's stage.
  void bauen(bool handuhr = false, bool live_spiel = false) {
    app::Overlaysteuerung::Umgebung u;
    u.config = konfig.get();
    u.melde = [this](const std::string& text, const std::string& art) { meldungen.push_back(art + ": " + text); };
    u.fusszeile_auffrischen = [this] { ++fusszeilen; };
    u.erkennung_bauen = [this](app::Erkennung::Rueckrufe r, double takt) {
      ++erkennungen;
      if (erkennung_scheitert) throw std::runtime_error("Vorlagen fehlen");
      return std::make_unique<app::Erkennung>(keinspiel_dienste(), std::move(r), takt);
    };
    if (!live_spiel) u.spiel_suchen = [this] { return buehne.lesen(); };
    u.data_dir = test::quellbaum() / "data";
    if (handuhr) {
      u.planen = [this](std::chrono::milliseconds ms, std::function<void()> fn) {
        uhr.jobs[++uhr.naechste] = {ms, std::move(fn)};
        return uhr.naechste;
      };
      u.absagen = [this](tk::ZeitgeberId id) { uhr.jobs.erase(id); };
    }
    steuerung = std::make_unique<app::Overlaysteuerung>(std::move(u));
  }
  // Switched on, the recognition attached and the watcher's first look handed over.
  void an() {
    ASSERT_TRUE(steuerung->einschalten().first);
    ASSERT_TRUE(test::tk_bis([&] { return steuerung->erkennung() && buehne.suchen > 0; }, 20s));
    ASSERT_TRUE(test::tk_bis(
        [&] { return steuerung->sichtbar() || app_config::roh::get(*konfig, "videzar.nur_im_vordergrund") == true; }));
  }
  std::pair<int, int> ecke() {
    const std::string w = steuerung->videzar()->root();
    return {tk::rufen_als<int>({"winfo", "rootx", w}), tk::rufen_als<int>({"winfo", "rooty", w})};
  }
  int breite() { return tk::rufen_als<int>({"winfo", "width", steuerung->videzar()->root()}); }
  int hoehe() { return tk::rufen_als<int>({"winfo", "height", steuerung->videzar()->root()}); }
  std::vector<std::string> overlays() {
    std::vector<std::string> aus;
    for (const auto& k : tk::als_liste(tk::rufen({"winfo", "children", "."})))
      if (k.starts_with(".videzar")) aus.push_back(k);
    return aus;
  }

  std::unique_ptr<test::EigeneAnzeige> anzeige;
  std::unique_ptr<app_config::Konfiguration> konfig;
  std::unique_ptr<app::Overlaysteuerung> steuerung;
  Spielbuehne buehne;
  Handuhr uhr;
  std::vector<std::string> meldungen;
  int fusszeilen = 0;
  std::atomic<int> erkennungen = 0;
  bool erkennung_scheitert = false;
};

TEST_F(Steuerung, OhneSpielNachProzentDesBildschirms) {
  app_config::roh::setzen_viele(*konfig, Json{{"videzar.position.links_prozent", 50.0}, {"videzar.position.oben_prozent", 50.0}});
  bauen();
  const auto [ok, text] = steuerung->einschalten();
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, sprache::t("anwendung.m.videzar_wartet"));  // the watcher has not looked yet
  EXPECT_FALSE(steuerung->sichtbar());                        // hidden until its first look
  EXPECT_EQ(steuerung->einschalten(), std::pair(true, std::string()));
  EXPECT_EQ(overlays().size(), 1u);
  an();
  EXPECT_EQ(ecke(), std::pair(960, 540));

  // The overlay follows the stored position and opacity, whoever stores them. The
  // corner at the screen's right edge: the window shifted in to stand inside.
  konfig->videzar_lage_setzen(150, -5);
  EXPECT_EQ(ecke(), std::pair(1920 - breite(), 0));
  konfig->videzar_lage_setzen(40, 30);
  const auto gelesen = steuerung->position_lesen();
  ASSERT_TRUE(gelesen);
  EXPECT_NEAR(gelesen->links, 40.0, 2.0);
  EXPECT_NEAR(gelesen->oben, 30.0, 2.0);

  konfig->schreiben(app_config::schluessel::VIDEZAR_DECKKRAFT, 10);
  EXPECT_DOUBLE_EQ(tk::rufen_als<double>({"wm", "attributes", steuerung->videzar()->root(), "-alpha"}), 0.3);
  konfig->schreiben(app_config::schluessel::VIDEZAR_DECKKRAFT, 250);
  EXPECT_DOUBLE_EQ(tk::rufen_als<double>({"wm", "attributes", steuerung->videzar()->root(), "-alpha"}), 1.0);

  // Hidden, the window still reports where it was shown; the last target counts.
  steuerung->rundenende();
  ASSERT_FALSE(steuerung->sichtbar());
  konfig->videzar_lage_setzen(10, 20);
  const auto verborgen = steuerung->position_lesen();
  ASSERT_TRUE(verborgen);
  EXPECT_DOUBLE_EQ(verborgen->links, 10.0);
  EXPECT_DOUBLE_EQ(verborgen->oben, 20.0);
}

// Over a game window lower than the overlay's content, the overlay stays inside
// the game's client area: shifted in, its rows scrolling; the stored percentages
// stay as the user chose them, also through an unlock and a pin.
TEST_F(Steuerung, BleibtImSpielfensterUndRolltWoEsNichtPasst) {
  app_config::roh::setzen_viele(*konfig, Json{{"videzar.position.links_prozent", 72.5}, {"videzar.position.oben_prozent", 18.0}});
  buehne.setzen(spielfenster(100, 100, 1720, 720), true);
  bauen();
  an();
  auto* w = steuerung->videzar();
  w->show_rovaz(videzar_demo::demo_rovaz());
  w->show_results(videzar_demo::demo_reihe(10));
  tk::abarbeiten();
  const auto innen = [&](int gx, int gy, int gb, int gh) {
    const auto [x, y] = ecke();
    return x >= gx && y >= gy && x + breite() <= gx + gb && y + hoehe() <= gy + gh;
  };
  const std::string leinwand = tk::rufen({"winfo", "parent", tk::rufen({"winfo", "parent", w->rows()[0]->frame()})});
  const auto sicht = [&] { return tk::rufen_als<std::vector<double>>({leinwand, "yview"}); };
  const int verlangt = tk::rufen_als<int>({"winfo", "reqheight", w->root()});
  ASSERT_GT(verlangt, 720);  // the case of the fault: the content is higher than the game
  EXPECT_TRUE(innen(100, 100, 1720, 720)) << ecke().first << "," << ecke().second << " " << breite() << "x" << hoehe();
  EXPECT_EQ(ecke().second, 100 + 720 - hoehe());
  EXPECT_EQ(hoehe(), 720);
  // The rows scroll: the view shows a part, and the wheel moves it.
  ASSERT_EQ(sicht().size(), 2u);
  EXPECT_EQ(sicht()[0], 0.0);
  EXPECT_LT(sicht()[1], 1.0);
  tk::rufen({"event", "generate", w->rows()[3]->frame(), "<Button-5>"});
  tk::abarbeiten();
  EXPECT_GT(sicht()[0], 0.0);

  const auto lage = steuerung->position_lesen();
  ASSERT_TRUE(lage);
  EXPECT_DOUBLE_EQ(lage->links, 72.5);
  EXPECT_DOUBLE_EQ(lage->oben, 18.0);
  ASSERT_TRUE(steuerung->entsperren());
  const auto gepinnt = steuerung->festnageln();
  ASSERT_TRUE(gepinnt);
  EXPECT_DOUBLE_EQ(gepinnt->links, 72.5);
  EXPECT_DOUBLE_EQ(gepinnt->oben, 18.0);

  // A narrower game window: shifted in from the right as well.
  buehne.setzen(spielfenster(300, 200, 1280, 720), true);
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->spielfenster()->width == 1280; }));
  EXPECT_TRUE(innen(300, 200, 1280, 720)) << ecke().first << "," << ecke().second << " " << breite() << "x" << hoehe();
  EXPECT_EQ(ecke().first, 300 + 1280 - breite());

  // A game window high enough: the overlay stands where the percentages put it, whole.
  buehne.setzen(spielfenster(0, 0, 1900, 1060), true);
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->spielfenster()->width == 1900; }));
  konfig->videzar_lage_setzen(50, 5);
  EXPECT_EQ(ecke(), std::pair(950, 53));
  EXPECT_EQ(hoehe(), verlangt);

  // A drag past the game's edge leaves the overlay at that edge, and that is what is stored.
  const std::string leiste = w->kind("titel");
  const auto [x0, y0] = ecke();
  tk::rufen({"event", "generate", leiste, "<ButtonPress-1>", "-rootx", x0 + 10, "-rooty", y0 + 10});
  tk::rufen({"event", "generate", leiste, "<B1-Motion>", "-rootx", x0 + 5000, "-rooty", y0 + 10, "-warp", 0});
  tk::abarbeiten();
  EXPECT_EQ(ecke().first, 1900 - breite());
  ASSERT_TRUE(test::tk_bis([&] { return app_config::roh::get(*konfig, "videzar.position.links_prozent") != 50.0; }));
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.oben_prozent"), 5.0);
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.links_prozent"), app::lage_in_prozent({0, 0, 1900, 1060}, 1900 - breite(), 53)->links);
}

TEST_F(Steuerung, AusUndAnLaesstNichtsZurueck) {
  bauen();
  Display* d = XOpenDisplay(anzeige->name().c_str());
  ASSERT_NE(d, nullptr);
  auto wurzelkinder = [d] {
    Window w, e, *k = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &w, &e, &k, &n);
    if (k) XFree(k);
    return n;
  };
  int wechsel = 0;
  auto entfernen = steuerung->beim_zustandswechsel([&] { ++wechsel; });

  // While off: nothing to read, pin or unlock.
  EXPECT_FALSE(steuerung->position_lesen());
  EXPECT_FALSE(steuerung->festnageln());
  EXPECT_FALSE(steuerung->entsperren());
  wechsel = 0;

  // The first round may leave what Tk keeps for the process; later rounds add nothing.
  std::vector<unsigned> fenster_danach;
  for (int i = 0; i < 4; ++i) {
    an();
    EXPECT_TRUE(faeden::lebt("quarn-lage"));
    EXPECT_TRUE(faeden::lebt("quarn-anfasser"));
    if (i == 1) {
      ASSERT_TRUE(steuerung->entsperren());
    }
    steuerung->ausschalten();
    EXPECT_FALSE(steuerung->ist_an());
    EXPECT_EQ(steuerung->videzar(), nullptr);
    EXPECT_FALSE(steuerung->ist_entsperrt());  // switching off pins
    EXPECT_TRUE(overlays().empty());
    EXPECT_FALSE(faeden::lebt("quarn-lage"));
    EXPECT_FALSE(faeden::lebt("quarn-anfasser"));
    EXPECT_FALSE(faeden::lebt("quarn-worker"));
    tk::abarbeiten();
    XSync(d, False);
    fenster_danach.push_back(wurzelkinder());
  }
  EXPECT_EQ(std::ranges::count(fenster_danach, fenster_danach.front()), 4)
      << ::testing::PrintToString(fenster_danach);
  EXPECT_EQ(erkennungen, 1);   // built once, kept while off
  EXPECT_EQ(wechsel, 4 * 2 + 2);  // on, off, and the unlock and pin of the second round
  entfernen();
  entfernen();
  steuerung->beenden();
  EXPECT_FALSE(faeden::lebt("quarn-"));
  XCloseDisplay(d);
}

TEST_F(Steuerung, GroessenaenderungenBauenEinmalNeu) {
  bauen(true);
  an();
  const std::string erstes = steuerung->videzar()->root();
  const auto namen = steuerung->erkennung()->build_namen();
  ASSERT_GE(namen.size(), 2u);
  konfig->aktives_build_setzen(*steuerung->erkennung()->build_slug(namen[1]));
  for (int i = 0; i < 30; ++i) konfig->schreiben(app_config::schluessel::VIDEZAR_GROESSE, 100 + i + 1);
  ASSERT_EQ(uhr.jobs.size(), 1u);
  EXPECT_EQ(uhr.jobs.begin()->second.first, app::NACHLAUF);
  EXPECT_EQ(steuerung->videzar()->root(), erstes);  // nothing before the quiet time
  uhr.alle_laufen();
  ASSERT_TRUE(steuerung->ist_an());
  const std::string zweites = steuerung->videzar()->root();
  EXPECT_NE(zweites, erstes);
  EXPECT_EQ(steuerung->gebaut_mit(), std::pair(130, true));
  EXPECT_EQ(overlays().size(), 1u);
  EXPECT_EQ(std::ranges::count(faeden::lebende(), std::string("quarn-anfasser")), 1);
  // The picker of the new window lists every build again and keeps the stored choice.
  EXPECT_EQ(steuerung->videzar()->build_values().size(), namen.size() + 1);
  EXPECT_EQ(steuerung->videzar()->current_build(), namen[1]);

  // A size stored and taken back within the quiet time: the check rebuilds nothing.
  konfig->schreiben(app_config::schluessel::VIDEZAR_GROESSE, 131);
  konfig->schreiben(app_config::schluessel::VIDEZAR_GROESSE, 130);
  uhr.alle_laufen();
  EXPECT_EQ(steuerung->videzar()->root(), zweites);
  // Off, a size change is not even scheduled.
  steuerung->ausschalten();
  konfig->schreiben(app_config::schluessel::VIDEZAR_GROESSE, 50);
  EXPECT_TRUE(uhr.jobs.empty());
}

TEST_F(Steuerung, ZiehenSpeichertDieLageEinmal) {
  bauen(true);
  an();
  int geschrieben = 0;
  auto weg = konfig->beim_aendern([&](const std::string& pfad, const Json&, const Json&) {
    if (pfad.starts_with("videzar.position.")) ++geschrieben;
  });
  auto ziehen = [&](int bis_x) {
    for (int x = bis_x - 29; x <= bis_x; ++x) {
      steuerung->videzar()->move_to(x, 270);
      steuerung->videzar()->on_verschoben(x, 270);
    }
    tk::rufen({"update", "idletasks"});
  };
  ziehen(960);
  ASSERT_EQ(uhr.jobs.size(), 1u);
  EXPECT_EQ(uhr.jobs.begin()->second.first, app::NACHLAUF);
  EXPECT_EQ(geschrieben, 0);
  uhr.alle_laufen();
  EXPECT_EQ(geschrieben, 2);  // both percentages, once
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.links_prozent"), 50.0);
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.oben_prozent"), 25.0);

  // Switched off before the quiet time ended: the drag is stored all the same.
  ziehen(480);
  steuerung->ausschalten();
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.position.links_prozent"), 25.0);
  EXPECT_TRUE(uhr.jobs.empty());
  weg();
}

TEST_F(Steuerung, SpielfensterUndSichtbarkeit) {
  app_config::roh::setzen_viele(*konfig, Json{{"videzar.position.links_prozent", 50.0}, {"videzar.position.oben_prozent", 25.0},
                            {"videzar.nur_im_vordergrund", true}});
  buehne.setzen(spielfenster(100, 200, 800, 600), true);
  bauen();
  an();
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->sichtbar(); }));
  EXPECT_EQ(ecke(), std::pair(500, 350));
  EXPECT_TRUE(steuerung->spielfenster_bekannt());

  // The game moves by one pixel: placed again. While unlocked never.
  buehne.setzen(spielfenster(101, 200, 800, 600), true);
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->spielfenster()->left == 101; }));
  EXPECT_EQ(ecke(), std::pair(501, 350));
  ASSERT_TRUE(steuerung->entsperren());
  buehne.setzen(spielfenster(300, 200, 800, 600), false);
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->spielfenster()->left == 300; }));
  EXPECT_EQ(ecke(), std::pair(501, 350));
  EXPECT_TRUE(steuerung->sichtbar());  // unlocked: shown though the game is behind
  const auto gepinnt = steuerung->festnageln();
  ASSERT_TRUE(gepinnt);
  EXPECT_FALSE(steuerung->sichtbar());  // pinned, the game behind: hidden

  // Preview keeps it shown; the game in front again shows it without preview.
  steuerung->vorschau_an();
  EXPECT_TRUE(steuerung->sichtbar());
  steuerung->vorschau_aus();
  EXPECT_FALSE(steuerung->sichtbar());
  buehne.setzen(spielfenster(300, 200, 800, 600), true);
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->sichtbar(); }));

  // A round end hides it through other ticks until the first ok tick.
  steuerung->rundenende();
  EXPECT_FALSE(steuerung->sichtbar());
  for (const char* zustand : {"kein_shop", "begegnung"}) steuerung->takt_gemeldet({.zustand = zustand});
  tk::abarbeiten();
  EXPECT_FALSE(steuerung->sichtbar());
  steuerung->vorschau_an();
  EXPECT_TRUE(steuerung->sichtbar());
  steuerung->vorschau_aus();
  steuerung->takt_gemeldet({.zustand = "ok"});
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->sichtbar(); }));

  // The game lost: the overlay falls back to the screen and, in front only, hides.
  buehne.setzen(std::nullopt, false);
  ASSERT_TRUE(test::tk_bis([&] { return !steuerung->sichtbar(); }));
  EXPECT_FALSE(steuerung->spielfenster_bekannt());

  // A round end while off keeps the next window hidden.
  app_config::roh::set(*konfig, "videzar.nur_im_vordergrund", false);
  steuerung->ausschalten();
  steuerung->rundenende();
  buehne.setzen(spielfenster(50, 60, 800, 600), true);
  ASSERT_TRUE(steuerung->einschalten().first);
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->spielfenster_bekannt(); }, 20s));
  EXPECT_FALSE(steuerung->sichtbar());
}

TEST_F(Steuerung, KlickdurchlassAusserUnterDemZeiger) {
  app_config::roh::setzen_viele(*konfig, Json{{"videzar.position.links_prozent", 25.0}, {"videzar.position.oben_prozent", 25.0}});
  bauen();
  an();
  const auto fenster = steuerung->fensterkennung();
  ASSERT_NE(fenster, 0u);
  Display* d = XOpenDisplay(anzeige->name().c_str());
  ASSERT_NE(d, nullptr);
  auto zeiger = [d](int x, int y) {
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
  };
  auto durchlaessig = [&] {
    const auto r = platform::eingaberechtecke(fenster);
    return r && r->empty();
  };
  // Which top-level window the server routes the pointer to: the input region decides.
  auto unter_zeiger = [d] {
    Window wurzel, kind = 0;
    int a, b, c, e;
    unsigned m;
    XQueryPointer(d, DefaultRootWindow(d), &wurzel, &kind, &a, &b, &c, &e, &m);
    return static_cast<std::uint64_t>(kind);
  };
  const auto [x, y] = ecke();

  zeiger(5, 5);
  ASSERT_TRUE(test::tk_bis([&] { return durchlaessig(); }));
  zeiger(x + 20, y + 40);
  ASSERT_TRUE(test::tk_bis([&] { return !durchlaessig(); }));
  EXPECT_EQ(unter_zeiger(), fenster);
  zeiger(5, 5);
  ASSERT_TRUE(test::tk_bis([&] { return durchlaessig(); }));

  // Unlocked it takes every click; pinned, click-through again where the pointer is not.
  ASSERT_TRUE(steuerung->entsperren());
  EXPECT_FALSE(durchlaessig());
  steuerung->festnageln();
  EXPECT_TRUE(durchlaessig());

  // After a rebuild the new window is click-through, and clickable under the pointer.
  konfig->schreiben(app_config::schluessel::VIDEZAR_ZEIGE_BILDER, false);
  const auto neu = steuerung->fensterkennung();
  ASSERT_NE(neu, fenster);
  EXPECT_TRUE(platform::eingaberechtecke(neu)->empty());
  const auto [nx, ny] = ecke();
  zeiger(nx + 20, ny + 40);
  ASSERT_TRUE(test::tk_bis([&] { return !platform::eingaberechtecke(neu)->empty(); }));
  XCloseDisplay(d);
}

// The real window search with the stand-in of the game's window.
TEST_F(Steuerung, FolgtDemSpielfensterUndVerbirgtSichHinterIhm) {
  app_config::roh::setzen_viele(*konfig, Json{{"videzar.position.links_prozent", 72.5}, {"videzar.position.oben_prozent", 18.0},
                            {"videzar.nur_im_vordergrund", true}});
  const auto bild = test::neuer_ordner("spiel") / "spiel.png";
  qv::bildcodec::schreiben(bild.string(), cv::Mat(720, 1280, CV_8UC3, cv::Scalar(40, 90, 30)));
  test::FakeSpielfenster spiel({.bild = bild, .x = 200, .y = 100, .fokus = true});
  bauen(false, true);
  ASSERT_TRUE(steuerung->einschalten().first);
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->sichtbar(); }, 20s));
  // 72.5 % of 1280 and 18 % of 720, shifted in by what the window reaches past the game's right edge.
  EXPECT_EQ(ecke(), std::pair(200 + 1280 - breite(), 100 + 129));

  Display* d = XOpenDisplay(anzeige->name().c_str());
  ASSERT_NE(d, nullptr);
  XMoveWindow(d, spiel.id(), 300, 150);
  XSync(d, False);
  ASSERT_TRUE(test::tk_bis([&] { return ecke() == std::pair(300 + 1280 - breite(), 150 + 129); }, 20s));

  // The game loses the focus: hidden at the watcher's next look.
  XSetInputFocus(d, DefaultRootWindow(d), RevertToNone, CurrentTime);
  XSync(d, False);
  ASSERT_TRUE(test::tk_bis([&] { return !steuerung->sichtbar(); }, 20s));
  EXPECT_EQ(tk::rufen({"winfo", "ismapped", steuerung->videzar()->root()}), "0");
  spiel.fokus_nehmen();
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->sichtbar(); }, 20s));
  XCloseDisplay(d);
}

TEST_F(Steuerung, BuildwahlUndBerichte) {
  bauen();
  an();
  auto* e = steuerung->erkennung();
  const auto namen = e->build_namen();
  ASSERT_GE(namen.size(), 2u);
  const std::string slug = *e->build_slug(namen[1]);

  // A pick in the overlay's picker goes through the cycle and is stored; the
  // automatic entry stores no build.
  steuerung->videzar()->on_build_change(namen[1]);
  EXPECT_EQ(app_config::roh::get(*konfig, "builds.automatisch"), false);
  EXPECT_EQ(app_config::roh::get(*konfig, "builds.aktives"), slug);
  steuerung->videzar()->on_build_change(std::nullopt);
  EXPECT_EQ(app_config::roh::get(*konfig, "builds.automatisch"), true);
  EXPECT_TRUE(app_config::roh::get(*konfig, "builds.aktives").is_null());

  // The picker follows the stored build, whoever stored it; an unknown one is the automatic entry.
  konfig->aktives_build_setzen(slug);
  EXPECT_EQ(steuerung->videzar()->current_build(), namen[1]);
  konfig->aktives_build_setzen("gibt-es-nicht");
  EXPECT_EQ(steuerung->videzar()->current_build(), std::nullopt);

  // The relay, with the worker's own reports out of the way: stamped, kept, rows
  // kept when a report has none; a failing listener
  // does not keep the next one from hearing it; a removed one hears nothing more.
  e->stoppen();
  int gehoert = 0, entfernt_gehoert = 0;
  auto a = steuerung->beim_erkennen([](const videzar::Taktbericht&) { throw std::runtime_error("kaputt"); });
  std::vector<std::optional<std::size_t>> gehoerte_zeilen;
  auto b = steuerung->beim_erkennen([&](const videzar::Taktbericht& r) {
    EXPECT_TRUE(r.zeit);
    gehoerte_zeilen.push_back(r.ergebnisse ? std::optional(r.ergebnisse->size()) : std::nullopt);
    ++gehoert;
  });
  auto c = steuerung->beim_erkennen([&](const videzar::Taktbericht&) { ++entfernt_gehoert; });
  c();
  ergebniszeilen::Ergebniszeile x;
  x.slug = "x";
  steuerung->takt_gemeldet({.zustand = "ok", .ergebnisse = std::vector{x}});
  steuerung->takt_gemeldet({.zustand = "kein_shop", .zeit = 12.5});
  EXPECT_EQ(gehoert, 2);
  EXPECT_EQ(gehoerte_zeilen, (std::vector<std::optional<std::size_t>>{1u, std::nullopt}));
  EXPECT_EQ(entfernt_gehoert, 0);
  EXPECT_EQ(steuerung->letzte_erkennung()->zeit, 12.5);
  EXPECT_FALSE(steuerung->letzte_erkennung()->ergebnisse);
  ASSERT_EQ(steuerung->letzte_zeilen().size(), 1u);
  EXPECT_EQ(steuerung->letzte_zeilen()[0].slug, "x");
  steuerung->takt_gemeldet({.zustand = "ok", .ergebnisse = std::vector<ergebniszeilen::Ergebniszeile>{}});
  EXPECT_TRUE(steuerung->letzte_zeilen().empty());
  a();
  b();
}

// What the window shows obeys the display settings, also rows and strips that come later.
struct Aufzeichnung : videzar::Anzeige {
  std::vector<ergebniszeilen::Ergebniszeile> zeilen;
  int streifen = 0;
  void show_results(std::vector<ergebniszeilen::Ergebniszeile> z) override { zeilen = std::move(z); }
  void show_rovaz(turmstreifen::Turminfo) override { ++streifen; }
  void set_status(std::string, std::string) override {}
  std::optional<std::string> current_build() const override { return std::nullopt; }
  bool closed() const override { return false; }
};

// A reset of every setting (the settings view's "Zurücksetzen") reaches the running
// overlay at once: the picker back on the automatic entry, the window rebuilt at the
// default size, the status line gone, the default opacity and position.
TEST_F(Steuerung, ZuruecksetzenErreichtDasLaufendeVidezarSofort) {
  namespace sk = app_config::schluessel;
  konfig->schreiben(sk::VIDEZAR_GROESSE, 80);
  konfig->schreiben(sk::VIDEZAR_ZEIGE_STATUSZEILE, true);
  konfig->schreiben(sk::VIDEZAR_DECKKRAFT, 60);
  konfig->videzar_lage_setzen(10, 10);
  bauen();
  an();
  const auto namen = steuerung->erkennung()->build_namen();
  ASSERT_GE(namen.size(), 2u);
  konfig->aktives_build_setzen(*steuerung->erkennung()->build_slug(namen[1]));
  auto verwaltet = [](const std::string& w) { return !tk::rufen({"winfo", "manager", w}).empty(); };
  const auto breite_gebaut = [&] {
    tk::rufen({"update", "idletasks"});
    return breite();
  };
  ASSERT_EQ(steuerung->videzar()->current_build(), namen[1]);
  ASSERT_EQ(steuerung->gebaut_mit(), std::pair(80, true));
  ASSERT_TRUE(verwaltet(steuerung->videzar()->status_bar()));
  const std::string vorher = steuerung->videzar()->root();
  const int breite_80 = breite_gebaut();

  konfig->zuruecksetzen();
  ASSERT_TRUE(steuerung->ist_an());
  EXPECT_NE(steuerung->videzar()->root(), vorher);
  EXPECT_EQ(overlays().size(), 1u);
  EXPECT_EQ(steuerung->gebaut_mit(), std::pair(100, true));
  EXPECT_NEAR(breite_gebaut() * 80.0 / 100.0, breite_80, 3.0);
  EXPECT_FALSE(verwaltet(steuerung->videzar()->status_bar()));
  EXPECT_EQ(steuerung->videzar()->current_build(), std::nullopt);
  EXPECT_DOUBLE_EQ(tk::rufen_als<double>({"wm", "attributes", steuerung->videzar()->root(), "-alpha"}), 0.92);
  const auto lage = steuerung->position_lesen();
  ASSERT_TRUE(lage);
  EXPECT_DOUBLE_EQ(lage->links, 72.5);
  EXPECT_DOUBLE_EQ(lage->oben, 18.0);
}

TEST_F(Steuerung, AnzeigeschalterGeltenFuerAllesGezeigte) {
  app_config::roh::setzen_viele(*konfig, Json{{"videzar.zeige_balken", false}, {"videzar.zeige_zahlenwert", false},
                            {"videzar.zeige_statuszeile", true}, {"videzar.zeige_turm", false},
                            {"videzar.zeige_begruendung", false}});
  bauen();
  an();
  auto* f = steuerung->videzar();
  auto verwaltet = [](const std::string& w) { return !tk::rufen({"winfo", "manager", w}).empty(); };
  ergebniszeilen::Ergebniszeile z;
  z.reason = "Grund";
  f->show_results(std::vector(9, z));  // more rows than the pool had
  for (const auto& r : f->rows()) {
    EXPECT_FALSE(verwaltet(r->bar()));
    EXPECT_FALSE(verwaltet(r->score_label()));
  }
  EXPECT_TRUE(verwaltet(f->status_bar()));

  auto aufzeichnung = std::make_shared<Aufzeichnung>();
  auto anzeige = app::gefilterte_anzeige(aufzeichnung, *konfig);
  anzeige->show_results({z});
  anzeige->show_rovaz({});
  EXPECT_EQ(aufzeichnung->zeilen.at(0).reason, "");
  EXPECT_EQ(aufzeichnung->streifen, 0);

  // Switched back: the window shows bars, scores and strips again, and drops its status bar.
  app_config::roh::setzen_viele(*konfig, Json{{"videzar.zeige_balken", true}, {"videzar.zeige_zahlenwert", true},
                            {"videzar.zeige_statuszeile", false}, {"videzar.zeige_turm", true},
                            {"videzar.zeige_begruendung", true}});
  for (const auto& r : f->rows()) {
    EXPECT_TRUE(verwaltet(r->bar()));
    EXPECT_TRUE(verwaltet(r->score_label()));
  }
  EXPECT_FALSE(verwaltet(f->status_bar()));
  anzeige->show_results({z});
  anzeige->show_rovaz({});
  EXPECT_EQ(aufzeichnung->zeilen.at(0).reason, "Grund");
  EXPECT_EQ(aufzeichnung->streifen, 1);
}

TEST_F(Steuerung, EscapeSchaltetAusDasKreuzSchliesstFuerImmer) {
  bauen();
  app_config::roh::set(*konfig, "videzar.aktiv", true);
  an();
  // Only an unlocked overlay takes the keyboard focus, so only there can Escape arrive.
  ASSERT_TRUE(steuerung->entsperren());
  tk::rufen({"event", "generate", steuerung->videzar()->root(), "<Escape>"});
  ASSERT_TRUE(test::tk_bis([&] { return !steuerung->ist_an(); }));
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.aktiv"), true);
  EXPECT_FALSE(faeden::lebt("quarn-lage"));

  an();
  steuerung->videzar()->close();  // the close glyph
  ASSERT_TRUE(test::tk_bis([&] { return steuerung->videzar() == nullptr; }));
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.aktiv"), false);
  EXPECT_FALSE(faeden::lebt("quarn-anfasser"));
  EXPECT_TRUE(faeden::lebt("quarn-lage"));  // the watcher goes on until switched off
  EXPECT_TRUE(overlays().empty());
  steuerung->ausschalten();
  EXPECT_FALSE(faeden::lebt("quarn-lage"));
}

// Under a window manager, with real keys: the pinned overlay leaves the keyboard
// with the game; the unlocked one takes it (Tk alone gives none to an
// override-redirect window), so that Escape switches it off.
TEST_F(Steuerung, EntsperrtBekommtEsDieTastaturUndEscapeSchaltetAus) {
  if (!test::Fenstermanager::vorhanden()) GTEST_SKIP() << "openbox fehlt";
  test::Fenstermanager fenstermanager;
  const auto bild = test::neuer_ordner("spiel") / "spiel.png";
  qv::bildcodec::schreiben(bild.string(), cv::Mat(600, 800, CV_8UC3, cv::Scalar(40, 90, 30)));
  test::FakeSpielfenster spiel({.bild = bild, .x = 200, .y = 100, .fokus = true});
  ASSERT_TRUE(test::warten_bis([&] { return platform::vordergrund_fenster() == spiel.id(); }));
  bauen();
  app_config::roh::set(*konfig, "videzar.aktiv", true);
  an();
  const auto overlay = steuerung->fensterkennung();
  ASSERT_NE(overlay, 0u);
  EXPECT_TRUE(platform::hat_eingabefokus(spiel.id()));

  ASSERT_TRUE(steuerung->entsperren());
  EXPECT_TRUE(platform::hat_eingabefokus(overlay));
  // Pinned again, the game has the keyboard back.
  steuerung->festnageln();
  EXPECT_TRUE(platform::hat_eingabefokus(spiel.id()));
  EXPECT_FALSE(platform::hat_eingabefokus(overlay));

  ASSERT_TRUE(steuerung->entsperren());
  ASSERT_TRUE(platform::hat_eingabefokus(overlay));
  test::xdotool({"key", "Escape"});
  ASSERT_TRUE(test::tk_bis([&] { return !steuerung->ist_an(); }, 30s));
  EXPECT_EQ(app_config::roh::get(*konfig, "videzar.aktiv"), true);
  EXPECT_TRUE(platform::hat_eingabefokus(spiel.id()));
}

TEST_F(Steuerung, ErkennungScheitertDasVidezarBleibt) {
  erkennung_scheitert = true;
  bauen();
  ASSERT_TRUE(steuerung->einschalten().first);
  ASSERT_TRUE(test::tk_bis([&] { return !meldungen.empty(); }, 20s));
  EXPECT_EQ(meldungen.front(), "fehler: " + sprache::t("anwendung.m.erkennung_nicht_startbar",
                                                        {{"meldung", std::string("Vorlagen fehlen")}}));
  EXPECT_TRUE(steuerung->ist_an());
  EXPECT_FALSE(steuerung->erkennung());
  // No tick report will come, and the control says why.
  EXPECT_EQ(steuerung->erkennung_fehler(), "Vorlagen fehlen");
  // The next switch-on tries again.
  steuerung->ausschalten();
  erkennung_scheitert = false;
  an();
  EXPECT_EQ(erkennungen, 2);
  EXPECT_FALSE(steuerung->erkennung_fehler());
}

}  // namespace
}  // namespace qv
