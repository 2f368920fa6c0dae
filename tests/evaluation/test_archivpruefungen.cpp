// The self-checks without a window, and the developer self-test over all of them, on
// the archives a user can have (support/archivformen): each passes the program as it
// is, and none passes a check over runs that are not there; an archive the user can no
// longer read fails the self-test, on that one cause.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/history_archive.hpp"
#include "support/archivformen.hpp"
#include "support/veraenderung.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

using test::Archivform;
using test::Ergebnisse;

// The checks that read the run archive.
const std::vector<std::string> MODULE = {"build_identity", "eigene_builds", "ausfuhr", "scoring"};

// Their checks over the archive's runs, which an archive without runs must not pass.
const std::vector<std::string> UEBER_RUNS = {"weniger Gruppen als Laeufe", "Bilanz gleich Gruppierung",
                                             "Gruppe des neuesten Laufs", "jede Siegquote zwischen 0 und 1",
                                             "echter Export nur mit erlaubten Feldern"};

struct Lauf {
  std::string modul;
  int code;
  std::string ausgabe;
};

Lauf pruefen(const std::string& modul) {
  const auto l = test::ausfuehren({test::programm("quarn-dev").string(), modul});
  return {modul, l.code, l.ausgabe};
}

// What is wrong with a check's run on that form: a failure, or a pass over no runs.
std::string fehler(const Lauf& l, const Archivform& form) {
  const auto schluss = [&] { return l.ausgabe.size() > 2500 ? "..." + l.ausgabe.substr(l.ausgabe.size() - 2500) : l.ausgabe; };
  if (l.code != 0) return l.modul + " endet mit " + std::to_string(l.code) + ":\n" + schluss();
  if (form.anzahl == 0)
    for (const auto& text : UEBER_RUNS)
      if (std::regex_search(l.ausgabe, std::regex("\n *OK +" + text)))
        return l.modul + " besteht ohne Durchgang: " + text + "\n" + schluss();
  return {};
}

// 20 archives of up to 300 runs: about a second each for the four checks.
TEST(Archivpruefungen, JedePruefungBestehtJedesArchiv) {
  test::eigenschaft(20, [] {
    const Archivform form = *test::archivformen(300);
    test::archiv_schreiben(form);
    for (const auto& modul : MODULE)
      if (const std::string f = fehler(pruefen(modul), form); !f.empty()) RC_FAIL(f);
  });
}

// The sizes and shapes that are too slow, or too rare, to be drawn: each once, the
// self-test over all modules on a tenth of them (a hundred runs with groups named after
// meta builds, two wins and more each, and the largest).
TEST(Archivpruefungen, GrenzfaelleUndDerSelbsttest) {
  struct Fall {
    Archivform form;
    bool selbsttest;
  };
  const std::vector<Fall> faelle = {
      {{.anzahl = 0}, true},
      {{.anzahl = 1, .ergebnisse = Ergebnisse::nur_siege, .meta_prozent = 100}, false},
      {{.anzahl = 100, .ergebnisse = Ergebnisse::nur_siege, .meta_prozent = 100, .saat = 7}, false},
      {{.anzahl = 100, .ergebnisse = Ergebnisse::nur_niederlagen, .lange_namen = true, .saat = 8}, false},
      {{.anzahl = 100, .ergebnisse = Ergebnisse::gemischt, .meta_prozent = 90, .saat = 9}, true},
      {{.anzahl = 2000, .ergebnisse = Ergebnisse::mit_offenen, .saat = 10}, false},
      {{.anzahl = 10000, .ergebnisse = Ergebnisse::gemischt, .meta_prozent = 90, .lange_namen = true, .saat = 11}, true},
  };
  for (const auto& f : faelle) {
    std::ostringstream name;
    test::showValue(f.form, name);
    test::archiv_schreiben(f.form);
    for (const auto& modul : MODULE) {
      const std::string f2 = fehler(pruefen(modul), f.form);
      EXPECT_TRUE(f2.empty()) << name.str() << ": " << f2;
    }
    if (!f.selbsttest) continue;
    const Lauf alle = pruefen("selftest");
    const auto letzte = alle.ausgabe.substr(alle.ausgabe.rfind('\n', alle.ausgabe.size() - 2) + 1);
    EXPECT_EQ(alle.code, 0) << name.str() << ": " << letzte;
    EXPECT_TRUE(letzte.starts_with("Alle 21 Selbstpruefungen bestanden.")) << name.str() << ": " << letzte;
    std::cout << name.str() << ": " << letzte;
  }
}

// An archive cut off in the middle is a fault in the user's data, not an archive without
// runs: each module check skips what needs its runs and passes nothing over them, and the
// self-test over all of them fails on it, in one line naming the user's file, and on
// nothing else.
TEST(Archivpruefungen, UnlesbaresArchivLaesstDenSelbsttestEinmalScheitern) {
  test::archiv_schreiben({.anzahl = 100, .meta_prozent = 90, .saat = 12});
  const std::filesystem::path datei = history_archive::archivpfad();
  std::filesystem::resize_file(datei, std::filesystem::file_size(datei) / 2);
  // What could not run names the archive, never an archive without wins as its reason.
  const std::regex falscher_grund("ohne Siege? im Archiv|weniger als zwei Siege|\\b0 Siege im echten Archiv");
  for (const auto& modul : MODULE) {
    const Lauf l = pruefen(modul);
    const std::string f = fehler(l, {.anzahl = 0});
    EXPECT_TRUE(f.empty()) << f;
    EXPECT_FALSE(std::regex_search(l.ausgabe, falscher_grund)) << l.ausgabe;
    EXPECT_TRUE(l.ausgabe.find("Archiv nicht lesbar (") != std::string::npos) << l.ausgabe;
  }
  const Lauf alle = pruefen("selftest");
  EXPECT_FALSE(std::regex_search(alle.ausgabe, falscher_grund)) << alle.ausgabe;
  std::vector<std::string> fehlzeilen;
  std::istringstream zeilen(alle.ausgabe);
  for (std::string z; std::getline(zeilen, z);)
    if (z.starts_with("  FEHL ")) fehlzeilen.push_back(z);
  const auto letzte = alle.ausgabe.substr(alle.ausgabe.rfind('\n', alle.ausgabe.size() - 2) + 1);
  EXPECT_EQ(alle.code, 1) << letzte;
  ASSERT_EQ(fehlzeilen.size(), 1u) << alle.ausgabe;
  EXPECT_TRUE(fehlzeilen[0].starts_with("  FEHL  Archiv lesbar: verlauf.json nicht lesbar: " + datei.string() + ": "))
      << fehlzeilen[0];
  EXPECT_TRUE(letzte.starts_with("21 von 22 Selbstpruefungen bestanden, nicht: Archiv lesbar")) << letzte;
}

}  // namespace
}  // namespace qv
