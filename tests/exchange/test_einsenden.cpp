// Export and submission against the recording server on the loopback address.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "exchange/ausfuhr.hpp"
#include "exchange/einsenden.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "game/history_archive.hpp"
#include "support/testserver.hpp"
#include "support/veraenderung.hpp"
#include "support/testumgebung.hpp"
#include "support/unbeschreibbar.hpp"

namespace qv {
namespace {
using Json = json_io::Json;
namespace fs = std::filesystem;

// An archive of n decided, stamped runs with a tower, written straight into the data folder.
void archiv_anlegen(int n) {
  Json laeufe = Json::array();
  for (int i = 0; i < n; ++i)
    laeufe.push_back({{"_id", fmt::format("lauf-{:03}", i)},
                      {"ergebnis", i % 2 ? "sieg" : "niederlage"},
                      {"tag", 5 + i % 10},
                      {"datum", "2026-07-27"},
                      {"_wertung", 1834},
                      {"turm", Json::array({{{"slug", "silver_lance"}}})},
                      {"_spiel", {{"spiel", {{"kennung", "feedfacecafebeef"}}}}}});
  ASSERT_TRUE(speicher::json_schreiben(pfade::daten_dir() / "verlauf.json", {{"version", 1}, {"durchgaenge", laeufe}}, 2));
}

struct Einsenden : ::testing::Test {
  test::Testserver server{[this](const test::Empfangen& e) { return antwort(e); }};
  std::function<test::Antwortvorgabe(const test::Empfangen&)> antwort = [](const test::Empfangen& e) {
    const Json body = Json::parse(e.koerper);
    return test::Antwortvorgabe{200, json_io::text({{"angenommen", body["durchgaenge"].size()}, {"bekannt", 0}}, -1)};
  };
  void SetUp() override {
    ::setenv("QUARN_WEBSEITE", server.adresse().c_str(), 1);
    app_config::roh::set(app_config::konfiguration(), app_config::schluessel::DATEN_EINSENDEN.pfad, true, false);
  }
};

TEST_F(Einsenden, SechzigOffeneGehenInFuenfundzwanzigerPaketen) {
  archiv_anlegen(60);
  std::vector<int> gesendet;
  for (int i = 0; i < 4; ++i) {
    const auto b = einsenden::senden();
    gesendet.push_back(b.gesendet);
    if (i == 3) { EXPECT_EQ(b.grund, einsenden::NICHTS_OFFEN); }
  }
  EXPECT_EQ(gesendet, (std::vector<int>{25, 25, 10, 0}));
  const auto anfragen = server.anfragen();
  ASSERT_EQ(anfragen.size(), 3u);
  std::set<std::string> ids;
  for (const auto& a : anfragen) {
    EXPECT_EQ(a.pfad, "/api/einsenden.php");
    EXPECT_EQ(a.kopf.at("user-agent"), "QuarnVidezar/0.14.8");
    EXPECT_EQ(a.kopf.at("content-type"), "application/json");
    const Json body = Json::parse(a.koerper);
    std::vector<std::string> felder;
    for (const auto& [k, v] : body.items()) felder.push_back(k);
    EXPECT_EQ(felder, (std::vector<std::string>{"form", "werkzeug", "installation", "durchgaenge"}));
    for (const auto& s : body["durchgaenge"]) {
      std::vector<std::string> satzfelder;
      for (const auto& [k, v] : s.items()) satzfelder.push_back(k);
      EXPECT_EQ(satzfelder, std::vector<std::string>(ausfuhr::ERLAUBT_DURCHGANG.begin(), ausfuhr::ERLAUBT_DURCHGANG.end()));
      ids.insert(s["id"].get<std::string>());
    }
    EXPECT_EQ(a.koerper.find("1834"), std::string::npos) << "the account rating never leaves the machine";
  }
  EXPECT_EQ(ids.size(), 60u);
  EXPECT_EQ(einsenden::protokoll()["kennungen"].size(), 60u);
  EXPECT_EQ(einsenden::stand()["offen"], 0);
}

TEST_F(Einsenden, OhneEinwilligungWirdNichtsGelesenOderAngelegt) {
  archiv_anlegen(3);
  app_config::roh::set(app_config::konfiguration(), app_config::schluessel::DATEN_EINSENDEN.pfad, false, false);
  const auto b = einsenden::senden();
  EXPECT_EQ(b.grund, einsenden::KEINE_EINWILLIGUNG);
  const auto s = einsenden::stand();
  EXPECT_EQ(s["offen"], 0);
  EXPECT_TRUE(s["kennung"].is_null());
  EXPECT_TRUE(server.anfragen().empty());
  EXPECT_FALSE(fs::exists(einsenden::kennungspfad()));
  EXPECT_FALSE(fs::exists(einsenden::protokollpfad()));
}

TEST_F(Einsenden, FehlerUndVerworfeneBleibenOffen) {
  archiv_anlegen(3);
  antwort = [](const test::Empfangen&) { return test::Antwortvorgabe{500, "kaputt"}; };
  const auto fehl = einsenden::senden();
  EXPECT_EQ(fehl.gesendet, 0);
  EXPECT_EQ(fehl.grund, "HTTP 500");
  Json log = einsenden::protokoll();
  EXPECT_TRUE(log["kennungen"].empty());
  EXPECT_EQ(log["verlauf"][0]["fehler"], "HTTP 500");
  EXPECT_EQ(log["verlauf"][0]["angenommen"], 0);

  // A broken answer is a failure in words that name the website, also one of the wrong form.
  for (const auto& [koerper, grund] : {std::pair<std::string, std::string>{"<html>kein json</html>", "ist kein gültiges JSON"},
                                       {"[1, 2, 3]", "hat nicht die erwartete Form"},
                                       {"{\"angenommen\": \"f\xfc\"}", "ist kein gültiges UTF-8 (Byte 18)"}}) {
    SCOPED_TRACE(koerper);
    antwort = [&](const test::Empfangen&) { return test::Antwortvorgabe{200, koerper}; };
    EXPECT_EQ(einsenden::senden().grund, "die Antwort der Webseite 127.0.0.1 " + grund);
    EXPECT_TRUE(einsenden::protokoll()["kennungen"].empty());
  }

  antwort = [](const test::Empfangen&) {
    return test::Antwortvorgabe{200, R"({"angenommen": 2, "verworfen": [{"id": "lauf-001"}]})"};
  };
  const auto b = einsenden::senden();
  EXPECT_EQ(b.gesendet, 3);
  EXPECT_EQ(b.verworfen, 1);
  log = einsenden::protokoll();
  EXPECT_EQ(log["kennungen"], Json::array({"lauf-000", "lauf-002"}));
  EXPECT_EQ(log["verlauf"].size(), 5u);
  EXPECT_EQ(log["verlauf"][0]["felder"], Json::array({"beraten", "ergebnis", "gewaehlt", "gruppe", "id",
                                                      "spielfassung", "tag", "turm"}));
  const Json offen = einsenden::offene();
  ASSERT_EQ(offen.size(), 1u);
  EXPECT_EQ(offen[0]["id"], "lauf-001");
}

// Counts from the website outside any count's range are a broken answer: never logged
// as negative or wrapped figures, and the runs stay open; a nest deeper than any answer too.
TEST_F(Einsenden, UnmoeglicheZahlenUndTiefeAntwortenGeltenAlsKaputt) {
  archiv_anlegen(2);
  const std::string antworten[] = {R"({"angenommen": 1e30, "bekannt": 0})", R"({"angenommen": 2, "bekannt": 3000000000})",
                                   R"({"angenommen": -1})", R"({"angenommen": 1.5})",
                                   R"({"angenommen": 2, "x": )" + std::string(5000, '[') + std::string(5000, ']') + "}"};
  for (const auto& text : antworten) {
    SCOPED_TRACE(text.substr(0, 60));
    antwort = [&](const test::Empfangen&) { return test::Antwortvorgabe{200, text}; };
    try {
      const auto b = einsenden::senden();
      EXPECT_FALSE(b.grund.empty());
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Antwort"), std::string::npos) << e.what();
    }
    const Json log = einsenden::protokoll();
    EXPECT_TRUE(log["kennungen"].empty());
    for (const auto& eintrag : log["verlauf"])
      for (const char* feld : {"angenommen", "bekannt"})
        if (eintrag.contains(feld)) { EXPECT_GE(eintrag[feld].get<double>(), 0) << eintrag; }
  }
  EXPECT_EQ(einsenden::offene().size(), 2u);
}

// Two processes submit into one data folder at once (the main window and the overlay at a
// run's end), each its own records in several requests: the log ends with every record either
// sent and every attempt, and no temporary file.
TEST_F(Einsenden, ZweiProzesseVerlierenKeinenEintrag) {
  (void)einsenden::installationskennung();
  test::eigenschaft(12, [] {
    // Per process, the sizes of its requests.
    const auto plaene = *rc::gen::container<std::vector<std::vector<int>>>(
        2, rc::gen::resize(4, rc::gen::nonEmpty(rc::gen::container<std::vector<int>>(rc::gen::inRange(1, einsenden::JE_ANFRAGE + 1)))));
    fs::remove(einsenden::protokollpfad());
    std::set<std::string> alle;
    std::size_t anfragen = 0;
    int start[2];
    RC_ASSERT(::pipe(start) == 0);
    std::vector<pid_t> kinder;
    for (std::size_t p = 0; p < plaene.size(); ++p) {
      std::vector<Json> saetze;
      for (std::size_t a = 0; a < plaene[p].size(); ++a) {
        saetze.push_back(Json::array());
        for (int i = 0; i < plaene[p][a]; ++i) {
          const std::string id = fmt::format("p{}-a{}-{}", p, a, i);
          saetze.back().push_back({{"id", id}, {"tag", i}});
          alle.insert(id);
        }
      }
      anfragen += saetze.size();
      const pid_t kind = ::fork();
      RC_ASSERT(kind >= 0);
      if (kind == 0) {
        // Both start when the parent closes the pipe.
        ::close(start[1]);
        char c;
        while (::read(start[0], &c, 1) > 0) {}
        for (const auto& s : saetze)
          if (einsenden::senden(s).angenommen != static_cast<int>(s.size())) std::_Exit(1);
        std::_Exit(0);
      }
      kinder.push_back(kind);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t kind : kinder) {
      int status = 0;
      ::waitpid(kind, &status, 0);
      RC_ASSERT(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Json log = einsenden::protokoll();
    RC_ASSERT(log["kennungen"].get<std::set<std::string>>() == alle);
    RC_ASSERT(log["verlauf"].size() == anfragen);
    RC_ASSERT(test::temporaere_dateien(pfade::daten_dir()) == 0);
  });
}

// The damage a log meets in the wild, drawn from a sound log: a change of its lists as files
// change (cut at any byte, entries dropped or retyped, numbers at their edges, BOM, CRLF,
// NUL, invalid UTF-8), a cut at any byte, a flipped byte, a top level of another kind, entries
// of another kind.
// A choice drawn evenly over its whole range at every size (inRange narrows it at small sizes).
template <class T>
T gleich(T von, T bis) {
  return *rc::gen::resize(100, rc::gen::inRange<T>(von, bis));
}

std::string protokoll_beschaedigt(const std::string& gesund) {
  switch (gleich(0, 5)) {
    case 0: {
      const auto v = test::ziehen(gesund, *rc::gen::element<std::string>("/kennungen", "/verlauf"));
      RC_TAG(test::name(v.art));
      return v.text;
    }
    case 1:
      RC_TAG("an einem Byte abgeschnitten");
      return gesund.substr(0, gleich<std::size_t>(0, gesund.size()));
    case 2: {
      RC_TAG("Byte gekippt");
      std::string t = gesund;
      const auto stelle = gleich<std::size_t>(0, t.size());
      t[stelle] = static_cast<char>(t[stelle] ^ gleich(1, 256));
      return t;
    }
    case 3:
      RC_TAG("oberste Ebene andere Art");
      return *rc::gen::element<std::string>("[]", "\"eingesendet\"", "17", "null", "[" + gesund + "]");
    default: {
      RC_TAG("Eintrag andere Art");
      Json log = Json::parse(gesund);
      const Json fremd = *rc::gen::element<Json>(5, nullptr, Json::object(), Json::array({"lauf-1"}), "text", true);
      const std::string liste = *rc::gen::element<std::string>("kennungen", "verlauf");
      if (gleich(0, 4) == 0) {
        log[liste] = fremd.is_array() ? Json(liste) : fremd;
      } else {
        const auto stelle = gleich<std::size_t>(0, log[liste].size() + 1);
        log[liste].insert(log[liste].begin() + static_cast<std::ptrdiff_t>(stelle), liste == "verlauf" && fremd.is_object() ? Json(7) : fremd);
      }
      return json_io::text(log, 1);
    }
  }
}

// A damaged log and the next submission: either every sound entry of the file is still in
// the log (the ids that are texts, the attempts that are objects in their order, every
// other field as it stood), or its bytes are kept unchanged in a copy beside it that the
// footer names. A file that is only written another way is never set aside.
TEST_F(Einsenden, BeschaedigtesProtokollBleibtGanzOderWirdGesichertUndGenannt) {
  const fs::path ordner = pfade::daten_dir();
  int runde = 0;
  test::eigenschaft(300, [&] {
    for (const auto& e : fs::directory_iterator(ordner))
      if (e.path().filename().string().starts_with("eingesendet")) fs::remove(e.path());
    (void)ablage::abholen();
    Json log = {{"kennungen", Json::array()}, {"verlauf", Json::array()}};
    for (const int n : *rc::gen::container<std::set<int>>(rc::gen::inRange(0, 1000))) log["kennungen"].push_back(fmt::format("lauf-{:03}", n));
    const int versuche = gleich(0, 8);
    for (int i = 0; i < versuche; ++i)
      log["verlauf"].push_back(i % 3 ? Json{{"zeit", "2026-07-2" + std::to_string(i) + "T10:00:00"}, {"gesendet", 3}, {"angenommen", 0},
                                            {"fehler", "HTTP 500"}}
                                     : Json{{"zeit", "2026-07-01T09:00:00"}, {"gesendet", 2}, {"angenommen", 2}, {"bekannt", 0},
                                            {"verworfen", 0}, {"felder", Json::array({"id", "tag"})}});
    if (*rc::gen::arbitrary<bool>()) log["notiz"] = "von Hand";
    const std::string text = protokoll_beschaedigt(json_io::text(log, 1));
    test::schreiben(einsenden::protokollpfad(), text);

    const std::string neu_id = fmt::format("neu-{}", runde++);
    const auto bilanz = einsenden::senden(Json::array({{{"id", neu_id}, {"tag", 3}}}));
    RC_ASSERT(bilanz.gesendet == 1);

    // What a reader can take from the file as it stands.
    std::optional<Json> datei;
    try {
      datei = Json::parse(json_io::ohne_bom(text));
    } catch (const Json::exception&) {
    }
    const bool lesbar = datei && datei->is_object();
    Json ids = Json::array(), versuche_gesund = Json::array();
    bool ganz = lesbar;
    if (lesbar) {
      for (const auto& [liste, ids_oder_versuche, ist_recht] :
           {std::tuple{"kennungen", &ids, &Json::is_string}, std::tuple{"verlauf", &versuche_gesund, &Json::is_object}}) {
        if (!datei->contains(liste)) continue;
        const Json& werte = (*datei)[liste];
        ganz = ganz && werte.is_array();
        if (!werte.is_array()) continue;
        for (const auto& w : werte)
          if ((w.*ist_recht)()) ids_oder_versuche->push_back(w);
          else ganz = false;
      }
    }
    const Json jetzt = Json::parse(test::lesen(einsenden::protokollpfad()));
    const auto gesendet = jetzt["kennungen"].get<std::set<std::string>>();
    bool alles_da = gesendet.contains(neu_id);
    for (const auto& id : ids) alles_da = alles_da && gesendet.contains(id.get<std::string>());
    alles_da = alles_da && jetzt["verlauf"].size() == versuche_gesund.size() + 1;
    for (std::size_t i = 0; alles_da && i < versuche_gesund.size(); ++i) alles_da = jetzt["verlauf"][i + 1] == versuche_gesund[i];
    if (lesbar)
      for (const auto& [k, w] : datei->items())
        if (k != "kennungen" && k != "verlauf") alles_da = alles_da && jetzt.contains(k) && jetzt[k] == w;

    std::vector<std::string> kopien;
    for (const auto& e : fs::directory_iterator(ordner))
      if (e.path().filename().string().starts_with("eingesendet.kaputt-")) kopien.push_back(e.path().filename().string());
    const auto vorfaelle = ablage::abholen();
    const bool gesichert = kopien.size() == 1 && test::lesen(ordner / kopien[0]) == text &&
                           std::ranges::any_of(vorfaelle, [&](const ablage::Vorfall& v) {
                             return v.datei == "eingesendet.json" && v.kopie == kopien[0];
                           });
    RC_ASSERT(alles_da || gesichert);
    // A file every reader takes whole is read whole, never set aside.
    if (ganz) {
      RC_ASSERT(alles_da);
      RC_ASSERT(kopien.empty());
    }
  });
}

// A damaged log that can't be copied (the folder takes no file), or a log that can't be read:
// nothing goes out that could not be recorded, the log stays as it is, and the footer names
// the damaged one.
TEST_F(Einsenden, BeschaedigtesProtokollOhneKopieSendetNichts) {
  const std::string kaputt = "{\"kennungen\": [\"lauf-000\", ";
  test::schreiben(einsenden::protokollpfad(), kaputt);
  (void)einsenden::installationskennung();
  (void)ablage::abholen();
  {
    test::Unbeschreibbar ordner(test::Unbeschreibbar::Art::schreibgeschuetzt, {pfade::daten_dir()});
    ordner.sperren();
    const auto b = einsenden::senden(Json::array({{{"id", "lauf-001"}}}));
    EXPECT_EQ(b.gesendet, 0);
    EXPECT_NE(b.grund.find("eingesendet.json bricht"), std::string::npos) << b.grund;
    EXPECT_NE(b.grund.find("nichts gesendet"), std::string::npos) << b.grund;
  }
  EXPECT_TRUE(server.anfragen().empty());
  EXPECT_EQ(test::lesen(einsenden::protokollpfad()), kaputt);
  EXPECT_EQ(ablage::abholen(), (std::vector<ablage::Vorfall>{{"eingesendet.json", ablage::Art::UNBENUTZT, {}}}));
  // Once a copy can be made, the log is kept in it and the next one starts from the ids it could read.
  const auto b = einsenden::senden(Json::array({{{"id", "lauf-001"}}}));
  EXPECT_EQ(b.gesendet, 1);
  const auto vorfaelle = ablage::abholen();
  ASSERT_EQ(vorfaelle.size(), 1u);
  EXPECT_EQ(vorfaelle[0].art, ablage::Art::BEISEITEGELEGT);
  EXPECT_EQ(test::lesen(pfade::daten_dir() / vorfaelle[0].kopie), kaputt);

  // A log that can't be read at all (a folder in its place) may hold every id: nothing goes out.
  fs::remove(einsenden::protokollpfad());
  fs::create_directories(einsenden::protokollpfad() / "drin");
  const auto nicht = einsenden::senden(Json::array({{{"id", "lauf-002"}}}));
  EXPECT_EQ(nicht.gesendet, 0);
  EXPECT_EQ(nicht.grund, einsenden::protokollpfad().string() + " ist ein Ordner - nichts gesendet");
  EXPECT_TRUE(fs::exists(einsenden::protokollpfad() / "drin"));
  EXPECT_EQ(server.anfragen().size(), 1u);
  fs::remove_all(einsenden::protokollpfad());
}

// The installation id is a store as every other one: a write that fails stays in the footer
// until a later one succeeds; the send goes on with the id drawn.
TEST_F(Einsenden, KennungNichtGeschriebenStehtInDerFusszeile) {
  fs::remove(einsenden::kennungspfad());
  (void)ablage::abholen();
  {
    test::Unbeschreibbar ordner(test::Unbeschreibbar::Art::schreibgeschuetzt, {pfade::daten_dir()});
    ordner.sperren();
    EXPECT_EQ(einsenden::installationskennung().size(), 32u);
    const auto offen = ablage::offene_schreibfehler();
    ASSERT_EQ(offen.size(), 1u);
    EXPECT_EQ(offen[0].datei, "installation.txt");
    EXPECT_EQ(offen[0].art, ablage::Art::NICHT_GESCHRIEBEN);
    EXPECT_EQ(offen[0].pfad, einsenden::kennungspfad());
    EXPECT_EQ(offen[0].fehlernummer, ordner.fehlernummer());
  }
  const std::string k = einsenden::installationskennung();
  EXPECT_EQ(test::lesen(einsenden::kennungspfad()), k);
  EXPECT_TRUE(ablage::offene_schreibfehler().empty());
}

TEST_F(Einsenden, KennungWirdErneuertWennSieNichtPasst) {
  for (const char* inhalt : {"ABCDEF0123456789ABCDEF0123456789", "0123456789abcdef0123456789abcde", ""}) {
    test::schreiben(einsenden::kennungspfad(), inhalt);
    const auto k = einsenden::installationskennung();
    EXPECT_EQ(k.size(), 32u);
    EXPECT_NE(k, inhalt);
    EXPECT_EQ(einsenden::installationskennung(), k);
  }
  test::schreiben(einsenden::kennungspfad(), "  0123456789abcdef0123456789abcdef\n");
  EXPECT_EQ(einsenden::installationskennung(), "0123456789abcdef0123456789abcdef");
}

TEST(Ausfuhr, SelbstpruefungenUndZeigen) {
  const std::string dev = test::programm("quarn-dev").string();
  for (const char* modul : {"ausfuhr", "einsenden"}) {
    const auto lauf = test::ausfuehren({dev, modul});
    EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
    EXPECT_NE(lauf.ausgabe.find(" 0 fehlgeschlagen"), std::string::npos) << lauf.ausgabe;
  }
  // An archive that can't be read skips the export of the real archive with the line
  // the check gives for it, counted as skipped.
  fs::create_directories(history_archive::archivpfad());
  const auto ohne = test::ausfuehren({dev, "ausfuhr"});
  EXPECT_EQ(ohne.code, 0) << ohne.ausgabe;
  EXPECT_TRUE(std::regex_search(ohne.ausgabe, std::regex("\n  echtes Archiv nicht lesbar \\(.+\\) - uebersprungen\n")))
      << ohne.ausgabe;
  EXPECT_NE(ohne.ausgabe.find(" 0 fehlgeschlagen (1 übersprungen)\n"), std::string::npos) << ohne.ausgabe;
  fs::remove(history_archive::archivpfad());
  archiv_anlegen(2);
  const auto zeigen = test::ausfuehren({dev, "ausfuhr", "--zeigen"});
  ASSERT_EQ(zeigen.code, 0) << zeigen.ausgabe;
  const Json datei = Json::parse(zeigen.ausgabe);
  ASSERT_EQ(datei["durchgaenge"].size(), 2u);
  std::vector<std::string> felder;
  for (const auto& [k, v] : datei["durchgaenge"][0].items()) felder.push_back(k);
  EXPECT_EQ(felder, std::vector<std::string>(ausfuhr::ERLAUBT_DURCHGANG.begin(), ausfuhr::ERLAUBT_DURCHGANG.end()));
  EXPECT_EQ(datei["durchgaenge"][0]["gruppe"], "Mond");
}

// Which archived runs leave: a tower and the stored word "sieg" or "niederlage" (no other
// spelling of a result); the day as stored, the tower's text slugs sorted.
TEST(Ausfuhr, NurGespeicherteSiegeUndNiederlagenMitTurm) {
  const Json turm = Json::array({{{"slug", "silver_lance"}}, {{"slug", ""}}, {{"slug", 7}}, {{"objekt", "obj_x"}},
                                 {{"slug", "moon_knife"}}});
  const Json stempel = {{"spiel", {{"kennung", "feedfacecafebeef"}}}};
  struct Fall {
    const char* id;
    Json ergebnis, tag, turm;
    bool hinaus;
  };
  const Fall faelle[] = {
      {"sieg", "sieg", 14, turm, true},
      {"niederlage", "niederlage", 2.5, turm, true},
      {"zwoelf", "sieg", "12", turm, true},
      {"gross", " Sieg ", 3, turm, false},
      {"wahr", true, 3, turm, false},
      {"eins", 1, 3, turm, false},
      {"englisch", "victory", 3, turm, false},
      {"abgebrochen", "abgebrochen", 3, turm, false},
      {"ohne-turm", "sieg", 3, Json::array(), false},
      {"leerer-turm", "sieg", 3, Json::array({{{"slug", ""}}}), false},
  };
  auto stand = std::make_shared<history_archive::Archivstand>();
  for (const auto& f : faelle)
    stand->laeufe.push_back(std::make_shared<const history_archive::Archivlauf>(history_archive::Archivlauf::aus(
        {{"_id", f.id}, {"ergebnis", f.ergebnis}, {"tag", f.tag}, {"turm", f.turm}, {"_spiel", stempel}})));
  const Json datei = ausfuhr::ausfuhr(stand, Json::array());
  std::map<std::string, Json> hinaus;
  for (const auto& s : datei["durchgaenge"]) hinaus[s["id"].get<std::string>()] = s;
  for (const auto& f : faelle) {
    ASSERT_EQ(hinaus.contains(f.id), f.hinaus) << f.id;
    if (!f.hinaus) continue;
    EXPECT_EQ(hinaus[f.id]["ergebnis"], f.ergebnis) << f.id;
    EXPECT_EQ(json_io::text(hinaus[f.id]["tag"], -1), json_io::text(f.tag, -1)) << f.id;
    EXPECT_EQ(hinaus[f.id]["turm"], Json::array({"moon_knife", "silver_lance"})) << f.id;
  }
  EXPECT_EQ(datei["ohne_spielfassung"], 0);
}

// The export goes newest first as every reader orders the runs, whatever order the file keeps.
TEST(Ausfuhr, NeuesteZuerstWieJederLeser) {
  const Json stempel = {{"spiel", {{"kennung", "feedfacecafebeef"}}}};
  auto stand = std::make_shared<history_archive::Archivstand>();
  for (const auto& [id, datum, gesichert] : {std::tuple{"mitte", "2026-07-10", "2026-07-10T10:00:00"},
                                             {"neu", "2026-07-20", "2026-07-20T09:00:00"},
                                             {"alt", "2026-07-01", "2026-07-01T10:00:00"},
                                             {"neu-spaeter", "2026-07-20", "2026-07-20T11:00:00"}})
    stand->laeufe.push_back(std::make_shared<const history_archive::Archivlauf>(history_archive::Archivlauf::aus(
        {{"_id", id}, {"datum", datum}, {"_gesichert", gesichert}, {"ergebnis", "sieg"}, {"tag", 12},
         {"turm", Json::array({Json{{"slug", "moon_knife"}}})}, {"_spiel", stempel}})));
  const Json datei = ausfuhr::ausfuhr(stand, Json::array());
  std::vector<std::string> reihe;
  for (const auto& s : datei["durchgaenge"]) reihe.push_back(s["id"].get<std::string>());
  EXPECT_EQ(reihe, (std::vector<std::string>{"neu-spaeter", "neu", "mitte", "alt"}));
}

}  // namespace
}  // namespace qv
