// The picture checks of the developer command line when a reference picture is
// missing or damaged. Where a check's own line and code are given for a picture it
// cannot read (the matcher and the tower reader: "FEHLER: Referenzbild nicht lesbar:
// {shot}" and 2; the glyph reader: "FEHLER: {path} nicht lesbar" and 1; the opponent
// and encounter readers "  Referenzbild fehlt: {path}" and 1, and for a damaged one
// "  Referenzbild nicht lesbar: {path}" and 1, as nothing was read either way), that;
// every other check skips the steps that need the picture on lines naming it in the
// user's pictures folder with the reason and ends 0 with the skipped count in its
// closing line. Inside quarn-dev selftest a missing picture is always a skip.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "dev/referenzmatcher.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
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
      {{"ocr_probe"}, false, 1, {"FEHLER: " + game + " nicht lesbar\n"}},
      {{"ocr_probe"}, true, 1, {"FEHLER: " + game + " nicht lesbar\n"}},
      {{"ocr_probe", "/nope.png"}, false, 1, {"FEHLER: /nope.png nicht lesbar\n"}},
      {{"ocr_probe", "--anker"}, false, 1, {"FEHLER: " + game + " nicht lesbar\n"}},
      {{"gegner_lesen"}, false, 1, {"  Referenzbild fehlt: " + referenz + "/kampf_duos_2026-07-31.png\n"}},
      {{"begegnung_lesen"}, false, 1, {"  Referenzbild fehlt: " + referenz + "/begegnung.jpg\n"}},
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
      {{"paket_lesen"}, false, 0, {"  SPRUNG  referenz/shop6_stufe3.png: " + referenz + "/shop6_stufe3.png fehlt\n", "\nBESTANDEN (5 uebersprungen)\n"}},
      {{"shop_gedaechtnis"},
       false,
       0,
       {"\n  SPRUNG  Referenzbilder fehlen - uebersprungen  -> " + referenz + "/shop_eingefroren.png fehlt, ",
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
    // A check that ends on its own line prints that line alone.
    if (f.code != 0) EXPECT_EQ(lauf.ausgabe, f.texte.front()) << name;
    // The pictures are named where quarn-dev referenzbild draws them, never in the program's folder.
    EXPECT_EQ(lauf.ausgabe.find((test::quellbaum() / "shots").string()), std::string::npos) << name << "\n" << lauf.ausgabe;
  }
}

// The one reader of reference pictures takes a picture whole or not at all: a file
// cut short is "nicht lesbar", a JPEG too, which the general reader completes in grey
// (as OpenCV does) and which would then be read as a picture that shows something else.
TEST(Bildpruefungen, ReferenzbildGanzOderGarNicht) {
  const fs::path ordner = pfade::bilder_dir() / "halb";
  cv::Mat bild(240, 320, CV_8UC3);
  cv::randu(bild, 0, 255);
  EXPECT_EQ(capture::referenzbild_lesen(ordner / "fehlt.png").error(), "fehlt");
  for (const std::string endung : {".png", ".jpg"}) {
    std::vector<uchar> bytes;
    ASSERT_TRUE(bildcodec::kodieren(endung, bild, bytes));
    const fs::path ganz = ordner / ("ganz" + endung), halb = ordner / ("halb" + endung);
    test::schreiben(ganz, std::string(bytes.begin(), bytes.end()));
    test::schreiben(halb, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
    const auto gelesen = capture::referenzbild_lesen(ganz);
    ASSERT_TRUE(gelesen) << endung;
    EXPECT_EQ(cv::norm(*gelesen, bildcodec::lesen(ganz.string()), cv::NORM_INF), 0.0) << endung;
    const auto zerschnitten = capture::referenzbild_lesen(halb);
    ASSERT_FALSE(zerschnitten) << endung;
    EXPECT_EQ(zerschnitten.error(), "nicht lesbar") << endung;
  }
  EXPECT_FALSE(bildcodec::lesen((ordner / "halb.jpg").string()).empty());
}

// Every reference picture cut in half: each check names the damaged picture with its
// reason and skips what needs it, or ends on its own line; none reads half a picture
// as a picture without a shop, box or tower.
TEST(Bildpruefungen, ZerschnitteneReferenzbilder) {
  const std::string dev = test::programm("quarn-dev").string();
  const auto gezeichnet = test::ausfuehren({dev, "referenzbild"});
  ASSERT_EQ(gezeichnet.code, 0) << gezeichnet.ausgabe;
  for (const auto& e : fs::recursive_directory_iterator(pfade::bilder_dir())) {
    const auto endung = e.path().extension();
    if (endung != ".png" && endung != ".jpg") continue;
    fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
  }
  const std::string game = (pfade::bilder_dir() / "game.png").string();
  const std::string referenz = (pfade::bilder_dir() / "referenz").string();
  struct Fall {
    std::string befehl;
    int code;
    std::vector<std::string> texte;
  };
  const std::vector<Fall> faelle = {
      {"matcher", 2, {"FEHLER: Referenzbild nicht lesbar: " + game + "\nErgebnis: 0 bestanden, 1 fehlgeschlagen\n"}},
      {"ocr_probe", 1, {"FEHLER: " + game + " nicht lesbar\n"}},
      {"capture", 0, {"\n  SPRUNG  Spielflaeche im Referenzbild: " + game + " nicht lesbar"}},
      {"shop_gedaechtnis",
       0,
       {"\n  SPRUNG  Referenzbilder nicht lesbar - uebersprungen  -> " + referenz + "/shop_eingefroren.png nicht lesbar, " +
            referenz + "/shop7_stufe2.png nicht lesbar (",
        " Pruefungen bestanden. (1 uebersprungen)\n"}},
      {"begegnung_lesen", 1, {"  Referenzbild nicht lesbar: " + referenz + "/begegnung.jpg\n"}},
      {"gegner_lesen", 1, {"  Referenzbild nicht lesbar: " + referenz + "/kampf_duos_2026-07-31.png\n"}},
      {"paket_lesen", 0, {"  SPRUNG  referenz/shop6_stufe3.png: " + referenz + "/shop6_stufe3.png nicht lesbar (PNG bricht nach ", "\nBESTANDEN ("}},
      {"gegner_archiv", 0, {"  SPRUNG  Bildteil: Referenzbild nicht lesbar: " + referenz + "/kampf_duos_2026-07-31.png\n"}},
  };
  for (const Fall& f : faelle) {
    const auto lauf = test::ausfuehren({dev, f.befehl});
    EXPECT_EQ(lauf.code, f.code) << f.befehl << "\n" << lauf.ausgabe;
    for (const auto& text : f.texte)
      EXPECT_NE(lauf.ausgabe.find(text), std::string::npos) << f.befehl << ": " << text << "\n" << lauf.ausgabe;
    if (f.code != 0) EXPECT_EQ(lauf.ausgabe, f.texte.front()) << f.befehl;
    // Half a picture is no picture: nothing judged on it, no value of a reading that never ran.
    EXPECT_EQ(lauf.ausgabe.find("kein Laden"), std::string::npos) << f.befehl << "\n" << lauf.ausgabe;
    EXPECT_EQ(lauf.ausgabe.find("None"), std::string::npos) << f.befehl << "\n" << lauf.ausgabe;
  }
  // With its own picture whole, the encounter reader skips the steps on the others.
  const fs::path begegnung = pfade::bilder_dir() / "referenz" / "begegnung.jpg";
  ASSERT_EQ(test::ausfuehren({dev, "referenzbild"}).code, 0);
  for (const auto& e : fs::recursive_directory_iterator(pfade::bilder_dir()))
    if ((e.path().extension() == ".png" || e.path().extension() == ".jpg") && e.path() != begegnung)
      fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
  const auto lauf = test::ausfuehren({dev, "begegnung_lesen"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  for (const std::string& text :
       {"\n  SPRUNG  zweites Bild Angebote: " + referenz + "/kandidat_1785669523499.jpg nicht lesbar\n",
        std::string("\n  SPRUNG  zweites Bild Nichtspieler elder: kandidat_1785669523499.jpg nicht lesbar\n"),
        "\n  SPRUNG  kein sicheres Angebot auf shop6_stufe3.png: " + referenz + "/shop6_stufe3.png nicht lesbar\n",
        std::string(" fehlgeschlagen (8 übersprungen)\n")})
    EXPECT_NE(lauf.ausgabe.find(text), std::string::npos) << text << "\n" << lauf.ausgabe;
  EXPECT_EQ(lauf.ausgabe.find("None"), std::string::npos) << lauf.ausgabe;
}

// One of the pack reader's two hand-read pictures cut: skipped, named with why, and its
// fields are not counted among those to be read, so the other picture's decide.
TEST(Bildpruefungen, PaketleserZaehltNurGeleseneBilder) {
  const std::string dev = test::programm("quarn-dev").string();
  ASSERT_EQ(test::ausfuehren({dev, "referenzbild"}).code, 0);
  const fs::path shop7 = pfade::bilder_dir() / "referenz" / "shop7_stufe2.png";
  fs::resize_file(shop7, 5000);
  const auto lauf = test::ausfuehren({dev, "paket_lesen"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  for (const std::string& zeile :
       {"\n  SPRUNG  referenz/shop7_stufe2.png: " + shop7.string() + " nicht lesbar (PNG bricht nach 5000 Bytes ab)\n",
        std::string("\n  OK      Felder der Referenzbilder richtig: 6 von 6\n"), std::string("\nBESTANDEN (1 uebersprungen)\n")})
    EXPECT_NE(lauf.ausgabe.find(zeile), std::string::npos) << zeile << "\n" << lauf.ausgabe;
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
