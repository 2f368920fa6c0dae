// Every developer subcommand goes through the shared command-line parse: --help
// shows its usage and ends 0 without running anything, an unknown switch ends 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/testumgebung.hpp"

namespace qv {
namespace {

std::vector<std::string> module() {
  const auto liste = test::ausfuehren({test::programm("quarn-dev").string(), "--help"});
  EXPECT_EQ(liste.code, 0) << liste.ausgabe;
  std::vector<std::string> namen;
  std::istringstream zeilen(liste.ausgabe.substr(liste.ausgabe.find("Module:")));
  std::string zeile;
  std::getline(zeilen, zeile);
  while (std::getline(zeilen, zeile))
    if (zeile.starts_with("  ")) namen.push_back(zeile.substr(2, zeile.find(' ', 2) - 2));
  return namen;
}

TEST(QuarnDev, JederBefehlZeigtHilfeUndWeistUnbekannteSchalterAb) {
  const auto namen = module();
  ASSERT_GE(namen.size(), 20u);
  for (const auto& name : namen) {
    const auto hilfe = test::ausfuehren({test::programm("quarn-dev").string(), name, "--help"});
    EXPECT_EQ(hilfe.code, 0) << name << "\n" << hilfe.ausgabe;
    EXPECT_NE(hilfe.ausgabe.find("Aufruf: quarn-dev " + name), std::string::npos) << name << "\n" << hilfe.ausgabe;
    const auto falsch = test::ausfuehren({test::programm("quarn-dev").string(), name, "--gibtsnicht"});
    EXPECT_EQ(falsch.code, 2) << name << "\n" << falsch.ausgabe;
    EXPECT_NE(falsch.ausgabe.find("--gibtsnicht"), std::string::npos) << name << "\n" << falsch.ausgabe;
  }
}

// A first word that names no module is refused as a module refuses a switch: one line
// naming the fault and one pointing to the list, exit 2; not the list itself.
TEST(QuarnDev, UnbekanntesModulInEinerZeileMitHinweis) {
  const struct {
    const char* wort;
    const char* fehler;
  } faelle[] = {{"nichtda", "quarn-dev: unbekanntes Modul „nichtda“\n"},
                {"--bogus", "quarn-dev: unerwartetes Argument „--bogus“\n"}};
  for (const auto& f : faelle) {
    const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), f.wort});
    EXPECT_EQ(lauf.code, 2) << f.wort;
    EXPECT_EQ(lauf.ausgabe, std::string(f.fehler) +
                                "Aufruf: quarn-dev <modul> [argumente] – alle Module zeigt „quarn-dev --help“\n");
  }
}

TEST(QuarnDev, WerteUndPositionenGehenDurch) {
  // A missing value is refused before the command runs; a value reaches it.
  const auto ohne_wert = test::ausfuehren({test::programm("quarn-dev").string(), "datensatz", "--seed"});
  EXPECT_EQ(ohne_wert.code, 2) << ohne_wert.ausgabe;
  const auto zu_viele = test::ausfuehren({test::programm("quarn-dev").string(), "pfade", "eins"});
  EXPECT_EQ(zu_viele.code, 2) << zu_viele.ausgabe;
  const auto zeigen = test::ausfuehren({test::programm("quarn-dev").string(), "pfade", "--zeigen"});
  EXPECT_EQ(zeigen.code, 0) << zeigen.ausgabe;
  EXPECT_NE(zeigen.ausgabe.find("schreib_wurzel"), std::string::npos) << zeigen.ausgabe;
}

}  // namespace
}  // namespace qv
