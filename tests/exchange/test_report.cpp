#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "exchange/report.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using json_io::Json;

// An archive of n runs; the first build's name carries HTML specials.
void archiv_ablegen(int n) {
  Json laeufe = Json::array();
  const char* items[] = {"ice_spear", "icy_axe", "wildfire", "moon_knife", "amber", "chopper"};
  for (int i = 0; i < n; ++i) {
    Json turm = Json::array();
    for (int p = 0; p < 4; ++p)
      turm.push_back({{"platz", p + 1}, {"slug", items[(i + p) % 6]}, {"objekt", "obj_x"}, {"schaden", 5.0}, {"abklingzeit", 1.0}});
    Json satz = {{"datum", fmt::format("2026-{:02}-{:02}", 5 + i / 28, 1 + i % 28)},
                 {"ergebnis", i % 3 == 0 ? "sieg" : i % 3 == 1 ? "niederlage" : "abgebrochen"},
                 {"tag", 3 + i % 12}, {"turm", turm}, {"_id", fmt::format("id{:04}", i)}};
    if (i % 2) satz.update({{"schaden_roh", 20.0}, {"schaden_status", 0.0}, {"schaden_je_zyklus", 20.0}, {"kampfkraft", 20.0}});
    laeufe.push_back(std::move(satz));
  }
  test::schreiben(pfade::daten_dir() / "verlauf.json", json_io::text(Json{{"durchgaenge", laeufe}}, 1));
  test::schreiben(pfade::daten_dir() / "builds.json",
                  json_io::text(Json::parse(R"([{"slug": "frost", "name": "Frost <&\"'> Eis", "core": ["ice_spear", "icy_axe"]}])"), 1));
}

test::Lauf bericht(std::vector<std::string> argumente) {
  argumente.insert(argumente.begin(), {test::programm("quarn-dev").string(), "bericht"});
  return test::ausfuehren(argumente);
}

TEST(Bericht, SeiteAus45Durchgaengen) {
  archiv_ablegen(45);
  const auto lauf = bericht({});
  ASSERT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("  Durchgaenge: 45"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("(abgeleitet aus verlauf.json)"), std::string::npos);
  EXPECT_NE(lauf.ausgabe.find("  Spiegel erneuert: "), std::string::npos);
  const std::string seite = test::lesen(report::bericht_ziel());

  EXPECT_TRUE(seite.starts_with("<!DOCTYPE html>\r\n<html lang=\"de\">\r\n"));
  EXPECT_EQ(std::count(seite.begin(), seite.end(), '\n'), std::count(seite.begin(), seite.end(), '\r'));
  EXPECT_NE(seite.find("Frost &lt;&amp;&quot;&#x27;&gt; Eis"), std::string::npos);
  EXPECT_EQ(seite.find("Frost <&"), std::string::npos);
  // Nothing is loaded from elsewhere.
  for (const char* fremd : {"src=", "http:", "https:", "@import", "url("}) EXPECT_EQ(seite.find(fremd), std::string::npos) << fremd;
  // The charts and the last-runs table show the newest 30, the footer counts all 45.
  EXPECT_NE(seite.find("aria-label=\"Erreichter Tag je Durchgang, 30 Durchgänge\""), std::string::npos);
  EXPECT_NE(seite.find("aus 45 Durchgängen"), std::string::npos);
  const std::string tabelle = seite.substr(seite.find("class=\"laufliste\""));
  EXPECT_EQ(std::count(tabelle.begin(), tabelle.end() - 0, '\n') >= 30, true);
  EXPECT_NE(tabelle.find("<td>14.06.2026</td>"), std::string::npos);  // a date alone, never 00:00
  EXPECT_NE(seite.find("id=\"build-tabelle\""), std::string::npos);
  for (const char* id : {"ueberschrift-bilanz", "ueberschrift-verlauf", "ueberschrift-builds", "ueberschrift-items",
                         "ueberschrift-details", "ueberschrift-laeufe"})
    EXPECT_NE(seite.find(std::string("<h2 id=\"") + id + "\">"), std::string::npos) << id;

  if (fs::exists("/usr/bin/tidy")) {
    const auto pruefung = test::ausfuehren({"/usr/bin/tidy", "-q", "-e", "-utf8", "--drop-empty-elements", "no", report::bericht_ziel().string()});
    EXPECT_EQ(pruefung.code, 0) << pruefung.ausgabe;  // 1 would be warnings, 2 errors
  }
  // Rendered as a browser shows it, offline; the picture lands beside the page.
  if (fs::exists("/usr/bin/chromium")) {
    const fs::path bild = report::bericht_ziel().parent_path() / "bericht.png";
    const auto anzeige = test::ausfuehren(
        {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + test::neuer_ordner("chromium").string(), "--window-size=1280,3600",
         "--screenshot=" + bild.string(), "file://" + report::bericht_ziel().string()});
    EXPECT_EQ(anzeige.code, 0) << anzeige.ausgabe;
    EXPECT_GT(fs::file_size(bild), 100'000u);
  }
}

TEST(Bericht, LeeresArchivUndSchalter) {
  const auto leer = bericht({"--kein-spiegel"});
  ASSERT_EQ(leer.code, 0) << leer.ausgabe;
  const std::string seite = test::lesen(report::bericht_ziel());
  EXPECT_NE(seite.find("Noch kein Durchgang aufgezeichnet"), std::string::npos);
  EXPECT_EQ(seite.find("<footer"), std::string::npos);
  EXPECT_NE(seite.find("<script>"), std::string::npos);

  archiv_ablegen(3);
  test::schreiben(report::spiegel_runs(), "unberuehrt");
  ASSERT_EQ(bericht({"--kein-spiegel"}).code, 0);
  EXPECT_EQ(test::lesen(report::spiegel_runs()), "unberuehrt");
  EXPECT_EQ(bericht({"--bogus"}).code, 2);
  EXPECT_EQ(bericht({"--quelle"}).code, 2);

  // An empty archive file is an empty archive and stays as it is.
  test::schreiben(pfade::daten_dir() / "verlauf.json", "");
  EXPECT_EQ(bericht({"--kein-spiegel"}).code, 0);
  EXPECT_TRUE(fs::exists(pfade::daten_dir() / "verlauf.json"));
  EXPECT_EQ(test::lesen(pfade::daten_dir() / "verlauf.json"), "");
  // The archive is read by the archive's own rule: a damaged one is set aside beside it and
  // said so; the command stops with it and the report written before stays as it was.
  const std::string frueher = test::lesen(report::bericht_ziel());
  test::schreiben(pfade::daten_dir() / "verlauf.json", "{kaputt");
  const auto kaputt = bericht({"--kein-spiegel"});
  EXPECT_EQ(kaputt.code, 1) << kaputt.ausgabe;
  EXPECT_NE(kaputt.ausgabe.find("Archiv war unlesbar"), std::string::npos) << kaputt.ausgabe;
  EXPECT_EQ(test::lesen(report::bericht_ziel()), frueher);
  // Once set aside, the archive is empty and the next report is written.
  EXPECT_EQ(bericht({"--kein-spiegel"}).code, 0);
  int beiseite = 0;
  for (const auto& e : fs::directory_iterator(pfade::daten_dir()))
    if (e.path().filename().string().starts_with("verlauf.defekt-") && test::lesen(e.path()) == "{kaputt") ++beiseite;
  EXPECT_EQ(beiseite, 1);
  // Any other protocol file that can't be parsed ends the command.
  const fs::path fremd = test::neuer_ordner("fremd") / "protokoll.json";
  test::schreiben(fremd, "{kaputt");
  const auto fremd_kaputt = bericht({"--quelle", fremd.string(), "--kein-spiegel"});
  EXPECT_EQ(fremd_kaputt.code, 1) << fremd_kaputt.ausgabe;
  EXPECT_EQ(test::lesen(fremd), "{kaputt");
}

TEST(Bericht, ScheiternLaesstNichtsZurueck) {
  // The target can't be replaced (a folder stands in its place): the error passes on,
  // what stood there stays, and no temporary file is left behind.
  const fs::path ordner = test::neuer_ordner("ziel");
  test::schreiben(ordner / "index.html" / "alt", "alt");
  EXPECT_THROW(report::schreibe_bericht(run_schema::Protokoll{}, ordner / "index.html"), std::exception);
  EXPECT_EQ(test::lesen(ordner / "index.html" / "alt"), "alt");
  EXPECT_EQ(std::distance(fs::directory_iterator(ordner), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qv
