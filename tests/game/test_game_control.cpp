#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pruefsummen.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace gc = game_control;
using gc::Json;
using namespace std::chrono_literals;
using test::SynthLauf;
using test::SynthSpielstand;

SynthSpielstand zwei_laeufe() {
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(10, 2, 12, "2026-07-27").item(1, "obj_iceSpear"))
      .lauf(SynthLauf::mit(4, 0, 8, "2026-07-26").item(3, "obj_icyAxe"));
  return s;
}

// The save with one more run in front, as the game writes it after a run ended.
SynthSpielstand mit_neuem_lauf(const SynthSpielstand& alt) {
  SynthSpielstand s;
  s.lauf(SynthLauf::mit(2, 0, 6, "2026-07-28").item(2, "obj_frozenOrb"));
  for (const auto& v : alt.verlauf) s.verlauf.push_back(v);
  return s;
}

// Writes like the game: truncate, first half, a pause, the rest.
void in_zwei_haelften(const fs::path& p, const std::string& text, std::chrono::milliseconds pause) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::size_t haelfte = text.size() / 2;
  ASSERT_EQ(::write(fd, text.data(), haelfte), static_cast<ssize_t>(haelfte));
  std::this_thread::sleep_for(pause);
  ASSERT_EQ(::write(fd, text.data() + haelfte, text.size() - haelfte), static_cast<ssize_t>(text.size() - haelfte));
  ::close(fd);
}

using test::warten_bis;

gc::SpielstandBeobachter::Optionen kurz(const fs::path& pfad) {
  return {.pfad = pfad, .entprellung_ms = 150, .versuche = 3, .pause_ms = 20, .konfig = nullptr};
}

TEST(Inhaltspruefung, GruendeInDerReihenfolgeDerTests) {
  const SynthSpielstand s = zwei_laeufe();
  const std::string b64 = s.wolke();
  const std::string ohne_default = pruefsummen::base64_kodieren("[history]\r\nmatch1=\"x\"\r\n");
  struct Fall {
    std::string bytes;
    std::string grund;
  };
  const std::vector<Fall> faelle = {
      {"", "leer"},
      {"[save1]\r\nstring=\"\xff\xfe\"\r\n", "kein utf-8"},
      {"[andere]\r\nstring=\"" + b64 + "\"\r\n", "Abschnitt [save1] fehlt"},
      {"[save1]\r\nstring = \"" + b64 + "\"\r\n", "Schluessel string=\" fehlt"},
      {"vorweg\r\n[save1]\r\nstring=\"" + b64 + "\"\r\n", "INI kaputt: kein Abschnittskopf vor der ersten Zeile"},
      {"[save1]\r\nstring=\"" + b64 + "\"\r\n[save1]\r\n", "INI kaputt: doppelter Abschnitt [save1]"},
      {"[save1]\r\nString=\"a\"\r\nstring=\"" + b64 + "\"\r\n", "INI kaputt: doppelter Schluessel string"},
      {"[save1]\r\nnur text\r\nstring=\"" + b64 + "\"\r\n", "INI kaputt: unlesbare Zeile"},
      {"[save1]\r\nx=1\r\n[save2]\r\nstring=\"" + b64 + "\"\r\n", "Schluessel string fehlt"},
      {"[save1]\r\nstring=\"" + b64.substr(0, 40) + "\r\n", "abgeschnitten"},
      {"[save1]\r\nstring=\"!!!!\"\r\n", "base64 ungueltig"},
      {"[save1]\r\nstring=\"" + b64.substr(0, b64.size() - 1) + "\"\r\n", "base64 ungueltig"},
      {"[save1]\r\nstring=\"" + ohne_default + "\"\r\n", "innen unvollstaendig"},
      {s.lokal(), "ok"},
      // Comments, colons and a value that goes on on an indented line.
      {"; Kopf\r\n[save1]\r\nname: x\r\n  weiter\r\nstring=\"" + b64 + "\"\r\n", "ok"},
      // Steam's cloud copy has no wrapper; it is complete when its Base64 is.
      {b64, "ok"},
      {b64.substr(0, 60) + "\n" + b64.substr(60) + "\n", "ok"},
      {b64.substr(0, b64.size() - 2), "base64 ungueltig"},
      {ohne_default, "innen unvollstaendig"},
  };
  for (const auto& f : faelle) {
    const auto [ok, grund] = gc::spielstand_pruefen(f.bytes);
    EXPECT_EQ(grund, f.grund) << f.bytes.substr(0, 60);
    EXPECT_EQ(ok, f.grund == "ok") << f.bytes.substr(0, 60);
  }
}

TEST(Lesekette, AbgeschnittenWirdNieGenommenDieVollstaendigeSchon) {
  const fs::path p = test::neuer_ordner("lesen") / "zvSave.ini";
  const std::string voll = zwei_laeufe().lokal();
  test::schreiben(p, voll.substr(0, voll.size() / 2));
  try {
    gc::spielstand_lesen(p, 2, 10);
    FAIL() << "ein abgeschnittener Spielstand wurde angenommen";
  } catch (const gc::SpielstandUnlesbar& e) {
    EXPECT_STREQ(e.what(), "Spielstand nach 2 Versuchen unlesbar: abgeschnitten");
  }
  // The write completes while the chain retries: only once the chain has read the
  // cut file (inotify sees it closed after reading) does the rest arrive.
  const int wache = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(wache, 0);
  ASSERT_GE(::inotify_add_watch(wache, p.c_str(), IN_CLOSE_NOWRITE), 0);
  std::thread schreiber([&] {
    alignas(inotify_event) char puffer[4096];
    (void)::read(wache, puffer, sizeof puffer);
    test::schreiben(p, voll);
  });
  const gc::Gelesen g = gc::spielstand_lesen(p, 2000, 20);
  schreiber.join();
  ::close(wache);
  EXPECT_EQ(g.bytes, voll);
  EXPECT_GT(g.versuch, 1);

  // At least one attempt even when none is asked for; a missing file names its error number.
  try {
    gc::spielstand_lesen(p.parent_path() / "fehlt.ini", 0, 0);
    FAIL();
  } catch (const gc::SpielstandUnlesbar& e) {
    EXPECT_STREQ(e.what(), "Spielstand nach 1 Versuchen unlesbar: OSError 2");
  }
}

TEST(Spielstandwache, EinSchubVonSchreibvorgaengenGibtEinenRueckruf) {
  const SynthSpielstand alt = zwei_laeufe();
  const fs::path p = test::spielstand_ablegen(alt);
  auto& konfig = app_config::konfiguration();
  // A quiet time far longer than the burst below, so that a busy machine can't split it.
  app_config::roh::set(konfig, "spiel.savewatch_entprellung_ms", 2500);
  app_config::roh::set(konfig, "spiel.savewatch_versuche", 4);

  gc::SpielstandBeobachter wache({.konfig = &konfig});
  EXPECT_EQ(wache.pfad(), p);
  EXPECT_EQ(wache.entprellung_ms(), 2500);
  EXPECT_EQ(wache.versuche(), 4);

  std::mutex m;
  std::vector<Json> gemeldet;
  std::vector<std::string> fehler;
  wache.beim_neuen_durchgang([&](const Json& lauf) {
    std::lock_guard l(m);
    gemeldet.push_back(lauf);
  });
  wache.beim_fehler([&](const gc::Stoerung& stoerung) {
    std::lock_guard l(m);
    fehler.push_back(stoerung.text);
  });

  ASSERT_TRUE(wache.starten());
  // The catch-up archived the two runs without reporting them.
  EXPECT_EQ(history_archive::archivstand()->laeufe.size(), 2u);
  EXPECT_EQ(wache.zaehler().gelesen, 1);
  EXPECT_TRUE(faeden::lebt("quarn-savewatch"));
  EXPECT_TRUE(faeden::lebt("quarn-saveread"));

  // Three rewrites within about 300 ms, each in two halves with a pause.
  const std::string neu = mit_neuem_lauf(alt).lokal();
  for (int i = 0; i < 3; ++i) {
    in_zwei_haelften(p, neu, 40ms);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(warten_bis([&] {
    std::lock_guard l(m);
    return !gemeldet.empty();
  }));
  // A second pass would come one quiet time after a late notification.
  std::this_thread::sleep_for(std::chrono::milliseconds(wache.entprellung_ms() + 500));
  wache.stoppen();

  std::lock_guard l(m);
  ASSERT_EQ(gemeldet.size(), 1u);
  EXPECT_EQ(gemeldet[0]["datum"], "2026-07-28");
  EXPECT_EQ(gemeldet[0]["quelle"], "match1");
  EXPECT_TRUE(gemeldet[0].contains("_id"));
  EXPECT_TRUE(fehler.empty()) << fehler.front();
  const gc::Zaehler z = wache.zaehler();
  EXPECT_GE(z.meldungen, 3);
  EXPECT_EQ(z.gelesen, 2);  // the catch-up and one pass for the whole burst
  EXPECT_EQ(z.neu, 3);  // the catch-up's two count too
  EXPECT_EQ(z.fehler, 0);
  EXPECT_EQ(history_archive::archivstand()->laeufe.size(), 3u);
}

TEST(Spielstandwache, AndereDateienUndDasLoeschenLoesenNichtsAus) {
  const fs::path p = test::spielstand_ablegen(zwei_laeufe());
  gc::SpielstandBeobachter wache(kurz(p));
  ASSERT_TRUE(wache.starten(false));
  test::schreiben(p.parent_path() / "andere.ini", "x");
  fs::rename(p.parent_path() / "andere.ini", p.parent_path() / "dritte.ini");
  fs::remove(p);
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(wache.zaehler().meldungen, 0);
  EXPECT_EQ(wache.zaehler().gelesen, 0);

  // The save file appearing again under another case of its name is noticed.
  test::schreiben(p.parent_path() / "ZVSAVE.INI", "x");
  EXPECT_TRUE(warten_bis([&] { return wache.zaehler().meldungen > 0; }));
}

TEST(Spielstandwache, StartOhneDateiUndStoppenImBlockierendenLesen) {
  gc::SpielstandBeobachter ohne(kurz(test::neuer_ordner("leer") / "zvSave.ini"));
  EXPECT_FALSE(ohne.starten());
  EXPECT_FALSE(faeden::lebt("quarn-save"));
  EXPECT_EQ(ohne.zaehler().gelesen, 0);

  // Without any save file at all the watch has no path and its pass finds nothing.
  gc::SpielstandBeobachter pfadlos;
  EXPECT_FALSE(pfadlos.pfad().has_value());
  EXPECT_FALSE(pfadlos.starten());
  EXPECT_TRUE(pfadlos.einmal_pruefen().empty());

  const fs::path p = test::spielstand_ablegen(zwei_laeufe());
  gc::SpielstandBeobachter wache(kurz(p));
  for (int runde = 0; runde < 2; ++runde) {  // a stopped watch starts again
    ASSERT_TRUE(wache.starten(false));
    ASSERT_TRUE(warten_bis([] { return faeden::lebt("quarn-savewatch") && faeden::lebt("quarn-saveread"); }));
    // Both threads leave their blocking waits when told, not at the join's limit.
    const auto vorher = std::chrono::steady_clock::now();
    wache.stoppen(30.0);
    EXPECT_LT(std::chrono::steady_clock::now() - vorher, 20s);
    EXPECT_FALSE(faeden::lebt("quarn-save"));
  }
}

TEST(Spielstandwache, NurDieWolkenkopieWirdTrotzdemGesichert) {
  test::schreiben(std::getenv("QUARN_REGISTRY"),
                  R"({"HKEY_CURRENT_USER\\Software\\Valve\\Steam": {"SteamPath": "c:/steam"}})");
  const fs::path wolke = fs::path(std::getenv("QUARN_LAUFWERKE")) / "C/steam/userdata/111/5172038/remote/zvSave";
  test::schreiben(wolke, zwei_laeufe().wolke());

  gc::SpielstandBeobachter wache;
  ASSERT_EQ(wache.pfad(), wolke);
  const Json neu = wache.einmal_pruefen();
  EXPECT_EQ(neu.size(), 2u);
  EXPECT_EQ(history_archive::archivstand()->laeufe.size(), 2u);
  EXPECT_TRUE(wache.einmal_pruefen().empty());
}

TEST(Spielstandwache, VerweigertesSchreibenDesArchivsErreichtDenFehlerrueckruf) {
  const SynthSpielstand alt = zwei_laeufe();
  const fs::path p = test::spielstand_ablegen(alt);
  // An archive that yields no run although it is large is never written over.
  const std::string gross = R"({"version": 1, "durchgaenge": [], "notiz": ")" + std::string(300, 'x') + "\"}";
  test::schreiben(history_archive::archivpfad(), gross);

  gc::SpielstandBeobachter wache(kurz(p));
  EXPECT_THROW(wache.einmal_pruefen(), gc::SicherungFehlgeschlagen);

  std::mutex m;
  std::vector<gc::Stoerung> fehler;
  std::atomic<int> gemeldet{0};
  wache.beim_fehler([&](const gc::Stoerung& stoerung) {
    std::lock_guard l(m);
    fehler.push_back(stoerung);
  });
  wache.beim_neuen_durchgang([&](const Json&) { ++gemeldet; });
  // Its catch-up fails: printed, and told to the listeners like every later pass.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(wache.starten());
  const std::string ausgabe = testing::internal::GetCapturedStdout();
  EXPECT_NE(ausgabe.find("Erstabgleich des Archivs scheiterte: Archiv verlauf.json ist "), std::string::npos) << ausgabe;
  {
    std::lock_guard l(m);
    ASSERT_EQ(fehler.size(), 1u);
  }
  test::schreiben(p, mit_neuem_lauf(alt).lokal());
  ASSERT_TRUE(warten_bis([&] {
    std::lock_guard l(m);
    return fehler.size() > 1;
  }));
  wache.stoppen();
  std::lock_guard l(m);
  const history_archive::Hindernis erwartet{"sicherung.archiv_ohne_laeufe",
                                            {{"datei", history_archive::archivpfad().string()}}};
  for (const auto& f : fehler) {
    EXPECT_NE(f.text.find("nicht ueberschrieben"), std::string::npos) << f.text;
    EXPECT_EQ(f.grund, erwartet);
    EXPECT_FALSE(f.schon_gemeldet);
  }
  EXPECT_EQ(wache.zaehler().fehler, 1);
  EXPECT_EQ(gemeldet, 0);
  EXPECT_EQ(test::lesen(history_archive::archivpfad()), gross);
}

TEST(Spielstandwache, UnlesbarerSpielstandErreichtDenFehlerrueckruf) {
  const fs::path p = test::spielstand_ablegen(zwei_laeufe());
  gc::SpielstandBeobachter wache(kurz(p));
  std::mutex m;
  std::vector<std::string> fehler;
  wache.beim_fehler([&](const gc::Stoerung& stoerung) {
    std::lock_guard l(m);
    fehler.push_back(stoerung.text);
  });
  // A receiver that fails must not keep the others from hearing it.
  wache.beim_fehler([](const gc::Stoerung&) { throw std::runtime_error("kaputt"); });
  ASSERT_TRUE(wache.starten(false));
  test::schreiben(p, "[save1]\r\nstring=\"abc");
  ASSERT_TRUE(warten_bis([&] {
    std::lock_guard l(m);
    return !fehler.empty();
  }));
  wache.stoppen();
  std::lock_guard l(m);
  EXPECT_EQ(fehler[0], "Spielstand nach 3 Versuchen unlesbar: abgeschnitten");
}

TEST(Spielstandwache, GleichzeitigeDurchlaeufeMeldenJedenLaufNurEinmal) {
  const SynthSpielstand alt = zwei_laeufe();
  const fs::path p = test::spielstand_ablegen(alt);
  gc::SpielstandBeobachter wache(kurz(p));
  wache.einmal_pruefen(false);
  test::schreiben(p, mit_neuem_lauf(alt).lokal());

  std::atomic<int> gemeldet{0};
  std::atomic<int> zurueck{0};
  wache.beim_neuen_durchgang([&](const Json&) { ++gemeldet; });
  // A callback that fails is printed; the next one still hears the run.
  wache.beim_neuen_durchgang([](const Json&) { throw std::runtime_error("Empfaenger kaputt"); });
  std::vector<std::thread> faeden;
  for (int i = 0; i < 8; ++i) faeden.emplace_back([&] { zurueck += static_cast<int>(wache.einmal_pruefen().size()); });
  for (auto& f : faeden) f.join();
  EXPECT_EQ(gemeldet, 1);
  EXPECT_EQ(zurueck, 1);
  EXPECT_EQ(wache.zaehler().neu, 3);  // with the first pass's two
}

TEST(Spielstandwache, EntfernterRueckrufWirdNichtMehrGerufen) {
  const SynthSpielstand alt = zwei_laeufe();
  const fs::path p = test::spielstand_ablegen(alt);
  gc::SpielstandBeobachter wache(kurz(p));
  int gemeldet = 0;
  const auto weg = wache.beim_neuen_durchgang([&](const Json&) { ++gemeldet; });
  weg();
  EXPECT_EQ(wache.einmal_pruefen().size(), 2u);
  EXPECT_EQ(gemeldet, 0);
}

}  // namespace
}  // namespace qv
