// The text measurement of the main window judges the window, not the screen: another
// program's window over it changes no verdict, and a size the window manager will not
// give the window is skipped with the reason instead of failing every page.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

test::Lauf textpruefung() { return test::ausfuehren({test::programm("quarn-dev").string(), "textpruefung"}); }

TEST(Textpruefung, EinFremdesFensterDarueberAendertKeinUrteil) {
  test::EigeneAnzeige anzeige(1920, 1080);
  test::FakeSpielfenster fremd({.bild = test::quellbaum() / "data/paket_vorlagen/de/Witch.png",
                                .titel = "Fremdes Programm", .klasse = "Fremd", .breite = 1920, .hoehe = 1080,
                                .oben = true});
  const auto lauf = textpruefung();
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_TRUE(std::regex_search(lauf.ausgabe, std::regex("\nErgebnis: [0-9]+ bestanden, 0 fehlgeschlagen\n")))
      << lauf.ausgabe;
}

TEST(Textpruefung, EineGroesseDieDerFenstermanagerNichtGibtWirdUebersprungen) {
  if (!test::Fenstermanager::vorhanden()) GTEST_SKIP() << "openbox fehlt";
  // 1180 x 760 and the frame do not fit a 1366 x 768 screen; 980 x 640 does.
  test::EigeneAnzeige anzeige(1366, 768);
  test::Fenstermanager fenstermanager;
  const auto lauf = textpruefung();
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  for (const char* teil : {"probe_de", "probe_en", "lang_de", "lang_en"})
    EXPECT_TRUE(std::regex_search(
        lauf.ausgabe, std::regex(std::string("\n  SPRUNG  \\[") + teil +
                                 "_1180x760\\] alle Seiten: das Fenster passt mit 1180x760 px nicht in den Arbeitsbereich")))
        << teil << "\n" << lauf.ausgabe;
  EXPECT_TRUE(std::regex_search(lauf.ausgabe, std::regex("\nErgebnis: [0-9]+ bestanden, 0 fehlgeschlagen \\(4 übersprungen\\)\n")))
      << lauf.ausgabe;
}

}  // namespace
}  // namespace qv
