// System-wide hotkeys: the texts of the settings, and real grabs on a private
// X server pressed with xdotool (lock keys, a held key, a key another client
// holds, the stop).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/kuerzel.hpp"
#include "foundation/faeden.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "tk/tk.hpp"

namespace qv {
namespace {
using namespace std::chrono_literals;
using platform::TASTE_ALT, platform::TASTE_STRG, platform::TASTE_UMSCHALT, platform::TASTE_WIN;

TEST(KuerzelZerlegen, TexteDerEinstellungen) {
  struct Fall {
    const char* text;
    unsigned bits;
    unsigned taste;
  };
  const Fall brauchbar[] = {
      {"ctrl+alt+o", TASTE_STRG | TASTE_ALT, 79},
      {"CTRL+ALT+O", TASTE_STRG | TASTE_ALT, 79},
      {" Strg + Umschalt + F5 ", TASTE_STRG | TASTE_UMSCHALT, 116},
      {" STRG + UMSCHALT + F5 ", TASTE_STRG | TASTE_UMSCHALT, 116},
      {"alt+o+p", TASTE_ALT, 80},  // the last part that is no modifier wins
      {"o", 0, 79},
      {"control++shift+f12", TASTE_STRG | TASTE_UMSCHALT, 123},
      {"win+leertaste", TASTE_WIN, 32},
      {"alt+Escape", TASTE_ALT, 27},
      {"ctrl+tab", TASTE_STRG, 9},
      {"ctrl+5", TASTE_STRG, '5'},
      {"alt+ö", TASTE_ALT, 0xD6},  // one character, two bytes: its upper case
  };
  for (const auto& f : brauchbar) {
    const auto k = app::kuerzel_zerlegen(f.text);
    ASSERT_TRUE(k) << f.text;
    EXPECT_EQ(k->modifikatoren, f.bits) << f.text;
    EXPECT_EQ(k->taste, f.taste) << f.text;
  }
  for (const char* text : {"ctrl+alt", "ctrl+alt+enter", "", " + + ", "ctrl+alt+f13", "alt+ab"})
    EXPECT_FALSE(app::kuerzel_zerlegen(text)) << text;

  app::Tastenkuerzel k;
  EXPECT_FALSE(k.anmelden("ctrl+alt", [] {}, "kaputt"));
  EXPECT_TRUE(k.anmelden("ctrl+alt+o", [] {}));
}

struct Zaehler {
  std::atomic<int> o{0}, h{0}, p{0};
};

class Griffe : public ::testing::Test {
 protected:
  void anmelden(app::Tastenkuerzel& k) {
    k.anmelden("ctrl+alt+o", [this] { ++zaehler.o; }, "Videzar ein/aus");
    k.anmelden("ctrl+alt+h", [this] { ++zaehler.h; }, "Hauptfenster zeigen");
    k.anmelden("ctrl+alt+p", [this] { ++zaehler.p; }, "Videzar entsperren");
    k.starten();
    ASSERT_TRUE(test::warten_bis([&] { return k.angemeldet(); }));
  }
  // Every press before it has been handled once ctrl+alt+p has.
  void abgleichen() {
    const int vorher = zaehler.p;
    test::xdotool({"key", "ctrl+alt+p"});
    ASSERT_TRUE(test::warten_bis([&] { return zaehler.p > vorher; }));
  }
  test::EigeneAnzeige anzeige;
  Zaehler zaehler;
};

TEST_F(Griffe, FeuertMitUndOhneSperrtastenUndGehaltenNurEinmal) {
  app::Tastenkuerzel k;
  anmelden(k);
  EXPECT_TRUE(k.vergeben().empty());

  test::xdotool({"key", "ctrl+alt+o"});
  abgleichen();
  EXPECT_EQ(zaehler.o, 1);

  // Not a part of the combination: other modifiers, or the key alone.
  test::xdotool({"key", "ctrl+o", "ctrl+alt+shift+o", "o"});
  abgleichen();
  EXPECT_EQ(zaehler.o, 1);

  for (const char* sperre : {"Num_Lock", "Caps_Lock"}) {
    test::xdotool({"key", sperre});
    test::xdotool({"key", "ctrl+alt+o"});
    abgleichen();
    test::xdotool({"key", sperre});
  }
  EXPECT_EQ(zaehler.o, 3);

  // Held long enough for the server's key repeat: one press all the same.
  test::xdotool({"keydown", "ctrl+alt+o"});
  std::this_thread::sleep_for(1200ms);
  test::xdotool({"keyup", "ctrl+alt+o"});
  abgleichen();
  EXPECT_EQ(zaehler.o, 4);
  EXPECT_EQ(zaehler.h, 0);
}

TEST_F(Griffe, VonAnderemProgrammGehaltenWirdGenanntUndTkMerktNichts) {
  ASSERT_TRUE(tk::starten());
  {
    // Another client holds ctrl+alt+h (in its plain form only).
    test::FremderGriff fremd("ctrl+alt+h");
    app::Tastenkuerzel k;
    anmelden(k);
    EXPECT_EQ(k.vergeben(), std::vector<std::string>{"Hauptfenster zeigen"});
    // The others work; and no lock variant of the refused one was left grabbed.
    test::xdotool({"key", "ctrl+alt+o"});
    test::xdotool({"key", "Num_Lock", "ctrl+alt+h", "Num_Lock"});
    abgleichen();
    EXPECT_EQ(zaehler.o, 1);
    EXPECT_EQ(zaehler.h, 0);
    // Tk's own connection went on undisturbed.
    EXPECT_EQ(tk::rufen({"winfo", "exists", "."}), "1");

    // Told to stop, the thread lets its grabs go and ends.
    k.stoppen();
    EXPECT_TRUE(test::warten_bis([] { return !faeden::lebt("quarn-kuerzel"); }));
  }

  // Free again: all three are taken by the next one.
  app::Tastenkuerzel wieder;
  anmelden(wieder);
  EXPECT_TRUE(wieder.vergeben().empty());
  test::xdotool({"key", "ctrl+alt+h"});
  abgleichen();
  EXPECT_EQ(zaehler.h, 1);
  tk::beenden();
}

}  // namespace
}  // namespace qv
