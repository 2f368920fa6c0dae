#pragma once
// The game as a process: Steam's installation (folder, whether it runs, whether
// steam:// addresses have a handler, library folders, the game's application
// manifest), the process search, waiting for the game's end, the borderless
// full-screen hint, and Spielsteuerung, which starts the game through Steam,
// tells whether it runs and reports its start and end. Every callback of this
// file arrives on a worker thread; receivers hand it to their UI thread.
// Part of the module game_control (include game/game_control.hpp).
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"
#include "foundation/spielfakten.hpp"
#include "platform/prozesse.hpp"
#include "recognition/capture.hpp"

namespace qv::app_config {
class Konfiguration;
}

namespace qv::game_control {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr const char* EXE_NAME = "quarnRovaz.exe";

struct Spielmanifest {
  std::string appid;
  std::optional<std::string> name;
  fs::path bibliothek;
  fs::path ordner;  // <library>/steamapps/common/<installdir>
  std::optional<fs::path> exe;  // the largest .exe directly in ordner
  std::optional<std::string> buildid;
  std::optional<std::string> StateFlags;
  fs::path manifest;
};
void to_json(Json& j, const Spielmanifest& m);

struct Vollbildbefund {
  bool randlos_bildschirmfuellend = false;
  std::optional<bool> aufnahme_moeglich;  // nothing: not tried
  std::optional<std::string> hinweis;
};
void to_json(Json& j, const Vollbildbefund& b);

using Zeitpunkt = std::chrono::system_clock::time_point;

// pid, exe and since-time of a game process that ended.
struct Gewesen {
  std::optional<long> pid;
  std::optional<std::string> exe;
  std::optional<Zeitpunkt> seit;
};

struct Spielzustand {
  bool laeuft = false;
  std::optional<long> pid;
  std::optional<std::string> exe;
  std::optional<capture::GameWindow> fenster;
  bool im_vordergrund = false;
  std::optional<Zeitpunkt> seit;
  std::optional<std::string> seit_iso;
  std::optional<double> laufzeit_s;
  bool vollbild_verdacht = false;
  bool startet = false;
  std::optional<Gewesen> gewesen;  // only in the state given to the end callbacks
};
void to_json(Json& j, const Spielzustand& z);

// Steam's install folder, resolved; nothing when none is found.
std::optional<fs::path> steam_pfad();
bool steam_laeuft();
bool steam_protokoll_registriert();
// The library folders as libraryfolders.vdf names them (Windows paths stay as
// written); the Steam folder alone when the file is missing or names none.
std::vector<std::string> steam_bibliotheken(std::optional<fs::path> steam);
std::vector<std::string> steam_bibliotheken();
std::optional<Spielmanifest> spiel_manifest(const std::string& appid = spielfakten::STEAM_APPID);
// A manifest value: the quoted text after the quoted key (ignoring case), the first one.
std::optional<std::string> manifest_wert(std::string_view text, std::string_view schluessel);

// (process id, image path) of the processes with that executable name.
std::vector<std::pair<long, std::string>> prozesse_finden(const std::string& exe_name = EXE_NAME);
// The system error number when the process can't be opened.
std::expected<platform::Prozesshandle, int> wartehandle_oeffnen(long pid);
bool prozess_laeuft(long pid);

bool randloses_vollbild(const std::optional<capture::GameWindow>& fenster);
Vollbildbefund vollbild_pruefen(const std::optional<capture::GameWindow>& fenster);
// The first visible window whose title contains titel (ignoring case), restored and in front.
bool fenster_nach_vorn(const std::string& titel = spielfakten::NAME);

inline constexpr const char* VOLLBILD_HINWEIS =
    "Quarn Zezez läuft im exklusiven Vollbild. Das Videzar ist dort nicht sichtbar – stelle im Spiel auf "
    "\"Randloses Fenster\" um.";

// A running start-and-wait; the controller keeps the thread, so dropping this is fine.
class Startvorgang {
 public:
  Startvorgang() = default;
  bool laeuft() const;
  bool beitreten(std::chrono::milliseconds bis);
  struct Kern;
  explicit Startvorgang(std::shared_ptr<Kern> k) : kern_(std::move(k)) {}

 private:
  std::shared_ptr<Kern> kern_;
};

class Spielsteuerung {
 public:
  static constexpr double ABFRAGE_S = 1.5;
  static constexpr double FENSTER_ALTER_S = 2.0;

  using Zustandsrueckruf = std::function<void(const Spielzustand&)>;
  using Startrueckruf = std::function<void(bool ok, const std::string& meldung)>;

  explicit Spielsteuerung(std::string appid = spielfakten::STEAM_APPID, std::string exe_name = EXE_NAME,
                          app_config::Konfiguration* konfig = nullptr);
  ~Spielsteuerung();
  Spielsteuerung(const Spielsteuerung&) = delete;
  Spielsteuerung& operator=(const Spielsteuerung&) = delete;

  bool laeuft();
  std::optional<capture::GameWindow> fenster(bool frisch = false);
  Spielzustand zustand(bool mit_fenster = true);
  std::optional<fs::path> spielpfad_finden();
  std::pair<bool, std::string> vorbedingungen_pruefen();
  std::pair<bool, std::string> starten();
  Startvorgang starten_und_warten(Startrueckruf rueckruf = {}, std::optional<int> timeout_ms = {},
                                  std::optional<int> stabil_ms = {});
  // Each returns a function that removes the callback again (calling it twice is harmless).
  std::function<void()> beim_start(Zustandsrueckruf rueckruf);
  std::function<void()> beim_ende(Zustandsrueckruf rueckruf);
  void beobachtung_starten();
  void beobachtung_stoppen(double warten_s = 2.0);
  void stoppen(double warten_s = 2.0) { beobachtung_stoppen(warten_s); }
  // Whether the watch thread still runs.
  bool beobachtung_laeuft() const;

  struct Kern;

 private:
  std::shared_ptr<Kern> kern_;
};

}  // namespace qv::game_control
