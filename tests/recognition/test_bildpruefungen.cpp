// The picture checks of the developer command line when a reference picture is
// missing or damaged. Where a check's own line and code are given for a picture it
// cannot read (the matcher and the tower reader: "FEHLER: Referenzbild nicht lesbar:
// {shot}" and 2; the glyph reader: "FEHLER: {path} fehlt" or "... nicht lesbar" and
// 1), that; every other check skips the picture on a line naming it in the user's
// pictures folder and ends 0 with the skipped count in its closing line. Inside
// quarn-dev selftest a missing picture is always a skip.
#include <gtest/gtest.h>

#include "dev/referenzmatcher.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "recognition/ocr_probe.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Bildpruefungen, OhneReferenzbildDieEigeneZeileOderEinSprung) {
  const fs::path shots = pfade::bilder_dir();
  const std::string game = (shots / "game.png").string();
  const std::string referenz = (shots / "referenz").string();
  const std::string matcherzeile = "FEHLER: Referenzbild nicht lesbar: " + game + "\nErgebnis: 0 bestanden, 1 fehlgeschlagen\n";
  struct Fall {
    std::vector<std::string> befehl;
    bool kaputt;  // game.png is there and is no picture
    int code;
    std::vector<std::string> texte;
  };
  const std::vector<Fall> faelle = {
      {{"matcher"}, false, 2, {matcherzeile}},
      {{"rovaz"}, false, 2, {matcherzeile}},
      {{"matcher"}, true, 2, {matcherzeile}},
      {{"rovaz"}, true, 2, {matcherzeile}},
      {{"ocr_probe"}, false, 1, {"\nFEHLER: " + game + " fehlt\n"}},
      {{"ocr_probe"}, true, 1, {"\nFEHLER: " + game + " nicht lesbar\n"}},
      {{"ocr_probe", "--anker"}, false, 1, {"FEHLER: " + game + " fehlt\n"}},
      {{"capture"}, false, 0, {"\n  SPRUNG  Spielflaeche im Referenzbild: " + game + " fehlt", " übersprungen)\n"}},
      {{"shop_preise"},
       false,
       0,
       {"\n  SPRUNG  referenz/shop6_stufe3.png: " + referenz + "/shop6_stufe3.png fehlt\n",
        "\n0/0 Preise richtig OK (3 uebersprungen)\n"}},
      {{"seltenheit_lesen"},
       false,
       0,
       {"\n  SPRUNG  shop6_stufe3 - " + referenz + "/shop6_stufe3.png fehlt\n", "\n0 Fehler (4 uebersprungen)\n"}},
      {{"bildfakten"}, false, 0, {referenz + "/shop6_stufe3.png fehlt\n", "\nBESTANDEN (3 uebersprungen)\n"}},
      {{"paket_lesen"}, false, 0, {"fehlt: " + referenz + "/shop6_stufe3.png\n", "\nBESTANDEN (5 uebersprungen)\n"}},
      {{"shop_gedaechtnis"},
       false,
       0,
       {"\n  SPRUNG  Referenzbilder fehlen - uebersprungen  -> " + referenz + "/shop_eingefroren.png, ",
        " Pruefungen bestanden. (1 uebersprungen)\n"}},
  };
  for (const Fall& f : faelle) {
    std::error_code ec;
    fs::remove(game, ec);
    if (f.kaputt) test::schreiben(game, "kein Bild");
    std::vector<std::string> aufruf = {test::programm("quarn-dev").string()};
    aufruf.insert(aufruf.end(), f.befehl.begin(), f.befehl.end());
    const auto lauf = test::ausfuehren(aufruf);
    const std::string name = f.befehl.front() + (f.kaputt ? " (kaputtes game.png)" : "");
    EXPECT_EQ(lauf.code, f.code) << name << "\n" << lauf.ausgabe;
    for (const auto& text : f.texte) EXPECT_NE(lauf.ausgabe.find(text), std::string::npos) << name << ": " << text << "\n" << lauf.ausgabe;
    // The pictures are named where quarn-dev referenzbild draws them, never in the program's folder.
    EXPECT_EQ(lauf.ausgabe.find((test::quellbaum() / "shots").string()), std::string::npos) << name << "\n" << lauf.ausgabe;
  }
}

// Inside a run of several checks a missing or damaged reference picture means the
// check could not run: a skip, and the closing line's code 0.
TEST(Bildpruefungen, ImSammellaufEinSprung) {
  const fs::path game = pfade::bilder_dir() / "game.png";
  const pruefrahmen::Sammellauf sammellauf;
  for (const bool kaputt : {false, true}) {
    if (kaputt) test::schreiben(game, "kein Bild");
    const pruefrahmen::Stand vorher = pruefrahmen::gesamtstand();
    EXPECT_EQ(ocr_probe::selbstpruefung(game), 0) << kaputt;
    dev::Referenz referenz;
    pruefrahmen::Pruefung p;
    EXPECT_EQ(dev::referenz_laden(referenz, p), std::optional<int>(0)) << kaputt;
    const pruefrahmen::Stand nachher = pruefrahmen::gesamtstand();
    EXPECT_EQ(nachher.uebersprungen - vorher.uebersprungen, 2) << kaputt;
    EXPECT_EQ(nachher.fehlgeschlagen, vorher.fehlgeschlagen) << kaputt;
  }
}

}  // namespace
}  // namespace qv
