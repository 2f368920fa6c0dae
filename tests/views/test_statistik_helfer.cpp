// The statistics view's pure helpers and the resolution of run details through
// the compendium (no display needed).
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <set>

#include "evaluation/build_identity.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "foundation/systemgrund.hpp"
#include "game/codex.hpp"
#include "support/archivstand.hpp"
#include "support/testumgebung.hpp"
#include "views/statistics/statistik_helfer.hpp"
#include "views/statistics/statistik_selbsttest.hpp"
#include "views/statistics/view_statistik.hpp"
#include "evaluation/eigene_builds.hpp"
#include "game/history_archive.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace vs = view_statistik;
using Json = json_io::Json;
using namespace std::chrono;

class StatistikSprache : public ::testing::Test {
 protected:
  void SetUp() override { sprache::sprache_setzen("de"); }
  void TearDown() override { sprache::sprache_setzen("de"); }
};

TEST(StatistikHelfer, NetteAchse) {
  struct Fall {
    std::optional<double> hoechst;
    double oben;
    std::vector<double> ticks;
  };
  const Fall faelle[] = {
      {13, 15, {0, 5, 10, 15}},          {16, 20, {0, 5, 10, 15, 20}}, {20, 20, {0, 5, 10, 15, 20}},
      {3, 3, {0, 1, 2, 3}},              {1, 1, {0, 0.5, 1}},          {541, 600, {0, 200, 400, 600}},
      {29694, 30000, {0, 10000, 20000, 30000}}, {0, 1, {0, 1}},        {-5, 1, {0, 1}},
      {std::nullopt, 1, {0, 1}},
  };
  for (const auto& f : faelle) {
    const auto a = vs::nette_achse(f.hoechst);
    EXPECT_DOUBLE_EQ(a.oben, f.oben) << f.hoechst.value_or(-99);
    ASSERT_EQ(a.ticks.size(), f.ticks.size()) << f.hoechst.value_or(-99);
    for (std::size_t i = 0; i < a.ticks.size(); ++i) EXPECT_NEAR(a.ticks[i], f.ticks[i], 1e-9);
  }
}

TEST_F(StatistikSprache, TickTexteBeiBruchteilen) {
  // Up to a maximum of 2 the steps are fractions: one decimal, so "1" never repeats.
  const auto a = vs::nette_achse(2);
  std::vector<std::string> texte;
  for (double t : a.ticks) texte.push_back(vs::tick_text(t, a));
  EXPECT_EQ(texte, (std::vector<std::string>{"0,0", "0,5", "1,0", "1,5", "2,0"}));
  const auto b = vs::nette_achse(13);
  EXPECT_EQ(vs::tick_text(b.ticks[1], b), "5");
}

TEST_F(StatistikSprache, DeltaBilanzUndZahlen) {
  EXPECT_EQ(vs::delta_text(3), "+3");
  EXPECT_EQ(vs::delta_text(-2), "\u22122");
  EXPECT_EQ(vs::delta_text(0), "\u00B10");
  EXPECT_EQ(vs::delta_farbe(3), "sieg");
  EXPECT_EQ(vs::delta_farbe(-2), "niederlage");
  EXPECT_EQ(vs::delta_farbe(0), "tinte_matt");

  EXPECT_EQ(vs::durchgaenge_zahl(1), "1 Durchgang");
  EXPECT_EQ(vs::durchgaenge_zahl(0), "0 Durchgänge");
  EXPECT_EQ(vs::bilanz_darstellen(1, 2),
            (std::pair<std::string, std::optional<std::string>>{"\u2013", "zu wenige Durchgänge für eine Bilanz"}));
  EXPECT_EQ(vs::bilanz_darstellen(3, 5), (std::pair<std::string, std::optional<std::string>>{"3 von 5", std::nullopt}));
  sprache::sprache_setzen("en");
  EXPECT_EQ(vs::durchgaenge_zahl(1), "1 run");
  EXPECT_EQ(vs::durchgaenge_zahl(2), "2 runs");
  EXPECT_EQ(vs::zeitraeume()[1], (std::pair<std::string, std::string>{"30", "Last 30 days"}));
}

TEST(StatistikHelfer, ZeitraumFiltern) {
  const year_month_day heute{year(2026), month(7), day(20)};
  const auto runs = test::archivstand(
      Json::array({Json{{"_id", "a"}, {"datum", "2026-07-13"}}, Json{{"_id", "b"}, {"datum", "2026-07-12"}},
                   Json{{"_id", "c"}, {"datum", nullptr}}, Json{{"_id", "d"}, {"datum", "2026-13-01"}},
                   Json{{"_id", "e"}, {"datum", "2026-07-20T10:00:00"}}}));
  auto ids = [](const std::vector<const history_archive::Archivlauf*>& r) {
    std::string s;
    for (const auto* x : r) s += x->id;
    return s;
  };
  EXPECT_EQ(ids(vs::zeitraum_filtern(*runs, "7", heute)), "acde");
  for (const char* alles : {"alle", "", "vierzehn", "7x"}) EXPECT_EQ(ids(vs::zeitraum_filtern(*runs, alles, heute)), "abcde");
  EXPECT_EQ(ids(vs::zeitraum_filtern(*runs, "30", heute)), "abcde");
}

TEST(StatistikHelfer, TexteKuerzenUndTrennen) {
  const std::string lang(70, 'x');
  const auto k = vs::kurzer_text(lang, 62);
  EXPECT_EQ(k, std::string(61, 'x') + "\u2026");
  EXPECT_EQ(vs::kurzer_text("eins\n  zwei\tdrei ", 62), "eins zwei drei");
  EXPECT_EQ(vs::kurzer_text("abc def", 5), "abc\u2026");  // the blank before the cut goes

  // 10 px per byte: "Verbrennung-Platz" is 170 px wide.
  const vs::Messer messer = [](const std::string& w) { return static_cast<int>(w.size()) * 10; };
  EXPECT_EQ(vs::mit_trennung("Verbrennung-Platz", messer, 100), "Verbrennung-\nPlatz");
  EXPECT_EQ(vs::mit_trennung("Verbrennung-Platz", messer, 200), "Verbrennung-Platz");
  EXPECT_EQ(vs::mit_trennung("-Plaaaaaaatz Plaaaaaaaatz-", messer, 50), "-Plaaaaaaatz Plaaaaaaaatz-");
  EXPECT_EQ(vs::mit_trennung("ein Blitz-Feuer-Platz", messer, 60), "ein Blitz-Feuer-\nPlatz");
  const vs::Messer kaputt = [](const std::string&) -> int { throw std::runtime_error("weg"); };
  EXPECT_EQ(vs::mit_trennung("Verbrennung-Platz", kaputt, 10), "Verbrennung-Platz");
  EXPECT_EQ(vs::mit_trennung("", messer, 10), "");

  // What is still too wide after the hyphens breaks where "-" still fits after it.
  const std::pair<std::string, std::string> teilen[] = {
      {"Elfen Everlasting", "Elfen Everl-\nasting"},         // 110 px at 60: five letters and "-"
      {"Blitz-Feuer-\nPlatz", "Blitz-\nFeuer-\nPlatz"},     // after its own hyphen, none added; breaks stay
      {"Feuer Platz", "Feuer Platz"},                       // what fits stays
      {"Abcdefghijklmnopq", "Abcde-\nfghij-\nklmno-\npq"},   // as often as it takes
      {"\u00C4\u00C4\u00C4\u00C4", "\u00C4\u00C4-\n\u00C4\u00C4"},  // never inside a letter (2 bytes each)
  };
  for (const auto& [ein, aus] : teilen) EXPECT_EQ(vs::ueberbreite_teilen(ein, messer, ein.starts_with("\u00C4") ? 50 : 60), aus) << ein;
  EXPECT_EQ(vs::ueberbreite_teilen("Everlasting", kaputt, 10), "Everlasting");
  EXPECT_EQ(vs::ueberbreite_teilen("Everlasting", messer, 5), "E-\nv-\ne-\nr-\nl-\na-\ns-\nt-\ni-\nn-\ng");
  // A raw identifier gets no hyphen that would read as part of it: it breaks where its
  // parts meet, else after the last letter that fits.
  const std::pair<std::string, std::string> kennungen[] = {
      {"obj_ReliquaryOfTheEast", "obj_ReliquaryOf\nTheEast"},  // 150 px: "Of|The" is the last joint that fits
      {"spr_schatz_des_ostens", "spr_schatz_des_\nostens"},    // after an underscore
      {"Abcdefghijklmnopq", "Abcdefghijklmno\npq"},            // no joint: the letters that fit
      {"obj_Kurz", "obj_Kurz"},                                // what fits stays
  };
  for (const auto& [ein, aus] : kennungen) EXPECT_EQ(vs::ueberbreite_teilen(ein, messer, 150, true), aus) << ein;

  EXPECT_EQ(vs::platznummer("slot4"), 4);
  EXPECT_EQ(vs::platznummer("slot12"), 12);
  EXPECT_EQ(vs::platznummer("obj_slotBurn"), std::nullopt);
  EXPECT_EQ(vs::platznummer(""), std::nullopt);
  EXPECT_EQ(vs::platznummer(nullptr), std::nullopt);
}

TEST_F(StatistikSprache, BereichUndItemName) {
  const auto vorher = sprache::fehlende_schluessel();
  EXPECT_EQ(vs::bereich_einzahl("typ"), "");
  EXPECT_EQ(sprache::fehlende_schluessel(), vorher);
  EXPECT_EQ(vs::bereich_einzahl("platz"), "Platz-Verbesserung");

  const build_identity::BuildIdentity bi;  // the shipped item list of the data folder
  EXPECT_EQ(vs::item_name("elven_bow", "x", &bi), "Elfenbogen");
  EXPECT_EQ(vs::item_name("elven_bow", "x", &bi, "en"), "Elven Bow");
  EXPECT_EQ(vs::item_name("gibt_es_nicht", "Rückfall", &bi), "Rückfall");
  EXPECT_EQ(vs::item_name("gibt_es_nicht", "Rückfall", &bi, "en"), "Rückfall");
  EXPECT_EQ(vs::item_name("elven_bow", "Rückfall"), "Rückfall");
  EXPECT_EQ(vs::item_name("gibt_es_nicht", std::string("Hack\0beil\t", 10), &bi), "Hack\\u0000beil\\t");
}

// A small compendium of our own, so that every case is in view.
fs::path kleines_kompendium() {
  const fs::path ordner = test::neuer_ordner("kompendium");
  auto eintrag = [](const char* slug, const char* bereich, const char* name, const char* name_de, Json texte,
                    Json texte_de, Json extra) {
    return Json{{"slug", slug},     {"bereich", bereich},   {"name", name},   {"name_de", name_de},
                {"sprite", std::string("spr_") + slug},    {"texte", texte}, {"texte_de", texte_de},
                {"url", std::string("https://wiki.example/") + slug},      {"extra", extra}};
  };
  Json eintraege = Json::array({
      eintrag("burn", "platz", "Burn Slot", "Verbrennung-Platz", Json::array({"Burns."}), Json::array({"Brennt."}),
              Json{{"objekt", "obj_slotBurn"}}),
      eintrag("alchemist", "begegnung", "Alchemist", "Alchimist", Json::array({"Choose."}), Json::array(),
              Json::object()),
      eintrag("alchemist1", "wahl", "Transmute", "Umwandeln", Json::array({"Turn {stat} into gold."}),
              Json::array({"Verwandelt {stat} in Gold."}), Json{{"begegnung", "alchemist"}}),
      eintrag("waise1", "wahl", "Orphan", "", Json::array({"English only."}), Json::array(),
              Json{{"begegnung", "verschollen"}}),
  });
  test::schreiben(ordner / "codex.json", json_io::text(Json{{"eintraege", eintraege}}));
  return ordner;
}

TEST_F(StatistikSprache, DurchgangAufloesen) {
  const codex::Codex c(kleines_kompendium(), false);
  ASSERT_TRUE(c.verfuegbar());
  const auto run = history_archive::Archivlauf::aus(Json{
      {"turm", Json::array({Json{{"platz", 1}, {"slug", "elven_bow"}, {"name", "Elfenbogen"}, {"schaden", 12}},
                            Json{{"platz", 2}, {"slug", "elven_orb"}, {"name", "Elfenkugel"}},
                            Json{{"platz", 3}, {"objekt", "obj_x"}}, "kaputt", Json{{"platz", "4"}}})},
      {"platz_verbesserungen", Json{{"slot1", "obj_slotBurn"}, {"slot4", "obj_slotRaetsel"}, {"slot2", "none"},
                                    {"slot3", "NULL"}}},
      {"begegnungen", Json::array({"alchemist1", " NONE ", "gibtsnicht", "waise1", "none"})}});

  const auto d = vs::durchgang_aufloesen(&c, run, "de");
  ASSERT_EQ(d.plaetze.size(), 4u);
  EXPECT_EQ(d.plaetze[0].item_name, "Elfenbogen");
  EXPECT_EQ(d.plaetze[0].schaden, 12);
  EXPECT_EQ(d.plaetze[2].item_name, "obj_x");  // no name: the object name
  EXPECT_EQ(d.plaetze[3].item_name, "");
  EXPECT_EQ(d.plaetze[3].item_slug, "");
  ASSERT_TRUE(d.plaetze[0].verbesserung);
  EXPECT_EQ(d.plaetze[0].verbesserung->name, "Verbrennung-Platz");
  EXPECT_EQ(d.plaetze[0].verbesserung->bereich_titel, "Platz-Verbesserung");
  // "none" and "null" in a slot mean no upgrade, like a missing one.
  EXPECT_FALSE(d.plaetze[1].verbesserung);
  EXPECT_FALSE(d.plaetze[2].verbesserung);
  EXPECT_EQ(d.verbesserungen, 2);

  ASSERT_EQ(d.begegnungen.size(), 5u);
  EXPECT_EQ(d.begegnungen[0].name, "Umwandeln");
  EXPECT_EQ(d.begegnungen[0].herkunft, "Alchimist");
  EXPECT_EQ(d.begegnungen[0].bereich_titel, "Begegnungs-Option");
  EXPECT_FALSE(d.begegnungen[1].gewaehlt);
  EXPECT_EQ(d.begegnungen[1].name, "nicht gewählt");
  EXPECT_FALSE(d.begegnungen[2].gedeutet);
  EXPECT_EQ(d.begegnungen[2].name, "gibtsnicht");
  EXPECT_EQ(d.begegnungen[3].sprachmarke, "EN");
  EXPECT_EQ(d.begegnungen[3].herkunft, "verschollen");  // parent missing: its identifier
  EXPECT_EQ(d.ausgelassen, 2);
  EXPECT_EQ(d.ungedeutet, (std::vector<std::string>{"gibtsnicht", "obj_slotRaetsel"}));
  EXPECT_EQ(d.fremdsprachig, 1);
  EXPECT_EQ(d.sprachmarke, "EN");

  const auto en = vs::durchgang_aufloesen(&c, run, "en");
  EXPECT_EQ(en.begegnungen[0].name, "Transmute");
  EXPECT_EQ(en.begegnungen[0].herkunft, "Alchemist");
  EXPECT_EQ(en.begegnungen[1].name, "not chosen");
  EXPECT_EQ(en.fremdsprachig, 0);

  // Without a compendium every chosen identifier stays raw; the slots still come from the tower.
  const auto roh = vs::durchgang_aufloesen(nullptr, run, "de");
  EXPECT_EQ(roh.plaetze.size(), 4u);
  EXPECT_EQ(roh.ungedeutet, (std::vector<std::string>{"alchemist1", "gibtsnicht", "waise1", "obj_slotBurn",
                                                      "obj_slotRaetsel"}));
}

TEST_F(StatistikSprache, KompendiumFehltUndSpaeteresAufloesen) {
  fs::remove(pfade::daten_dir() / "codex.json");
  const auto lauf = [](Json satz) {
    return vs::Statistiklauf{std::make_shared<const history_archive::Archivlauf>(
        history_archive::Archivlauf::aus(std::move(satz)))};
  };
  // The load's summary names exactly what resolving every run whole would leave unresolved:
  // slot upgrades by the tower's numbers and the keys' (a later tower entry for a number
  // wins), nothing chosen skipped, a negative slot number kept.
  std::vector<vs::Statistiklauf> runs{
      lauf(Json{{"_id", "a"}, {"begegnungen", Json::array({"alchemist1", "none", 7})}}),
      lauf(Json{{"turm", Json::array({Json{{"platz", -3}}, Json{{"platz", 2}}, Json{{"platz", 2}, {"slug", "x"}}})},
                {"platz_verbesserungen", Json{{"slot-3", "obj_minus"}, {"slot2", "obj_zwei"}, {"slot3", "obj_drei"},
                                              {"xslot05", "obj_fuenf"}, {"slot5", " null "}, {"slot9", nullptr}}}}),
      lauf(Json{{"platz_verbesserungen", "kaputt"}, {"begegnungen", "kaputt"}}),
      lauf(Json::array())};
  std::set<std::string> ganz;
  for (const auto& r : runs)
    for (const auto& k : vs::durchgang_aufloesen(nullptr, *r.archiv, "de").ungedeutet) ganz.insert(k);
  const auto lage = vs::kompendium_deuten(runs);
  ASSERT_TRUE(lage.fehler);
  EXPECT_EQ(*lage.fehler, sprache::t("statistik.kompendium_fehlt"));
  EXPECT_EQ(lage.ungedeutet, std::vector<std::string>(ganz.begin(), ganz.end()));
  EXPECT_EQ(lage.ungedeutet, (std::vector<std::string>{"7", "alchemist1", "obj_drei", "obj_minus", "obj_zwei"}));
  // No run is resolved until it is shown.
  EXPECT_FALSE(runs[0].aufgeloest);

  // Shown once, the same language gives the stored result back; another resolves this run anew.
  const auto gespeichert = vs::aufgeloest_holen(runs[0]);
  EXPECT_EQ(gespeichert->sprache, "de");
  EXPECT_EQ(vs::aufgeloest_holen(runs[0]), gespeichert);
  sprache::sprache_setzen("en");
  const auto neu = vs::aufgeloest_holen(runs[0]);
  EXPECT_NE(neu, gespeichert);
  EXPECT_EQ(neu->sprache, "en");
}

// The self-check's verdicts, each on a finding where the thing it judges is broken.
TEST(StatistikSelbsttest, AdresseMussZurDateiZurueckfuehren) {
  const fs::path ordner = test::neuer_ordner("bericht");
  const fs::path ziel = ordner / "Bericht 100% ü.html", anderer = ordner / "anderer.html";
  test::schreiben(ziel, "<html></html>");
  test::schreiben(anderer, "<html></html>");
  const std::pair<std::string, bool> faelle[] = {
      {vs::datei_uri(ziel), true},
      {"file:" + ziel.string(), false},           // starts with "file:" all the same
      {"file://" + ziel.string(), false},         // unescaped: "% ü" decodes to nothing sound
      {vs::datei_uri(anderer), false},            // another file
      {vs::datei_uri(ordner / "fehlt.html"), false},
      {"file://" + std::string("relativ/Bericht.html"), false},
  };
  for (const auto& [adresse, ok] : faelle) EXPECT_EQ(vs::urteil::adresse_fuehrt_zu(adresse, ziel), ok) << adresse;
}

TEST(StatistikSelbsttest, SichernGiltNurAlsGetanWennDasArchivAntwortet) {
  sprache::sprache_setzen("de");
  using Meldungen = std::vector<std::pair<std::string, std::string>>;
  const std::pair<std::string, std::string> eigen{"gut", "„Frost“ als eigenes Build gespeichert."};
  const auto nichts = [](const char* grund) {
    return std::pair<std::string, std::string>{"warn", sprache::t("statistik.sichern_nichts", {{"grund", grund}})};
  };
  struct Fall {
    Meldungen meldungen;
    std::size_t ab;
    bool spielstand_da, ok;
  };
  const Fall faelle[] = {
      {{eigen}, 1, true, false},  // only the own-build save reported "gut", before the click
      {{}, 0, false, false},
      {{eigen}, 5, true, false},
      {{eigen, {"gut", "3 neue Durchgänge gesichert – 17 im Archiv."}}, 1, true, true},
      {{eigen, {"info", "Kein neuer Durchgang – 14 im Archiv."}}, 1, true, true},
      // Without a save file, "nothing saved" is the right answer; with one, it is a failure.
      {{eigen, nichts("keine Spielstanddatei gefunden")}, 1, false, true},
      {{eigen, nichts("Spielstand nicht lesbar: kein bekannter Abschnitt")}, 1, true, false},
      {{eigen, nichts("Archiv gesperrt")}, 1, true, false},
      {{eigen, {"fehler", "Sichern fehlgeschlagen: Festplatte voll"}}, 1, false, false},
  };
  for (const auto& f : faelle) {
    const auto u = vs::urteil::sichern_gemeldet(f.meldungen, f.ab, f.spielstand_da);
    EXPECT_EQ(u.ok, f.ok) << f.meldungen.size() << " ab " << f.ab << ": " << u.detail;
    if (f.ab < f.meldungen.size()) {
      EXPECT_EQ(u.detail, f.meldungen[f.ab].second);
    }
  }
}

TEST(StatistikSelbsttest, FuehrendeGruppeUndMarkenFehlenBeiFalscherZaehlung) {
  // A group as its tally claims it, with the results of the runs filed under it.
  struct Gruppe {
    int siege, anzahl;
    std::vector<const char*> ergebnisse;
  };
  const auto pruefen = [](const std::vector<Gruppe>& gruppen) {
    build_identity::BuildIdentity::Gruppierung g;
    Json runs = Json::array();
    for (std::size_t i = 0; i < gruppen.size(); ++i) {
      build_identity::BuildGruppe b;
      b.siege = gruppen[i].siege;
      b.anzahl = gruppen[i].anzahl;
      g.gruppen.push_back(b);
      for (const char* e : gruppen[i].ergebnisse) {
        runs.push_back(Json{{"ergebnis", e}});
        g.gruppe_je_lauf.push_back(i);
      }
    }
    return vs::urteil::fuehrende_gruppe_stimmt(g, history_archive::Laufliste(runs).runs());
  };
  const Gruppe a{2, 3, {"sieg", "sieg", "niederlage"}}, b{1, 2, {"sieg", "niederlage"}};
  const Gruppe b_mehr{1, 3, {"sieg", "sieg", "sieg"}};  // holds three wins, counted one
  const Gruppe a_zu_hoch{3, 3, {"sieg", "sieg", "niederlage"}};
  const Gruppe a_zu_wenig_laeufe{2, 4, {"sieg", "sieg", "niederlage"}};
  const Gruppe a_nachsichtig{2, 3, {"sieg", "Victory", "niederlage"}};  // build groups count the stored word only
  const std::pair<std::vector<Gruppe>, bool> gruppenfaelle[] = {
      {{a, b}, true},  {{a, b_mehr}, false}, {{a_zu_hoch, b}, false}, {{a_zu_wenig_laeufe, b}, false},
      {{}, false},     {{a_nachsichtig, b}, false}};
  for (const auto& [g, ok] : gruppenfaelle) EXPECT_EQ(pruefen(g), ok) << g.size();

  const auto deutung = [](int fremd, std::vector<const char*> marken, const char* marke) {
    vs::Durchgangsdeutung d;
    d.fremdsprachig = fremd;
    d.sprachmarke = marke;
    for (const char* m : marken) {
      vs::Deutungszeile z;
      z.sprachmarke = m;
      d.begegnungen.push_back(z);
    }
    return d;
  };
  struct Fall {
    vs::Durchgangsdeutung d;
    bool ok;
  };
  const Fall faelle[] = {
      {deutung(2, {"EN", "", "EN"}, "EN"), true}, {deutung(0, {"", ""}, ""), true},
      {deutung(2, {"EN", "", ""}, "EN"), false},  // fewer marks than counted
      {deutung(1, {"EN", "EN"}, "EN"), false},    // more marks than counted
      {deutung(1, {"EN"}, ""), false},            // counted, yet the run names no mark
  };
  for (const auto& f : faelle) EXPECT_EQ(vs::urteil::marken_stimmen(f.d), f.ok) << f.d.fremdsprachig;
}

// The missing file in the error state: by its path below the data root, so "same file"
// can tell data/verlauf.json from a verlauf.json anywhere else.
TEST_F(StatistikSprache, FehlendeDateiMitIhremOrdner) {
  const auto grund = [](const fs::path& p) {
    return vs::klartext(std::make_exception_ptr(
        fs::filesystem_error("fehlt", p, std::make_error_code(std::errc::no_such_file_or_directory))));
  };
  sprache::sprache_setzen("en");
  EXPECT_EQ(grund("data/verlauf.json"), "A required file is missing: data/verlauf.json");
  EXPECT_EQ(grund(pfade::schreib_wurzel() / "data" / "verlauf.json"), "A required file is missing: data/verlauf.json");
  EXPECT_EQ(grund("/anderswo/verlauf.json"), "A required file is missing: /anderswo/verlauf.json");
}

// A file the analysis may not read (a read-only or foreign folder), or a system error without
// a file: the file by its path and the reason in the user's words, never a sentence that names
// nothing, the library's English or a type name.
TEST_F(StatistikSprache, VerweigerteDateiMitIhremGrund) {
  const fs::path archiv = pfade::schreib_wurzel() / "data" / "verlauf.json";
  const auto verweigert = std::make_exception_ptr(
      fs::filesystem_error("status", archiv, std::make_error_code(std::errc::permission_denied)));
  const auto ohne_datei = std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::no_space_on_device)));
  for (const char* sprache : {"de", "en"}) {
    SCOPED_TRACE(sprache);
    sprache::sprache_setzen(sprache);
    EXPECT_EQ(vs::klartext(verweigert), "data/verlauf.json: " + systemgrund::text(EACCES) + ".");
    EXPECT_EQ(vs::klartext(ohne_datei), systemgrund::text(ENOSPC));
  }
}

TEST(StatistikSelbsttest, OhneLesbaresArchivUndOhneAnzeigeEndetMitEins) {
  // An archive that cannot be read (a folder in its place) and no display: the archive
  // fails once, naming the file and the reason, every check over its runs and the report
  // is skipped with that cause (never passed, never a second failure), the window run
  // fails for the display, and the run goes on to its result line; the user's folder
  // stays as it was.
  fs::create_directories(history_archive::archivpfad());
  const char* anzeige = std::getenv("DISPLAY");
  const std::optional<std::string> gemerkt = anzeige ? std::optional<std::string>(anzeige) : std::nullopt;
  ::unsetenv("DISPLAY");
  testing::internal::CaptureStdout();
  const int code = vs::selbsttest();
  const std::string aus = testing::internal::GetCapturedStdout();
  if (gemerkt) ::setenv("DISPLAY", gemerkt->c_str(), 1);
  EXPECT_EQ(code, 1);
  EXPECT_NE(aus.find("  FEHLER  Fensterlauf  -> "), std::string::npos) << aus.substr(aus.size() > 400 ? aus.size() - 400 : 0);
  const std::string ursache = "  FEHLER  Archiv lesbar  -> verlauf.json nicht lesbar: " +
                              history_archive::archivpfad().string() + ": ein Ordner, keine Datei\n";
  EXPECT_NE(aus.find(ursache), std::string::npos) << aus;
  EXPECT_EQ(aus.find("verlauf.json", aus.find(ursache) + ursache.size()), std::string::npos) << aus;
  for (const char* text : {"genug Daten (mindestens 10 Durchgänge)", "Gruppen aus Durchgängen", "führende Gruppe",
                           "Vertrauensregel", "beide Seiten der Bestenliste", "ganzes Archiv gedeutet", "etwas zu zeigen",
                           "Prüfungen am neuesten Durchgang", "Archiv vorhanden", "Bericht geschrieben", "Adresse"})
    EXPECT_NE(aus.find(fmt::format("  SPRUNG  {}  -> Archiv nicht lesbar\n", text)), std::string::npos) << text << "\n" << aus;
  EXPECT_NE(aus.find("\n2 FEHLER. (11 übersprungen)\n"), std::string::npos) << aus;
  EXPECT_TRUE(fs::is_directory(history_archive::archivpfad()));
}

TEST(StatistikSelbsttest, ProbearchivNurInEinenOrdnerOhneArchiv) {
  const fs::path archiv = history_archive::archivpfad();
  EXPECT_EQ(vs::probearchiv_schreiben(), 0);
  const auto runs = history_archive::als_liste(*history_archive::archivstand());
  EXPECT_EQ(runs.size(), 14u);
  test::schreiben(archiv, "{\"durchgaenge\": []}");
  EXPECT_EQ(vs::probearchiv_schreiben(), 1);
  EXPECT_EQ(test::lesen(archiv), "{\"durchgaenge\": []}");
}

}  // namespace
}  // namespace qv
