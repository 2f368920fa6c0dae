#pragma once
// The game control's save watch: notices when the game writes its save file,
// waits until the file is quiet and complete, has the run archive take over every
// new run and reports each newly archived run to its listeners.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::app_config {
class Konfiguration;
}

namespace qv::game_control {

namespace fs = std::filesystem;
using Json = json_io::Json;


// The save file to watch: the first one the save-file search finds, else
// the game's local save below LOCALAPPDATA when it exists; nothing otherwise.
std::optional<fs::path> spielstand_pfad();

// Whether the bytes are a complete save: (ok, reason). Takes the local wrapper
// ([save1] string="<Base64>") and Steam's cloud copy (the Base64 alone).
std::pair<bool, std::string> spielstand_pruefen(std::string_view bytes);

// No read of the save file passed the content check.
class SpielstandUnlesbar : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The archive sync behind a pass failed or refused to write; the text is its reason.
class SicherungFehlgeschlagen : public std::runtime_error {
 public:
  explicit SicherungFehlgeschlagen(const history_archive::Sicherungsbilanz& bilanz)
      : std::runtime_error(bilanz.fehler.value_or("")), bilanz(bilanz) {}
  history_archive::Sicherungsbilanz bilanz;
};

// What stopped a pass or the watch: the console's German line with every detail, and the
// reason in the window's words.
struct Stoerung {
  std::string text;
  history_archive::Hindernis grund;
  // The store report tells it already and keeps it in view (a failed write of the archive).
  bool schon_gemeldet = false;
  // The watch sees no change from now on (its folder can't be watched); a pass still can run.
  bool ohne_beobachtung = false;
};

struct Gelesen {
  std::string bytes;
  int versuch = 0;  // the attempt that delivered them, from 1
};

// Reads the save file until a read passes the content check with size and change
// time unchanged around it; a complete read during a write is the fallback.
// At least one attempt; throws SpielstandUnlesbar when no read passed.
// The pauses between tries end early when halt is stopped (the read then fails).
Gelesen spielstand_lesen(const fs::path& pfad, int versuche = 5, int pause_ms = 200, std::stop_token halt = {});

// Counters since construction.
struct Zaehler {
  std::int64_t meldungen = 0;  // notifications that concerned the save file
  std::int64_t gelesen = 0;    // reads accepted by the read chain
  std::int64_t zerrissen = 0;  // extra attempts the read chain needed
  std::int64_t neu = 0;        // runs found new by passes
  std::int64_t fehler = 0;     // passes of the reader thread that failed
};

class SpielstandBeobachter {
 public:
  struct Optionen {
    std::optional<fs::path> pfad{};
    int entprellung_ms = 400;
    int versuche = 5;
    int pause_ms = 200;
    // With settings, spiel.savewatch_entprellung_ms and spiel.savewatch_versuche replace
    // the two values and spiel.spielstand_pfad stands in for a missing pfad.
    app_config::Konfiguration* konfig = nullptr;
  };
  using Durchgangsrueckruf = std::function<void(const Json& archivsatz)>;
  using Fehlerrueckruf = std::function<void(const Stoerung& stoerung)>;

  SpielstandBeobachter();
  explicit SpielstandBeobachter(Optionen optionen);
  ~SpielstandBeobachter();
  SpielstandBeobachter(const SpielstandBeobachter&) = delete;
  SpielstandBeobachter& operator=(const SpielstandBeobachter&) = delete;

  const std::optional<fs::path>& pfad() const;
  int entprellung_ms() const;
  int versuche() const;
  int pause_ms() const;
  Zaehler zaehler() const;

  // Each returns a function that removes the callback again.
  std::function<void()> beim_neuen_durchgang(Durchgangsrueckruf rueckruf);
  std::function<void()> beim_fehler(Fehlerrueckruf rueckruf);

  // False when there is no save file (nothing runs). Otherwise a silent pass when
  // asked, then the listener quarn-savewatch and the reader quarn-saveread; true.
  bool starten(bool beim_start_sichern = true);
  // Stops both threads, waiting for each up to warten_s.
  void stoppen(double warten_s = 2.0);
  // One pass on the calling thread; the runs it archived, newest first. Throws
  // SpielstandUnlesbar, ArchivGesperrt or SicherungFehlgeschlagen.
  Json einmal_pruefen(bool melden = true);

  struct Kern;

 private:
  std::shared_ptr<Kern> kern_;
  faeden::Faden lauscher_;
  faeden::Faden leser_;
};

}  // namespace qv::game_control

// The rest of the module: the game's process and Steam, single instance and autostart.
#include "game/instanz_autostart.hpp"
#include "game/spielsteuerung.hpp"
