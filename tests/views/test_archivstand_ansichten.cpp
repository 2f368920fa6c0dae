// The statistics and builds views over the one shared archive snapshot: a sync while
// both are open reaches both, and a view still holding the old snapshot keeps it whole;
// switching between the main window's views never reads the archive file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/ersatz_steuerung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "support/ansichten_ruhig.hpp"
#include "support/hauptfensterprobe.hpp"
#include "support/hintergrund.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/ansicht_anzeige.hpp"
#include "views/ansichten.hpp"
#include "views/builds/ansicht_builds.hpp"
#include "views/statistics/view_statistik.hpp"
#include "views/uebersicht/uebersicht.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::SynthLauf;
using test::SynthSpielstand;

TEST(Archivstand, SicherungErreichtStatistikUndBuildsDerAlteStandBleibt) {
  test::ansicht_tk_starten();
  if (HasFatalFailure()) return;
  (void)pfade::daten_dir();
  SynthSpielstand spielstand;
  spielstand.lauf(SynthLauf::mit(10, 2, 12, "2026-07-26").item(1, "obj_iceSpear"))
      .lauf(SynthLauf::mit(4, 0, 8, "2026-07-25").item(1, "obj_icyAxe"));
  test::spielstand_ablegen(spielstand);
  ASSERT_EQ(history_archive::sichere(false).neu, 2);

  app_config::Konfiguration konfig(test::neuer_ordner("konfig") / "config.json");
  app::ErsatzSteuerung steuerung;
  app::Dienste dienste;
  dienste.config = &konfig;
  dienste.videzar_steuerung = &steuerung;
  dienste.melde = [](const std::string&, const std::string&) {};
  auto statistik = std::make_unique<view_statistik::Ansicht>(".", dienste);
  // Each view in a window of its own, as the main window shows one at a time.
  tk::rufen({"toplevel", ".builds"});
  tk::rufen({"wm", "geometry", ".builds", "1180x760+0+0"});
  auto builds = std::make_unique<view_builds::BuildsAnsicht>(".builds", dienste);
  tk::rufen({"pack", builds->rahmen(), "-fill", "both", "-expand", 1});
  tk::rufen({"pack", statistik->rahmen(), "-fill", "both", "-expand", 1});
  const auto statistik_geladen = [&] {
    return test::tk_bis([&] { return statistik->daten && !statistik->laedt && statistik->zustand != "laden"; }, 30s);
  };
  statistik->aktualisieren();
  builds->aktivieren();
  ASSERT_TRUE(statistik_geladen());
  ASSERT_TRUE(test::tk_bis([&] { return builds->daten && builds->zustand != "laedt"; }, 30s));
  ASSERT_EQ(statistik->daten->runs.size(), 2u);
  ASSERT_EQ(builds->daten->durchgaenge, 2);

  // What a view still draws from: the old data and, through it, the old snapshot.
  const auto alte_daten = statistik->daten;
  const auto alte_builds = builds->daten;
  const history_archive::Stand alter_stand = history_archive::archivstand();

  spielstand.lauf(SynthLauf::mit(14, 3, 15, "2026-07-28").item(1, "obj_iceSpear").item(2, "obj_icyAxe"));
  test::spielstand_ablegen(spielstand);
  ASSERT_EQ(history_archive::sichere(false).neu, 1);
  statistik->aktualisieren();
  builds->aktualisieren();
  ASSERT_TRUE(test::tk_bis([&] { return statistik->daten != alte_daten; }, 30s));
  ASSERT_TRUE(statistik_geladen());
  ASSERT_TRUE(test::tk_bis([&] { return builds->daten != alte_builds && builds->zustand != "laedt"; }, 30s));

  ASSERT_EQ(statistik->daten->runs.size(), 3u);
  EXPECT_EQ(statistik->daten->runs.front().archiv->datum, "2026-07-28");
  EXPECT_EQ(statistik->daten->archiv.anzahl, 3u);
  EXPECT_EQ(builds->daten->durchgaenge, 3);
  EXPECT_EQ(history_archive::archivstand()->laeufe.front()->datum, "2026-07-28");

  ASSERT_EQ(alter_stand->laeufe.size(), 2u);
  ASSERT_EQ(alte_daten->runs.size(), 2u);
  EXPECT_EQ(alte_daten->runs.front().archiv.get(), alter_stand->laeufe.front().get());
  EXPECT_EQ(alte_daten->runs.front().archiv->datum, "2026-07-26");
  EXPECT_EQ(alte_builds->durchgaenge, 2);

  builds.reset();
  statistik.reset();
  tk::rufen({"destroy", ".builds"});
  sprache::sprache_setzen("de");
  tk::beenden();
}

class Ansichtswechsel : public test::Hauptfensterprobe {
 protected:
  // Outlives the main window, which ends it as it shuts down.
  app::ErsatzSteuerung steuerung;
};

TEST_F(Ansichtswechsel, ZwischenDenFuenfAnsichtenOhneDasArchivZuLesen) {
  const auto archiv = [](int laeufe) {
    json_io::Json runs = json_io::Json::array();
    for (int i = 0; i < laeufe; ++i)
      runs.push_back({{"_id", "r" + std::to_string(i)}, {"datum", "2026-07-2" + std::to_string(i)}, {"ergebnis", "sieg"},
                      {"tag", 10 + i}, {"turm", json_io::Json::array({{{"platz", 1}, {"slug", "elven_bow"}}})}});
    history_archive::speichere_archiv({{"version", 1}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}});
  };
  archiv(2);
  views::ansichten_eintragen();
  anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
      .videzar_steuerung = &steuerung, .spiel_exe = test::eigener_spielname()});
  const auto ruhig = [&] { return test::tk_bis([&] { return test::ansichten_ruhig(*anwendung); }, 60s); };
  // Each view built and loaded once.
  for (const auto& z : app::ANSICHTEN) {
    anwendung->zeige_ansicht(std::string(z.schluessel));
    ASSERT_TRUE(ruhig()) << z.schluessel;
  }
  auto* statistik = dynamic_cast<view_statistik::Ansicht*>(anwendung->ansicht("statistik"));
  ASSERT_NE(statistik, nullptr);
  ASSERT_TRUE(statistik->daten);
  ASSERT_EQ(statistik->daten->runs.size(), 2u);

  const auto gelesen = history_archive::lesevorgaenge();
  for (int runde = 0; runde < 2; ++runde)
    for (const auto& z : app::ANSICHTEN) {
      anwendung->zeige_ansicht(std::string(z.schluessel));
      ASSERT_EQ(anwendung->aktuelle(), z.schluessel);
      ASSERT_TRUE(ruhig()) << z.schluessel;
    }
  // A load on a switch (the statistics view's data grown old) takes the snapshot, not the file.
  statistik->uhr = [] { return std::chrono::steady_clock::now() + 1h; };
  anwendung->zeige_ansicht("uebersicht");
  anwendung->zeige_ansicht("statistik");
  ASSERT_TRUE(test::tk_bis([&] { return !statistik->laedt && statistik->geladen_um > std::chrono::steady_clock::now(); },
                           60s));
  EXPECT_EQ(history_archive::lesevorgaenge(), gelesen);

  // The counter does see a read: the file replaced, the next load reads it.
  archiv(3);
  statistik->aktualisieren();
  ASSERT_TRUE(test::tk_bis([&] { return !statistik->laedt && statistik->daten && statistik->daten->runs.size() == 3; },
                           60s));
  EXPECT_GT(history_archive::lesevorgaenge(), gelesen);
}

// Two wins of one group: the start-up upkeep makes an own build of them while the
// start view, hidden at once for another view before its first layout, fills its
// table and tiles. The hidden view must come to rest (the event loop runs dry) and,
// shown again, settle at the window's width.
TEST_F(Ansichtswechsel, VorDemErstenAuslegenVerborgeneStartansichtKommtZurRuhe) {
  json_io::Json runs = json_io::Json::array();
  for (int i = 0; i < 2; ++i)
    runs.push_back({{"_id", "r" + std::to_string(i)}, {"datum", "2026-07-2" + std::to_string(i)},
                    {"ergebnis", "sieg"}, {"tag", 10 + i},
                    {"turm", json_io::Json::array({{{"platz", 1}, {"slug", "elven_bow"}}})}});
  history_archive::speichere_archiv({{"version", 1}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}});
  views::ansichten_eintragen();
  anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
      .videzar_steuerung = &steuerung, .spiel_exe = test::eigener_spielname()});
  anwendung->zeige_ansicht("builds");
  auto* builds = dynamic_cast<view_builds::BuildsAnsicht*>(anwendung->ansicht("builds"));
  ASSERT_NE(builds, nullptr);
  // tk_bis fails, rather than hangs, when the event loop never runs dry.
  ASSERT_TRUE(test::tk_bis([&] { return test::ansichten_ruhig(*anwendung) && builds->daten && !builds->daten->eigene.empty(); },
                           60s));

  anwendung->zeige_ansicht("uebersicht");
  auto* start = dynamic_cast<uebersicht::Uebersicht*>(anwendung->ansicht("uebersicht"));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(test::tk_bis([&] { return test::ansichten_ruhig(*anwendung); }, 60s));
  ASSERT_TRUE(tk::abarbeiten(std::chrono::steady_clock::now() + 60s));
  // The scrolled content, and the canvas that shows it, around the recent-runs card.
  const std::string inhalt = tk::rufen({"winfo", "parent", start->karte_verlauf().pfad()});
  EXPECT_EQ(tk::rufen({"winfo", "width", inhalt}), tk::rufen({"winfo", "width", tk::rufen({"winfo", "parent", inhalt})}));
}

// A build saved from a run in the statistics view shows in the builds view opened
// before, and the overlay's picker offers it, without a language switch: the store's
// notice reaches both through the main window, and the builds view reads its own
// builds alone (the engine, the item rows and the compendium stay what they were).
TEST_F(Ansichtswechsel, GespeichertesBuildErscheintInDerSchonOffenenBuildsAnsicht) {
  // One win and one defeat: too few wins for the automatic upkeep to make a template of its own.
  json_io::Json runs = json_io::Json::array();
  for (int i = 0; i < 2; ++i)
    runs.push_back({{"_id", "r" + std::to_string(i)}, {"datum", "2026-07-2" + std::to_string(i)},
                    {"ergebnis", i == 0 ? "sieg" : "niederlage"}, {"tag", 10 + i},
                    {"turm", json_io::Json::array({{{"platz", 1}, {"slug", "elven_bow"}}})}});
  history_archive::speichere_archiv({{"version", 1}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}});
  views::ansichten_eintragen();
  anwendung = std::make_unique<app::Anwendung>(app::Anwendung::Optionen{
      .videzar_steuerung = &steuerung, .spiel_exe = test::eigener_spielname()});
  ASSERT_TRUE(test::tk_bis([&] { return test::ansichten_ruhig(*anwendung); }, 60s));
  anwendung->zeige_ansicht("builds");
  auto* builds = dynamic_cast<view_builds::BuildsAnsicht*>(anwendung->ansicht("builds"));
  ASSERT_NE(builds, nullptr);
  const auto ruhig = [&] {
    return test::tk_bis([&] { return builds->daten && builds->erledigt == builds->generation; }, 60s);
  };
  ASSERT_TRUE(ruhig());
  ASSERT_TRUE(builds->daten->eigene.empty());
  ASSERT_FALSE(builds->daten->items.empty());
  const auto vorher = builds->daten;

  anwendung->zeige_ansicht("statistik");
  auto* statistik = dynamic_cast<view_statistik::Ansicht*>(anwendung->ansicht("statistik"));
  ASSERT_NE(statistik, nullptr);
  statistik->segment_gewechselt("durchgaenge");
  ASSERT_TRUE(test::tk_bis([&] { return test::ansichten_ruhig(*anwendung); }, 60s));
  statistik->eigen_aus_durchgang();
  ASSERT_TRUE(statistik->eigen_vorschlag);
  tk::rufen({statistik->eigen_name, "delete", 0, "end"});
  tk::rufen({statistik->eigen_name, "insert", 0, "Bogen bis zum Schluss"});
  statistik->eigen_speichern();
  ASSERT_TRUE(test::tk_bis([&] { return !statistik->eigen_speichert; }, 60s));

  const auto zeigt = [&] {
    for (const auto& b : builds->daten->eigene)
      if (b.name == "Bogen bis zum Schluss") return true;
    return false;
  };
  ASSERT_TRUE(test::tk_bis([&] { return zeigt() && builds->erledigt == builds->generation; }, 60s));
  const auto& neu = builds->daten->eigene.front();
  EXPECT_TRUE(std::ranges::any_of(builds->eintraege, [&](const auto& e) { return e.first == neu.slug; }));
  const std::string kopf = tk::rufen({builds->kopf->beischrift_label(), "cget", "-text"});
  EXPECT_TRUE(kopf.starts_with("1 eigenes Build, ")) << kopf;
  // Only the own builds were read again, into an engine of their own over the same item
  // tables: the data read before keeps rating with the builds it lists.
  EXPECT_NE(builds->daten->berater.get(), vorher->berater.get());
  EXPECT_EQ(builds->daten->berater->builds(), vorher->berater->builds());
  EXPECT_TRUE(vorher->berater->eigene()->empty());
  EXPECT_EQ(builds->daten->berater->eigene()->size(), 1u);
  EXPECT_EQ(builds->daten->items.front(), vorher->items.front());
  EXPECT_EQ(builds->daten->stand, vorher->stand);
  // The running engine read the own builds once, and the picker offers the new build, keeping its choice.
  const auto auffrischung = steuerung.auffrischung("Bogen bis zum Schluss");
  EXPECT_EQ(steuerung.neu_geladen, 1) << auffrischung.detail;
  EXPECT_TRUE(auffrischung.auswahl_bleibt) << auffrischung.detail;
}

}  // namespace
}  // namespace qv
