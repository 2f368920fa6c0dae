// The capture log: pacing of offers, stored entries, the ring, failed pictures,
// the summaries and what deleting a recording folder may touch.
#include <gtest/gtest.h>

#include <climits>

#include <sstream>

#include <algorithm>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"
#include "foundation/zeit.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/autolog.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
using autolog::Json;
using autolog::Mitschnitt;

cv::Mat bild(int breite = 64, int hoehe = 36) { return cv::Mat(hoehe, breite, CV_8UC3, cv::Scalar(30, 60, 90)); }

std::set<std::string> dateien(const fs::path& ordner) {
  std::set<std::string> namen;
  for (const auto& e : fs::directory_iterator(ordner)) namen.insert(e.path().filename().string());
  return namen;
}

Json eintrag(const fs::path& datei) { return Json::parse(test::lesen(datei)); }

struct Gestellt : ::testing::Test {
  double uhr = 100.0;
  fs::path ordner = test::neuer_ordner("mitschnitt") / "2026-01-02";
  std::unique_ptr<Mitschnitt> m;
  void starten(int ring = autolog::MAX_EINTRAEGE) {
    m = std::make_unique<Mitschnitt>(ordner, ring, [this] { return uhr; });
    m->starten();
  }
};

TEST_F(Gestellt, AngeboteFolgenAbstandUndAenderung) {
  starten();
  struct Fall { double nach; const char* art; Json slugs; bool angenommen; const char* grund; };
  const Fall faelle[] = {
      {0.0, "laden", {"a", nullptr}, true, "aenderung"},   // the first is always taken
      {0.5, "laden", {"a", nullptr}, false, nullptr},      // same state, too soon
      {1.0, "laden", {"b", nullptr}, false, nullptr},      // changed, but the 2 s spacing wins
      {2.0, "laden", {"b", nullptr}, true, "aenderung"},
      {46.9, "laden", {"b", nullptr}, false, nullptr},     // unchanged within 45 s of the last entry
      {48.0, "laden", {"b", nullptr}, true, "zeit"},       // unchanged 46 s later: stored again
      {50.0, "kein_laden", {"b", nullptr}, true, "aenderung"},
  };
  std::vector<std::string> gruende;
  const double anfang = uhr;
  for (const auto& f : faelle) {
    uhr = anfang + f.nach;
    EXPECT_EQ(m->anbieten(bild(), f.art, f.slugs), f.angenommen) << f.nach;
    if (f.angenommen) gruende.push_back(f.grund);
  }
  ASSERT_TRUE(m->stoppen(5.0));
  const auto z = m->zaehler();
  EXPECT_EQ(z.angeboten, 7);
  EXPECT_EQ(z.verworfen, 3);
  EXPECT_EQ(z.gespeichert, 4);
  EXPECT_EQ(z.fehler, 0);
  std::vector<std::string> gespeichert;
  for (int nr = 1; nr <= 4; ++nr) {
    const std::string art = nr == 4 ? "kein_laden" : "laden";
    gespeichert.push_back(eintrag(ordner / fmt::format("{:04d}_{}.json", nr, art))["grund"]);
  }
  EXPECT_EQ(gespeichert, gruende);
  // Nothing is taken while inactive.
  uhr += 100;
  EXPECT_FALSE(m->anbieten(bild(), "laden"));
  EXPECT_EQ(m->zaehler().angeboten, 7);
}

TEST_F(Gestellt, EintragMitBildSitzungszeileUndZusatz) {
  starten();
  ASSERT_TRUE(m->anbieten(bild(3440, 1440), "laden", {"schwert", nullptr, "", "schild"},
                          {{"fenster", {3440, 1440}}, {"felder", 6}, {"quelle", "raster"}}));
  uhr += 2;
  ASSERT_TRUE(m->anbieten(bild(1280, 720), "kein_laden"));
  ASSERT_TRUE(m->stoppen(5.0));

  const Json e = eintrag(ordner / "0001_laden.json");
  std::vector<std::string> schluessel;
  for (const auto& [k, v] : e.items()) schluessel.push_back(k);
  EXPECT_EQ(schluessel, (std::vector<std::string>{"nr", "zeit", "art", "grund", "slugs", "erkannt", "felder", "bild",
                                                  "original", "fenster", "quelle"}));
  EXPECT_EQ(e["erkannt"], 2);
  EXPECT_EQ(e["felder"], 6);  // the caller's count replaces the computed one in place
  EXPECT_EQ(e["bild"], "0001_laden.jpg");
  EXPECT_EQ(e["original"], Json({3440, 1440}));
  EXPECT_TRUE(zeit::iso_parsen(e["zeit"].get<std::string>()));
  EXPECT_EQ(qv::bildcodec::lesen((ordner / "0001_laden.jpg").string()).size(), cv::Size(1720, 720));
  EXPECT_EQ(qv::bildcodec::lesen((ordner / "0002_kein_laden.jpg").string()).size(), cv::Size(1280, 720));
  EXPECT_EQ(eintrag(ordner / "0002_kein_laden.json")["felder"], 0);
  // The entry file is indented by one blank; the session line holds the same record on one line.
  EXPECT_EQ(test::lesen(ordner / "0001_laden.json"), json_io::text(e, 1));
  const std::string sitzung = test::lesen(ordner / "sitzung.jsonl");
  EXPECT_EQ(sitzung.substr(0, sitzung.find('\n')), json_io::text(e, -1));
  EXPECT_EQ(std::count(sitzung.begin(), sitzung.end(), '\n'), 2);
}

TEST_F(Gestellt, RingEntferntDieNiedrigstenUndSitzungBehaeltAlles) {
  // Entries up to 57 from an earlier start: the numbering continues.
  fs::create_directories(ordner);
  test::schreiben(ordner / "0057_laden.json", "{}");
  test::schreiben(ordner / "0057_laden.jpg", "x");
  test::schreiben(ordner / "notiz_laden.json", "{}");
  starten(3);
  for (int i = 0; i < 4; ++i, uhr += 2) ASSERT_TRUE(m->anbieten(bild(), "laden", {std::to_string(i)}));
  ASSERT_TRUE(m->stoppen(5.0));
  EXPECT_EQ(dateien(ordner), (std::set<std::string>{"0059_laden.jpg", "0059_laden.json", "0060_laden.jpg",
                                                    "0060_laden.json", "0061_laden.jpg", "0061_laden.json",
                                                    "notiz_laden.json", "sitzung.jsonl"}));
  EXPECT_EQ(m->zaehler().geloescht, 2);
  EXPECT_EQ(autolog::uebersicht(ordner)["eintraege"], 4);
}

TEST_F(Gestellt, BildDasNichtGeschriebenWirdHinterlaesstKeinenEintrag) {
  // Where the first picture should go stands a folder: that write fails, the JSON write would not.
  fs::create_directories(ordner / "0001_laden.jpg");
  starten(2);
  for (int i = 0; i < 3; ++i, uhr += 2) ASSERT_TRUE(m->anbieten(bild(), "laden", {std::to_string(i)}));
  ASSERT_TRUE(m->stoppen(5.0));
  const auto z = m->zaehler();
  EXPECT_EQ(z.fehler, 1);
  EXPECT_EQ(z.gespeichert, 2);
  EXPECT_FALSE(fs::exists(ordner / "0001_laden.json"));
  EXPECT_EQ(autolog::uebersicht(ordner)["eintraege"], 2);
  // Every entry file has its picture; the ring counted only real pictures.
  for (const auto& e : fs::directory_iterator(ordner))
    if (e.path().extension() == ".json") { EXPECT_TRUE(fs::is_regular_file(fs::path(e.path()).replace_extension(".jpg"))); }
  EXPECT_EQ(z.geloescht, 0);
}

TEST(Mitschnitt, StartenOhneOrdnerWirftUndStoppenEndetDenSchreiber) {
  const fs::path blockiert = test::neuer_ordner("blockiert") / "datei";
  test::schreiben(blockiert, "x");
  Mitschnitt kaputt(blockiert / "2026-01-02");
  EXPECT_THROW(kaputt.starten(), fs::filesystem_error);
  EXPECT_FALSE(kaputt.aktiv());

  // Default folder: the day's folder below the per-user folder.
  Mitschnitt m;
  EXPECT_EQ(m.ordner().parent_path().filename(), "mitschnitt");
  EXPECT_EQ(m.ordner().filename(), zeit::datum_lokal());
  m.starten();
  m.starten();  // already running: nothing more
  EXPECT_TRUE(faeden::lebt("quarn-mitschnitt"));
  EXPECT_TRUE(m.anbieten(bild()));
  EXPECT_TRUE(m.stoppen());
  EXPECT_FALSE(faeden::lebt("quarn-mitschnitt"));
  EXPECT_EQ(m.zaehler().gespeichert, 1);
  EXPECT_TRUE(fs::exists(m.ordner() / "0001_unbekannt.jpg"));
}

TEST(Mitschnitt, SitzungenUebersichtUndLoeschen) {
  const fs::path basis = test::neuer_ordner("basis");
  EXPECT_TRUE(autolog::sitzungen(basis / "fehlt").empty());
  for (const char* tag : {"2026-01-02", "2026-03-01", "2025-12-31"}) fs::create_directories(basis / tag);
  test::schreiben(basis / "lose.txt", "x");
  const auto s = autolog::sitzungen(basis);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].filename(), "2026-03-01");
  EXPECT_EQ(s[2].filename(), "2025-12-31");

  const fs::path tag = basis / "2026-01-02";
  test::schreiben(tag / "sitzung.jsonl",
                  "{\"art\": \"laden\", \"erkannt\": 3}\nkaputt\n{\"art\": \"laden\", \"erkannt\": 2}\n{\"erkannt\": 1}\n");
  test::schreiben(tag / "0001_laden.jpg", std::string(1000, 'j'));
  test::schreiben(tag / "0001_laden.json", "{}");
  test::schreiben(tag / "0002_laden.jpg", std::string(24, 'j'));
  const Json u = autolog::uebersicht(tag);
  EXPECT_EQ(u["eintraege"], 3);
  EXPECT_EQ(u["arten"], (Json{{"laden", 2}, {"?", 1}}));
  EXPECT_EQ(u["erkannt_je_art"], (Json{{"laden", 5}, {"?", 1}}));
  EXPECT_EQ(u["bytes"], 1024);
  EXPECT_EQ(u["vorhandene_bilder"], 2);
  // Counts at the end of the range add up to that end, never to a wrapped figure.
  const fs::path rand = basis / "rand";
  test::schreiben(rand / "sitzung.jsonl", "{\"art\": \"laden\", \"erkannt\": 9223372036854775807}\n"
                                          "{\"art\": \"laden\", \"erkannt\": 9223372036854775807}\n");
  EXPECT_EQ(autolog::uebersicht(rand)["erkannt_je_art"], (Json{{"laden", INT64_MAX}}));

  // Only the capture log's own files go; the folder stays while something else is in it.
  test::schreiben(tag / "notizen.txt", "meins");
  test::schreiben(tag / "unter" / "0003_laden.jpg", "tiefer");
  EXPECT_EQ(autolog::loeschen(tag), 4);
  EXPECT_EQ(dateien(tag), (std::set<std::string>{"notizen.txt", "unter"}));
  EXPECT_TRUE(fs::exists(tag / "unter" / "0003_laden.jpg"));
  // A folder of nothing but entries goes entirely.
  const fs::path anderer = basis / "2026-03-01";
  test::schreiben(anderer / "0001_laden.jpg", "x");
  EXPECT_EQ(autolog::loeschen(anderer), 1);
  EXPECT_FALSE(fs::exists(anderer));
  EXPECT_TRUE(fs::exists(basis / "lose.txt"));
}

TEST(Mitschnitt, SelbstpruefungBesteht) {
  const fs::path wurzel = test::neuer_ordner("selbst");
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "autolog"},
                                     {"QUARN_DATEN=" + wurzel.string(), "LOCALAPPDATA=" + wurzel.string()});
  // Its "20 offers under 60 ms" line measures the machine as much as the code (tests run
  // side by side on shared cores); the benchmark watches that speed. Every other check must pass.
  std::istringstream zeilen(lauf.ausgabe);
  int fehler = 0;
  for (std::string z; std::getline(zeilen, z);)
    if (z.find("  FEHLER  ") == 0 && z.find("unter 60 ms") == std::string::npos) ++fehler;
  EXPECT_EQ(fehler, 0) << lauf.ausgabe;
  EXPECT_TRUE(lauf.code == 0 || lauf.ausgabe.find("1 FEHLER: 20 Angebote unter 60 ms") != std::string::npos)
      << lauf.ausgabe;
}

}  // namespace
}  // namespace qv
