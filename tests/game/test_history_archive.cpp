#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "foundation/ablage.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "game/history_archive.hpp"
#include "game/savefile.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"
#include "support/unbeschreibbar.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace ha = history_archive;
using ha::Json;
using test::SynthLauf;
using test::SynthSpielstand;

SynthSpielstand drei_laeufe() {
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(10, 2, 12, "2026-07-27").item(1, "obj_iceSpear").item(2, "obj_icyAxe"))
      .lauf(SynthLauf::mit(4, 0, 8, "2026-07-26").item(3, "obj_a"))
      .lauf(SynthLauf::mit(6, 1, 9, "2026-07-25").item(1, "obj_b"));
  return s;
}

Json archiv_datei() { return *json_io::lesen(ha::archivpfad()); }

// Every file but the stores' locks.
std::vector<std::string> dateien_im_datenordner() {
  std::vector<std::string> namen;
  for (const auto& e : fs::directory_iterator(ha::archivpfad().parent_path()))
    if (!speicher::ist_sperrdatei(e.path().filename().string())) namen.push_back(e.path().filename().string());
  std::sort(namen.begin(), namen.end());
  return namen;
}

TEST(Archiv, FingerabdruckFolgtDemTextDerWerte) {
  Json lauf = {{"datum", "2026-07-27"}, {"ergebnis", "sieg"}, {"tag", 12}, {"max_lp", 1500}, {"trophaeen", 10},
               {"leben", 2}, {"gold", 35},
               {"turm", Json::array({Json{{"objekt", "obj_icyAxe"}, {"platz", 2}},
                                     Json{{"objekt", "obj_iceSpear"}, {"platz", 1}}})}};
  // sha1("2026-07-27|sieg|12|1500|10|2|35|obj_iceSpear:1|obj_icyAxe:2")[:16]
  EXPECT_EQ(ha::fingerabdruck(lauf), "ca4a44fbc38ed748");

  Json getauscht = lauf;
  getauscht["turm"][0]["platz"] = 1;
  getauscht["turm"][1]["platz"] = 2;
  EXPECT_NE(ha::fingerabdruck(getauscht), ha::fingerabdruck(lauf));

  Json ohne_datum = lauf;
  ohne_datum.erase("datum");
  Json datum_null = lauf;
  datum_null["datum"] = nullptr;
  EXPECT_NE(ha::fingerabdruck(ohne_datum), ha::fingerabdruck(datum_null));
  // "|sieg|..." and "None|sieg|...": absent is the empty text, null is None.
  Json gleich_ohne_datum = {{"ergebnis", "sieg"}, {"gold", 12.5}, {"turm", Json::array({Json{{"slug", "s"}}, Json::object()})}};
  EXPECT_EQ(ha::fingerabdruck(gleich_ohne_datum), "22616bd3a85339c0");  // "|sieg|||||12.5|?:|s:"
}

TEST(Archiv, ErsteUndZweiteSicherung) {
  test::spielstand_ablegen(drei_laeufe());
  ha::beratung_zuruecksetzen();
  const auto erste = ha::sichere(false);
  EXPECT_EQ(json_io::text(Json(erste), -1),
            R"({"gelesen": 3, "neu": 3, "bekannt": 0, "gesamt": 3, "fehler": null})");
  Json archiv = archiv_datei();
  std::vector<std::string> schluessel;
  for (const auto& [k, v] : archiv.items()) schluessel.push_back(k);
  EXPECT_EQ(schluessel, (std::vector<std::string>{"version", "durchgaenge", "erste_sicherung", "letzte_sicherung"}));
  // Read through at(): a non-const [] of a missing key inserts one and moves the others.
  EXPECT_EQ(archiv.at("erste_sicherung"), archiv.at("letzte_sicherung"));
  const Json neuester = archiv.at("durchgaenge").at(0);
  EXPECT_EQ(neuester["datum"], "2026-07-27");
  EXPECT_EQ(neuester["_id"], "ca4a44fbc38ed748");
  EXPECT_EQ(neuester["_gesichert"], archiv.at("letzte_sicherung"));
  EXPECT_EQ(neuester["_wertung"], 1520);
  EXPECT_EQ(neuester["_rang"], 0);
  EXPECT_EQ(neuester["_spiel"]["spiel"]["kennung"], nullptr);
  EXPECT_EQ(neuester["_spiel"]["stand"]["wertung"], 1520);
  EXPECT_FALSE(neuester.contains("_beraten"));
  EXPECT_EQ(archiv.at("durchgaenge").at(2).at("datum"), "2026-07-25");
  // The archived record is the decoded run plus the archive's fields, in that order.
  auto it = neuester.items().begin();
  EXPECT_EQ(it.key(), "quelle");

  // Another key of the file and an archived record survive the next sync untouched.
  archiv["letzte_sicherung"] = "2000-01-01T00:00:00";
  archiv["eigenes"] = {{"a", 1}};
  archiv["durchgaenge"][1]["notiz"] = "von Hand";
  test::schreiben(ha::archivpfad(), json_io::text(archiv, 2));
  const auto zweite = ha::sichere(false);
  EXPECT_EQ(zweite.neu, 0);
  EXPECT_EQ(zweite.bekannt, 3);
  EXPECT_EQ(zweite.gesamt, 3);
  const Json danach = archiv_datei();
  EXPECT_NE(danach["letzte_sicherung"], "2000-01-01T00:00:00");
  EXPECT_EQ(danach["erste_sicherung"], archiv.at("erste_sicherung"));
  EXPECT_EQ(danach["eigenes"], archiv.at("eigenes"));
  EXPECT_EQ(danach["durchgaenge"], archiv.at("durchgaenge"));
}

// The towers are named through the item list. A sound list that lacks a run's item (a
// newer game) archives the run as it is, that item under the game's object name; a list
// that lost most of the items the compendium's pack pages name stops the sync before
// anything is written, so no run is archived under object names in place of its slugs.
TEST(Archiv, GeschrumpfteItemlisteSichertNichts) {
  const fs::path items_datei = pfade::daten_dir() / "items.json";
  for (const char* n : {"items.json", "codex.json"})
    fs::copy_file(test::quellbaum() / "data" / n, pfade::daten_dir() / n, fs::copy_options::overwrite_existing);
  const Json items = *json_io::lesen(items_datei);
  std::set<std::string> genannt;
  const Json kompendium = *json_io::lesen(pfade::daten_dir() / "codex.json");
  for (const auto& e : kompendium.at("eintraege"))
    if (e["bereich"] == "paket")
      for (const auto& slug : e["extra"]["items"]) genannt.insert(slug.get<std::string>());
  ASSERT_GT(genannt.size(), 2u);
  std::vector<Json> zwei;
  for (const auto& it : items)
    if (zwei.size() < 2 && genannt.contains(it["slug"].get<std::string>())) zwei.push_back(it);
  const auto objekt = [](const Json& it) { return "obj_" + it["sprite"].get<std::string>().substr(4); };
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(10, 2, 12, "2026-07-27").item(1, objekt(zwei[0])).item(2, objekt(zwei[1])));
  test::spielstand_ablegen(s);

  Json ohne_zweites = Json::array();
  for (const auto& it : items)
    if (it["slug"] != zwei[1]["slug"]) ohne_zweites.push_back(it);
  // A run of known items keeps its signature of slugs.
  s.lauf(SynthLauf::mit(3, 0, 5, "2026-07-26").item(1, objekt(zwei[0])));
  test::spielstand_ablegen(s);
  test::schreiben(items_datei, json_io::text(ohne_zweites, 1));
  testing::internal::CaptureStdout();
  ASSERT_EQ(ha::sichere(true).neu, 2);
  const std::string ausgabe = testing::internal::GetCapturedStdout();
  const Json lauf = archiv_datei()["durchgaenge"][0];
  EXPECT_EQ(lauf["turm"][0]["slug"], zwei[0]["slug"]);
  EXPECT_TRUE(lauf["turm"][1]["slug"].is_null());
  EXPECT_EQ(lauf["turm"][1]["objekt"], objekt(zwei[1]));
  // Its signature is never made of object names: the run keeps none, and the sync says why.
  ASSERT_TRUE(lauf.contains("build_signatur"));
  EXPECT_TRUE(lauf["build_signatur"].is_null());
  EXPECT_NE(ausgabe.find("HINWEIS: " + items_datei.string() +
                         " kennt 1 Objekte der neuen Durchgaenge nicht - ihre Build-Signatur bleibt leer"),
            std::string::npos)
      << ausgabe;
  EXPECT_EQ(archiv_datei()["durchgaenge"][1]["build_signatur"], zwei[0]["slug"]);

  fs::remove(ha::archivpfad());
  test::schreiben(items_datei, json_io::text(Json::array({zwei[0]}), 1));
  EXPECT_EQ(ha::sichere(false).fehler,
            fmt::format("Spielstand nicht gesichert: {} enthaelt nur 1 der {} Items, die die Paketseiten des "
                        "Kompendiums codex.json nennen",
                        items_datei.string(), genannt.size()));
  EXPECT_FALSE(fs::exists(ha::archivpfad()));
  // Missing while the compendium names items: the same.
  fs::remove(items_datei);
  EXPECT_EQ(ha::sichere(false).fehler, "Spielstand nicht gesichert: " + items_datei.string() + " fehlt");
  EXPECT_FALSE(fs::exists(ha::archivpfad()));
}

// The sync writes the archive run by run from the file's pieces: the text must come out
// exactly as writing the whole archive as values gives it, whatever form the file had.
TEST(Archiv, StueckweiseGeschriebenWieAusDenWerten) {
  test::spielstand_ablegen(drei_laeufe());
  const std::string von_hand =
      "{\"eigenes\":{\"z\":[1,2.0,1e5,-0.5,18446744073709551615,123456789012345678901234567890],\"\u00e4\":\"\\u00e4\\n\\\"\"},"
      "\"durchgaenge\" : [ {\"datum\":\"2026-07-26\",\"_id\":\"aaaa\",\"a\":1,\"a\":2,\"t\":\"\xc3\xbc\\t\"} ,"
      "{\"datum\":null,\"_id\":\"bbbb\",\"leer\":{},\"l\":[],\"w\":[true,false,null]} ],"
      "\"erste_sicherung\":null,\"version\":0}";
  test::schreiben(ha::archivpfad(), von_hand);
  Json erwartet = *json_io::parsen(von_hand);
  const auto b = ha::sichere(false);
  ASSERT_EQ(b.fehler, std::nullopt);
  EXPECT_EQ(b.gesamt, 5);
  const std::string text = test::lesen(ha::archivpfad());
  const Json danach = *json_io::parsen(text);
  EXPECT_EQ(text, json_io::text(danach, 2));
  std::vector<std::string> schluessel;
  for (const auto& [k, v] : danach.items()) schluessel.push_back(k);
  EXPECT_EQ(schluessel, (std::vector<std::string>{"eigenes", "durchgaenge", "erste_sicherung", "version",
                                                   "letzte_sicherung"}));
  EXPECT_EQ(danach["eigenes"], erwartet["eigenes"]);
  EXPECT_EQ(danach["version"], 1);
  EXPECT_EQ(danach["erste_sicherung"], danach["letzte_sicherung"]);
  // Newest first by (datum, _gesichert): the new run of 2026-07-26 before the archived one of that
  // day (it has no _gesichert), the undated ones last in their order.
  const auto& laeufe = danach["durchgaenge"];
  EXPECT_EQ(laeufe[0]["datum"], "2026-07-27");
  EXPECT_EQ(laeufe[1]["datum"], "2026-07-26");
  EXPECT_EQ(laeufe[1]["_gesichert"], danach["letzte_sicherung"]);
  EXPECT_EQ(laeufe[2], erwartet["durchgaenge"][0]);
  EXPECT_EQ(laeufe[2]["a"], 2);
  EXPECT_EQ(laeufe[3]["datum"], "2026-07-25");
  EXPECT_EQ(laeufe[4], erwartet["durchgaenge"][1]);
  EXPECT_EQ(laeufe.size(), 5u);
  // The strict read gives the same values as the file parsed whole.
  EXPECT_EQ(ha::lade_archiv(), danach);
  // Text after the end, a trailing comma and a list that isn't closed are damage like any other.
  for (const std::string& kaputt : {std::string(R"({"durchgaenge": []} x)"), std::string(R"({"durchgaenge": [1,]})"),
                                   std::string(R"({"durchgaenge": [1, 2})"), std::string(R"({"durchgaenge": [{"a": 1]]})")}) {
    SCOPED_TRACE(kaputt);
    test::schreiben(ha::archivpfad(), kaputt);
    EXPECT_EQ(ha::lade_archiv()["durchgaenge"], Json::array());
    EXPECT_FALSE(fs::exists(ha::archivpfad()));
  }
}

// The strict read takes a large archive run by run on two threads: the values must be those of
// the file parsed whole, and whatever the whole parse refuses must still be refused.
TEST(Archiv, StrengesLesenInStueckenWieGanz) {
  std::string text = "{\n  \"version\": 1,\n  \"eigenes\": {\"z\": [1.5, -0, \"}\\\"]\"]},\n  \"durchgaenge\": [";
  for (int i = 0; i < 1500; ++i) {
    text += i ? ",\n    " : "\n    ";
    switch (i % 4) {
      case 0: text += fmt::format(R"({{"tag": {}, "t": "{{[\"\\", "a": 1, "a": {{"b": []}}, "f": 0.1}})", i); break;
      case 1: text += fmt::format(R"({{"datum": "2026-07-{:02}", "turm": [{{"slug": "\u00e4{}"}}, {{}}], "n": null}})", i % 28 + 1, i); break;
      case 2: text += fmt::format(R"({{"n": {}, "_id": "{}"}})", i, i); break;
      default: text += R"({"l": ["x", true, {"leer": {}}]})";
    }
  }
  text += "\n  ],\n  \"letzte_sicherung\": \"2026-07-20T10:00:00\"\n}";
  test::schreiben(ha::archivpfad(), text);
  const Json archiv = ha::lade_archiv();
  EXPECT_EQ(archiv, *json_io::parsen(text));
  EXPECT_EQ(json_io::text(archiv, 2), json_io::text(*json_io::parsen(text), 2));
  EXPECT_EQ(archiv["durchgaenge"].size(), 1500u);

  // Nesting at the cap: a file 100 levels deep is read, one level deeper is moved aside, as
  // every reader of the JSON layer judges it.
  const auto tief = [](int n) { return std::string(n, '[') + "1" + std::string(n, ']'); };
  struct Fall {
    std::string inhalt;
    bool gelesen;
  };
  const std::vector<Fall> faelle = {
      {R"({"durchgaenge": [{"x": )" + tief(97) + "}]}", true},
      {R"({"durchgaenge": [{"x": )" + tief(98) + "}]}", false},
      {R"({"tief": )" + tief(99) + R"(, "durchgaenge": [{"a": 1}]})", true},
      {R"({"tief": )" + tief(100) + R"(, "durchgaenge": [{"a": 1}]})", false},
      // The list a repeated key hides still has to be sound JSON.
      {R"({"durchgaenge": [{"a": 1,}], "durchgaenge": [{"a": 2}]})", false},
      {R"({"durchgaenge": [{"a": 1}], "durchgaenge": [{"a": 2}]})", true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.inhalt.substr(0, 40));
    test::schreiben(ha::archivpfad(), f.inhalt);
    const Json gelesen = ha::lade_archiv();
    EXPECT_EQ(fs::exists(ha::archivpfad()), f.gelesen);
    if (f.gelesen) EXPECT_EQ(gelesen, *json_io::parsen(f.inhalt));
    else EXPECT_EQ(gelesen["durchgaenge"], Json::array());
  }
}

TEST(Archiv, HaeltLaeufeDieDerSpielstandVergessenHat) {
  SynthSpielstand s = drei_laeufe();
  test::spielstand_ablegen(s);
  ha::sichere(false);
  // The game's newest run pushes the oldest out of its list.
  s.verlauf.pop_back();
  s.verlauf.insert(s.verlauf.begin(), test::match_kodieren(SynthLauf::mit(10, 1, 14, "2026-07-28").item(1, "obj_c").match_objekt()));
  test::spielstand_ablegen(s);
  const auto b = ha::sichere(false);
  EXPECT_EQ(b.neu, 1);
  EXPECT_EQ(b.bekannt, 2);
  EXPECT_EQ(b.gesamt, 4);
  const Json laeufe = ha::als_liste(*ha::archivstand());
  std::vector<std::string> daten;
  for (const auto& l : laeufe) daten.push_back(l["datum"]);
  EXPECT_EQ(daten, (std::vector<std::string>{"2026-07-28", "2026-07-27", "2026-07-26", "2026-07-25"}));
}

TEST(Archiv, LeereUndDefekteEintraegeWerdenUebersprungen) {
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(0, 0, 0))                     // empty tower on day 0
      .lauf(SynthLauf::mit(0, 0, 3, "2026-07-20"))   // empty tower on day 3: a real run
      .lauf(SynthLauf::mit(10, 1, 5, "2026-07-20").item(1, "obj_a"))
      .lauf(SynthLauf::mit(10, 1, 5, "2026-07-20").item(1, "obj_a"));  // the same run twice
  s.verlauf.push_back("AAA");
  SynthLauf ohne_datum = SynthLauf::mit(1, 0, 2, "");
  ohne_datum.item(1, "obj_z");
  s.lauf(ohne_datum);
  test::spielstand_ablegen(s);
  const auto b = ha::sichere(false);
  EXPECT_EQ(b.gelesen, 6);
  EXPECT_EQ(b.uebersprungen, 2);
  EXPECT_EQ(b.neu, 3);
  EXPECT_EQ(b.bekannt, 1);
  EXPECT_EQ(ha::zusammenfassung(b),
            "6 im Spielstand, 3 neu gesichert, 1 schon bekannt -> 3 im Archiv, 2 DEFEKT UEBERSPRUNGEN "
            "(Spielstand prufen - Kodierung geaendert?)");
  const Json laeufe = ha::als_liste(*ha::archivstand());
  // Equal dates keep the save's order; the run without a date comes last.
  EXPECT_EQ(laeufe[0]["quelle"], "match2");
  EXPECT_EQ(laeufe[1]["quelle"], "match3");
  EXPECT_EQ(laeufe[2]["quelle"], "match6");
  EXPECT_EQ(laeufe[2]["datum"], nullptr);
}

// A history entry nested far deeper than any run: a failed entry, never a crash of
// every sync nor an archive swollen by its indentation.
TEST(Archiv, ZuTiefVerschachtelterEintragWirdUebersprungen) {
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(10, 1, 5, "2026-07-20").item(1, "obj_a"));
  s.verlauf.push_back(test::text_kodieren(R"({"__playerhp": "{}", "7": )" + std::string(20000, '[') +
                                          std::string(20000, ']') + "}"));
  test::spielstand_ablegen(s);
  const Json inhalt = savefile::read_save(savefile::find_save_files().front());
  EXPECT_EQ(inhalt["durchgaenge"][1]["quelle"], "match2");
  EXPECT_TRUE(inhalt["durchgaenge"][1]["fehler"].get<std::string>().find("100 Ebenen tief verschachtelt") != std::string::npos)
      << inhalt["durchgaenge"][1]["fehler"];
  const auto b = ha::sichere(false);
  EXPECT_EQ(b.fehler, std::nullopt);
  EXPECT_EQ(b.gelesen, 2);
  EXPECT_EQ(b.uebersprungen, 1);
  EXPECT_EQ(b.neu, 1);
  EXPECT_LT(fs::file_size(ha::archivpfad()), 20000u);
}

TEST(Archiv, BeratenNurAmNeuestenLaufUndNurMitZaehler) {
  test::spielstand_ablegen(drei_laeufe());
  ha::beratung_zaehlen(2);
  ha::beratung_zaehlen();
  EXPECT_EQ(ha::beratung_stand(), 3);
  ha::sichere(false);
  const Json laeufe = ha::als_liste(*ha::archivstand());
  EXPECT_EQ(laeufe[0]["_beraten"], true);
  EXPECT_FALSE(laeufe[1].contains("_beraten"));
  EXPECT_FALSE(laeufe[2].contains("_beraten"));
  ha::beratung_zuruecksetzen();
  EXPECT_EQ(ha::beratung_stand(), 0);
}

TEST(Archiv, BremseUndBeiseitelegen) {
  test::spielstand_ablegen(drei_laeufe());
  struct Fall {
    std::string name;
    std::string inhalt;
    bool geschrieben;
    bool beiseite;
    int gesamt = 3;
  };
  const std::string kurz = R"({"version": 1, "durchgaenge": []})" + std::string(117, ' ');
  const std::string lang = R"({"version": 1, "durchgaenge": [], "x": ")" + std::string(208, 'x') + "\"}";
  // Ten runs of other days as an editor may save them: every reader reads them, so the sync does.
  Json zehn = {{"version", 1}, {"durchgaenge", Json::array()}};
  for (int i = 1; i <= 10; ++i)
    zehn["durchgaenge"].push_back({{"datum", fmt::format("2026-06-{:02}", i)}, {"ergebnis", "sieg"}, {"tag", i},
                                   {"_id", fmt::format("{:016x}", i)}, {"_gesichert", "2026-06-20T10:00:00"}});
  std::string mit_crlf;
  for (const char c : json_io::text(zehn, 2)) mit_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::vector<Fall> faelle = {
      {"Byte-Order-Mark vor zehn Laeufen", std::string(json_io::BOM) + json_io::text(zehn, 2), true, false, 13},
      {"CR LF", mit_crlf, true, false, 13},
      {"150 Bytes ohne Lauf", kurz, true, false},
      {"250 Bytes ohne Lauf", lang, false, false},
      {"eine Liste", "[1, 2, 3]", true, true},
      {"kaputt", R"({"version": 1, "durchgaenge": [)", true, true},
      {"zu tief verschachtelt",
       R"({"version": 1, "durchgaenge": [{"x": )" + std::string(200000, '[') + std::string(200000, ']') + "}]}", true,
       true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    fs::remove_all(ha::archivpfad().parent_path());
    fs::create_directories(ha::archivpfad().parent_path());
    test::schreiben(ha::archivpfad(), f.inhalt);
    const auto b = ha::sichere(false);
    if (f.geschrieben) {
      EXPECT_EQ(b.fehler, std::nullopt);
      EXPECT_EQ(b.gesamt, f.gesamt);
      EXPECT_EQ(archiv_datei()["durchgaenge"].size(), static_cast<std::size_t>(f.gesamt));
    } else {
      EXPECT_EQ(b.fehler, "Archiv verlauf.json ist 250 Bytes gross, liefert aber keinen Durchgang - nicht "
                          "ueberschrieben. Bitte die Datei ansehen.");
      EXPECT_EQ(test::lesen(ha::archivpfad()), f.inhalt);
    }
    const auto namen = dateien_im_datenordner();
    const std::string defekt = "verlauf.defekt-";
    const auto beiseite = std::find_if(namen.begin(), namen.end(), [&](const auto& n) { return n.starts_with(defekt); });
    ASSERT_EQ(beiseite != namen.end(), f.beiseite);
    if (f.beiseite) {
      EXPECT_TRUE(beiseite->ends_with("-" + std::to_string(::getpid()) + ".json")) << *beiseite;
      EXPECT_EQ(test::lesen(ha::archivpfad().parent_path() / *beiseite), f.inhalt);
    }
  }
}

// A number beyond a double in one run is that one value missing: the run and the other
// fourteen stay, and before the sync writes the archive anew the original is kept as a copy.
TEST(Archiv, ZahlJenseitsJedesBereichsFehltNurSelbst) {
  SynthSpielstand s;
  for (int i = 0; i < 15; ++i) s.lauf(SynthLauf::mit(i, 1, 20 + i, fmt::format("2026-07-{:02}", i + 1)).item(1, "obj_a"));
  test::spielstand_ablegen(s);
  ASSERT_EQ(ha::sichere(false).gesamt, 15);
  (void)ablage::abholen();
  std::string text = test::lesen(ha::archivpfad());
  const std::vector<std::pair<std::string, std::string>> ersetzt = {
      {"\"tag\": 27", "\"tag\": 1e400"}, {"\"tag\": 25", "\"tag\": -1e400"},
      {"\"trophaeen\": 3", "\"trophaeen\": 1" + std::string(400, '0')}};
  for (const auto& [alt, neu] : ersetzt) {
    const auto stelle = text.find(alt);
    ASSERT_NE(stelle, std::string::npos) << alt;
    text.replace(stelle, alt.size(), neu);
  }
  // Inside a text it is no number: it stays.
  const auto datum = text.find("\"2026-07-01\"");
  ASSERT_NE(datum, std::string::npos);
  text.replace(datum, 12, "\"1e400\"");
  test::schreiben(ha::archivpfad(), text);

  const auto pruefen = [](const Json& laeufe) {
    ASSERT_EQ(laeufe.size(), 15u);
    int ohne_tag = 0;
    for (const auto& l : laeufe) ohne_tag += l.at("tag").is_null();
    EXPECT_EQ(ohne_tag, 2);
    EXPECT_TRUE(std::ranges::any_of(laeufe, [](const Json& l) { return l.at("trophaeen").is_null(); }));
    EXPECT_TRUE(std::ranges::any_of(laeufe, [](const Json& l) { return l.at("datum") == "1e400"; }));
  };
  // Reading keeps the file as it is and sets nothing aside.
  pruefen(ha::als_liste(*ha::archivstand()));
  EXPECT_EQ(test::lesen(ha::archivpfad()), text);
  EXPECT_EQ(dateien_im_datenordner(), std::vector<std::string>{"verlauf.json"});
  EXPECT_TRUE(ablage::abholen().empty());

  const auto b = ha::sichere(false);
  EXPECT_EQ(b.fehler, std::nullopt);
  EXPECT_EQ(b.gesamt, 15);
  EXPECT_EQ(b.bekannt, 15);
  const auto namen = dateien_im_datenordner();
  ASSERT_EQ(namen.size(), 2u);
  EXPECT_TRUE(namen[1].starts_with("verlauf.kaputt-")) << namen[1];
  EXPECT_EQ(test::lesen(ha::archivpfad().parent_path() / namen[1]), text);
  EXPECT_EQ(ablage::abholen(), (std::vector<ablage::Vorfall>{{"verlauf.json", ablage::Art::ZAHLEN_FEHLEND, namen[1]}}));
  ASSERT_TRUE(json_io::lesen(ha::archivpfad()));
  // Written anew without them: the next sync copies nothing more.
  EXPECT_EQ(ha::sichere(false).fehler, std::nullopt);
  EXPECT_EQ(dateien_im_datenordner().size(), 2u);
  EXPECT_TRUE(ablage::abholen().empty());
}

TEST(Archiv, GesperrtesUndUngueltigesArchivBleibtUnberuehrt) {
  test::spielstand_ablegen(drei_laeufe());
  // A path that can be opened but never read stands for a file another process holds.
  fs::create_directories(ha::archivpfad());
  EXPECT_THROW(ha::lade_archiv(), ha::ArchivGesperrt);
  EXPECT_THROW(ha::als_liste(*ha::archivstand()), ha::ArchivGesperrt);
  const auto b = ha::sichere(false);
  ASSERT_TRUE(b.fehler);
  EXPECT_NE(b.fehler->find("liess sich nach 6 Anlaeufen nicht lesen"), std::string::npos) << *b.fehler;
  EXPECT_NE(b.fehler->find("Es wurde NICHT angetastet."), std::string::npos);
  EXPECT_EQ(b.neu, 0);
  EXPECT_TRUE(fs::is_directory(ha::archivpfad()));
  EXPECT_EQ(dateien_im_datenordner(), std::vector<std::string>{"verlauf.json"});

  fs::remove(ha::archivpfad());
  const std::string kein_utf8 = "{\"version\": 1, \"durchgaenge\": [], \"x\": \"\xff\xfe\"}";
  test::schreiben(ha::archivpfad(), kein_utf8);
  EXPECT_THROW(ha::lade_archiv(), std::runtime_error);
  EXPECT_THROW(ha::sichere(false), std::runtime_error);
  test::schreiben(ha::archivpfad(), R"({"durchgaenge": {"a": 1}})");
  EXPECT_THROW(ha::sichere(false), std::runtime_error);
  EXPECT_EQ(test::lesen(ha::archivpfad()), R"({"durchgaenge": {"a": 1}})");
  EXPECT_EQ(dateien_im_datenordner(), std::vector<std::string>{"verlauf.json"});
}

TEST(Archiv, GleichzeitigeSicherungenVerlierenNichts) {
  test::spielstand_ablegen(drei_laeufe());
  std::vector<ha::Sicherungsbilanz> ergebnisse(6);
  std::vector<std::thread> faeden;
  for (auto& e : ergebnisse) faeden.emplace_back([&e] { e = ha::sichere(false); });
  for (auto& f : faeden) f.join();
  int neu = 0;
  for (const auto& e : ergebnisse) {
    EXPECT_EQ(e.fehler, std::nullopt);
    EXPECT_EQ(e.gesamt, 3);
    neu += e.neu;
  }
  EXPECT_EQ(neu, 3);
  EXPECT_EQ(ha::archivstand()->laeufe.size(), 3u);
  EXPECT_EQ(dateien_im_datenordner(), std::vector<std::string>{"verlauf.json"});
}

TEST(Archiv, OhneSpielstandBleibtDasArchivUnberuehrt) {
  EXPECT_EQ(ha::sichere(false).fehler, "keine Spielstanddatei gefunden");
  EXPECT_FALSE(fs::exists(ha::archivpfad()));
  // A payload that is no Base64, and one that is but holds no save: neither is "nothing new".
  for (const std::string& inhalt : {std::string("A"), pruefsummen::base64_kodieren("kein Spielstand\r\n")}) {
    test::schreiben(fs::path(std::getenv("LOCALAPPDATA")) / "ironShelf" / "zvSave.ini",
                    "[save1]\r\nstring=\"" + inhalt + "\"");
    const auto b = ha::sichere(false);
    ASSERT_TRUE(b.fehler) << inhalt;
    EXPECT_TRUE(b.fehler->starts_with("Spielstand nicht lesbar: ")) << *b.fehler;
    EXPECT_EQ(b.neu, 0);
    EXPECT_FALSE(fs::exists(ha::archivpfad()));
  }
}

// A save without [default] holds runs all the same: the sync archives them. Only a
// payload with none of a save's sections is unreadable (above).
TEST(Archiv, SpielstandOhneDefaultWirdGesichert) {
  SynthSpielstand s = drei_laeufe();
  s.mit_standard = false;
  test::spielstand_ablegen(s);
  const auto b = ha::sichere(false);
  ASSERT_FALSE(b.fehler) << *b.fehler;
  EXPECT_EQ(b.gelesen, 3);
  EXPECT_EQ(b.neu, 3);
  EXPECT_EQ(archiv_datei()["durchgaenge"].size(), 3u);
}

TEST(Archiv, Befehlszeile) {
  test::spielstand_ablegen(drei_laeufe());
  const std::string dev = test::programm("quarn-dev").string();
  const auto erster = test::ausfuehren({dev, "history_archive"});
  EXPECT_EQ(erster.code, 0) << erster.ausgabe;
  EXPECT_NE(erster.ausgabe.find("3 im Spielstand, 3 neu gesichert, 0 schon bekannt -> 3 im Archiv"), std::string::npos)
      << erster.ausgabe;
  EXPECT_NE(erster.ausgabe.find("3 Durchgaenge im Archiv, 1 Siege (33 %)"), std::string::npos) << erster.ausgabe;
  EXPECT_NE(erster.ausgabe.find("Zeitraum: 2026-07-25 bis 2026-07-27"), std::string::npos) << erster.ausgabe;
  EXPECT_NE(erster.ausgabe.find(std::string(96, '-')), std::string::npos);
  // The command line runs with the shipped item list, so it names the items.
  EXPECT_NE(erster.ausgabe.find("2026-07-27  sieg          12    1500  Eisspeer, Eisige Axt"), std::string::npos)
      << erster.ausgabe;
  const auto zweiter = test::ausfuehren({dev, "history_archive"});
  EXPECT_NE(zweiter.ausgabe.find("3 im Spielstand, 0 neu gesichert, 3 schon bekannt -> 3 im Archiv"), std::string::npos)
      << zweiter.ausgabe;

  const std::string bremse = R"({"version": 1, "durchgaenge": [], "x": ")" + std::string(208, 'x') + "\"}";
  ASSERT_EQ(bremse.size(), 250u);
  test::schreiben(ha::archivpfad(), bremse);
  const auto gebremst = test::ausfuehren({dev, "history_archive"});
  EXPECT_EQ(gebremst.code, 1);
  EXPECT_NE(gebremst.ausgabe.find("WARNUNG: Archiv verlauf.json ist 250 Bytes gross, liefert aber keinen Durchgang - "
                                  "nicht ueberschrieben. Bitte die Datei ansehen."),
            std::string::npos)
      << gebremst.ausgabe;
  EXPECT_EQ(test::lesen(ha::archivpfad()), bremse);

  EXPECT_EQ(test::ausfuehren({dev, "history_archive", "--unbekannt"}).code, 2);
}

// Figures no whole number holds read "–" as in the views, never as raw digits or an
// exponent, and a value wider than its column never runs into the next one.
TEST(Archiv, BilanzZeigtJedeSpalteGetrennt) {
  test::schreiben(ha::archivpfad(), R"({"version": 1, "durchgaenge": [
    {"datum": "2026-07-29", "ergebnis": "niederlage", "tag": 8, "max_lp": -9223372036854775808, "turm": [{"name": "A"}]},
    {"datum": "2026-07-28", "ergebnis": "sieg", "tag": 3000000000, "max_lp": 1e300, "turm": [{"name": "B"}]},
    {"datum": "2026-07-27", "ergebnis": "unentschiede", "tag": 1234, "max_lp": 12345678, "turm": [{"name": "C"}]},
    {"datum": "2026-07-26 20:15:00", "ergebnis": "sieg", "tag": 9223372036854775807, "turm": [{"name": "D"}]}]})");
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "history_archive"});
  for (const char* zeile : {"\n2026-07-29  niederlage     8       \u2013  A\n",
                            "\n2026-07-28  sieg           \u2013       \u2013  B\n",
                            "\n2026-07-27  unentschiede 1234 12345678  C\n",
                            "\n2026-07-26 20:15:00 sieg           \u2013       \u2013  D\n"})
    EXPECT_NE(lauf.ausgabe.find(zeile), std::string::npos) << zeile << lauf.ausgabe;
}

// Text from the archive reaches the console with its control characters written out: a NUL
// or an escape sequence in a name never goes to the terminal or the log as it is.
TEST(Archiv, BilanzZeigtSteuerzeichenSichtbar) {
  test::schreiben(ha::archivpfad(), R"({"version": 1, "durchgaenge": [
    {"datum": "2026-07-29\u0000", "ergebnis": "sieg\u0007", "tag": 8, "turm": [{"name": "Hack\u0000beil\u001b[31m"}]}]})");
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "history_archive"});
  EXPECT_EQ(lauf.ausgabe.find_first_of(std::string("\0\x07\x1b", 3)), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Zeitraum: 2026-07-29\\u0000 bis 2026-07-29\\u0000\n"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("\n2026-07-29\\u0000 sieg\\u0007     8       \u2013  Hack\\u0000beil\\u001b[31m\n"),
            std::string::npos)
      << lauf.ausgabe;
}

// The command line archives every save the decoder reads by its lenient rules and
// says "Spielstand nicht lesbar: " with the reason for one it cannot read: a save cut
// off while the game wrote it, or one with nothing to decode, is never "0 im Spielstand".
TEST(Archiv, BefehlszeileSichertJedenLesbarenSpielstand) {
  const fs::path pfad = test::spielstand_ablegen(drei_laeufe());
  const std::string heil = test::lesen(pfad);
  const auto anfang = heil.find("string=\"") + 8, ende = heil.find('"', anfang);
  const std::string wert = heil.substr(anfang, ende - anfang);
  // The Base64 value with blanks, tabs, line breaks and marks between its characters.
  std::string verstreut;
  for (std::size_t i = 0; i < wert.size(); ++i) verstreut += wert[i] + std::string(i % 7 == 3 ? " \t!\r\n" : "");
  struct Fall {
    const char* name;
    std::string inhalt;
    int code;
    std::string text;
  };
  const std::string gesichert = "3 im Spielstand, 3 neu gesichert, 0 schon bekannt -> 3 im Archiv";
  const std::string unlesbar = "Spielstand nicht lesbar: Spielstand " + pfad.string() + ": ";
  const std::vector<Fall> faelle = {
      {"heil", heil, 0, gesichert},
      {"Leerraum und Zeichen im Base64", heil.substr(0, anfang) + verstreut + heil.substr(ende), 0, gesichert},
      {"Bytes nach dem Wert", heil + "\xff\xfe[save2]\r\nstring=\"", 0, gesichert},
      {"Steams Kopie ohne Huelle, in Zeilen", verstreut + "\n", 0, gesichert},
      {"abgeschnitten", heil.substr(0, heil.size() / 2), 1, unlesbar + "abgeschnitten"},
      {"leere Datei", "", 1, "Spielstand nicht lesbar: Spielstand " + pfad.string() + " ist leer"},
      {"nichts zu dekodieren", "[save1]\r\nstring=\"!!!!\"\r\n", 1, unlesbar + "leer"},
      {"ungueltiges Base64", "[save1]\r\nstring=\"TWE\"\r\n", 1, unlesbar + "kein gültiges Base64"},
  };
  for (const Fall& f : faelle) {
    fs::remove(ha::archivpfad());
    test::schreiben(pfad, f.inhalt);
    const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "history_archive"});
    EXPECT_EQ(lauf.code, f.code) << f.name << "\n" << lauf.ausgabe;
    EXPECT_NE(lauf.ausgabe.find(f.text), std::string::npos) << f.name << "\n" << lauf.ausgabe;
    EXPECT_EQ(lauf.ausgabe.find("nichts gesichert"), std::string::npos) << f.name << "\n" << lauf.ausgabe;
    if (f.code != 0) {
      // A save that could not be read writes no archive and claims no runs.
      EXPECT_EQ(lauf.ausgabe.find("im Spielstand"), std::string::npos) << f.name << "\n" << lauf.ausgabe;
      EXPECT_FALSE(fs::exists(ha::archivpfad())) << f.name;
    }
  }
}

}  // namespace
TEST(Archivstand, SicherungErsetztDenStandUndDerAlteBleibt) {
  SynthSpielstand s = drei_laeufe();
  test::spielstand_ablegen(s);
  ASSERT_EQ(ha::sichere(false).neu, 3);
  const ha::Stand alt = ha::archivstand();
  ASSERT_EQ(alt->laeufe.size(), 3u);
  EXPECT_EQ(ha::archivstand(), alt) << "an unchanged file is not read again";

  s.lauf(SynthLauf::mit(12, 3, 14, "2026-07-28").item(1, "obj_new"));
  test::spielstand_ablegen(s);
  // Readers on other threads meanwhile see either the whole old or the whole new archive.
  std::atomic<bool> fertig{false};
  std::vector<std::size_t> gesehen;
  std::thread leser([&] {
    while (!fertig) gesehen.push_back(ha::archivstand()->laeufe.size());
  });
  ASSERT_EQ(ha::sichere(false).neu, 1);
  fertig = true;
  leser.join();
  for (const auto n : gesehen) EXPECT_TRUE(n == 3 || n == 4) << n;

  const ha::Stand neu = ha::archivstand();
  ASSERT_EQ(neu->laeufe.size(), 4u);
  EXPECT_EQ(neu->laeufe.front()->datum, "2026-07-28");
  EXPECT_EQ(alt->laeufe.size(), 3u);
  EXPECT_EQ(alt->laeufe.front()->datum, "2026-07-27");
  // The snapshot made from the sync is the file, record for record and in order.
  EXPECT_EQ(ha::als_liste(*neu), archiv_datei()["durchgaenge"]);
  // ... with the file's first and last sync, which the run model's collection takes as its times.
  EXPECT_FALSE(neu->erste_sicherung.is_null());
  EXPECT_EQ(neu->erste_sicherung, archiv_datei()["erste_sicherung"]);
  EXPECT_EQ(neu->letzte_sicherung, archiv_datei()["letzte_sicherung"]);

  // A file replaced from outside is read anew.
  Json archiv = archiv_datei();
  archiv["durchgaenge"].erase(0);
  ha::speichere_archiv(archiv);
  EXPECT_EQ(ha::archivstand()->laeufe.size(), 3u);
  fs::remove(ha::archivpfad());
  EXPECT_TRUE(ha::archivstand()->laeufe.empty());
}

// A data folder the sync cannot write into: the runs it read from the save are the user's all
// the same. The snapshot every view reads shows them beside the file's, newest first, whether
// the process had read the file before or not, while the file stays byte for byte; the next
// sync that can write stores them.
TEST(Archivstand, UngeschriebeneLaeufeBleibenSichtbar) {
  for (const bool schon_gelesen : {true, false}) {
    SCOPED_TRACE(schon_gelesen ? "Stand schon gelesen" : "Datei danach ersetzt");
    fs::remove(ha::archivpfad());
    SynthSpielstand s = drei_laeufe();
    test::spielstand_ablegen(s);
    ASSERT_EQ(ha::sichere(false).neu, 3);
    const std::string datei = test::lesen(ha::archivpfad());
    if (schon_gelesen) ASSERT_EQ(ha::archivstand()->laeufe.size(), 3u);
    // Rewritten from outside with the same runs: this process has no snapshot of it.
    else test::schreiben(ha::archivpfad(), datei + "\n");
    s.lauf(SynthLauf::mit(12, 3, 14, "2026-07-29").item(1, "obj_new")).lauf(SynthLauf::mit(2, 0, 5, "2026-07-28"));
    test::spielstand_ablegen(s);
    const std::string vorher = test::lesen(ha::archivpfad());
    {
      test::Unbeschreibbar ordner(test::Unbeschreibbar::Art::schreibgeschuetzt, {pfade::daten_dir()});
      ordner.sperren();
      (void)ablage::abholen();
      const auto b = ha::sichere(false);
      ASSERT_TRUE(b.fehler);
      EXPECT_EQ(b.neu, 0);
      EXPECT_EQ(b.ungesichert, 2);
      EXPECT_EQ(b.gesamt, 3);
      const ha::Stand stand = ha::archivstand();
      ASSERT_EQ(stand->laeufe.size(), 5u);
      EXPECT_EQ(stand->laeufe[0]->datum, "2026-07-29");
      EXPECT_EQ(stand->laeufe[1]->datum, "2026-07-28");
      EXPECT_EQ(stand->laeufe[2]->datum, "2026-07-27");
      EXPECT_EQ(test::lesen(ha::archivpfad()), vorher);
      // A second try meets the same folder: the same five, none twice.
      EXPECT_EQ(ha::sichere(false).ungesichert, 2);
      EXPECT_EQ(ha::archivstand()->laeufe.size(), 5u);
      EXPECT_FALSE(ablage::abholen().empty());
    }
    const auto b = ha::sichere(false);
    ASSERT_EQ(b.fehler, std::nullopt) << *b.fehler;
    EXPECT_EQ(b.neu, 2);
    EXPECT_EQ(archiv_datei()["durchgaenge"].size(), 5u);
    EXPECT_EQ(ha::als_liste(*ha::archivstand()), archiv_datei()["durchgaenge"]);
  }
}

TEST(Archivlauf, JedeRegelEinmal) {
  struct Fall {
    Json ergebnis;
    bool sieg_streng, niederlage_streng, sieg_nachsichtig, niederlage_nachsichtig;
  };
  const std::vector<Fall> faelle = {
      {"sieg", true, false, true, false},         {"niederlage", false, true, false, true},
      {" Victory ", false, false, true, false},   {true, false, false, true, false},
      {1, false, false, true, false},             {"lose", false, false, false, true},
      {0, false, false, false, true},             {"abgebrochen", false, false, false, false},
      {nullptr, false, false, false, false},      {"Sieg", false, false, true, false},
  };
  for (const auto& f : faelle) {
    const auto l = ha::Archivlauf::aus(Json{{"ergebnis", f.ergebnis}});
    EXPECT_EQ(l.sieg_streng(), f.sieg_streng) << f.ergebnis;
    EXPECT_EQ(l.niederlage_streng(), f.niederlage_streng) << f.ergebnis;
    EXPECT_EQ(l.sieg_nachsichtig(), f.sieg_nachsichtig) << f.ergebnis;
    EXPECT_EQ(l.niederlage_nachsichtig(), f.niederlage_nachsichtig) << f.ergebnis;
  }
  const std::vector<std::pair<Json, std::optional<double>>> tage = {
      {12, 12.0},      {7.5, 7.5},          {-3, -3.0},           {2147483647, 2147483647.0},
      {1e12, {}},      {2147483648LL, {}},  {"7", {}},            {nullptr, {}},
      {Json::array(), {}}};
  for (const auto& [tag, erwartet] : tage) EXPECT_EQ(ha::Archivlauf::aus(Json{{"tag", tag}}).ganzer_tag(), erwartet) << tag;
  EXPECT_EQ(ha::Archivlauf::aus(Json::object()).ganzer_tag(), std::nullopt);

  const auto l = ha::Archivlauf::aus(Json{{"_id", "abc"}, {"datum", "2026-07-27"}, {"unbekannt", 1},
                                          {"turm", Json::array({Json{{"slug", "a"}}, Json{{"slug", ""}}, 5,
                                                                Json{{"slug", 3}}, Json{{"slug", "b"}}})}});
  EXPECT_EQ(l.id, "abc");
  EXPECT_EQ(l.datum, "2026-07-27");
  EXPECT_EQ(l.turm_slugs, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(l.satz["unbekannt"], 1) << "keys the record doesn't read stay in it";
}

// A tower entry reads the same in any order of its fields: the name falls back to the
// object's, a slot that is no whole number is none, and what is no record is no entry.
TEST(Archivlauf, TurmeintraegeInJederFeldfolge) {
  const auto turm = ha::Archivlauf::aus(Json{{"turm", Json::array({
                                                          Json{{"krit", 15}, {"objekt", "obj_a"}, {"platz", 2},
                                                               {"slug", "a"}, {"schaden", 850}},
                                                          Json{{"name", "Eisspeer"}, {"objekt", "obj_b"},
                                                               {"platz", 1.5}, {"abklingzeit", 1.25}},
                                                          "kein Eintrag",
                                                          Json{{"name", 7}, {"platz", "3"}, {"slug", 4}},
                                                      })}})
                        .turmplaetze();
  ASSERT_EQ(turm.size(), 3u);
  EXPECT_EQ(turm[0].platz, 2);
  EXPECT_EQ(turm[0].name, "obj_a");
  EXPECT_EQ(turm[0].slug, "a");
  EXPECT_EQ(turm[0].schaden, 850);
  EXPECT_EQ(turm[0].krit, 15);
  EXPECT_TRUE(turm[0].abklingzeit.is_null());
  EXPECT_EQ(turm[1].platz, std::nullopt);
  EXPECT_EQ(turm[1].name, "Eisspeer");
  EXPECT_EQ(turm[1].abklingzeit, 1.25);
  EXPECT_EQ(turm[2].platz, std::nullopt);
  EXPECT_EQ(turm[2].name, "");
  EXPECT_EQ(turm[2].slug, "");
}

}  // namespace qv
