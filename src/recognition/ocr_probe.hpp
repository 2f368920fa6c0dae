#pragma once
// Reads numbers from the game's screen glyph by glyph: the game draws every number
// in one serif typeface, only at different sizes, so a template cut once from a
// screenshot of known content matches every later glyph of that character. No
// text-recognition engine is involved; every comparison happens in a 24 x 32 box.
#include <array>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/capture.hpp"

namespace qv::ocr_probe {

namespace fs = std::filesystem;

inline constexpr int KASTEN_B = 24;
inline constexpr int KASTEN_H = 32;

inline constexpr std::string_view ALLE_ZEICHEN = "0123456789/x";
inline constexpr std::string_view ALPHABET_ZAHL = "0123456789";
inline constexpr std::string_view ALPHABET_BRUCH = "0123456789/";
inline constexpr std::string_view ALPHABET_MEHRFACH = "0123456789x";

inline constexpr double AR_GEWICHT = 0.8;
inline constexpr double GUETE_SCHWELLE = 0.55;
// Least lead of a glyph's best character over its second best for a sure reading
// at the first look: closer, either could be right (a blurred 0 passes as a 6), and
// a second look on the cells where the two templates differ must confirm the best.
// Prices of a lighter drawing at small windows gave a 6 a lead of 0.067 as a 0.
inline constexpr double ABSTAND_SICHER = 0.08;
// The second look takes the cells where two templates differ by at least this share
// of their largest difference (the left strokes of a 3 and an 8, the upper right of
// a 6 and an 8, the middle of a 0 and a 6) ...
inline constexpr double ZELLEN_ANTEIL = 0.5;
// ... and confirms the best when the glyph stands at least this far past the middle
// between the two templates there, towards the best (0.5 is halfway, 1.0 the template).
// An 8 of another drawing that passed as a 6 stood at most 0.07 past the middle.
inline constexpr double ENTSCHEID_SICHER = 0.08;
// The two margins of a reading that never guesses, as one value a reader can move.
struct Sicherheit {
  double abstand = ABSTAND_SICHER;
  double entscheid = ENTSCHEID_SICHER;
  bool operator==(const Sicherheit&) const = default;
};
inline constexpr int MIN_FLAECHE = 12;
inline constexpr int MIN_HOEHE = 5;
inline constexpr double VERSCHMELZ_ANTEIL = 0.6;
inline constexpr double SCHWELLE_UNTEN = 0.55;  // of the region's brightest grey value
inline constexpr double SCHWELLE_OBEN = 0.85;

// One found character, in the coordinates of the searched region.
struct Glyphe {
  int x = 0, y = 0, w = 0, h = 0;
  cv::Mat maske;  // CV_8UC1 h x w: 255 on the glyph's own pixels
  cv::Mat patch;  // CV_32FC1 h x w: every grey value of the box
};

// Otsu's threshold held between 0.55 and 0.85 of the brightest grey value, fraction dropped.
int schwelle_bestimmen(const cv::Mat& grau);
// Otsu's threshold of an 8-bit grey picture, or of its histogram over that many
// pixels: cv::threshold's with THRESH_OTSU, bit for bit, without the picture it writes.
double otsu(const cv::Mat& grau);
double otsu(const std::array<int, 256>& histogramm, std::size_t pixel);

// The glyphs of an 8-bit grey region, left to right. Foreground is strictly above
// the threshold (automatic when none is given).
std::vector<Glyphe> glyphen_finden(const cv::Mat& grau, std::optional<int> schwelle = std::nullopt,
                                   int min_flaeche = MIN_FLAECHE, int min_hoehe = MIN_HOEHE);

// The patch scaled into the 24 x 32 comparison box, centred, mean 0 and deviation 1.
cv::Mat in_kasten(const cv::Mat& patch);

// Quality of a fitted box (with the glyph's aspect) against one template: their
// correlation less the aspect penalty (0.8 times the log ratio, at most 0.4).
double guete(const cv::Mat& kasten, double seitenverhaeltnis, const cv::Mat& vorlage, double vorlage_ar);

struct Klasse {
  char zeichen = '?';
  double guete = 0.0;
  double abstand = 0.0;  // lead over the second-best character
  // Of a reading that never guesses: the best character and every other one within
  // its margin (Sicherheit::abstand) of it, best first, with their qualities.
  std::vector<std::pair<char, double>> nahe;
};

// Where a fitted box stands between templates a and b on the cells where they differ
// most: 1 is exactly a's pixels there, 0 exactly b's, 0.5 halfway (also when the two
// do not differ). A glyph brighter or darker as a whole moves nowhere.
double zwischen(const cv::Mat& kasten, const cv::Mat& a, const cv::Mat& b);

// The second look between templates a and b made ready once for any number of boxes:
// the cells where the two differ and the axis through them depend on the templates
// alone. stand(kasten) is zwischen(kasten, a, b) to the bit.
class Trennung {
 public:
  Trennung(const cv::Mat& a, const cv::Mat& b);
  double stand(const cv::Mat& kasten) const;

 private:
  cv::Mat achse_;
  double b_achse_ = 0.0;
  bool gleich_ = true;  // the templates do not differ: halfway
  double laenge_ = 0.0;
};

// A template set: per character a normalised 24 x 32 float template and the aspect
// (width / height) of the glyph it was cut from. Never changed once built, so
// several threads may classify with one set.
class Ziffernsatz {
 public:
  Ziffernsatz(std::map<char, cv::Mat> vorlagen, std::map<char, double> ar);

  // Cut from a 3440 x 1440 reference screenshot (colour) by the recipe table;
  // a recipe position beyond the glyphs found is reported on the console and skipped.
  static Ziffernsatz aus_screenshot(const cv::Mat& bild);

  // Nothing when the folder has no manifest or no readable template; an error text
  // when the manifest is not a JSON object. Entries whose file name is not a plain
  // name (a path, "..") are skipped like unreadable pictures.
  static std::expected<std::optional<Ziffernsatz>, std::string> laden(const fs::path& ordner);

  // Writes one PNG per held character and the manifest. Characters this set does
  // not hold keep their stored entries, so saving an incomplete set never loses a
  // template; an empty set writes nothing and is refused.
  std::expected<void, std::string> speichern(const fs::path& ordner) const;

  // This set with the other's templates laid over it (the other wins per character).
  Ziffernsatz ueberlagert(const Ziffernsatz& oben) const;

  // The characters of ALLE_ZEICHEN with / without a template, in that order.
  std::string fehlende() const;
  std::string zeichen() const;
  bool leer() const { return vorlagen_.empty(); }

  Klasse klassifiziere(const Glyphe& glyphe, std::string_view erlaubt = ALLE_ZEICHEN) const;
  // The same for a glyph already fitted into the box (in_kasten), with its aspect.
  Klasse klassifiziere_kasten(const cv::Mat& kasten, double seitenverhaeltnis,
                              std::string_view erlaubt = ALLE_ZEICHEN) const;
  // A reading that never guesses: where other characters lie within s.abstand of
  // the best, the best is taken only when it wins the second look (zwischen)
  // against each of them by s.entscheid; '?' (at the best quality) otherwise,
  // with those characters in nahe for a further look.
  Klasse klassifiziere_sicher(const cv::Mat& kasten, double seitenverhaeltnis,
                              std::string_view erlaubt = ALLE_ZEICHEN, const Sicherheit& s = {}) const;

  const std::map<char, cv::Mat>& vorlagen() const { return vorlagen_; }
  const std::map<char, double>& ar() const { return ar_; }

  // zwischen(kasten, template a, template b) of two characters the set holds, the
  // pair's cells and axis found at its first use and kept (shared by copies of the set).
  double zwischen_vorlagen(const cv::Mat& kasten, char a, char b) const;

 private:
  // Every allowed character's quality, best first (equal qualities: the later character first).
  std::vector<std::pair<double, char>> rangfolge(const cv::Mat& kasten, double seitenverhaeltnis,
                                                 std::string_view erlaubt) const;

  std::map<char, cv::Mat> vorlagen_;
  std::map<char, double> ar_;
  struct Trennungen;
  std::shared_ptr<Trennungen> trennungen_;
};

// Where the shared glyph set lives, decided once per process: the data folder's
// ziffern when it holds a manifest, else the pictures folder's, else the data folder's.
fs::path vorlagen_ordner();
// Where the developer check writes its pictures.
fs::path probe_ordner();

// The file name a template of this character is stored under ("schraegstrich.png" for "/").
std::string datei_fuer(char zeichen);
// A manifest's file name must be a plain name inside its folder: no separator, no "..".
bool ist_schlichter_name(const std::string& name);
// A template as it is stored: the normalised box scaled min-max to 0..255, fractions cut.
cv::Mat als_bild(const cv::Mat& vorlage);
// A picture file, or an empty picture when there is none (without the image
// library's console warning about a missing file).
cv::Mat bild_lesen(const fs::path& datei, int art);
// A stored template picture normalised back (mean 0, deviation 1 when above 1e-6).
cv::Mat normalisiert(const cv::Mat& grau8);

struct Zeichenlesung {
  char zeichen = '?';
  double guete = 0.0;
  double abstand = 0.0;
  std::string groesse;  // "24x35"
};
struct Textlesung {
  std::string text;
  double guete = 0.0;  // the weakest glyph's, 3 decimals; 0.0 without glyphs
  std::vector<Zeichenlesung> zeichen;
};
void to_json(json_io::Json& j, const Textlesung& l);

// Reads the text inside the box (x1, y1, x2, y2), clipped to the picture.
Textlesung lies_text(const cv::Mat& grau, const std::array<int, 4>& kasten, const Ziffernsatz& satz,
                     std::optional<int> schwelle = std::nullopt, std::string_view erlaubt = ALLE_ZEICHEN);

// "7/10" gives (7, 10), "4" gives (4, none), "/10" gives (none, 10), "x2" gives (none, none).
std::pair<std::optional<long long>, std::optional<long long>> als_bruch(std::string_view text);

// ---- Developer readers: the top bar through icon anchors, and the tower's badges ----

struct AnkerQuelle {
  const char* name;
  std::array<int, 4> kasten;  // x1, y1, x2, y2 in the reference screenshot
};
inline constexpr std::array<AnkerQuelle, 3> ANKER_QUELLE = {
    {{"sonne", {1418, 12, 1500, 98}}, {"pokal", {1592, 10, 1676, 98}}, {"herz", {1830, 16, 1924, 92}}}};
// Band of the played area that holds the top bar: x0, y0, x1, y1 as shares.
inline constexpr std::array<double, 4> SUCHBAND = {0.25, 0.0, 0.85, 0.1};

struct Anker {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  double guete = 0.0;
};

// Cuts the three anchors from a reference screenshot into the folder as colour PNGs.
std::expected<std::vector<fs::path>, std::string> anker_speichern(const cv::Mat& bild, const fs::path& ordner);
std::map<std::string, cv::Mat> anker_laden(const fs::path& ordner);
// Each anchor that fits into the top-bar band, at its best place (no minimum).
std::vector<Anker> finde_anker(const capture::Bildrahmen& r, const std::map<std::string, cv::Mat>& anker);
// Day, trophies and lives read right of their icons.
json_io::Json lies_hud(const capture::Bildrahmen& r, const Ziffernsatz& satz, const std::map<std::string, cv::Mat>& anker);

// Colour rules in HSV (hue 0..179) for the badges of the tower.
struct Farbregel {
  std::vector<std::pair<int, int>> farbtoene;  // hue ranges, both ends included
  int s_min = 0, v_min = 0;
};
inline const Farbregel ROT_HSV{{{168, 179}, {0, 6}}, 140, 90};
inline const Farbregel BLAU_HSV{{{92, 110}}, 130, 80};
inline constexpr std::array<int, 4> TURM_BEREICH = {520, 200, 1210, 1180};

struct Abzeichen {
  int x = 0, y = 0, w = 0, h = 0;
  int flaeche = 0;
};
// bereich is x1, y1, x2, y2; boxes come top to bottom, then left to right.
std::vector<Abzeichen> finde_abzeichen(const cv::Mat& bild, const std::array<int, 4>& bereich, const Farbregel& regel,
                                       int min_flaeche = 250);
// {"schaden": [...], "mehrfach": [...]}, each badge with x, y, w, h, text, guete, wert, sicher, zeichen.
json_io::Json lies_abzeichen(const cv::Mat& bild, const Ziffernsatz& satz,
                             const std::array<int, 4>& bereich = TURM_BEREICH);

// The developer check on a reference screenshot: 0 when all ten spots read exactly,
// 2 when not, 1 when the picture is missing or cannot be read (inside quarn-dev
// selftest that is a skip).
int selbstpruefung(const fs::path& bild);
// --anker: cuts the anchors from the pictures folder's game.png.
int anker_befehl();

}  // namespace qv::ocr_probe
