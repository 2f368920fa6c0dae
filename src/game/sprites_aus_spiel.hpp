#pragma once
// Developer tool: the item sprites straight from the game's data file (data.win,
// a chunked FORM file). Reads the sprite table and the texture atlases and writes the
// first frame of each wanted sprite as a PNG with hard edges. Nothing reads the output
// folder at run time. Every read of the file is bounds-checked; a truncated or hostile
// file gives an error, never a read past its end.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::sprites_aus_spiel {

namespace fs = std::filesystem;

// The Steam library whose game folder is sought first, as Windows names it.
inline constexpr const char* BIBLIOTHEK = "C:\\Program Files (x86)\\Steam";
inline constexpr const char* SPIELDATEI = "data.win";
inline constexpr const char* ZIEL_NAME = "sprites_spiel";
inline constexpr const char* WUNSCHLISTE = "items_spiel.json";

// Atlases larger than this are refused (a hostile header must not allocate gigabytes).
inline constexpr std::uint64_t MAX_ATLAS_PIXEL = 8192ull * 8192ull;

// A failure with its kind ("Formatfehler", "Entpackfehler", "Bildfehler", "Namensfehler").
class Fehler : public std::runtime_error {
 public:
  Fehler(std::string art, const std::string& meldung) : std::runtime_error(meldung), art_(std::move(art)) {}
  const std::string& art() const { return art_; }
  // "<art>: <meldung>"
  std::string text() const { return art_ + ": " + what(); }

 private:
  std::string art_;
};

// Where a picture lies in its atlas and how it sits in the sprite's full frame.
struct Zuschnitt {
  std::uint16_t x = 0, y = 0, b = 0, h = 0, rx = 0, ry = 0, bb = 0, bh = 0, seite = 0;
  bool operator==(const Zuschnitt&) const = default;
};

struct Sprite {
  std::int32_t breite = 0;
  std::int32_t hoehe = 0;
  std::uint32_t einzelbilder = 0;
  Zuschnitt zuschnitt;
};

using Spritetabelle = std::map<std::string, Sprite>;

// The files this tool works with; orte() gives the fixed locations.
struct Orte {
  fs::path datei;        // data.win
  fs::path ziel;         // output folder
  fs::path wunschliste;  // items_spiel.json
  fs::path vergleich;    // the existing sprite set
};
Orte orte();

// The data file's chunks by name: (body offset, length); the later of two equal names counts.
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> abschnitte(std::string_view roh);

// The sprite table of a data file's content; Fehler on a malformed file.
Spritetabelle sprites(std::string_view roh);
// The same read from the fixed game folder; Fehler when the data file is missing.
Spritetabelle sprites();

struct QoiErgebnis {
  std::vector<std::uint8_t> rgba;
  std::size_t verbraucht = 0;
};
// breite x hoehe pixels of GameMaker's early QOI variant.
QoiErgebnis qoi_entpacken(std::string_view strom, int breite, int hoehe);
// A QOI image whose 12-byte header is skipped when it starts with "fioq"/"qoif";
// Fehler when more than 8 bytes remain unread.
cv::Mat qoi_bild(std::string_view daten, int breite, int hoehe);
// Atlas i of the TXTR list as RGBA.
cv::Mat atlas_bild(std::string_view roh, std::size_t i);
// Every pixel with alpha below 255 becomes (0, 0, 0, 0).
void harte_kante(cv::Mat& rgba);
// Whether a sprite name may be a file name in the output folder.
bool sicherer_name(std::string_view name);

struct Ergebnis {
  std::vector<std::string> gezogen;
  std::vector<std::string> ohne_sprite;
  std::vector<std::pair<std::string, std::string>> fehler;
  std::vector<std::string> entfernt;
  std::size_t sprites_gesamt = 0;
  std::size_t gewuenscht = 0;
};
Ergebnis ziehen(const Orte& o, bool nur_gebrauchte = true, bool schreiben = true);

// The wanted sprite names; empty when the list is missing or unreadable.
std::set<std::string> gebrauchte_namen(const fs::path& liste);

struct Vergleich {
  std::size_t verglichen = 0;
  double median = 0.0;
  std::size_t ab_95 = 0;
  std::size_t ab_80 = 0;
  std::vector<std::pair<double, std::string>> schlechteste;
  std::vector<std::string> nur_neu;
};
Vergleich gegenprobe(const Orte& o);

// The developer self-check; 0 or 1.
int selbstpruefung(const Orte& o);
// The command line, as the shared parse took it: --pruefen runs the self-check,
// otherwise extracts the wanted sprites.
int kommandozeile(const std::vector<std::string>& argumente, const Orte& o);

}  // namespace qv::sprites_aus_spiel
