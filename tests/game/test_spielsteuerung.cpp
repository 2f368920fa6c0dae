// The game as a process: Steam's state, the preconditions' messages, the game
// watch with a fake game process and window, start-and-wait, the autostart entry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "foundation/faeden.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/spielfakten.hpp"
#include "game/game_control.hpp"
#include "platform/autostart.hpp"
#include "platform/bildcodec.hpp"
#include "support/anzeige.hpp"
#include "support/hintergrund.hpp"
#include "support/spielstand.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace gc = game_control;
using namespace std::chrono_literals;

// The game's executable name with this test process's id: tests run side by
// side, and each must see only its own fake game.
const std::string SPIEL_EXE = "quarnRovaz-" + std::to_string(::getpid()) + ".exe";

// A copy of sleep running under the game's executable name.
struct Spielprozess : test::Hintergrundprozess {
  // The copy's full path, kept so that a test can compare it with the exe a state reports, even
  // after the process has ended.
  fs::path pfad;
  // Delegates because the path of the fresh copy is needed twice, by the base that starts it and
  // by pfad, while programmkopie() should run once.
  Spielprozess() : Spielprozess(test::programmkopie("/bin/sleep", SPIEL_EXE)) {}
  explicit Spielprozess(const fs::path& p) : test::Hintergrundprozess(p), pfad(p) {}
};

// Polls on the calling thread. The condition is looked at before the clock, so one that already
// holds returns without a sleep, and it is tried again after the last sleep before the wait gives
// up with false.
template <typename B>
bool warte_bis(B bedingung, std::chrono::milliseconds bis = 15s) {
  const auto ende = std::chrono::steady_clock::now() + bis;
  while (!bedingung()) {
    if (std::chrono::steady_clock::now() > ende) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The registry stand-in and the drives below the test's root.
struct Steamwelt {
  // Key, then value name, then value. This copy is the master: a change goes in here first and the
  // whole file is rewritten from it.
  nlohmann::json registry = nlohmann::json::object();
  // QUARN_LAUFWERKE has to be set before a Steamwelt is built, since a path cannot be made from a
  // null pointer. Drives are the one-letter folders below it.
  fs::path laufwerke = std::getenv("QUARN_LAUFWERKE");

  Steamwelt() {
    // Only our own folders count for the steam:// handler.
    const fs::path leer = test::neuer_ordner("xdg-leer");
    ::setenv("XDG_DATA_DIRS", leer.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", leer.c_str(), 1);
    // Writes an empty object, so a new Steamwelt starts from a readable registry without entries.
    // The registry member is already initialised when the constructor body runs.
    schreiben();
  }
  // A missing key is created on the way and an existing value of the same name is replaced. The
  // file is up to date on return, so the next lookup by the code under test sees the change.
  void wert(const std::string& schluessel, const std::string& name, nlohmann::json w) {
    registry[schluessel][name] = std::move(w);
    schreiben();
  }
  void schreiben() { test::schreiben(std::getenv("QUARN_REGISTRY"), registry.dump()); }
  fs::path steam() const { return laufwerke / "c" / "Program Files (x86)" / "Steam"; }
  fs::path bibliothek() const { return laufwerke / "d" / "SteamLibrary"; }

  // The registry spells the path in lower case with forward slashes, while the folder on disk has
  // capitals, as a Windows path and a Linux file system would disagree.
  void steam_installieren() {
    fs::create_directories(steam() / "steamapps");
    wert("HKEY_CURRENT_USER\\Software\\Valve\\Steam", "SteamPath", "c:/program files (x86)/steam");
  }
  // The handler is a registry command and nothing more: no steam.exe is put on the drive for it.
  void protokoll_registrieren() {
    wert("HKEY_CLASSES_ROOT\\steam\\shell\\open\\command", "", "\"C:\\Steam\\steam.exe\" -- \"%1\"");
  }
  // Lists two libraries and puts the manifest into the second, on D, so a lookup that stops at
  // Steam's own folder does not find the game. The game folder itself is left out on purpose: a
  // test that wants it creates spielordner() as a further step.
  void spiel_in_bibliothek() {
    // Backslashes are escaped twice. Four in the source are two in the file, and the library list
    // read from it is expected to hold one, as in D:\SteamLibrary.
    test::schreiben(steam() / "steamapps" / "libraryfolders.vdf",
                    "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n\t}\n"
                    "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n");
    test::schreiben(bibliothek() / "steamapps" / "appmanifest_5172038.acf",
                    "\"AppState\"\n{\n\t\"appid\"\t\t\"5172038\"\n\t\"Name\"\t\t\"Quarn Zezez\"\n\t\"StateFlags\"\t\t\"4\"\n"
                    "\t\"installdir\"\t\t\"Quarn Zezez\"\n\t\"buildid\"\t\t\"19876543\"\n}\n");
  }
  // The last part has to match installdir in the manifest above, because the expected folder is
  // built from that entry.
  fs::path spielordner() const { return bibliothek() / "steamapps" / "common" / "Quarn Zezez"; }
};

// One Steamwelt and one Spielsteuerung serve the whole table, so an answer remembered from an
// earlier step would show up as a wrong message in the next.
TEST(Vorbedingungen, MeldungJeZustandVonSteam) {
  Steamwelt welt;
  gc::Spielsteuerung steuerung(spielfakten::STEAM_APPID, SPIEL_EXE);
  // One stage of the setup: what is added to the world and what the check has to answer
  // afterwards.
  struct Schritt {
    std::function<void()> vorbereiten;
    bool ok;
    std::string meldung;
  };
  // The order matters, as a step builds on what the earlier ones left behind. The first missing
  // thing decides the message: Steam, then the protocol, then the manifest, then the folder. A
  // Steam that is not running changes the message but leaves ok true, because it can be started
  // along with the game.
  const Schritt schritte[] = {
      {[] {}, false,
       "Steam wurde auf diesem Rechner nicht gefunden. Installiere Steam oder starte Quarn Zezez von Hand."},
      {[&] { welt.steam_installieren(); }, false,
       "Das steam://-Protokoll ist nicht registriert. Starte Steam einmal von Hand - danach trägt es sich selbst ein."},
      {[&] { welt.protokoll_registrieren(); }, false,
       "Quarn Zezez (AppID 5172038) ist in keiner Steam-Bibliothek installiert. Installiere es in Steam und versuche "
       "es erneut."},
      {[&] { welt.spiel_in_bibliothek(); }, false,
       "Der Spielordner " + welt.spielordner().string() + " fehlt. Lass Steam die Dateien überprüfen."},
      {[&] { fs::create_directories(welt.spielordner()); }, true,
       "Steam läuft noch nicht und wird mitgestartet. Das kann eine Weile dauern."},
      {[&] { welt.wert("HKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess", "pid", 4711); }, true,
       "Alles bereit."},
  };
  for (const auto& s : schritte) {
    s.vorbereiten();
    const auto [ok, meldung] = steuerung.vorbedingungen_pruefen();
    EXPECT_EQ(ok, s.ok) << meldung;
    EXPECT_EQ(meldung, s.meldung);
  }
  // The Steam client's own flag: 0 means it is not running.
  welt.wert("HKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess", "pid", 0);
  // Asks the free function directly, after the same value with pid 4711 had led to "Alles
  // bereit.".
  EXPECT_FALSE(gc::steam_laeuft());
}

// A damaged registry stand-in is named where Steam is missing, and Steam's Linux folder is
// still looked at.
TEST(Vorbedingungen, BeschaedigterRegistryErsatzWirdGenannt) {
  // Steam only where the registry says: beside the drive's usual places.
  Steamwelt welt;
  // An empty folder is enough here; nothing is placed inside it before steam_pfad() has to accept
  // it.
  fs::create_directories(welt.laufwerke / "e" / "Steam");
  welt.wert("HKEY_CURRENT_USER\\Software\\Valve\\Steam", "SteamPath", "e:/steam");
  // Shows that the intact registry leads to Steam. Without this, the miss further down could have
  // a cause other than the damage.
  ASSERT_TRUE(gc::steam_pfad());
  const std::string ganz = test::lesen(std::getenv("QUARN_REGISTRY"));
  // Half of the text lacks its closing braces, so it cannot be parsed as JSON, while the file
  // still exists and can be opened.
  test::schreiben(std::getenv("QUARN_REGISTRY"), ganz.substr(0, ganz.size() / 2));
  ::unsetenv("XDG_DATA_HOME");
  gc::Spielsteuerung steuerung(spielfakten::STEAM_APPID, SPIEL_EXE);
  // The message has two parts, the usual one for a missing Steam and a second with the path of the
  // damaged file, so the user can tell a broken file from a missing installation.
  EXPECT_EQ(steuerung.vorbedingungen_pruefen().second,
            "Steam wurde auf diesem Rechner nicht gefunden. Installiere Steam oder starte Quarn Zezez von Hand. " +
                std::string(std::getenv("QUARN_REGISTRY")) + " ist beschaedigt (kein lesbares JSON) und blieb ungelesen.");
  // With XDG_DATA_HOME unset, the data folder falls back to .local/share below HOME. The registry
  // file is still damaged at this point, so the folder has to be found without it.
  const fs::path linux_steam = fs::path(std::getenv("HOME")) / ".local" / "share" / "Steam";
  fs::create_directories(linux_steam);
  EXPECT_EQ(gc::steam_pfad(), fs::canonical(linux_steam));
}

// Follows the path from the Steam folder over the library list to the manifest and on to the
// executable, with the game folder missing at first.
TEST(Steam, BibliothekenUndManifest) {
  Steamwelt welt;
  welt.steam_installieren();
  welt.spiel_in_bibliothek();
  ASSERT_TRUE(gc::steam_pfad());
  // Compared in canonical form, so links and the spelling of the registry value do not matter.
  EXPECT_EQ(*gc::steam_pfad(), fs::canonical(welt.steam()));
  // The libraries come back in file order and in their Windows spelling, not yet turned into
  // folders below the test's drives.
  EXPECT_EQ(gc::steam_bibliotheken(), (std::vector<std::string>{"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}));

  auto m = gc::spiel_manifest();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "Quarn Zezez");
  EXPECT_EQ(m->buildid, "19876543");
  EXPECT_EQ(m->StateFlags, "4");
  // Unlike the library list, this is a real path below the test's drives. It is filled in although
  // the folder does not exist yet.
  EXPECT_EQ(m->ordner, welt.spielordner());
  EXPECT_EQ(m->exe, std::nullopt);  // the folder is missing

  // Three files to choose from: an .exe of 1 byte, one of 1000 bytes with its extension in
  // capitals, and a .dll of 5000 bytes. The 1000-byte file has to win, so neither the greatest
  // size alone nor a case-sensitive look at the extension would do.
  test::schreiben(welt.spielordner() / "klein.exe", "x");
  test::schreiben(welt.spielordner() / "quarnRovaz.EXE", std::string(1000, 'x'));
  test::schreiben(welt.spielordner() / "gross.dll", std::string(5000, 'x'));
  m = gc::spiel_manifest();
  ASSERT_TRUE(m && m->exe);
  EXPECT_EQ(m->exe->filename(), "quarnRovaz.EXE");
  // An app id without a manifest gives an empty result, not the manifest of another game.
  EXPECT_FALSE(gc::spiel_manifest("123"));

  // Without a path entry the Steam folder alone.
  test::schreiben(welt.steam() / "steamapps" / "libraryfolders.vdf", "\"libraryfolders\" { }");
  EXPECT_EQ(gc::steam_bibliotheken(), std::vector<std::string>{fs::canonical(welt.steam()).string()});
  // Keys are compared without regard to case and the first match counts: NAME comes before name,
  // so the answer is a and not b.
  EXPECT_EQ(gc::manifest_wert("\"NAME\" \"a\" \"name\" \"b\"", "name"), "a");
}

// A restarted game is a new process, and the time it has been running since must not be carried
// over from the old one.
TEST(Spielsteuerung, LaeuftUndNeueProzessnummerSetztSeitNeu) {
  gc::Spielsteuerung steuerung(spielfakten::STEAM_APPID, SPIEL_EXE);
  EXPECT_FALSE(steuerung.laeuft());
  Spielprozess erstes;
  // Polls because a freshly started process may take a moment to show up under the game's name.
  ASSERT_TRUE(warte_bis([&] { return steuerung.laeuft(); }));
  // With false no window is reported, so fenster stays empty here; the test with a window passes
  // true.
  const auto z1 = steuerung.zustand(false);
  EXPECT_EQ(z1.pid, erstes.pid());
  EXPECT_EQ(z1.exe, erstes.pfad.string());
  ASSERT_TRUE(z1.seit && z1.seit_iso && z1.laufzeit_s);
  EXPECT_EQ(z1.fenster, std::nullopt);
  EXPECT_FALSE(z1.im_vordergrund);

  erstes.beenden();
  // Keeps the two starting times apart, since the comparison below asks for a strictly later one.
  std::this_thread::sleep_for(5ms);
  Spielprozess zweites;
  // Waits for the new number and not just for laeuft(), which would not tell the second process
  // from the first.
  ASSERT_TRUE(warte_bis([&] { return steuerung.zustand(false).pid == zweites.pid(); }));
  const auto z2 = steuerung.zustand(false);
  ASSERT_TRUE(z2.seit);
  EXPECT_GT(*z2.seit, *z1.seit);
  zweites.beenden();
  // There is no wait before this look, so it relies on the process being gone once beenden()
  // returns.
  EXPECT_FALSE(steuerung.zustand(false).laeuft);
  EXPECT_EQ(steuerung.zustand(false).pid, std::nullopt);
}

// Collects what the watch reports. The callbacks run outside the test's own flow, so they fill the
// lists under m and wake the waiting test through cv.
struct Meldungen {
  std::mutex m;
  std::condition_variable cv;
  std::vector<gc::Spielzustand> starts, enden;
  // The list must be one of this object's own, as m guards no other. Reports that came in before
  // the call count too; after 20 seconds without enough of them the answer is false.
  bool warte(const std::vector<gc::Spielzustand>& liste, std::size_t n) {
    std::unique_lock l(m);
    return cv.wait_for(l, 20s, [&] { return liste.size() >= n; });
  }
};

// Runs one watch through three fake games: one that starts and ends, one still running when the
// watch is stopped, and one after the callbacks were removed.
TEST(Spielwache, StartUndEndeMitGewesenUndStoppOhneEndmeldung) {
  gc::Spielsteuerung steuerung(spielfakten::STEAM_APPID, SPIEL_EXE);
  Meldungen meldungen;
  // Registering hands back a function that removes the callback again; both are called near the
  // end of the test.
  auto weg_start = steuerung.beim_start([&](const gc::Spielzustand& z) {
    std::lock_guard l(meldungen.m);
    meldungen.starts.push_back(z);
    meldungen.cv.notify_all();
  });
  auto weg_ende = steuerung.beim_ende([&](const gc::Spielzustand& z) {
    std::lock_guard l(meldungen.m);
    meldungen.enden.push_back(z);
    meldungen.cv.notify_all();
  });
  // A failing receiver neither silences the others nor stops the watch.
  steuerung.beim_start([](const gc::Spielzustand&) { throw std::runtime_error("kaputt"); });

  auto spiel = std::make_unique<Spielprozess>();
  const long pid = spiel->pid();
  // The game is already up before the watch begins, so its start has to be reported for a running
  // game as well, not just for one that appears later.
  ASSERT_TRUE(warte_bis([&] { return steuerung.laeuft(); }));
  steuerung.beobachtung_starten();
  steuerung.beobachtung_starten();  // already running: nothing happens
  ASSERT_TRUE(meldungen.warte(meldungen.starts, 1));
  EXPECT_EQ(meldungen.starts[0].pid, pid);
  EXPECT_TRUE(meldungen.starts[0].laeuft);
  // A copy for the comparison after the end, when the live state no longer carries it.
  const auto seit = meldungen.starts[0].seit;

  // Ends the process but keeps the object, whose pfad is still needed below.
  spiel->beenden();
  ASSERT_TRUE(meldungen.warte(meldungen.enden, 1));
  const auto& ende = meldungen.enden[0];
  EXPECT_FALSE(ende.laeuft);
  // The end state itself says that nothing runs; gewesen carries the last state before it, so a
  // receiver still learns which process ended and since when it had run.
  ASSERT_TRUE(ende.gewesen);
  EXPECT_EQ(ende.gewesen->pid, pid);
  EXPECT_EQ(ende.gewesen->exe, spiel->pfad.string());
  EXPECT_EQ(ende.gewesen->seit, seit);

  // Stopping while the watch waits on the game ends it without an end report.
  Spielprozess zweites;
  // A second start report shows that the watch went back to looking for a game after the first one
  // ended.
  ASSERT_TRUE(meldungen.warte(meldungen.starts, 2));
  EXPECT_EQ(meldungen.starts[1].pid, zweites.pid());
  steuerung.beobachtung_stoppen(5.0);
  EXPECT_FALSE(steuerung.beobachtung_laeuft());
  // Looks for the thread by its name, so a stop that merely set a flag and left the thread running
  // would fail here.
  EXPECT_FALSE(faeden::lebt("quarn-gamewatch"));
  zweites.beenden();
  // Gives a stray end report time to arrive before the counts are taken.
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard l(meldungen.m);
    // Still one end, that of the first game, against two starts: the second game ended after the
    // stop and left no report.
    EXPECT_EQ(meldungen.enden.size(), 1u);
    EXPECT_EQ(meldungen.starts.size(), 2u);
  }

  // Removed callbacks are not called again; removing twice is harmless.
  weg_start();
  weg_start();
  weg_ende();
  Spielprozess drittes;
  // A stopped watch can be started again. The receiver that throws is still registered and gets
  // this start too.
  steuerung.beobachtung_starten();
  ASSERT_TRUE(warte_bis([&] { return steuerung.zustand(false).pid == drittes.pid(); }));
  // Time for the watch to notice the third game, so that an unchanged count means something.
  std::this_thread::sleep_for(100ms);
  steuerung.beobachtung_stoppen();
  std::lock_guard l(meldungen.m);
  EXPECT_EQ(meldungen.starts.size(), 2u);
}

// What was handed to the opener, one JSON value per line. A log that does not exist yet gives an
// empty list, which is how a test sees that nothing was opened.
std::vector<nlohmann::json> geoeffnet() {
  std::vector<nlohmann::json> zeilen;
  std::ifstream ein(std::getenv("QUARN_OEFFNER_PROTOKOLL"));
  std::string zeile;
  while (std::getline(ein, zeile)) zeilen.push_back(nlohmann::json::parse(zeile));
  return zeilen;
}

// Receives the result of starten_und_warten(), which comes through a callback while the test
// waits.
struct Antwort {
  std::mutex m;
  std::condition_variable cv;
  std::optional<std::pair<bool, std::string>> wert;
  // Taken inside the callback, so the time the test needs to wake up is not counted.
  std::chrono::steady_clock::time_point zeit{};
  // The function holds a pointer to this object, which therefore has to stay alive until the
  // answer has come.
  gc::Spielsteuerung::Startrueckruf rueckruf() {
    return [this](bool ok, const std::string& meldung) {
      std::lock_guard l(m);
      wert = {ok, meldung};
      zeit = std::chrono::steady_clock::now();
      cv.notify_all();
    };
  }
  // Returns a copy, empty if no answer came within 30 seconds, so a hanging start fails the test's
  // ASSERT and does not block the run.
  std::optional<std::pair<bool, std::string>> abwarten() {
    std::unique_lock l(m);
    cv.wait_for(l, 30s, [&] { return wert.has_value(); });
    return wert;
  }
};

// No fake game is started here, so the handover to Steam succeeds and the wait for the game has to
// run out.
TEST(Starten, UebergibtDieSteamAdresseUndMeldetDasAusbleiben) {
  Steamwelt welt;
  welt.steam_installieren();
  welt.protokoll_registrieren();
  welt.spiel_in_bibliothek();
  fs::create_directories(welt.spielordner());
  gc::Spielsteuerung steuerung(spielfakten::STEAM_APPID, SPIEL_EXE);
  const auto [ok, meldung] = steuerung.starten();
  EXPECT_TRUE(ok);
  // Two messages joined: the handover with its address, then what the preconditions had to say
  // about Steam not running.
  EXPECT_EQ(meldung, "Startbefehl an Steam übergeben (steam://rungameid/5172038). Steam läuft noch nicht und wird "
                     "mitgestartet. Das kann eine Weile dauern.");
  // Read without a wait, so the entry has to be in the log by the time starten() returns.
  ASSERT_EQ(geoeffnet().size(), 1u);
  EXPECT_EQ(geoeffnet()[0]["argumente"], nlohmann::json({"xdg-open", "steam://rungameid/5172038"}));

  Antwort antwort;
  // Waits up to 1200 ms for the game and asks for 100 ms of steady showing. The message tells the
  // limit in whole seconds, so 1200 ms becomes 1.
  auto vorgang = steuerung.starten_und_warten(antwort.rueckruf(), 1200, 100);
  const auto a = antwort.abwarten();
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->first);
  EXPECT_EQ(a->second, "Quarn Zezez ist nicht innerhalb von 1 Sekunden erschienen. Wenn Steam gerade erst startet, "
                       "versuche es gleich noch einmal.");
  // The answer can arrive while the run is still finishing; joining it first makes the look at
  // startet reliable.
  EXPECT_TRUE(vorgang.beitreten(10s));
  EXPECT_FALSE(steuerung.zustand(false).startet);

  // Failing preconditions answer at once and open nothing.
  fs::remove_all(welt.spielordner());
  Antwort abgelehnt;
  steuerung.starten_und_warten(abgelehnt.rueckruf(), 5000, 100);
  const auto b = abgelehnt.abwarten();
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->first);
  EXPECT_TRUE(b->second.starts_with("Der Spielordner ")) << b->second;
  // One entry from starten() and one from the first wait. The refused start added none.
  EXPECT_EQ(geoeffnet().size(), 2u);
}

// Here the watch runs before the game appears, and the fake game has a real window on a display of
// its own.
TEST(Starten, LaufendesSpielMitFensterWirdStabilGesehen) {
  // Declared first so that the display exists before the window and is taken down after it.
  test::EigeneAnzeige anzeige;
  const fs::path bild = test::neuer_ordner("bild") / "schwarz.png";
  // cv::Mat takes rows before columns: 480 by 640 here is the window's 640 wide and 480 high.
  qv::bildcodec::schreiben(bild.string(), cv::Mat(480, 640, CV_8UC3, cv::Scalar(30, 30, 30)));
  // The fake window's helper, run under the game's executable name.
  const fs::path programm = test::neuer_ordner("spielfenster") / SPIEL_EXE;
  fs::copy_file(test::programm("fake_spielfenster"), programm);

  gc::Spielsteuerung steuerung(spielfakten::STEAM_APPID, SPIEL_EXE);
  Meldungen meldungen;
  steuerung.beim_start([&](const gc::Spielzustand& z) {
    std::lock_guard l(meldungen.m);
    meldungen.starts.push_back(z);
    meldungen.cv.notify_all();
  });
  steuerung.beim_ende([&](const gc::Spielzustand& z) {
    std::lock_guard l(meldungen.m);
    meldungen.enden.push_back(z);
    meldungen.cv.notify_all();
  });
  steuerung.beobachtung_starten();
  auto fenster = std::make_unique<test::FakeSpielfenster>(
      test::Spielfensteroptionen{.bild = bild, .breite = 640, .hoehe = 480, .x = 50, .y = 40, .fokus = true,
                                 .programm = programm});
  const long pid = fenster->pid();

  ASSERT_TRUE(meldungen.warte(meldungen.starts, 1));
  EXPECT_EQ(meldungen.starts[0].pid, pid);

  // No Steam is set up in this test, so the preconditions would refuse. The yes shows that a
  // running game is noticed before they count.
  const auto [ok, meldung] = steuerung.starten();
  EXPECT_TRUE(ok);
  EXPECT_EQ(meldung, "Quarn Zezez läuft bereits.");
  Antwort antwort;
  steuerung.starten_und_warten(antwort.rueckruf(), 20000, 300);
  const auto a = antwort.abwarten();
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->first);
  EXPECT_EQ(a->second, "Quarn Zezez läuft.");
  // Neither of the two calls sent an address to the opener, as the game was already there.
  EXPECT_TRUE(geoeffnet().empty());

  // With true the window is looked up as well, which fills fenster and im_vordergrund.
  const auto z = steuerung.zustand(true);
  ASSERT_TRUE(z.fenster);
  EXPECT_EQ(z.fenster->width, 640);
  EXPECT_EQ(z.fenster->title, "Quarn Zezez");
  EXPECT_TRUE(z.im_vordergrund);
  EXPECT_FALSE(z.vollbild_verdacht);
  // The window covers part of the screen, so it does not count as borderless full screen, the grab
  // works and there is no hint to give.
  const auto befund = gc::vollbild_pruefen(z.fenster);
  EXPECT_FALSE(befund.randlos_bildschirmfuellend);
  EXPECT_EQ(befund.aufnahme_moeglich, true);
  EXPECT_EQ(befund.hinweis, std::nullopt);

  fenster.reset();
  ASSERT_TRUE(meldungen.warte(meldungen.enden, 1));
  ASSERT_TRUE(meldungen.enden[0].gewesen);
  EXPECT_EQ(meldungen.enden[0].gewesen->pid, pid);
  EXPECT_EQ(meldungen.enden[0].fenster, std::nullopt);
  // The callbacks refer to meldungen, which is destroyed before steuerung, so the watch has to be
  // stopped by then.
  steuerung.beobachtung_stoppen();
}

// The window shows for about 800 ms, is gone for 1500 ms and comes back. Had the first showing
// still counted, 800 + 1500 = 2300 ms would already exceed the 2000 ms asked for and the answer
// would come right after the return.
TEST(Starten, FensterDasVerschwindetBeginntDieStabileZeitNeu) {
  test::EigeneAnzeige anzeige;
  const fs::path bild = test::neuer_ordner("bild") / "grau.png";
  qv::bildcodec::schreiben(bild.string(), cv::Mat(480, 640, CV_8UC3, cv::Scalar(60, 60, 60)));
  const fs::path programm = test::programmkopie(test::programm("fake_spielfenster"), SPIEL_EXE);
  const test::Spielfensteroptionen optionen{.bild = bild, .breite = 640, .hoehe = 480, .programm = programm};
  gc::Spielsteuerung steuerung(spielfakten::STEAM_APPID, SPIEL_EXE);

  auto fenster = std::make_unique<test::FakeSpielfenster>(optionen);
  Antwort antwort;
  constexpr auto STABIL = 2000ms;
  // The limit of 60 seconds leaves room for both showings, so running out of time cannot be
  // mistaken for the restart of the count.
  steuerung.starten_und_warten(antwort.rueckruf(), 60000, STABIL.count());
  std::this_thread::sleep_for(800ms);
  fenster.reset();
  // Long enough for several looks to miss the window.
  std::this_thread::sleep_for(1500ms);
  fenster = std::make_unique<test::FakeSpielfenster>(optionen);
  // The reference point for the measurement, taken once the second window object is built.
  const auto wieder_da = std::chrono::steady_clock::now();
  const auto a = antwort.abwarten();
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->first) << a->second;
  // Counted from the second showing (less one look's pause), not from the first.
  EXPECT_GE(antwort.zeit - wieder_da, STABIL - 500ms);
}

TEST(Vollbild, RandlosUndBildschirmgrossAuchAufDemZweitenSchirm) {
  test::EigeneAnzeige anzeige(1280, 720);
  const fs::path bild = test::neuer_ordner("bild") / "schwarz.png";
  qv::bildcodec::schreiben(bild.string(), cv::Mat(720, 1280, CV_8UC3, cv::Scalar(30, 30, 30)));
  test::FakeSpielfenster fenster({.bild = bild, .breite = 1280, .hoehe = 720});
  auto w = capture::find_game_window();
  ASSERT_TRUE(w);
  EXPECT_TRUE(gc::randloses_vollbild(w));
  // Screen-sized on a monitor to the right of the primary one: still counts.
  w->left += 1280;
  // Read as left, top, width and height: 1281 by 719 is one pixel off the screen's 1280 by 720
  // both ways and still counts, while the width of 1200 below is 80 short and does not.
  w->window_rect = std::array{1280, 0, 1281, 719};
  EXPECT_TRUE(gc::randloses_vollbild(w));
  w->window_rect = std::array{0, 0, 1200, 720};
  EXPECT_FALSE(gc::randloses_vollbild(w));
  // No window is a plain no and not an error.
  EXPECT_FALSE(gc::randloses_vollbild(std::nullopt));
  // The grab succeeds: no hint.
  EXPECT_EQ(gc::vollbild_pruefen(capture::find_game_window()).hinweis, std::nullopt);
}

TEST(Autostart, LesenEinUndAus) {
  // The second operand is a path, which lets the char pointer from getenv convert and be joined
  // with it.
  const fs::path datei = std::getenv("XDG_CONFIG_HOME") / fs::path("autostart") / "QuarnVidezar.desktop";
  // The space is there on purpose: the command in the entry has to put the program in quotes.
  const fs::path programm = "/opt/Quarn Videzar/QuarnVidezar";
  // The return value tells whether the entry is now on, not whether the call worked, so switching
  // off gives false here and again at the end.
  EXPECT_FALSE(gc::autostart_setzen(false));  // nothing there: no error
  EXPECT_FALSE(gc::autostart_lesen().eingetragen);

  // An entry the user switched off in the session settings.
  test::schreiben(datei, "[Desktop Entry]\nType=Application\nExec=\"/alt/QuarnVidezar\" --autostart\nHidden=true\n");
  // Being entered and being active are separate: Hidden=true leaves the entry and its command
  // readable but makes freigegeben false, and with it wirklich_aktiv.
  auto z = gc::autostart_lesen();
  EXPECT_TRUE(z.eingetragen);
  EXPECT_EQ(z.befehl, "\"/alt/QuarnVidezar\" --autostart");
  EXPECT_EQ(z.freigegeben, false);
  EXPECT_FALSE(z.wirklich_aktiv);

  // Switching on removes the mark.
  EXPECT_TRUE(gc::autostart_setzen(true, programm));
  z = gc::autostart_lesen();
  EXPECT_EQ(z.befehl, "\"/opt/Quarn Videzar/QuarnVidezar\" --autostart");
  EXPECT_EQ(z.befehl, gc::autostart_befehl(programm));
  // No mark at all is empty rather than true, and an entry without one counts as active.
  EXPECT_EQ(z.freigegeben, std::nullopt);
  EXPECT_TRUE(z.wirklich_aktiv);
  // The menu's own entry; only its Exec line names this program for the login.
  std::string menue(platform::desktop_eintrag());
  const std::string exec = "Exec=QuarnVidezar\n";
  // Stops the test if the line is missing, as replace() would throw for a position that was not
  // found.
  ASSERT_NE(menue.find(exec), std::string::npos);
  menue.replace(menue.find(exec), exec.size(), "Exec=\"/opt/Quarn Videzar/QuarnVidezar\" --autostart\n");
  // Compares the whole file, so a line left over from the old entry would show.
  EXPECT_EQ(test::lesen(datei), menue);

  // Switching off deletes the file; it does not leave an entry marked as hidden.
  EXPECT_FALSE(gc::autostart_setzen(false));
  EXPECT_FALSE(fs::exists(datei));
}

TEST(Einzelinstanz, ImSelbenProzessBleibtEsWahr) {
  const fs::path ordner = test::neuer_ordner("instanz");
  // Owner-only rights, because a folder that others may write is passed over, as the second half
  // shows.
  fs::permissions(ordner, fs::perms::owner_all);
  EXPECT_TRUE(gc::einzelinstanz_sichern("probe", ordner));
  // Asking again while this process already holds the lock must not make it look like a second
  // instance.
  EXPECT_TRUE(gc::einzelinstanz_sichern("probe", ordner));
  EXPECT_TRUE(fs::exists(gc::einzelinstanz_datei("probe", ordner)));
  // The lock belongs to the whole process, so it is let go before another folder is tried under
  // the same name.
  gc::einzelinstanz_freigeben();
  EXPECT_EQ(gc::einzelinstanz_datei(gc::MUTEX_NAME, ordner).filename(), "Fhhex_NkhnpHbyfrzc_48h0f8o8.lock");

  // A folder others may write is never used for the lock; the start goes on.
  const fs::path offen = test::neuer_ordner("offen");
  fs::permissions(offen, fs::perms::all);
  EXPECT_TRUE(gc::einzelinstanz_sichern("probe", offen));
  // True was answered without a lock file: a start must not fail because of an unsuitable folder.
  EXPECT_FALSE(fs::exists(gc::einzelinstanz_datei("probe", offen)));
  gc::einzelinstanz_freigeben();
}

// Every file below the test's root with its size and change time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> bestand() {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> aus;
  // Folders are listed too, with size 0; a file that was created and removed again can still show
  // in its folder's change time.
  for (const auto& e : fs::recursive_directory_iterator(test::wurzel()))
    aus[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
  return aus;
}

// The lock check of game_control judges by a second process, so a lock that answers
// yes without holding the file, or that is never let go, fails its lines.
TEST(Selbstpruefung, EinzelinstanzFehltBeiEinerSperreDieNichtsHaelt) {
  // The second process needs the flock tool; without it the check has nothing to judge by.
  if (!fs::exists("/usr/bin/flock") && !fs::exists("/bin/flock")) GTEST_SKIP() << "kein flock";
  const fs::path ordner = test::neuer_ordner("sperre");
  const fs::path datei = gc::einzelinstanz_datei("probe", ordner);
  // -1 means that no lock file is open. The third case keeps its descriptor here so that the loop
  // can close it.
  int halter = -1;
  // Opens the file once and then locks the same descriptor again, which flock grants to its
  // holder, so a repeat in the same process succeeds. LOCK_NB avoids blocking, and O_CLOEXEC keeps
  // a started program from inheriting the descriptor and sharing the lock.
  const auto festhalten = [&] {
    if (halter < 0) halter = ::open(datei.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return halter >= 0 && ::flock(halter, LOCK_EX | LOCK_NB) == 0;
  };
  // fehl lists the check lines that have to fail for this lock; an empty list means that the check
  // passes in full.
  struct Fall {
    const char* name;
    gc::Sperre sperre;
    std::vector<std::string> fehl;
  };
  const Fall faelle[] = {
      {"die echte Sperre",
       {[&] { return gc::einzelinstanz_sichern("probe", ordner); }, [] { gc::einzelinstanz_freigeben(); }},
       {}},
      {"ja ohne Sperre",
       {[] { return true; }, [] {}},
       {"Sperre genommen", "im selben Prozess erneut", "nach dem Freigeben erneut"}},
      {"nie freigegeben", {festhalten, [] {}}, {"nach dem Freigeben erneut"}},
  };
  for (const auto& f : faelle) {
    pruefrahmen::Pruefung p;
    // The check prints its lines to standard output, where the names of the failed ones are
    // searched for below.
    testing::internal::CaptureStdout();
    gc::einzelinstanz_pruefen(p, datei, f.sperre);
    const std::string aus = testing::internal::GetCapturedStdout();
    // Closing the descriptor releases the lock, and the reset makes festhalten open the file anew,
    // so a later case would not start with a held lock.
    if (halter >= 0) ::close(halter);
    halter = -1;
    // A skipped line would hide a failure that is expected here, so none may be skipped.
    EXPECT_EQ(p.uebersprungen(), 0) << f.name << "\n" << aus;
    EXPECT_EQ(p.fehlgeschlagen(), static_cast<int>(f.fehl.size())) << f.name << "\n" << aus;
    for (const auto& was : f.fehl) EXPECT_NE(aus.find("FEHL  " + was + ":"), std::string::npos) << f.name << "\n" << aus;
  }
}

// Runs the program's own self-check as a separate process in a prepared world and compares the
// files before and after it.
TEST(Selbstpruefung, SiebenTeileUndNichtsAusserhalbDesTemporaerenOrdners) {
  Steamwelt welt;
  welt.steam_installieren();
  welt.protokoll_registrieren();
  welt.spiel_in_bibliothek();
  fs::create_directories(welt.spielordner());
  test::spielstand_ablegen(test::SynthSpielstand().lauf(test::SynthLauf::mit(10, 2, 12).item(1, "obj_iceSpear")));
  // Made before the snapshot, since a folder that first appeared during the run would count as a
  // change.
  fs::create_directories(fs::path(std::getenv("LOCALAPPDATA")) / "QuarnVidezar");
  // Has to come after the whole setup and right before the run, so a difference can be put down to
  // the run.
  const auto vorher = bestand();

  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "game_control"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  // The search goes on from the last heading found, so the seven parts must appear in this order
  // and not merely somewhere in the output.
  std::size_t pos = 0;
  for (const char* teil : {"(1) Steam", "(2) Spielordner", "(3) Laufendes Spiel", "(4) Spielstand",
                           "(5) Autostart", "(6) Einzelinstanz", "(7) Beobachtung"}) {
    const auto gefunden = lauf.ausgabe.find(teil, pos);
    ASSERT_NE(gefunden, std::string::npos) << teil << "\n" << lauf.ausgabe;
    pos = gefunden;
  }
  for (const char* zeile : {"Vorbedingungen: ok – Steam läuft noch nicht", "name:       Quarn Zezez",
                            "Lesekette: 50/50 gelesen", "realistisch:", "Stress:", "Wert aus Ausrufezeichen: abgelehnt",
                            "OK    im selben Prozess erneut: ja", "keine quarn-Fäden mehr am Leben: keine",
                            "Ergebnis: 10 bestanden, 0 fehlgeschlagen"})
    EXPECT_NE(lauf.ausgabe.find(zeile), std::string::npos) << zeile << "\n" << lauf.ausgabe;
  // The search is case-sensitive, so the "0 fehlgeschlagen" of the result line does not match.
  EXPECT_EQ(lauf.ausgabe.find("FEHL"), std::string::npos) << lauf.ausgabe;
  EXPECT_EQ(bestand(), vorher);
}

}  // namespace
}  // namespace qv
