// The start view hosted in a small window with substitutes for the main
// window's services: the runs card in its four states, the five newest runs
// and their sorting, the start flow (also when its outcome comes while the view
// is hidden), the overlay switch and the row click.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/ersatz_steuerung.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfadumschrift.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "game/spielsteuerung.hpp"
#include "support/anzeige.hpp"
#include "support/archivstand.hpp"
#include "support/hintergrund.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/uebersicht/uebersicht.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Json = json_io::Json;
namespace fs = std::filesystem;

// An overlay control that switches, and records which way the view switched it.
class Schaltsteuerung : public app::ErsatzSteuerung {
 public:
  std::vector<std::string> schaltungen;  // "zeigen" and "verbergen", in order
  bool an = false;
  bool ist_an() const override { return an; }
  std::pair<bool, std::string> einschalten() override { return {an = true, ""}; }
  void ausschalten() override { an = false; }
  void zeigen() override { schaltungen.push_back("zeigen"), an = true; }
  void verbergen() override { schaltungen.push_back("verbergen"), an = false; }
};

Json laeufe(int n) {
  Json runs = Json::array();
  for (int i = 0; i < n; ++i)
    runs.push_back({{"datum", "2026-07-" + std::to_string(27 - i)}, {"ergebnis", i % 3 ? "sieg" : "niederlage"},
                    {"tag", 5 + i}, {"trophaeen", (i * 7) % 11}});
  return runs;
}

class Startansicht : public ::testing::Test {
 protected:
  void SetUp() override {
    anzeige = std::make_unique<test::EigeneAnzeige>();
    sprache::sprache_setzen("de");
    ASSERT_TRUE(tk::starten());
    app_theme::thema_setzen();
    tk::rufen({"wm", "geometry", ".", "972x760"});
  }
  void TearDown() override {
    ansicht.reset();
    tk::beenden();
  }
  void bauen(Json runs, game_control::Spielsteuerung* spiel = nullptr) {
    app::Dienste d;
    d.config = &app_config::konfiguration();
    d.spiel = spiel;
    d.videzar_steuerung = &steuerung;
    d.inhalt = ".";
    d.melde = [this](const std::string& text, const std::string& art) { meldungen.push_back(art + " " + text); };
    d.zeige_ansicht = [this](const std::string& name) { gezeigt.push_back(name); };
    d.durchgang_zeigen = [this](const history_archive::Archivlauf& run) { geoeffnet.push_back(run.satz); };
    ansicht = std::make_unique<uebersicht::Uebersicht>(".", d);
    ansicht->archiv_lesen_setzen([this] { return lesen(); });
    archiv = std::move(runs);
    tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    ansicht->aktivieren();
    warten_auf_daten();
  }
  history_archive::Stand lesen() {
    if (archiv.is_string()) throw history_archive::ArchivGesperrt(archiv.get<std::string>());
    return test::archivstand(archiv);
  }
  void warten_auf_daten() {
    ASSERT_TRUE(test::tk_bis([&] { return !ansicht->laden_laeuft(); }, 30s));
    tk::rufen({"update"});
  }
  bool sichtbar(const std::string& widget) { return !tk::rufen({"winfo", "manager", widget}).empty(); }

  std::unique_ptr<test::EigeneAnzeige> anzeige;
  std::unique_ptr<uebersicht::Uebersicht> ansicht;
  Schaltsteuerung steuerung;
  Json archiv;
  std::vector<std::string> meldungen, gezeigt;
  std::vector<Json> geoeffnet;
};

// The self-check's "wins plus defeats plus other results = runs" on figures of an
// archive with runs of every result, then on figures with one count broken.
TEST(StartansichtSelbsttest, ErgebnisseGehenNurMitStimmigenZahlenAuf) {
  const Json runs = Json::array({Json{{"_id", "a"}, {"datum", "2026-07-20"}, {"ergebnis", "sieg"}},
                                 Json{{"_id", "b"}, {"datum", "2026-07-21"}, {"ergebnis", "niederlage"}},
                                 Json{{"_id", "c"}, {"datum", "2026-07-22"}, {"ergebnis", "unbekannt"}},
                                 Json{{"_id", "d"}, {"datum", "2026-07-23"}}});
  const auto d = uebersicht_daten::daten_sammeln([&] { return test::archivstand(runs); });
  ASSERT_TRUE(d.ok) << d.fehler.value_or("");
  ASSERT_EQ(d.anzahl, 4);
  struct Fall {
    const char* name;
    std::function<void(uebersicht_daten::Uebersichtsdaten&)> brechen;
    bool ok;
  };
  const Fall faelle[] = {
      {"stimmig", [](auto&) {}, true},
      {"ein unbekanntes als Sieg gezählt", [](auto& x) { ++x.siege; }, false},
      {"eine Niederlage nicht gezählt", [](auto& x) { --x.niederlagen; }, false},
      {"eine Zeile anderen Ergebnisses fehlt",
       [](auto& x) {
         std::erase_if(x.durchgaenge, [](const auto& r) { return r.archiv->ergebnis == "unbekannt"; });
       },
       false},
      {"ein Durchgang zu viel", [](auto& x) { ++x.anzahl; }, false},
  };
  for (const auto& f : faelle) {
    auto kopie = d;
    f.brechen(kopie);
    EXPECT_EQ(uebersicht::ergebnisse_gehen_auf(kopie), f.ok) << f.name;
  }
}

TEST_F(Startansicht, SiebenDurchgaengeFuenfZeilenUndSortierung) {
  bauen(laeufe(7));
  ASSERT_EQ(ansicht->koerper(), uebersicht::Uebersicht::Koerper::tabelle);
  auto* tabelle = ansicht->tabelle();
  ASSERT_NE(tabelle, nullptr);
  EXPECT_EQ(tabelle->reihenfolge().size(), 5u);
  bool fussnote = false;
  for (const auto& s : app_theme::texte(ansicht->rahmen()))
    fussnote |= s.text == "Zeigt 5 von 7 gespeicherten Durchgängen, neueste zuerst. Ein Klick öffnet die Einzelheiten.";
  EXPECT_TRUE(fussnote);
  EXPECT_TRUE(sichtbar(ansicht->kachelzeile()));
  EXPECT_EQ(tk::rufen({ansicht->kopf().beischrift_label(), "cget", "-text"}), "7 Durchgänge, 21.07. bis 27.07.");

  // Trophies of the seven: 0 7 3 10 6 2 9. Ascending shows the five fewest, descending the five most.
  auto gezeigte_trophaeen = [&] {
    std::vector<int> aus;
    for (auto i : tabelle->reihenfolge()) aus.push_back(std::stoi(tabelle->zeilen()[i].at(4).text));
    return aus;
  };
  tabelle->sortieren(4);
  EXPECT_EQ(gezeigte_trophaeen(), (std::vector<int>{0, 2, 3, 6, 7}));
  tabelle->sortieren(4);
  EXPECT_EQ(gezeigte_trophaeen(), (std::vector<int>{10, 9, 7, 6, 3}));

  // A row click hands the run itself, as stored, to the main window's detail panel.
  tk::rufen({"event", "generate", tabelle->koerper(), "<ButtonRelease-1>", "-x", 20, "-y", 10});
  ASSERT_EQ(geoeffnet.size(), 1u);
  EXPECT_EQ(geoeffnet[0], laeufe(7)[3]);  // the 10 trophies
}

TEST_F(Startansicht, LeerFehlerUndZurueck) {
  bauen(Json::array());
  EXPECT_EQ(ansicht->koerper(), uebersicht::Uebersicht::Koerper::leer);
  EXPECT_FALSE(sichtbar(ansicht->kachelzeile()));
  EXPECT_FALSE(sichtbar(ansicht->karte_verlauf().nebenaktion_knopf()->pfad()));
  EXPECT_EQ(tk::rufen({ansicht->kopf().beischrift_label(), "cget", "-text"}), "Noch keine Durchgänge gespeichert");

  archiv = "Archiv belegt";
  ansicht->aktualisieren();
  warten_auf_daten();
  EXPECT_EQ(ansicht->koerper(), uebersicht::Uebersicht::Koerper::fehler);
  bool grund = false;
  for (const auto& s : app_theme::texte(ansicht->koerper_pfad()))
    grund |= s.text == "Der Verlauf konnte nicht gelesen werden: Archiv belegt";
  EXPECT_TRUE(grund);

  archiv = laeufe(1);
  ansicht->aktualisieren();
  warten_auf_daten();
  EXPECT_EQ(ansicht->koerper(), uebersicht::Uebersicht::Koerper::tabelle);
  EXPECT_TRUE(sichtbar(ansicht->kachelzeile()));
  EXPECT_EQ(tk::rufen({ansicht->kacheln()[0].wert_label(), "cget", "-text"}), app_theme::text_zu_wenig());
  EXPECT_EQ(tk::rufen({ansicht->kopf().beischrift_label(), "cget", "-text"}), "1 Durchgang, 27.07. bis 27.07.");
}

// A refresh asked while a read runs (runs archived meanwhile, a language switch) is
// not lost: it runs once that read is over, and what shows is what it read.
TEST_F(Startansicht, EineAnfrageWaehrendEinLadenLaeuftFolgtIhmNach) {
  bauen(laeufe(2));
  std::promise<void> weiter;
  const std::shared_future<void> freigabe = weiter.get_future().share();
  std::atomic<int> gelesen{0};
  ansicht->archiv_lesen_setzen([&gelesen, freigabe] {
    if (++gelesen == 1) {
      freigabe.wait();
      return test::archivstand(laeufe(2));
    }
    return test::archivstand(Json::array());
  });
  ansicht->aktualisieren();
  ASSERT_TRUE(ansicht->laden_laeuft());
  const int vorher = ansicht->lauf();
  ansicht->aktualisieren();
  EXPECT_EQ(ansicht->lauf(), vorher);  // one read at a time
  weiter.set_value();
  ASSERT_TRUE(test::tk_bis([&] { return !ansicht->laden_laeuft() && gelesen == 2; }, 30s));
  tk::rufen({"update"});
  EXPECT_EQ(ansicht->koerper(), uebersicht::Uebersicht::Koerper::leer);
}

// An item list that holds no entry is damaged, not missing; and while a self-check works
// on its copy the data dot names the user's file, which its photo keeps, never the copy's.
TEST_F(Startansicht, DatenpunktNenntDieLeereListeDesNutzers) {
  const fs::path nutzer = itemliste::standardpfad();
  test::schreiben(nutzer, "[]");
  const abschirmung::Abschirmung kopie("startansicht-probe");
  ASSERT_FALSE(kopie.fehler()) << *kopie.fehler();
  ASSERT_NE(itemliste::standardpfad(), nutzer);
  bauen(laeufe(1));
  EXPECT_EQ(tk::rufen({ansicht->punkt_daten().text_label(), "cget", "-text"}),
            "Gegenstandsdaten beschädigt: " + nutzer.string() + " (keine Einträge)");
}

TEST_F(Startansicht, HoechstensEinLadenZugleichUndAktivierenLoestHaengendeMarken) {
  bauen(laeufe(2));
  const int vorher = ansicht->lauf();
  ansicht->laeufe_erzwingen();
  ansicht->aktualisieren();
  EXPECT_EQ(ansicht->lauf(), vorher);
  // A deactivation and activation clears the marks: a new request goes out.
  ansicht->deaktivieren();
  EXPECT_FALSE(ansicht->takt_laeuft());
  EXPECT_EQ(ansicht->abmelder(), 0u);
  ansicht->aktivieren();
  EXPECT_EQ(ansicht->lauf(), vorher + 1);
  EXPECT_TRUE(ansicht->takt_laeuft());
}

TEST_F(Startansicht, EinBesuchMitDemselbenStandZeichnetNichtsNeu) {
  bauen(laeufe(3));
  const auto stand = test::archivstand(laeufe(3));
  ansicht->archiv_lesen_setzen([&] { return stand; });
  ansicht->aktualisieren();
  warten_auf_daten();
  const std::string tabelle = ansicht->koerper_pfad();
  // Another visit with the same snapshot keeps the table drawn.
  ansicht->deaktivieren();
  ansicht->aktivieren();
  warten_auf_daten();
  EXPECT_EQ(ansicht->koerper_pfad(), tabelle);
  EXPECT_EQ(tk::rufen({ansicht->kopf().beischrift_label(), "cget", "-text"}), "3 Durchgänge, 25.07. bis 27.07.");
  // Another language or a new snapshot (a sync) sums it up and draws it anew.
  sprache::sprache_setzen("en");
  ansicht->texte_erneuern();
  warten_auf_daten();
  EXPECT_NE(ansicht->koerper_pfad(), tabelle);
  EXPECT_EQ(tk::rufen({ansicht->kopf().beischrift_label(), "cget", "-text"}), "3 runs, Jul 25 to Jul 27");
  const std::string englisch = ansicht->koerper_pfad();
  ansicht->archiv_lesen_setzen([&] { return test::archivstand(laeufe(4)); });
  ansicht->aktualisieren();
  warten_auf_daten();
  EXPECT_NE(ansicht->koerper_pfad(), englisch);
  EXPECT_EQ(tk::rufen({ansicht->kopf().beischrift_label(), "cget", "-text"}), "4 runs, Jul 24 to Jul 27");
}

TEST_F(Startansicht, StartergebnisImVerborgenenGibtDenKnopfFrei) {
  // A game control whose start is refused at once (no Steam here).
  game_control::Spielsteuerung spiel(spielfakten::STEAM_APPID, test::eigener_spielname());
  bauen(laeufe(2), &spiel);
  auto knopf = *ansicht->kopf().aktion();
  knopf.ausloesen();
  knopf.ausloesen();  // twice: one start
  EXPECT_TRUE(ansicht->startet_gerade());
  EXPECT_TRUE(ansicht->kopf().aktion()->gesperrt());
  ansicht->deaktivieren();  // another view is shown before the outcome arrives
  ASSERT_TRUE(test::tk_bis([&] { return !ansicht->startet_gerade(); }, 30s));
  EXPECT_FALSE(ansicht->kopf().aktion()->gesperrt());
  EXPECT_EQ(ansicht->kopf().aktion()->text(), "Spiel starten");
  EXPECT_TRUE(sichtbar(ansicht->kopf().aktion()->pfad()));
  EXPECT_FALSE(tk::rufen({ansicht->fehlerzeile(), "cget", "-text"}).empty());
  ASSERT_EQ(meldungen.size(), 2u);
  EXPECT_EQ(meldungen[0], "info Quarn Zezez wird über Steam gestartet …");
  EXPECT_EQ(meldungen[1], "fehler Quarn Zezez wurde nicht gestartet.");
}

// The data dot shows the item list as it is at each visit, however the file changed in
// between: replaced, rewritten in place with as many bytes (its time set back too), emptied,
// removed, brought back.
TEST_F(Startansicht, DatenpunktFolgtDerItemlisteBeiJedemBesuch) {
  const fs::path datei = itemliste::standardpfad();
  const std::string zwei = R"([{"slug": "a"}, {"slug": "b"}])";
  struct Fall {
    const char* was;
    std::function<void()> aendern;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {"zwei Einträge", [&] { test::schreiben(datei, zwei); },
       sprache::t("uebersicht.daten_aus_spiel", {{"anzahl", "2"}})},
      // In place, as many bytes, its modification time set back: only the inode's change
      // time tells.
      {"gleich lang an Ort und Stelle, Zeit zurückgestellt",
       [&] {
         const auto zeit = fs::last_write_time(datei);
         std::string eins = R"([{"slug": "a"}])";
         eins.resize(zwei.size(), ' ');
         std::ofstream(datei, std::ios::binary | std::ios::trunc) << eins;
         fs::last_write_time(datei, zeit);
       },
       sprache::t("uebersicht.daten_aus_spiel", {{"anzahl", "1"}})},
      {"gleich lang, aber kaputt", [&] { test::schreiben(datei, std::string(zwei.size() - 1, ' ') + "{"); },
       sprache::t("uebersicht.daten_beschaedigt",
                  {{"datei", pfadumschrift::fuer_nutzer(datei.string())},
                   {"grund", sprache::t("uebersicht.grund_kein_json", {{"zeile", 1}})}})},
      {"leer", [&] { test::schreiben(datei, "[]"); },
       sprache::t("uebersicht.daten_beschaedigt",
                  {{"datei", pfadumschrift::fuer_nutzer(datei.string())}, {"grund", sprache::t("uebersicht.grund_leer")}})},
      {"entfernt", [&] { fs::remove(datei); }, sprache::t("uebersicht.daten_fehlen")},
      {"drei Einträge", [&] { test::schreiben(datei, R"([{"slug": "a"}, {"slug": "b"}, {"slug": "c"}])"); },
       sprache::t("uebersicht.daten_aus_spiel", {{"anzahl", "3"}})},
  };
  bauen(laeufe(1));
  for (const auto& f : faelle) {
    ansicht->deaktivieren();
    f.aendern();
    ansicht->aktivieren();
    EXPECT_EQ(tk::rufen({ansicht->punkt_daten().text_label(), "cget", "-text"}), f.erwartet) << f.was;
  }
}

TEST_F(Startansicht, VidezarSchalterSchreibtUndSchaltet) {
  app_config::konfiguration().set("videzar.aktiv", false);
  bauen(laeufe(2));
  EXPECT_FALSE(ansicht->schalter().an());
  ansicht->schalter().umschalten();
  EXPECT_EQ(app_config::konfiguration().get("videzar.aktiv"), true);
  ansicht->schalter().umschalten();
  EXPECT_EQ(app_config::konfiguration().get("videzar.aktiv"), false);
  EXPECT_EQ(steuerung.schaltungen, (std::vector<std::string>{"zeigen", "verbergen"}));
  EXPECT_EQ(meldungen, (std::vector<std::string>{"gut Videzar eingeschaltet.", "info Videzar ausgeschaltet."}));

  // Changed elsewhere (the hotkey) while shown: the switch follows without calling back.
  app_config::konfiguration().set("videzar.aktiv", true);
  ASSERT_TRUE(test::tk_bis([&] { return ansicht->schalter().an(); }));
  EXPECT_EQ(steuerung.schaltungen.size(), 2u);

  auto knopf = *ansicht->karte_zustand().nebenaktion_knopf();
  knopf.ausloesen();
  EXPECT_EQ(gezeigt, (std::vector<std::string>{"einstellungen"}));
}

}  // namespace
}  // namespace qv
