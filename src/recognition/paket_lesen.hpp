#pragma once
// Reads the pack of a shop offer from the label box the game draws above the
// field. The word is compared whole with one template per pack and language by
// normalised correlation after a high-pass filter (the box is semi-transparent, so
// its brightness depends on what lies behind it); the serifs of the label typeface
// touch, so the word is never split into letters. Every loaded language is
// searched at once and templates are keyed by the English pack name, so the same
// word in two languages names one pack and never competes with itself.
//
// When the answer is not clear the reader says nothing: a wrong pack is worse for
// the rating than none.
//
// A PaketLeser is not changed after construction and may be used from any thread.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/capture.hpp"
#include "recognition/fund_ansicht.hpp"

namespace qv::paket_lesen {

namespace fs = std::filesystem;
using capture::Punkt;
using Json = json_io::Json;

// Reference measures in pixels of a played height of referenzlayout::REF_HOEHE; f = massstab(ch).
inline constexpr int STREIFEN_B = 260, STREIFEN_H = 46;
inline constexpr int VORLAGE_B = 96, VORLAGE_H = 26;
// The template's nominal place in the strip: centred.
inline constexpr int VORLAGE_OBEN = (STREIFEN_H - VORLAGE_H) / 2;   // 10
inline constexpr int VORLAGE_LINKS = (STREIFEN_B - VORLAGE_B) / 2;  // 82
// The label strip's centre stands this much higher than the coin and the layout say.
inline constexpr int DY_FEIN = -2;
// The templates are stored high-passed with this blur; a strip is filtered alike.
inline constexpr double HOCHPASS_SIGMA = 4.0;
// Capital height of the label word at the reference. The game draws the word at a
// whole number of pixels, so in a small window it may stand up to half a pixel
// lower or higher than the scaled reference: some 6 % at 1280 x 720.
inline constexpr double VERSALHOEHE = 17.0;
// A box for two labels is twice as wide as one: in the strip, the columns beside a
// single box show the background, in a double box they are as bright as its middle.
inline constexpr std::array<int, 2> DOPPEL_AUSSEN = {40, 70};    // left of a single box (mirrored on the right)
inline constexpr std::array<int, 2> DOPPEL_INNEN = {100, 160};   // inside every box
inline constexpr std::array<int, 2> DOPPEL_HINTERGRUND = {0, 22};  // outside every box (mirrored on the right)
inline constexpr std::array<int, 2> DOPPEL_ZEILEN = {11, 20};    // the box's upper part, above any ice
inline constexpr const char* VORLAGEN_NAME = "paket_vorlagen";
inline constexpr const char* MANIFEST = "vorlagen.json";

// The 14 packs (English names as in items.json) and the type key under which the
// game's texts name them; the label shows the type name in the game's language.
inline constexpr std::array<std::pair<const char*, const char*>, 14> PAKET_TYP{{
    {"Neutral", "neutral"}, {"Holy", "holy"},       {"Elven", "elven"},   {"Witch", "witch"}, {"Moon", "moon"},
    {"Goblin", "goblin"},   {"Dark", "dark"},       {"Crystal", "crystal"}, {"Dragon", "dragon"},
    {"Flame", "flame"},     {"Arcane", "arcane"},   {"All", "all"},       {"Frost", "frosty"}, {"Storm", "storm"},
}};
// The type key of a pack; empty for a pack not in the table.
std::string typ_von(const std::string& paket);

// The reader's knobs that are no layout of the game, today's values as defaults.
struct Einstellungen {
  // The word is searched this far (strip pixels) around the template's nominal place:
  // the box's width and the coin's rounding move it a little.
  int fenster_x = 60, fenster_y = 8;
  // A pack is read from this correlation on, when it leads the best other pack at its
  // place by abstand_min: a wrong pack is worse for the rating than none.
  double guete_min = 0.6, abstand_min = 0.12;
  // A template learned from the game's own screen, while templates from elsewhere
  // (shipped) are loaded beside it: a label whose word has only such a template, drawn
  // otherwise than the screen draws it, scores low there, and a look-alike learned
  // word may lead it ("Witch" read as "Elfen", some 0.67, under ice 0.61; within one
  // language "Witch" as "Holy", 0.62). A learned word then counts only from these
  // scores, which its own labels, drawn as it was, reach at every window size (from
  // 0.81, under ice from 0.66).
  double guete_min_fremd = 0.75, guete_min_fremd_eis = 0.63;
  // Packs whose label no capture log shows ("All": one legendary item carries it), so
  // learning leaves their template from elsewhere in place in every language. Such a
  // template is no word the screen's labels need: it does not hold the learned words
  // to guete_min_fremd, or learning both languages would leave them there for good,
  // and words learned from the capture log's small pictures score some 0.65 to 0.73
  // on labels they read right.
  std::vector<std::string> nie_im_mitschnitt = {"All"};
  // Under ice only the word's upper share eis_oben_anteil is compared: less of the word
  // scores lower and tells packs apart less well, so a lower score and a wider lead.
  double guete_min_eis = 0.45, abstand_min_eis = 0.18;
  double eis_oben_anteil = 0.7;
  // Fewer template rows than this compare too little of a word to tell packs apart.
  int min_zeilen = 8;
  // Two matches at least this many strip columns apart are two labels; nearer ones
  // compete for the same place.
  int zweiter_abstand_px = 40;
  // A box is the wide one of two labels when the columns outside a single box rise
  // over the background by at least this share of the middle's rise.
  double doppel_anteil = 0.5;
  bool operator==(const Einstellungen&) const = default;
};

// The result for one field. paket empty means "not read", never "has no pack".
struct Befund {
  std::optional<std::string> paket;  // English pack name, or "A and B" for two labels side by side
  double guete = 0.0;                // best correlation
  double abstand = 0.0;              // its lead over the best other pack at the same place
  std::optional<std::string> sprache;  // language of the winning template, only when a pack was read
  std::optional<std::string> zweitbester;
  std::string grund;  // why nothing was read; empty when a pack was read
};
// The empty result ("kein Streifen" unless another reason is given).
Befund leer(const std::string& grund = "kein Streifen");

// The template folder in the data folder; copied from the shipped folder first when
// it does not exist yet (a failing copy is ignored).
fs::path vorlagen_ordner();

// The label strip (colour, breite x hoehe) above a field, or an empty Mat when there
// is no picture, ch is below 200 or the strip leaves the picture.
cv::Mat label_streifen(const cv::Mat& bild, int fx, int fy, const std::optional<Punkt>& muenze, int ch,
                       int breite = STREIFEN_B, int hoehe = STREIFEN_H);

// A grey float picture minus its Gaussian blur (sigma 4).
cv::Mat hochpass(const cv::Mat& grau_float);

// The word templates of one language.
class Vorlagensatz {
 public:
  struct Vorlage {
    std::string paket;
    cv::Mat roh;      // 8-bit grey, VORLAGE_H x VORLAGE_B, as stored
    Json herkunft;    // the other keys of the manifest entry (an object)
    cv::Mat vorlage;  // high-passed float template
  };

  // roh in manifest order; herkunft per pack (objects). Throws std::invalid_argument
  // for a language or pack name that is no plain file name, or a template of the wrong size.
  Vorlagensatz(std::string sprache, std::vector<std::pair<std::string, cv::Mat>> roh,
               std::map<std::string, Json> herkunft = {});

  const std::string& sprache() const { return sprache_; }
  const std::vector<Vorlage>& vorlagen() const { return vorlagen_; }
  std::size_t size() const { return vorlagen_.size(); }
  std::vector<std::string> pakete() const;  // sorted

  // Writes the set into <ordner>/<sprache>: one PNG per pack and the manifest.
  // Throws std::runtime_error when a file cannot be written, std::invalid_argument
  // for a set without templates (it would leave the stored language unusable).
  void speichern(const fs::path& ordner) const;
  void speichern() const { speichern(vorlagen_ordner()); }
  // The set stored in <ordner>/<sprache>, or nothing when its manifest is missing,
  // unreadable or not JSON, or no picture of it can be read. What the manifest lists but
  // can't be used (a damaged manifest, a picture missing, cut or of another size) is
  // added to `schaeden`, each with its path and why, when given.
  static std::optional<Vorlagensatz> laden(const std::string& sprache, const fs::path& ordner,
                                           std::vector<std::string>* schaeden = nullptr);
  static std::optional<Vorlagensatz> laden(const std::string& sprache) { return laden(sprache, vorlagen_ordner()); }

 private:
  std::string sprache_;
  std::vector<Vorlage> vorlagen_;
};

// The sizes, relative to the scaled reference, at which the game may draw the label
// word in a picture of scale massstab: the whole-pixel capital heights below and
// above VERSALHOEHE * massstab (none when that is whole).
std::vector<double> wortgroessen(double massstab);

// The file name of a pack's picture: blanks become "_", ".png" appended.
std::string datei_fuer(const std::string& paket);

// One entry of the ranking of all templates for one strip.
struct Treffer {
  double wert = 0.0;
  std::string paket;
  std::string sprache;
  int x = 0;             // left column of the match in strip coordinates
  bool gelernt = false;  // the template was learned from the game's screen (its set records samples)
};

// The decision on a ranking (best first): the best pack when it is good enough and
// far enough ahead of the best other pack at the same place; two packs "A and B"
// (left first) when another pack is good enough at least k.zweiter_abstand_px columns
// away, which a frozen field never gives. While templates learned from the screen and
// templates from elsewhere of a pack the screen shows (k.nie_im_mitschnitt aside) are
// ranked together, a learned template's pack needs k.guete_min_fremd
// (k.guete_min_fremd_eis under ice).
// doppelkasten: the strip shows a box for two labels; one pack alone is then no answer.
Befund entscheiden(const std::vector<Treffer>& liste, bool eingefroren = false, bool doppelkasten = false,
                   const Einstellungen& k = {});

// Whether the label box in a strip (STREIFEN_B x STREIFEN_H) is the wide one of two labels.
bool ist_doppelkasten(const cv::Mat& streifen, const Einstellungen& k = {});

class PaketLeser {
 public:
  // All language sub-folders of the template folder, sorted by name.
  PaketLeser();
  explicit PaketLeser(fs::path ordner, const std::optional<std::vector<std::string>>& sprachen = std::nullopt,
                      Einstellungen k = {});
  // A reader over sets already in memory.
  PaketLeser(fs::path ordner, std::vector<Vorlagensatz> saetze, Einstellungen k = {});

  const fs::path& ordner() const { return ordner_; }
  const Einstellungen& einstellungen() const { return k_; }
  const std::vector<Vorlagensatz>& saetze() const { return saetze_; }
  // What of the stored sets could not be used, each with its path and why (Vorlagensatz::laden).
  const std::vector<std::string>& schaeden() const { return schaeden_; }
  std::vector<std::string> sprachen() const;
  std::size_t size() const;  // word templates over all languages

  // Every template's best value and place in the strip's search window, best first;
  // equal values keep the order of languages and manifests. oben_anteil < 1 matches
  // only the template's upper rows (a frozen field's label is partly under ice).
  // massstab is the scale f = referenzlayout::massstab(ch) of the picture the strip was cut from: below
  // 1 the strip was enlarged from fewer pixels, and the templates are compared as
  // such a strip shows them (see vorlagen_bei).
  // groesse scales the templates' words about their centre (a word drawn a little
  // smaller or larger than the reference says).
  std::vector<Treffer> rangliste(const cv::Mat& streifen, double oben_anteil = 1.0, double massstab = 1.0,
                                 double groesse = 1.0) const;

  // When the templates at the reference size leave the word unread, a second look
  // takes them at the whole-pixel capital heights next to the scaled one (wortgroessen).
  Befund lies_streifen(const cv::Mat& streifen, bool eingefroren = false, double massstab = 1.0) const;
  Befund lies_feld(const cv::Mat& bild, int fx, int fy, const std::optional<Punkt>& muenze, int ch,
                   bool eingefroren = false) const;
  // One result per field of the found shop, in its order.
  std::vector<Befund> lies_alle(const cv::Mat& bild, const capture::FundAnsicht& fund, int ch) const;

  // The high-passed templates of every set (in the order of rangliste) as a strip cut
  // at massstab shows them: below 1 each raw template is reduced to the pixels the
  // label has there and enlarged again the way label_streifen enlarges the strip, so
  // that word and template have lost the same detail. A small window shows its label
  // in a handful of pixels; compared with the sharp reference template, every word
  // scores low and alike. groesse scales each word about the template's centre first.
  // Kept for the last few sizes asked.
  std::shared_ptr<const std::vector<cv::Mat>> vorlagen_bei(double massstab, double groesse = 1.0) const;

 private:
  struct Massstaebe;
  struct Suchfenster;
  std::optional<Suchfenster> suchfenster(const cv::Mat& streifen, double oben_anteil) const;
  // Every template's best value and place, in the order of the sets and their templates.
  std::vector<Treffer> je_vorlage(const Suchfenster& f, double massstab, double groesse) const;
  fs::path ordner_;
  std::vector<Vorlagensatz> saetze_;
  std::vector<std::string> schaeden_;
  Einstellungen k_;
  std::shared_ptr<Massstaebe> massstaebe_;
};

// Finds the shop fields in the frame itself and reads every field's label with the
// given reader, or a new one; empty when no shop is found.
std::vector<Befund> lies_shop(const capture::Bildrahmen& r, const PaketLeser* leser = nullptr);

}  // namespace qv::paket_lesen
