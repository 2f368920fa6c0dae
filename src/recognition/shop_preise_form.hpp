#pragma once
// The price reader's second opinion: what a digit's shape proves and what it doubts.
// The templates are cut from one drawing of the game's lettering and read another
// drawing's strokes (heavier, lighter, blurred, another face) only as well as the two
// look alike. The shape holds in every drawing: where a digit's stroke closes round
// the ground (its holes) and where the ground reaches in from a side. Its places are
// shares of the glyph's height and width, so they stay where they are however thick
// or thin, blurred or sharp the strokes are drawn.
//
// A stroke blurred shut or broken open loses a hole but hardly ever gains one: a
// hole a digit does not have doubts its reading, and a hole picture proves a digit
// only against digits that could not have lost their way to it. Whatever the shape
// neither proves nor leaves undoubted stays unread.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::shop_preise {

// The shape's knobs, each with what it was measured on. Places are shares of the
// glyph's height (0 at its top) or width (0 at its left); areas shares of the height
// squared.
struct Formregeln {
  // Holes under this area are specks of noise and count for nothing (a speck is at
  // most 0.003).
  double loch_staub = 0.01;
  // Holes from this area on are a digit's own counters: a heavy 6's upper curl
  // touching its body encloses up to 0.045, a 9's tail closing onto its stem 0.02 to
  // 0.03, an 8's upper hole is 0.05 and more in the drawings whose 8s need the holes
  // to tell them. Only holes this large prove a digit; smaller ones still doubt one.
  double loch_sicher = 0.055;
  // One hole of a bowl: a 9's centre lies at 0.30 to 0.36, a 6's at 0.63 to 0.71,
  // each with room to spare; a bowl is at most schale_hoehe high, a 0's counter 0.64
  // to 0.91 and centred (hoch).
  double oben_bis = 0.42, unten_ab = 0.58, schale_hoehe = 0.62;
  double hoch_ab = 0.6;
  std::array<double, 2> hoch_mitte = {0.4, 0.6};
  // An 8's two holes: the upper centred above acht_oben_bis and at most
  // acht_oben_hoehe high, the lower centred below acht_unten_ab.
  double acht_oben_bis = 0.4, acht_oben_hoehe = 0.45, acht_unten_ab = 0.6;
  // A 4's counter stands above its crossbar: its centre above this.
  double vier_bis = 0.58;
  // An 8's outline narrows at its waist (taille_band), where a 0's is widest: narrower
  // than its widest row above or below by taille_anteil of the width (at least two
  // pixels, as noise may nibble one). An 8 whose waist broke shows a 0's tall hole.
  std::array<double, 2> taille_band = {0.35, 0.65};
  double taille_anteil = 0.15;

  // A 6 is an 8 whose upper bowl is open on the right: between its arm and its bowl
  // the ground reaches in from the right past the glyph's middle, where an 8's upper
  // bowl and waist stand at most 0.4 of its width in from the right (in every drawing
  // the 6's gap reaches 0.6 and more). A 9 is the same turned half round. The other
  // sides are measured alike: the rows of offen_band above the middle, mirrored below.
  std::array<double, 2> offen_band = {0.15, 0.5};
  double offen_tiefe = 0.55;
  // A 6's gap between arm and bowl spans rows, a 9's between tail and bowl as well
  // (0.086 and more of the height in the faces whose 6 and 9 stand open; the stroke
  // font closes its gap to a row or two); an 8 whose stroke blur or JPEG broke lets the
  // ground in through a row, two at small sizes. Open over this share of the height,
  // and at least offen_zeilen_mindestens rows, the glyph proves a 6 or 9; open in a
  // single row, it only doubts a digit closed there.
  double offen_zeilen_beweis = 0.08;
  int offen_zeilen_mindestens = 2;
  // A 3 is an 8 without its left strokes: between its bowls it starts right of
  // links_offen_ab of the width over links_offen_zeilen of the height, where an 8's
  // left strokes and waist stand. An 8 broken open misses a row or two there. Its
  // opening reaches above links_offen_oben over rows (as many as prove an opening,
  // below), where a 9 or 5 whose bowl or bar broke open is closed on the left by the
  // bowl or the stem and only open below.
  std::array<double, 2> links_offen_band = {0.25, 0.8};
  double links_offen_ab = 0.4;
  double links_offen_zeilen = 0.25;
  double links_offen_oben = 0.5;

  // A 1 is an upright stem: in the rows between its flag and its foot every row holds
  // one run, its edges wandering at most eins_wandern of the height (at least a pixel:
  // blur and a sub-pixel shift move an edge by one). A 3 that lost its lower curl, the
  // halves of a 0 whose hairlines fell under the threshold are curved.
  std::array<double, 2> eins_band = {0.35, 0.8};
  double eins_wandern = 0.06;

  // Holes where the read digit has none doubt the reading (a 9 whose tail closed a
  // second hole is no 0, an 8 with slit-like holes no 3). Off only to show in a test
  // what the rule keeps from being read wrong.
  bool loecher_zweifeln = true;
  bool operator==(const Formregeln&) const = default;
};

// An enclosed region of ground: where the glyph's stroke closes round it.
struct Loch {
  int flaeche = 0;     // pixels
  double mitte = 0.0;  // centre's height, 0 at the glyph's top, 1 at its foot
  double hoehe = 0.0;  // top to bottom
  double quer = 0.0;   // centre's place across, 0 at the glyph's left, 1 at its right
};
// The holes of a glyph's mask (255 on the glyph), top to bottom (left to right at one height); ground that reaches
// the mask's border is open, not a hole. The ground is 4-connected (the glyph is
// 8-connected, so a diagonal step closes a stroke); found by joining its runs row to
// row.
std::vector<Loch> loecher(const cv::Mat& maske);

// A quarter of a glyph's outline: a side above or below its middle.
enum class Seite { rechts_oben, rechts_unten, links_oben, links_unten };

// The shape of one glyph, each fact taken once when first asked.
class Form {
 public:
  // Holds both by reference: they must outlive the form.
  Form(const cv::Mat& maske, const Formregeln& regeln) : maske_(maske), r_(regeln) {}
  Form(const cv::Mat& maske, Formregeln&& regeln) = delete;
  // The holes larger than a speck, top to bottom.
  const std::vector<Loch>& loecher() const;
  // Whether the ground reaches in from that side past the middle (as on the right
  // above a 6's middle and never an 8's), in at least one row (zeilen_anteil 0) or in
  // that share of the rows (and at least offen_zeilen_mindestens); tiefe scales how
  // deep it must reach.
  bool offen(Seite seite, double zeilen_anteil, double tiefe = 1.0) const;
  // Open on the left between the bowls, up above the middle, as a 3 is and a 0, 5, 6,
  // 8 or 9 never is.
  bool links_offen() const;
  // A straight upright stem between the flag and the foot, as a 1 is.
  bool stamm() const;
  // An outline narrowing at the middle, as an 8's waist does and a 0's never.
  bool taille() const;
  const Formregeln& regeln() const { return r_; }
  const cv::Mat& maske() const { return maske_; }

 private:
  const cv::Mat& maske_;
  const Formregeln& r_;
  mutable std::optional<std::vector<Loch>> loecher_;
};

// The one digit of the candidates (the digits the templates left close) that the
// shape proves against every other one and does not doubt; '?' when it proves none.
// Proofs: two large holes, the upper above the middle, are an 8; one large tall hole
// a 0, against an 8 (whose broken waist shows one too) only where the outline does
// not narrow at the middle; one large low hole a 6 against a 0, 3 or 9, and
// against an 8 only where the ground reaches in on the right above it over rows; one
// large high hole a 9 against a 0, 3, 5 or 6, against an 8 only where it reaches in on
// the left below it; no hole and the left side open between the bowls a 3 against a
// 0, 6, 8 or 9. A 6 is never proved against a 5 (a 5 whose bowl closed shows both).
char beweist(const Form& form, std::string_view kandidaten);

// Whether the shape doubts a digit the templates read: it shows a hole the digit does
// not have there, the ground reaching in where the digit is closed in every face (a 0
// and an 8 on all four sides, a 6 but on the right above, a 9 but on the left below,
// in a single row; a 3 on the right, a 5 on the left above and the right below, over
// rows), or (a 1) no straight stem.
bool bezweifelt(const Form& form, char ziffer);

}  // namespace qv::shop_preise
