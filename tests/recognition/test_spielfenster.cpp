// Game window search, foreground test and grab against real windows on a
// private X server (no window manager: the foreground is the input focus).
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>


#include "foundation/json_io.hpp"
#include "platform/bildcodec.hpp"
#include "platform/bildschirm.hpp"
#include "platform/fenster.hpp"
#include "recognition/capture.hpp"
#include "support/anzeige.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

using test::FakeSpielfenster;
using test::Spielfensteroptionen;

std::filesystem::path bild_schreiben(int w, int h) {
  const synth::Renderer r(test::probe_sprites());
  const auto png = test::neuer_ordner("bild") / "frame.png";
  synth::Renderer::speichern(r.zeichnen(test::probe_szene(w, h)), png);
  return png;
}

bool gleich(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(Spielfenster, GefundenVorneUndAufgenommen) {
  test::EigeneAnzeige anzeige;
  const auto png = bild_schreiben(800, 450);
  FakeSpielfenster spiel({.bild = png, .x = 100, .y = 60, .fokus = true});

  const auto w = capture::find_game_window();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->hwnd, spiel.id());
  EXPECT_EQ(w->title, "Quarn Zezez");
  EXPECT_EQ(w->window_class, "YYGameMakerYY");
  EXPECT_EQ(w->pid, spiel.pid());
  EXPECT_TRUE(w->foreground);
  EXPECT_EQ((std::array{w->left, w->top, w->width, w->height}), (std::array{100, 60, 800, 450}));
  EXPECT_EQ(w->window_rect, (std::array{100, 60, 800, 450}));
  EXPECT_TRUE(capture::is_game_active(w));
  EXPECT_TRUE(capture::is_game_active());
  // The record travels as JSON with its keys in this order.
  std::vector<std::string> schluessel;
  const json_io::Json j = *w;
  for (const auto& [k, v] : j.items()) schluessel.push_back(k);
  EXPECT_EQ(schluessel, (std::vector<std::string>{"hwnd", "title", "left", "top", "width", "height", "foreground",
                                                  "window_class", "pid", "window_rect"}));

  const cv::Mat aufnahme = capture::grab_window(w);
  EXPECT_TRUE(gleich(aufnahme, qv::bildcodec::lesen(png.string())));

  // Another window takes the focus: the game is no longer in front.
  FakeSpielfenster anderes({.bild = png, .titel = "Texteditor", .klasse = "Editor", .x = 1000, .y = 500});
  anderes.fokus_nehmen();
  EXPECT_FALSE(capture::is_game_active(w));
  EXPECT_FALSE(capture::find_game_window()->foreground);

  // Closed: not active, but its screen region can still be grabbed.
  spiel.schliessen();
  EXPECT_FALSE(capture::is_game_active(w));
  EXPECT_EQ(capture::grab_window(w).size(), cv::Size(800, 450));
  EXPECT_FALSE(capture::find_game_window());
}

TEST(Spielfenster, WechselndesBildWirdAufgenommen) {
  test::EigeneAnzeige anzeige;
  const auto png = bild_schreiben(640, 360);
  FakeSpielfenster spiel({.bild = png});
  const auto w = capture::find_game_window();
  ASSERT_TRUE(w);
  EXPECT_TRUE(gleich(capture::grab_window(w), qv::bildcodec::lesen(png.string())));
  const cv::Mat rot(360, 640, CV_8UC3, cv::Scalar(0, 0, 255));
  qv::bildcodec::schreiben(png.string(), rot);
  spiel.bild_neu_laden();
  EXPECT_TRUE(gleich(capture::grab_window(w), rot));

  // With a supply of buffers: a frame still held keeps its pixels, a released one is reused.
  std::vector<cv::Mat> vorrat;
  const cv::Mat erstes = capture::grab_window(w, vorrat);
  qv::bildcodec::schreiben(png.string(), cv::Mat(360, 640, CV_8UC3, cv::Scalar(255, 0, 0)));
  spiel.bild_neu_laden();
  cv::Mat zweites = capture::grab_window(w, vorrat);
  EXPECT_NE(zweites.data, erstes.data);
  EXPECT_TRUE(gleich(erstes, rot));
  EXPECT_EQ(zweites.at<cv::Vec3b>(10, 10), cv::Vec3b(255, 0, 0));
  const uchar* frei = zweites.data;
  zweites.release();
  EXPECT_EQ(capture::grab_window(w, vorrat).data, frei);
  EXPECT_EQ(vorrat.size(), 2u);

  // An unchanged window gives the last frame back; a change in the last row only
  // (the leading rows are compared and kept, the rest converted) or in the first
  // gives the new picture whole, whether the last frame is still held or free.
  cv::Mat blau = capture::grab_window(w, vorrat);
  EXPECT_EQ(capture::grab_window(w, vorrat).data, blau.data);
  for (const bool gehalten : {true, false})
    for (const int zeile : {359, 0, 200}) {
      SCOPED_TRACE(testing::Message() << "Zeile " << zeile << (gehalten ? ", gehalten" : ", frei"));
      cv::Mat neu = qv::bildcodec::lesen(png.string());
      neu.row(zeile).setTo(cv::Scalar(zeile % 256, 7, gehalten ? 1 : 2));
      qv::bildcodec::schreiben(png.string(), neu);
      spiel.bild_neu_laden();
      const cv::Mat vorher = blau.clone();
      if (!gehalten) blau.release();
      const cv::Mat jetzt = capture::grab_window(w, vorrat);
      EXPECT_TRUE(gleich(jetzt, neu));
      if (gehalten) {
        EXPECT_NE(jetzt.data, blau.data);
        EXPECT_TRUE(gleich(blau, vorher));
      }
      EXPECT_LE(vorrat.size(), 3u);
      blau = jetzt;
    }
}

TEST(Spielfenster, FilterDerSuche) {
  test::EigeneAnzeige anzeige;
  const auto png = bild_schreiben(320, 240);
  struct Fall {
    const char* titel;
    const char* klasse;
    int breite, hoehe;
    bool eigener_prozess;
    bool gefunden;
  };
  const Fall faelle[] = {
      {"Quarn Zezez", "YYGameMakerYY", 320, 240, false, true},
      {"QUARN ZEZEZ", "YYGameMakerYY", 800, 450, false, true},
      {"Zezez", "YYGameMakerYY", 800, 450, false, false},
      {"Quarn Zezez", "YYGameMakerYY", 319, 600, false, false},
      {"Quarn Zezez", "YYGameMakerYY", 800, 239, false, false},
      // Browsers, editors, consoles and our overlay talk about the game; a fragment
      // blocks inside a longer word too.
      {"Quarn Zezez Wiki - Mozilla Firefox", "firefox", 800, 450, false, false},
      {"Quarn Zezez Operation", "YYGameMakerYY", 800, 450, false, false},
      {"Quarn Videzar", "Toplevel", 800, 450, false, false},
      {"quarn.log - Notepad", "Notepad", 800, 450, false, false},
      // Our own process's windows never count, whatever their title.
      {"Quarn Zezez", "YYGameMakerYY", 800, 450, true, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.titel) + " " + std::to_string(f.breite) + "x" + std::to_string(f.hoehe));
    FakeSpielfenster fenster({.bild = png, .titel = f.titel, .klasse = f.klasse, .breite = f.breite,
                              .hoehe = f.hoehe, .pid = f.eigener_prozess ? std::optional<long>(::getpid()) : std::nullopt});
    const auto w = capture::find_game_window();
    EXPECT_EQ(w.has_value(), f.gefunden);
    if (w) {
      EXPECT_EQ(w->hwnd, fenster.id());
    }
  }
}

TEST(Spielfenster, RangfolgeZweierKandidaten) {
  test::EigeneAnzeige anzeige;
  const auto png = bild_schreiben(320, 240);
  struct Kandidat {
    const char* titel;
    const char* klasse;
    int breite, hoehe;
    bool fokus;
  };
  struct Fall {
    const char* was;
    Kandidat a, b;  // b is mapped later, so it stacks above a
    bool a_gewinnt;
  };
  const Fall faelle[] = {
      {"Klasse vor Titelanfang", {"Mein Quarn", "YYGameMakerYY", 800, 450, false},
       {"Quarn Zezez", "Other", 1024, 576, true}, true},
      {"Titelanfang vor Vordergrund", {"Quarn Zezez", "YYGameMakerYY", 800, 450, false},
       {"Mein Quarn Zezez", "YYGameMakerYY", 800, 450, true}, true},
      {"Vordergrund vor Flaeche", {"Quarn Zezez", "YYGameMakerYY", 800, 450, true},
       {"Quarn Zezez", "YYGameMakerYY", 1024, 576, false}, true},
      {"groessere Flaeche", {"Quarn Zezez", "YYGameMakerYY", 1024, 576, false},
       {"Quarn Zezez", "YYGameMakerYY", 800, 450, false}, true},
      {"Gleichstand: das obere Fenster", {"Quarn Zezez", "YYGameMakerYY", 800, 450, false},
       {"Quarn Zezez", "YYGameMakerYY", 800, 450, false}, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    FakeSpielfenster a({.bild = png, .titel = f.a.titel, .klasse = f.a.klasse, .breite = f.a.breite,
                        .hoehe = f.a.hoehe, .fokus = f.a.fokus});
    FakeSpielfenster b({.bild = png, .titel = f.b.titel, .klasse = f.b.klasse, .breite = f.b.breite,
                        .hoehe = f.b.hoehe, .x = 50, .y = 50, .fokus = f.b.fokus});
    const auto w = capture::find_game_window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->hwnd, f.a_gewinnt ? a.id() : b.id());
  }
}

TEST(Spielfenster, MinimiertWirdUebergangen) {
  test::EigeneAnzeige anzeige;
  FakeSpielfenster spiel({.bild = bild_schreiben(800, 450), .fokus = true});
  const auto w = capture::find_game_window();
  ASSERT_TRUE(w && capture::is_game_active(w));
  char id[32];
  std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(spiel.id()));
  const auto lauf = test::ausfuehren({"/usr/bin/xprop", "-display", anzeige.name(), "-id", id, "-f", "_NET_WM_STATE",
                                      "32a", "-set", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"});
  ASSERT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_FALSE(capture::find_game_window());
  EXPECT_FALSE(capture::is_game_active(w));
}

TEST(Spielfenster, VollbildUndBildschirmrand) {
  test::EigeneAnzeige anzeige(3440, 1440);
  const auto png = bild_schreiben(3440, 1440);
  FakeSpielfenster spiel({.bild = png});
  const auto w = capture::find_game_window();
  ASSERT_TRUE(w);
  EXPECT_EQ((std::array{w->left, w->top, w->width, w->height}), (std::array{0, 0, 3440, 1440}));
  EXPECT_EQ(w->window_rect, (std::array{0, 0, 3440, 1440}));
  const cv::Mat voll = qv::bildcodec::lesen(png.string());
  EXPECT_TRUE(gleich(capture::grab_window(w), voll));

  // Beyond the right edge the picture keeps its size and is black there.
  capture::GameWindow rand = *w;
  rand.left = 3040;
  rand.width = 800;
  rand.height = 300;
  const cv::Mat teil = capture::grab_window(rand);
  ASSERT_EQ(teil.size(), cv::Size(800, 300));
  EXPECT_TRUE(gleich(teil.colRange(0, 400), voll(cv::Rect(3040, 0, 400, 300))));
  EXPECT_EQ(cv::countNonZero(teil.colRange(400, 800).reshape(1)), 0);

  // Wholly outside, or empty: nothing, and only a failed grab says so.
  capture::GameWindow draussen = *w;
  draussen.left = 4000;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(capture::grab_window(draussen).empty());
  capture::GameWindow leer = *w;
  leer.width = 0;
  EXPECT_TRUE(capture::grab_window(leer).empty());
  EXPECT_TRUE(capture::grab_window(std::nullopt).empty());
  const std::string ausgabe = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ausgabe.starts_with("  Aufnahme fehlgeschlagen: ")) << ausgabe;
  EXPECT_EQ(std::count(ausgabe.begin(), ausgabe.end(), '\n'), 1) << ausgabe;
}

TEST(Spielfenster, JederFadenGreiftMitEigenemGreifer) {
  test::EigeneAnzeige anzeige;
  const auto png = bild_schreiben(800, 450);
  FakeSpielfenster spiel({.bild = png, .x = 30, .y = 20});
  const auto w = capture::find_game_window();
  ASSERT_TRUE(w);
  const cv::Mat soll = qv::bildcodec::lesen(png.string());
  std::atomic<int> falsch{0};
  std::vector<std::thread> faeden;
  for (int t = 0; t < 4; ++t) {
    faeden.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        // Changing sizes make each grabber re-make its image between grabs.
        capture::GameWindow r = *w;
        r.width -= (i + t) % 3 * 7;
        const cv::Mat bild = capture::grab_window(r);
        if (!gleich(bild, soll.colRange(0, r.width))) ++falsch;
      }
    });
  }
  for (auto& f : faeden) f.join();
  EXPECT_EQ(falsch.load(), 0);
}

TEST(Spielfenster, OhneGeteiltenSpeicherGleichesBild) {
  test::EigeneAnzeige anzeige(1920, 1080, {"-extension", "MIT-SHM"});
  const auto png = bild_schreiben(800, 450);
  FakeSpielfenster spiel({.bild = png, .x = 1100, .y = 600});
  const auto w = capture::find_game_window();
  ASSERT_TRUE(w);
  const cv::Mat gezeigt = qv::bildcodec::lesen(png.string());
  EXPECT_TRUE(gleich(capture::grab_window(w), gezeigt));
  EXPECT_FALSE(platform::greifer_nutzt_shm());
  // Cut by the screen's corner: the part on screen as shown, the rest black.
  capture::GameWindow ecke = *w;
  ecke.left = 1500;
  ecke.top = 800;
  const cv::Mat ausschnitt = capture::grab_window(ecke);
  ASSERT_EQ(ausschnitt.size(), cv::Size(800, 450));
  EXPECT_TRUE(gleich(ausschnitt(cv::Rect(0, 0, 400, 250)), gezeigt(cv::Rect(400, 200, 400, 250))));
  EXPECT_EQ(cv::countNonZero(ausschnitt.colRange(420, 800).reshape(1)), 0);
  EXPECT_EQ(cv::countNonZero(ausschnitt.rowRange(280, 450).reshape(1)), 0);
}

TEST(Fensterdienste, VerschwundenesFensterIstKeinAbsturz) {
  test::EigeneAnzeige anzeige;
  platform::FensterId id = 0;
  {
    FakeSpielfenster spiel({.bild = bild_schreiben(400, 300)});
    id = spiel.id();
    EXPECT_TRUE(platform::fenster_existiert(id));
    EXPECT_TRUE(platform::ist_sichtbar(id));
  }
  EXPECT_FALSE(platform::fenster_existiert(id));
  EXPECT_FALSE(platform::ist_sichtbar(id));
  EXPECT_FALSE(platform::ist_minimiert(id));
  EXPECT_EQ(platform::fenster_titel(id), "");
  EXPECT_EQ(platform::fenster_klasse(id), "");
  EXPECT_FALSE(platform::fenster_pid(id));
  EXPECT_FALSE(platform::client_rechteck(id));
  EXPECT_FALSE(platform::aussen_rechteck(id));
  EXPECT_EQ(platform::bildschirmgroesse(), (std::pair{1920, 1080}));
}

// A window manager that ended (killed, or crashed) leaves its last lists on the root
// window: without a running one, the windows and the focus are read from X itself.
TEST(Fensterdienste, EinGegangenerFenstermanagerHinterlaesstNurAlteListen) {
  test::EigeneAnzeige anzeige;
  FakeSpielfenster spiel({.bild = bild_schreiben(400, 300), .fokus = true});
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window root = DefaultRootWindow(d);
  const unsigned long alt = 0x3a00007;  // a window that is gone
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING"})
    XChangeProperty(d, root, XInternAtom(d, name, False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&alt), 1);
  XSync(d, False);
  EXPECT_FALSE(platform::fenstermanager_laeuft());
  EXPECT_EQ(platform::vordergrund_fenster(), spiel.id());
  EXPECT_EQ(platform::fenster_der_klasse("YYGameMakerYY"), spiel.id());
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING"})
    XDeleteProperty(d, root, XInternAtom(d, name, False));
  XCloseDisplay(d);
}

// The area a window manager gives windows: none without one, the screen with one that
// has no panel.
TEST(Fensterdienste, ArbeitsbereichDesFenstermanagers) {
  if (!test::Fenstermanager::vorhanden()) GTEST_SKIP() << "openbox fehlt";
  test::EigeneAnzeige anzeige(1366, 768);
  EXPECT_FALSE(platform::arbeitsbereich());
  test::Fenstermanager fenstermanager;
  EXPECT_EQ(platform::arbeitsbereich(), (platform::Rechteck{0, 0, 1366, 768}));
}

TEST(Fensterdienste, OhneAnzeige) {
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(platform::anzeige_vorhanden());
  EXPECT_FALSE(capture::find_game_window());
  EXPECT_FALSE(capture::is_game_active());
  testing::internal::CaptureStdout();
  EXPECT_TRUE(capture::grab_window(capture::GameWindow{.width = 800, .height = 450}).empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Aufnahme fehlgeschlagen: keine X-Anzeige erreichbar\n");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The developer check end to end: the fake game window in front on a 3440 x 1440
// screen, found, reported active and photographed as shown.
TEST(CaptureBefehl, FindetDasSpielUndNimmtEsAuf) {
  test::EigeneAnzeige anzeige(3440, 1440);
  const synth::Renderer r(test::probe_sprites());
  const auto png = test::neuer_ordner("bild") / "frame.png";
  synth::Renderer::speichern(r.zeichnen(test::probe_szene(800, 450)), png);
  // The reference pictures of the shop search, then a game.png of its own.
  ASSERT_EQ(test::ausfuehren({test::programm("quarn-dev").string(), "referenzbild"}).code, 0);
  auto referenz = test::probe_szene(3440, 1440);
  referenz.rand_deko = true;
  synth::Renderer::speichern(r.zeichnen(referenz), capture::shots() / "game.png");
  FakeSpielfenster spiel({.bild = png, .x = 200, .y = 100, .fokus = true});

  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "capture"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  for (const char* zeile : {"\"title\": \"Quarn Zezez\"", "\"window_class\": \"YYGameMakerYY\"",
                            "\"window_rect\": [200, 100, 800, 450]", "Aktiv: True", "Aufnahme: 800x450",
                            "gemessen (440, 0, 2560, 1440)"}) {
    EXPECT_NE(lauf.ausgabe.find(zeile), std::string::npos) << zeile << "\n" << lauf.ausgabe;
  }

  // The check picture is the grab with the played area and the calibrated crops
  // framed: every other pixel is the shown picture's.
  const cv::Mat gezeigt = qv::bildcodec::lesen(png.string());
  const cv::Mat foto = qv::bildcodec::lesen((capture::shots() / "capture_live.png").string());
  ASSERT_EQ(foto.size(), cv::Size(800, 450));
  int gleich_viele = 0, fremd = 0;
  for (int y = 0; y < foto.rows; ++y) {
    for (int x = 0; x < foto.cols; ++x) {
      const auto p = foto.at<cv::Vec3b>(y, x);
      if (p == gezeigt.at<cv::Vec3b>(y, x)) {
        ++gleich_viele;
      } else if (p != cv::Vec3b(0, 165, 255) && p != cv::Vec3b(0, 255, 0)) {
        ++fremd;
      }
    }
  }
  EXPECT_EQ(fremd, 0);
  EXPECT_GT(gleich_viele, 800 * 450 * 9 / 10);
}

}  // namespace
}  // namespace qv
