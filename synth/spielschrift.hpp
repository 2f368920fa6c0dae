#pragma once
// The game's lettering: one serif typeface for every number on screen (shop prices,
// day, lives and trophy counters, the life bar, damage and multiplier badges) and
// for the words of the pack labels above the shop fields.
//
// Both the glyph and label templates of the shipped data set and the synthetic game
// frames draw their lettering through this header, so a template cut from a frame
// matches the frame's lettering pixel for pixel at the same size. The typeface is
// OpenCV's serif stroke font, drawn once at a large master size and scaled down with
// area interpolation: a glyph looks the same at every size, only finer or coarser,
// as in the game, and the output depends on nothing but the arguments.
//
// Only ASCII text can be drawn (the stroke font has no other characters); the words
// of the labels and all numbers are ASCII. Anything else is a programming error and
// throws std::invalid_argument.
#include <string>
#include <string_view>

#include <opencv2/core.hpp>

namespace qv::synth {

// Ink coverage of one line of lettering.
struct Schriftzug {
  cv::Mat maske;       // CV_8UC1: 255 full ink, 0 none, anti-aliased in between
  int oben = 0;        // row of the top of the digits (numbers) or capitals (words)
  int grundlinie = 0;  // row just below the baseline: oben + hoehe_px
  int links = 0;       // columns left of where the line starts (room for blur and shift)
};

// How one drawing of the typeface letters its numbers. The game draws one weight;
// another drawing of the same typeface (another renderer, a scaled window, a
// screenshot tool) shows other strokes, a sub-pixel shift and some blur, and digit
// templates cut from one drawing must still read the numbers of another.
inline constexpr int SPIEL_DICKE = 7;  // the game's own stroke thickness at the master size
struct Schriftbild {
  int dicke = SPIEL_DICKE;     // stroke thickness at the master size
  cv::Point2d versatz{0, 0};   // shift of the whole line, in output pixels
  double unschaerfe = 0.0;     // Gaussian sigma, in output pixels
  // An outline face (a TrueType file) that draws the digits instead of the stroke
  // font: another family's shapes, where a 9 is no turned 6. Its strokes are its own
  // (dicke does not apply); empty: the stroke font.
  std::string schriftdatei{};
  // The outline face at its own width; otherwise widened or narrowed as the stroke
  // font is, to the game's numerals (a "6" 0.686 times as wide as high).
  bool eigene_breite = false;
};

// A number as the game prints it: digits "0".."9", "/", "x" and blanks, each glyph
// laid out on its own with a small gap, so no two glyphs of a number touch (the
// glyph reader splits numbers into connected parts). hoehe_px is the height of a
// digit in pixels (at least 5). A "6" comes out about 0.686 times as wide as high
// in the game's own drawing; another drawing's weight widens or narrows it.
Schriftzug ziffern_zug(std::string_view text, int hoehe_px, const Schriftbild& schrift = {});

// A word of the pack labels (and any other lettering of the game): letters keep the
// typeface's own spacing, so serifs may touch. hoehe_px is the capital height.
Schriftzug wort_zug(std::string_view text, int hoehe_px);

// Lays a colour over a picture (8-bit BGR or BGRA) with the line's ink coverage as
// opacity; links_oben is where the line's left start and top of digits/capitals land. With
// umriss_px > 0 an outline of that many pixels in umriss_farbe is laid first, as the
// game rims its numbers. Parts outside the picture are clipped. BGRA pictures get
// their alpha raised to the ink's coverage.
void zug_auftragen(cv::Mat& bild, const Schriftzug& zug, cv::Point links_oben, const cv::Scalar& farbe,
                   int umriss_px = 0, const cv::Scalar& umriss_farbe = cv::Scalar(0, 0, 0));

// One glyph of the number typeface as a BGRA picture: colour farbe, alpha = coverage,
// as wide as its ink and as high as the digit line (hoehe_px), so glyphs drawn at one
// row line up; "x" sits on the baseline. A blank gives an empty picture of blank width.
cv::Mat ziffer_zeichnen(char zeichen, int hoehe_px, const cv::Scalar& farbe);

// The pack label above a shop field: a semi-transparent dark box with a light rim
// and the word centred in it. f = content height / 1440 (label strips are 260 x 46
// at f = 1). mitte is the label's centre in the picture (8-bit BGR or BGRA).
void etikett_zeichnen(cv::Mat& bild, cv::Point2d mitte, double f, std::string_view wort);

// Measures of the label at f = 1, for callers that need to place around it.
inline constexpr int ETIKETT_BREITE = 196;
inline constexpr int ETIKETT_HOEHE = 34;
inline constexpr int ETIKETT_SCHRIFT = 17;  // capital height of the label word

}  // namespace qv::synth
