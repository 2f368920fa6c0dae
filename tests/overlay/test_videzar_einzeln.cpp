// The overlay-only entry: its command line, the round end and the catch-up
// submission, and whole runs of the program on a still picture and a save file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "overlay/videzar_einzeln.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = json_io::Json;

struct Statusanzeige : videzar::Anzeige {
  std::vector<std::pair<std::string, std::string>> status;
  void show_results(std::vector<ergebniszeilen::Ergebniszeile>) override {}
  void show_rovaz(turmstreifen::Turminfo) override {}
  void set_status(std::string text, std::string ton) override { status.emplace_back(text, ton); }
  std::optional<std::string> current_build() const override { return std::nullopt; }
  bool closed() const override { return false; }
};

TEST(VidezarEinzeln, IntervalNurInVernuenftigenGrenzen) {
  for (double gut : {0.05, 0.2, 0.7, 5.0, 60.0}) EXPECT_TRUE(videzar_einzeln::interval_pruefen(gut)) << gut;
  for (double schlecht : {0.0, -1.0, 0.01, 61.0, 1e9, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(videzar_einzeln::interval_pruefen(schlecht)) << schlecht;
}

TEST(VidezarEinzeln, RundenendeVergisstZaehltZurueckUndMeldetErgebnisUndTag) {
  sprache::sprache_setzen("de");
  videzar::Dienste d;
  d.advisor = std::make_shared<scoring::BuildAdvisor>(test::quellbaum() / "data", false);
  d.gedaechtnis = std::make_shared<shop_gedaechtnis::Ladengedaechtnis>(shop_gedaechtnis::NurImSpeicher{});
  d.gedaechtnis->merken({{100, 100}, {300, 100}}, {"chopper", "chopper"}, {3, 4}, {2});
  ASSERT_TRUE(d.gedaechtnis->eintrag());
  videzar::VidezarApp app(d);
  auto anzeige = std::make_shared<Statusanzeige>();
  app.anzeige_setzen(anzeige);
  app.ui_bereit();

  struct Fall {
    const char* ergebnis;
    const char* text;
  };
  for (const Fall& f : {Fall{"sieg", "Durchgang gesichert: Sieg, Tag 12"},
                        Fall{"unbekannt", "Durchgang gesichert: Niederlage, Tag 12"}}) {
    history_archive::beratung_zaehlen(3);
    videzar_einzeln::rundenende(app, Json{{"ergebnis", f.ergebnis}, {"tag", 12}});
    EXPECT_EQ(history_archive::beratung_stand(), 0);
    EXPECT_FALSE(d.gedaechtnis->eintrag());
    ASSERT_FALSE(anzeige->status.empty());
    EXPECT_EQ(anzeige->status.back(), std::make_pair(std::string(f.text), std::string("ok")));
  }
  EXPECT_TRUE(fs::exists(pfade::daten_dir() / "ausfuhr.json"));
  // Without consent nothing was sent and nothing said about it.
  for (const auto& [text, ton] : anzeige->status) EXPECT_EQ(text.find("eingesendet"), std::string::npos);
}

TEST(VidezarEinzeln, NachsendenOhneEinwilligungSendetNichts) {
  videzar::Dienste d;
  d.advisor = std::make_shared<scoring::BuildAdvisor>(test::quellbaum() / "data", false);
  videzar::VidezarApp app(d);
  auto anzeige = std::make_shared<Statusanzeige>();
  app.anzeige_setzen(anzeige);
  std::stop_source halt;
  videzar_einzeln::nachsenden(app, halt.get_token());
  EXPECT_TRUE(anzeige->status.empty());
}

TEST(VidezarEinzeln, UnlesbaresStandbildEndetMitZwei) {
  const auto lauf = test::ausfuehren({test::programm("videzar").string(), "--replay", "/gibt/es/nicht.png"});
  EXPECT_EQ(lauf.code, 2);
  EXPECT_NE(lauf.ausgabe.find("Standbild nicht lesbar: /gibt/es/nicht.png"), std::string::npos) << lauf.ausgabe;
  const auto interval = test::ausfuehren({test::programm("videzar").string(), "--interval", "0"});
  EXPECT_EQ(interval.code, 2);
  EXPECT_NE(interval.ausgabe.find("--interval muss zwischen"), std::string::npos) << interval.ausgabe;
}

// A whole run without a game: the save file gains a run while the overlay runs,
// and the round end says so; every thread ends by itself at --seconds.
TEST(VidezarEinzeln, NeuerDurchgangImSpielstandGibtRundenende) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "keine Anzeige";
  test::SynthSpielstand stand;
  stand.lauf(test::SynthLauf::mit(3, 0, 5, "2026-07-20").item(1, "obj_chopper"));
  test::spielstand_ablegen(stand);

  // The archive appears once the save watch is open and has caught up; only a write
  // after that is a new run to the program. The run is long enough for a busy machine.
  std::thread schreiber([stand]() mutable {
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(history_archive::archivpfad()) && std::chrono::steady_clock::now() < bis)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::SynthSpielstand neu;
    neu.lauf(test::SynthLauf::mit(10, 2, 14, "2026-07-27").item(1, "obj_elvenShield"));
    neu.verlauf.insert(neu.verlauf.end(), stand.verlauf.begin(), stand.verlauf.end());
    test::spielstand_ablegen(neu);
  });
  const auto lauf = test::ausfuehren({test::programm("videzar").string(), "--seconds", "25", "--verbose"});
  schreiber.join();
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Durchgang gesichert: "), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find(", Tag 14"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Quarn Zezez laeuft nicht"), std::string::npos);
  EXPECT_NE(lauf.ausgabe.find("Testlauf von 25 s beendet - schliesse Videzar."), std::string::npos);
  EXPECT_TRUE(fs::exists(pfade::daten_dir() / "ausfuhr.json"));
}

}  // namespace
}  // namespace qv
