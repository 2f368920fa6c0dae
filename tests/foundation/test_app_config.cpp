// The settings store: clamps, migration of old files, listeners, the debounced
// write, broken files and the developer self-check.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "foundation/ablage.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
using app_config::Json;
using app_config::Konfiguration;
using namespace std::chrono_literals;

// Same value and same kind of number (an int where the file keeps an int).
void gleich(const Json& gefunden, const Json& erwartet, const std::string& was) {
  EXPECT_EQ(gefunden, erwartet) << was;
  EXPECT_EQ(gefunden.is_number_float(), erwartet.is_number_float()) << was << ": " << gefunden.dump();
}

Json datei_json(const fs::path& p) { return Json::parse(test::lesen(p)); }

int kaputt_kopien(const fs::path& ordner) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(ordner))
    if (e.path().filename().string().starts_with("config.kaputt-")) ++n;
  return n;
}

TEST(Konfiguration, KlemmenHaeltNurDieTabellenpfade) {
  struct Fall { const char* pfad; Json wert; Json erwartet; };
  const Fall faelle[] = {
      {"spiel.savewatch_versuche", 0, 1},
      {"spiel.savewatch_versuche", 7.5, 8},
      {"spiel.savewatch_versuche", 6.5, 6},
      {"videzar.deckkraft", 5, 30},
      {"videzar.deckkraft", 92.5, 92},
      {"videzar.deckkraft", 93.5, 94},
      {"videzar.deckkraft", "50", 50},         // a numeric text becomes its number
      {"videzar.deckkraft", " +60 ", 60},
      {"videzar.deckkraft", "viel", "viel"},   // no number: stored as it is
      {"videzar.deckkraft", "nan", "nan"},
      {"videzar.deckkraft", "0x40", "0x40"},
      {"videzar.deckkraft", true, true},
      {"videzar.deckkraft", nullptr, nullptr},
      {"videzar.deckkraft", Json::array({1}), Json::array({1})},
      {"videzar.groesse", 999, 200},
      {"videzar.position.links_prozent", 150, 100.0},
      {"videzar.position.links_prozent", 50, 50.0},
      {"videzar.taktrate_s", 0.1, 0.2},
      {"anwendung.fenstergeometrie.breite", 640, 980},
      {"anwendung.fenstergeometrie.links", -5000, -5000},  // no clamp on positions
      {"videzar.aktiv", 5, 5},
  };
  for (const auto& f : faelle)
    gleich(app_config::klemmen(f.pfad, f.wert), f.erwartet, std::string(f.pfad) + " <- " + f.wert.dump());
}

TEST(Konfiguration, FehlendeDateiGibtVorgabenUndWirdAngelegt) {
  const fs::path datei = test::neuer_ordner("neu") / "unter" / "config.json";
  auto k = Konfiguration::laden(datei);
  ASSERT_TRUE(fs::exists(datei));
  EXPECT_EQ(datei_json(datei), app_config::VORGABEN());
  EXPECT_EQ(k->meldungen(), std::vector<std::string>{"config.json war nicht vorhanden - mit Vorgabewerten angelegt"});
  gleich(app_config::roh::get(*k, "videzar.position.links_prozent"), 72.5, "links");
  gleich(app_config::roh::get(*k, "daten.letzter_abgleich", "x"), nullptr, "gespeichertes null");
  gleich(app_config::roh::get(*k, "gibt.es.nicht", 7), 7, "Aufruferwert");
  // A path through a leaf is absent.
  gleich(app_config::roh::get(*k, "videzar.aktiv.tiefer", "x"), "x", "durch ein Blatt");
}

// What loading makes of a file, and whether it wrote the file at once.
TEST(Konfiguration, LadenWandertAlteDateien) {
  struct Fall {
    const char* name;
    const char* inhalt;
    std::vector<std::pair<const char*, Json>> erwartet;
    bool sofort_gespeichert;
  };
  const Fall faelle[] = {
      {"version 0 mit alten Namen",
       R"({"version": 0, "videzar_an": false, "videzar_deckkraft": 55, "videzar_skalierung": 150,
           "kuerzel_videzar": "ctrl+shift+o", "mit_windows_starten": true})",
       {{"videzar.aktiv", false}, {"videzar.deckkraft", 55}, {"videzar.groesse", 150},
        {"kuerzel.videzar", "ctrl+shift+o"}, {"anwendung.autostart", true}, {"version", 2}},
       true},
      {"neuer Pfad gewinnt gegen alten Namen", R"({"version": 2, "videzar_deckkraft": 55, "videzar": {"deckkraft": 70}})",
       {{"videzar.deckkraft", 70}}, true},
      {"alter Name mit Objekt bleibt", R"({"version": 2, "taktrate_s": {"x": 1}})",
       {{"taktrate_s", Json{{"x", 1}}}, {"videzar.taktrate_s", 0.7}}, true},
      {"version 1 schaltet nur_im_vordergrund ab", R"({"version": 1, "videzar": {"nur_im_vordergrund": true}})",
       {{"videzar.nur_im_vordergrund", false}}, true},
      {"version 2 behaelt nur_im_vordergrund", R"({"version": 2, "videzar": {"nur_im_vordergrund": true}})",
       {{"videzar.nur_im_vordergrund", true}}, true},
      {"version 3 wird 2", R"({"version": 3})", {{"version", 2}}, true},
      {"videzar als Zahl wird ersetzt", R"({"version": 2, "videzar": 5})", {{"videzar.deckkraft", 92}}, true},
      {"Werte der Datei werden nicht geklemmt", R"({"version": 2, "videzar": {"deckkraft": 5}})",
       {{"videzar.deckkraft", 5}}, true},
  };
  for (const auto& f : faelle) {
    const fs::path datei = test::neuer_ordner("wandern") / "config.json";
    test::schreiben(datei, f.inhalt);
    auto k = Konfiguration::laden(datei);
    for (const auto& [pfad, wert] : f.erwartet) gleich(app_config::roh::get(*k, pfad), wert, std::string(f.name) + ": " + pfad);
    const Json platte = datei_json(datei);
    EXPECT_EQ(platte.at("version"), 2) << f.name;
    EXPECT_EQ(platte, k->alle()) << f.name;
    for (const auto& [alt, neu] : app_config::ALTE_NAMEN)
      if (alt != "taktrate_s") { EXPECT_FALSE(platte.contains(std::string(alt))) << f.name; }
  }
  // A complete version-2 file is left as it is on disk.
  const fs::path datei = test::neuer_ordner("ruhig") / "config.json";
  Json voll = app_config::VORGABEN();
  voll["videzar"]["deckkraft"] = 5;
  const std::string text = voll.dump(2);
  test::schreiben(datei, text);
  auto k = Konfiguration::laden(datei);
  EXPECT_EQ(k->meldungen(), std::vector<std::string>{"config.json: videzar.deckkraft = 5 gilt als 30 (erlaubt 30 bis 100)"});
  EXPECT_EQ(test::lesen(datei), text);
  EXPECT_EQ(app_config::roh::get(*k, "videzar.deckkraft"), 5);
  app_config::roh::set(*k, "videzar.deckkraft", 5);
  gleich(app_config::roh::get(*k, "videzar.deckkraft"), 30, "set klemmt");
}

// One stored value of a hand-edited or older file and what every reader of the key gets.
struct Lesefall {
  std::string pfad;
  std::function<Json(const Konfiguration&)> lesen;
  Json gespeichert;
  Json gelesen;
  bool gemeldet;  // the log names the key
};

template <class Schluessel>
Lesefall lesefall(Schluessel s, Json gespeichert, Json gelesen, bool gemeldet) {
  return {std::string(s.pfad),
          [s](const Konfiguration& k) -> Json {
            const auto w = k.lesen(s);
            if constexpr (std::is_same_v<decltype(w), const std::optional<std::string>>) return w ? Json(*w) : Json();
            else return Json(w);
          },
          std::move(gespeichert), std::move(gelesen), gemeldet};
}

// A value of another type than the key's default reads as the default, a number as
// a change would store it; the log names each such key, and the file keeps the
// value as it stands (an older or newer program may read it differently).
TEST(Konfiguration, FalscherTypGiltAlsVorgabeUndWirdGemeldet) {
  namespace sk = app_config::schluessel;
  const Lesefall faelle[] = {
      lesefall(sk::VIDEZAR_AKTIV, 1, true, true),
      lesefall(sk::VIDEZAR_AKTIV, 0, true, true),
      lesefall(sk::VIDEZAR_AKTIV, "true", true, true),
      lesefall(sk::VIDEZAR_AKTIV, "false", true, true),
      lesefall(sk::VIDEZAR_AKTIV, nullptr, true, true),
      lesefall(sk::VIDEZAR_AKTIV, false, false, false),
      lesefall(sk::VIDEZAR_ZEIGE_STATUSZEILE, 1, false, true),  // the default of the key, not "true"
      lesefall(sk::VIDEZAR_DECKKRAFT, "viel", 92, true),
      lesefall(sk::VIDEZAR_DECKKRAFT, true, 92, true),
      lesefall(sk::VIDEZAR_DECKKRAFT, Json::object(), 92, true),
      lesefall(sk::VIDEZAR_DECKKRAFT, "50", 50, true),  // a numeric text, as a change stores it
      lesefall(sk::VIDEZAR_DECKKRAFT, 5, 30, true),     // held in the clamp
      lesefall(sk::VIDEZAR_DECKKRAFT, 80.0, 80, false),
      lesefall(sk::VIDEZAR_TAKTRATE_S, "schnell", 0.7, true),
      lesefall(sk::VIDEZAR_TAKTRATE_S, 9, 5.0, true),
      lesefall(sk::VIDEZAR_TAKTRATE_S, 1, 1.0, false),
      lesefall(sk::KUERZEL_VIDEZAR, "", "ctrl+alt+o", true),
      lesefall(sk::KUERZEL_VIDEZAR, 5, "ctrl+alt+o", true),
      lesefall(sk::KUERZEL_VIDEZAR, "ctrl+shift+o", "ctrl+shift+o", false),
      lesefall(sk::SPIEL_APPID, 480, "5172038", true),
      lesefall(sk::BUILDS_AKTIVES, 7, nullptr, true),
      lesefall(sk::BUILDS_AKTIVES, "", nullptr, false),
      lesefall(sk::BUILDS_AKTIVES, nullptr, nullptr, false),
      lesefall(sk::BUILDS_AKTIVES, "mein-build", "mein-build", false),
      // Outside the defaults: a language of another type reads as none (German) and is logged like the rest.
      lesefall(sk::ANWENDUNG_SPRACHE, 5, nullptr, true),
      lesefall(sk::ANWENDUNG_SPRACHE, true, nullptr, true),
      lesefall(sk::ANWENDUNG_SPRACHE, "en", "en", false),
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pfad + " = " + f.gespeichert.dump());
    const fs::path datei = test::neuer_ordner("typ") / "config.json";
    Json inhalt = app_config::VORGABEN();
    inhalt[Json::json_pointer("/" + std::regex_replace(f.pfad, std::regex("\\."), "/"))] = f.gespeichert;
    inhalt["zukunft"] = Json{{"a", 1}};
    const std::string text = inhalt.dump(2);
    test::schreiben(datei, text);
    ::testing::internal::CaptureStdout();
    auto k = Konfiguration::laden(datei);
    const std::string protokoll = ::testing::internal::GetCapturedStdout();
    gleich(f.lesen(*k), f.gelesen, "gelesen");
    EXPECT_EQ(protokoll.find(f.pfad) != std::string::npos, f.gemeldet) << protokoll;
    const auto meldungen = k->meldungen();
    EXPECT_EQ(std::ranges::any_of(meldungen, [&](const std::string& m) { return m.find(f.pfad) != std::string::npos; }),
              f.gemeldet);
    EXPECT_EQ(test::lesen(datei), text);
    // Another change writes the file whole: the value, the unknown key and the order stay.
    app_config::roh::set(*k, "videzar.groesse", 120);
    ASSERT_TRUE(k->speichern());
    Json erwartet = Json::parse(text);
    erwartet["videzar"]["groesse"] = 120;
    EXPECT_EQ(datei_json(datei), erwartet);  // in the same order
  }
}

// A key read as another type than its default's is a fault of the reader, not of the file.
TEST(Konfiguration, LesenMitFalschemTypIstEinProgrammfehler) {
  Konfiguration k(test::neuer_ordner("falsch") / "config.json");
  EXPECT_THROW((void)k.lesen(app_config::Schalter{"videzar.deckkraft"}), std::logic_error);
  EXPECT_THROW((void)k.lesen(app_config::Zahl{"videzar.deckkraft"}), std::logic_error);
  EXPECT_THROW((void)k.lesen(app_config::Text{"builds.aktives"}), std::logic_error);
  EXPECT_THROW((void)k.lesen(app_config::Schalter{"gibt.es.nicht"}), std::logic_error);
  EXPECT_EQ(k.lesen(app_config::Ganzzahl{"videzar.deckkraft"}), 92);
}

TEST(Konfiguration, UnbekannteSchluesselUeberlebenUndFehlendeKommenHintenDazu) {
  const fs::path datei = test::neuer_ordner("unbekannt") / "config.json";
  test::schreiben(datei, R"({"zukunft": {"a": [1, 2.0]}, "version": 2, "videzar": {"neu": "x", "aktiv": false}})");
  auto k = Konfiguration::laden(datei);
  app_config::roh::set(*k, "videzar.deckkraft", 40);
  ASSERT_TRUE(k->speichern());
  const Json platte = datei_json(datei);
  EXPECT_EQ(platte.at("zukunft"), (Json{{"a", Json::array({1, 2.0})}}));
  std::vector<std::string> oben, videzar;
  for (const auto& [s, w] : platte.items()) oben.push_back(s);
  for (const auto& [s, w] : platte.at("videzar").items()) videzar.push_back(s);
  EXPECT_EQ(std::vector<std::string>(oben.begin(), oben.begin() + 3), (std::vector<std::string>{"zukunft", "version", "videzar"}));
  EXPECT_EQ(std::vector<std::string>(videzar.begin(), videzar.begin() + 3), (std::vector<std::string>{"neu", "aktiv", "position"}));
  EXPECT_EQ(platte.at("videzar").at("deckkraft"), 40);
  // A full reset drops them, the language included.
  app_config::roh::set(*k, "anwendung.sprache", "en");
  k->zuruecksetzen();
  EXPECT_EQ(datei_json(datei), app_config::VORGABEN());
}

TEST(Konfiguration, ZuhoererHoerenJedeEchteAenderungEinmal) {
  Konfiguration k(test::neuer_ordner("hoerer") / "config.json");
  std::vector<std::tuple<std::string, Json, Json>> gehoert;
  auto ab = k.beim_aendern([&](const std::string& p, const Json& a, const Json& n) { gehoert.emplace_back(p, a, n); });
  // A listener that fails does not stop the next one; one that sets again does not deadlock.
  k.beim_aendern([](const std::string&, const Json&, const Json&) { throw std::runtime_error("kaputt"); });
  k.beim_aendern([&](const std::string& p, const Json&, const Json& n) {
    if (p == "videzar.groesse" && n == 50) app_config::roh::set(k, "videzar.aktiv", false, false);
  });

  EXPECT_TRUE(app_config::roh::set(k, "videzar.deckkraft", 80));
  EXPECT_FALSE(app_config::roh::set(k, "videzar.deckkraft", 80.0));  // same number
  EXPECT_TRUE(app_config::roh::set(k, "neu.zweig", 1));                // absent before: old value null
  EXPECT_EQ(app_config::roh::setzen_viele(k, {{"videzar.deckkraft", 80}, {"videzar.groesse", 50}, {"spiel.mitstarten", true}}), 2);
  ASSERT_EQ(gehoert.size(), 5u);
  EXPECT_EQ(gehoert[0], std::make_tuple(std::string("videzar.deckkraft"), Json(92), Json(80)));
  EXPECT_EQ(gehoert[1], std::make_tuple(std::string("neu.zweig"), Json(nullptr), Json(1)));
  EXPECT_EQ(std::get<0>(gehoert[3]), "videzar.aktiv");  // set from inside a listener
  EXPECT_EQ(std::get<0>(gehoert[4]), "spiel.mitstarten");

  ab();
  ab();  // a second call does nothing
  gehoert.clear();
  app_config::roh::set(k, "videzar.deckkraft", 70);
  EXPECT_TRUE(gehoert.empty());

  // Resetting a subtree calls once per changed leaf; unknown keys under it stay.
  auto ab2 = k.beim_aendern([&](const std::string& p, const Json& a, const Json& n) { gehoert.emplace_back(p, a, n); });
  app_config::roh::set(k, "videzar.eigener", 1);
  gehoert.clear();
  app_config::roh::zuruecksetzen(k, "videzar");
  std::vector<std::string> pfade;
  for (const auto& g : gehoert) pfade.push_back(std::get<0>(g));
  EXPECT_EQ(pfade, (std::vector<std::string>{"videzar.aktiv", "videzar.deckkraft", "videzar.groesse"}));
  EXPECT_EQ(app_config::roh::get(k, "videzar.eigener"), 1);
  gehoert.clear();
  app_config::roh::zuruecksetzen(k, "gibt.es.nicht");
  EXPECT_TRUE(gehoert.empty());
  k.zuruecksetzen();
  ASSERT_EQ(gehoert.size(), 1u);
  EXPECT_EQ(gehoert[0], std::make_tuple(std::string(""), Json(nullptr), Json(nullptr)));
  EXPECT_EQ(app_config::roh::get(k, "neu.zweig", "weg"), "weg");
}

// The typed doors: a key group is stored whole before anyone hears of it, a write is
// clamped like every change, and a key written as another type than its default's is a
// fault of the writer.
TEST(Konfiguration, TypisierteSchreiberUndGruppen) {
  namespace sk = app_config::schluessel;
  Konfiguration k(test::neuer_ordner("gruppen") / "config.json");
  std::vector<std::string> gehoert;
  auto ab = k.beim_aendern([&](const std::string& p, const Json&, const Json&) {
    gehoert.push_back(p + "=" + Json(k.lesen(sk::BUILDS_AUTOMATISCH)).dump() + "/" +
                      k.lesen(sk::BUILDS_AKTIVES).value_or("-"));
  });
  EXPECT_TRUE(k.aktives_build_setzen("mein-build"));
  EXPECT_FALSE(k.aktives_build_setzen("mein-build"));
  EXPECT_EQ(gehoert, (std::vector<std::string>{"builds.automatisch=false/mein-build", "builds.aktives=false/mein-build"}));
  gehoert.clear();
  EXPECT_TRUE(k.aktives_build_setzen(std::nullopt));
  EXPECT_EQ(gehoert, (std::vector<std::string>{"builds.automatisch=true/-", "builds.aktives=true/-"}));
  ab();

  EXPECT_TRUE(k.videzar_lage_setzen(150, 20));
  EXPECT_EQ(k.lesen(sk::VIDEZAR_LINKS_PROZENT), 100.0);
  EXPECT_EQ(k.lesen(sk::VIDEZAR_OBEN_PROZENT), 20.0);
  EXPECT_TRUE(k.schreiben(sk::VIDEZAR_GROESSE, 500));
  EXPECT_EQ(k.lesen(sk::VIDEZAR_GROESSE), 200);
  k.zuruecksetzen(sk::VIDEZAR_GROESSE);
  EXPECT_EQ(k.lesen(sk::VIDEZAR_GROESSE), 100);
  EXPECT_TRUE(k.schreiben(sk::ANWENDUNG_SPRACHE, "en"));
  EXPECT_EQ(k.lesen(sk::ANWENDUNG_SPRACHE), "en");
  EXPECT_THROW(k.schreiben(app_config::Schalter{sk::VIDEZAR_DECKKRAFT.pfad}, true), std::logic_error);
  EXPECT_THROW(k.schreiben(app_config::Text{"gibt.es.nicht"}, "x"), std::logic_error);
  EXPECT_EQ(k.lesen(sk::VIDEZAR_DECKKRAFT), 92);
}

// Counts the replacements of config.json in its folder while warte runs.
int ersetzungen_zaehlen(const fs::path& datei, const std::function<void()>& warte) {
  const int fd = ::inotify_init1(IN_NONBLOCK);
  ::inotify_add_watch(fd, datei.parent_path().c_str(), IN_MOVED_TO);
  warte();
  int n = 0;
  alignas(inotify_event) char puffer[8192];
  ssize_t gelesen;
  while ((gelesen = ::read(fd, puffer, sizeof puffer)) > 0)
    for (char* p = puffer; p < puffer + gelesen;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len && datei.filename() == e->name) ++n;
      p += sizeof(inotify_event) + e->len;
    }
  ::close(fd);
  return n;
}

TEST(Konfiguration, EineSerieVonAenderungenSchreibtEinmal) {
  const fs::path datei = test::neuer_ordner("serie") / "config.json";
  // The store's own clock, moved by the test alone: no machine is too slow for it.
  const auto start = std::chrono::steady_clock::now();
  std::atomic<std::chrono::milliseconds::rep> ms{0};
  auto k = Konfiguration::laden(datei, [&] { return start + std::chrono::milliseconds(ms.load()); });
  const int n = ersetzungen_zaehlen(datei, [&] {
    for (int i = 30; i <= 100; ++i) {
      app_config::roh::set(*k, "videzar.deckkraft", i);
      ms += 900;  // each change comes before the last one's deadline and moves it
    }
    EXPECT_EQ(datei_json(datei)["videzar"]["deckkraft"], 92);  // not yet: a second has not passed since the last change
    EXPECT_TRUE(faeden::lebt("quarn-konfig"));
    ms += 100;  // now it has
    // Quiet again: the timer thread wrote once and has ended.
    EXPECT_TRUE(test::warten_bis([] { return !faeden::lebt("quarn-konfig"); }));
  });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(datei_json(datei)["videzar"]["deckkraft"], 100);
  EXPECT_EQ(test::temporaere_dateien(datei.parent_path()), 0);
}

TEST(Konfiguration, SchliessenSchreibtSofortUndDerTimerSchweigtDanach) {
  const fs::path datei = test::neuer_ordner("schliessen") / "config.json";
  auto k = Konfiguration::laden(datei);
  app_config::roh::set(*k, "videzar.groesse", 150);
  k->schliessen();
  EXPECT_EQ(datei_json(datei)["videzar"]["groesse"], 150);
  test::schreiben(datei, "{\"von\": \"aussen\"}");
  // The cancelled timer ends without writing.
  EXPECT_TRUE(test::warten_bis([] { return !faeden::lebt("quarn-konfig"); }));
  EXPECT_EQ(test::lesen(datei), "{\"von\": \"aussen\"}");
  // Nothing outstanding: closing writes nothing.
  k->schliessen();
  EXPECT_EQ(test::lesen(datei), "{\"von\": \"aussen\"}");
}

// A change the file can't take shows nothing the next start would not have: it is taken
// back, each listener hears its value return, and the window is told which file failed and why.
TEST(Konfiguration, SchreibfehlerNimmtDieAenderungZurueck) {
  (void)ablage::abholen();
  const fs::path ordner = test::neuer_ordner("blockiert") / "einstellungen";
  test::schreiben(ordner / "config.json", R"({"videzar": {"deckkraft": 70}, "eigenes": {"wert": 1}})");
  auto k = Konfiguration::laden(ordner / "config.json");
  const std::string gespeichert = test::lesen(ordner / "config.json");
  std::vector<std::tuple<std::string, Json, Json>> gehoert;
  k->beim_aendern([&](const std::string& pfad, const Json& alt, const Json& neu) { gehoert.emplace_back(pfad, alt, neu); });
  // The folder becomes a file: every write fails, whoever runs the test.
  fs::remove_all(ordner);
  test::schreiben(ordner, "kein Ordner");

  app_config::roh::set(*k, "videzar.deckkraft", 50, false);
  app_config::roh::set(*k, "neu.schalter", true, false);
  gehoert.clear();
  EXPECT_FALSE(k->speichern());
  gleich(app_config::roh::get(*k, "videzar.deckkraft"), 70, "zurueckgenommen");
  EXPECT_EQ(app_config::roh::get(*k, "neu.schalter", "fehlt"), "fehlt");
  EXPECT_EQ(gehoert, (std::vector<std::tuple<std::string, Json, Json>>{{"videzar.deckkraft", 50, 70},
                                                                      {"neu.schalter", true, nullptr}}));
  EXPECT_EQ(ablage::abholen(),
            (std::vector<ablage::Vorfall>{{"config.json", ablage::Art::ZURUECKGENOMMEN, "", ENOTDIR, ordner / "config.json"}}));
  // Nothing is outstanding any more; a forced write that fails takes nothing back and stays due.
  // Its console line is the store's own, whatever language the window speaks.
  EXPECT_TRUE(k->speichern());
  sprache::sprache_setzen("en");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(k->speichern(true));
  const std::string konsole = testing::internal::GetCapturedStderr();
  sprache::sprache_setzen("de");
  EXPECT_NE(konsole.find("Einstellungen konnten nicht geschrieben werden: "), std::string::npos) << konsole;
  EXPECT_EQ(ablage::abholen(),
            (std::vector<ablage::Vorfall>{{"config.json", ablage::Art::NICHT_GESCHRIEBEN, "", ENOTDIR, ordner / "config.json"}}));

  // Once the folder is back, the next change is written with what was stored before.
  fs::remove(ordner);
  fs::create_directories(ordner);
  app_config::roh::set(*k, "videzar.groesse", 120, false);
  EXPECT_TRUE(k->speichern());
  const Json datei = datei_json(ordner / "config.json");
  EXPECT_EQ(datei["videzar"]["deckkraft"], 70);
  EXPECT_EQ(datei["videzar"]["groesse"], 120);
  EXPECT_EQ(datei["eigenes"]["wert"], 1);
  EXPECT_FALSE(datei.contains("neu"));
  EXPECT_NE(test::lesen(ordner / "config.json"), gespeichert);
}

TEST(Konfiguration, KaputteDateiWirdBeiseitegelegtJedeMitEigenemNamen) {
  const fs::path ordner = test::neuer_ordner("kaputt");
  const fs::path datei = ordner / "config.json";
  const std::string inhalte[] = {R"({"videzar": {"aktiv": false)", "[1, 2]", "{\"a\": \"\xff\"}",
                                 "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}"};
  for (const std::string& inhalt : inhalte) {
    test::schreiben(datei, inhalt);
    ::testing::internal::CaptureStdout();
    auto k = Konfiguration::laden(datei);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.starts_with("WARNUNG: config.json war unlesbar (")) << log;  // said in the log, not only kept aside
    EXPECT_EQ(app_config::roh::get(*k, "videzar.aktiv"), true) << inhalt;
    EXPECT_EQ(datei_json(datei).at("version"), 2) << inhalt;
    ASSERT_EQ(k->meldungen().size(), 1u);
    EXPECT_TRUE(k->meldungen()[0].starts_with("config.json war unlesbar (")) << k->meldungen()[0];
  }
  // All within a few milliseconds: one copy each, each with its own content.
  EXPECT_EQ(kaputt_kopien(ordner), 4);
  std::set<std::string> kopierte;
  for (const auto& e : fs::directory_iterator(ordner))
    if (e.path().filename().string().starts_with("config.kaputt-")) kopierte.insert(test::lesen(e.path()));
  EXPECT_EQ(kopierte, (std::set<std::string>(std::begin(inhalte), std::end(inhalte))));
  const auto zeile = std::string("oberste Ebene ist kein Objekt");
  test::schreiben(datei, "3");
  EXPECT_NE(Konfiguration::laden(datei)->meldungen()[0].find(zeile), std::string::npos);
  // The reason in words, where it lies, never the parser's own text.
  for (const auto& [inhalt, grund] : {std::pair<std::string, std::string>{R"({"videzar": {"deckkraft": NaN}})", "(kein gueltiges JSON (Byte 27))"},
                                      {"{\"a\": \"\xff\"}", "(kein gueltiges UTF-8 (Byte 8))"}}) {
    test::schreiben(datei, inhalt);
    const std::string meldung = Konfiguration::laden(datei)->meldungen()[0];
    EXPECT_NE(meldung.find("config.json war unlesbar " + grund), std::string::npos) << meldung;
    EXPECT_EQ(meldung.find("json.exception"), std::string::npos) << meldung;
  }
}

// A number beyond a double costs its own key, not the file: that key reads as absent (its
// default), every other setting stays, and the original is kept beside the file before
// the defaults are written into it.
TEST(Konfiguration, ZahlAusserhalbJedesBereichsKostetNurIhrenSchluessel) {
  const fs::path ordner = test::neuer_ordner("ueberlauf");
  const fs::path datei = ordner / "config.json";
  const std::string inhalt = R"({"version": 2, "videzar": {"deckkraft": 50, "groesse": -1e400, "liste": [1, 1e999]},
    "anwendung": {"fenstergeometrie": {"breite": 1e400, "hoehe": 700, "links": null}}, "eigenes": {"n": 1E+400}})";
  test::schreiben(datei, inhalt);
  ::testing::internal::CaptureStdout();
  auto k = Konfiguration::laden(datei);
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(app_config::roh::get(*k, "videzar.deckkraft"), 50);
  EXPECT_EQ(app_config::roh::get(*k, "videzar.groesse"), 100);
  EXPECT_EQ(app_config::roh::get(*k, "videzar.liste"), Json::parse("[1, null]"));
  EXPECT_EQ(app_config::roh::get(*k, "anwendung.fenstergeometrie.breite"), 1180);
  EXPECT_EQ(app_config::roh::get(*k, "anwendung.fenstergeometrie.hoehe"), 700);
  EXPECT_TRUE(app_config::roh::get(*k, "anwendung.fenstergeometrie.links", "fehlt").is_null());
  EXPECT_EQ(app_config::roh::get(*k, "eigenes.n", "fehlt"), "fehlt");
  EXPECT_EQ(k->geometrie_lesen(), "1180x700");
  // Written with the defaults in those places; the original beside it, byte for byte.
  EXPECT_EQ(datei_json(datei)["videzar"]["deckkraft"], 50);
  EXPECT_EQ(datei_json(datei)["anwendung"]["fenstergeometrie"]["breite"], 1180);
  ASSERT_EQ(kaputt_kopien(ordner), 1);
  for (const auto& e : fs::directory_iterator(ordner))
    if (e.path().filename().string().starts_with("config.kaputt-")) {
      EXPECT_EQ(test::lesen(e.path()), inhalt);
      EXPECT_NE(log.find("WARNUNG: config.json hielt Zahlen ausserhalb jedes Bereichs (videzar.groesse, videzar.liste.1, "
                         "anwendung.fenstergeometrie.breite, eigenes.n) - sie gelten als fehlend, das Original liegt als " +
                         e.path().filename().string() + " daneben"),
                std::string::npos)
          << log;
    }
}

// Runs in a child: a file size limit makes every copy and write fail.
void ohne_kopie_pruefen(const fs::path& datei, const std::string& inhalt) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit grenze{16, 16};
  ::setrlimit(RLIMIT_FSIZE, &grenze);
  auto k = Konfiguration::laden(datei);
  app_config::roh::set(*k, "videzar.deckkraft", 50, false);
  const bool gespeichert = k->speichern();
  const bool unberuehrt = test::lesen(datei) == inhalt && kaputt_kopien(datei.parent_path()) == 0;
  std::_Exit(!gespeichert && unberuehrt && app_config::roh::get(*k, "videzar.deckkraft") == 50 ? 0 : 1);
}

TEST(Konfiguration, KaputteDateiBleibtWennSieSichNichtKopierenLaesst) {
  const fs::path datei = test::neuer_ordner("ohne_kopie") / "config.json";
  const std::string inhalt = R"({"videzar": {"deckkraft": 55, "aktiv": false, "langer_text": "damit es ueber die Grenze geht")";
  test::schreiben(datei, inhalt);
  EXPECT_EXIT(ohne_kopie_pruefen(datei, inhalt), ::testing::ExitedWithCode(0), "");
  // Once copying works again, the next load sets the file aside.
  auto k = Konfiguration::laden(datei);
  EXPECT_EQ(kaputt_kopien(datei.parent_path()), 1);
}

TEST(Konfiguration, GeometrieText) {
  Konfiguration k(test::neuer_ordner("geometrie") / "config.json");
  EXPECT_EQ(k.geometrie_lesen(), "1180x760");
  k.geometrie_merken(app_config::Fensterlage{1400, 150, 10, 10});  // shrunken: nothing stored
  k.geometrie_merken(std::nullopt);
  EXPECT_EQ(k.geometrie_lesen(), "1180x760");
  k.geometrie_merken(app_config::Fensterlage{1400, 900, -5, 20});
  EXPECT_EQ(k.geometrie_lesen(), "1400x900+-5+20");
  k.geometrie_merken(app_config::Fensterlage{500, 300, 0, 0});  // held at the clamp
  EXPECT_EQ(k.geometrie_lesen(), "980x640+0+0");
  app_config::roh::set(k, "anwendung.fenstergeometrie", Json{{"breite", 0}, {"hoehe", nullptr}, {"links", 3}});
  EXPECT_EQ(k.geometrie_lesen(), "1180x760");
}

// Stored values come from a file anyone may edit: a size Tk refuses would end every
// start, a position far off the screen would come back from X wrapped to 16 bits.
TEST(Konfiguration, GeometrieAusDerDateiWirdGehalten) {
  const app_config::Bildschirm schirm{1920, 1080};
  struct Fall {
    Json geometrie;
    std::string ohne_schirm, mit_schirm;
  };
  for (const auto& f : {
           Fall{{{"breite", -1}, {"hoehe", 760}}, "980x760", "980x760"},
           Fall{{{"breite", 1180}, {"hoehe", -1}}, "1180x640", "1180x640"},
           Fall{{{"breite", 99999}, {"hoehe", "700"}}, "10000x700", "10000x700"},
           Fall{{{"breite", 1e300}, {"hoehe", "x"}}, "10000x760", "10000x760"},
           Fall{{{"breite", 1180}, {"hoehe", 760}, {"links", 100000}, {"oben", 100000}}, "1180x760+100000+100000",
                "1180x760+1820+980"},
           Fall{{{"breite", 1180}, {"hoehe", 760}, {"links", -31072}, {"oben", -31072}}, "1180x760+-31072+-31072",
                "1180x760+-1080+0"},
           Fall{{{"breite", 1180}, {"hoehe", 760}, {"links", -20}, {"oben", 30}}, "1180x760+-20+30", "1180x760+-20+30"},
       }) {
    SCOPED_TRACE(f.geometrie.dump());
    Konfiguration k(test::neuer_ordner("geometrie") / "config.json");
    app_config::roh::set(k, "anwendung.fenstergeometrie", f.geometrie);
    EXPECT_EQ(k.geometrie_lesen(), f.ohne_schirm);
    EXPECT_EQ(k.geometrie_lesen(schirm), f.mit_schirm);
  }
  // What X reports for a window it placed far off is held on the screen before it is stored.
  Konfiguration k(test::neuer_ordner("geometrie") / "config.json");
  k.geometrie_merken(app_config::Fensterlage{1180, 760, -31072, -31072}, schirm);
  EXPECT_EQ(app_config::roh::get(k, "anwendung.fenstergeometrie.links"), -1080);
  EXPECT_EQ(app_config::roh::get(k, "anwendung.fenstergeometrie.oben"), 0);
  k.geometrie_merken(app_config::Fensterlage{1180, 760, 5000, 3000}, schirm);
  EXPECT_EQ(k.geometrie_lesen(), "1180x760+1820+980");
}

TEST(Konfiguration, SelbstpruefungBesteht) {
  const fs::path lokal = test::neuer_ordner("lokal");
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "app_config"},
                                     {"LOCALAPPDATA=" + lokal.string()});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("Selbstpruefung BESTANDEN"), std::string::npos) << lauf.ausgabe;
  // It only looks at the real store.
  EXPECT_FALSE(fs::exists(lokal / "QuarnVidezar" / "config.json"));
}

}  // namespace
}  // namespace qv
