// The start view's figures from the run archive and the display helpers the
// main window shares: build names in both languages, marked German texts and
// hotkeys as the keyboard labels them.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/uebersicht_daten.hpp"
#include "evaluation/build_identity.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "support/archivstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace ud = uebersicht_daten;
using Json = json_io::Json;

struct Sprachwahl {
  explicit Sprachwahl(const char* code) { sprache::sprache_setzen(code); }
  ~Sprachwahl() { sprache::sprache_setzen("de"); }
};

Json lauf(Json ergebnis, Json tag, Json trophaeen, Json datum) {
  return {{"ergebnis", ergebnis}, {"tag", tag}, {"trophaeen", trophaeen}, {"datum", datum}};
}

ud::Uebersichtsdaten sammeln(Json runs) {
  return ud::daten_sammeln([runs] { return test::archivstand(runs); });
}

TEST(Uebersichtsdaten, LeeresArchivLaesstAllesAufDemAnfang) {
  const auto d = sammeln(Json::array());
  EXPECT_TRUE(d.ok);
  EXPECT_FALSE(d.fehler);
  EXPECT_EQ(d.anzahl, 0);
  EXPECT_EQ(d.siege + d.niederlagen, 0);
  EXPECT_EQ(d.letztes_ergebnis, "");
  EXPECT_TRUE(d.bester_tag.is_null());
  EXPECT_EQ(d.bester_tag_zusatz, "");
  EXPECT_EQ(d.trophaeen_gesamt, 0);
  EXPECT_TRUE(d.trophaeen_bestwert.is_null());
  EXPECT_FALSE(d.erstes_datum || d.letztes_datum);
}

TEST(Uebersichtsdaten, BelegtesArchivGibtDenGrundStattEinerAusnahme) {
  // A folder where the archive file belongs can be opened but never read: the busy archive.
  fs::create_directories(history_archive::archivpfad());
  const auto d = ud::daten_sammeln();
  EXPECT_FALSE(d.ok);
  ASSERT_TRUE(d.fehler);
  EXPECT_TRUE(d.fehler->starts_with("Der Verlauf konnte nicht gelesen werden: Archiv ")) << *d.fehler;
  EXPECT_NE(d.fehler->find("nicht lesen"), std::string::npos) << *d.fehler;
  EXPECT_EQ(d.anzahl, 0);

  Sprachwahl englisch("en");
  const auto e = ud::daten_sammeln([]() -> history_archive::Stand { throw history_archive::ArchivGesperrt("busy"); });
  EXPECT_EQ(e.fehler, "The run history could not be read: busy");
}

TEST(Uebersichtsdaten, ZahlenUeberDieDurchgaenge) {
  // Newest first; the best day 12 is reached twice, the newer one gives the line.
  const Json runs = Json::array({
      lauf("niederlage", 9, 3, "2026-07-27 21:00"),
      lauf("sieg", 12, 10, "2026-07-26 20:00"),
      "kein Datensatz",
      lauf("unbekannt", 12, nullptr, "2026-07-20"),
      lauf("sieg", nullptr, 2.5, ""),
  });
  const auto d = sammeln(runs);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.anzahl, 4);
  EXPECT_EQ(d.siege, 2);
  EXPECT_EQ(d.niederlagen, 1);  // "unbekannt" counts in neither
  EXPECT_EQ(d.letztes_ergebnis, "niederlage");
  EXPECT_EQ(d.bester_tag, 12);
  EXPECT_EQ(d.bester_tag_zusatz, "\u2714 Sieg \u00B7 Unbekannt, 26.07.");
  EXPECT_EQ(d.trophaeen_gesamt.get<double>(), 15.5);
  EXPECT_EQ(d.trophaeen_bestwert, 10);
  EXPECT_EQ(d.erstes_datum, "2026-07-20");
  EXPECT_EQ(d.letztes_datum, "2026-07-27");
  for (const auto& r : d.durchgaenge) EXPECT_EQ(r.build, "Unbekannt");  // no tower, the shipped item list
}

TEST(Uebersichtsdaten, RandfaelleDesBestenTags) {
  struct Fall {
    const char* name;
    Json runs;
    Json tag;
    std::string zusatz;
  };
  const std::vector<Fall> faelle{
      {"alle Tage fehlen oder 0", Json::array({lauf("sieg", 0, 0, nullptr), lauf("sieg", nullptr, 0, nullptr)}),
       nullptr, ""},
      {"ohne Ergebnis die kurze Form", Json::array({{{"tag", 4}, {"datum", "2026-03-05"}}}), 4, "Unbekannt, 05.03."},
      // A day beyond any whole number of days is no day: the best is the one that is.
      {"ein Tag jenseits jeder Zahl", Json::array({lauf("sieg", 3e9, 0, "2026-03-06"), lauf("niederlage", 5, 0, "2026-03-05")}),
       5, "\u2718 Niederlage \u00B7 Unbekannt, 05.03."},
      {"unbekannt ist ein Ergebnis", Json::array({lauf("unbekannt", 3, 0, "2026-03-05")}), 3,
       "\u00B7 unbekannt \u00B7 Unbekannt, 05.03."},
  };
  for (const auto& f : faelle) {
    const auto d = sammeln(f.runs);
    EXPECT_EQ(d.bester_tag, f.tag) << f.name;
    EXPECT_EQ(d.bester_tag_zusatz, f.zusatz) << f.name;
    EXPECT_EQ(d.trophaeen_bestwert, 0) << f.name;
  }
}

// The tiles count a result only by its stored word, while the lines show every
// spelling of it; a run without a result takes the short best-day line.
TEST(Uebersichtsdaten, ZaehltDasGespeicherteWortUndZeigtJedeSchreibweise) {
  struct Fall {
    Json ergebnis;
    int siege, niederlagen;
    const char* zuletzt;  // the newest run's result as shown
    const char* zusatz;
  };
  const std::vector<Fall> faelle{
      {"sieg", 1, 0, "sieg", "\u2714 Sieg \u00B7 Unbekannt, 05.03."},
      {true, 0, 0, "sieg", "\u2714 Sieg \u00B7 Unbekannt, 05.03."},
      {" Victory ", 0, 0, " Victory ", "\u2714 Sieg \u00B7 Unbekannt, 05.03."},
      {0, 0, 0, "niederlage", "\u2718 Niederlage \u00B7 Unbekannt, 05.03."},
      {"niederlage", 0, 1, "niederlage", "\u2718 Niederlage \u00B7 Unbekannt, 05.03."},
      {"", 0, 0, "", "Unbekannt, 05.03."},
      {nullptr, 0, 0, "", "Unbekannt, 05.03."},
  };
  for (const auto& f : faelle) {
    const auto d = sammeln(Json::array({lauf(f.ergebnis, 4, 1, "2026-03-05")}));
    EXPECT_EQ(d.siege, f.siege) << f.ergebnis;
    EXPECT_EQ(d.niederlagen, f.niederlagen) << f.ergebnis;
    EXPECT_EQ(d.letztes_ergebnis, f.zuletzt) << f.ergebnis;
    EXPECT_EQ(d.bester_tag_zusatz, f.zusatz) << f.ergebnis;
  }
}

TEST(Uebersichtsdaten, TeiltDieLaeufeDesStands) {
  const auto stand = test::archivstand(Json::array({lauf("sieg", 3, 1, "2026-03-05"), "kein Datensatz"}));
  const auto d = ud::daten_sammeln([&] { return stand; });
  ASSERT_EQ(d.durchgaenge.size(), 1u);
  EXPECT_EQ(d.durchgaenge[0].archiv, stand->laeufe[0]);  // the record itself, not a copy
  // The same snapshot, identity and language again: nothing is summed up anew.
  const auto wieder = ud::daten_sammeln([&] { return stand; }, &d.herkunft);
  EXPECT_TRUE(wieder.ok && wieder.wie_bisher);
  EXPECT_TRUE(wieder.durchgaenge.empty());
  EXPECT_EQ(wieder.herkunft, d.herkunft);
  {
    Sprachwahl englisch("en");
    EXPECT_FALSE(ud::daten_sammeln([&] { return stand; }, &d.herkunft).wie_bisher);
  }
  const auto neu = ud::daten_sammeln([] { return test::archivstand(Json::array({lauf("sieg", 3, 1, "2026-03-05")})); },
                                     &d.herkunft);
  EXPECT_FALSE(neu.wie_bisher);
  EXPECT_EQ(neu.anzahl, 1);
}

TEST(Kuerzeltext, WieDieTastaturSieBeschriftet) {
  struct Fall {
    Json kombination;
    const char* de;
    const char* en;
  };
  const std::vector<Fall> faelle{
      {"ctrl+alt+o", "Strg + Alt + O", "Ctrl + Alt + O"},
      {"ctrl+shift+h", "Strg + Umschalt + H", "Ctrl + Shift + H"},
      {"win+alt+p", "Windows + Alt + P", "Win + Alt + P"},
      {"", "\u2013", "\u2013"},
      {nullptr, "\u2013", "\u2013"},
      {" Control ++ ALT+ o ", "Strg + Alt + O", "Ctrl + Alt + O"},
      {"strg+umschalt+space", "Strg + Umschalt + Space", "Ctrl + Shift + Space"},
      {"super+f5", "Windows + F5", "Win + F5"},
      {"+ +", "\u2013", "\u2013"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(ud::kuerzel_text(f.kombination), f.de) << f.kombination;
    Sprachwahl englisch("en");
    EXPECT_EQ(ud::kuerzel_text(f.kombination), f.en) << f.kombination;
  }
}

TEST(Fremdtext, NurEinTextFremderBekannterSpracheWirdMarkiert) {
  const std::string text = "Quarn Zezez läuft.";
  EXPECT_EQ(ud::fremdtext(text), text);
  EXPECT_EQ(ud::fremdtext(nullptr), "");
  Sprachwahl englisch("en");
  EXPECT_EQ(ud::fremdtext(text), "Quarn Zezez läuft.  [German]");
  EXPECT_EQ(ud::fremdtext(text, std::nullopt), text);
  EXPECT_EQ(ud::fremdtext(text, ""), text);
  EXPECT_EQ(ud::fremdtext(text, "en"), text);
  EXPECT_EQ(ud::fremdtext(""), "");
  EXPECT_EQ(ud::fremdtext(nullptr), "");
}

TEST(Archetyp, JedeArtVonBuildnameInBeidenSprachen) {
  auto faelle = ud::archetyp_beispiele();
  // A name that is none of these is a German word without translation: marked in English.
  build_identity::Einordnung eigen;
  eigen.name = "Feuerturm", eigen.quelle = "eigen", eigen.archetype = "Flamme", eigen.archetype_en = "Flame";
  faelle.push_back({eigen, "Feuerturm", "Feuerturm  [German]"});
  for (const auto& f : faelle) {
    EXPECT_EQ(ud::archetyp_anzeigen(f.einordnung), f.de) << f.einordnung.name;
    Sprachwahl englisch("en");
    EXPECT_EQ(ud::archetyp_anzeigen(f.einordnung), f.en) << f.einordnung.name;
  }
}

TEST(Buildname, GeteilteErkennungUeberDieTurmfelder) {
  const fs::path daten = pfade::daten_dir();
  const Json items = Json::array({
      {{"slug", "f1"}, {"name", "Fire One"}, {"name_de", "Feuer Eins"}, {"pack", "Flame"}},
      {{"slug", "f2"}, {"name", "Fire Two"}, {"pack", "Flame"}},
  });
  test::schreiben(daten / "items.json", json_io::text(items));
  test::schreiben(daten / "builds.json", "[]");
  ud::identitaet_vergessen();
  const auto identitaet = ud::gemeinsame_identitaet();
  ASSERT_TRUE(identitaet);
  EXPECT_EQ(ud::gemeinsame_identitaet(), identitaet);  // made once
  const Json run = {{"turm", Json::array({{{"slug", "f1"}}, {{"slug", "f2"}}, "kein Feld", {{"name", "ohne slug"}}})}};
  const auto lauf = history_archive::Archivlauf::aus(run);
  EXPECT_EQ(ud::buildname(identitaet.get(), lauf), "Flamme");
  EXPECT_EQ(ud::buildname(nullptr, lauf), "\u2013");
  {
    Sprachwahl englisch("en");
    EXPECT_EQ(ud::buildname(identitaet.get(), lauf), "Flame");
  }
  // A failed attempt is not repeated, even once the item list is back.
  fs::remove(daten / "items.json");
  ud::identitaet_vergessen();
  EXPECT_FALSE(ud::gemeinsame_identitaet());
  test::schreiben(daten / "items.json", json_io::text(items));
  EXPECT_FALSE(ud::gemeinsame_identitaet());
  const auto d = sammeln(Json::array({run}));
  EXPECT_EQ(d.durchgaenge[0].build, "\u2013");
  ud::identitaet_vergessen();
}

// An own build keeps its group's name, never its towers: named from that name alone, a
// group reads in both languages as its towers do, whatever kind of name it has. A name
// that is no group's (an own build's own name stands in when it kept none) stays as it is.
TEST(Buildname, GruppeAusDemNamenWieIhreTuerme) {
  const fs::path daten = pfade::daten_dir();
  const auto gegenstand = [](const char* slug, const char* pack) { return Json{{"slug", slug}, {"name", slug}, {"pack", pack}}; };
  test::schreiben(daten / "items.json",
                  json_io::text(Json::array({gegenstand("e1", "Elven"), gegenstand("e2", "Elven"), gegenstand("m1", "Moon"),
                                             gegenstand("m2", "Moon"), gegenstand("n1", "Neutral"), gegenstand("n2", "Neutral"),
                                             gegenstand("a1", "All"), gegenstand("z1", "Zauber"), gegenstand("z2", "Zauber")})));
  // The second meta build bears a pack's German name: it stays a meta build's name.
  test::schreiben(daten / "builds.json",
                  json_io::text(Json::array({{{"slug", "wacht"}, {"name", "Goldene Wacht"}, {"items", {"m1", "m2"}}},
                                             {{"slug", "heilig"}, {"name", "Heilig"}, {"items", {"n1", "n2"}}}})));
  const build_identity::BuildIdentity identitaet(daten);
  const std::vector<std::vector<std::string>> tuerme{{"e1", "e2"}, {"m1", "m2"}, {"n1", "n2"}, {"a1", "a1"},
                                                     {"z1", "z2"}, {"e1", "z1"}, {}};
  std::vector<std::string> namen;
  for (const auto& turm : tuerme) namen.push_back(identitaet.classify(turm).name);
  ASSERT_EQ(namen, (std::vector<std::string>{"Elfen", "Goldene Wacht", "Heilig", "All", "Zauber", "Gemischt", "Unbekannt"}));
  for (const char* code : {"de", "en"}) {
    Sprachwahl wahl(code);
    for (const auto& turm : tuerme) {
      const auto e = identitaet.classify(turm);
      EXPECT_EQ(ud::gruppenname_anzeigen(identitaet, e.name), ud::archetyp_anzeigen(e)) << code << ": " << e.name;
    }
    EXPECT_EQ(ud::gruppenname_anzeigen(identitaet, "Mein Turm"), "Mein Turm") << code;
  }
  Sprachwahl englisch("en");
  EXPECT_EQ(ud::gruppenname_anzeigen(identitaet, "Elfen"), "Elven");
}

}  // namespace
}  // namespace qv
