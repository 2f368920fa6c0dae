#pragma once
// The capture log: pictures of the game screen with what the recognition made of
// them, written only on a change (or after a long quiet spell), on a background
// thread, into one folder per day with a ring of the newest entries.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"

namespace qv::autolog {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int ZIEL_HOEHE = 720;
inline constexpr int JPEG_GUETE = 82;
inline constexpr double MAX_ABSTAND = 45.0;
inline constexpr double MIN_ABSTAND = 2.0;
inline constexpr int MAX_EINTRAEGE = 400;

struct Zaehler {
  int angeboten = 0;
  int gespeichert = 0;
  int verworfen = 0;
  int fehler = 0;
  int geloescht = 0;
};

// Seconds on a steady clock; the pacing of the offers is measured with it.
using Uhr = std::function<double()>;

class Mitschnitt {
 public:
  // Without a folder: the day's recording folder below mitschnitt_dir. Creates nothing.
  explicit Mitschnitt(std::optional<fs::path> ordner = std::nullopt, int max_eintraege = MAX_EINTRAEGE,
                      Uhr uhr = {});
  // Stops without waiting; a writer still busy finishes its queue alone.
  ~Mitschnitt();
  Mitschnitt(const Mitschnitt&) = delete;
  Mitschnitt& operator=(const Mitschnitt&) = delete;

  // Creates the folder (throws std::filesystem::filesystem_error when it can't),
  // continues the numbering found there and starts the writer thread.
  void starten();
  // True when the picture was accepted for writing; never waits for the disk.
  bool anbieten(const cv::Mat& bild, const std::string& art = "unbekannt", const Json& slugs = Json::array(),
                const Json& zusatz = Json::object());
  // Lets the writer finish its queue; true when it ended within warten seconds.
  bool stoppen(double warten = 2.0);
  Zaehler zaehler() const;

  const fs::path& ordner() const;
  int max_eintraege() const;
  bool aktiv() const;

  struct Kern;

 private:
  std::shared_ptr<Kern> kern_;
  faeden::Faden schreiber_;
};

// Recording folders below basis (default mitschnitt_dir), newest first.
std::vector<fs::path> sitzungen(std::optional<fs::path> basis = std::nullopt);
// ordner, eintraege, arten, erkannt_je_art, bytes, vorhandene_bilder of one recording folder.
Json uebersicht(const fs::path& sitzung);
// Removes the capture log's own files from a recording folder (entries and the session
// file), then the folder when that left it empty; returns the number of files removed.
int loeschen(const fs::path& sitzung);

}  // namespace qv::autolog
