#pragma once
// The archive of opponent towers seen on battle screens (gegnertuerme.json): each
// tower with the time it was seen, the game build stamp and the quality of the
// reading. Whether a tower won is never guessed: linking the observations to the
// archived runs proves it (the last opponent seen in a lost run ended it).
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/zeit.hpp"
#include "game/history_archive.hpp"

namespace qv::gegner_archiv {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int VERSION = 1;
inline constexpr const char* DATEINAME = "gegnertuerme.json";
// Sightings closer than this belong to one fight.
inline constexpr double GLEICHE_SICHT = 120.0;
// The fields of a sound observation and their kinds; an observation may hold further fields.
inline constexpr quelldatei::Feld BEOBACHTUNG[] = {
    {"bausteine", quelldatei::Art::texte},      {"namen", quelldatei::Art::texte},
    {"sicher", quelldatei::Art::zahl},          {"guete_min", quelldatei::Art::zahl},
    {"gesehen", quelldatei::Art::text},         {"gesichtet", quelldatei::Art::zahl},
    {"ergebnis", quelldatei::Art::text_oder_null}, {"tag", quelldatei::Art::zahl_oder_null},
};

// Surely read fields a reading needs to be stored.
inline constexpr int MINDESTENS_SICHER = 4;
// Lowest day of a proven win that is handed out.
inline constexpr int AB_TAG = 10;
// The opponent reader's reference battle picture, below the program's own files.
inline constexpr const char* REFERENZ = "shots/referenz/kampf_duos_2026-07-31.png";

// One field of a tower as the opponent reader gives it.
struct Turmfeld {
  int platz = 0;                      // 1 to 6
  std::optional<std::string> sprite{};  // set only above the matcher's threshold
  bool erkannt = false;
  std::string name{};                 // German name, else English, "-" for an unrecognised field
  double guete = 0;                   // match score, 3 decimals
  bool sicher = false;                // score at least 0.75
};
// Reads the opponent's six fields of a battle picture (BGR).
using Gegnerleser = std::function<std::vector<Turmfeld>(const cv::Mat& bild)>;

// What one reading gives, and whether it was stored.
struct Merkergebnis {
  std::vector<std::string> bausteine;  // sprites of the surely read fields, sorted
  int sicher = 0;
  int felder = 0;
  double guete_min = 0;
  std::vector<std::string> namen;
  bool brauchbar = false;
  bool gespeichert = false;
  std::string grund;
};

struct Verknuepfung {
  int zugeordnet = 0;
  int siegreich = 0;
  int ohne_durchgang = 0;
};

fs::path archivpfad();

// The observation values of a picture; stores nothing. The reader's failure passes on.
Merkergebnis beobachtung(const cv::Mat& bild, const Gegnerleser& leser);

using Laeufe = std::span<const history_archive::Archivlauf* const>;

// Linking on given lists: observations are changed in place.
Verknuepfung verknuepfen(Laeufe runs, Json& beobachtungen);
// Proven wins from day ab_tag on, in the form of archived runs.
Json siegreiche_tuerme(const Json& beobachtungen, int ab_tag = AB_TAG);
// Per game build: observations, most frequent parts and pairs, observations with an outcome.
Json auswerten(const Json& beobachtungen);

class Gegnerarchiv {
 public:
  explicit Gegnerarchiv(fs::path datei = archivpfad());

  // The archive read afresh; anything unusable reads as the empty archive.
  Json laden() const;
  // Writes the archive whole; throws std::runtime_error.
  void speichern(const Json& archiv) const;

  // Reads the picture and stores the tower when it is new; jetzt stands for the current time.
  // Throws when the reader, the stamp, the archive's read or its write fails.
  Merkergebnis merken(const cv::Mat& bild, const Gegnerleser& leser,
                      std::optional<zeit::Uhr::time_point> jetzt = std::nullopt);
  // Outcome "sieg", "niederlage" or none for the observation at stelle (negative from the end);
  // false for a position outside the list.
  bool ergebnis_setzen(long stelle, const std::optional<std::string>& ergebnis);
  // Links the file's observations to the runs (the whole run archive when none are given) and writes it back.
  Verknuepfung verknuepfen(std::optional<Laeufe> runs = std::nullopt);
  // The proven wins of the file; throws, naming it, when it is there and damaged (down to an
  // observation's field, or repaired from invalid UTF-8): a pass without them would drop them.
  // The window names such a file.
  Json siegreiche_tuerme(int ab_tag = AB_TAG) const;
  Json auswerten() const;
  // The developer report; `beschaedigt` when the file is there but can't be read or used,
  // which the text then names instead of claiming that nothing was observed.
  struct Bericht {
    std::string text;
    bool beschaedigt = false;
  };
  Bericht bericht() const;

 private:
  // What the file holds: the archive (the empty one without a file), or why the file that is
  // there can't be used, naming it; `gesperrt` when it could not be read at all.
  struct Dateistand {
    std::optional<Json> archiv{};
    std::string fehler{};
    bool gesperrt = false;
    // Read with invalid UTF-8 replaced (`fehler` says so): a writer keeps a copy first.
    bool repariert = false;
    // JSON the file holds, with a value of the wrong kind in an observation: no reader uses
    // it, no writer writes over it or sets it aside.
    bool lesbar = false;
  };
  Dateistand lesen() const;
  // For writers: missing is empty, unparsable is moved aside, unreadable or of the wrong kind throws.
  Json zum_aendern() const;
  fs::path datei_;
};

// The developer self-check; the picture part needs a reader and the reference picture.
int selbstpruefung(const Gegnerleser* leser = nullptr, std::optional<fs::path> referenz = std::nullopt);

}  // namespace qv::gegner_archiv
