// The statistics view on a private X server, over a synthetic archive in the
// test's own data folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "support/anzeige.hpp"
#include "views/ansicht_anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "synth/archiv.hpp"
#include "tk/tk.hpp"
#include "views/statistics/view_statistik.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace vs = view_statistik;
using Json = json_io::Json;
using tk::rufen;

Json lauf(const std::string& id, const std::string& ergebnis, const std::vector<std::string>& slugs, int tag = 8,
          const std::string& datum = "2026-07-10") {
  Json turm = Json::array();
  for (std::size_t i = 0; i < slugs.size(); ++i) turm.push_back(Json{{"platz", i + 1}, {"slug", slugs[i]}});
  return Json{{"_id", id},       {"datum", datum},   {"_gesichert", datum + "T10:00:00"},
              {"ergebnis", ergebnis}, {"tag", tag}, {"trophaeen", 100},
              {"leben", 2},      {"stufe", 5},       {"max_lp", 40},
              {"turm", turm},    {"platz_verbesserungen", Json::object()},
              {"begegnungen", Json::array()}};
}

void archiv(const Json& runs) {
  history_archive::speichere_archiv(Json{{"version", 1}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}});
}

const std::vector<std::string> ELFEN{"elven_shield", "elven_blade", "elven_bow"};
const std::vector<std::string> HEILIG{"holy_sigil", "divine_axe", "blessed_bomb"};

class StatistikAnsicht : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ansicht_tk_starten();
    if (HasFatalFailure()) return;
    dienste.melde = [this](const std::string& text, const std::string& art) { meldungen.push_back({text, art}); };
    (void)pfade::daten_dir();  // seeds the shipped item list and compendium
  }
  void TearDown() override {
    ansicht.reset();
    sprache::sprache_setzen("de");
    tk::beenden();
  }
  vs::Ansicht& bauen() {
    ansicht = std::make_unique<vs::Ansicht>(".", dienste);
    rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    return *ansicht;
  }
  bool geladen() {
    return test::tk_bis([&] { return !ansicht->laedt && ansicht->zustand != "laden"; }, std::chrono::seconds(30));
  }
  std::string texte_unter(const std::string& w) {
    std::string alles;
    for (const auto& s : app_theme::texte(w)) alles += s.text + "\n";
    return alles;
  }
  bool gemeldet(const std::string& text) {
    return std::ranges::any_of(meldungen, [&](const auto& m) { return m.first == text; });
  }

  app::Dienste dienste;
  std::vector<std::pair<std::string, std::string>> meldungen;
  std::unique_ptr<vs::Ansicht> ansicht;
};

TEST_F(StatistikAnsicht, NurDieNeuesteLadungWirdGezeichnet) {
  archiv(Json::array({lauf("a", "sieg", ELFEN, 8, "2020-01-01")}));
  auto& v = bauen();
  v.aktualisieren();
  v.zeitraum = "7";
  v.aktualisieren();
  EXPECT_TRUE(v.laedt);
  ASSERT_TRUE(geladen());
  EXPECT_EQ(v.marke, 2u);
  EXPECT_EQ(v.daten->zeitraum, "7");
  // The one old run lies outside the period: the empty-period panel and subtitle.
  EXPECT_EQ(rufen({v.kopf->beischrift_label(), "cget", "-text"}).rfind("0 von 1 Durchgang im gewählten Zeitraum, ", 0),
            0u);
  EXPECT_NE(texte_unter(v.inhalt).find("Das Archiv enthält 1 Durchgang – er ist älter als der gewählte Zeitraum."),
            std::string::npos);

  // Activation: fresh data is kept, stale data (older than 20 s) is read again.
  v.aktivieren();
  EXPECT_FALSE(v.laedt);
  const auto jetzt = v.uhr();
  v.uhr = [jetzt] { return jetzt + std::chrono::seconds(25); };
  v.aktivieren();
  EXPECT_TRUE(v.laedt);
  ASSERT_TRUE(geladen());
}

TEST_F(StatistikAnsicht, FehlendeDateiInBeidenSprachen) {
  archiv(Json::array({lauf("a", "sieg", ELFEN)}));
  const test::DateiZurueck zurueck(pfade::daten_dir() / "items.json");
  fs::remove(pfade::daten_dir() / "items.json");
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  EXPECT_EQ(v.zustand, "fehler");
  EXPECT_EQ(v.fehlergrund, "Eine benötigte Datei fehlt: data/items.json");
  EXPECT_NE(texte_unter(v.inhalt).find("Erneut versuchen"), std::string::npos);
  sprache::sprache_setzen("en");
  EXPECT_EQ(v.fehlergrund, "A required file is missing: data/items.json");
  EXPECT_NE(texte_unter(v.inhalt).find("A required file is missing: data/items.json"), std::string::npos);
}

TEST_F(StatistikAnsicht, HoehepunkteUndGruppen) {
  // Group Elfen: 4 runs (1 win, 2 defeats, 1 unknown); group Heilig: 2 wins.
  archiv(Json::array({lauf("a1", "sieg", ELFEN, 9), lauf("a2", "niederlage", ELFEN, 14, "2026-07-11"),
                      lauf("a3", "niederlage", ELFEN, 14, "2026-07-09"), lauf("a4", "unbekannt", ELFEN),
                      lauf("b1", "sieg", HEILIG), lauf("b2", "sieg", HEILIG)}));
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  ASSERT_EQ(v.zustand, "inhalt");
  const std::string hp = texte_unter(v.hoehepunkte->pfad());
  EXPECT_NE(hp.find("Meistgespielt\nElfen\n"), std::string::npos) << hp;
  EXPECT_NE(hp.find("Erfolgreichstes Build\nElfen\n1 von 3 gewonnen\n"), std::string::npos) << hp;
  // The furthest day: 14, the newer of the two (a defeat on 11.07.).
  EXPECT_NE(hp.find("Weitester Tag\n14\n\u2718 Niederlage, 11.07.\n"), std::string::npos) << hp;

  // A group with two wins points to the runs segment.
  for (std::size_t i = 0; i < v.daten->gruppen.size(); ++i)
    if (v.daten->gruppen[i].name == "Heilig") v.gruppe_angeklickt(i);
  ASSERT_FALSE(meldungen.empty());
  EXPECT_TRUE(meldungen.back().first.ends_with(" Unter „Durchgänge“ lässt sich daraus ein eigenes Build machen."));

  // The chart field changes without a load.
  const auto marke = v.marke;
  v.diagrammfeld_gewechselt("max_lp");
  EXPECT_EQ(v.marke, marke);
  EXPECT_FALSE(v.laedt);
}

// Days no whole number holds (or no game reaches) count as missing everywhere in the
// view: the furthest day, the tables and the chart show nothing out of range, and the
// chart draws no run without a value (nor one below 0, where its axis does not reach)
// as a point at 0.
TEST_F(StatistikAnsicht, ZahlenAusserhalbJedesBereichs) {
  Json runs = Json::array({lauf("a", "sieg", ELFEN, 14)});
  int n = 0;
  for (const Json& tag : {Json(1e300), Json(-1e300), Json(3e9), Json(-3e9), Json(9007199254740992.0),
                          Json(9223372036854775807LL)}) {
    ++n;
    Json r = lauf("x" + std::to_string(n), "niederlage", n % 2 ? ELFEN : HEILIG, 1, "2026-07-0" + std::to_string(n));
    r["tag"] = tag;
    r["max_lp"] = tag;
    runs.push_back(r);
  }
  Json ohne_tag = lauf("ohne", "niederlage", ELFEN, 1, "2026-07-08");
  ohne_tag.erase("tag");
  runs.push_back(ohne_tag);
  runs.push_back(lauf("minus", "niederlage", HEILIG, -3, "2026-07-09"));
  archiv(runs);
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  ASSERT_EQ(v.zustand, "inhalt");
  const std::string hp = texte_unter(v.hoehepunkte->pfad());
  EXPECT_NE(hp.find("Weitester Tag\n14\n"), std::string::npos) << hp;
  const std::regex lang(R"((\d{1,3}[^\d\n]{1,4}){3}\d{3})");  // four groups of digits: a billion or more
  // The day: only the run of day 14. Life points: that run's, the one without a day and the one of day -3.
  for (const auto& [feld, erwartet] :
       {std::pair{std::string("tag"), std::size_t{1}}, {std::string("max_lp"), std::size_t{3}}}) {
    v.diagrammfeld_gewechselt(feld);
    rufen({"update"});
    EXPECT_EQ(v.diagramm->punkte_gezeigt(), erwartet) << feld;
    std::string alles = texte_unter(v.inhalt);
    const std::string& c = v.diagramm->leinwand();  // the chart's tick labels are canvas texts
    for (const auto& id : tk::als_liste(rufen({c, "find", "all"})))
      if (rufen({c, "type", id}) == "text") alles += rufen({c, "itemcget", id, "-text"}) + "\n";
    EXPECT_FALSE(std::regex_search(alles, lang)) << feld << "\n" << alles;
  }
  v.segment_gewechselt("durchgaenge");
  ASSERT_TRUE(geladen());
  EXPECT_FALSE(std::regex_search(texte_unter(v.inhalt), lang)) << texte_unter(v.inhalt);

  // Runs, but none with a day: the chart says so, and the furthest day is "–", never 0.
  runs.erase(runs.size() - 1);
  runs.erase(0);
  archiv(runs);
  v.segment_gewechselt("zahlen");
  v.diagrammfeld_gewechselt("tag");
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  const auto leinwandtexte = [&] {
    std::string texte;
    const std::string& c = v.diagramm->leinwand();
    for (const auto& id : tk::als_liste(rufen({c, "find", "all"})))
      if (rufen({c, "type", id}) == "text") texte += rufen({c, "itemcget", id, "-text"}) + "\n";
    return texte;
  };
  ASSERT_TRUE(test::tk_bis([&] { return !leinwandtexte().empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(v.diagramm->punkte_gezeigt(), 0u);
  EXPECT_EQ(leinwandtexte(), "Kein Durchgang im Zeitraum hat hier einen Wert.\n");
  EXPECT_NE(texte_unter(v.hoehepunkte->pfad()).find("Weitester Tag\n\u2013\n"), std::string::npos)
      << texte_unter(v.hoehepunkte->pfad());
}

TEST_F(StatistikAnsicht, EinzelkarteUndFussnote) {
  Json run = lauf("a", "sieg", {"elven_shield", "elven_blade", "elven_bow", "elven_staff", "elven_orb", "elven_spear"});
  run["platz_verbesserungen"] = Json{{"slot1", "obj_slotBurn"}, {"slot3", "obj_slotRaetsel"}};
  run["begegnungen"] = Json::array({"alchemist1", "none", "none"});
  Json anderer = lauf("b", "niederlage", ELFEN, 3, "2026-07-01");
  archiv(Json::array({run, anderer}));
  auto& v = bauen();
  v.segment_gewechselt("durchgaenge");
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  const std::string fuss = rufen({v.einzel_fussnote->pfad(), "cget", "-text"});
  EXPECT_NE(fuss.find("Ohne Verbesserung: Plätze 2, 4, 5, 6."), std::string::npos) << fuss;
  EXPECT_NE(fuss.find("2 Begegnungen stehen im Spielstand als „none“ – ausgelassen, nicht fehlend."),
            std::string::npos);
  EXPECT_NE(fuss.find("Nicht deutbar: obj_slotRaetsel."), std::string::npos);
  EXPECT_EQ(v.reihe_turm->spalten(), 6);
  EXPECT_EQ(v.reihe_begegnungen->spalten(), 3);
  EXPECT_EQ(rufen({v.reihe_turm->name_label(0), "cget", "-text"}), "Elfenschild");

  // The other run is kept selected over a reload; in English the tile names follow.
  v.durchgang_angeklickt(1);
  EXPECT_EQ(v.gewaehlter_durchgang, "b");
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  EXPECT_EQ(v.gewaehlter_durchgang, "b");
  sprache::sprache_setzen("en");
  EXPECT_EQ(rufen({v.reihe_turm->name_label(0), "cget", "-text"}), "Elven Shield");

  // Without the run detail panel the side link reports the run in the footer.
  v.flyout_oeffnen();
  EXPECT_EQ(meldungen.back().second, "info");
  EXPECT_NE(meldungen.back().first.find("Defeat on day 3, 100 trophies."), std::string::npos);
}

// An object the item list does not know stands in its tile as the save file names it,
// dimmed, and breaks where its parts meet but never with an inserted hyphen, in both
// languages and in the least window: a raw object name without a slug, and a stored
// slug without a name (never "leer": the slot is not empty).
TEST_F(StatistikAnsicht, UnbekanntesObjektImTurmOhneEingefuegtenStrich) {
  const std::string kennung = "obj_ReliquaryOfTheEastAndWestAndTheSeasBetweenThem";
  ASSERT_EQ(kennung.size(), 50u);
  const std::string slug = "reliquary_of_the_east_and_west";
  Json run = lauf("a", "sieg", {"elven_shield", "elven_blade", "elven_bow", "elven_staff"});
  run["turm"].push_back(Json{{"platz", 5}, {"slug", slug}});
  run["turm"].push_back(Json{{"platz", 6}, {"objekt", kennung}, {"name", kennung}, {"slug", nullptr}});
  archiv(Json::array({run}));
  rufen({"wm", "geometry", ".", "772x640"});  // 980 less the sidebar
  auto& v = bauen();
  v.segment_gewechselt("durchgaenge");
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  for (const char* code : {"de", "en"}) {
    sprache::sprache_setzen(code);
    v.texte_erneuern();
    ASSERT_TRUE(geladen());
    rufen({"update"});
    ASSERT_EQ(v.reihe_turm->spalten(), 6) << code;
    for (const auto& [kachel, gezeigt] : {std::pair{4, slug}, std::pair{5, kennung}}) {
      const std::string name = v.reihe_turm->name_label(kachel);
      std::string text = rufen({name, "cget", "-text"});
      if (gezeigt == kennung) {
        EXPECT_NE(text.find('\n'), std::string::npos) << code << " " << text;  // it does break
      }
      std::erase(text, '\n');
      EXPECT_EQ(text, gezeigt) << code;
      EXPECT_EQ(rufen({name, "cget", "-foreground"}), app_theme::farbe("tinte_matt")) << code;
    }
    EXPECT_TRUE(app_theme::bildschirmfoto(".", pfade::app_bilder_dir() / ("turm_unbekannt_" + std::string(code) + ".png")));
  }
}

// The head line speaks of the whole archive in every period: its count, its first and
// last day, and the account rating and rank of whichever runs carry them.
TEST_F(StatistikAnsicht, KopfzeileUeberDasGanzeArchiv) {
  Json a = lauf("a", "sieg", ELFEN, 8, "2020-03-05"), b = lauf("b", "sieg", ELFEN, 8, "2020-02-01"),
       c = lauf("c", "niederlage", ELFEN, 8, "2020-01-01");
  b["_wertung"] = 1234;
  c["_wertung"] = 99;
  c["_rang"] = 7;
  archiv(Json::array({a, b, c}));
  auto& v = bauen();
  for (const auto& [zeitraum, anfang] : std::vector<std::pair<std::string, std::string>>{
           {"alle", "3 Durchgänge, 01.01. bis 05.03."}, {"7", "0 von 3 Durchgängen im gewählten Zeitraum, 01.01. bis 05.03."}}) {
    v.zeitraum = zeitraum;
    v.aktualisieren();
    ASSERT_TRUE(geladen());
    const std::string kopf = rufen({v.kopf->beischrift_label(), "cget", "-text"});
    EXPECT_EQ(kopf.rfind(anfang, 0), 0u) << kopf;
    EXPECT_NE(kopf.find("Kontowertung 1"), std::string::npos) << kopf;
    EXPECT_TRUE(kopf.ends_with("234, Rang 7")) << kopf;
  }
}

// The range runs from the earliest to the latest date whatever the runs' order in the
// archive: written by another tool, with a date in the older store's form (which the
// archive's order by date text puts first), or with an undated run at the end. Over
// the period's runs and, when the period holds none, over the whole archive.
TEST_F(StatistikAnsicht, KopfzeilenspanneNachDatumNichtNachPlatz) {
  struct Fall {
    const char* was;
    std::vector<std::string> daten;  // in archive order
    const char* spanne;
  };
  const Fall faelle[] = {
      {"nicht nach Datum geordnet", {"2020-07-20", "2020-07-25", "2020-07-22"}, "20.07. bis 25.07."},
      {"ältere Schreibweise steht nach Text vorn", {"5.7.2020", "2020-07-21"}, "05.07. bis 21.07."},
      {"ein Lauf ohne Datum steht hinten", {"2020-07-25", "2020-07-20", ""}, "20.07. bis 25.07."},
  };
  auto& v = bauen();
  const auto kopf = [&](const std::string& zeitraum) {
    v.zeitraum = zeitraum;
    v.aktualisieren();
    return geladen() ? rufen({v.kopf->beischrift_label(), "cget", "-text"}) : "nicht geladen";
  };
  for (const auto& f : faelle) {
    Json runs = Json::array();
    for (std::size_t i = 0; i < f.daten.size(); ++i) {
      Json run = lauf(std::to_string(i), "sieg", ELFEN, 8, f.daten[i]);
      if (f.daten[i].empty()) run.erase("datum");
      runs.push_back(run);
    }
    archiv(runs);
    EXPECT_EQ(kopf("alle"), std::to_string(f.daten.size()) + " Durchgänge, " + f.spanne) << f.was;
  }
  // All three runs lie before the last 7 days: the range is the whole archive's.
  archiv(Json::array({lauf("a", "sieg", ELFEN, 8, "2020-07-20"), lauf("b", "sieg", ELFEN, 8, "2020-07-25"),
                      lauf("c", "sieg", ELFEN, 8, "2020-07-22")}));
  EXPECT_EQ(kopf("7"), "0 von 3 Durchgängen im gewählten Zeitraum, 20.07. bis 25.07.");
}

TEST_F(StatistikAnsicht, BestenlisteUeberzaehligUndAusgeglichen) {
  archiv(Json::array({lauf("a", "sieg", ELFEN), lauf("b", "niederlage", ELFEN)}));
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  auto d = std::make_shared<vs::Auswertungsdaten>(*v.daten);
  d->bilanz.clear();
  for (int i = 0; i < 20; ++i) {
    vs::BilanzEintrag e;
    e.bilanz.slug = "item" + std::to_string(i);
    e.bilanz.name = e.bilanz.slug;
    e.bilanz.vorkommen = 2 + i % 3;
    e.delta = i < 10 ? 1 + i % 4 : (i < 19 ? -(1 + i % 3) : 0);
    d->bilanz.push_back(e);
  }
  v.daten = d;
  EXPECT_EQ(v.bestenliste(true).size(), 8u);
  EXPECT_EQ(v.bestenliste(false).size(), 8u);
  const std::string notiz = v.gegenstaende_notiz();
  EXPECT_NE(notiz.find("Je Spalte stehen die 8 deutlichsten Gegenstände; 3 weitere sind im ausführlichen Bericht."),
            std::string::npos)
      << notiz;
  EXPECT_NE(notiz.find("1 weiterer Gegenstand steht ausgeglichen"), std::string::npos);
  // Most positive first; among equal deltas the more frequent.
  const auto plus = v.bestenliste(true);
  EXPECT_EQ(plus.front().delta, 4);
  for (std::size_t i = 1; i < plus.size(); ++i)
    EXPECT_TRUE(plus[i - 1].delta > plus[i].delta ||
                (plus[i - 1].delta == plus[i].delta && plus[i - 1].vorkommen >= plus[i].vorkommen));
}

// Where a column cuts a tie at 8 rows, German and English keep the same items; the rows
// then read in the order of the names shown. Ten items tie here, and their German
// names sort the other way round from their English ones, so a cut by the shown name
// would keep other items in each language.
TEST_F(StatistikAnsicht, GleichstandBehaeltInBeidenSprachenDieselbenGegenstaendeInDerselbenFolge) {
  archiv(Json::array({lauf("a", "sieg", ELFEN), lauf("b", "niederlage", ELFEN)}));
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  std::vector<itemliste::ItemDatensatz> items;
  auto d = std::make_shared<vs::Auswertungsdaten>(*v.daten);
  d->bilanz.clear();
  for (int i = 0; i < 10; ++i) {
    itemliste::ItemDatensatz item;
    item.slug = "gleich_" + std::to_string(i);
    item.name = std::string("English ") + static_cast<char>('A' + i);
    item.name_de = std::string("Deutsch ") + static_cast<char>('J' - i);
    items.push_back(item);
    vs::BilanzEintrag e;
    e.bilanz.slug = item.slug;
    e.bilanz.name = item.name_de;
    e.bilanz.vorkommen = 3;
    e.delta = 2;
    d->bilanz.push_back(e);
  }
  d->identitaet = std::make_shared<const build_identity::BuildIdentity>(
      std::make_shared<const itemliste::Itemliste>(std::move(items)), std::nullopt);
  v.daten = d;
  const auto gezeigt = [&](const char* code) {
    sprache::sprache_setzen(code);
    std::vector<std::string> slugs;
    for (const auto& z : v.bestenliste(true)) slugs.push_back(z.slug);
    return slugs;
  };
  // The same items in the same order, whichever language names them.
  const auto de = gezeigt("de");
  const auto en = gezeigt("en");
  ASSERT_EQ(de.size(), 8u);
  EXPECT_EQ(de, en);
}

// A run ends while the user types the name of a new own build from the chosen run: the
// view redraws, and the panel stays open for the same run with the name as typed, the
// cursor where it stood and the keyboard in the field.
TEST_F(StatistikAnsicht, NeuzeichnenLaesstDenGetipptenNamenStehen) {
  archiv(Json::array({lauf("a", "sieg", ELFEN), lauf("b", "sieg", HEILIG, 6)}));
  auto& v = bauen();
  v.segment_gewechselt("durchgaenge");
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  v.durchgang_angeklickt(1);
  const auto gewaehlt = v.gewaehlter_durchgang;
  v.eigen_aus_durchgang();
  ASSERT_TRUE(v.eigen_vorschlag);
  rufen({v.eigen_name, "delete", 0, "end"});
  rufen({v.eigen_name, "insert", 0, "Mein Heiligtu"});
  rufen({v.eigen_name, "icursor", 3});
  rufen({"focus", "-force", v.eigen_name});
  rufen({"update"});
  archiv(Json::array({lauf("a", "sieg", ELFEN), lauf("b", "sieg", HEILIG, 6), lauf("c", "niederlage", ELFEN, 4)}));
  v.aktualisieren();  // what the main window does at every round end
  ASSERT_TRUE(geladen());
  rufen({"update"});
  EXPECT_EQ(v.gewaehlter_durchgang, gewaehlt);
  EXPECT_EQ(rufen({"winfo", "manager", v.eigen_panel}), "pack");
  EXPECT_TRUE(v.eigen_vorschlag);
  EXPECT_EQ(rufen({v.eigen_name, "get"}), "Mein Heiligtu");
  EXPECT_EQ(rufen({v.eigen_name, "index", "insert"}), "3");
  EXPECT_EQ(rufen({"focus"}), v.eigen_name);
  // Another run chosen closes it, as before.
  v.durchgang_angeklickt(0);
  EXPECT_EQ(rufen({"winfo", "manager", v.eigen_panel}), "");
}

TEST_F(StatistikAnsicht, EigenesBuildSpeichern) {
  archiv(Json::array({lauf("a", "sieg", ELFEN), lauf("b", "sieg", ELFEN, 6)}));
  auto& v = bauen();
  // What the main window answers: the store's notices of the save, in the writer's thread.
  std::atomic<int> bekannt = 0;
  const auto abmelden = eigene_builds::beim_aendern([&](const fs::path&) { ++bekannt; });
  v.segment_gewechselt("durchgaenge");
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  EXPECT_EQ(rufen({"winfo", "manager", v.eigen_knopf_gruppe->pfad()}), "pack");
  EXPECT_EQ(v.eigen_knopf_gruppe->text(), "Aus diesen 2 Siegen ein Build machen");
  EXPECT_EQ(rufen({"winfo", "manager", v.eigen_knopf_flau->pfad()}), "");
  const fs::path datei = eigene_builds::pfad();

  // An empty name is refused and nothing is written.
  v.eigen_aus_durchgang();
  ASSERT_TRUE(v.eigen_vorschlag);
  rufen({v.eigen_name, "delete", 0, "end"});
  rufen({v.eigen_name, "insert", 0, "   "});
  v.eigen_speichern();
  EXPECT_TRUE(gemeldet("Der Name darf nicht leer sein."));
  EXPECT_FALSE(fs::exists(datei));

  // A double click stores one build; a redraw during the save still gets the message.
  rufen({v.eigen_name, "delete", 0, "end"});
  rufen({v.eigen_name, "insert", 0, "Mein Build"});
  v.eigen_speichern();
  v.eigen_speichern();
  v.zeichnen();
  ASSERT_TRUE(test::tk_bis([&] { return !v.eigen_speichert; }, std::chrono::seconds(30)));
  EXPECT_TRUE(gemeldet("„Mein Build“ gespeichert – ab jetzt auch im Videzar wählbar."));
  EXPECT_EQ(bekannt, 1);
  abmelden();
  const auto alle = eigene_builds::alle();
  ASSERT_EQ(alle.size(), 1u);
  // The German origin text is the description; the note is the user's and stays empty.
  EXPECT_EQ(alle[0].roh["notiz"], "");
  EXPECT_EQ(alle[0].roh["description"], eigene_builds::beschreibung(alle[0].roh));
  EXPECT_TRUE(alle[0].roh["description"].get<std::string>().starts_with("Aus 1 Sieg deiner Elfen-Laeufe.")) << alle[0].roh;
}

// In English every place that names a build group names it as the start view does
// ("Elven", not the stored "Elfen"); the stored names stay the groups' keys.
TEST_F(StatistikAnsicht, GruppennamenInDerSpracheDerAnsicht) {
  archiv(Json::array({lauf("a", "sieg", ELFEN), lauf("b", "sieg", ELFEN, 6), lauf("c", "niederlage", HEILIG)}));
  sprache::sprache_setzen("en");
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  ASSERT_EQ(v.zustand, "inhalt");
  const std::string gruppen = texte_unter(v.gruppentabelle->pfad()), hp = texte_unter(v.hoehepunkte->pfad());
  EXPECT_NE(gruppen.find("Elven\n"), std::string::npos) << gruppen;
  EXPECT_NE(gruppen.find("Holy\n"), std::string::npos) << gruppen;
  EXPECT_NE(hp.find("Most played\nElven\n"), std::string::npos) << hp;
  for (std::size_t i = 0; i < v.daten->gruppen.size(); ++i)
    if (v.daten->gruppen[i].name == "Elfen") v.gruppe_angeklickt(i);
  ASSERT_FALSE(meldungen.empty());
  EXPECT_EQ(meldungen.back().first.find("Elfen"), std::string::npos) << meldungen.back().first;
  EXPECT_NE(meldungen.back().first.find("Elven"), std::string::npos) << meldungen.back().first;

  v.segment_gewechselt("durchgaenge");
  v.durchgang_angeklickt(0);
  const std::string laeufe = texte_unter(v.durchgangstabelle->pfad());
  const std::string woraus = rufen({v.eigen_woraus, "cget", "-text"});
  EXPECT_NE(laeufe.find("Elven\n"), std::string::npos) << laeufe;
  EXPECT_NE(woraus.find("Elven"), std::string::npos) << woraus;
  for (const std::string& text : {gruppen, hp, laeufe, woraus})
    for (const char* deutsch : {"Elfen", "Heilig"}) EXPECT_EQ(text.find(deutsch), std::string::npos) << deutsch << " in " << text;
  EXPECT_EQ(v.daten->gruppen[0].name, "Elfen");  // the key is unchanged
}

// At the least size in German (980 less the sidebar) a group with too few decided
// runs shows its record whole beside eleven groups with the longest meta name, and
// so does every other cell of the group table.
TEST_F(StatistikAnsicht, GruppentabelleUnverkuerztImKleinstenFenster) {
  const std::vector<std::vector<std::string>> tuerme{
      ELFEN, HEILIG, {"silver_lance", "moon_knife", "moonstone"}, {"witch_axe", "witch_ring", "witch_amulet"},
      {"twilight_s_edge", "cursed_garnet", "shadow_shield"}, {"storm_axe", "ember_shield", "amber"},
      {"heavy_bomb", "multitool", "goblin_axe"}, {"chopper", "divine_axe", "icy_axe"},
      {"kingslayer", "dragon_shield", "dragon_bow"}, {"ice_spear", "amethyst_bow", "coldshot"},
      {"arcane_mace", "mace_study", "arcane_shield"}};
  Json runs = Json::array();
  for (int i = 0; i < 38; ++i)
    runs.push_back(lauf("l" + std::to_string(i), i % 3 ? "niederlage" : "sieg", tuerme[i == 37 ? 10 : i % 10], 10 + i % 9));
  runs.push_back(lauf("x", "sieg", tuerme[10], 13));  // "Embrace the Mace": two decided runs
  archiv(runs);
  rufen({"wm", "geometry", ".", "772x640"});
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  rufen({"update"});
  ASSERT_EQ(v.daten->gruppen.size(), 11u);
  const std::string texte = texte_unter(v.gruppentabelle->pfad());
  ASSERT_NE(texte.find(app_theme::text_zu_wenig()), std::string::npos) << texte;
  ASSERT_NE(texte.find("Embrace the Mace\n"), std::string::npos) << texte;
  for (const auto& s : app_theme::verdeckte_texte(v.gruppentabelle->pfad()))
    ADD_FAILURE() << s.text << " braucht " << s.noetig << " px, hat " << s.vorhanden;
}

// A build group's long name in the highlights, at the least and the default window size
// (each less the sidebar) in both languages: the card keeps the width it has with the
// short name, and the name shows whole where it has room, else cut with "…" to its room.
TEST_F(StatistikAnsicht, HoehepunkteBehaltenIhreBreiteBeiLangemBuildnamen) {
  const std::vector<std::string> keule{"arcane_mace", "mace_study", "arcane_shield"};
  archiv(Json::array({lauf("a", "sieg", keule), lauf("b", "sieg", keule, 9), lauf("c", "niederlage", keule, 7),
                      lauf("d", "sieg", keule, 12), lauf("e", "niederlage", ELFEN, 5)}));
  struct Fall {
    std::string sprache, groesse;
  };
  const std::vector<Fall> faelle{{"de", "772x640"}, {"en", "772x640"}, {"de", "972x760"}, {"en", "972x760"}};
  const auto karte_von = [](std::string w) {
    while (!w.empty() && rufen({"winfo", "class", w}) != "Karte") w = rufen({"winfo", "parent", w});
    return w;
  };
  // The value beside the label with this text.
  const auto wert_neben = [](const std::string& liste, const std::string& beschriftung) {
    for (const auto& k : tk::als_liste(rufen({"winfo", "children", liste})))
      if (tk::versuchen({k, "cget", "-text"}).value_or("") == beschriftung) {
        const auto info = tk::als_liste(rufen({"grid", "info", k}));
        const auto zeile = std::ranges::find(info, "-row");
        return rufen({"grid", "slaves", liste, "-row", *std::next(zeile), "-column", 1});
      }
    return std::string();
  };
  // The card's width in each case, with the name as the data set ships it.
  std::vector<int> breiten;
  const auto zeigen = [&](const Fall& f) {
    sprache::sprache_setzen(f.sprache);
    rufen({"wm", "geometry", ".", f.groesse});
    auto& v = bauen();
    v.aktualisieren();
    EXPECT_TRUE(geladen());
    rufen({"update"});
    return std::pair{&v, karte_von(v.hoehepunkte->pfad())};
  };
  for (const auto& f : faelle) {
    const auto [v, karte] = zeigen(f);
    ASSERT_FALSE(karte.empty());
    breiten.push_back(tk::rufen_als<int>({"winfo", "width", karte}));
    ansicht.reset();
  }
  ASSERT_FALSE(synth::lange_namen(pfade::daten_dir()));
  const std::string name = "Embrace the Mace and the Long Winter Campaign";
  bool je_gekuerzt = false;
  for (std::size_t i = 0; i < faelle.size(); ++i) {
    const auto [v, karte] = zeigen(faelle[i]);
    const std::string fall = faelle[i].sprache + " " + faelle[i].groesse;
    EXPECT_EQ(tk::rufen_als<int>({"winfo", "width", karte}), breiten[i]) << fall;
    for (const char* schluessel : {"statistik.hp_meistgespielt", "statistik.hp_erfolgreichstes"}) {
      const std::string wert = wert_neben(v->hoehepunkte->pfad(), sprache::t(schluessel));
      ASSERT_FALSE(wert.empty()) << fall << " " << schluessel;
      const auto e = app_theme::einpassung(wert, name);
      EXPECT_TRUE(e.richtig) << fall << ": \"" << e.gezeigt << "\" in " << e.platz << " px";
      EXPECT_TRUE(e.gezeigt == name || (e.gezeigt.ends_with("\u2026") && e.noetig > e.platz)) << fall << ": " << e.gezeigt;
      je_gekuerzt |= e.gekuerzt;
    }
    for (const auto& s : app_theme::verdeckte_texte(karte)) ADD_FAILURE() << fall << ": " << s.text;
    ansicht.reset();
  }
  // The name is long enough to need cutting somewhere, or the case shows nothing.
  EXPECT_TRUE(je_gekuerzt);
}

// The cards keep a gap to the page's scroll bar, and their width whether the bar
// shows or not.
TEST_F(StatistikAnsicht, KartenHaltenAbstandZurLeiste) {
  archiv(Json::array({lauf("a", "sieg", ELFEN), lauf("b", "niederlage", HEILIG), lauf("c", "sieg", ELFEN, 6)}));
  rufen({"wm", "geometry", ".", "972x640"});  // 1180 less the sidebar, the least height
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  rufen({"update"});
  std::string leiste;
  for (const auto& k : tk::als_liste(rufen({"winfo", "children", v.rolle->pfad()})))
    if (rufen({"winfo", "class", k}) == "Scrollbar") leiste = k;
  ASSERT_FALSE(leiste.empty());
  ASSERT_EQ(rufen({"winfo", "ismapped", leiste}), "1");
  const std::string segment = v.segmentrahmen.at("zahlen");
  const auto rechts = [&] {
    return tk::rufen_als<int>({"winfo", "rootx", segment}) + tk::rufen_als<int>({"winfo", "width", segment});
  };
  EXPECT_LE(rechts() + vs::Ansicht::LEISTENABSTAND, tk::rufen_als<int>({"winfo", "rootx", leiste}));
  const int breite = tk::rufen_als<int>({"winfo", "width", segment});
  rufen({"wm", "geometry", ".", "972x2400"});
  ASSERT_TRUE(test::tk_bis([&] { return rufen({"winfo", "ismapped", leiste}) == "0"; }));
  rufen({"update"});
  EXPECT_EQ(tk::rufen_als<int>({"winfo", "width", segment}), breite);
}

// A segment opens at its top, whatever the one before was scrolled to.
TEST_F(StatistikAnsicht, SegmentOeffnetOben) {
  Json runs = Json::array();
  for (int i = 0; i < 40; ++i) runs.push_back(lauf("l" + std::to_string(i), i % 3 ? "sieg" : "niederlage", i % 2 ? ELFEN : HEILIG, 3 + i % 12));
  archiv(runs);
  rufen({"wm", "geometry", ".", "980x640"});
  auto& v = bauen();
  v.aktualisieren();
  ASSERT_TRUE(geladen());
  std::string leinwand;
  for (const auto& kind : tk::als_liste(rufen({"winfo", "children", v.rolle->pfad()})))
    if (rufen({"winfo", "class", kind}) == "Canvas") leinwand = kind;
  ASSERT_FALSE(leinwand.empty());
  auto oben = [&] { return tk::rufen_als<std::vector<double>>({leinwand, "yview"}).at(0); };
  for (const char* segment : {"durchgaenge", "zahlen", "durchgaenge"}) {
    rufen({"update"});
    rufen({leinwand, "yview", "moveto", 1});
    rufen({"update"});
    ASSERT_GT(oben(), 0.0) << "nothing to scroll before " << segment << ": " << rufen({leinwand, "cget", "-scrollregion"})
                           << " in " << rufen({"winfo", "height", leinwand});
    v.segment_gewechselt(segment);
    rufen({"update"});
    EXPECT_EQ(oben(), 0.0) << segment;
  }
}

TEST_F(StatistikAnsicht, NurWebseitenUndDerBerichtAlsDatei) {
  const fs::path protokoll = test::neuer_ordner("oeffner") / "geoeffnet.jsonl";
  setenv("QUARN_OEFFNER_PROTOKOLL", protokoll.c_str(), 1);
  auto& v = bauen();
  for (const char* fremd : {"file:///etc/passwd", "steam://run/1", "javascript:alert(1)", "-h"}) v.wiki_oeffnen(fremd);
  EXPECT_FALSE(fs::exists(protokoll));
  EXPECT_EQ(meldungen.size(), 4u);
  v.wiki_oeffnen("https://wiki.example/Elven_Bow");
  ASSERT_TRUE(fs::exists(protokoll));
  EXPECT_NE(test::lesen(protokoll).find("\"https://wiki.example/Elven_Bow\""), std::string::npos);

  // No archive yet: the warning, and the button comes back.
  fs::remove(pfade::daten_dir() / "verlauf.json");
  v.bericht_oeffnen();
  EXPECT_EQ(v.kopf->aktion()->text(), "Erzeugt …");
  ASSERT_TRUE(test::tk_bis([&] { return !v.bericht_laeuft; }, std::chrono::seconds(30)));
  EXPECT_TRUE(gemeldet("Noch kein Verlaufsarchiv – erst „Verlauf jetzt sichern“, dann den Bericht."));
  EXPECT_EQ(v.kopf->aktion()->text(), "Ausführlichen Bericht öffnen");

  archiv(Json::array({lauf("a", "sieg", ELFEN)}));
  v.bericht_oeffnen();
  ASSERT_TRUE(test::tk_bis([&] { return !v.bericht_laeuft; }, std::chrono::seconds(30)));
  EXPECT_TRUE(gemeldet("Bericht im Browser geöffnet.")) << (meldungen.empty() ? "" : meldungen.back().first);
  EXPECT_NE(test::lesen(protokoll).find("\"file:///"), std::string::npos);
  unsetenv("QUARN_OEFFNER_PROTOKOLL");
}

// A job still running when the view goes is told to stop only then, and the view's
// destructor returns once the job's thread has ended; its result is never shown.
TEST_F(StatistikAnsicht, EinLaufenderAuftragEndetMitDerAnsicht) {
  auto& v = bauen();
  std::atomic<bool> begonnen = false, ansicht_geht = false, vorzeitig_gestoppt = false, beendet = false;
  bool gezeigt = false;
  v.nebenlaeufig<int>(
      [&](std::stop_token halt) {
        begonnen = true;
        faeden::warten(halt, std::chrono::seconds(60));
        vorzeitig_gestoppt = !ansicht_geht;
        beendet = true;
        return 1;
      },
      [&](vs::Ergebnis<int>) { gezeigt = true; });
  ASSERT_TRUE(test::warten_bis([&] { return begonnen.load(); }));
  ansicht_geht = true;
  ansicht.reset();
  EXPECT_TRUE(beendet);
  EXPECT_FALSE(vorzeitig_gestoppt);
  EXPECT_FALSE(faeden::lebt("statistik-laden"));
  tk::abarbeiten();
  EXPECT_FALSE(gezeigt);
}

}  // namespace
}  // namespace qv
