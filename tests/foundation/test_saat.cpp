// Seeding of the shipped data: copy, renew untouched, keep changed, merge the item
// list, folders only gain files, and nothing of the user's is lost on a failure.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include "foundation/datenformen.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/saat.hpp"
#include "support/testumgebung.hpp"
#include "support/veraenderung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
using json_io::Json;
using Namen = std::vector<std::string>;

// The shipped folder is a fixture of the test; the data folder lies below QUARN_DATEN.
struct Saat : ::testing::Test {
  fs::path programm = test::neuer_ordner("programm");
  fs::path mit = programm / "data";
  fs::path daten = fs::path(std::getenv("QUARN_DATEN")) / "data";

  void SetUp() override {
    pfade::vorgeben({.gefroren = false, .projekt = programm});
    pfade::Zwischenstand::saat_ueberspringen();
  }
  void liefern(const std::string& name, const std::string& text) { test::schreiben(mit / name, text); }
  void aendern(const std::string& name, const std::string& text) { test::schreiben(daten / name, text); }
  std::string kopie(const std::string& name) { return test::lesen(daten / name); }
  Json buch() { return json_io::lesen(daten / pfade::SAATBUCH).value_or(Json()); }
  std::string summe(const std::string& text) { return pruefsummen::sha256_hex(text); }
  // A second name for the user's copy: a copy written in place would change it too.
  fs::path verknuepfen(const std::string& name) {
    const fs::path zweit = daten.parent_path() / ("zweit-" + fs::path(name).filename().string());
    fs::create_hard_link(daten / name, zweit);
    return zweit;
  }
};

TEST_F(Saat, ErsterStartKopiertAllesZweiterNichts) {
  liefern("codex.json", "{}");
  liefern("items.json", "[]");
  liefern("builds.json", "[1]");
  liefern("verlauf.json", "[]");  // not a seed file: never copied
  liefern("sprites/spr_a.png", "a");
  liefern("sprites/tief/spr_b.png", "b");
  liefern("ziffern/vorlagen.json", "{}");
  fs::last_write_time(mit / "builds.json", fs::file_time_type::clock::now() - std::chrono::hours(30));

  const auto erste = pfade::erstbefuellen();
  EXPECT_EQ(erste.betrieb, "entwicklung");
  EXPECT_EQ(erste.gesaet, (Namen{"items.json", "builds.json", "codex.json"}));
  EXPECT_EQ(erste.sprites, 3);
  EXPECT_TRUE(erste.fehler.empty());
  EXPECT_FALSE(erste.uebersprungen);
  EXPECT_EQ(kopie("sprites/tief/spr_b.png"), "b");
  EXPECT_FALSE(fs::exists(daten / "verlauf.json"));
  EXPECT_EQ(fs::last_write_time(daten / "builds.json"), fs::last_write_time(mit / "builds.json"));

  Json b = buch();
  ASSERT_TRUE(b.is_object());
  EXPECT_EQ(b["saat"], Json({{"items.json", summe("[]")}, {"builds.json", summe("[1]")}, {"codex.json", summe("{}")}}));
  EXPECT_EQ(b["res_dir"], mit.string());
  EXPECT_TRUE(b["zuletzt"].is_string());
  // Keys of other writers survive a rewrite.
  b["eigen"] = 7;
  b["zuletzt"] = "2000-01-01T00:00:00";
  const std::string buchtext = json_io::text(b, 1);
  test::schreiben(daten / pfade::SAATBUCH, buchtext);

  // A start with nothing to do writes nothing, not even the book's time.
  const auto zweite = pfade::erstbefuellen();
  EXPECT_TRUE(zweite.gesaet.empty() && zweite.erneuert.empty() && zweite.behalten.empty());
  EXPECT_EQ(zweite.sprites, 0);
  EXPECT_EQ(kopie(pfade::SAATBUCH), buchtext);

  // One that renews a file records it, with its time.
  liefern("items.json", R"([{"slug": "a"}])");
  const auto dritte = pfade::erstbefuellen();
  EXPECT_EQ(dritte.erneuert, Namen{"items.json"});
  b = buch();
  EXPECT_EQ(b["saat"]["items.json"], summe(R"([{"slug": "a"}])"));
  EXPECT_NE(b["zuletzt"], "2000-01-01T00:00:00");
  EXPECT_EQ(b["eigen"], 7);
}

TEST_F(Saat, NeueMitlieferungErneuertUnberuehrteUndBehaeltGeaenderte) {
  liefern("builds.json", R"([{"slug": "b1"}])");
  liefern("codex.json", "{}");
  liefern("sprites/spr_a.png", "a");
  pfade::erstbefuellen();

  // Changed copy, same shipped file: nothing happens.
  aendern("codex.json", "{\"meins\": 1}");
  EXPECT_TRUE(pfade::erstbefuellen().behalten.empty());
  EXPECT_EQ(kopie("codex.json"), "{\"meins\": 1}");

  const fs::path alte_kopie = verknuepfen("builds.json");
  liefern("builds.json", R"([{"slug": "b2"}])");
  liefern("codex.json", "{\"neu\": 1}");
  aendern("sprites/spr_a.png", "meins");
  liefern("sprites/spr_c.png", "c");
  const auto b = pfade::erstbefuellen();
  EXPECT_EQ(b.erneuert, Namen{"builds.json"});
  EXPECT_EQ(b.behalten, Namen{"codex.json"});
  EXPECT_EQ(b.sprites, 1);
  EXPECT_EQ(kopie("builds.json"), R"([{"slug": "b2"}])");
  EXPECT_EQ(test::lesen(alte_kopie), R"([{"slug": "b1"}])");  // replaced, never rewritten in place
  EXPECT_EQ(kopie("codex.json"), "{\"meins\": 1}");
  EXPECT_EQ(kopie("sprites/spr_a.png"), "meins");
  EXPECT_EQ(kopie("sprites/spr_c.png"), "c");
  EXPECT_EQ(buch()["saat"]["codex.json"], summe("{\"neu\": 1}"));

  // The kept copy is looked at again only when the shipped file changes again.
  const auto danach = pfade::erstbefuellen();
  EXPECT_TRUE(danach.erneuert.empty() && danach.behalten.empty());
}

TEST_F(Saat, ItemlisteWirdFeldweiseZusammengefuehrt) {
  liefern("items.json", R"([{"slug": "a"}])");
  pfade::erstbefuellen();
  aendern("items.json", R"([
 {"slug": "schwert", "sprite": "spr_schwert", "pack": "Flame", "rarity": "rare", "damage_type": "melee"},
 {"slug": "schwert", "sprite": "spr_schwert2", "pack": "Holy"},
 {"slug": "alt_name", "sprite": "spr_lanze", "pack": "Moon", "rarity": "epic"},
 {"slug": "zweit", "sprite": "spr_lanze", "pack": "Dark"},
 {"slug": "nur_beim_nutzer", "pack": "Frost"},
 {"slug": "voll", "pack": "Storm", "rarity": "common", "damage_type": "ranged"}
])");
  const fs::path alte_kopie = verknuepfen("items.json");
  liefern("items.json", R"([
 {"slug": "lanze", "name_de": "Silberlanze", "sprite": "spr_lanze", "pack": null, "eigen": [1]},
 {"slug": "voll", "pack": "Witch", "rarity": "legendary", "damage_type": "magic"},
 {"slug": "schwert", "sprite": "spr_neu", "pack": "", "rarity": "", "damage_type": "melee"},
 {"slug": "neu", "sprite": "spr_x"}
])");
  const auto b = pfade::erstbefuellen();
  EXPECT_EQ(b.verschmolzen, Namen{"items.json"});
  EXPECT_TRUE(b.behalten.empty() && b.erneuert.empty());
  EXPECT_NE(test::lesen(alte_kopie), kopie("items.json"));

  // The shipped list in shipped order; by slug (the last one of a repeated slug),
  // else by sprite (the first one of a repeated sprite); shipped values win.
  const Json erwartet = json_io::parsen(R"([
 {"slug": "lanze", "name_de": "Silberlanze", "sprite": "spr_lanze", "pack": "Moon", "eigen": [1], "rarity": "epic"},
 {"slug": "voll", "pack": "Witch", "rarity": "legendary", "damage_type": "magic"},
 {"slug": "schwert", "sprite": "spr_neu", "pack": "Holy", "rarity": "", "damage_type": "melee"},
 {"slug": "neu", "sprite": "spr_x"}
])").value();
  EXPECT_EQ(kopie("items.json"), json_io::text(erwartet, 1));
  EXPECT_EQ(buch()["saat"]["items.json"], summe(test::lesen(mit / "items.json")));
}

TEST_F(Saat, UnlesbareItemlisteLaesstDieKopieWieSieIst) {
  struct Fall { const char* name; std::string nutzer; std::string geliefert; };
  const Fall faelle[] = {
      {"Kopie kein JSON", "[{\"slug\": ", "[{\"slug\": \"a\"}]"},
      {"Kopie kein UTF-8", "[{\"slug\": \"caf\xE9\", \"pack\": \"Holy\"}]", "[{\"slug\": \"a\"}]"},
      {"Kopie keine Liste", "{\"slug\": \"a\"}", "[{\"slug\": \"a\"}]"},
      {"Kopie mit Eintrag falscher Art", "[{\"slug\": \"a\", \"pack\": \"Holy\"}, 7]", "[{\"slug\": \"a\"}]"},
      {"Kopie mit Feld falscher Art", "[{\"slug\": \"a\", \"pack\": 5}]", "[{\"slug\": \"a\"}]"},
      {"Lieferung leer", "[{\"slug\": \"a\", \"pack\": \"Holy\"}]", "[]"},
      {"Lieferung kein JSON", "[{\"slug\": \"a\", \"pack\": \"Holy\"}]", "[{"},
      {"Lieferung mit doppeltem Slug", "[{\"slug\": \"a\", \"pack\": \"Holy\"}]", "[{\"slug\": \"a\"}, {\"slug\": \"a\"}]"},
  };
  for (const auto& f : faelle) {
    fs::remove_all(daten);
    pfade::angelegte_vergessen();
    liefern("items.json", "[{\"slug\": \"start\"}]");
    pfade::erstbefuellen();
    aendern("items.json", f.nutzer);
    liefern("items.json", f.geliefert);
    const auto b = pfade::erstbefuellen();
    EXPECT_EQ(b.behalten, Namen{"items.json"}) << f.name;
    EXPECT_FALSE(b.verschmolzen) << f.name;
    EXPECT_EQ(kopie("items.json"), f.nutzer) << f.name;
    EXPECT_EQ(buch()["saat"]["items.json"], summe(f.geliefert)) << f.name;
    // Said, naming the list that could not be merged.
    ASSERT_EQ(b.fehler.size(), 1u) << f.name;
    EXPECT_TRUE(b.fehler[0].starts_with("items.json: nicht zusammengefuehrt, die bisherige Liste bleibt - ")) << b.fehler[0];
    const std::string genannt = (f.name[0] == 'K' ? daten : mit).string() + "/items.json";
    EXPECT_NE(b.fehler[0].find(genannt), std::string::npos) << b.fehler[0];
  }
}

// A shipped file is judged as its readers judge the user's: a damaged one, or one far
// smaller than the untouched copy it would renew, leaves that copy as it is and names
// the shipped file. Its sum is not recorded, so a sound file of a later update renews
// the copy after all.
TEST_F(Saat, BeschaedigteMitlieferungErneuertNichts) {
  const auto liste = [](const std::string& vorn, int n, const std::string& hinten) {
    std::string t = "[";
    for (int i = 1; i <= n; ++i) t += (i > 1 ? ", " : "") + vorn + std::to_string(i) + hinten;
    return t + "]";
  };
  const std::string texte = "{\"eintraege\": " + liste("{\"bereich\": \"gegenstand\", \"schluessel\": \"k", 10, "\"}") + "}";
  const std::string kompendium = "{\"eintraege\": " + liste("{\"bereich\": \"gegenstand\", \"slug\": \"s", 3, "\"}") + "}";
  const auto kompendium_mit = [&](int n) {
    return "{\"eintraege\": " + liste("{\"bereich\": \"gegenstand\", \"slug\": \"s", n, "\"}") + "}";
  };
  struct Fall {
    const char* datei;
    std::string gesund, kaputt, spaeter;  // the first shipped file, the damaged one, a sound later one
    std::string grund;                    // what the message says of the damaged one
  };
  const Fall faelle[] = {
      {"codex.json", kompendium, kompendium.substr(0, 40), kompendium + " ", "bricht nach 40 Bytes ab"},
      // Sound JSON, but a third of the entries gone: no update ships that.
      {"codex.json", kompendium_mit(455), kompendium_mit(300), kompendium_mit(452),
       "enthaelt nur 300 Eintraege, die bisherige Datei 455 Eintraege"},
      {"items.json", liste("{\"slug\": \"i", 185, "\"}"), liste("{\"slug\": \"i", 125, "\"}"),
       liste("{\"slug\": \"i", 167, "\"}"), "enthaelt nur 125 Eintraege, die bisherige Datei 185 Eintraege"},
      {"builds.json", R"([{"slug": "b1"}])", R"({"a": 1})", R"([{"slug": "b2"}])", "ist keine Liste, sondern ein Objekt"},
      {"spieltexte.json", texte, "{\"eintraege\": [{\"bereich\": \"gegenstand\", \"schluessel\": \"k1\"}]}", texte + " ",
       "enthaelt nur 1 Eintrag, die bisherige Datei 10 Eintraege"},
      {"items.json", liste("{\"slug\": \"i", 10, "\"}"), R"([{"slug": "i1"}])", liste("{\"slug\": \"j", 10, "\"}"),
       "enthaelt nur 1 Eintrag, die bisherige Datei 10 Eintraege"},
      {"codex_roh.json", R"({"present": [{"slug": "p"}]})", R"({"present": [{"slug": 5}]})", R"({"present": [{"slug": "q"}]})",
       "\"present\": Eintrag 1: \"slug\" ist kein Text, sondern eine Zahl"},
      // Judged by the check the compendium builder makes: no slug twice.
      {"items.json", liste("{\"slug\": \"i", 10, "\"}"), liste("{\"slug\": \"i", 10, "\"}").insert(1, R"({"slug": "i4"}, )"),
       liste("{\"slug\": \"i", 10, "\"}") + " ", "Eintrag 5 (i4) doppelt, wie Eintrag 1"},
      {"builds.json", R"([{"slug": "b1"}, {"slug": "b2"}])", R"([{"slug": "b1"}, {"slug": "b2"}, {"slug": "b1"}])",
       R"([{"slug": "b2"}, {"slug": "b1"}])", "Eintrag 3 (b1) doppelt, wie Eintrag 1"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.datei);
    fs::remove_all(daten);
    pfade::angelegte_vergessen();
    liefern(f.datei, f.gesund);
    pfade::erstbefuellen();
    liefern(f.datei, f.kaputt);
    const auto b = pfade::erstbefuellen();
    EXPECT_EQ(kopie(f.datei), f.gesund);
    EXPECT_EQ(b.behalten, Namen{f.datei});
    EXPECT_TRUE(b.erneuert.empty());
    ASSERT_EQ(b.fehler.size(), 1u);
    EXPECT_EQ(b.fehler[0], std::string(f.datei) + ": nicht erneuert, die bisherige Datei bleibt - die mitgelieferte " +
                               (mit / f.datei).string() + (f.grund.starts_with("\"") || f.grund.starts_with("Eintrag") ? ": " : " ") + f.grund);
    EXPECT_EQ(buch()["saat"][f.datei], summe(f.gesund));
    liefern(f.datei, f.spaeter);
    const auto danach = pfade::erstbefuellen();
    EXPECT_EQ(danach.erneuert, Namen{f.datei});
    EXPECT_EQ(kopie(f.datei), f.spaeter);
  }
  // A changed item list is merged: a shipped list that lost a third of its entries is no base for it.
  fs::remove_all(daten);
  pfade::angelegte_vergessen();
  liefern("items.json", liste("{\"slug\": \"i", 185, "\"}"));
  pfade::erstbefuellen();
  const std::string eigene = liste("{\"slug\": \"i", 185, "\", \"pack\": \"Holy\"}");
  aendern("items.json", eigene);
  liefern("items.json", liste("{\"slug\": \"i", 125, "\"}"));
  const auto b = pfade::erstbefuellen();
  EXPECT_EQ(kopie("items.json"), eigene);
  EXPECT_FALSE(b.verschmolzen);
  ASSERT_EQ(b.fehler.size(), 1u);
  EXPECT_EQ(b.fehler[0], "items.json: nicht zusammengefuehrt, die bisherige Liste bleibt - " + (mit / "items.json").string() +
                             " enthaelt nur 125 Eintraege, die bisherige Liste 185 Eintraege");
}

// A shipped file changed as files change in the wild renews an untouched copy only when
// its readers take it: the copy stays byte for byte and the shipped file is named, or the
// copy is the shipped file and reads as sound. The same data in another form renews it;
// what is no JSON, and a file with far fewer entries (quelldatei::zu_wenige), never do.
TEST_F(Saat, EigenschaftMitlieferungErneuertNurGesundes) {
  struct Datei {
    std::string name, liste;
    bool umfang;  // the list is what its size is judged by
  };
  const std::vector<Datei> dateien = {{"items.json", "", true},          {"builds.json", "", false},
                                      {"codex.json", "/eintraege", true}, {"spieltexte.json", "/eintraege", true},
                                      {"codex_roh.json", "/consumable", false},
                                      {"begegnung_optionen.json", "/begegnungen", true}};
  test::eigenschaft(100, [&] {
    const Datei f = dateien[*rc::gen::resize(100, rc::gen::inRange<std::size_t>(0, dateien.size()))];
    const std::string gesund = test::lesen(test::quellbaum() / "data" / f.name);
    const auto v = test::ziehen(gesund, f.liste);
    fs::remove_all(daten);
    pfade::angelegte_vergessen();
    liefern(f.name, gesund);
    pfade::erstbefuellen();
    liefern(f.name, v.text);
    const auto b = pfade::erstbefuellen();
    const std::string jetzt = kopie(f.name);
    const bool erneuert = jetzt != gesund || v.text == gesund;
    RC_TAG(test::name(v.art), erneuert ? "erneuert" : "behalten");
    if (!erneuert) {
      RC_ASSERT(b.fehler.size() == 1u);
      RC_ASSERT(b.fehler[0].find((mit / f.name).string()) != std::string::npos);
      RC_ASSERT(!v.nur_form);
      return;
    }
    const bool wie_geliefert = jetzt == v.text;  // (flags: the files are too large to print)
    RC_ASSERT(wie_geliefert);
    RC_ASSERT(!v.kaputt);
    RC_ASSERT(!v.ausser_bereich);
    RC_ASSERT(!f.umfang || !quelldatei::zu_wenige(v.eintraege, v.eintraege_vorher));
    const auto gelesen = quelldatei::json_lesen(daten / f.name);
    RC_ASSERT(gelesen.has_value());
    RC_ASSERT(!datenformen::mangel(f.name, *gelesen));
  });
}

// The merge of a new shipped item list, either list changed as files change: it leaves the
// user's list byte for byte and names the list it could not use, or it writes what the same
// data written plainly gives; whatever of the user's list it does not carry on is kept in a
// copy beside it, byte for byte.
TEST_F(Saat, EigenschaftAbgleichDerItemliste) {
  Json neu_json = json_io::parsen(test::lesen(test::quellbaum() / "data" / "items.json")).value();
  Json nutzer_json = neu_json;
  // Learned fields the new list leaves empty, and an item only the user has.
  for (std::size_t i = 0; i < 5; ++i) neu_json[i]["pack"] = "";
  nutzer_json.push_back(Json{{"slug", "nur_beim_nutzer"}, {"pack", "Moon"}});
  const std::string neu = json_io::text(neu_json, 1), nutzer = json_io::text(nutzer_json, 1);
  const auto abgleich = [](const std::string& mitgeliefert, const std::string& beim_nutzer) {
    const fs::path o = test::neuer_ordner("abgleich");
    test::schreiben(o / "mit.json", mitgeliefert);
    test::schreiben(o / "items.json", beim_nutzer);
    const auto v = pfade::items_verschmelzen(o / "mit.json", o / "items.json");
    return std::pair{o, v};
  };
  const auto [gesund_ordner, gesund] = abgleich(neu, nutzer);
  ASSERT_TRUE(gesund && gesund->geschrieben);
  const std::string gesund_ergebnis = test::lesen(gesund_ordner / "items.json");

  test::eigenschaft(150, [&] {
    const bool nutzerseite = *rc::gen::arbitrary<bool>();
    const auto v = test::ziehen(nutzerseite ? nutzer : neu, "");
    const auto [o, r] = abgleich(nutzerseite ? neu : v.text, nutzerseite ? v.text : nutzer);
    const std::string vorher = nutzerseite ? v.text : nutzer;
    RC_ASSERT(r.has_value());
    RC_TAG(test::name(v.art), nutzerseite ? "Nutzerliste" : "Lieferung", r->geschrieben ? "zusammengefuehrt" : "behalten");
    if (r->unbrauchbar) {
      const bool unberuehrt = test::lesen(o / "items.json") == vorher;
      RC_ASSERT(unberuehrt);
      RC_ASSERT(r->unbrauchbar->starts_with((o / (nutzerseite ? "items.json" : "mit.json")).string()));
      RC_ASSERT(!r->geschrieben);
      RC_ASSERT(!v.nur_form);
      return;
    }
    RC_ASSERT(r->geschrieben);
    RC_ASSERT(!v.kaputt);
    RC_ASSERT(!v.ausser_bereich);
    RC_ASSERT(nutzerseite || !quelldatei::zu_wenige(v.eintraege, v.eintraege_vorher));
    if (!r->nicht_uebernommen.empty()) {
      RC_ASSERT(r->kopie.has_value());
      const bool kopie_ganz = test::lesen(*r->kopie) == vorher;
      RC_ASSERT(kopie_ganz);
    }
    const std::string ergebnis = test::lesen(o / "items.json");
    if (v.nur_form) {
      const bool wie_gesund = ergebnis == gesund_ergebnis;
      RC_ASSERT(wie_gesund);
    } else if (const auto schlicht = test::schlicht(v.text); schlicht && *schlicht != v.text) {
      const auto [o2, r2] = abgleich(nutzerseite ? neu : *schlicht, nutzerseite ? *schlicht : nutzer);
      RC_ASSERT(r2 && r2->geschrieben);
      const bool gleich = test::lesen(o2 / "items.json") == ergebnis;
      RC_ASSERT(gleich);
    }
  });
}

TEST_F(Saat, OhneSaatbuchGiltJedeKopieAlsGeaendert) {
  liefern("builds.json", "[1]");
  liefern("items.json", R"([{"slug": "a", "pack": ""}])");
  pfade::erstbefuellen();
  aendern("items.json", R"([{"slug": "a", "pack": "Holy"}])");
  test::schreiben(daten / pfade::SAATBUCH, "kaputt");

  const auto b = pfade::erstbefuellen();
  EXPECT_EQ(b.behalten, Namen{"builds.json"});
  EXPECT_EQ(b.verschmolzen, Namen{"items.json"});
  EXPECT_EQ(kopie("builds.json"), "[1]");
  EXPECT_EQ(json_io::parsen(kopie("items.json")).value()[0]["pack"], "Holy");
  EXPECT_EQ(buch()["saat"]["builds.json"], summe("[1]"));
  EXPECT_TRUE(pfade::erstbefuellen().behalten.empty());
}

// Without a book to trust, the merge makes the shipped list the user's: whatever of the
// user's list it does not carry on (an item only the user had, read from the game by a
// tool; an entry the user edited; one found only by its sprite) survives in a copy, named
// on the console, and a damaged book is kept too. What the shipped list explains (a
// learned field it fills itself, fields it adds) needs no copy.
TEST_F(Saat, OhneVerlaesslichesSaatbuchBleibtNichtsVerloren) {
  const std::string geliefert = R"([{"slug": "a", "sprite": "spr_a", "pack": ""}, {"slug": "b", "sprite": "spr_b", "pack": "Moon"}])";
  const std::string nur_beim_nutzer = R"([{"slug": "a", "sprite": "spr_a", "pack": "Holy"}, {"slug": "eigen", "pack": "Moon"}])";
  struct Fall {
    const char* name;
    std::optional<std::string> buch;  // nothing: no book at all
    std::string nutzer;
    std::string fehlend;  // how the console line names what the copy keeps; empty: no copy
  };
  for (const auto& f : {Fall{"ohne Buch", std::nullopt, nur_beim_nutzer, "1 Eintrag der bisherigen Liste steht so nicht in der neuen (eigen)"},
                        Fall{"Buch abgeschnitten", R"({"saat": {"items.json": ")", nur_beim_nutzer,
                             "1 Eintrag der bisherigen Liste steht so nicht in der neuen (eigen)"},
                        Fall{"Buch eine Liste", "[1]", nur_beim_nutzer, "1 Eintrag der bisherigen Liste steht so nicht in der neuen (eigen)"},
                        Fall{"gleiches Bild, anderer Slug", std::nullopt,
                             R"([{"slug": "a_alt", "sprite": "spr_a", "pack": "Holy"}, {"slug": "eigen", "sprite": "spr_b"}])",
                             "2 Eintraege der bisherigen Liste stehen so nicht in der neuen (a_alt, eigen)"},
                        Fall{"gelieferter Eintrag bearbeitet", "kaputt",
                             R"([{"slug": "a", "sprite": "spr_a", "pack": "Holy", "name": "Mein A"}, {"slug": "b", "sprite": "spr_b", "notiz": "gut"}])",
                             "2 Eintraege der bisherigen Liste stehen so nicht in der neuen (a, b)"},
                        Fall{"nichts nur beim Nutzer", "kaputt", R"([{"slug": "a", "pack": "Holy"}, {"slug": "b", "pack": ""}])", ""},
                        Fall{"Lernfeld, das die Lieferung kennt", std::nullopt, R"([{"slug": "a", "pack": "Holy"}, {"slug": "b", "sprite": "spr_b", "pack": "Alt"}])", ""}}) {
    SCOPED_TRACE(f.name);
    fs::remove_all(daten);
    pfade::angelegte_vergessen();
    liefern("items.json", geliefert);
    aendern("items.json", f.nutzer);
    if (f.buch) test::schreiben(daten / pfade::SAATBUCH, *f.buch);

    const auto b = pfade::erstbefuellen();
    EXPECT_EQ(b.verschmolzen, Namen{"items.json"});
    EXPECT_TRUE(b.fehler.empty()) << b.fehler.front();
    EXPECT_EQ(json_io::parsen(kopie("items.json")).value()[0]["pack"], "Holy");
    std::map<std::string, std::string> daneben;  // copies beside the data: name -> content
    for (const auto& e : fs::directory_iterator(daten))
      if (const auto n = e.path().filename().string(); n.starts_with("items.") || n.starts_with("mitlieferung."))
        if (n != "items.json" && n != pfade::SAATBUCH) daneben[n] = test::lesen(e.path());
    std::size_t erwartet = 0;
    if (!f.fehlend.empty()) {
      ++erwartet;
      const auto it = std::find_if(daneben.begin(), daneben.end(), [](const auto& d) { return d.first.starts_with("items.vor-abgleich-"); });
      ASSERT_NE(it, daneben.end());
      EXPECT_EQ(it->second, f.nutzer);  // byte for byte
      EXPECT_TRUE(std::ranges::any_of(b.gesichert, [&](const std::string& z) {
        return z == "items.json: " + f.fehlend + " - die bisherige Liste liegt als " + it->first + " daneben";
      })) << ::testing::PrintToString(b.gesichert);
    }
    if (f.buch) {
      ++erwartet;
      const auto it = std::find_if(daneben.begin(), daneben.end(), [](const auto& d) { return d.first.starts_with("mitlieferung.kaputt-"); });
      ASSERT_NE(it, daneben.end());
      EXPECT_EQ(it->second, *f.buch);
      EXPECT_TRUE(std::ranges::any_of(b.gesichert, [&](const std::string& z) {
        return z.starts_with("mitlieferung.json war unlesbar (") && z.find(it->first) != std::string::npos;
      })) << ::testing::PrintToString(b.gesichert);
    }
    EXPECT_EQ(daneben.size(), erwartet);
    EXPECT_EQ(b.gesichert.size(), erwartet);
    // The new book is sound: the next start neither merges nor copies again.
    EXPECT_EQ(buch()["saat"]["items.json"], summe(geliefert));
    const auto danach = pfade::erstbefuellen();
    EXPECT_FALSE(danach.verschmolzen);
    EXPECT_TRUE(danach.gesichert.empty());
  }
}

TEST_F(Saat, FehlerWerdenGemeldetUndBeimNaechstenStartWiederholt) {
  liefern("builds.json", "[1]");
  liefern("paket_vorlagen/de/vorlagen.json", "{}");
  liefern("ziffern/vorlagen.json", "{}");
  test::schreiben(daten / "paket_vorlagen", "eine Datei");  // the folder can't be made

  // No file may grow past 2 bytes for a moment: the copy of "[1]" can't be written.
  rlimit vorher{};
  ::getrlimit(RLIMIT_FSIZE, &vorher);
  const auto signal_vorher = std::signal(SIGXFSZ, SIG_IGN);
  rlimit eng = vorher;
  eng.rlim_cur = 2;
  ::setrlimit(RLIMIT_FSIZE, &eng);
  const auto b = pfade::erstbefuellen();
  ::setrlimit(RLIMIT_FSIZE, &vorher);
  std::signal(SIGXFSZ, signal_vorher);

  ASSERT_EQ(b.fehler.size(), 2u);
  EXPECT_TRUE(b.fehler[0].starts_with("builds.json: ")) << b.fehler[0];
  EXPECT_TRUE(b.fehler[1].starts_with("paket_vorlagen: ")) << b.fehler[1];
  EXPECT_TRUE(b.gesaet.empty());
  EXPECT_EQ(b.sprites, 1);  // the other folder goes on
  EXPECT_FALSE(buch()["saat"].contains("builds.json"));

  EXPECT_EQ(test::temporaere_dateien(daten), 0);
  fs::remove(daten / "paket_vorlagen");
  const auto danach = pfade::erstbefuellen();
  EXPECT_EQ(danach.gesaet, Namen{"builds.json"});
  EXPECT_EQ(danach.sprites, 1);
  EXPECT_TRUE(danach.fehler.empty());
}

TEST_F(Saat, UebersprungenOhneEigeneQuelle) {
  liefern("items.json", "[]");
  ::unsetenv("QUARN_DATEN");  // uninstalled: the data folder is the shipped one
  testing::internal::CaptureStdout();
  const auto b = pfade::erstbefuellen(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "pfade: nichts zu erstbefuellen - " + mit.string() + " ist selbst die Mitlieferung.\n");
  EXPECT_EQ(b.uebersprungen, "Quelle und Ziel sind derselbe Ordner");
  EXPECT_FALSE(fs::exists(mit / pfade::SAATBUCH));

  const fs::path leer = test::neuer_ordner("ohne");
  pfade::vorgeben({.gefroren = false, .projekt = leer});
  ::setenv("QUARN_DATEN", daten.parent_path().c_str(), 1);
  EXPECT_EQ(pfade::erstbefuellen().uebersprungen, "keine Mitlieferung unter " + (leer / "data").string());
  EXPECT_FALSE(fs::exists(daten / pfade::SAATBUCH));
}

TEST_F(Saat, BereitLaeuftEinmalJeProzess) {
  liefern("items.json", "[]");
  liefern("sprites/spr_a.png", "a");
  pfade::Zwischenstand::saat_vergessen();
  const auto erste = pfade::bereit();
  EXPECT_EQ(erste.gesaet, Namen{"items.json"});
  EXPECT_EQ(erste.sprites, 1);
  fs::remove(daten / "items.json");
  EXPECT_EQ(pfade::bereit(), erste);
  EXPECT_FALSE(fs::exists(daten / "items.json"));

  testing::internal::CaptureStdout();
  pfade::erstbefuellen(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pfade: 1 erstbefuellt, 0 erneuert, 0 behalten, 0 Bilder ergaenzt.\n");
}

}  // namespace
}  // namespace qv
