// Every developer subcommand goes through the shared command-line parse: --help
// shows its usage and ends 0 without running anything, an unknown switch ends 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "foundation/app_config.hpp"
#include "foundation/json_io.hpp"
#include "foundation/katalog.hpp"
#include "foundation/saat.hpp"
#include "recognition/zwischenbilder.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The module names of the list, whatever language it speaks: the indented lines after the first empty one.
std::vector<std::string> module() {
  const auto liste = test::ausfuehren({test::programm("quarn-dev").string(), "--help"});
  EXPECT_EQ(liste.code, 0) << liste.ausgabe;
  std::vector<std::string> namen;
  std::istringstream zeilen(liste.ausgabe.substr(liste.ausgabe.find("\n\n") + 2));
  std::string zeile;
  std::getline(zeilen, zeile);
  while (std::getline(zeilen, zeile))
    if (zeile.starts_with("  ")) namen.push_back(zeile.substr(2, zeile.find(' ', 2) - 2));
  return namen;
}

// A module's texts in the catalog, key by key: its line in the list ("befehlszeile.modul.<name>"),
// its switches' help ("befehlszeile.modul.<name>.<switch>") and a description of its usage of its
// own (".beschreibung"), each in German and English.
struct Modultext {
  std::string schluessel, de, en;
};
std::vector<Modultext> modultexte() {
  std::vector<Modultext> texte;
  for (const auto& e : sprache::katalog()) {
    if (!e.schluessel.starts_with("befehlszeile.modul.")) continue;
    Modultext m{std::string(e.schluessel), "", ""};
    for (const auto& f : e.fassungen) (f.code == "de" ? m.de : m.en) = f.text;
    texte.push_back(m);
  }
  return texte;
}

// Every module's usage, and the list of them, speak the language of the user's settings
// (its description and switches' help from the catalog, nothing of the other language) and
// end 0; an unknown switch ends 2. The report's usage keeps its own German lines in both.
TEST(QuarnDev, JederBefehlZeigtHilfeInDerSpracheDerEinstellungen) {
  const auto namen = module();
  ASSERT_GE(namen.size(), 20u);
  const auto texte = modultexte();
  std::set<std::string> schluessel;
  for (const auto& m : texte) {
    schluessel.insert(m.schluessel);
    EXPECT_FALSE(m.de.empty() || m.en.empty() || m.de == m.en) << m.schluessel;
  }
  const std::vector<std::string> bericht_fest{"Erzeugt den HTML-Bericht aus dem Durchgangs-Protokoll.",
                                              "Datenquelle (Standard: data/verlauf.json - der ganze Verlauf)",
                                              "Zieldatei (Standard: reports/index.html)", "data/runs.json nicht mit erneuern"};
  const std::string quarn_dev = test::programm("quarn-dev").string();
  for (const std::string sprache : {"de", "en"}) {
    test::schreiben(app_config::konfigpfad(), "{\"anwendung\": {\"sprache\": \"" + sprache + "\"}}");
    const auto eigen = [&](const Modultext& m) { return sprache == "de" ? m.de : m.en; };
    const auto fremd = [&](const Modultext& m) { return sprache == "de" ? m.en : m.de; };
    const auto liste = test::getrennt_ausfuehren({quarn_dev, "--help"});
    EXPECT_EQ(liste.code, 0);
    EXPECT_EQ(liste.fehler, "") << sprache;
    for (const auto& name : namen) {
      const std::string kopf = "befehlszeile.modul." + name;
      EXPECT_TRUE(schluessel.contains(kopf)) << name << " hat keinen Text im Katalog";
      const auto hilfe = test::getrennt_ausfuehren({quarn_dev, name, "--help"});
      const std::string fall = sprache + " " + name + "\n" + hilfe.aus;
      EXPECT_EQ(hilfe.code, 0) << fall;
      EXPECT_EQ(hilfe.fehler, "") << fall;
      EXPECT_TRUE(hilfe.aus.starts_with(name == "bericht" ? bericht_fest.front() + "\n" : "")) << fall;
      EXPECT_NE(hilfe.aus.find((sprache == "de" ? "Aufruf: quarn-dev " : "Usage: quarn-dev ") + name), std::string::npos) << fall;
      for (const auto& m : texte) {
        if (m.schluessel == kopf) {
          EXPECT_NE(liste.aus.find("  " + name + " "), std::string::npos) << name;
          EXPECT_NE(liste.aus.find(" " + eigen(m) + "\n"), std::string::npos) << sprache << " " << m.schluessel;
        }
        // The usage's description is the module's line in the list, or a text of its own.
        const bool eigene = name == "bericht" || schluessel.contains(kopf + ".beschreibung");
        if (m.schluessel.starts_with(kopf + ".") || (m.schluessel == kopf && !eigene))
          EXPECT_NE(hilfe.aus.find(eigen(m)), std::string::npos) << m.schluessel << "\n" << fall;
        EXPECT_EQ(hilfe.aus.find(fremd(m)), std::string::npos) << m.schluessel << "\n" << fall;
        EXPECT_EQ(liste.aus.find(fremd(m)), std::string::npos) << sprache << " " << m.schluessel;
      }
      if (name == "bericht")
        for (const auto& zeile : bericht_fest) EXPECT_NE(hilfe.aus.find(zeile), std::string::npos) << zeile << "\n" << fall;
      if (sprache == "de") {
        const auto falsch = test::getrennt_ausfuehren({quarn_dev, name, "--gibtsnicht"});
        EXPECT_EQ(falsch.code, 2) << name << "\n" << falsch.fehler;
        EXPECT_NE(falsch.fehler.find("--gibtsnicht"), std::string::npos) << name << "\n" << falsch.fehler;
      }
    }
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

// A start with nothing to seed writes no store, so a command that fails leaves every store
// as it was: a build stopped by a damaged item list leaves the compendium, the list and the
// seed book (whose time would otherwise be renewed at every start) byte for byte.
TEST(QuarnDev, GescheiterterBauLaesstAuchDasSaatbuchStehen) {
  const std::string quarn_dev = test::programm("quarn-dev").string();
  const fs::path daten = fs::path(std::getenv("QUARN_DATEN")) / "data";
  const auto erster = test::ausfuehren({quarn_dev, "codex", "bericht"});  // the first start seeds
  ASSERT_TRUE(fs::exists(daten / pfade::SAATBUCH)) << erster.ausgabe;
  auto buch = json_io::lesen(daten / pfade::SAATBUCH).value();
  buch["zuletzt"] = "2000-01-01T00:00:00";
  test::schreiben(daten / pfade::SAATBUCH, json_io::text(buch, 1));
  auto items = json_io::lesen(daten / "items.json").value();
  items.push_back(items[0]);
  test::schreiben(daten / "items.json", json_io::text(items, 1));

  std::map<std::string, std::string> vorher;
  for (const char* name : {pfade::SAATBUCH, "codex.json", "items.json"}) vorher[name] = test::lesen(daten / name);
  const auto bau = test::ausfuehren({quarn_dev, "codex", "bauen"});
  EXPECT_EQ(bau.code, 1) << bau.ausgabe;
  EXPECT_NE(bau.ausgabe.find("doppelt"), std::string::npos) << bau.ausgabe;
  for (const auto& [name, text] : vorher) EXPECT_EQ(test::lesen(daten / name), text) << name;
}

// Every command line of the product answers a mistake alike: an unknown word, a bad
// value and switches that contradict each other (or one given twice) are named in one
// line on the error stream, in the settings' language, the usage line after it; exit
// 2, and nothing runs, so nothing is written or deleted. A picture that cannot be read
// is named in one line too, after the program's name. The table holds every module.
TEST(Befehlszeilen, UnbekanntesWortUndWiderspruchInEinerZeileAufDemFehlerstrom) {
  struct Fall {
    std::string programm;  // a module of quarn-dev, or the entry quarn-dev / videzar / QuarnVidezar
    std::vector<std::string> argumente;
    std::string de, en;  // the fault's line after "<program>: "
    int code = 2;
    bool aufruf = true;  // the usage line follows
  };
  const std::string wort_de = "unerwartetes Argument „nope“", wort_en = "unexpected argument “nope”";
  std::vector<Fall> faelle;
  // Modules without arguments, and those whose one switch may only stand once.
  for (const char* m : {"app_config", "app_theme", "autolog", "bildfakten", "build_identity", "capture", "diagnose",
                        "game_control", "matcher", "rovaz", "run_schema", "savefile", "scoring", "selftest",
                        "seltenheit_lesen", "shop_gedaechtnis", "shop_preise", "spielversion", "sprite_cache",
                        "uebersicht", "version", "videzar_fenster", "view_builds", "view_einstellungen", "view_videzar"})
    faelle.push_back({m, {"nope"}, wort_de, wort_en});
  for (const auto& [m, schalter] : std::vector<std::pair<std::string, std::string>>{
           {"bot_builds", "--zeigen"}, {"eigene_builds", "--zeigen"}, {"history_archive", "--beobachten"},
           {"pfade", "--zeigen"}, {"sprache", "--pruefen"}, {"sprites_aus_spiel", "--pruefen"},
           {"view_statistik", "--probearchiv"}, {"bericht", "--kein-spiegel"}}) {
    faelle.push_back({m, {"nope"}, wort_de, wort_en});
    faelle.push_back({m, {schalter, schalter}, schalter + " darf nur einmal stehen", schalter + " may be given only once"});
  }
  for (const auto& [m, wert] : std::vector<std::pair<std::string, std::string>>{{"datensatz", "--seed"}, {"referenzbild", "--ziel"}}) {
    faelle.push_back({m, {"nope"}, wort_de, wort_en});
    faelle.push_back({m, {wert, "1", wert, "2"}, wert + " darf nur einmal stehen", wert + " may be given only once"});
  }
  // Modules with actions of which one may stand.
  for (const auto& [m, a, b] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"ausfuhr", "--schreiben", "--zeigen"}, {"einsenden", "--stand", "--jetzt"},
           {"begegnungen", "--bauen", "--bericht"}, {"update", "--pruefen", "--meta"},
           {"zwischenbilder", "--leeren", "--zeigen"}}) {
    faelle.push_back({m, {"nope"}, wort_de, wort_en});
    faelle.push_back({m, {a, b}, a + " und " + b + " schließen einander aus", a + " and " + b + " exclude each other"});
    faelle.push_back({m, {a, a}, a + " darf nur einmal stehen", a + " may be given only once"});
  }
  // Modules that take a path: a second word is the unknown one.
  for (const char* m : {"anwendung", "begegnung_lesen", "gegner_lesen", "textpruefung"})
    faelle.push_back({m, {"pfad", "nope"}, wort_de, wort_en});
  for (const auto& [m, schalter] : std::vector<std::pair<std::string, std::string>>{{"gegner_archiv", "--bericht"},
                                                                                   {"ocr_probe", "--anker"}}) {
    faelle.push_back({m, {"bild.png", "nope"}, wort_de, wort_en});
    faelle.push_back({m, {schalter, "bild.png"}, schalter + " und „bild.png“ schließen einander aus",
                      schalter + " and “bild.png” exclude each other"});
  }
  faelle.push_back({"paket_lesen", {"--lernen", "en", "nope"}, wort_de, wort_en});
  faelle.push_back({"paket_lesen", {"en"}, "„en“ gilt nur zusammen mit --lernen", "“en” only goes together with --lernen"});
  faelle.push_back({"game_texts", {"nope"}, "unbekanntes Wort „nope“ – möglich: speichern, save",
                    "unknown word “nope” – possible: speichern, save"});
  faelle.push_back({"codex", {"bericht", "nope"}, wort_de, wort_en});
  faelle.push_back({"codex", {"nope"}, "unbekanntes Wort „nope“ – möglich: bericht, pruefen, bauen, speichern, optionen, sprites, hilfe",
                    "unknown word “nope” – possible: bericht, pruefen, bauen, speichern, optionen, sprites, hilfe"});
  faelle.push_back({"paket_lesen", {"--lernen", "xx"},
                    "unbekanntes Wort „xx“ – möglich: en, de, es, pt-br, es-419, pl, ru, ja, zh-hant, zh-hans",
                    "unknown word “xx” – possible: en, de, es, pt-br, es-419, pl, ru, ja, zh-hant, zh-hans"});
  // Bad values: a number that is none or out of range, a source that is not there, a
  // value on a switch that takes none, the help beside a stray word.
  const auto ganz = [](const std::string& s, const std::string& w, const std::string& de_bereich, const std::string& en_bereich) {
    return std::pair{s + " braucht eine ganze Zahl " + de_bereich + ", nicht „" + w + "“",
                     s + " needs a whole number " + en_bereich + ", not “" + w + "”"};
  };
  for (const auto& [m, argumente, zeilen] : std::vector<std::tuple<std::string, std::vector<std::string>, std::pair<std::string, std::string>>>{
           {"datensatz", {"--seed", "x"}, ganz("--seed", "x", "von 0 bis 4294967295", "from 0 to 4294967295")},
           {"datensatz", {"--seed", "1.5"}, ganz("--seed", "1.5", "von 0 bis 4294967295", "from 0 to 4294967295")},
           {"referenzbild", {"--dicke", "-3"}, ganz("--dicke", "-3", "ab 1", "of 1 or more")},
           {"referenzbild", {"--schrift", "/gibt/es/nicht.ttf"},
            {"--schrift: „/gibt/es/nicht.ttf“ ist keine vorhandene Datei", "--schrift: “/gibt/es/nicht.ttf” is no existing file"}},
           {"bericht", {"--quelle", "/gibt/es/nicht.json"},
            {"--quelle: „/gibt/es/nicht.json“ ist keine vorhandene Datei", "--quelle: “/gibt/es/nicht.json” is no existing file"}},
           {"pfade", {"--zeigen=0"}, {"--zeigen nimmt keinen Wert, auch nicht „0“", "--zeigen takes no value, not even “0”"}},
           {"zwischenbilder", {"--leeren=1"}, {"--leeren nimmt keinen Wert, auch nicht „1“", "--leeren takes no value, not even “1”"}},
           {"pfade", {"--help", "nope"}, {wort_de, wort_en}},
           {"quarn-dev", {"--help", "nope"}, {wort_de, wort_en}}})
    faelle.push_back({m, argumente, zeilen.first, zeilen.second});
  // A picture the module cannot read: named after the module, and nothing runs. (The glyph
  // reader's check ends on its own line for an unreadable picture.)
  for (const char* m : {"begegnung_lesen", "gegner_lesen", "gegner_archiv"})
    faelle.push_back({m, {"quatsch"}, "Bild nicht lesbar: quatsch", "picture cannot be read: quatsch", 1, false});
  // The two entries beside the developer tool.
  for (const auto& [p, zahl] : std::vector<std::pair<std::string, std::string>>{{"videzar", "--seconds"},
                                                                               {"QuarnVidezar", "--sekunden"}}) {
    faelle.push_back({p, {"nope"}, wort_de, wort_en});
    faelle.push_back({p, {"--help", "nope"}, wort_de, wort_en});
    faelle.push_back({p, {zahl, "1", zahl, "2"}, zahl + " darf nur einmal stehen", zahl + " may be given only once"});
    for (const char* wert : {"-5", "0", "nan"})
      faelle.push_back({p, {zahl, wert}, zahl + " braucht eine Zahl über 0, nicht „" + wert + "“",
                        zahl + " needs a number above 0, not “" + wert + "”"});
  }
  faelle.push_back({"videzar", {"--verbose=0"}, "--verbose nimmt keinen Wert, auch nicht „0“", "--verbose takes no value, not even “0”"});
  faelle.push_back({"videzar", {"--replay", "/gibt/es/nicht.png"}, "Standbild nicht lesbar: /gibt/es/nicht.png",
                    "replay picture cannot be read: /gibt/es/nicht.png", 2, false});
  faelle.push_back({"QuarnVidezar", {"--minimiert=0"}, "--minimiert nimmt keinen Wert, auch nicht „0“",
                    "--minimiert takes no value, not even “0”"});
  // The update's swap step takes its own switches and refuses the rest like the window's.
  faelle.push_back({"QuarnVidezar", {"--austauschen", "nope"}, wort_de, wort_en});
  faelle.push_back({"QuarnVidezar", {"--austauschen", "--pid", "1", "--pid", "2"}, "--pid darf nur einmal stehen",
                    "--pid may be given only once"});

  std::set<std::string> abgedeckt;
  for (const auto& f : faelle) abgedeckt.insert(f.programm);
  for (const auto& m : module()) EXPECT_TRUE(abgedeckt.contains(m)) << m << " fehlt in der Tabelle";

  // The main window's entry seeds the data before it reads its switches; seeded
  // already, it says nothing on its standard stream.
  (void)pfade::bereit();
  // Something the refused contradiction must not delete.
  const fs::path bild = zwischenbilder::ordner() / "bleibt.png";
  test::schreiben(bild, "png");
  for (const std::string sprache : {"de", "en"}) {
    test::schreiben(app_config::konfigpfad(), "{\"anwendung\": {\"sprache\": \"" + sprache + "\"}}");
    for (const auto& f : faelle) {
      const bool entry = f.programm == "videzar" || f.programm == "QuarnVidezar" || f.programm == "quarn-dev";
      std::vector<std::string> aufruf{test::programm(entry ? f.programm : "quarn-dev").string()};
      if (!entry) aufruf.push_back(f.programm);
      aufruf.insert(aufruf.end(), f.argumente.begin(), f.argumente.end());
      const auto lauf = test::getrennt_ausfuehren(aufruf);
      const std::string name = (entry ? "" : "quarn-dev ") + f.programm;
      const std::string fall = sprache + " " + name + " " + f.argumente.front() + " " + f.argumente.back();
      EXPECT_EQ(lauf.code, f.code) << fall;
      EXPECT_EQ(lauf.aus, "") << fall;
      const auto zeile = lauf.fehler.find('\n');
      EXPECT_EQ(lauf.fehler.substr(0, zeile), name + ": " + (sprache == "de" ? f.de : f.en)) << fall;
      const std::string danach = lauf.fehler.substr(zeile + 1);
      if (f.aufruf)
        EXPECT_TRUE(danach.starts_with(sprache == "de" ? "Aufruf: " : "Usage: ")) << fall << "\n" << lauf.fehler;
      else
        EXPECT_EQ(danach, "") << fall;
    }
  }
  EXPECT_TRUE(fs::exists(bild));
}

}  // namespace
}  // namespace qv
