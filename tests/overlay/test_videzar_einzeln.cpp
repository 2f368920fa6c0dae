// The overlay-only entry: its command line, the round end and the catch-up
// submission, and whole runs of the program on a still picture and a save file.
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <limits>
#include <sstream>
#include <thread>


#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "overlay/videzar_einzeln.hpp"
#include "platform/bildcodec.hpp"
#include "support/anzeige.hpp"
#include "support/hintergrundlauf.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"
#include "synth/ladenszenen.hpp"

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
  // A run that neither won nor lost is no defeat.
  for (const Fall& f : {Fall{"sieg", "Durchgang gesichert: Sieg, Tag 12"},
                        Fall{"niederlage", "Durchgang gesichert: Niederlage, Tag 12"},
                        Fall{" Victory ", "Durchgang gesichert: Sieg, Tag 12"},
                        Fall{"unbekannt", "Durchgang gesichert: unbekannt, Tag 12"},
                        Fall{"abgebrochen", "Durchgang gesichert: unbekannt, Tag 12"}}) {
    history_archive::beratung_zaehlen(3);
    videzar_einzeln::rundenende(app, history_archive::Archivlauf::aus(Json{{"ergebnis", f.ergebnis}, {"tag", 12}}));
    EXPECT_EQ(history_archive::beratung_stand(), 0);
    EXPECT_FALSE(d.gedaechtnis->eintrag());
    ASSERT_FALSE(anzeige->status.empty());
    EXPECT_EQ(anzeige->status.back(), std::make_pair(std::string(f.text), std::string("ok")));
  }
  // A day no whole number holds is no day: "–", never raw digits or an exponent.
  for (const Json& tag : {Json(1e300), Json(3000000000LL), Json()}) {
    videzar_einzeln::rundenende(app, history_archive::Archivlauf::aus(Json{{"ergebnis", "sieg"}, {"tag", tag}}));
    EXPECT_EQ(anzeige->status.back().first, "Durchgang gesichert: Sieg, Tag \u2013") << tag;
  }
  EXPECT_TRUE(fs::exists(pfade::daten_dir() / "ausfuhr.json"));
  // Without consent nothing was sent and nothing said about it.
  for (const auto& [text, ton] : anzeige->status) EXPECT_EQ(text.find("eingesendet"), std::string::npos);
}

// A warning of the save watch stands in the status line; the ticks' texts
// come back only after WARNUNG_STEHT.
TEST(VidezarEinzeln, WaechterwarnungBleibtStehen) {
  auto innen = std::make_shared<Statusanzeige>();
  auto uhr = std::chrono::steady_clock::time_point{};
  videzar_einzeln::Statushalter halter(innen, [&] { return uhr; });
  halter.set_status("Kein Laden offen", "info");
  videzar_einzeln::waechter_warnen(halter, "Spielstand-Waechter: Archiv nicht geschrieben");
  uhr += videzar_einzeln::WARNUNG_STEHT - std::chrono::seconds(1);
  halter.set_status("Quarn Zezez laeuft nicht", "warn");
  ASSERT_EQ(innen->status.size(), 2u);
  EXPECT_EQ(innen->status.back(), std::make_pair(std::string("Spielstand-Waechter: Archiv nicht geschrieben"),
                                                 std::string("warn")));
  uhr += std::chrono::seconds(1);
  halter.set_status("Kein Laden offen", "info");
  EXPECT_EQ(innen->status.back().first, "Kein Laden offen");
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
  const auto lauf = test::getrennt_ausfuehren({test::programm("videzar").string(), "--replay", "/gibt/es/nicht.png"});
  EXPECT_EQ(lauf.code, 2);
  EXPECT_EQ(lauf.fehler, "videzar: Standbild nicht lesbar: /gibt/es/nicht.png\n");
  EXPECT_EQ(lauf.aus.find("nicht lesbar"), std::string::npos) << lauf.aus;
  // The interval holds to what a cycle can do: faster would spin, slower would look dead.
  for (const char* schlecht : {"0", "0.01", "61", "1e9", "nan", "inf", "-1"}) {
    const auto interval = test::getrennt_ausfuehren({test::programm("videzar").string(), "--interval", schlecht});
    EXPECT_EQ(interval.code, 2) << schlecht;
    EXPECT_TRUE(interval.fehler.starts_with("videzar: --interval braucht eine Zahl von 0,05 bis 60, nicht „"))
        << interval.fehler;
  }
}

// The help keeps the entry's own wording (with real umlauts) under German settings.
TEST(VidezarEinzeln, HilfeSprichtMitDenEigenenZeilen) {
  const auto lauf = test::getrennt_ausfuehren({test::programm("videzar").string(), "--help"});
  EXPECT_EQ(lauf.code, 0) << lauf.fehler;
  for (const char* zeile : {"Quarn Zezez Videzar\n",
                            "Sekunden zwischen zwei Erkennungen (Standard: videzar.taktrate_s aus den Einstellungen, "
                            "sonst 0.7)",
                            "Spielstand-Wächter nicht mitlaufen lassen (Standard: an, sichert den Verlauf ins Archiv)",
                            "entfallen - es gibt keinen Datenabgleich mehr",
                            "eigenen Turm ignorieren, nur gegen das gewählte Build bewerten",
                            "nach so vielen Sekunden selbst beenden (für Testläufe)",
                            "Statuszeilen zusätzlich auf der Konsole ausgeben",
                            "Standbild statt Bildschirmaufnahme auswerten (z. B. shots/game.png) - Testlauf ohne Spiel"})
    EXPECT_NE(lauf.aus.find(zeile), std::string::npos) << zeile << "\n" << lauf.aus;
}

// A whole run without a game: the save file gains a run while the overlay runs,
// and the round end says so; every thread ends by itself at --seconds.
TEST(VidezarEinzeln, NeuerDurchgangImSpielstandGibtRundenende) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "keine Anzeige";
  test::SynthSpielstand stand;
  stand.lauf(test::SynthLauf::mit(3, 0, 5, "2026-07-20").item(1, "obj_chopper"));
  test::spielstand_ablegen(stand);

  // The archive appears once the save watch is open and has caught up; only a write
  // after that is a new run to the program. The run is long enough for a busy machine
  // (at three test jobs per core the program took over 20 s to open the watch).
  std::thread schreiber([stand]() mutable {
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (!fs::exists(history_archive::archivpfad()) && std::chrono::steady_clock::now() < bis)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::SynthSpielstand neu;
    neu.lauf(test::SynthLauf::mit(10, 2, 14, "2026-07-27").item(1, "obj_elvenShield"));
    neu.verlauf.insert(neu.verlauf.end(), stand.verlauf.begin(), stand.verlauf.end());
    test::spielstand_ablegen(neu);
  });
  const auto lauf = test::ausfuehren({test::programm("videzar").string(), "--seconds", "60", "--verbose"});
  schreiber.join();
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Durchgang gesichert: "), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find(", Tag 14"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Quarn Zezez laeuft nicht"), std::string::npos);
  EXPECT_NE(lauf.ausgabe.find("Testlauf von 60 s beendet - schliesse Videzar."), std::string::npos);
  EXPECT_TRUE(fs::exists(pfade::daten_dir() / "ausfuhr.json"));
}

// The overlay-only entry as a user runs it: its own X server, a rendered shop
// as the still picture, the console read as it comes.
class VidezarProzess : public ::testing::Test {
 protected:
  void SetUp() override {
    anzeige_ = std::make_unique<test::EigeneAnzeige>();
    const synth::Renderer renderer{test::quellbaum() / "data" / "sprites"};
    const std::array<std::string, 6> turm = {"spr_wildfire", "", "spr_holySigil", "", "", ""};
    const auto szene = synth::laden_szene(
        1720, 720, {"spr_chopper", "spr_elvenShield", "spr_silverLance", "spr_holySigil", "spr_divineAxe"}, turm);
    bild_ = test::neuer_ordner("bild") / "laden.png";
    ASSERT_TRUE(qv::bildcodec::schreiben(bild_.string(), renderer.zeichnen(szene).bild));
  }
  std::vector<std::string> befehl(std::vector<std::string> zusatz) const {
    zusatz.insert(zusatz.begin(), test::programm("videzar").string());
    return zusatz;
  }
  std::unique_ptr<test::EigeneAnzeige> anzeige_;
  fs::path bild_;
};

std::size_t dateien_mit_endung(const fs::path& ordner, const std::string& endung) {
  std::size_t n = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec))
    if (it->path().extension() == endung) ++n;
  return n;
}

// Ctrl+C ends in order: the console says so, the exit code is 0, every thread
// ended and the capture log wrote out what it had taken.
TEST_F(VidezarProzess, StrgCEndetGeordnet) {
  test::Hintergrundlauf lauf(befehl({"--replay", bild_.string(), "--mitschnitt", "--verbose"}));
  ASSERT_TRUE(lauf.warten_auf("ok   Laden: ")) << lauf.ausgabe();
  lauf.signal(SIGINT);
  const auto ende = lauf.ende();
  EXPECT_EQ(ende.code, 0) << ende.ausgabe;
  EXPECT_NE(ende.ausgabe.find("\nAbgebrochen.\n"), std::string::npos) << ende.ausgabe;
  EXPECT_EQ(ende.ausgabe.find("laufen noch"), std::string::npos) << ende.ausgabe;
  EXPECT_GE(dateien_mit_endung(pfade::mitschnitt_dir(), ".jpg"), 1u) << ende.ausgabe;
}

// In English every line of the verbose log is English: status lines and the tower line.
TEST_F(VidezarProzess, EnglischerLaufLoggtEnglisch) {
  // The settings of this test's own root, not those an earlier test of the process loaded.
  app_config::konfiguration(true);
  ASSERT_TRUE(sprache::in_konfiguration_schreiben("en"));
  ASSERT_TRUE(app_config::konfiguration().speichern(true));
  test::Hintergrundlauf lauf(befehl({"--replay", bild_.string(), "--verbose"}));
  ASSERT_TRUE(lauf.warten_auf("ok   Shop: ")) << lauf.ausgabe();
  lauf.signal(SIGINT);
  const auto ende = lauf.ende();
  EXPECT_EQ(ende.code, 0) << ende.ausgabe;
  EXPECT_NE(ende.ausgabe.find("tow  Re-read first reading ("), std::string::npos) << ende.ausgabe;
  // No JSON report beside the log lines without --bericht.
  EXPECT_EQ(ende.ausgabe.find("takt {"), std::string::npos) << ende.ausgabe;
  std::istringstream zeilen(ende.ausgabe);
  for (std::string zeile; std::getline(zeilen, zeile);) {
    if (zeile.empty() || zeile.front() != '[') continue;
    for (const char* deutsch : {"Nachlese", "erstmalig", "Laden", "Felder", "erkannt", "Turm", "Bewertung"})
      EXPECT_EQ(zeile.find(deutsch), std::string::npos) << zeile;
  }
}

// An archive that the brake protects refuses the round end's sync: the console
// and the status line warn, instead of the run silently not being archived.
TEST_F(VidezarProzess, GebremstesArchivWarntBeimRundenende) {
  test::SynthSpielstand stand;
  stand.lauf(test::SynthLauf::mit(3, 0, 5, "2026-07-20").item(1, "obj_chopper"));
  test::spielstand_ablegen(stand);
  // Larger than the brake allows, and not one run in it.
  test::schreiben(history_archive::archivpfad(),
                  "{\"durchgaenge\": [], \"notiz\": \"" + std::string(2 * history_archive::BREMSE_BYTES, 'x') + "\"}");

  test::Hintergrundlauf lauf(befehl({}));
  ASSERT_TRUE(lauf.warten_auf("Quarn Zezez Videzar")) << lauf.ausgabe();
  ASSERT_TRUE(lauf.warten_auf("Erstabgleich des Archivs scheiterte")) << lauf.ausgabe();
  test::SynthSpielstand neu;
  neu.lauf(test::SynthLauf::mit(10, 2, 14, "2026-07-27").item(1, "obj_elvenShield"));
  neu.verlauf.insert(neu.verlauf.end(), stand.verlauf.begin(), stand.verlauf.end());
  test::spielstand_ablegen(neu);
  EXPECT_TRUE(lauf.warten_auf("warn Spielstand-Waechter: ")) << lauf.ausgabe();
  lauf.signal(SIGINT);
  const auto ende = lauf.ende();
  EXPECT_EQ(ende.code, 0) << ende.ausgabe;
  EXPECT_EQ(ende.ausgabe.find("Durchgang gesichert"), std::string::npos) << ende.ausgabe;
}

}  // namespace
}  // namespace qv
