#pragma once
// Other drawings of the game's number lettering, and the price digit set a user
// would cut from one of them: templates are cut from the screen of the game the
// user plays, while the prices are read at every window size, where the same
// typeface comes out heavier or lighter, shifted by parts of a pixel and blurred.
// A reader tested only with templates cut from the very drawing it reads never
// meets that.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/ocr_probe.hpp"
#include "recognition/shop_preise.hpp"
#include "synth/renderer.hpp"
#include "synth/spielschrift.hpp"

namespace qv::test {

struct Zeichnung {
  std::string name;
  synth::Schriftbild schrift{};
  double preis_umriss = 2.0;  // reference pixels
};

// The game's own drawing, one with heavier strokes and a wider rim, one with lighter
// strokes and a thin rim.
Zeichnung spiel_zeichnung();
Zeichnung schwere_zeichnung();
Zeichnung leichte_zeichnung();
// The serif face of another family than the game's stroke font (Debian's fonts-liberation2).
inline constexpr const char* SERIF_SCHRIFTDATEI = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";
// A drawing in a serif face of another family (Liberation Serif Bold): a 9 that is
// no turned 6, an 8 with small holes, a 0 whose hole is lower than the stroke font's.
Zeichnung serif_zeichnung();

// Digits (or the lettering's other glyphs) white on a dark grey picture, grey, with
// 8 pixels of margin: glyphs as the glyph finder meets them, without a scene around.
cv::Mat ziffern_grau(std::string_view text, int hoehe, const synth::Schriftbild& schrift = {});

// The upright regular and bold faces Debian ships in fonts-dejavu-core,
// fonts-liberation2 and fonts-freefont-ttf, and the narrow faces of fonts-liberation,
// each at its own width: faces we did not choose, with 9s that are no turned 6, 1s
// that are a bare bar, 8s and 9s with small or slit-like holes. Named after the file.
std::vector<Zeichnung> debian_zeichnungen();
// Twelve more faces of Debian's font packages, drawn by lot from five kinds (serif,
// condensed, display, rounded, heavy: two of each and two more from all), each at
// its own width, and split by lot into halves: the reader's rules may be measured on
// the first half (abgestimmt true) and never on the second, whose sweep shows whether
// they hold on faces nobody looked at.
std::vector<Zeichnung> los_zeichnungen(bool abgestimmt);
// One of them (of the sweep's or of the lot's) by name; throws when there is none of that name.
Zeichnung debian_zeichnung(const std::string& name);

// The light frame line of a neighbour's tooltip, upright through the reading box of
// the price right of the coin, at its right end beside the digits: 3 pixels wide at
// a played height of 1080 and longer than the box is high. With a corner, the frame
// turns left along the box's top row, where the line meets the shelf's edge.
void hinweis_linie(cv::Mat& bild, capture::Punkt muenze, double ch, bool mit_ecke = false);

// The price set as a user gets it from a screen in this drawing: the shared glyph
// set cut from the reference screenshot by its recipe and the own "6" cut from the
// frozen shop's day counter, both drawn at 3440 x 1440 in the drawing, the own
// templates laid over the shared ones. ordner takes the pictures and templates.
shop_preise::Preissatz preissatz_aus(const synth::Renderer& renderer, const Zeichnung& zeichnung,
                                     const std::filesystem::path& ordner);

}  // namespace qv::test
