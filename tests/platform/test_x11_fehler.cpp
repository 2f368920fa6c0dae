// X errors on our own connections are recorded, never fatal.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/x11_fehler.hpp"

namespace qv {
namespace {

// Requests naming this id make the server answer with BadWindow, which the tests use as their
// error.
constexpr Window KEIN_FENSTER = 0x3fffff1;  // no client owns this id

// An empty DISPLAY counts like an unset one, so the tests are skipped where there is no server.
Display* oeffnen() {
  const char* name = std::getenv("DISPLAY");
  return name && *name ? XOpenDisplay(nullptr) : nullptr;
}

TEST(X11Fehler, EigeneVerbindungHaeltFehlerFest) {
  Display* d = oeffnen();
  if (!d) GTEST_SKIP() << "keine Anzeige";
  ASSERT_TRUE(x11_fehler::registrieren(d));
  EXPECT_FALSE(x11_fehler::letzter_fehler(d));

  // A request with a reply reports before it returns.
  Atom typ;
  int format;
  unsigned long anzahl, rest;
  unsigned char* daten = nullptr;
  const int st = XGetWindowProperty(d, KEIN_FENSTER, XA_WM_NAME, 0, 64, False, AnyPropertyType, &typ, &format,
                                    &anzahl, &rest, &daten);
  EXPECT_NE(st, Success);
  auto f = x11_fehler::letzter_fehler(d);
  EXPECT_EQ(f.code, BadWindow);
  // The record also keeps the id that the failed request named.
  EXPECT_EQ(f.kennung, KEIN_FENSTER);
  EXPECT_NE(x11_fehler::beschreiben(d, f).find("BadWindow"), std::string::npos);
  // abholen returns the error and clears it, while letzter_fehler above left it in place.
  EXPECT_EQ(x11_fehler::abholen(d).code, BadWindow);
  EXPECT_FALSE(x11_fehler::letzter_fehler(d));

  // A request without a reply shows its error after XSync.
  const unsigned char wert = 1;
  // This request is only buffered; XSync sends it and waits until the server has dealt with it, so
  // the error has arrived by then.
  XChangeProperty(d, KEIN_FENSTER, XA_WM_NAME, XA_STRING, 8, PropModeReplace, &wert, 1);
  XSync(d, False);
  EXPECT_EQ(x11_fehler::abholen(d).code, BadWindow);

  x11_fehler::abmelden(d);
  EXPECT_FALSE(x11_fehler::letzter_fehler(d));
  XCloseDisplay(d);
}

TEST(X11Fehler, FremdeVerbindungBeendetDenProzessNicht) {
  Display* eigene = oeffnen();
  if (!eigene) GTEST_SKIP() << "keine Anzeige";
  x11_fehler::installieren();
  x11_fehler::installieren();  // twice must not chain the handler to itself
  Display* fremde = XOpenDisplay(nullptr);
  ASSERT_NE(fremde, nullptr);
  x11_fehler::registrieren(eigene);
  // Only the other connection is registered, so this error belongs to a connection the recorder
  // does not know.
  XSelectInput(fremde, KEIN_FENSTER, StructureNotifyMask);
  XSync(fremde, False);  // Xlib's default would end the process here
  EXPECT_FALSE(x11_fehler::letzter_fehler(eigene)) << "an error of another connection must not land in ours";
  XCloseDisplay(fremde);
  XCloseDisplay(eigene);
}

// Four threads provoke 200 errors each on their own connections. Every round must find its own
// error after XSync; one lost or recorded for another connection would raise the count.
TEST(X11Fehler, VieleFadenJeEigeneVerbindung) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "keine Anzeige";
  x11_fehler::installieren();
  constexpr int FAEDEN = 4, RUNDEN = 200;
  std::vector<std::thread> faeden;
  // The threads only count their failures; the total is checked after all of them have been
  // joined.
  std::atomic<int> falsch{0};
  for (int i = 0; i < FAEDEN; ++i) {
    faeden.emplace_back([&] {
      Display* d = XOpenDisplay(nullptr);
      if (!d || !x11_fehler::registrieren(d)) {
        ++falsch;
        return;
      }
      for (int r = 0; r < RUNDEN; ++r) {
        XSelectInput(d, KEIN_FENSTER, StructureNotifyMask);
        XSync(d, False);
        if (x11_fehler::abholen(d).code != BadWindow) ++falsch;
      }
      // The connection is deregistered while it is still open, before its Display is freed.
      x11_fehler::abmelden(d);
      XCloseDisplay(d);
    });
  }
  for (auto& f : faeden) f.join();
  EXPECT_EQ(falsch.load(), 0);
}

}  // namespace
}  // namespace qv
