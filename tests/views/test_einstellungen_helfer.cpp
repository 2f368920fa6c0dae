// The settings view's helpers without a window: text helpers, the store page's
// address, the facts gathering, the submission loop, the update steps and the
// developer self-test as a child process.
#include <gtest/gtest.h>

#include <climits>

#include <csignal>
#include <stop_token>
#include <thread>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/app_config.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "platform/oeffner.hpp"
#include "support/testumgebung.hpp"
#include "views/videzar_settings/einstellungen_ablaeufe.hpp"
#include "views/videzar_settings/einstellungen_fakten.hpp"
#include "views/videzar_settings/einstellungen_helfer.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace ve = view_einstellungen;
using json_io::Json;

// The language is one setting for the whole process, so it is put back to German both before and
// after each test. A test may therefore switch to English and end there without changing the texts
// a later test expects.
class Einstellungshelfer : public ::testing::Test {
 protected:
  void SetUp() override { sprache::sprache_setzen("de"); }
  void TearDown() override { sprache::sprache_setzen("de"); }
};

TEST_F(Einstellungshelfer, TexteInBeidenSprachen) {
  // Here eingabe is Json rather than a number because the helper has to take null as well as a
  // count.
  struct Fall {
    const char* code;
    Json eingabe;
    std::string groesse;
  };
  // Zero and null both give a dash, not "0 B". The other rows fix unit and rounding: 42526 / 1024
  // is 41.5 and shows as 42 KB, while 1600000 / 1048576 is 1.53 and keeps one decimal, with a
  // comma in German and a point in English.
  for (const Fall& f : {Fall{"de", 0, "\u2013"}, Fall{"de", nullptr, "\u2013"}, Fall{"de", 512, "512 B"},
                        Fall{"de", 42526, "42 KB"}, Fall{"de", 1600000, "1,5 MB"}, Fall{"en", 1600000, "1.5 MB"}}) {
    sprache::sprache_setzen(f.code);
    EXPECT_EQ(ve::groesse(f.eingabe), f.groesse) << f.code << " " << f.eingabe.dump();
  }
  sprache::sprache_setzen("de");
  // A timestamp without a zone is shown with its own clock time, so this expectation holds in
  // whatever time zone the machine runs.
  EXPECT_EQ(ve::zeitpunkt("2026-07-27T02:17:00"), "27.07. 02:17");
  EXPECT_EQ(ve::zeitpunkt("kein Datum"), "\u2013");
  EXPECT_EQ(ve::zeitpunkt(nullptr), "\u2013");
  sprache::sprache_setzen("en");
  EXPECT_EQ(ve::zeitpunkt("2026-07-27T02:17:00"), "Jul 27 02:17");
  // The text itself stays untranslated; the language tag is appended when the known language
  // differs from the one being shown. With null the language is unknown, so nothing is claimed.
  EXPECT_EQ(ve::fremdtext("160 Bilder", "de"), "160 Bilder  [German]");
  EXPECT_EQ(ve::fremdtext("160 Bilder", nullptr), "160 Bilder");
}

TEST_F(Einstellungshelfer, ZeitpunktMitZoneWirdOrtszeit) {
  // The same instant written with a zone and as seconds since 1970 must agree.
  EXPECT_EQ(ve::zeitpunkt("2026-07-26T23:10:32+00:00"), ve::zeitpunkt(1785107432));
  // 01:10:32 at +02:00 is 23:10:32 UTC on the day before, the same second as above. Both sides go
  // through zeitpunkt, so the test needs no fixed local time as its expectation.
  EXPECT_EQ(ve::zeitpunkt("2026-07-27T01:10:32+02:00"), ve::zeitpunkt(1785107432));
}

TEST_F(Einstellungshelfer, PfadKurzLaesstGanzeOrdnerAus) {
  // The drive and the trailing folders survive and whole folders after the root give way to one
  // ellipsis: 57 characters become 39.
  EXPECT_EQ(ve::pfad_kurz("C:\\Program Files (x86)\\Steam\\steamapps\\common\\Quarn Zezez"),
            "C:\\\u2026\\Steam\\steamapps\\common\\Quarn Zezez");
  EXPECT_EQ(ve::pfad_kurz("C:\\kurz"), "C:\\kurz");
  // With a limit of 40 the result has 34 characters. Keeping "steamapps/" too would make it 44, so
  // that folder goes as a whole instead of being cut in the middle.
  EXPECT_EQ(ve::pfad_kurz("/home/nutzer/.steam/steam/steamapps/common/Quarn Zezez/Spielstaende", 40),
            "/\u2026/common/Quarn Zezez/Spielstaende");
  // A single name longer than the limit leaves no folder to drop. The cut then falls inside the
  // name and keeps its end: one ellipsis plus the last 49 characters make exactly 50, and the
  // drive is lost as well.
  const std::string lang = ve::pfad_kurz("C:\\" + std::string(90, 'x'), 50);
  EXPECT_EQ(lang, "\u2026" + std::string(49, 'x'));
  // Characters, not bytes: an umlaut is one.
  const std::string umlaute = ve::pfad_kurz(std::string(60, 'a') + "\u00e4\u00f6\u00fc", 10);
  // Of 63 characters the last nine remain, six a's and the three umlauts, after the ellipsis.
  // Counting bytes would give the umlauts six places and leave fewer a's.
  EXPECT_EQ(umlaute, "\u2026aaaaaa\u00e4\u00f6\u00fc");
}

TEST_F(Einstellungshelfer, BilanzspracheErkenntGenauEineSprache) {
  EXPECT_EQ(ve::bilanz_sprache("160 Gegenstände · 7 Builds · 160 Bilder"), "de");
  EXPECT_EQ(ve::bilanz_sprache("160 items · 7 builds · 160 images"), "en");
  // A bare number has no word that belongs to either language, so the answer is empty rather than
  // a default language.
  EXPECT_EQ(ve::bilanz_sprache("42"), std::nullopt);
  EXPECT_EQ(ve::bilanz_sprache(nullptr), std::nullopt);
}

TEST_F(Einstellungshelfer, SteamSeiteNimmtNurZiffern) {
  struct Fall {
    std::string gespeichert;
    std::string adresse;
  };
  // This is the address for every stored value that is not accepted as an app id. The stored text
  // becomes part of a URL that gets opened, so a sign, a leading blank, a slash or a scheme
  // rejects the whole value; no digits are picked out of it. Thirteen digits are rejected too, so
  // being numeric is not enough.
  const std::string eigen = "https://store.steampowered.com/app/5172038/";
  for (const Fall& f : {Fall{"5172038", eigen}, Fall{"480", "https://store.steampowered.com/app/480/"},
                        Fall{"480/../../evil?x=", eigen}, Fall{"", eigen}, Fall{" 480", eigen},
                        Fall{"javascript:alert(1)", eigen}, Fall{"-5", eigen}, Fall{"1234567890123", eigen}}) {
    EXPECT_EQ(ve::steam_seite(f.gespeichert), f.adresse) << f.gespeichert;
  }
}

// Reads back what the opener has logged, one JSON object per line. Entries from earlier openings
// stay in the log, so callers compare with the size they saw before. A log that does not exist yet
// gives an empty list.
std::vector<Json> geoeffnet() {
  std::vector<Json> zeilen;
  // The environment variable must be set before this runs, since its pointer goes straight into
  // the stream.
  std::ifstream ein(std::getenv(platform::SCHALTER_OEFFNER_PROTOKOLL));
  std::string zeile;
  while (std::getline(ein, zeile)) zeilen.push_back(Json::parse(zeile));
  return zeilen;
}

TEST_F(Einstellungshelfer, ExplorerZeigtNurAbsolutePfade) {
  const fs::path ordner = test::neuer_ordner("zeigen");
  test::schreiben(ordner / "verlauf.json", "{}");
  // The baseline for the count at the end: two calls below succeed, and the five refused ones must
  // not add a line.
  const auto vorher = geoeffnet().size();

  const auto [ok_datei, text_datei] = ve::explorer_zeigen((ordner / "verlauf.json").string());
  EXPECT_TRUE(ok_datei);
  EXPECT_EQ(text_datei, "verlauf.json im Dateimanager gezeigt.");
  const auto [ok_uri, text_uri] = ve::explorer_zeigen("file://" + ordner.string());
  EXPECT_TRUE(ok_uri) << text_uri;
  // The parent folder is missing as well, and the message names that folder, not the file.
  const auto [ok_fehlt, text_fehlt] = ve::explorer_zeigen((ordner / "gibt_es_nicht" / "x.json").string());
  EXPECT_FALSE(ok_fehlt);
  EXPECT_EQ(text_fehlt, "Den Ordner gibt_es_nicht gibt es (noch) nicht.");
  // Relative names, option-like words and a tilde path are refused. A file manager could read
  // "-rf" or "--help" as an option, and a relative name would depend on the working directory.
  for (const char* fremd : {"verlauf.json", "-rf", "--help", "~/x"}) {
    const auto [ok, text] = ve::explorer_zeigen(fremd);
    EXPECT_FALSE(ok) << fremd;
  }
  const auto zeilen = geoeffnet();
  // An assertion that stops the test, because the next lines index into the two new entries.
  ASSERT_EQ(zeilen.size(), vorher + 2);
  // For a file the logged target is its folder, so both successful calls log the same path.
  EXPECT_EQ(zeilen[vorher]["ziel"], ordner.string());
  EXPECT_EQ(zeilen[vorher + 1]["ziel"], ordner.string());
}

// ------------------------------------------------------------------- facts

struct Datenordner {
  // The paths are kept beside the sources so that a test can damage or replace a file after the
  // sources have been wired to it.
  fs::path daten, berichte, protokoll, konfig;
  ve::Faktenquellen quellen;
};

// Builds a data folder with the given counts and points the fact sources at it. Tests then replace
// single sources, archiv or manifest for instance, before collecting the facts.
Datenordner datenordner(int items, int builds, int bilder) {
  Datenordner d;
  d.daten = test::neuer_ordner("daten");
  d.berichte = test::neuer_ordner("berichte");
  d.protokoll = test::neuer_ordner("protokoll");
  // This name has no part that differs per call, so two data folders in one test share one config
  // path.
  d.konfig = test::wurzel() / "fakten-config.json";
  Json liste = Json::array();
  for (int i = 0; i < items; ++i) liste.push_back({{"slug", "item" + std::to_string(i)}});
  test::schreiben(d.daten / "items.json", liste.dump());
  Json b = Json::array();
  for (int i = 0; i < builds; ++i) b.push_back({{"slug", "b" + std::to_string(i)}});
  test::schreiben(d.daten / "builds.json", b.dump());
  for (int i = 0; i < bilder; ++i) test::schreiben(d.daten / "sprites" / ("s" + std::to_string(i) + ".png"), "x");
  // A file in the sprites folder that is not an image. With 12 images the folder holds 13 files,
  // and the count must still be 12.
  test::schreiben(d.daten / "sprites" / "liesmich.txt", "kein Bild");
  d.quellen = ve::Faktenquellen::standard(nullptr);
  // The sources start from the standard set and are then redirected. Each lambda holds its own
  // copy of the path, since references into the local d would dangle once it is returned.
  d.quellen.daten_dir = [p = d.daten] { return p; };
  d.quellen.berichte_dir = [p = d.berichte] { return p; };
  d.quellen.protokollordner = [p = d.protokoll] { return p; };
  d.quellen.konfigpfad = [p = d.konfig] { return p; };
  d.quellen.spielstand_pfad = [] { return std::optional<fs::path>(); };
  // An empty archive, not a null pointer: having no runs yet is a normal state and must not be
  // reported as a failure.
  d.quellen.archiv = [] { return std::make_shared<const history_archive::Archivstand>(); };
  return d;
}

// A snapshot of `laeufe` empty records, last synced at `gesichert`, set aside with `warnung` when given.
history_archive::Stand archivstand(int laeufe, const Json& gesichert, const std::string& warnung = {}) {
  auto stand = std::make_shared<history_archive::Archivstand>();
  for (int i = 0; i < laeufe; ++i)
    stand->laeufe.push_back(std::make_shared<const history_archive::Archivlauf>(
        history_archive::Archivlauf::aus(Json::object())));
  stand->letzte_sicherung = gesichert;
  stand->beiseitegelegt = warnung;
  return stand;
}

TEST_F(Einstellungshelfer, FaktenZaehlenDenDatenordner) {
  auto d = datenordner(160, 7, 12);
  app_config::Konfiguration konfig(d.konfig);
  const auto f = ve::fakten_sammeln(konfig, d.quellen, std::nullopt);
  EXPECT_EQ(ve::bilanz_text(f), "160 Gegenstände · 7 Builds · 12 Bilder");
  EXPECT_FALSE(f.spielstand);
  EXPECT_EQ(f.verlauf_anzahl, 0);  // no archive yet is an empty one, not a detail that failed
  EXPECT_FALSE(f.fehler.contains("verlauf"));
  EXPECT_FALSE(f.bericht);
  sprache::sprache_setzen("en");
  // The same facts are rendered again without collecting anew. They hold numbers, and the words
  // are chosen when the text is made.
  EXPECT_EQ(ve::bilanz_text(f), "160 items · 7 builds · 12 images");

  sprache::sprache_setzen("de");
  auto eins = datenordner(1, 0, 0);
  const auto g = ve::fakten_sammeln(konfig, eins.quellen, std::nullopt);
  // One item takes the singular. Zero builds are still named, while zero images drop out of the
  // line.
  EXPECT_EQ(ve::bilanz_text(g), "1 Gegenstand · 0 Builds");
}

TEST_F(Einstellungshelfer, EinUnlesbaresDetailFaelltAlleinAus) {
  auto d = datenordner(3, 2, 0);
  test::schreiben(d.daten / "items.json", "{kaputt");
  d.quellen.archiv = [] { return archivstand(2, "2026-07-27T02:17:00"); };
  app_config::Konfiguration konfig(d.konfig);
  const auto f = ve::fakten_sammeln(konfig, d.quellen, std::nullopt);
  // A count that could not be read stays empty instead of becoming 0, which would look like an
  // empty data folder.
  EXPECT_FALSE(f.items);
  ASSERT_TRUE(f.fehler.contains("items"));
  // In the user's words, never the JSON library's text.
  EXPECT_EQ(f.fehler.at("items"), "keine gültigen JSON-Daten");
  EXPECT_EQ(f.builds, 2);
  EXPECT_EQ(f.verlauf_anzahl, 2);
  EXPECT_EQ(f.verlauf_gesichert, "2026-07-27T02:17:00");
  // Exactly one failure: the damaged items file must not spoil the builds or the archive facts.
  // The summary below then leaves out the items altogether.
  EXPECT_EQ(f.fehler.size(), 1u);
  EXPECT_EQ(ve::bilanz_text(f), "2 Builds");
}

// The run count and the last sync come from the archive this process holds, never from
// reading its file (a visit to the view must not read 10,000 runs); a snapshot whose read
// set a damaged file aside, or an archive that cannot be read, is the detail's failure.
TEST_F(Einstellungshelfer, VerlaufAusDemGehaltenenArchiv) {
  auto d = datenordner(1, 1, 0);
  // A decoy: the file lists one run and an older sync time, so the expected 3 and the July date
  // can come only from the held archive.
  test::schreiben(d.daten / "verlauf.json", R"({"durchgaenge": [{}], "letzte_sicherung": "2026-01-01T00:00:00"})");
  app_config::Konfiguration konfig(d.konfig);
  d.quellen.archiv = [] { return archivstand(3, "2026-07-27T02:17:00"); };
  auto f = ve::fakten_sammeln(konfig, d.quellen, std::nullopt);
  EXPECT_EQ(f.verlauf_anzahl, 3);
  EXPECT_EQ(f.verlauf_gesichert, "2026-07-27T02:17:00");
  EXPECT_FALSE(f.fehler.contains("verlauf"));

  d.quellen.archiv = [] { return archivstand(0, nullptr, "verlauf.json beschädigt, beiseitegelegt"); };
  f = ve::fakten_sammeln(konfig, d.quellen, std::nullopt);
  EXPECT_EQ(f.verlauf_anzahl, 0);
  ASSERT_TRUE(f.fehler.contains("verlauf"));
  EXPECT_NE(f.fehler.at("verlauf").find("beiseitegelegt"), std::string::npos) << f.fehler.at("verlauf");

  // The return type is written out because a lambda that only throws would be deduced as void and
  // would not fit the source's type.
  d.quellen.archiv = []() -> history_archive::Stand { throw std::runtime_error("gesperrt"); };
  f = ve::fakten_sammeln(konfig, d.quellen, std::nullopt);
  // The count is 0 here just as with an empty archive; the entry in fehler is what tells the two
  // apart.
  EXPECT_EQ(f.verlauf_anzahl, 0);
  EXPECT_TRUE(f.fehler.contains("verlauf"));
  EXPECT_EQ(f.builds, 1);
}

TEST_F(Einstellungshelfer, SpielordnerAusDemSteamManifest) {
  auto d = datenordner(1, 1, 0);
  // A Steam library in the test's home, as Steam for Linux lays it out.
  const fs::path steam = fs::path(std::getenv("HOME")) / ".steam" / "steam";
  // The manifest lies in steamapps and its installdir names a folder below steamapps/common. That
  // folder is created next, so the manifest leads to a directory that exists.
  test::schreiben(steam / "steamapps" / "appmanifest_5172038.acf",
                  "\"AppState\"\n{\n\t\"appid\"\t\t\"5172038\"\n\t\"name\"\t\t\"Quarn Zezez\"\n"
                  "\t\"installdir\"\t\t\"Quarn Zezez\"\n\t\"buildid\"\t\t\"12345\"\n}\n");
  fs::create_directories(steam / "steamapps" / "common" / "Quarn Zezez");
  d.quellen.manifest = [](const std::string& appid) { return game_control::spiel_manifest(appid); };
  app_config::Konfiguration konfig(d.konfig);
  const auto f = ve::fakten_sammeln(konfig, d.quellen, std::nullopt);
  ASSERT_TRUE(f.spielordner) << (f.fehler.empty() ? "" : f.fehler.begin()->second);
  EXPECT_EQ(f.spielordner_quelle, "steam");
  EXPECT_EQ(f.spiel_buildid, "12345");
  EXPECT_EQ(f.spielordner->filename(), "Quarn Zezez");

  // A folder chosen by hand wins, without a build id.
  const fs::path hand = test::neuer_ordner("hand");
  // The manifest is still in place, so this shows precedence and not a fallback. The build id
  // belongs to the Steam installation and must not be carried over to a folder chosen by hand.
  konfig.set("spiel.pfad", hand.string());
  const auto g = ve::fakten_sammeln(konfig, d.quellen, std::nullopt);
  EXPECT_EQ(g.spielordner, hand);
  EXPECT_EQ(g.spielordner_quelle, "hand");
  EXPECT_FALSE(g.spiel_buildid);
}

TEST_F(Einstellungshelfer, SprachlueckeNurMitEnglischenEintraegen) {
  const fs::path daten = test::neuer_ordner("codex");
  // The three numbers sit at different depths: the total and the English-only count directly under
  // statistik, the duos count under je_bereich.
  test::schreiben(daten / "codex.json",
                  R"({"statistik": {"eintraege": 455, "nur_englisch": 52, "je_bereich": {"duos": {"nur_englisch": 6}}}})");
  const auto l = ve::sprachluecke_lesen(daten);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->gesamt, 455);
  EXPECT_EQ(l->nur, 52);
  EXPECT_EQ(l->duos, 6);
  // With zero English-only entries there is no gap to report, so the result is empty although the
  // file is valid. An array at the root gives the same empty result instead of an exception.
  test::schreiben(daten / "codex.json", R"({"statistik": {"eintraege": 455, "nur_englisch": 0}})");
  EXPECT_FALSE(ve::sprachluecke_lesen(daten));
  test::schreiben(daten / "codex.json", "[]");
  EXPECT_FALSE(ve::sprachluecke_lesen(daten));
}

// ------------------------------------------------------------ submission loop

TEST_F(Einstellungshelfer, SendeschleifeSchicktHoechstensAchtMalFuenfundzwanzig) {
  struct Fall {
    int offen;
    int erwartete_aufrufe;
    int anzahl;
    std::string grund;
  };
  // 30 open runs take three calls: 25, then 5, then one that finds nothing and brings the reason.
  // With none open that single call is all. For 500 the loop stops after 8 calls of 25, so 200
  // have arrived and the reason stays empty because runs are still waiting.
  for (const Fall& f : {Fall{30, 3, 30, einsenden::NICHTS_OFFEN}, Fall{0, 1, 0, einsenden::NICHTS_OFFEN},
                        Fall{500, 8, 200, ""}}) {
    int offen = f.offen, aufrufe = 0;
    const auto e = ve::senden_schleife([&] {
      ++aufrufe;
      einsenden::Einsendebilanz b;
      if (offen == 0) {
        b.grund = einsenden::NICHTS_OFFEN;
        return b;
      }
      const int n = std::min(offen, einsenden::JE_ANFRAGE);
      offen -= n;
      b.gesendet = n;
      // Accepted and known together make n, so a batch of 5 reports 4 and 1. The expected total of
      // 30 is reached only if the loop adds both.
      b.angenommen = n - 1;
      b.bekannt = 1;  // already known runs count as arrived
      return b;
    });
    EXPECT_EQ(aufrufe, f.erwartete_aufrufe) << f.offen;
    EXPECT_EQ(e.anzahl, f.anzahl) << f.offen;
    EXPECT_EQ(e.grund, f.grund) << f.offen;
  }
  // A network failure after the first request: the loop stops there with its reason.
  int aufrufe = 0;
  const auto e = ve::senden_schleife([&] {
    einsenden::Einsendebilanz b;
    // The second answer carries a reason and no counts. The 25 from the first must survive, and
    // the reason must reach the caller unchanged.
    if (++aufrufe == 1) {
      b.gesendet = b.angenommen = 25;
      b.bekannt = 0;
    } else {
      b.grund = "Zeitueberschreitung";
    }
    return b;
  });
  EXPECT_EQ(e.anzahl, 25);
  EXPECT_EQ(e.grund, "Zeitueberschreitung");
  // The website's counts at the end of the int range: the tally stays there.
  aufrufe = 0;
  const auto riesig = ve::senden_schleife([&] {
    einsenden::Einsendebilanz b;
    // The two counts of one answer already exceed int when added, and the second answer comes on
    // top. The sum must be capped at each step, as signed overflow is undefined. Since gesendet is
    // 1, the total evidently comes from the other two counts.
    if (++aufrufe <= 2) b.gesendet = 1, b.angenommen = INT_MAX, b.bekannt = INT_MAX;
    return b;
  });
  EXPECT_EQ(riesig.anzahl, INT_MAX);
}

// -------------------------------------------------------------------- update

TEST_F(Einstellungshelfer, AktualisierungPruefen) {
  using update::Unterschiedsbefund;
  // The shared start for the rows that get as far as comparing files: the site answers and offers
  // a newer version.
  const update::Pruefbefund erreichbar_neuer{.erreichbar = true, .neuer = true, .hier = "0.9.0", .dort = "0.13.0"};
  struct Fall {
    std::string name;
    update::Pruefbefund pruefen;
    std::function<Unterschiedsbefund()> unterschied;
    std::string text;
    bool laden;
  };
  // Rows with nullptr must end before the comparison, since calling an empty std::function throws.
  // A given reason outranks reachability: "abgewiesen" is not marked reachable, yet reads as
  // invalid and not as offline. If every differing file is in nur_setup, the user is sent to the
  // full setup. In "bereit", 8388608 / 1048576 gives the 8,0 MB, and it is the one row that allows
  // loading. An exception from the comparison becomes text instead of escaping.
  const std::vector<Fall> faelle = {
      {"offline", {}, nullptr, "Website nicht erreichbar", false},
      {"abgewiesen", {.grund = "Merkzettel ungueltig: Pfad \"../x\""}, nullptr, "Aktualisierung der Website ungültig",
       false},
      {"beim vergleich abgewiesen", erreichbar_neuer,
       [] { return Unterschiedsbefund{.erreichbar = true, .grund = "Merkzettel ungueltig: x"}; },
       "Aktualisierung der Website ungültig", false},
      {"aktuell", {.erreichbar = true, .hier = "0.14.8"}, nullptr, "0.14.8 ist die aktuelle Fassung", false},
      {"vergleich weg", erreichbar_neuer, [] { return Unterschiedsbefund{}; }, "Website nicht erreichbar", false},
      {"kein ordner", erreichbar_neuer,
       [] { return Unterschiedsbefund{.erreichbar = true, .grund = "kein Verzeichnis"}; },
       "Nicht aktualisiert: kein Verzeichnis", false},
      {"nichts anders", erreichbar_neuer, [] { return Unterschiedsbefund{.erreichbar = true}; },
       "Nicht aktualisiert: nichts zu tun", false},
      {"nur setup", erreichbar_neuer,
       [] { return Unterschiedsbefund{.erreichbar = true, .dateien = {"a"}, .bytes = 10, .nur_setup = {"a"}}; },
       "0.13.0 braucht das vollständige Setup von der Website", false},
      {"bereit", erreichbar_neuer,
       [] { return Unterschiedsbefund{.erreichbar = true, .dateien = {"a"}, .bytes = 8388608}; },
       "0.13.0 liegt bereit \u2014 8,0 MB zu laden", true},
      {"wirft", erreichbar_neuer, []() -> Unterschiedsbefund { throw std::runtime_error("kaputt"); },
       "Nicht aktualisiert: kaputt", false},
  };
  for (const auto& f : faelle) {
    // A new object for each row, so that no step from the previous row stays set. The lambda
    // refers to f, which lives until the row is done.
    ve::Aktualisierer a;
    a.pruefen = [&] { return f.pruefen; };
    a.unterschied = f.unterschied;
    const auto e = ve::aktualisierung_pruefen(a);
    EXPECT_EQ(e.text, f.text) << f.name;
    EXPECT_EQ(e.laden_moeglich, f.laden) << f.name;
  }
}

TEST_F(Einstellungshelfer, AktualisierungHolen) {
  struct Fall {
    update::Ladebefund laden;
    update::Tauschstart anwenden;
    std::string text;
    bool ok;
  };
  // From a list of file errors just the first is shown, so "b" does not appear. Without errors the
  // reason is used, and with neither a question mark. A complete download is not yet success: ok
  // turns true only when the swap has started too.
  for (const Fall& f : {
           Fall{{.fehler = {"a.so: Pruefsumme passt nicht", "b"}}, {}, "Nicht aktualisiert: a.so: Pruefsumme passt nicht",
                false},
           Fall{{.grund = "nichts zu tun"}, {}, "Nicht aktualisiert: nichts zu tun", false},
           Fall{{}, {}, "Nicht aktualisiert: ?", false},
           Fall{{.vollstaendig = true}, {.grund = "nur in der installierten Fassung"},
                "Nicht aktualisiert: nur in der installierten Fassung", false},
           Fall{{.vollstaendig = true}, {.gestartet = true},
                "Geladen und geprüft \u2014 das Fenster schließt sich und öffnet sich aktualisiert wieder.", true}}) {
    ve::Aktualisierer a;
    a.laden = [&] { return f.laden; };
    a.anwenden = [&] { return f.anwenden; };
    const auto e = ve::aktualisierung_holen(a);
    EXPECT_EQ(e.text, f.text);
    EXPECT_EQ(e.ok, f.ok);
  }
}

// ------------------------------------------------------------ developer self-test

TEST_F(Einstellungshelfer, SelbsttestLiestDieLetzteZeile) {
  const fs::path ordner = test::neuer_ordner("selbsttest");
  struct Fall {
    std::string skript;
    int code;
    std::string letzte;
  };
  // The result is the last line that is not blank, trimmed: "  b  " followed by empty lines gives
  // "b". Exit code 3 is a result, not a failure to run. Each of the two bytes that are not valid
  // UTF-8 becomes one replacement character, so the text can be shown. The pwd row proves that the
  // child starts in the given folder.
  for (const Fall& f : {Fall{"printf 'x\\nLETZTE\\n'", 0, "LETZTE"}, Fall{"printf '  a \\n  b  \\n\\n  \\n'", 0, "b"},
                        Fall{"exit 0", 0, ""}, Fall{"echo vorletzte; echo kaputt; exit 3", 3, "kaputt"},
                        Fall{"printf 'ok \\377\\376\\n'", 0, "ok \uFFFD\uFFFD"}, Fall{"pwd", 0, ordner.string()}}) {
    const auto e = ve::selbsttest_ausfuehren({"/bin/sh", {"-c", f.skript}, ordner, std::chrono::seconds(60)});
    // Stops the test when there is no exit code, because the next line dereferences it.
    ASSERT_TRUE(e.code) << f.skript << ": " << e.fehler;
    EXPECT_EQ(*e.code, f.code) << f.skript;
    EXPECT_EQ(e.letzte, f.letzte) << f.skript;
  }
  // A program that cannot be started gives no exit code at all, only an error text; that is how
  // callers tell it from a self-test that failed.
  const auto fehlt = ve::selbsttest_ausfuehren({ordner / "gibt-es-nicht", {}, ordner, std::chrono::seconds(5)});
  EXPECT_FALSE(fehlt.code);
  EXPECT_FALSE(fehlt.fehler.empty());
}

// Tells whether a process has ended, from the first three fields of its stat file: the id, the
// name in parentheses and the state. Splitting at blanks works as long as the name has none, as
// with sleep.
bool prozess_weg(pid_t pid) {
  // Killed with its group; it may linger as a zombie of init for a moment.
  std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
  std::string a, b, zustand;
  // A failed read means the entry in /proc is gone. State Z counts as ended too, since a zombie no
  // longer runs and is just waiting to be collected.
  return !(status >> a >> b >> zustand) || zustand == "Z";
}

TEST_F(Einstellungshelfer, SelbsttestEndetMitSeinerGruppeAnDerFristUndBeimBeenden) {
  // The self-test's own children must not outlive it: the whole group goes,
  // at the time limit and when the view (or the program) ends.
  const std::string skript = "sleep 300 & echo $! > enkel.pid; wait";
  {
    const fs::path ordner = test::neuer_ordner("frist");
    // The shell waits for a sleep of 300 seconds, so only the one-second limit can end it this
    // soon. The message is fixed text and does not follow the limit set here.
    const auto e = ve::selbsttest_ausfuehren({"/bin/sh", {"-c", skript}, ordner, std::chrono::seconds(1)});
    EXPECT_FALSE(e.code);
    EXPECT_EQ(e.fehler, "Der Selbsttest brauchte länger als 5 Minuten und wurde abgebrochen.");
    // The script writes the id to a relative path, which lands in this folder because it is the
    // child's working directory.
    const pid_t enkel = std::stoi(test::lesen(ordner / "enkel.pid"));
    // Polled, because a killed process does not vanish at the moment the call returns.
    EXPECT_TRUE(test::warten_bis([&] { return prozess_weg(enkel); }));
  }
  {
    const fs::path ordner = test::neuer_ordner("beenden");
    std::stop_source stopp;
    // The stop has to come from a second thread, as the call below blocks this one. The folder and
    // the stop source are declared first and so outlive the thread that refers to them.
    std::jthread beender([&] {
      // Once the grandchild is there, the view goes away.
      test::warten_bis([&] { return fs::exists(ordner / "enkel.pid") && !test::lesen(ordner / "enkel.pid").empty(); });
      // Requested even if the wait ran out, so that the blocked call below does not sit through
      // its full limit.
      stopp.request_stop();
    });
    // The limit is five minutes here, so an early return must come from the stop request. The
    // differing error text confirms which path was taken.
    const auto e = ve::selbsttest_ausfuehren({"/bin/sh", {"-c", skript}, ordner, std::chrono::minutes(5)}, stopp.get_token());
    EXPECT_FALSE(e.code);
    EXPECT_EQ(e.fehler, "abgebrochen");
    beender.join();
    const pid_t enkel = std::stoi(test::lesen(ordner / "enkel.pid"));
    EXPECT_TRUE(test::warten_bis([&] { return prozess_weg(enkel); }));
  }
}

}  // namespace
}  // namespace qv
