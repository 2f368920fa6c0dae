// The one command-line helper of every entry: the help and each fault CLI11
// finds, in both languages, with no word of CLI11's own English left.
#include <gtest/gtest.h>

#include <regex>

#include "foundation/kommandozeile.hpp"
#include "foundation/sprache.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

struct Befehlszeile {
  CLI::App cli{"Beschreibung", "prog"};
  bool schalter = false;
  double zahl = 0;
  std::string ziel, datei;
  Befehlszeile() {
    cli.add_flag("--schalter", schalter, "ein Schalter");
    cli.add_option("--zahl", zahl, "eine Zahl");
    cli.add_option("--ziel", ziel, "ein Ziel")->type_name("DATEI");
    cli.add_option("datei", datei, "eine Datei");
  }
};

TEST(Kommandozeile, HilfeUndJederFehlerInBeidenSprachen) {
  struct Fall {
    std::vector<std::string> argumente;
    int code;
    std::string de, en;  // the help's telling part, or the fault's line
  };
  const Fall faelle[] = {
      {{"--help"}, 0, "Aufruf: prog [SCHALTER] [datei]\n\nArgumente:\n", "Usage: prog [OPTIONS] [datei]\n\nArguments:\n"},
      {{"-h"}, 0, "  --zahl ZAHL ", "  --zahl NUMBER "},
      {{"--help"}, 0, "diese Hilfe zeigen und beenden\n", "show this help and exit\n"},
      {{"--bogus"}, 2, "prog: unerwartetes Argument „--bogus“", "prog: unexpected argument “--bogus”"},
      {{"a", "b", "-x"}, 2, "prog: unerwartete Argumente: b -x", "prog: unexpected arguments: b -x"},
      {{"--zahl"}, 2, "prog: --zahl braucht einen Wert (ZAHL)", "prog: --zahl needs a value (NUMBER)"},
      {{"--ziel"}, 2, "prog: --ziel braucht einen Wert (DATEI)", "prog: --ziel needs a value (FILE)"},
      {{"--zahl", "abc"}, 2, "prog: --zahl braucht eine Zahl, nicht „abc“", "prog: --zahl needs a number, not “abc”"},
      {{"--zahl", "--schalter"}, 2, "prog: --zahl braucht eine Zahl, nicht „--schalter“",
       "prog: --zahl needs a number, not “--schalter”"},
      {{"--zahl", "1", "--zahl", "2"}, 2, "prog: --zahl darf nur einmal stehen", "prog: --zahl may be given only once"},
      {{"--schalter=ja"}, 2, "prog: --schalter nimmt keinen Wert, auch nicht „ja“",
       "prog: --schalter takes no value, not even “ja”"},
      // A value a switch could read as "off" is no way to leave it off.
      {{"--schalter=0"}, 2, "prog: --schalter nimmt keinen Wert, auch nicht „0“",
       "prog: --schalter takes no value, not even “0”"},
      // The help with a word beside it asks for something it does not give.
      {{"--help", "a", "nope"}, 2, "prog: unerwartetes Argument „nope“", "prog: unexpected argument “nope”"},
  };
  const std::regex englisch(R"(Usage|OPTIONS|Options|Positionals|Print|message|expected|Could not|convert|required|missing|FLOAT)");
  for (const char* code : {"de", "en"}) {
    sprache::sprache_setzen(code);
    const bool de = code == std::string("de");
    for (const auto& f : faelle) {
      Befehlszeile b;
      const auto ende = kommandozeile::auswerten(b.cli, f.argumente, "prog");
      const std::string fall = code + (" " + f.argumente[0]);
      ASSERT_TRUE(ende) << fall;
      EXPECT_EQ(ende->code, f.code) << fall;
      EXPECT_EQ(ende->fehlerstrom, f.code != 0) << fall;
      EXPECT_NE(ende->text.find(de ? f.de : f.en), std::string::npos) << fall << "\n" << ende->text;
      if (de) EXPECT_FALSE(std::regex_search(ende->text, englisch)) << fall << "\n" << ende->text;
      if (f.code == 2) {
        // One line for the fault, then the usage line with the way to the help; never the whole help.
        EXPECT_EQ(ende->text, (de ? f.de : f.en) + "\n" +
                                  (de ? "Aufruf: prog [SCHALTER] [datei] – alle Schalter zeigt „prog --help“\n"
                                      : "Usage: prog [OPTIONS] [datei] – “prog --help” shows every option\n"))
            << fall;
      }
    }
  }
  sprache::sprache_setzen("de");

  Befehlszeile b;
  EXPECT_FALSE(kommandozeile::auswerten(b.cli, {"--zahl", "2.5", "--schalter", "eine.txt", "--ziel", "x"}, "prog"));
  EXPECT_EQ(b.zahl, 2.5);
  EXPECT_TRUE(b.schalter);
  EXPECT_EQ(b.datei, "eine.txt");
  EXPECT_EQ(b.ziel, "x");
}

// The rules a command line declares are refused in the same form as any fault: a
// switch given twice, two that exclude each other, one without the switch it needs, a
// word outside its list and a number outside its range, each named in one line.
TEST(Kommandozeile, ErklaerteRegelnInEinerZeile) {
  struct Regeln {
    CLI::App cli{"Beschreibung", "prog"};
    std::string wort, sprache, saat, quelle;
    double takt = 1, sekunden = 0;
    Regeln() {
      auto* leeren = cli.add_flag("--leeren")->description("leeren");
      auto* zeigen = cli.add_flag("--zeigen")->description("zeigen");
      leeren->excludes(zeigen);
      zeigen->excludes(leeren);
      kommandozeile::nur_woerter(cli.add_option("wort", wort, "ein Wort"), {"speichern", "save"});
      cli.add_option("--sprache", sprache, "eine Sprache")->needs(leeren);
      kommandozeile::zahlenbereich(cli.add_option("--takt", takt, "Sekunden"), 0.05, 60);
      kommandozeile::sekunden(cli.add_option("--sekunden", sekunden, "Sekunden"));
      kommandozeile::ganze_zahl(cli.add_option("--saat", saat, "eine Saat"), 0, 4294967295.0);
      kommandozeile::vorhandene_datei(cli.add_option("--quelle", quelle, "eine Quelle"));
    }
  };
  struct Fall {
    std::vector<std::string> argumente;
    std::string de, en;
  };
  const Fall faelle[] = {
      {{"--zeigen", "--zeigen"}, "--zeigen darf nur einmal stehen", "--zeigen may be given only once"},
      {{"--leeren", "--zeigen"}, "--leeren und --zeigen schließen einander aus", "--leeren and --zeigen exclude each other"},
      {{"--zeigen", "--leeren"}, "--leeren und --zeigen schließen einander aus", "--leeren and --zeigen exclude each other"},
      {{"--sprache", "fr"}, "--sprache gilt nur zusammen mit --leeren", "--sprache only goes together with --leeren"},
      {{"nope"}, "unbekanntes Wort „nope“ – möglich: speichern, save", "unknown word “nope” – possible: speichern, save"},
      {{"--takt", "0"}, "--takt braucht eine Zahl von 0,05 bis 60, nicht „0“", "--takt needs a number from 0.05 to 60, not “0”"},
      {{"--takt", "61"}, "--takt braucht eine Zahl von 0,05 bis 60, nicht „61“", "--takt needs a number from 0.05 to 60, not “61”"},
      {{"--takt", "nan"}, "--takt braucht eine Zahl von 0,05 bis 60, nicht „nan“", "--takt needs a number from 0.05 to 60, not “nan”"},
      {{"--takt", "inf"}, "--takt braucht eine Zahl von 0,05 bis 60, nicht „inf“", "--takt needs a number from 0.05 to 60, not “inf”"},
      {{"--takt", "schnell"}, "--takt braucht eine Zahl, nicht „schnell“", "--takt needs a number, not “schnell”"},
      // Seconds to run: above 0 and finite, so that no value reads as "never" or "at once".
      {{"--sekunden", "-1"}, "--sekunden braucht eine Zahl über 0, nicht „-1“", "--sekunden needs a number above 0, not “-1”"},
      {{"--sekunden", "0"}, "--sekunden braucht eine Zahl über 0, nicht „0“", "--sekunden needs a number above 0, not “0”"},
      {{"--sekunden", "nan"}, "--sekunden braucht eine Zahl über 0, nicht „nan“", "--sekunden needs a number above 0, not “nan”"},
      {{"--sekunden", "inf"}, "--sekunden braucht eine Zahl über 0, nicht „inf“", "--sekunden needs a number above 0, not “inf”"},
      // A whole number kept as text: no fraction, no word, nothing beyond the range.
      {{"--saat", "x"}, "--saat braucht eine ganze Zahl von 0 bis 4294967295, nicht „x“",
       "--saat needs a whole number from 0 to 4294967295, not “x”"},
      {{"--saat", "1.5"}, "--saat braucht eine ganze Zahl von 0 bis 4294967295, nicht „1.5“",
       "--saat needs a whole number from 0 to 4294967295, not “1.5”"},
      {{"--saat", "4294967296"}, "--saat braucht eine ganze Zahl von 0 bis 4294967295, nicht „4294967296“",
       "--saat needs a whole number from 0 to 4294967295, not “4294967296”"},
      {{"--quelle", "/gibt/es/nicht.json"}, "--quelle: „/gibt/es/nicht.json“ ist keine vorhandene Datei",
       "--quelle: “/gibt/es/nicht.json” is no existing file"},
  };
  for (const char* code : {"de", "en"}) {
    sprache::sprache_setzen(code);
    for (const auto& f : faelle) {
      Regeln r;
      const auto ende = kommandozeile::auswerten(r.cli, f.argumente, "prog");
      const std::string fall = code + (" " + f.argumente[0] + " " + f.argumente.back());
      ASSERT_TRUE(ende) << fall;
      EXPECT_EQ(ende->code, 2) << fall;
      EXPECT_TRUE(ende->fehlerstrom) << fall;
      EXPECT_EQ(ende->text.substr(0, ende->text.find('\n')), "prog: " + (code == std::string("de") ? f.de : f.en))
          << fall;
    }
  }
  sprache::sprache_setzen("de");
  // What the rules allow is taken as given; the bounds belong to the range.
  for (const std::vector<std::string>& gut : std::vector<std::vector<std::string>>{
           {}, {"save"}, {"--leeren", "--sprache", "fr"}, {"--takt", "0.05"}, {"--takt", "60"}, {"--sekunden", "0.001"}, {"SAVE"},
           {"--saat", "0"}, {"--saat", "4294967295"}, {"--quelle", (test::quellbaum() / "CMakeLists.txt").string()}}) {
    Regeln r;
    EXPECT_FALSE(kommandozeile::auswerten(r.cli, gut, "prog")) << (gut.empty() ? "" : gut.front());
  }
  // A listed word in another case is handed on as the list writes it.
  Regeln r;
  EXPECT_FALSE(kommandozeile::auswerten(r.cli, {"SAVE"}, "prog"));
  EXPECT_EQ(r.wort, "save");
}

}  // namespace
}  // namespace qv
