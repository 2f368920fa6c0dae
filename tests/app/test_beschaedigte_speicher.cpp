// Every store and data file damaged in every way we know (empty, cut in half, NUL
// bytes, invalid UTF-8, a list, wrong types, numbers beyond a double, deep nesting,
// 150 MB), read through its command line and through a start of the program.
// Never a signal; the damaged file stays byte for byte or is set aside beside it;
// no other file ends up emptier; the runs of the save file all reach the archive;
// the installed program folder an update order names keeps every file whole.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "evaluation/eigene_builds.hpp"
#include "exchange/update.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "support/anzeige.hpp"
#include "support/spielstand.hpp"
#include "support/testserver.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using json_io::Json;

struct Speicher {
  const char* name;
  std::function<fs::path()> pfad;
  std::vector<std::string> befehl;  // arguments of the program that reads it
  const char* programm = "quarn-dev";
  // The staging folder is emptied at every start, whatever it holds: the order goes with it.
  bool beim_start_geraeumt = false;
};

// An installed program folder with one file, and its update to a new content staged:
// the order names the folder, the manifest the file.
fs::path programmordner() { return test::wurzel() / "programm"; }
constexpr const char* ALT = "alt-a";
constexpr const char* NEU = "neu-a";
fs::path merkzettel_datei() { return test::wurzel() / "webseite" / "stand.json"; }

// Made anew for each use: the paths belong to the running test's roots.
std::vector<Speicher> alle_speicher() {
  return {
      {"Einstellungen", [] { return pfade::konfig_dir() / "config.json"; }, {"app_config"}},
      {"Archiv", [] { return pfade::daten_dir() / "verlauf.json"; }, {"history_archive"}},
      {"Eigene Builds", [] { return eigene_builds::pfad(); }, {"eigene_builds", "--zeigen"}},
      {"Kompendium", [] { return pfade::daten_dir() / "codex.json"; }, {"codex", "bericht"}},
      {"Spieltexte", [] { return pfade::daten_dir() / "spieltexte.json"; }, {"game_texts"}},
      {"Gegnerarchiv", [] { return pfade::daten_dir() / "gegnertuerme.json"; }, {"gegner_archiv", "--bericht"}},
      {"Bot-Tuerme", [] { return pfade::daten_dir() / "bot_builds.json"; }, {"bot_builds", "--zeigen"}},
      {"Itemliste", [] { return pfade::daten_dir() / "items.json"; }, {"codex", "bericht"}},
      {"Wiki-Seiten", [] { return pfade::daten_dir() / "codex_roh.json"; }, {"codex", "bericht"}},
      {"Begegnungsoptionen", [] { return pfade::daten_dir() / "begegnung_optionen.json"; }, {"codex", "bericht"}},
      {"Aktualisierungsauftrag", [] { return update::ablage_standard() / update::AUFTRAG; },
       {"--austauschen", "--pid", "0", "--ablage", update::ablage_standard().string()}, "QuarnVidezar", true},
      {"Merkzettel", merkzettel_datei, {"update", "--pruefen"}},
  };
}

constexpr std::size_t GROSS = 150u << 20;

// The damaged form of a sound file's text; "gross" is made as a sparse file instead.
std::string beschaedigt(const std::string& art, const std::string& gesund) {
  if (art == "leer") return "";
  if (art == "halb") return gesund.substr(0, gesund.size() / 2);
  if (art == "nul") return std::string(gesund.size(), '\0');
  if (art == "utf8") {
    std::string s = gesund;
    const auto p = s.find('"');
    return p == std::string::npos ? "\xff" : s.insert(p + 1, "\xff\xfe\xc3\x28");
  }
  if (art == "liste") return "[1, 2, 3]";
  if (art == "typen")
    return R"({"version": "2", "eintraege": 5, "durchgaenge": "x", "beobachtungen": {}, "tage": 1, "builds": null,)"
           R"( "statistik": [], "videzar": [], "anwendung": 7, "ok": "ja", "erzeugt": 3})";
  if (art == "zahlen") return std::regex_replace(gesund, std::regex(R"(([:\[,]\s*)-?[0-9][0-9.eE+-]*)"), "$011e400");
  if (art == "tief") return std::string(100000, '[');
  return gesund;
}

const std::vector<std::string> ARTEN = {"leer", "halb", "nul", "utf8", "liste", "typen", "zahlen", "tief", "gross"};

void ablegen(const fs::path& datei, const std::string& art, const std::string& gesund) {
  fs::create_directories(datei.parent_path());
  if (art != "gross") return test::schreiben(datei, beschaedigt(art, gesund));
  // Sparse: 150 MB of NUL bytes that cost no disk and no time to make.
  { std::ofstream(datei, std::ios::binary | std::ios::trunc) << '{'; }
  fs::resize_file(datei, GROSS);
}

// The damaged file still on disk: unchanged, or a copy beside it ("<stamm>.kaputt-...",
// "<stamm>.defekt-...") holds it.
bool erhalten(const fs::path& datei, const std::string& art, const std::string& gesund) {
  const auto gleich = [&](const fs::path& p) {
    std::error_code ec;
    if (art == "gross") return fs::file_size(p, ec) == GROSS;
    return fs::is_regular_file(p, ec) && test::lesen(p) == beschaedigt(art, gesund);
  };
  if (gleich(datei)) return true;
  for (const auto& e : fs::directory_iterator(datei.parent_path())) {
    const std::string n = e.path().filename().string();
    const std::string stamm = datei.stem().string();
    if ((n.starts_with(stamm + ".kaputt") || n.starts_with(stamm + ".defekt")) && gleich(e.path())) return true;
  }
  return false;
}

// How much a sound store holds: its main list's length, else its top-level size.
std::size_t umfang(const fs::path& datei) {
  const auto j = json_io::lesen(datei);
  if (!j) return 0;
  if (j->is_object())
    for (const char* k : {"durchgaenge", "eintraege", "beobachtungen", "tage", "builds"})
      if (const Json& l = json_io::feld(*j, k); l.is_array()) return l.size();
  return j->size();
}

class BeschaedigteSpeicher : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sound stores: the shipped data, a save of three runs synced into the archive, and one of each other store.
    for (const char* n : {"codex.json", "spieltexte.json", "items.json", "builds.json", "codex_roh.json",
                          "begegnung_optionen.json", "begegnungen.json"})
      fs::copy_file(test::quellbaum() / "data" / n, pfade::daten_dir() / n, fs::copy_options::overwrite_existing);
    test::SynthSpielstand s;
    s.lauf(test::SynthLauf::mit(10, 1, 14, "2026-07-20").item(1, "obj_a"))
        .lauf(test::SynthLauf::mit(0, 0, 3, "2026-07-21"))
        .lauf(test::SynthLauf::mit(5, 1, 9, "2026-07-22").item(2, "obj_b"));
    test::spielstand_ablegen(s);
    ASSERT_EQ(dev({"history_archive"}).code, 0);
    ASSERT_EQ(umfang(pfade::daten_dir() / "verlauf.json"), 3u);
    for (const auto& [ziel, saat] : {std::pair{pfade::konfig_dir() / "config.json", "einstellungen/vorgaben"},
                                     {eigene_builds::pfad(), "eigene_builds/eins"},
                                     {pfade::daten_dir() / "gegnertuerme.json", "gegner_archiv/eins"}})
      test::schreiben(ziel, test::lesen(test::quellbaum() / "fuzz" / "korpus" / saat));
    test::schreiben(pfade::daten_dir() / "bot_builds.json",
                    R"({"ok": true, "meldung": "1 Bot-Tuerme", "tage": [{"tag": 5, "tuerme": [{"name": "Bot",)"
                    R"( "wertung": 10, "rang": 2, "turm": [{"platz": 1, "slug": "chopper"}], "lager": []}]}]})");
    // An update to a newer version: the website's manifest (served from its file on each
    // request) names the file, the order of its finished download names the folder.
    ::setenv("QUARN_WEBSEITE", webseite_.adresse().c_str(), 1);
    const std::string summe = pruefsummen::sha256_hex(NEU);
    test::schreiben(merkzettel_datei(), json_io::text({{"fassung", "99.0.0"},
        {"dateien", {{"a.txt", {{"groesse", 5}, {"pruefsumme", summe}, {"hinterlegt", true}}}}}}, 1));
    test::schreiben(update::ablage_standard() / update::AUFTRAG, json_io::text({{"fassung", "99.0.0"},
        {"ziel", programmordner().string()}, {"dateien", {{"a.txt", summe}}}}, -1));
    for (const auto& sp : alle_speicher()) {
      gesund_[sp.name] = test::lesen(sp.pfad());
      ASSERT_GT(umfang(sp.pfad()), 0u) << sp.name;
    }
  }

  static test::Lauf dev(std::vector<std::string> argumente) {
    argumente.insert(argumente.begin(), test::programm("quarn-dev").string());
    return test::ausfuehren(argumente);
  }

  // Every store put back into its sound form, leftovers of the last case removed.
  void gesund_machen() {
    test::schreiben(programmordner() / pfade::INSTALLATIONSMARKE, "");
    test::schreiben(programmordner() / "a.txt", ALT);
    test::schreiben(update::ablage_standard() / "a.txt", NEU);
    for (const auto& sp : alle_speicher()) {
      for (const auto& e : fs::directory_iterator(sp.pfad().parent_path())) {
        const std::string n = e.path().filename().string();
        if (n.find(".kaputt") != std::string::npos || n.find(".defekt") != std::string::npos) fs::remove(e.path());
      }
      test::schreiben(sp.pfad(), gesund_.at(sp.name));
    }
  }

  // Every store but the damaged file (which some are read by two commands) as full as before.
  void andere_pruefen(const Speicher& ausser, const std::string& fall) {
    for (const auto& sp : alle_speicher())
      if (sp.pfad() != ausser.pfad()) { EXPECT_GE(umfang(sp.pfad()), umfang_vorher_.at(sp.name)) << fall << ": " << sp.name; }
  }

  void umfang_merken() {
    for (const auto& sp : alle_speicher()) umfang_vorher_[sp.name] = umfang(sp.pfad());
  }

  // The installed program file is the old or the new one, whole, whatever the order said.
  static void programm_ganz() {
    const std::string a = test::lesen(programmordner() / "a.txt");
    EXPECT_TRUE(a == ALT || a == NEU) << a;
  }

  static test::Lauf ausfuehren(const Speicher& sp) {
    std::vector<std::string> argumente = sp.befehl;
    argumente.insert(argumente.begin(), test::programm(sp.programm).string());
    return test::ausfuehren(argumente);
  }

  test::Testserver webseite_{[](const test::Empfangen& e) {
    test::Antwortvorgabe a;
    std::error_code ec;
    a.status = e.pfad == update::MERKZETTEL_PFAD && fs::exists(merkzettel_datei(), ec) ? 200 : 404;
    a.koerper = a.status == 200 ? test::lesen(merkzettel_datei()) : "";
    return a;
  }};
  std::map<std::string, std::string> gesund_;
  std::map<std::string, std::size_t> umfang_vorher_;
};

// One store per test: each damage kind through its command line.
class BeschaedigterSpeicher : public BeschaedigteSpeicher, public ::testing::WithParamInterface<std::string> {};

TEST_P(BeschaedigterSpeicher, JedeArtDurchDenBefehlDesSpeichers) {
  const auto alle = alle_speicher();
  const auto gewaehlt = std::find_if(alle.begin(), alle.end(), [](const Speicher& s) { return s.name == GetParam(); });
  ASSERT_NE(gewaehlt, alle.end()) << GetParam();
  const Speicher& sp = *gewaehlt;
  for (const auto& art : ARTEN) {
    const std::string fall = std::string(sp.name) + " / " + art;
    SCOPED_TRACE(fall);
    gesund_machen();
    umfang_merken();
    ablegen(sp.pfad(), art, gesund_.at(sp.name));
    const auto lauf = ausfuehren(sp);
    EXPECT_LT(lauf.code, 128) << lauf.ausgabe.substr(0, 4000);
    EXPECT_TRUE(erhalten(sp.pfad(), art, gesund_.at(sp.name))) << lauf.ausgabe.substr(0, 4000);
    andere_pruefen(sp, fall);
    programm_ganz();
    // The archive keeps the save's three runs: in the sound archive, or synced anew.
    if (std::string(sp.name) != "Archiv") { EXPECT_EQ(umfang(pfade::daten_dir() / "verlauf.json"), 3u); }
  }
}

std::vector<std::string> speicher_namen() {
  std::vector<std::string> namen;
  for (const auto& sp : alle_speicher()) namen.emplace_back(sp.name);
  return namen;
}

// "Eigene Builds" -> "EigeneBuilds": a test name takes letters and digits only.
INSTANTIATE_TEST_SUITE_P(JederSpeicher, BeschaedigterSpeicher, ::testing::ValuesIn(speicher_namen()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST_F(BeschaedigteSpeicher, JedeArtBeimStartDesProgramms) {
  test::EigeneAnzeige anzeige;
  for (const auto& art : ARTEN) {
    SCOPED_TRACE(art);
    gesund_machen();
    for (const auto& sp : alle_speicher()) ablegen(sp.pfad(), art, gesund_.at(sp.name));
    const auto lauf = test::ausfuehren({test::programm("QuarnVidezar").string(), "--sekunden", "1"});
    EXPECT_LT(lauf.code, 128) << lauf.ausgabe.substr(0, 4000);
    for (const auto& sp : alle_speicher()) {
      std::error_code ec;
      const bool geraeumt = sp.beim_start_geraeumt && !fs::exists(sp.pfad(), ec);
      EXPECT_TRUE(erhalten(sp.pfad(), art, gesund_.at(sp.name)) || geraeumt) << sp.name;
    }
    programm_ganz();
  }
}

// The files beside a store whose names start with vorsilbe ("items.vor-abgleich-"): name -> content.
std::map<std::string, std::string> daneben(const fs::path& ordner, const std::string& vorsilbe) {
  std::map<std::string, std::string> d;
  for (const auto& e : fs::directory_iterator(ordner))
    if (e.path().filename().string().starts_with(vorsilbe)) d[e.path().filename().string()] = test::lesen(e.path());
  return d;
}

// Inputs at the edges, each through a start of the program (or the command that reads
// it): the start succeeds, the user's data stays or is kept as a copy, what is said is true.
TEST_F(BeschaedigteSpeicher, GrenzfaelleBeimStartUndImBefehl) {
  test::EigeneAnzeige anzeige;
  const fs::path daten = pfade::daten_dir();
  const fs::path buch = daten / pfade::SAATBUCH;
  const fs::path log = pfade::protokoll_dir() / "start.log";
  const auto starten = [&] {
    const auto lauf = test::ausfuehren({test::programm("QuarnVidezar").string(), "--sekunden", "1"});
    EXPECT_EQ(lauf.code, 0) << test::lesen(log);
    return test::lesen(log);
  };
  const auto geometrie = [&](const Json& werte) {
    const fs::path datei = pfade::konfig_dir() / "config.json";
    Json k = *json_io::lesen(datei);
    for (const auto& [schluessel, wert] : werte.items()) k["anwendung"]["fenstergeometrie"][schluessel] = wert;
    test::schreiben(datei, json_io::text(k, 2));
  };
  const auto gespeichert = [&](const char* schluessel) {
    return json_io::lesen(pfade::konfig_dir() / "config.json")->at("anwendung").at("fenstergeometrie").at(schluessel);
  };

  // The seed book missing or damaged: the merge makes the shipped list the user's. What of
  // the user's list it does not carry on (an item only the user had, read from the game by a
  // tool; one whose image a shipped item shares; an edited shipped entry) is kept in a copy
  // of the old list, and the console names every such entry.
  struct Saatfall {
    const char* name;
    std::optional<std::string> buch;  // nothing: no seed book
    std::function<void(Json&)> aendern;
    std::string meldung;
  };
  const Saatfall saatfaelle[] = {
      {"Saatbuch fehlt, eigener Eintrag", std::nullopt,
       [](Json& items) { items.push_back({{"slug", "nur_beim_nutzer"}, {"sprite", "spr_nur_beim_nutzer"}, {"pack", "Moon"}}); },
       "1 Eintrag der bisherigen Liste steht so nicht in der neuen (nur_beim_nutzer)"},
      {"Saatbuch kaputt, eigener Eintrag", "{\"saat\": ",
       [](Json& items) { items.push_back({{"slug", "nur_beim_nutzer"}, {"sprite", "spr_nur_beim_nutzer"}, {"pack", "Moon"}}); },
       "1 Eintrag der bisherigen Liste steht so nicht in der neuen (nur_beim_nutzer)"},
      {"Saatbuch fehlt, Bild eines gelieferten Eintrags", std::nullopt,
       [](Json& items) { items.push_back({{"slug", "eigener_name"}, {"sprite", items[0]["sprite"]}, {"pack", "Moon"}}); },
       "1 Eintrag der bisherigen Liste steht so nicht in der neuen (eigener_name)"},
      {"Saatbuch kaputt, gelieferte Eintraege bearbeitet", "{\"saat\": ",
       [](Json& items) {
         items[1]["name"] = "Mein Name";
         items[2]["notiz"] = "gut gegen Frost";
       },
       ""},
  };
  for (const auto& f : saatfaelle) {
    SCOPED_TRACE(f.name);
    gesund_machen();
    Json items = *json_io::lesen(daten / "items.json");
    f.aendern(items);
    const std::string meldung = f.meldung.empty() ? fmt::format("2 Eintraege der bisherigen Liste stehen so nicht in der "
                                                                "neuen ({}, {})",
                                                                items[1]["slug"].get<std::string>(),
                                                                items[2]["slug"].get<std::string>())
                                                  : f.meldung;
    const std::string eigene = json_io::text(items, 1);
    test::schreiben(daten / "items.json", eigene);
    std::error_code ec;
    fs::remove(buch, ec);
    if (f.buch) test::schreiben(buch, *f.buch);
    for (const auto& [name, inhalt] : daneben(daten, "items.vor-abgleich-")) fs::remove(daten / name);
    for (const auto& [name, inhalt] : daneben(daten, "mitlieferung.kaputt-")) fs::remove(daten / name);

    const std::string ausgabe = starten();
    const auto kopien = daneben(daten, "items.vor-abgleich-");
    ASSERT_EQ(kopien.size(), 1u) << ausgabe;
    EXPECT_EQ(kopien.begin()->second, eigene);
    EXPECT_NE(ausgabe.find("HINWEIS beim Einrichten der Daten: items.json: " + meldung +
                           " - die bisherige Liste liegt als " + kopien.begin()->first + " daneben"),
              std::string::npos)
        << ausgabe;
    const auto buecher = daneben(daten, "mitlieferung.kaputt-");
    ASSERT_EQ(buecher.size(), f.buch ? 1u : 0u);
    if (f.buch) {
      EXPECT_EQ(buecher.begin()->second, *f.buch);
      EXPECT_NE(ausgabe.find("HINWEIS beim Einrichten der Daten: mitlieferung.json war unlesbar (kein JSON) - "
                             "beiseitegelegt als " + buecher.begin()->first),
                std::string::npos)
          << ausgabe;
    }
    EXPECT_TRUE(json_io::lesen(buch).value_or(Json()).is_object());
  }

  // A size Tk refuses and a position far off the screen: the start succeeds, and what
  // is stored afterwards lies on the screen.
  for (const Json& werte : {Json{{"breite", -1}}, Json{{"hoehe", -1}},
                            Json{{"links", 100000}, {"oben", 100000}}, Json{{"links", -100000}, {"oben", -100000}}}) {
    SCOPED_TRACE(werte.dump());
    gesund_machen();
    geometrie(werte);
    const std::string ausgabe = starten();
    EXPECT_EQ(ausgabe.find("bad geometry"), std::string::npos) << ausgabe;
    const long long breite = gespeichert("breite").get<long long>(), hoehe = gespeichert("hoehe").get<long long>();
    EXPECT_TRUE(breite >= 980 && hoehe >= 640) << breite << "x" << hoehe;
    const Json links = gespeichert("links"), oben = gespeichert("oben");
    ASSERT_TRUE(links.is_number_integer() && oben.is_number_integer()) << links << " " << oben;
    EXPECT_TRUE(links.get<long long>() >= 100 - breite && links.get<long long>() <= 1920 - 100) << links;
    EXPECT_TRUE(oben.get<long long>() >= 0 && oben.get<long long>() <= 1080 - 100) << oben;
  }

  // One number beyond a double in the settings: that key reads as absent, every other
  // setting stays, and the original is kept beside the file.
  {
    SCOPED_TRACE("1e400 in config.json");
    gesund_machen();
    const fs::path datei = pfade::konfig_dir() / "config.json";
    for (const auto& [name, inhalt] : daneben(datei.parent_path(), "config.kaputt-")) fs::remove(datei.parent_path() / name);
    Json k = *json_io::lesen(datei);
    k["videzar"]["deckkraft"] = 50;
    k["anwendung"]["fenstergeometrie"]["breite"] = 123456;
    std::string text = json_io::text(k, 2);
    text.replace(text.find("123456"), 6, "1e400");
    test::schreiben(datei, text);

    const std::string ausgabe = starten();
    EXPECT_EQ(json_io::lesen(datei).value_or(Json())["videzar"]["deckkraft"], 50) << ausgabe;
    const auto kopien = daneben(datei.parent_path(), "config.kaputt-");
    ASSERT_EQ(kopien.size(), 1u) << ausgabe;
    EXPECT_EQ(kopien.begin()->second, text);
    EXPECT_NE(ausgabe.find("WARNUNG: config.json hielt Zahlen ausserhalb jedes Bereichs (anwendung.fenstergeometrie.breite)"),
              std::string::npos)
        << ausgabe;
  }

  // One run of fifteen holds a day beyond a double: the run and the archive stay, the
  // original is kept as a copy before the start's sync writes the archive anew.
  {
    SCOPED_TRACE("1e400 in einem von 15 Laeufen");
    gesund_machen();
    test::SynthSpielstand s;
    for (int i = 0; i < 15; ++i) s.lauf(test::SynthLauf::mit(i, 1, 20 + i, fmt::format("2026-08-{:02}", i + 1)));
    test::spielstand_ablegen(s);
    fs::remove(daten / "verlauf.json");
    ASSERT_EQ(dev({"history_archive"}).code, 0);
    std::string text = test::lesen(daten / "verlauf.json");
    const std::string tag = "\"tag\": 27,";
    const auto stelle = text.find(tag);
    ASSERT_NE(stelle, std::string::npos);
    text.replace(stelle, tag.size(), "\"tag\": 1e400,");
    test::schreiben(daten / "verlauf.json", text);

    const std::string ausgabe = starten();
    EXPECT_TRUE(daneben(daten, "verlauf.defekt-").empty()) << ausgabe;
    // Whichever sync wrote first (the start's, or this one after a start cut short) kept the copy.
    EXPECT_EQ(dev({"history_archive"}).code, 0);
    EXPECT_EQ(umfang(daten / "verlauf.json"), 15u) << ausgabe;
    const auto kopien = daneben(daten, "verlauf.kaputt-");
    ASSERT_EQ(kopien.size(), 1u) << ausgabe;
    EXPECT_EQ(kopien.begin()->second, text);
  }

  // A cut-off save: the command fails with the reason; the archive stays.
  {
    SCOPED_TRACE("abgeschnittener Spielstand");
    gesund_machen();
    const fs::path spielstand = test::spielstand_ablegen(test::SynthSpielstand{}.lauf(test::SynthLauf::mit(1, 1, 5)));
    const std::string ganz = test::lesen(spielstand);
    test::schreiben(spielstand, ganz.substr(0, ganz.size() / 2));
    const auto lauf = dev({"history_archive"});
    EXPECT_EQ(lauf.code, 1) << lauf.ausgabe;
    EXPECT_NE(lauf.ausgabe.find("Spielstand nicht lesbar: Spielstand " + spielstand.string() + ": abgeschnitten"),
              std::string::npos)
        << lauf.ausgabe;
    EXPECT_EQ(test::lesen(daten / "verlauf.json"), gesund_.at("Archiv"));
  }
}

// A damaged file is named by the command that reads it, never taken for one that holds
// nothing or for something that is not there; the file stays as it was.
TEST_F(BeschaedigteSpeicher, BeschaedigteDateiWirdBeimNamenGenannt) {
  struct Fall {
    const char* name;
    std::function<fs::path()> datei;
    std::string inhalt;
    std::vector<std::string> befehl;
    int code;
    std::function<std::vector<std::string>(const fs::path&)> zeilen;  // what the output says
    std::string nie;                                                   // what it never says
  };
  const std::vector<Fall> faelle = {
      {"gegnertuerme.json", [] { return pfade::daten_dir() / "gegnertuerme.json"; }, R"({"version": 1, "beobachtungen": [)",
       {"gegner_archiv", "--bericht"}, 1,
       [](const fs::path& d) { return std::vector<std::string>{d.string() + " bricht nach 33 Bytes ab - nichts ausgewertet."}; },
       "noch nichts beobachtet"},
      {"registry.json", [] { return fs::path(std::getenv("QUARN_REGISTRY")); }, "[1, 2, 3]", {"game_control"}, 1,
       [](const fs::path& d) {
         return std::vector<std::string>{"FEHL  Registry-Ersatz lesbar oder nicht da: " + d.string() +
                                         " ist beschaedigt (kein JSON-Objekt) - Steam an seinen Linux-Orten gesucht",
                                         "Steam wurde auf diesem Rechner nicht gefunden. Installiere Steam oder starte "
                                         "Quarn Zezez von Hand. " + d.string() + " ist beschaedigt (kein JSON-Objekt) und blieb ungelesen."};
       },
       ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    gesund_machen();
    const fs::path datei = f.datei();
    fs::create_directories(datei.parent_path());
    test::schreiben(datei, f.inhalt);
    const auto lauf = dev(f.befehl);
    EXPECT_EQ(lauf.code, f.code) << lauf.ausgabe;
    for (const auto& zeile : f.zeilen(datei)) EXPECT_NE(lauf.ausgabe.find(zeile), std::string::npos) << zeile << "\n" << lauf.ausgabe;
    if (!f.nie.empty()) { EXPECT_EQ(lauf.ausgabe.find(f.nie), std::string::npos) << lauf.ausgabe; }
    EXPECT_EQ(test::lesen(datei), f.inhalt);
    fs::remove(datei);
  }
}

}  // namespace
}  // namespace qv
