#pragma once
// The offer box of an encounter: found by its fill colour wherever it opens, its
// offer pictures cut out and named by masked template matching against the
// pictures of the known encounter offers. Only the pictures are read, never the
// labels: a picture's sprite name is what the save file records as the choice.
//
// The encounter data lives in the evaluation layer above; it hands its services
// in through datenquelle_setzen (begegnungen::an_erkennung_anbinden does that).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/capture.hpp"

namespace qv::begegnung_lesen {

using Json = json_io::Json;
using capture::ContentRect;
using capture::Kasten;

// The box's fill colour as the game draws it.
inline constexpr std::array<int, 3> KASTEN_BGR = {66, 77, 114};
// The offer pictures' display scale at the reference played height.
inline constexpr double SYMBOL_SKALA_REF = 0.947;
// The prepared templates' side, fine (colour) and coarse (grey).
inline constexpr int VORLAGE_KANTE = 144;
inline constexpr int GROB_KANTE = 36;

// The reader's knobs that are no fact of the game, today's values as defaults.
struct Einstellungen {
  // The box's pixels lie this near (largest channel difference) to its fill colour;
  // JPEG moves them a little, the brown of bar and tower further.
  int kasten_toleranz = 14;
  // A box covers at least this share of the played area and is this wide against its width.
  double kasten_min_anteil = 0.007;
  std::pair<double, double> kasten_breite = {0.06, 0.3};
  // A played area narrower than this holds no box worth looking for.
  int min_gespielt = 40;
  // The colour search looks at a copy this wide first, then only around what it found
  // (a full-size search costs more than a tick without a box may spend), unless the
  // copy would be at most grob_nur_ab times smaller.
  int grob_breite = 480;
  double grob_nur_ab = 1.05;
  // The box found in the copy is searched again with this margin (copy pixels) around it.
  int grob_suchrand = 4;
  // Whatever is further than this from the fill colour is an offer's label or picture.
  int inhalt_toleranz = 30;
  // Label and picture are closed into one block with a square of the box's width over
  // this (odd, at least inhalt_kern_min).
  double inhalt_kern_teiler = 30.0;
  int inhalt_kern_min = 3;
  // An offer block's width against height and against the box's width.
  std::pair<double, double> feld_seiten = {0.55, 1.45};
  std::pair<double, double> feld_breite = {0.25, 0.85};
  // The picture's columns are those at least this share as full as the fullest; fewer
  // than min_bildspalten of them (and any area or window under min_seite pixels) is no picture.
  double bild_dichte = 0.4;
  int min_bildspalten = 8;
  int min_seite = 8;
  // From this quality on an offer is named; below it, it is only a candidate.
  double sicher = 0.7;
  // The coarse stage slides its window by grob_rand pixels each way and keeps the
  // grob_behalten likeliest sprites for the fine stage, which slides by fein_rand.
  int grob_rand = 2;
  int grob_behalten = 8;
  int fein_rand = 4;
  // The picture's size against the field found, tried in turn: the field's outline is
  // found to within a few pixels.
  std::array<double, 3> varianten = {0.94, 1.0, 1.06};
  bool operator==(const Einstellungen&) const = default;
};

// A grey template ready for masked correlation over small windows: the values
// inside the mask minus their mean, zero outside.
struct Maskenvorlage {
  int kante = 0;
  std::vector<float> maske;       // 1 inside, 0 outside
  std::vector<float> mittelfrei;
  double anzahl = 0;   // pixels inside the mask
  double energie = 0;  // sum of squares of mittelfrei
};

// A grey template (8 bit) under its mask (non-zero inside), prepared.
Maskenvorlage vorbereiten(const cv::Mat& grau, const cv::Mat& maske);
// The best masked normalised correlation coefficient of the template over a square
// float window at least as large, as the general masked matching gives it; 0 where
// it is undefined, -1 for a window that doesn't fit.
double masken_guete(const cv::Mat& fenster, const Maskenvorlage& vorlage);

// One offer picture prepared for matching.
struct Vorlage {
  std::string sprite;
  cv::Mat fein;        // VORLAGE_KANTE square, BGR
  cv::Mat fein_maske;  // the same square, three channels: 255 where alpha reaches referenzlayout::KERN_ALPHA
  cv::Mat grob;        // GROB_KANTE square, grey
  cv::Mat grob_maske;  // the same square: 255 where the reduced core mask exceeds half
  Maskenvorlage grob_vorbereitet;  // grob under grob_maske
};

struct Angebotsfeld {
  std::optional<std::string> sprite;    // from quality 0.7 on
  std::optional<std::string> kandidat;  // best match whatever its quality
  double guete = 0.0;                   // 0..1, three decimals
  bool sicher = false;
  Kasten feld{};
};
void to_json(Json& j, const Angebotsfeld& a);

struct Begegnungsbefund {
  bool begegnung = false;  // at least one offer is sure
  std::optional<Kasten> kasten;
  std::vector<Angebotsfeld> angebote;  // top to bottom
  std::optional<std::string> wer;      // the character all sure offers belong to
  int breite = 0;
  int hoehe = 0;
};
void to_json(Json& j, const Begegnungsbefund& b);

// What the reader needs of the encounter data.
struct Datenquelle {
  // Sprite names of all offers that have a picture (their templates are loaded).
  std::function<std::vector<std::string>()> sprites;
  // The one character a list of sprite names belongs to, or nothing.
  std::function<std::optional<std::string>(const std::vector<std::string>&)> wer_zu;
  // Offer rows (names, texts, tallies) for sprite names in a language; a JSON list.
  std::function<Json(const std::vector<std::string>&, const std::string&)> bewerten;
};
void datenquelle_setzen(Datenquelle quelle);

// The templates, built on the first call after a data source was set, then kept
// (for each sprite folder: a self-check's copy of the data folder builds its own).
std::shared_ptr<const std::vector<Vorlage>> vorlagen();
// Display scale of the offer pictures in a played area.
double symbol_skala(const ContentRect& content);
// The open offer box in the frame's played area, or nothing.
std::optional<Kasten> kasten_finden(const capture::Bildrahmen& r, const Einstellungen& k = {});
// The offer pictures inside the box, top to bottom.
std::vector<Kasten> felder_im_kasten(const cv::Mat& bild, const Kasten& kasten, const Einstellungen& k = {});
// Reads one window image (BGR, the whole client area). Raises nothing for an ordinary image.
Begegnungsbefund lesen(const capture::Bildrahmen& r, const Einstellungen& k = {});
Begegnungsbefund lesen(const cv::Mat& bild);
// The encounter data's rows for the sure offers in reading order; empty when none is sure.
Json bewerten(const cv::Mat& bild, const std::string& sprache = "de");

// Developer self-check on the reference pictures beside the program; 0 when all passed.
int selbstpruefung();
// Developer command line: no picture runs the self-check; a picture is read and its rows printed.
int kommandozeile(const std::vector<std::string>& argumente);

}  // namespace qv::begegnung_lesen
