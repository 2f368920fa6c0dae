#pragma once
// What the settings view finds rather than sets: counts of the data folder, the
// compendium's language gap, where the game and its save file are, the login
// autostart entry, the run archive, the report, the settings file and the log
// folder. Gathered on a worker as one record; every detail is read on its own,
// and a detail that fails leaves its fallback and its reason in `fehler`.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/json_io.hpp"
#include "game/game_control.hpp"
#include "game/history_archive.hpp"

namespace qv::app_config {
class Konfiguration;
}

namespace qv::view_einstellungen {

namespace fs = std::filesystem;
using Json = json_io::Json;

struct Sprachluecke {
  long long gesamt = 0;
  long long nur = 0;   // entries with English text only
  long long duos = 0;  // of those, entries of the duos mode
};

struct Einstellungsfakten {
  std::map<std::string, std::string> fehler;  // detail -> "Type: message"
  std::optional<long long> items;
  std::optional<long long> builds;
  long long sprites = 0;
  std::optional<Sprachluecke> sprachluecke;
  std::optional<fs::path> spielordner;
  std::optional<std::string> spielordner_quelle;  // hand, steam, prozess
  std::optional<std::string> spiel_buildid;
  std::optional<fs::path> spielstand;
  Json spielstand_zeit = nullptr;
  std::uintmax_t spielstand_groesse = 0;
  game_control::Autostartzustand autostart;
  long long verlauf_anzahl = 0;
  Json verlauf_gesichert = nullptr;
  std::optional<fs::path> bericht;
  Json bericht_zeit = nullptr;
  std::uintmax_t bericht_groesse = 0;
  Json konfig_zeit = nullptr;
  std::uintmax_t konfig_groesse = 0;
  long long protokoll_dateien = 0;
};

// Where the gathering looks; the defaults are the program's own places and services.
struct Faktenquellen {
  std::function<fs::path()> daten_dir;
  std::function<fs::path()> berichte_dir;
  std::function<fs::path()> konfigpfad;
  std::function<fs::path()> protokollordner;
  std::function<std::optional<game_control::Spielmanifest>(const std::string& appid)> manifest;
  std::function<std::optional<fs::path>()> spielpfad_finden;  // the game control's own search
  std::function<std::optional<fs::path>()> spielstand_pfad;
  std::function<game_control::Autostartzustand()> autostart_lesen;
  // The run archive as this process holds it: a gathering on every visit must not read the file.
  std::function<history_archive::Stand()> archiv;
  // The game control is shared: a gathering may outlive the view that started it.
  static Faktenquellen standard(std::shared_ptr<game_control::Spielsteuerung> spiel);
};

// The compendium's gap from codex.json's statistik header; nothing when unreadable or 0.
std::optional<Sprachluecke> sprachluecke_lesen(const fs::path& daten_dir);

// The whole record. bekannte_luecke: a gap read earlier (the file is then not
// read again). Throws only outside the guarded details.
Einstellungsfakten fakten_sammeln(const app_config::Konfiguration& konfig, const Faktenquellen& quellen,
                                  const std::optional<Sprachluecke>& bekannte_luecke);

// "160 Gegenstände · 7 Builds · 362 Bilder" in the active language.
std::string bilanz_text(const Einstellungsfakten& f);

// The exception being handled in the user's words (helfer::ausnahme_meldung).
std::string fehlertext();

}  // namespace qv::view_einstellungen
