// The compendium builder and its developer tool: joining game texts with the wiki
// structure, the item-list extension with its field guard, and the self-check.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <sstream>

#include "foundation/json_io.hpp"
#include "foundation/quelldatei.hpp"
#include "game/codex.hpp"
#include "game/codex_bauen.hpp"
#include "game/codex_werkzeug.hpp"
#include "game/game_texts.hpp"
#include "support/testumgebung.hpp"
#include "support/veraenderung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = json_io::Json;

Json satz(const std::string& bereich, const std::string& schluessel, const std::string& name_de,
          const std::string& name_en, Json de = Json::array(), Json en = Json::array(), Json extra = Json::object()) {
  return Json{{"bereich", bereich}, {"schluessel", schluessel}, {"name_de", name_de}, {"name_en", name_en},
              {"texte_de", de},     {"texte_en", en},           {"extra", extra}};
}

Json seite(const std::string& slug, const std::string& name, const std::string& effekt = "", Json weiteres = Json::object()) {
  Json s{{"slug", slug}, {"name", name}, {"sprite", nullptr}, {"url", "https://wiki.example/" + slug}, {"effekt", effekt}};
  for (const auto& [k, v] : weiteres.items()) s[k] = v;
  return s;
}

// A small data folder with the cases that make joining hard.
fs::path kleiner_ordner() {
  const fs::path d = test::neuer_ordner("quellen");
  Json items = Json::array();
  items.push_back(Json{{"slug", "sword"}, {"name", "Sword"}, {"name_de", "Schwert"}, {"sprite", "spr_sword"},
                       {"ability", "Hit."}, {"url", "https://wiki.example/Sword"}, {"rarity", "rare"}, {"pack", "Neutral"}});
  items.push_back(Json{{"slug", "bow"}, {"name", "Bow"}, {"name_de", ""}, {"sprite", "spr_bow"}, {"ability", ""},
                       {"url", nullptr}, {"rarity", ""}, {"pack", ""}});
  items.push_back(Json{{"slug", "gap"}, {"name", "Gap"}, {"name_de", ""}, {"sprite", ""}, {"ability", ""},
                       {"url", ""}, {"rarity", ""}, {"pack", ""}});
  test::schreiben(d / "items.json", json_io::text(items, 1));

  Json roh = Json::object();
  roh["present"] = Json::array();
  roh["consumable"] = Json::array({seite("potion", "Potion", "Heal 5.", {{"typ", "consumable"}, {"kosten_gold", 3}})});
  roh["slot"] = Json::array({seite("damage", "Damage Slot"), seite("midas", "Midas Slot")});
  roh["encounter"] = Json::array({seite("hermit", "Hermit", "Choose.", {{"erster_tag", 4}})});
  roh["status"] = Json::array({seite("bleed", "Bleed"), seite("burn", "Burn"), seite("poison", "Poison")});
  test::schreiben(d / "codex_roh.json", json_io::text(roh, 1));

  Json opt{{"begegnungen",
            {{"hermit",
              {{"optionen",
                Json::array({Json{{"name", "Wisdom"}, {"sprite", "spr_owl"}}, Json{{"name", "Patience"}, {"sprite", "spr_patience"}},
                             Json{{"name", "Nothing"}, {"sprite", "spr_nothing"}}})}}}}}};
  test::schreiben(d / "begegnung_optionen.json", json_io::text(opt, 1));

  Json e = Json::array();
  e.push_back(satz("gegenstand", "sword", "Schwert", "Sword", {"Triff."}, {"Hit."}));
  e.push_back(satz("gegenstand", "bow", "", "Bow", Json::array(), {"Shoot."}));
  e.push_back(satz("gegenstand", "gap", "Luecke", "Gap", {"", " ", "c", "d", ""}, {"", "", "C", "D", nullptr}));
  e.push_back(satz("gegenstand", "box", "Kiste", "Box", {"Oeffnen."}, {"Open. You CAN'T Triple Presents."}));
  e.push_back(satz("platz", "dmg", "Schaden-Platz", "Damage Slot", {"Mehr."}, {"More."}, {{"objekt_vermutet", "obj_slotDmg"}}));
  e.push_back(satz("platz", "midasSlot", "Midas-Platz", "Midas Slot", {"Gold."}, {"Gold."}));
  for (const auto& [k, s, de, en] : std::vector<std::tuple<std::string, int, std::string, std::string>>{
           {"hermit1", 1, "Weisheit", "Wisdom"}, {"hermit2", 2, "Geduld", "Patience"}, {"hermit3", 3, "Ruhe", "Calm"},
           {"ghost2", 2, "Spuk", "Haunt"},       {"ghost1", 1, "Schreck", "Fright"}})
    e.push_back(satz("begegnung", k, de, en, {"t"}, {"t"},
                     {{"art", "stufe"}, {"gruppe", k.substr(0, k.size() - 1)}, {"stufe", s}, {"tipp_de", "Tipp"}}));
  e.push_back(satz("begegnung", "hermit", "Eremit", "Hermit", Json::array(), Json::array(), {{"art", "gruppe"}}));
  e.push_back(satz("begegnung", "used", "", "Used", Json::array(), Json::array(),
                   {{"quell_abschnitt", "encounters"}, {"quell_schluessel", {"used"}}}));
  e.push_back(satz("oberflaeche", "used", "Benutzt", "", Json::array(), Json::array(),
                   {{"quell_abschnitt", "ui"}, {"quell_schluessel", {"used"}}}));
  e.push_back(satz("effekt", "bleed", "", "", {"Blutung: Gegner bluten."}, {"Bleed: Enemies bleed."}));
  e.push_back(satz("effekt", "burn", "", "", {"Brand: Heiss."}, {"Fire: Hot."}));
  e.push_back(satz("effekt", "poison", "", "", {"Gift: Au."}, {"Poison poison poison poison: Ouch."}));
  e.push_back(satz("duos", "visions_1", "", "Visions", Json::array(), {"See."}, {{"untergruppe", "seher"}}));
  test::schreiben(d / "spieltexte.json", json_io::text(Json{{"quelle", "spiel"}, {"eintraege", e}}, 1));
  return d;
}

const Json& eintrag(const Json& doc, const std::string& bereich, const std::string& slug) {
  for (const auto& e : doc["eintraege"])
    if (e["bereich"] == bereich && e["slug"] == slug) return e;
  static const Json leer;
  ADD_FAILURE() << bereich << "/" << slug << " fehlt";
  return leer;
}

TEST(CodexBauen, VerbindetSpieltexteMitWikiStruktur) {
  const Json doc = codex_bauen::bauen(kleiner_ordner(), {.still = true, .erzeugt = "2026-01-01T00:00:00", .nur_konserve = true});
  EXPECT_EQ(doc["quellen"]["spieldateien"]["quelle"], "zwischenspeicher");

  const Json& sword = eintrag(doc, "gegenstand", "sword");
  EXPECT_EQ(sword["quelle_text"], "spiel:de+en");
  EXPECT_EQ(sword["quelle_struktur"], "extern+spiel");
  EXPECT_EQ(sword["extra"]["seltenheit"], "rare");

  const Json& bow = eintrag(doc, "gegenstand", "bow");
  EXPECT_EQ(bow["quelle_text"], "spiel:en");
  EXPECT_EQ(bow["extra"]["text_rueckfall"], true);
  EXPECT_EQ(bow["extra"]["herkunft"]["name"], "spiel");
  EXPECT_EQ(bow["extra"]["herkunft"]["sprite"], "extern");
  EXPECT_EQ(bow["sprite"], "spr_bow");
  EXPECT_EQ(bow["extra"]["ohne_quarn_seite"], true);
  EXPECT_TRUE(bow["url"].is_null());

  // Gaps before a star level's text are content, empty texts at the end are not.
  EXPECT_EQ(eintrag(doc, "gegenstand", "gap")["texte_de"], Json({"", "", "c", "d"}));
  EXPECT_EQ(eintrag(doc, "gegenstand", "gap")["texte"], Json({"", "", "C", "D"}));
  // The present mark in any case makes a present.
  EXPECT_EQ(eintrag(doc, "geschenk", "box")["extra"]["nur_im_spiel"], true);

  const Json& potion = eintrag(doc, "verbrauch", "potion");
  EXPECT_EQ(potion["texte"], Json({"Heal 5."}));
  EXPECT_EQ(potion["quelle_text"], "extern:en");
  EXPECT_EQ(potion["extra"]["herkunft"]["texte"], "extern");
  EXPECT_EQ(potion["extra"]["kosten_gold"], 3);

  EXPECT_EQ(eintrag(doc, "platz", "damage")["extra"]["spiel_schluessel"], "dmg");
  EXPECT_EQ(eintrag(doc, "platz", "damage")["extra"]["objekt"], "obj_slotDmg");
  EXPECT_EQ(eintrag(doc, "platz", "midas")["extra"]["spiel_schluessel"], "midasSlot");

  // Images come from the page's load order; a choice without option keeps no position.
  const Json& h1 = eintrag(doc, "wahl", "hermit1");
  EXPECT_EQ(h1["sprite"], "spr_owl");
  EXPECT_EQ(h1["extra"]["position"], 1);
  EXPECT_EQ(h1["extra"]["zuordnung"], "ladereihenfolge");
  EXPECT_EQ(eintrag(doc, "wahl", "hermit2")["extra"]["position"], 2);
  EXPECT_EQ(eintrag(doc, "wahl", "hermit2")["extra"]["zuordnung"], "eigenname");
  const Json& h3 = eintrag(doc, "wahl", "hermit3");
  EXPECT_TRUE(h3["extra"]["position"].is_null());
  EXPECT_EQ(h3["extra"]["sprite_quelle"], "abgeleitet");
  EXPECT_EQ(h3["extra"]["sprite_vermutet"], "spr_hermit3");
  EXPECT_EQ(eintrag(doc, "begegnung", "hermit")["extra"]["optionen"], Json({"hermit1", "hermit2", "hermit3"}));
  EXPECT_EQ(doc["begegnungen_bericht"]["optionen_zugeordnet"], 2);
  EXPECT_EQ(doc["begegnungen_bericht"]["optionen_offen"], Json({"hermit/Nothing"}));
  EXPECT_EQ(doc["begegnungen_bericht"]["gruppen_ohne_quarn"], Json({"ghost"}));
  const Json& ghost = eintrag(doc, "begegnung", "ghost");
  EXPECT_EQ(ghost["extra"]["nur_im_spiel"], true);
  EXPECT_EQ(ghost["extra"]["sprite_vermutet"], "spr_ghost");
  EXPECT_EQ(ghost["extra"]["optionen"], Json({"ghost1", "ghost2"}));

  // Effect names from the text prefix, only when the English one matches the name.
  EXPECT_EQ(eintrag(doc, "effekt", "bleed")["name_de"], "Blutung");
  EXPECT_EQ(eintrag(doc, "effekt", "bleed")["extra"]["herkunft"]["name_de"], "abgeleitet:textpraefix");
  EXPECT_EQ(eintrag(doc, "effekt", "burn")["name_de"], "");
  EXPECT_EQ(eintrag(doc, "effekt", "poison")["name_de"], "");

  // The user-interface text split over two sections becomes one entry.
  const Json& used = eintrag(doc, "oberflaeche", "used");
  EXPECT_EQ(used["name"], "Used");
  EXPECT_EQ(used["name_de"], "Benutzt");
  EXPECT_EQ(used["extra"]["quell_abschnitt"], "encounters+ui");
  EXPECT_EQ(doc["zusammengelegt"], Json({"used"}));
  EXPECT_EQ(eintrag(doc, "duos", "visions_1")["extra"]["einsprachig_englisch"], true);

  // Ordered by area, then slug; no pair twice.
  std::set<std::pair<std::string, std::string>> paare;
  for (const auto& x : doc["eintraege"]) EXPECT_TRUE(paare.insert({x["bereich"].get<std::string>(), x["slug"].get<std::string>()}).second) << x["slug"];
  EXPECT_EQ(doc["eintraege"][0]["slug"], "bow");
}

TEST(CodexBauen, FehlendeQuellenUndHalberBauLassenDieAlteDateiStehen) {
  const fs::path d = kleiner_ordner();
  const codex_bauen::Bauoptionen leise{.still = true, .erzeugt = std::nullopt, .nur_konserve = true};
  const fs::path ziel = codex_bauen::speichern(d, leise);
  const std::string alt = test::lesen(ziel);
  ASSERT_FALSE(alt.empty());

  // A missing source stops the build and the old compendium stays (every damaged form of
  // each source, through the command line, is the table of test_beschaedigte_quellen).
  const std::string ernte = " - nichts geschrieben; bitte die Datei pruefen oder durch die eigene Wiki-Ernte ersetzen "
                            "(quarn-dev datensatz --ziel ORDNER schreibt einen Probesatz).";
  struct Fall {
    const char* datei;
    std::optional<std::string> inhalt;  // nothing: the file is missing
    std::string meldung;                // how the message starts
    std::string rat;                    // how it ends
  };
  const Fall faelle[] = {
      {"spieltexte.json", std::nullopt, "Keine Spieltexte - weder Spiel noch data/spieltexte.json.", ""},
      {"codex_roh.json", std::nullopt,
       (d / "codex_roh.json").string() + " fehlt - nichts geschrieben; bitte die eigene Wiki-Ernte dorthin legen "
                                         "(quarn-dev datensatz --ziel ORDNER schreibt einen Probesatz).",
       ""},
      // Without items there is nothing to build the items' entries from.
      {"items.json", std::nullopt, (d / "items.json").string() + " fehlt", ernte},
      {"items.json", "[]", (d / "items.json").string() + " enthaelt keine Eintraege", ernte},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.datei) + ": " + f.inhalt.value_or("(fehlt)"));
    const std::string gesund = test::lesen(d / f.datei);
    fs::remove(d / f.datei);
    if (f.inhalt) test::schreiben(d / f.datei, *f.inhalt);
    try {
      codex_bauen::speichern(d, leise);
      ADD_FAILURE() << "gebaut";
    } catch (const codex_bauen::Baufehler& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(f.meldung)) << e.what();
      EXPECT_TRUE(std::string(e.what()).ends_with(f.rat)) << e.what();
      EXPECT_EQ(std::string(e.what()).find("scrape_quarn"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::lesen(ziel), alt);
    if (f.inhalt) { EXPECT_EQ(test::lesen(d / f.datei), *f.inhalt); }
    test::schreiben(d / f.datei, gesund);
  }
  // Without the option map the build goes on with none.
  fs::remove(d / "begegnung_optionen.json");
  EXPECT_EQ(codex_bauen::bauen(d, leise)["begegnungen_bericht"]["optionen_zugeordnet"], 0);
  for (const auto& e : fs::directory_iterator(d)) EXPECT_EQ(e.path().extension(), ".json") << e.path();
}

// The game is there but its locale files give nothing, and there is no cache: the message
// says so instead of claiming the game is missing.
TEST(CodexBauen, UnlesbareSprachdateienOhneKonserve) {
  const fs::path d = kleiner_ordner();
  fs::remove(d / "spieltexte.json");
  const fs::path spiel = test::neuer_ordner("spiel");
  test::schreiben(spiel / "locales" / "en.json", "{\"item\": ");
  test::schreiben(spiel / "locales" / "ge.json", "{}");
  ::setenv(game_texts::UMGEBUNGSVARIABLE, spiel.c_str(), 1);
  game_texts::neu_laden();
  testing::internal::CaptureStdout();
  try {
    codex_bauen::bauen(d, {.still = true, .erzeugt = std::nullopt, .nur_konserve = false});
    ADD_FAILURE() << "gebaut";
  } catch (const codex_bauen::Baufehler& e) {
    EXPECT_EQ(std::string(e.what()), "Keine Spieltexte - die Sprachdateien in " + (spiel / "locales").string() +
                                         " geben nichts her und " + (d / "spieltexte.json").string() + " fehlt.");
  }
  EXPECT_NE(testing::internal::GetCapturedStdout().find("game_texts: Sprachdateien nicht lesbar - en.json: "),
            std::string::npos);
  ::unsetenv(game_texts::UMGEBUNGSVARIABLE);
  game_texts::neu_laden();
}

// The users' own harvested data lives in items.json: an unreadable one stops the
// build with a message and exit 1, and nothing is written.
TEST(CodexWerkzeug, UnlesbareItemlisteStopptDenBau) {
  for (const std::string& inhalt : {std::string("[{\"slug\": \"a\""), std::string(64, '\0'), std::string(5000, '['),
                                   std::string("{\"slug\": \"a\"}")}) {
    const fs::path d = kleiner_ordner();
    test::schreiben(d / "items.json", inhalt);
    const std::string codex_vorher = fs::exists(d / "codex.json") ? test::lesen(d / "codex.json") : "";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(codex_werkzeug::main_({"bauen"}, d), 1);
    (void)testing::internal::GetCapturedStdout();
    const std::string fehler = testing::internal::GetCapturedStderr();
    EXPECT_NE(fehler.find("Kompendium nicht gebaut: " + (d / "items.json").string()), std::string::npos) << fehler;
    EXPECT_NE(fehler.find(" - nichts geschrieben; "), std::string::npos) << fehler;
    EXPECT_EQ(test::lesen(d / "items.json"), inhalt);
    EXPECT_EQ(fs::exists(d / "codex.json") ? test::lesen(d / "codex.json") : "", codex_vorher);
  }
}

TEST(CodexBauen, ItemsErgaenzenIstWiederholbarUndBewachtDieFelder) {
  const fs::path d = kleiner_ordner();
  const Json bericht = codex_bauen::items_ergaenzen(d);
  EXPECT_EQ(bericht["items"], 3);
  EXPECT_EQ(bericht["mit_deutsch"], 2);
  EXPECT_EQ(bericht["textluecken"], 1);
  EXPECT_EQ(bericht["ohne_spieleintrag"], Json::array());
  const std::string einmal = test::lesen(d / "items.json");
  codex_bauen::items_ergaenzen(d);
  EXPECT_EQ(test::lesen(d / "items.json"), einmal);
  const Json items = *json_io::lesen(d / "items.json");
  EXPECT_EQ(items[0]["ability"], "Hit.");
  EXPECT_EQ(items[0]["ability_de"], "Triff.");
  EXPECT_EQ(items[2]["ability_stufen"], Json({3, 4}));
  EXPECT_TRUE(items[1]["ability_de"].is_null());
  EXPECT_EQ(items[1]["ability_stufen"], Json({1}));

  // Items differ in their fields: one new without game record, one without the optional
  // url, one with a field of a harvest's own. Each is kept with every field it had; only
  // the six text fields of an item the game knows are renewed.
  struct Fall {
    const char* name;
    std::function<void(Json&)> aendern;
  };
  const Fall faelle[] = {
      {"neues Item ohne Spieleintrag",
       [](Json& l) { l.push_back(Json{{"slug", "neu"}, {"name", "Neu"}, {"sprite", ""}, {"url", ""}}); }},
      {"ohne url", [](Json& l) { l[0].erase("url"); }},
      {"eigenes Feld", [](Json& l) { l[1]["notiz_der_ernte"] = Json{{"seite", 3}}; }},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Json eingabe = items;
    f.aendern(eingabe);
    test::schreiben(d / "items.json", json_io::text(eingabe, 1));
    const Json b = codex_bauen::items_ergaenzen(d);
    const Json aus = *json_io::lesen(d / "items.json");
    ASSERT_EQ(aus.size(), eingabe.size());
    for (std::size_t i = 0; i < aus.size(); ++i)
      for (const auto& [k, w] : eingabe[i].items()) EXPECT_EQ(aus[i][k], w) << eingabe[i]["slug"] << "/" << k;
    EXPECT_EQ(b["ohne_spieleintrag"], eingabe.size() > 3 ? Json({"neu"}) : Json::array());
  }
}

// The shipped data in a fresh folder, optionally changed before checking.
fs::path mitgeliefert(const std::string& name) {
  const fs::path d = test::neuer_ordner(name);
  fs::copy(test::quellbaum() / "data", d, fs::copy_options::recursive);
  return d;
}

struct Ausgabe {
  int code;
  std::string text;
  std::string fehler;  // stderr
};

Ausgabe werkzeug(const std::vector<std::string>& args, const fs::path& d) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = codex_werkzeug::main_(args, d);
  std::string text = testing::internal::GetCapturedStdout();
  return {code, std::move(text), testing::internal::GetCapturedStderr()};
}

TEST(CodexWerkzeug, BefehleUndSollzahlen) {
  const fs::path d = mitgeliefert("daten");
  const Ausgabe bericht = werkzeug({"PRUEFEN"}, d);
  EXPECT_EQ(bericht.code, 0) << bericht.text;
  EXPECT_TRUE(bericht.text.ends_with("Selbstpruefung bestanden.\n")) << bericht.text;
  EXPECT_EQ(werkzeug({}, d).code, 0);
  EXPECT_EQ(werkzeug({"hilfe"}, d).code, 0);
  const Ausgabe unbekannt = werkzeug({"backen"}, d);
  EXPECT_EQ(unbekannt.code, 2);
  EXPECT_EQ(unbekannt.text, "");
  EXPECT_EQ(unbekannt.fehler, "Unbekannter Befehl: backen\nBekannt: bericht, bauen, optionen, sprites\n");
  EXPECT_TRUE(werkzeug({"sprites"}, d).text.starts_with("0 Sprites geladen, "));
  // Without sources nothing can be built: one line and 1.
  const Ausgabe leer = werkzeug({"bericht"}, test::neuer_ordner("leer"));
  EXPECT_EQ(leer.code, 1);
  EXPECT_TRUE(leer.text.starts_with("Kompendium nicht verfuegbar: Kompendium nicht ladbar (")) << leer.text;
  EXPECT_EQ(std::count(leer.text.begin(), leer.text.end(), '\n'), 1) << leer.text;
  EXPECT_NE(leer.text.find("codex_roh.json fehlt"), std::string::npos) << leer.text;

  // One consumable fewer in both sources.
  Json roh = *json_io::lesen(d / "codex_roh.json");
  const std::string weg = roh["consumable"].back()["slug"];
  roh["consumable"].erase(roh["consumable"].size() - 1);
  test::schreiben(d / "codex_roh.json", json_io::text(roh, 1));
  Json texte = *json_io::lesen(d / "spieltexte.json");
  Json rest = Json::array();
  for (const auto& e : texte["eintraege"])
    if (!(e["bereich"] == "verbrauch" && e["schluessel"] == weg)) rest.push_back(e);
  texte["eintraege"] = rest;
  test::schreiben(d / "spieltexte.json", json_io::text(texte, 1));
  // The report's checks judge the new files before they are written: a failed one writes nothing.
  const std::string codex_vorher = test::lesen(d / "codex.json"), items_vorher = test::lesen(d / "items.json");
  const Ausgabe weniger = werkzeug({"bauen"}, d);
  EXPECT_EQ(weniger.code, 1);
  EXPECT_NE(weniger.text.find("verbrauch: 66 statt 67"), std::string::npos) << weniger.text;
  EXPECT_EQ(weniger.text.find("geschrieben: "), std::string::npos);
  EXPECT_TRUE(weniger.text.ends_with("Selbstpruefung FEHLGESCHLAGEN.\n"));
  EXPECT_EQ(weniger.fehler, "Kompendium nicht gebaut: die Selbstpruefung schlaegt fehl (verbrauch: 66 statt 67) - nichts "
                            "geschrieben; codex.json und items.json bleiben, wie sie waren.\n");
  EXPECT_EQ(test::lesen(d / "codex.json"), codex_vorher);
  EXPECT_EQ(test::lesen(d / "items.json"), items_vorher);
}

// The build judges every input before it writes: a source that lost most of its entries
// (against the pages that name them or the previous build), a slug or an option twice,
// stops it with the file and what is wrong, and both stores stay byte for byte. A sound
// item list whose entries carry different fields builds, and keeps them all.
TEST(CodexWerkzeug, JedeEingabeVorDemSchreibenGeprueft) {
  struct Fall {
    const char* name;
    const char* datei;
    std::function<void(Json&)> aendern;
    std::vector<std::string> sagt;  // what the message holds after the file's path; empty: it builds
  };
  const auto erster_eintrag = [](Json& l) { l = Json::array({l.at(0)}); };
  const Fall faelle[] = {
      {"Spieltexte mit einem Eintrag", "spieltexte.json", [](Json& d) { d["eintraege"] = Json::array({d["eintraege"][0]}); },
       {": kennt nur 1 der 185 Items, die items.json mit Spieltexten fuehrt"}},
      {"Itemliste mit einem Eintrag", "items.json", erster_eintrag,
       {" enthaelt nur ", " der 158 Items, die die Paketseiten in codex_roh.json nennen"}},
      {"Slug doppelt", "items.json", [](Json& l) { l.push_back(l[0]); },
       {": Eintrag 186 (" , ") doppelt, wie Eintrag 1"}},
      {"Option doppelt", "begegnung_optionen.json",
       [](Json& d) {
         auto& o = d["begegnungen"].begin().value()["optionen"];
         o.push_back(o[0]);
       },
       {": \"begegnungen\"/\"", "\"/\"optionen\": Eintrag ", " doppelt, wie Eintrag 1"}},
      {"Optionen einer Begegnung", "begegnung_optionen.json",
       [](Json& d) { d["begegnungen"] = Json{{d["begegnungen"].begin().key(), d["begegnungen"].begin().value()}}; },
       {" enthaelt nur 1 Eintrag - der letzte Bau in codex.json nahm 27"}},
      // A third gone is far fewer too, not only all but one.
      {"Itemliste mit 125 von 185", "items.json", [](Json& l) { l.erase(l.begin() + 125, l.end()); },
       {" enthaelt nur "}},
      {"Optionen von 15 Begegnungen", "begegnung_optionen.json",
       [](Json& d) {
         while (d["begegnungen"].size() > 15) {
           const std::string letzte = std::prev(d["begegnungen"].end()).key();
           d["begegnungen"].erase(letzte);
         }
       },
       {" enthaelt nur 15 Eintraege - der letzte Bau in codex.json nahm 27"}},
      {"eine Verbrauchsseite", "codex_roh.json", [](Json& d) { d["consumable"] = Json::array({d["consumable"][0]}); },
       {": \"consumable\" enthaelt nur 1 Eintrag - der letzte Bau in codex.json nahm 67"}},
      {"Item ohne url", "items.json", [](Json& l) { l[0].erase("url"); }, {}},
      {"Item mit eigenem Feld", "items.json", [](Json& l) { l[3]["ernte_notiz"] = "von Hand"; }, {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path d = mitgeliefert("daten");
    Json doc = *json_io::lesen(d / f.datei);
    f.aendern(doc);
    test::schreiben(d / f.datei, json_io::text(doc, 1));
    const std::string codex_vorher = test::lesen(d / "codex.json"), items_vorher = test::lesen(d / "items.json");
    const Ausgabe a = werkzeug({"bauen"}, d);
    if (f.sagt.empty()) {
      EXPECT_EQ(a.code, 0) << a.fehler << a.text.substr(0, 2000);
      const Json items = *json_io::lesen(d / "items.json");
      for (std::size_t i = 0; i < doc.size(); ++i)
        for (const auto& [k, w] : doc[i].items()) EXPECT_TRUE(items[i].contains(k)) << doc[i]["slug"] << "/" << k;
      EXPECT_EQ(items[0].contains("url"), doc[0].contains("url"));
      continue;
    }
    EXPECT_EQ(a.code, 1);
    EXPECT_TRUE(a.fehler.starts_with("Kompendium nicht gebaut: " + (d / f.datei).string())) << a.fehler;
    for (const auto& teil : f.sagt) EXPECT_NE(a.fehler.find(teil), std::string::npos) << teil << "\n" << a.fehler;
    EXPECT_EQ(a.text.find("geschrieben"), std::string::npos);
    EXPECT_EQ(test::lesen(d / "codex.json"), codex_vorher);
    EXPECT_EQ(test::lesen(d / "items.json"), items_vorher);
  }
}

// The build over its inputs changed as files change in the wild: it stops with both
// stores byte for byte and says which file (or which of the report's checks) failed, or
// it ends as the build from the same data written plainly ends. The same data in another
// form builds as the sound files do; what is no JSON never builds, nor a source with far
// fewer entries (quelldatei::zu_wenige).
TEST(CodexWerkzeug, EigenschaftJedeVeraenderteEingabe) {
  struct Quelle {
    std::string datei, liste;
  };
  const std::vector<Quelle> quellen = {{"items.json", ""},
                                       {"spieltexte.json", "/eintraege"},
                                       {"begegnung_optionen.json", "/begegnungen"},
                                       {"codex_roh.json", "/consumable"}};
  const fs::path geliefert = test::quellbaum() / "data";
  // The shipped sources and compendium (the previous build); the images are only counted by the report.
  const auto ordner = [&] {
    const fs::path d = test::neuer_ordner("lauf");
    for (const char* n : {"items.json", "codex.json", "codex_roh.json", "begegnung_optionen.json", "spieltexte.json"})
      fs::copy_file(geliefert / n, d / n);
    return d;
  };
  // Both stores as they came out, without the build's time.
  const auto ergebnis = [](const fs::path& d) {
    std::string kompendium = test::lesen(d / "codex.json");
    if (const auto zeit = kompendium.find("\"erzeugt\": \""); zeit != std::string::npos) kompendium.erase(zeit, 32);
    return kompendium + test::lesen(d / "items.json");
  };
  const auto roh = [](const fs::path& d) { return test::lesen(d / "codex.json") + test::lesen(d / "items.json"); };
  const fs::path gesund_ordner = ordner();
  ASSERT_EQ(werkzeug({"bauen"}, gesund_ordner).code, 0);
  const std::string gesund = ergebnis(gesund_ordner);

  test::eigenschaft(40, [&] {
    const Quelle q = quellen[*rc::gen::resize(100, rc::gen::inRange<std::size_t>(0, quellen.size()))];
    const auto v = test::ziehen(test::lesen(geliefert / q.datei), q.liste);
    const fs::path d = ordner();
    test::schreiben(d / q.datei, v.text);
    const std::string vorher = roh(d);
    const Ausgabe a = werkzeug({"bauen"}, d);
    RC_LOG() << q.datei << ": " << a.fehler << "\n";
    RC_TAG(test::name(v.art), a.code == 0 ? "gebaut" : "gestoppt");
    if (a.code != 0) {
      const bool unberuehrt = roh(d) == vorher;  // (a flag: the stores are too large to print)
      RC_ASSERT(unberuehrt);
      RC_ASSERT(a.fehler.starts_with("Kompendium nicht gebaut: " + (d / q.datei).string()) ||
                a.fehler.starts_with("Kompendium nicht gebaut: die Selbstpruefung schlaegt fehl ("));
      RC_ASSERT(!v.nur_form);
    } else {
      RC_ASSERT(!v.kaputt);
      RC_ASSERT(!quelldatei::zu_wenige(v.eintraege, v.eintraege_vorher));
      if (v.nur_form) {
        const bool wie_gesund = ergebnis(d) == gesund;
        RC_ASSERT(wie_gesund);
      }
    }
    // Neither the verdict nor the result depends on the form the data came in.
    if (const auto schlicht = test::schlicht(v.text); schlicht && !v.nur_form && *schlicht != v.text) {
      const fs::path d2 = ordner();
      test::schreiben(d2 / q.datei, *schlicht);
      const Ausgabe b = werkzeug({"bauen"}, d2);
      RC_ASSERT(b.code == a.code);
      const bool gleich = a.code != 0 || ergebnis(d2) == ergebnis(d);
      RC_ASSERT(gleich);
      fs::remove_all(d2);
    }
    fs::remove_all(d);
  });
}

// The report's table adds the compendium's stored counts: a number beyond any count, a
// sum past the range and a text where a count belongs give "–" or 0, never a wrapped
// figure, a glued column or an abort.
TEST(CodexWerkzeug, BerichtMitZahlenAmRand) {
  const fs::path d = mitgeliefert("daten");
  Json doc = *json_io::lesen(d / "codex.json");
  Json& je = doc["statistik"]["je_bereich"];
  je["gegenstand"]["gesamt"] = INT64_MAX;
  je["geschenk"]["gesamt"] = INT64_MAX;
  je["verbrauch"]["deutsch"] = 1e300;
  doc["statistik"]["je_quelle_text"]["zahl_als_text"] = "viele";
  test::schreiben(d / "codex.json", json_io::text(doc, 1));
  const Ausgabe bericht = werkzeug({"bericht"}, d);
  const auto zeile = [&](const std::string& anfang) {
    const auto von = bericht.text.find("\n" + anfang);
    return von == std::string::npos ? std::string() : bericht.text.substr(von + 1, bericht.text.find('\n', von + 1) - von - 1);
  };
  const auto spalten = [](const std::string& z) {
    std::vector<std::string> w;
    std::istringstream ein(z.substr(std::min<std::size_t>(z.size(), 20)));
    for (std::string s; ein >> s;) w.push_back(s);
    return w;
  };
  ASSERT_EQ(spalten(zeile("*Gegenstaende")).size(), 7u) << bericht.text;
  EXPECT_EQ(spalten(zeile("*Gegenstaende"))[0], "9223372036854775807");
  EXPECT_EQ(spalten(zeile("*Verbrauchsgueter"))[2], "–") << bericht.text;
  const auto summe = spalten(zeile("Summe"));
  ASSERT_EQ(summe.size(), 7u) << bericht.text;
  EXPECT_EQ(summe[0], "–");
  EXPECT_EQ(summe[2], "–");
  EXPECT_EQ(summe[1].find('-'), std::string::npos) << summe[1];
  EXPECT_NE(bericht.text.find("  zahl_als_text      0\n"), std::string::npos) << bericht.text;
  EXPECT_TRUE(bericht.text.ends_with("Selbstpruefung bestanden.\n")) << bericht.text;
}

TEST(CodexWerkzeug, DoppelteSlugsUndVerlaufskennungen) {
  const fs::path d = mitgeliefert("daten");
  Json doc = *json_io::lesen(d / "codex.json");
  for (const auto& e : doc["eintraege"])
    if (e["bereich"] == "wahl") {
      doc["eintraege"].push_back(e);
      break;
    }
  test::schreiben(d / "codex.json", json_io::text(doc, 1));
  Json lauf{{"begegnungen", {"none", "NULL", "spr_wisdom", "spr_unbekannt"}},
            {"platz_verbesserungen", {{"1", "spr_perk3"}, {"2", "obj_slotBurn"}}},
            {"turm", Json::array({Json{{"objekt", "obj_iceSpear"}}})}};
  test::schreiben(d / "verlauf.json", json_io::text(Json{{"durchgaenge", {lauf}}}, 1));
  const auto r = codex_werkzeug::selbstpruefung(d);
  EXPECT_FALSE(r.ok);
  const auto hat = [&](const std::string& f) { return std::find(r.fehler.begin(), r.fehler.end(), f) != r.fehler.end(); };
  EXPECT_TRUE(hat("1 doppelte Slugs"));
  EXPECT_TRUE(hat("1 Kennungen im falschen Bereich: spr_perk3 -> perk/perk3"));
  const Json& b = r.befunde["verlauf"]["je_art"]["begegnungen"];
  EXPECT_EQ(b["nicht_gewaehlt"], 2);
  EXPECT_EQ(b["offen"], Json({"spr_unbekannt"}));
  EXPECT_EQ(b["verschieden"], 2);
  EXPECT_EQ(r.befunde["verlauf"]["je_art"]["turm"]["aufgeloest"], Json({"obj_iceSpear"}));
}

// The share of resolved identifiers rounds like every figure the program writes: an
// exact half to the even digit (1 of 16 is 6.25 %, written 6.2).
TEST(CodexWerkzeug, AnteilRundetHalbeZurGeradenZiffer) {
  const fs::path d = mitgeliefert("daten");
  Json turm = Json::array({Json{{"objekt", "obj_iceSpear"}}});
  for (int i = 0; i < 15; ++i) turm.push_back(Json{{"objekt", "obj_unbekannt" + std::to_string(i)}});
  test::schreiben(d / "verlauf.json", json_io::text(Json{{"durchgaenge", {Json{{"turm", turm}}}}}, 1));
  const codex::Codex codex(d, false);
  const Json verlauf = codex_werkzeug::_pruefe_verlauf(codex, d);
  EXPECT_EQ(verlauf["kennungen"], 16);
  EXPECT_EQ(verlauf["aufgeloest"], 1);
  EXPECT_EQ(verlauf["anteil"], 6.2);
}

}  // namespace
}  // namespace qv
