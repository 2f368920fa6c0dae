// One cause, one line: a damaged or empty item list, or damaged pack-label templates,
// are named once by each self-check, with the file and the reason; every check that
// needs them is skipped, never failed again without the cause or read as "not learned
// yet". The developer self-test names a damaged list once for all its modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "foundation/pfade.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::size_t vorkommen(const std::string& text, const std::string& teil) {
  std::size_t n = 0;
  for (auto i = text.find(teil); i != std::string::npos; i = text.find(teil, i + teil.size())) ++n;
  return n;
}

// The verdict lines that fail, in any of the modules' protocols.
std::size_t fehlzeilen(const std::string& text) {
  static const std::regex fehl(R"((^|\n) *(FEHL|FEHLER|\[FEHL\])[ :])");
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), fehl), std::sregex_iterator()));
}

TEST(Ursachen, EineBeschaedigteGegenstandslisteEinmalGenannt) {
  const std::string dev = test::programm("quarn-dev").string();
  ASSERT_EQ(test::ausfuehren({dev, "referenzbild"}).code, 0);
  const fs::path liste = pfade::daten_dir() / "items.json";
  struct Inhalt {
    const char* was;
    std::string text, grund;
  };
  const std::vector<Inhalt> inhalte = {{"kaputt", "[\n  {\"slug\": \"eis\"},\n  {\"slug\": ", "items.json nicht lesbar: " + liste.string()},
                                       {"leer", "[]", "items.json enthaelt keine Eintraege: " + liste.string()}};
  const std::vector<std::string> module = {"matcher", "rovaz",         "seltenheit_lesen", "bildfakten",    "gegner_lesen",
                                           "scoring", "gegner_archiv", "build_identity",   "eigene_builds", "ausfuhr"};
  for (const auto& inhalt : inhalte) {
    test::schreiben(liste, inhalt.text);
    for (const auto& modul : module) {
      const auto lauf = test::ausfuehren({dev, modul});
      const std::string name = modul + " (" + inhalt.was + ")";
      EXPECT_EQ(lauf.code, 1) << name << "\n" << lauf.ausgabe;
      EXPECT_EQ(vorkommen(lauf.ausgabe, liste.string()), 1u) << name << "\n" << lauf.ausgabe;
      EXPECT_NE(lauf.ausgabe.find(inhalt.grund), std::string::npos) << name << "\n" << lauf.ausgabe;
      EXPECT_EQ(fehlzeilen(lauf.ausgabe), 1u) << name << "\n" << lauf.ausgabe;
    }
    const auto alle = test::ausfuehren({dev, "selftest"});
    EXPECT_EQ(alle.code, 1) << alle.ausgabe;
    EXPECT_EQ(vorkommen(alle.ausgabe, liste.string()), 1u) << inhalt.was << "\n" << alle.ausgabe;
    EXPECT_NE(alle.ausgabe.find("  FEHL  Gegenstandsliste lesbar: " + inhalt.grund), std::string::npos) << alle.ausgabe;
    EXPECT_NE(alle.ausgabe.find(" Selbstpruefungen bestanden, nicht: Gegenstandsliste lesbar ("), std::string::npos)
        << inhalt.was << "\n" << alle.ausgabe;
  }
}

TEST(Ursachen, BeschaedigteWortvorlagenEinmalGenannt) {
  const std::string dev = test::programm("quarn-dev").string();
  ASSERT_EQ(test::ausfuehren({dev, "referenzbild"}).code, 0);
  const fs::path vorlagen = pfade::daten_dir() / "paket_vorlagen";
  const fs::path all = vorlagen / "de" / "All.png";
  ASSERT_TRUE(fs::exists(all));
  // One template cut: named with its file, the readings that need the reader whole skipped.
  fs::resize_file(all, 100);
  auto lauf = test::ausfuehren({dev, "paket_lesen"});
  EXPECT_EQ(lauf.code, 1) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("\n  FEHLER  Wortvorlagen lesbar: 1 Wortvorlagen nicht brauchbar: " + all.string() +
                              " nicht lesbar (PNG bricht nach 100 Bytes ab)\n"),
            std::string::npos)
      << lauf.ausgabe;
  // The one verdict on the templates is that failure: no "loaded" beside it.
  EXPECT_EQ(lauf.ausgabe.find("Wortvorlagen geladen"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("\n  SPRUNG  Felder der Referenzbilder richtig: Wortvorlagen beschaedigt\n"), std::string::npos)
      << lauf.ausgabe;
  EXPECT_EQ(fehlzeilen(lauf.ausgabe), 1u) << lauf.ausgabe;
  // All of them cut: damaged, never "to be learned first".
  for (const auto& e : fs::recursive_directory_iterator(vorlagen))
    if (e.path().extension() == ".png") fs::resize_file(e.path(), 100);
  for (const char* modul : {"paket_lesen", "bildfakten"}) {
    lauf = test::ausfuehren({dev, modul});
    EXPECT_EQ(lauf.code, 1) << modul << "\n" << lauf.ausgabe;
    EXPECT_NE(lauf.ausgabe.find(" Wortvorlagen nicht brauchbar: " + vorlagen.string()), std::string::npos)
        << modul << "\n" << lauf.ausgabe;
    EXPECT_EQ(lauf.ausgabe.find("zuerst gelernt"), std::string::npos) << modul << "\n" << lauf.ausgabe;
    EXPECT_EQ(fehlzeilen(lauf.ausgabe), 1u) << modul << "\n" << lauf.ausgabe;
  }
}

}  // namespace
}  // namespace qv
