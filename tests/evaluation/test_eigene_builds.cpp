// The own-builds store: tolerant and strict reads, the brake, atomic writes.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "evaluation/eigene_builds.hpp"
#include "foundation/ablage.hpp"
#include "foundation/json_io.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/speicher.hpp"
#include "support/testumgebung.hpp"
#include "support/veraenderung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
namespace eb = eigene_builds;
using Json = json_io::Json;

// The folder's files but the stores' locks.
std::vector<fs::path> dateien(const fs::path& ordner) {
  std::vector<fs::path> aus;
  for (const auto& e : fs::directory_iterator(ordner))
    if (!speicher::ist_sperrdatei(e.path().filename().string())) aus.push_back(e.path());
  return aus;
}

Json build(const std::string& slug, const std::string& name) {
  return Json{{"slug", slug}, {"name", name}, {"items", {"a"}}, {"core", {"a"}}, {"flex", Json::array()}};
}

bool neues_build_vorne(Json& daten, const Json& b) {
  daten["builds"].insert(daten["builds"].begin(), b);
  return true;
}

// The self-check's "Erneuern behaelt Name und Notiz" fails whenever the refresh did not
// happen as it claims, also when nothing changed at all.
TEST(EigeneBuildsSelbstpruefung, ErneuernFehltOhneEchteErneuerung) {
  const Json vorher{{"slug", "frost"}, {"name", "Mein Name"}, {"notiz", "Notiz"}, {"quelle_ids", {"a", "b"}}, {"quelle_anzahl", 2}};
  Json erneuert = vorher;
  erneuert["quelle_ids"] = {"a", "b", "neu"};
  erneuert["quelle_anzahl"] = 3;
  const auto mit = [&](const char* feld, Json wert) {
    Json b = erneuert;
    b[feld] = std::move(wert);
    return b;
  };
  eb::PflegeBericht gemeldet, still;
  gemeldet.erneuert = {"Mein Name"};
  struct Fall {
    const char* name;
    const eb::PflegeBericht& bericht;
    std::optional<Json> nachher;
    bool ok;
  };
  const Fall faelle[] = {
      {"erneuert", gemeldet, erneuert, true},
      {"nichts geschah", still, vorher, false},
      {"gemeldet, doch die Quellen blieben", gemeldet, vorher, false},
      {"neue Quelle, doch nicht gemeldet", still, erneuert, false},
      {"Quelle ohne Zaehlung", gemeldet, mit("quelle_anzahl", 2), false},
      {"Name ueberschrieben", gemeldet, mit("name", "Frost (automatisch)"), false},
      {"Notiz verloren", gemeldet, mit("notiz", ""), false},
      {"Build verschwunden", gemeldet, std::nullopt, false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(eb::erneuern_behaelt(f.bericht, vorher, f.nachher, "neu", "Mein Name", "Notiz"), f.ok) << f.name;
}

// An automatic template carries its group's name; a group named after a meta build finds
// that name taken and gets a number, as creating gives it. No other name passes.
TEST(EigeneBuildsSelbstpruefung, VorlagenNameIstDieGruppeOderIhreNummer) {
  const std::set<std::string> metas{"soulspiker", "silver moon"};
  struct Fall {
    const char* name;
    const char* gruppe;
    bool ok;
  };
  const Fall faelle[] = {
      {"Heilig", "Heilig", true},
      {"SoulSpiker (2)", "SoulSpiker", true},
      {"Silver Moon (3)", "Silver Moon", true},
      {"Heilig (2)", "Heilig", false},        // nothing took "Heilig"
      {"SoulSpiker", "Heilig", false},
      {"SoulSpiker (1)", "SoulSpiker", false},
      {"SoulSpiker (02)", "SoulSpiker", false},
      {"SoulSpiker (2a)", "SoulSpiker", false},
      {"SoulSpiker ()", "SoulSpiker", false},
      {"SoulSpiker 2", "SoulSpiker", false},
      {"Mein Name", "SoulSpiker", false},
      {"Heilig", "", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(eb::nach_gruppe_benannt(f.name, f.gruppe, metas), f.ok) << f.name << " / " << f.gruppe;
}

// The check judges the user's own store as the program reads it: one the program could
// not take as it stands fails the check, in one line that names the file and why, and
// nothing else fails; a sound one, or none yet, fails nothing. Either way the user's
// file stays byte for byte, and nothing lies set aside beside it.
TEST(EigeneBuildsSelbstpruefung, DieDateiDesNutzersWieDasProgrammSieLiest) {
  const std::string gesund = json_io::text(Json{{"version", 1}, {"builds", {build("eigen-a", "A")}}}, 2);
  struct Fall {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    const char* grund;                // in the failed line; nullptr: the check passes
  };
  const Fall faelle[] = {
      {"keine Datei", std::nullopt, nullptr},
      {"gesund", gesund, nullptr},
      {"kein JSON", std::string("{ das ist kein JSON"), "ist kein gueltiges JSON"},
      {"abgeschnitten", gesund.substr(0, gesund.size() / 2), "bricht nach"},
      {"Liste statt Objekt", std::string("[]"), "oberste Ebene ist kein Objekt"},
      {"Eintrag ohne Build", std::string(R"({"version": 1, "builds": ["kein Build"]})"), "1 unbrauchbare(r) Eintrag"},
      {"falsch kodiert", std::string("{\"builds\": [], \"x\": \"\xff\"}"), "nicht lesbar"},
  };
  const std::string zeile = "  FEHLER eigene_builds.json des Nutzers lesbar  -> ";
  for (const auto& f : faelle) {
    const fs::path datei = eb::pfad();
    fs::remove(datei);
    if (f.text) test::schreiben(datei, *f.text);
    const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "eigene_builds"});
    const auto& aus = lauf.ausgabe;
    std::vector<std::string> fehler;
    std::istringstream zeilen(aus);
    for (std::string z; std::getline(zeilen, z);)
      if (z.starts_with("  FEHLER ")) fehler.push_back(z);
    if (!f.grund) {
      EXPECT_EQ(lauf.code, 0) << f.name << "\n" << aus;
      EXPECT_TRUE(fehler.empty()) << f.name << "\n" << aus;
    } else {
      EXPECT_EQ(lauf.code, 1) << f.name << "\n" << aus;
      ASSERT_EQ(fehler.size(), 1u) << f.name << "\n" << aus;
      EXPECT_TRUE(fehler[0].starts_with(zeile + datei.string())) << f.name << ": " << fehler[0];
      EXPECT_NE(fehler[0].find(f.grund), std::string::npos) << f.name << ": " << fehler[0];
    }
    EXPECT_EQ(fs::exists(datei), f.text.has_value()) << f.name;
    if (f.text) EXPECT_EQ(test::lesen(datei), *f.text) << f.name;
    for (const auto& e : fs::directory_iterator(datei.parent_path()))
      EXPECT_FALSE(e.path().filename().string().starts_with("eigene_builds.defekt-")) << f.name << ": " << e.path();
  }
}

TEST(EigeneBuilds, OhneDateiLeerUndNichtsAngelegt) {
  const fs::path ordner = test::neuer_ordner("leer");
  EXPECT_TRUE(eb::alle(ordner).empty());
  EXPECT_FALSE(eb::letzter_fehler());
  const Json d = eb::lade(true, ordner);
  EXPECT_EQ(d, Json::parse(R"({"version": 1, "builds": [], "erstellt": null, "geaendert": null})"));
  EXPECT_TRUE(dateien(ordner).empty());
}

TEST(EigeneBuilds, KaputteDateiWirdBeiseitegelegtUndDannFrischGeschrieben) {
  const fs::path ordner = test::neuer_ordner("kaputt");
  test::schreiben(eb::pfad(ordner), "{ das ist kein JSON");
  EXPECT_TRUE(eb::alle(ordner).empty());
  const auto liste = dateien(ordner);
  ASSERT_EQ(liste.size(), 1u);
  const std::string beiseite = liste[0].filename().string();
  EXPECT_TRUE(beiseite.starts_with("eigene_builds.defekt-") && beiseite.ends_with(".json")) << beiseite;
  EXPECT_EQ(test::lesen(liste[0]), "{ das ist kein JSON");
  ASSERT_TRUE(eb::letzter_fehler());
  EXPECT_TRUE(eb::letzter_fehler()->starts_with("eigene_builds.json war unlesbar (")) << *eb::letzter_fehler();
  EXPECT_TRUE(eb::letzter_fehler()->ends_with("beiseitegelegt als " + beiseite));

  EXPECT_TRUE(eb::bearbeiten([](Json& d) { return neues_build_vorne(d, build("eigen-x", "X")); }, true, ordner));
  EXPECT_EQ(eb::alle(ordner).size(), 1u);
  EXPECT_EQ(dateien(ordner).size(), 2u);
}

TEST(EigeneBuilds, FalscheFormenWerdenBeiseitegelegt) {
  struct Fall {
    const char* text;
    const char* grund;
  };
  const std::string tief = R"({"builds": [)" + std::string(100000, '[') + std::string(100000, ']') + "]}";
  for (const Fall& f : {Fall{"[1, 2]", "(oberste Ebene ist kein Objekt, sondern eine Liste)"},
                        Fall{R"({"builds": 3})", "(Feld 'builds' fehlt oder ist keine Liste)"},
                        Fall{tief.c_str(), "(ist mehr als 100 Ebenen tief verschachtelt)"},
                        Fall{R"({"builds": [{"slug": "eigen-a", "items": []})", "(bricht nach 44 Bytes ab)"}}) {
    const fs::path ordner = test::neuer_ordner("form");
    test::schreiben(eb::pfad(ordner), f.text);
    EXPECT_TRUE(eb::lade(true, ordner)["builds"].empty());
    EXPECT_NE(eb::letzter_fehler().value_or("").find(f.grund), std::string::npos)
        << *eb::letzter_fehler();
    EXPECT_FALSE(fs::exists(eb::pfad(ordner)));
  }
}

// One number beyond every range costs that one value: every build stays, the bad field
// reads as the build's default, the reason names the build and the field, and a write
// keeps the file as it was beside it before the number is gone from it.
TEST(EigeneBuilds, EineZahlAusserhalbKostetNurIhrenWert) {
  const fs::path ordner = test::neuer_ordner("zahl");
  const std::string text = R"({"version": 1, "builds": [
    {"slug": "eigen-a", "name": "A", "items": ["x"], "kern_schwelle": 1e400, "quelle_anzahl": 3},
    {"slug": "eigen-b", "name": "B", "items": ["y"], "core": ["y", -1e999], "kern_schwelle": 0.8, "notiz": "von Hand"}]})";
  test::schreiben(eb::pfad(ordner), text);
  (void)ablage::abholen();
  const auto alle = eb::alle(ordner);
  ASSERT_EQ(alle.size(), 2u);
  EXPECT_EQ(alle[0].roh["kern_schwelle"], eb::KERN_SCHWELLE);
  EXPECT_EQ(alle[0].roh["quelle_anzahl"], 3);
  EXPECT_EQ(alle[1].roh["kern_schwelle"], 0.8);
  EXPECT_EQ(alle[1].roh["items"], Json({"y"}));
  EXPECT_EQ(eb::letzter_fehler(), "eigene_builds.json haelt Zahlen ausserhalb jedes Bereichs (Build eigen-a: "
                                  "kern_schwelle, Build eigen-b: core.1) - sie gelten als fehlend, jeder Build hat dort "
                                  "seine Vorgabe");
  EXPECT_EQ(test::lesen(eb::pfad(ordner)), text);  // reading writes nothing
  EXPECT_EQ(dateien(ordner).size(), 1u);

  EXPECT_TRUE(eb::bearbeiten([](Json& d) { return (d["builds"][1]["notiz"] = "neu", true); }, true, ordner));
  const Json neu = *json_io::lesen(eb::pfad(ordner));
  ASSERT_EQ(neu["builds"].size(), 2u);
  EXPECT_EQ(neu["builds"][0]["kern_schwelle"], eb::KERN_SCHWELLE);
  EXPECT_EQ(neu["builds"][1]["notiz"], "neu");
  const auto vorfaelle = ablage::abholen();
  ASSERT_EQ(vorfaelle.size(), 1u);
  EXPECT_EQ(vorfaelle[0].art, ablage::Art::ZAHLEN_FEHLEND);
  EXPECT_EQ(vorfaelle[0].datei, "eigene_builds.json");
  EXPECT_TRUE(vorfaelle[0].kopie.starts_with("eigene_builds.kaputt-")) << vorfaelle[0].kopie;
  EXPECT_EQ(test::lesen(ordner / vorfaelle[0].kopie), text);
}

// A field of the wrong kind costs that field alone: every build stays with its other fields,
// the bad field reads as the build's default (a slug made from its name, unique in the store;
// an empty list of items), the warning names the build and the field, and the first write
// keeps the file as it was beside it.
TEST(EigeneBuilds, EinFeldFalscherArtKostetNurDiesesFeld) {
  struct Fall {
    const char* build;     // the hand-saved build, beside a sound one
    const char* slug;      // what it reads with
    const char* items;     // its items as read
    const char* warnung;   // the place named
  };
  const Fall faelle[] = {
      {R"({"slug": "eigen-chopper", "name": "Chopper", "items": "chopper", "notiz": "von Hand"})", "eigen-chopper", "[]",
       "Build Chopper: items ist keine Liste, sondern ein Text"},
      {R"({"slug": 5, "name": "Chopper", "items": ["axe"], "notiz": "von Hand"})", "eigen-chopper", R"(["axe"])",
       "Build Chopper: slug ist kein Text, sondern eine Zahl"},
      {R"({"slug": "", "name": "Chopper", "items": ["axe"], "notiz": "von Hand"})", "eigen-chopper", R"(["axe"])",
       "Build Chopper: slug ist leer"},
      {R"({"name": "Sound", "items": ["axe"], "notiz": "von Hand"})", "eigen-sound-2", R"(["axe"])",
       "Build Sound: slug fehlt"},
      {R"({"slug": null, "items": {"a": 1}, "notiz": "von Hand"})", "eigen-build", "[]",
       "Build Nr. 1: slug ist kein Text, sondern null; Build Nr. 1: items ist keine Liste, sondern ein Objekt"},
      {R"({"slug": "eigen-chopper", "name": "Chopper", "items": ["axe"], "core": "axe", "flex": {"a": 1}, "notiz": "von Hand"})",
       "eigen-chopper", R"(["axe"])",
       "Build Chopper: core ist keine Liste, sondern ein Text; Build Chopper: flex ist keine Liste, sondern ein Objekt"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.build);
    (void)ablage::abholen();
    const fs::path ordner = test::neuer_ordner("feldart");
    const std::string text = std::string(R"({"version": 1, "builds": [)") + f.build +
                             R"(, {"slug": "eigen-sound", "name": "Sound", "items": ["x"]}]})";
    test::schreiben(eb::pfad(ordner), text);
    const auto alle = eb::alle(ordner);
    ASSERT_EQ(alle.size(), 2u);
    EXPECT_EQ(alle[0].roh["slug"], f.slug);
    EXPECT_EQ(alle[0].roh["items"], Json::parse(f.items));
    EXPECT_EQ(alle[0].roh["notiz"], "von Hand");
    EXPECT_EQ(alle[1].roh["slug"], "eigen-sound");
    EXPECT_EQ(eb::letzter_fehler(), std::string("eigene_builds.json haelt Felder falscher Art (") + f.warnung +
                                        ") - jeder dieser Builds hat dort seine Vorgabe");
    EXPECT_EQ(test::lesen(eb::pfad(ordner)), text);  // reading writes nothing

    EXPECT_TRUE(eb::bearbeiten([](Json& d) { return neues_build_vorne(d, build("eigen-neu", "Neu")); }, true, ordner));
    const Json neu = *json_io::lesen(eb::pfad(ordner));
    ASSERT_EQ(neu["builds"].size(), 3u);
    EXPECT_EQ(neu["builds"][1]["slug"], f.slug);
    EXPECT_EQ(neu["builds"][1]["notiz"], "von Hand");
    const auto kopien = dateien(ordner);
    ASSERT_EQ(kopien.size(), 2u);
    const fs::path kopie = kopien[0].filename() == eb::DATEINAME ? kopien[1] : kopien[0];
    EXPECT_TRUE(kopie.filename().string().starts_with("eigene_builds.kaputt-")) << kopie;
    EXPECT_EQ(test::lesen(kopie), text);
    // The footer names the copy.
    EXPECT_EQ(ablage::abholen(), (std::vector<ablage::Vorfall>{{.datei = "eigene_builds.json",
                                                                .art = ablage::Art::FELDER_ERSETZT,
                                                                .kopie = kopie.filename().string()}}));
  }
}

// The store over its file changed as files change in the wild, at a user's change (a
// new build): the change stops with the file byte for byte and named; or the store is
// written and holds every build of the file a reader can use, a number beyond any range
// costing only its own value with the original kept beside; or the file was no store
// and lies set aside, byte for byte, beside a fresh one. The same data in another form
// gives what the sound file gives.
TEST(EigeneBuilds, EigenschaftJedeVeraenderteDatei) {
  Json builds = Json::array();
  for (int i = 0; i < 4; ++i)
    builds.push_back(Json{{"slug", "eigen-" + std::to_string(i)}, {"name", "Build " + std::to_string(i)}, {"tier", nullptr},
                          {"description", "Aus 2 Siegen."}, {"items", {"x", "y", "z"}}, {"core", {"x"}}, {"flex", {"y", "z"}},
                          {"url", nullptr}, {"herkunft", "eigen"}, {"quelle_ids", {"a1", "b2"}}, {"quelle_anzahl", 2},
                          {"quelle_siege", 2}, {"quelle_gegner", i % 2}, {"quelle_tag_bestes", 12 + i},
                          {"quelle_datum_von", "2026-07-01"}, {"quelle_datum_bis", nullptr}, {"gruppe", "Flamme"},
                          {"archetyp", "Feuer"}, {"kern_schwelle", 0.6}, {"kern_belegt", true},
                          {"kern_details", Json::array({Json{{"slug", "x"}, {"vorkommen", 2}, {"von", 2}, {"anteil", 1.0}, {"kern", true}}})},
                          {"erstellt", "2026-07-01T10:00:00"}, {"geaendert", "2026-07-02T10:00:00"}, {"notiz", "von Hand"}});
  builds[3]["automatisch"] = true;
  const std::string gesund = json_io::text(Json{{"version", 1}, {"builds", builds}, {"erstellt", "2026-07-01T10:00:00"},
                                                {"geaendert", "2026-07-02T10:00:00"}, {"automatik_verzicht", {"Frost"}}},
                                          2);
  struct Lauf {
    fs::path ordner;
    std::string fehler;  // empty: written
  };
  const auto aendern = [](const std::string& text) {
    Lauf l{test::neuer_ordner("speicher"), ""};
    test::schreiben(eb::pfad(l.ordner), text);
    eb::Warnungsfang still;
    try {
      eb::bearbeiten([](Json& d) { return neues_build_vorne(d, build("eigen-neu", "Neu")); }, true, l.ordner);
    } catch (const std::exception& e) {
      l.fehler = e.what();
    }
    return l;
  };
  const auto ohne_zeiten = [](const std::string& text) {
    static const std::regex zeit(R"("geaendert": "[^"]*")");
    return std::regex_replace(text, zeit, "");
  };
  // The copies beside the store whose names begin with `wort`, by their content.
  const auto daneben = [](const fs::path& ordner, const std::string& wort) {
    std::vector<std::string> aus;
    for (const auto& e : fs::directory_iterator(ordner))
      if (e.path().filename().string().starts_with("eigene_builds." + wort)) aus.push_back(test::lesen(e.path()));
    return aus;
  };
  // The slug of every build, "" where it is missing or no text.
  const auto slugs = [](const Json& liste) {
    std::vector<std::string> aus;
    for (const auto& b : liste)
      if (b.is_object()) aus.push_back(b.contains("slug") && b["slug"].is_string() ? b["slug"].get<std::string>() : "");
    return aus;
  };
  // Every build of the file stays in its place: with its own slug, or with one made for it
  // where its slug is missing, empty or no text (none of the others'); its items a list.
  const auto alle_da = [&](const Json& aus, const std::vector<std::string>& erwartet) {
    const auto ist = slugs(aus);
    if (ist.size() != erwartet.size()) return false;
    for (std::size_t i = 0; i < ist.size(); ++i) {
      if (!aus[i]["items"].is_array()) return false;
      if (!erwartet[i].empty() ? ist[i] != erwartet[i]
                               : !ist[i].starts_with("eigen-") || std::count(ist.begin(), ist.end(), ist[i]) != 1)
        return false;
    }
    return true;
  };
  const std::string gesund_ergebnis = ohne_zeiten(test::lesen(eb::pfad(aendern(gesund).ordner)));

  test::eigenschaft(200, [&] {
    const auto v = test::ziehen(gesund, "/builds");
    const Lauf l = aendern(v.text);
    const std::string datei = test::lesen(eb::pfad(l.ordner));
    const auto beiseite = daneben(l.ordner, "defekt-");
    RC_TAG(test::name(v.art), !l.fehler.empty() ? "gestoppt" : !beiseite.empty() ? "beiseitegelegt" : "geschrieben");
    if (!l.fehler.empty()) {
      RC_LOG() << l.fehler << "\n";
      RC_ASSERT(datei == v.text);
      RC_ASSERT(l.fehler.find("eigene_builds.json") != std::string::npos);
      RC_ASSERT(!v.nur_form);
      // A field of the wrong kind costs that field, never the store.
      RC_ASSERT(v.art != test::Aenderung::feld_umgetypt);
      return;
    }
    const Json aus = json_io::parsen(datei).value();
    if (!beiseite.empty()) {
      RC_ASSERT(beiseite == std::vector<std::string>{v.text});
      RC_ASSERT(!v.nur_form);
      RC_ASSERT(slugs(aus["builds"]) == std::vector<std::string>{"eigen-neu"});
      return;
    }
    RC_ASSERT(!v.kaputt);
    std::vector<std::string> erwartet{"eigen-neu"};
    for (const auto& s : slugs(json_schnell::parsen_nachsichtig(v.text)->wert["builds"])) erwartet.push_back(s);
    RC_ASSERT(alle_da(aus["builds"], erwartet));
    if (v.ausser_bereich) RC_ASSERT(daneben(l.ordner, "kaputt-") == std::vector<std::string>{v.text});
    if (v.nur_form) {
      RC_ASSERT(ohne_zeiten(datei) == gesund_ergebnis);
    } else if (const auto schlicht = test::schlicht(v.text); schlicht && *schlicht != v.text) {
      RC_ASSERT(ohne_zeiten(test::lesen(eb::pfad(aendern(*schlicht).ordner))) == ohne_zeiten(datei));
    }
  });
}

TEST(EigeneBuilds, UnbrauchbareEintraegeUebersprungenUndGuteVervollstaendigt) {
  const fs::path ordner = test::neuer_ordner("eintraege");
  test::schreiben(eb::pfad(ordner), R"({"version": 1, "builds": [
    {"slug": "eigen-a", "items": ["x"], "core": ["x", "y"], "flex": ["z"], "quelle_ids": ["1", "2"]},
    "kein Build",
    {"slug": "eigen-b", "items": [], "tier": "S", "notiz": null}], "extra": {"k": 1}})");
  const Json d = eb::lade(false, ordner);
  EXPECT_EQ(eb::letzter_fehler(), "1 unbrauchbare(r) Eintrag in eigene_builds.json uebersprungen");
  ASSERT_EQ(d["builds"].size(), 2u);
  const Json& a = d["builds"][0];
  EXPECT_EQ(a["items"], Json::parse(R"(["x", "y", "z"])"));
  EXPECT_EQ(a["name"], "eigen-a");
  EXPECT_EQ(a["herkunft"], "eigen");
  EXPECT_EQ(a["kern_belegt"], true);
  EXPECT_EQ(a["kern_schwelle"], 0.6);
  EXPECT_EQ(a["notiz"], "");
  const Json& b = d["builds"][1];
  EXPECT_EQ(b["tier"], "S");  // present fields keep their value, also null
  EXPECT_TRUE(b["notiz"].is_null());
  EXPECT_EQ(b["kern_belegt"], false);
  EXPECT_EQ(d["extra"], Json::parse(R"({"k": 1})"));
}

// (A list of core or flex items of another kind costs that field alone: EinFeldFalscherArtKostetNurDiesesFeld.)
TEST(EigeneBuilds, FalschKodierteDateiWirdNichtAngetastet) {
  const std::string text = "{\"builds\": [], \"x\": \"\xff\"}";
  const fs::path ordner = test::neuer_ordner("unlesbar");
  test::schreiben(eb::pfad(ordner), text);
  // Said once in the log, however often the store is read.
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(eb::alle(ordner).empty());
  EXPECT_TRUE(eb::alle(ordner).empty());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "WARNUNG: " + eb::letzter_fehler().value_or("") + "\n");
  EXPECT_TRUE(eb::letzter_fehler().value_or("").starts_with("eigene_builds.json nicht lesbar: "));
  EXPECT_THROW(eb::bearbeiten([](Json&) { return true; }, true, ordner), std::runtime_error);
  EXPECT_EQ(test::lesen(eb::pfad(ordner)), text);
  EXPECT_EQ(dateien(ordner).size(), 1u);
}

TEST(EigeneBuilds, BelegteDateiStrengGesperrtToleranterLeer) {
  const fs::path ordner = test::neuer_ordner("belegt");
  // A folder in the file's place fails every read the way a held file does.
  fs::create_directories(eb::pfad(ordner));
  EXPECT_TRUE(eb::alle(ordner).empty());
  const std::string erwartet = "eigene_builds.json liess sich nach 6 Anlaeufen nicht lesen (";
  EXPECT_TRUE(eb::letzter_fehler().value_or("").starts_with(erwartet)) << eb::letzter_fehler().value_or("");
  EXPECT_TRUE(eb::letzter_fehler()->ends_with("). Die Datei wurde NICHT angetastet."));
  try {
    eb::bearbeiten([](Json&) { return true; }, true, ordner);
    FAIL() << "no DateiGesperrt";
  } catch (const fs::filesystem_error& e) {  // the file-system family catches it
    EXPECT_NE(dynamic_cast<const eb::DateiGesperrt*>(&e), nullptr);
    EXPECT_TRUE(std::string(e.what()).starts_with(erwartet));
  }
  EXPECT_TRUE(fs::is_directory(eb::pfad(ordner)));
}

TEST(EigeneBuilds, GrosseDateiOhneBuildWirdNieUeberschrieben) {
  const fs::path ordner = test::neuer_ordner("netz");
  const std::string text = R"({"version": 1, "builds": [], "polster": ")" + std::string(300, 'x') + "\"}";
  test::schreiben(eb::pfad(ordner), text);
  try {
    eb::bearbeiten([](Json& d) { return neues_build_vorne(d, build("eigen-x", "X")); }, true, ordner);
    FAIL() << "no DateiGesperrt";
  } catch (const eb::DateiGesperrt& e) {
    EXPECT_EQ(std::string(e.what()), "eigene_builds.json ist " + std::to_string(text.size()) +
                                         " Bytes gross, liefert aber keinen Build - es wird NICHT geschrieben. "
                                         "Bitte die Datei ansehen.");
  }
  EXPECT_EQ(test::lesen(eb::pfad(ordner)), text);
  // Lifting an opt-out writes after the strict read without the net.
  EXPECT_TRUE(eb::bearbeiten([](Json& d) { d[eb::VERZICHT] = Json::array(); return true; }, false, ordner));
  EXPECT_TRUE(eb::lade(true, ordner).contains(eb::VERZICHT));
}

TEST(EigeneBuilds, SchreibenSetztZeitenUndBehaeltFremdeFelder) {
  const fs::path ordner = test::neuer_ordner("schreiben");
  Json d = Json::parse(R"({"builds": [{"slug": "eigen-ä", "name": "Käse", "items": []}], "fremd": [1]})");
  const Json vorher = d;
  eb::speichere(d, ordner);
  EXPECT_EQ(d, vorher);
  const Json erst = eb::lade(true, ordner);
  ASSERT_TRUE(erst["erstellt"].is_string());
  EXPECT_EQ(erst["erstellt"], erst["geaendert"]);
  EXPECT_EQ(erst["fremd"], Json::parse("[1]"));
  const std::string text = test::lesen(eb::pfad(ordner));
  EXPECT_NE(text.find("\n  \"builds\": [\n    {\n      \"slug\": \"eigen-ä\""), std::string::npos) << text;

  Json zweit = erst;
  zweit["erstellt"] = "2020-01-01T00:00:00";
  eb::speichere(zweit, ordner);
  const Json danach = eb::lade(true, ordner);
  EXPECT_EQ(danach["erstellt"], "2020-01-01T00:00:00");
  EXPECT_NE(danach["geaendert"], "2020-01-01T00:00:00");
  EXPECT_EQ(dateien(ordner).size(), 1u);  // no temporary file left
}

TEST(EigeneBuilds, NachSlugErstSlugDannNameOhneGrossschreibung) {
  const fs::path ordner = test::neuer_ordner("suche");
  Json d = eb::lade(true, ordner);
  d["builds"] = Json::array({build("eigen-frost", "Kalter Turm"), build("eigen-b", "eigen-frost")});
  eb::speichere(d, ordner);
  EXPECT_EQ(eb::nach_slug("  kalter TURM ", ordner)->slug, "eigen-frost");
  EXPECT_EQ(eb::nach_slug("eigen-frost", ordner)->slug, "eigen-frost");  // slug wins over the name
  EXPECT_EQ(eb::nach_slug("EIGEN-FROST", ordner)->slug, "eigen-b");      // only the name matches
  EXPECT_FALSE(eb::nach_slug("  ", ordner));
  EXPECT_FALSE(eb::nach_slug("fehlt", ordner));
}

TEST(EigeneBuilds, GleichzeitigeSchreiberVerlierenNichts) {
  const fs::path ordner = test::neuer_ordner("viele");
  constexpr int FAEDEN = 6, JE = 4;
  std::vector<std::thread> faeden;
  for (int f = 0; f < FAEDEN; ++f)
    faeden.emplace_back([&, f] {
      for (int i = 0; i < JE; ++i) {
        const std::string slug = "eigen-" + std::to_string(f) + "-" + std::to_string(i);
        eb::bearbeiten([&](Json& d) { return neues_build_vorne(d, build(slug, slug)); }, true, ordner);
      }
    });
  for (auto& t : faeden) t.join();
  EXPECT_EQ(eb::alle(ordner).size(), static_cast<std::size_t>(FAEDEN * JE));
}

}  // namespace
}  // namespace qv
