// The Tk bridge: literal words, callbacks, timers, photos, fonts and the hand-off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <cstdlib>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <opencv2/core.hpp>

#include "platform/x11_fehler.hpp"
#include "support/anzeige.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "tk/uebergabe.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;

class Tk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "keine Anzeige";
    auto r = tk::starten();
    ASSERT_TRUE(r) << r.error();
  }
  void TearDown() override { tk::beenden(); }
};

const std::vector<std::string> GEFAEHRLICH = {
    "[exit 3]", "$x", "${auto}", "{", "}", "a}b{", "\"zitat", "\\", "a;b", "%W %%", "Grün €", "zwei\nZeilen",
    "[set ::geknackt 1]", "{*}{a b}",
};

TEST_F(Tk, NamenKommenWoertlichAnUndFuehrenNichtsAus) {
  tk::rufen({"label", ".l"});
  for (const auto& name : GEFAEHRLICH) {
    tk::rufen({".l", "configure", "-text", name});
    EXPECT_EQ(tk::rufen({".l", "cget", "-text"}), name);
  }

  // Through a callback: a button's -command carries the name as a fixed argument.
  std::vector<std::string> angekommen;
  tk::Befehl rueckruf([&](const tk::Argumente& a) { angekommen.push_back(a.at(0)); });
  for (std::size_t i = 0; i < GEFAEHRLICH.size(); ++i) {
    const std::string knopf = ".k" + std::to_string(i);
    tk::rufen({"button", knopf, "-command", rueckruf.mit({GEFAEHRLICH[i]})});
    tk::rufen({knopf, "invoke"});
  }
  EXPECT_EQ(angekommen, GEFAEHRLICH);
  EXPECT_FALSE(tk::versuchen({"info", "exists", "::geknackt"}).value() == "1");
  EXPECT_TRUE(tk::aktiv());
}

TEST_F(Tk, RueckrufGibtErgebnisUndFaengtAusnahmen) {
  tk::Befehl verdoppeln([](const tk::Argumente& a) { return a.at(0) + a.at(0); });
  EXPECT_EQ(tk::rufen({verdoppeln.name(), "{["}), "{[{[");

  tk::Befehl wirft([]() -> std::string { throw std::runtime_error("kaputt"); });
  testing::internal::CaptureStderr();
  auto r = tk::versuchen({wirft.name()});
  const std::string fehler = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << "an exception ends the command normally";
  EXPECT_EQ(*r, "");
  EXPECT_NE(fehler.find("std::runtime_error: kaputt"), std::string::npos) << fehler;

  // Errors of Tk's own scripts are printed, not shown in a dialog.
  tk::rufen({"after", "0", "error boom"});
  testing::internal::CaptureStderr();
  tk::abarbeiten();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("boom"), std::string::npos);

  // The handle owns the command.
  const std::string name = verdoppeln.name();
  { tk::Befehl weg = std::move(verdoppeln); }
  EXPECT_FALSE(tk::versuchen({name, "x"}));
  EXPECT_THROW(tk::rufen({"gibt_es_nicht"}), tk::TkFehler);
}

// Results come back as the value Tcl reads, or as a reason: never a number made up
// from the front of a text, and a fraction is no whole number.
TEST_F(Tk, ErgebnisseAlsWerte) {
  tk::rufen({"canvas", ".c", "-width", 240, "-height", 120});
  tk::rufen({".c", "create", "rectangle", 10, 20.5, 30, 40});
  EXPECT_EQ(tk::rufen_als<int>({".c", "cget", "-width"}), 240);
  EXPECT_EQ(tk::rufen_als<double>({".c", "canvasy", 7}), 7.0);
  EXPECT_EQ(tk::rufen_als<std::vector<double>>({".c", "coords", 1}), (std::vector<double>{10, 20.5, 30, 40}));
  EXPECT_EQ(tk::rufen_als<std::vector<int>>({".c", "bbox", 1}), (std::vector<int>{9, 20, 31, 41}));
  EXPECT_EQ(tk::rufen_als<std::vector<double>>({"list"}), std::vector<double>{});
  EXPECT_EQ(tk::lesen_als<std::vector<int>>("8 0"), (std::vector<int>{8, 0}));
  EXPECT_EQ(tk::lesen_als<int>("{8 0}").error(), "keine ganze Zahl: \"{8 0}\"");

  struct Fall {
    tk::Worte worte;
    std::string grund;
  };
  const Fall faelle[] = {
      {{".c", "canvasy", 7}, "keine ganze Zahl: \"7.0\" (bei: .c canvasy 7)"},
      {{"set", "::x", "12abc"}, "keine ganze Zahl: \"12abc\" (bei: set ::x 12abc)"},
      {{"set", "::x", ""}, "keine ganze Zahl: \"\" (bei: set ::x )"},
      {{"set", "::x", "[exit 3]"}, "keine ganze Zahl: \"[exit 3]\" (bei: set ::x [exit 3])"},
      {{".gibt_es_nicht", "cget", "-width"}, "invalid command name \".gibt_es_nicht\" (bei: .gibt_es_nicht cget -width)"},
  };
  for (const auto& f : faelle) {
    const auto r = tk::versuchen_als<int>(f.worte);
    ASSERT_FALSE(r) << f.grund;
    EXPECT_EQ(r.error(), f.grund);
  }
  EXPECT_EQ(tk::versuchen_als<double>({"set", "::x", "2.5e3"}), 2500.0);
  EXPECT_FALSE(tk::versuchen_als<double>({"set", "::x", "1,5"}));
  EXPECT_EQ(tk::versuchen_als<std::vector<double>>({"list", 1, "zwei"}).error(),
            "keine Zahl: \"zwei\" (bei: list 1 zwei)");
  EXPECT_THROW(tk::rufen_als<int>({".c", "canvasy", 7}), tk::TkFehler);
  EXPECT_EQ(tk::wert_oder({".c", "cget", "-width"}, -1), 240);
  EXPECT_EQ(tk::wert_oder({".gibt_es_nicht", "cget", "-width"}, -1), -1);
  EXPECT_EQ(tk::wert_oder({".c", "canvasy", 7}, -1), -1);
  EXPECT_TRUE(tk::aktiv());
}

TEST_F(Tk, BindungReichtNurTkFelderDurch) {
  tk::rufen({"frame", ".f", "-width", "50", "-height", "50"});
  tk::rufen({"pack", ".f"});
  tk::abarbeiten();  // events reach only windows that exist on the display
  std::vector<std::string> felder;
  auto bindung = tk::binden(".f", "<<Probe>>", [&](const tk::Argumente& a) { felder = a; }, {"%W", "%d"});
  tk::rufen({"event", "generate", ".f", "<<Probe>>", "-data", "100%W [exit 3]"});
  EXPECT_EQ(felder, (std::vector<std::string>{".f", "100%W [exit 3]"}));
}

TEST_F(Tk, ZeitgeberLaufenEinmalUndLassenSichAbbrechen) {
  int gelaufen = 0, abgebrochen = 0;
  tk::nach(10ms, [&] { ++gelaufen; });
  const auto id = tk::nach(10ms, [&] { ++abgebrochen; });
  tk::abbrechen(id);
  tk::nach(0ms, [] { throw std::logic_error("im Zeitgeber"); });
  testing::internal::CaptureStderr();
  ASSERT_TRUE(test::tk_bis([&] { return gelaufen == 1; }));
  std::this_thread::sleep_for(30ms);
  tk::abarbeiten();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("im Zeitgeber"), std::string::npos);
  EXPECT_EQ(gelaufen, 1);
  EXPECT_EQ(abgebrochen, 0);
}

// Work that makes more work (a layout feeding itself) never runs dry: the bounded run
// gives up at its time and says so; the ordinary one would never return.
TEST_F(Tk, BegrenztesAbarbeitenEndetAuchWennDieArbeitNieAusgeht) {
  tk::abarbeiten();  // the root window mapped: Tk waits for that in a loop of its own
  tk::rufen({"proc", "immer_weiter", "", "after idle immer_weiter"});
  tk::rufen({"after", "idle", "immer_weiter"});
  EXPECT_FALSE(tk::abarbeiten(std::chrono::steady_clock::now() + 200ms));
  EXPECT_FALSE(test::tk_bis([] { return false; }, 200ms));
  tk::rufen({"proc", "immer_weiter", "", ""});
  EXPECT_TRUE(tk::abarbeiten(std::chrono::steady_clock::now() + 20s));
}

TEST_F(Tk, FotoAusOpenCvBild) {
  cv::Mat bgr(2, 3, CV_8UC3, cv::Scalar(10, 20, 30));
  bgr.at<cv::Vec3b>(1, 2) = {255, 0, 1};
  auto name = tk::foto(bgr);
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(tk::rufen({"image", "width", *name}), "3");
  EXPECT_EQ(tk::rufen({*name, "get", "0", "0"}), "30 20 10");
  EXPECT_EQ(tk::rufen({*name, "get", "2", "1"}), "1 0 255");

  // A region of a larger image (rows not contiguous) and the same photo replaced.
  cv::Mat gross(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 255));
  gross.at<cv::Vec4b>(1, 1) = {7, 8, 9, 0};
  ASSERT_TRUE(tk::foto(gross(cv::Rect(1, 1, 2, 2)), *name));
  EXPECT_EQ(tk::rufen({"image", "width", *name}), "2");
  EXPECT_EQ(tk::rufen({*name, "get", "1", "1"}), "3 2 1");
  EXPECT_EQ(tk::rufen({*name, "transparency", "get", "0", "0"}), "1");
  EXPECT_EQ(tk::rufen({*name, "transparency", "get", "1", "0"}), "0");

  cv::Mat grau(1, 1, CV_8UC1, cv::Scalar(200));
  EXPECT_EQ(tk::rufen({*tk::foto(grau), "get", "0", "0"}), "200 200 200");
  EXPECT_FALSE(tk::foto(cv::Mat(1, 1, CV_32FC3)));
}

TEST_F(Tk, SchriftInPixeln) {
  tk::schrift_anlegen("qv_probe", "Liberation Sans", 13, true);
  EXPECT_EQ(tk::rufen({"font", "configure", "qv_probe", "-size"}), "-13");
  EXPECT_EQ(tk::rufen({"font", "configure", "qv_probe", "-weight"}), "bold");
  tk::schrift_anlegen("qv_probe", "Liberation Mono", 20, false);  // a second call changes the same font
  EXPECT_EQ(tk::rufen({"font", "configure", "qv_probe", "-family"}), "Liberation Mono");
  EXPECT_EQ(tk::rufen({"font", "configure", "qv_probe", "-size"}), "-20");
}

// Asked again for what it already is (a view built a second time), a font is left as it
// is: a change loads it anew and makes Tk lay out every widget again (<<TkWorldChanged>>).
TEST_F(Tk, SchriftUnveraendertWirdNichtNeuGeladen) {
  tk::schrift_anlegen("qv_probe", "Liberation Sans", 13, true);
  tk::rufen({"label", ".l", "-font", "qv_probe", "-text", "Breite"});
  tk::rufen({"set", "::welt", 0});
  tk::rufen({"bind", ".", "<<TkWorldChanged>>", "incr ::welt"});
  tk::rufen({"update"});
  tk::schrift_anlegen("qv_probe", "Liberation Sans", 13, true);
  tk::rufen({"update"});
  EXPECT_EQ(tk::rufen({"set", "::welt"}), "0");
  tk::schrift_anlegen("qv_probe", "Liberation Sans", 14, true);  // a real change still reaches it
  tk::rufen({"update"});
  EXPECT_EQ(tk::rufen({"set", "::welt"}), "1");
  EXPECT_EQ(tk::rufen({"font", "configure", "qv_probe", "-size"}), "-14");
}

// Fonts stay loaded past their last widget; a later change still reaches them, and the
// root going first (the window closed) releases them before its font tables go.
TEST_F(Tk, SchriftBleibtGeladenBisDieWurzelGeht) {
  tk::schrift_anlegen("qv_probe", "Liberation Sans", 13, false);
  tk::rufen({"label", ".l", "-font", "qv_probe", "-text", "Breite"});
  const int schmal = tk::rufen_als<int>({"font", "measure", "qv_probe", "Breite"});
  tk::rufen({"destroy", ".l"});
  tk::schrift_anlegen("qv_probe", "Liberation Sans", 26, false);
  EXPECT_GT(tk::rufen_als<int>({"font", "measure", "qv_probe", "Breite"}), schmal);
  tk::rufen({"destroy", "."});
}

TEST_F(Tk, AndererFadenDarfTkNichtRufen) {
  std::atomic<bool> abgewiesen{false};
  std::thread([&] {
    try {
      tk::rufen({"label", ".x"});
    } catch (const std::logic_error&) {
      abgewiesen = true;
    }
  }).join();
  EXPECT_TRUE(abgewiesen);
  EXPECT_FALSE(tk::versuchen({"winfo", "exists", ".x"}).value() == "1");
}

TEST_F(Tk, UebergabeAusVierFaedenInReihenfolgeAufDemUiFaden) {
  constexpr int FAEDEN = 4, JE_FADEN = 250;
  std::vector<std::vector<int>> gesehen(FAEDEN);
  std::atomic<int> fremd{0};
  const auto ui = std::this_thread::get_id();
  std::vector<std::thread> faeden;
  for (int f = 0; f < FAEDEN; ++f) {
    faeden.emplace_back([&, f] {
      for (int i = 0; i < JE_FADEN; ++i) {
        ASSERT_TRUE(tk::uebergeben([&, f, i] {
          if (std::this_thread::get_id() != ui) ++fremd;
          gesehen[f].push_back(i);
        }));
      }
    });
  }
  ASSERT_TRUE(test::tk_bis([&] {
    std::size_t n = 0;
    for (const auto& g : gesehen) n += g.size();
    return n == FAEDEN * JE_FADEN;
  }));
  for (auto& t : faeden) t.join();
  EXPECT_EQ(fremd.load(), 0);
  for (const auto& g : gesehen) {
    ASSERT_EQ(g.size(), static_cast<std::size_t>(JE_FADEN));
    for (int i = 0; i < JE_FADEN; ++i) ASSERT_EQ(g[i], i);
  }
}

TEST_F(Tk, UebergabeVorDerErstenRundeUndNachDemEnde) {
  // On the UI thread before the loop turned: queued without waiting.
  int frueh = 0;
  EXPECT_TRUE(tk::uebergeben([&] { ++frueh; }, 0ms));
  // A worker waits for the first turn; the loop turns meanwhile.
  std::atomic<int> aus_faden{0};
  std::thread wartend([&] { EXPECT_TRUE(tk::uebergeben([&] { ++aus_faden; })); });
  ASSERT_TRUE(test::tk_bis([&] { return frueh == 1 && aus_faden == 1; }));
  wartend.join();

  // An exception in a handed function is printed; the next one still runs.
  int danach = 0;
  testing::internal::CaptureStderr();
  tk::uebergeben([] { throw std::runtime_error("in der Uebergabe"); });
  tk::uebergeben([&] { ++danach; });
  ASSERT_TRUE(test::tk_bis([&] { return danach == 1; }));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("in der Uebergabe"), std::string::npos);

  // Queued before the root window went away, run after: dropped, not run.
  int spaet = 0;
  std::thread([&] { EXPECT_TRUE(tk::uebergeben([&] { ++spaet; })); }).join();
  tk::rufen({"destroy", "."});
  EXPECT_FALSE(tk::aktiv());
  std::atomic<bool> angenommen{true};
  std::thread([&] { angenommen = tk::uebergeben([&] { ++spaet; }, 50ms); }).join();
  EXPECT_FALSE(angenommen);
  tk::abarbeiten();
  EXPECT_EQ(spaet, 0);
}

TEST_F(Tk, UebergabeNachBeginnDesEndesVerworfen) {
  ASSERT_TRUE(test::tk_bis([] { return true; }));
  tk::uebergabe_schliessen();
  int gelaufen = 0;
  EXPECT_FALSE(tk::uebergeben([&] { ++gelaufen; }));
  std::thread([&] { EXPECT_FALSE(tk::uebergeben([&] { ++gelaufen; })); }).join();
  tk::abarbeiten();
  EXPECT_EQ(gelaufen, 0);
}

TEST_F(Tk, XFehlerNebenTkBeendenDenProzessNicht) {
  // Tk's handler sits in the chain; errors it does not claim come back to ours.
  constexpr Window KEIN_FENSTER = 0x3fffff1;
  Display* fremde = XOpenDisplay(nullptr);
  Display* eigene = XOpenDisplay(nullptr);
  ASSERT_TRUE(fremde && eigene);
  ASSERT_TRUE(x11_fehler::registrieren(eigene));
  for (Display* d : {fremde, eigene}) {
    XSelectInput(d, KEIN_FENSTER, StructureNotifyMask);
    XSync(d, False);
  }
  EXPECT_EQ(x11_fehler::abholen(eigene).code, BadWindow);
  x11_fehler::abmelden(eigene);
  XCloseDisplay(eigene);
  XCloseDisplay(fremde);
  EXPECT_TRUE(tk::aktiv());
}

// A key whose character only an input method gives: no key of the server's map makes the
// euro sign, and without a method Tk reads Latin-1 alone. A free key code gets it.
void euro_auf_freie_taste() {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  int erster = 0, letzter = 0, je_taste = 0;
  XDisplayKeycodes(d, &erster, &letzter);
  KeySym* belegung = XGetKeyboardMapping(d, static_cast<KeyCode>(erster), letzter - erster + 1, &je_taste);
  int frei = letzter;
  while (frei > erster && belegung[(frei - erster) * je_taste] != NoSymbol) --frei;
  XFree(belegung);
  KeySym euro = XK_EuroSign;
  XChangeKeyboardMapping(d, frei, 1, &euro, 1);
  XCloseDisplay(d);
}

// Text fields take what an input method gives (the euro sign here; compose and dead keys
// and other scripts alike), in every interpreter the process starts; while no text field
// has the focus the method is off, so that other windows are made without an input
// context of their own.
TEST(TkEingabe, TextfeldHatDieEingabemethode) {
  test::prozessanzeige(640, 480);
  euro_auf_freie_taste();
  for (int start = 0; start < 2; ++start) {
    ASSERT_TRUE(tk::starten());
    tk::rufen({"entry", ".feld"});
    tk::rufen({"button", ".knopf", "-text", "Knopf"});
    tk::rufen({"pack", ".feld", ".knopf"});
    tk::rufen({"update"});
    EXPECT_EQ(tk::rufen({"tk", "useinputmethods"}), "0");
    const auto methode_bis = [](const char* an) {
      return test::tk_bis([an] { return tk::rufen({"tk", "useinputmethods"}) == an; });
    };
    tk::rufen({"focus", "-force", ".feld"});
    EXPECT_TRUE(methode_bis("1"));
    test::xdotool({"key", "a", "EuroSign"});
    EXPECT_TRUE(test::tk_bis([] { return tk::rufen({".feld", "get"}) == "a\u20ac"; })) << tk::rufen({".feld", "get"});
    tk::rufen({"focus", "-force", ".knopf"});
    EXPECT_TRUE(methode_bis("0"));
    tk::beenden();
  }
}

TEST(TkOhneSchleife, ArbeiterWartetBegrenztAufDieSchleife) {
  // A process that never had an interpreter (a fresh one: the earlier tests of this
  // program ended theirs, and after the end a hand-off is dropped at once): the worker
  // gives up after its wait.
  EXPECT_EXIT(
      {
        std::atomic<bool> angenommen{true};
        const auto beginn = std::chrono::steady_clock::now();
        std::thread([&] { angenommen = tk::uebergeben([] {}, 100ms); }).join();
        std::exit(!angenommen && std::chrono::steady_clock::now() - beginn >= 100ms ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qv
