#pragma once
// The price reader's second opinion: what a digit's shape is. The templates are cut
// from one drawing of the game's lettering and read another drawing's strokes
// (heavier, lighter, blurred) only as well as the two look alike. The shape is where
// the stroke closes round the ground (its holes) and where the ground reaches in from
// a side; its places are shares of the glyph's height and width, so they stay where
// they are however thick or thin, blurred or sharp the strokes are drawn.
//
// What a digit's shape is, its face says: each template's shape is measured with
// the same functions as a glyph's (Vorlagenform), and a glyph is doubted where its
// shape differs from the template of the digit it is read as, and proves a digit where
// it has that digit's template shape and no other candidate's. No idea of a digit
// measured on our own drawings decides: a 6 that closes its curl, a 1 whose flag
// reaches far down, an 8 with slit-like holes are what their face's templates show.
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::shop_preise {

// The shape's knobs, each with what it was measured on. Places are shares of the
// glyph's height (0 at its top) or width (0 at its left); areas shares of the height
// squared.
struct Formregeln {
  // Holes under this area are specks of noise and count for nothing (a speck is at
  // most 0.003; the smallest counter of a digit, a closed curl of a heavy 6, 0.02).
  double loch_staub = 0.01;
  // A hole of the glyph is the template's hole when their centres lie at most this
  // far apart in height and across, ...
  double loch_mitte = 0.12, loch_quer = 0.25;
  // ... and their areas differ at most by this factor either way (the threshold and
  // blur shrink or swell a small window's counters by up to a third; a heavy 6's
  // closed curl, 0.033, is no 8's upper hole, 0.062).
  double loch_faktor = 1.6;

  // Rows of offen_band above the middle (mirrored below it for the lower sides) in
  // which the ground reaches in from a side past offen_tiefe of the width: a 6's gap
  // between arm and bowl on its right above, a 9's tail on its left below, a 3's left
  // between its bowls. A side is open over rows from offen_zeilen_beweis of the height
  // and at least offen_zeilen_mindestens rows (a stroke that blur or JPEG broke lets
  // the ground in through a row, two at small sizes).
  std::array<double, 2> offen_band = {0.15, 0.5};
  double offen_tiefe = 0.55;
  // A template is closed on a side where the ground reaches past zu_tiefe of the width
  // in none of those rows: a stroke at the side's edge (a 0's, an 8's), not one near
  // the middle that another drawing stands a little further in (a 7's stem).
  double zu_tiefe = 0.4;
  double offen_zeilen_beweis = 0.08;
  int offen_zeilen_mindestens = 2;
  // A side closed by a stroke near the middle (a 7's stem beside the ground below its
  // bar) lies a little further in or out as the face draws the digit larger or smaller
  // than its template (hinting sets a stroke's pixels anew at every size): a digit
  // without counter or stem is doubted there only where the ground also reaches
  // umriss_spiel of the width past the template's own deepest reach (bucht). The 7s of
  // five faces reached 0.40 to 0.46 there at 17 to 36 pixels, their templates 0.38 and
  // 0.39; where a template's stroke stands at the side's edge, zu_tiefe still bounds.
  double umriss_spiel = 0.1;
  // An opening that tells a digit from one whose holes it shares (a 6 from an 8, a 5
  // from a 6) spans at least beweis_zeilen rows. Two or three broken rows open a side
  // as far: there the templates' second look must stand against the shape's digit.
  // Four rows left a heavy face's 9 (its tail's gap) and a light face's 3 unread in
  // one price of eight and caught no broken digit the templates did not catch too.
  int beweis_zeilen = 2;
  // ... and over at least beweis_anteil of the rows the proved digit's template is open
  // there (scaled to the glyph's height): a 6 broken at its foot by two columns opens
  // its lower left over 2 of 19 rows where a serif 5's template stands open over a
  // quarter of its height.
  double beweis_anteil = 0.5;
  // A 3 is an 8 without its left strokes: between its bowls it starts right of
  // links_offen_ab of the width over links_offen_zeilen of the height, and reaches
  // above links_offen_oben over more rows than a broken stroke opens (beweis_zeilen).
  // A glyph read as a 3 that is open there over less than half of links_offen_zeilen,
  // or in no row above links_offen_oben, is another digit broken open (a 4 whose bar
  // opened to its counter, an 8 broken from its top).
  std::array<double, 2> links_offen_band = {0.25, 0.8};
  double links_offen_ab = 0.4;
  double links_offen_zeilen = 0.25;
  double links_offen_oben = 0.5;

  // A stem: rows of one run each, its edges wandering at most stamm_wandern of the
  // height (at least a pixel: blur and a sub-pixel shift move an edge by one), over at
  // least stamm_laenge of the height. Where the template is one, the glyph must be one
  // too over the template's stem, less stamm_rand at either end (a smaller drawing
  // rounds the flag's and the foot's rows).
  double stamm_wandern = 0.06;
  double stamm_laenge = 0.35;
  double stamm_rand = 0.06;

  // An outline narrowing at its waist (taille_band), where a 0's is widest: narrower
  // than its widest row above or below by taille_anteil of the width (at least two
  // pixels, as noise may nibble one).
  std::array<double, 2> taille_band = {0.35, 0.65};
  double taille_anteil = 0.15;
  // A digit whose template narrows at its waist (a 3, between its bowls) is told from
  // one whose template does not (a 0) only by a glyph that narrows there too, in more
  // than half of the waist's rows: a 9 broken on its left beside its bowl opens as a
  // 3 does, but keeps the 0's outline save in the rows the break cut.
  bool taille_beweist = true;

  // A narrow opening closes when the face draws its digit small: the template shrunk to
  // a glyph's height shows where (vorlagenform). The pixel grid places the opening's
  // edges anew at every height, so that it closes at some heights and not at the next:
  // the game's 6 closes its curl at 10, 12 and 15 pixels and not at 11, 13 or 14, its
  // template shrunk at 12 and below; at thickness 10 the 6 closes at 23 pixels, its
  // template at 22. The templates are measured at every height within klein_spanne of
  // the glyph's either way.
  double klein_spanne = 0.2;

  // Where the templates leave digits close and the shape proves one of them, the glyph
  // must not have another candidate's stroke: ink where the proved digit's template has
  // ground and the other's template has ink, which a broken digit keeps (a 9 broken open
  // on its left keeps its bowl's left, which a 3 has not; an 8 broken on its upper right
  // the crossing of its waist, above a 6's bowl). The face's own templates say where each
  // digit has ink. The glyph is laid on the proved template where it covers it best, at
  // most fremd_schieben cells of the comparison box (32 to the glyph's height) from where
  // the box put it: the box fits by the outline, which rounds to a pixel (at 17 to 25
  // pixels a cell is 0.5 to 0.8 of one), and a sound heavy 0 laid as the box put it
  // has 20 to 24 cells on an 8's waist. Ground further than fremd_rand cells from the
  // proved template's ink counts: nearer, another size, weight or blur lays its edge.
  // Doubted where the glyph has ink there over fremd_zellen cells and fremd_anteil of
  // the rival's ink there.
  int fremd_schieben = 1;
  double fremd_rand = 1.0;
  int fremd_zellen = 12;
  double fremd_anteil = 0.25;

  // Each rule can be switched off, to show in a test what it keeps from being read wrong.
  bool loecher_zweifeln = true;  // a hole the template has not doubts the digit
  bool seiten_zweifeln = true;   // ground reaching in where the template is closed doubts it
  bool umriss_zweifeln = true;   // ... and of a digit without counter or stem, past zu_tiefe there
  bool kennzeichen_zweifeln = true;  // the opening that tells it from a digit of its holes shut doubts it
  bool stamm_zweifeln = true;    // no stem where the template is one doubts it
  bool beweisen = true;          // the shape decides between digits the templates leave close
  bool klein_zweifeln = true;    // a rival whose template has the glyph's holes near its height is not told apart
  bool tinte_zweifeln = true;    // a rival's stroke where the proved digit has ground proves nothing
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
inline constexpr std::array<Seite, 4> SEITEN = {Seite::rechts_oben, Seite::rechts_unten, Seite::links_oben,
                                                Seite::links_unten};

// What a shape shows, measured alike on a glyph and on a template.
struct Gestalt {
  int hoehe = 0;
  std::vector<Loch> loecher;    // larger than a speck, top to bottom
  std::array<int, 4> offen{};   // per side (in the order of Seite): the rows open there
  std::array<int, 4> nah{};     // the same past zu_tiefe: 0 where the side is closed
  std::array<double, 4> bucht{};  // per side: how far the ground reaches in there at its deepest (share of the width)
  bool links_offen = false;     // open on the left between the bowls, as a 3
  bool taille = false;          // narrowing at the middle, as an 8's outline
  // The rows (shares of the height, from and to) of a straight upright stem, when it
  // has one at least stamm_laenge long, as a 1 has between its flag and its foot.
  std::optional<std::pair<double, double>> stamm;
  // Of a template with a counter: the sides on which it stands open where another
  // template of its set whose holes it shares is closed (a 6's gap beside its arm,
  // where the 8 closes its upper bowl).
  std::array<bool, 4> kennzeichen{};
  // Taken from another digit's template turned half round (the 9 of a set without one):
  // not the face's own drawing of the digit, so its ground says nothing of where the
  // digit has no ink.
  bool gedreht = false;
  // Its ink in the comparison box, placed as the box holds a glyph (255 on ink), and per
  // cell how far it lies from that ink (0 on it), in cells.
  cv::Mat tinte, abstand;
  double flaeche(const Loch& l) const { return static_cast<double>(l.flaeche) / (static_cast<double>(hoehe) * hoehe); }
};

// The shape of one glyph's mask, each fact taken once when first asked.
class Form {
 public:
  // Holds both by reference: they must outlive the form.
  Form(const cv::Mat& maske, const Formregeln& regeln) : maske_(maske), r_(regeln) {}
  Form(const cv::Mat& maske, Formregeln&& regeln) = delete;
  // The holes larger than a speck, top to bottom.
  const std::vector<Loch>& loecher() const;
  // The rows in which the ground reaches in from that side past the middle (past
  // tiefe of the width; offen_tiefe when none is given).
  int offene_zeilen(Seite seite) const;
  int offene_zeilen(Seite seite, double tiefe) const;
  // Open there over rows (offen_zeilen_beweis, at least offen_zeilen_mindestens).
  bool offen(Seite seite) const { return offene_zeilen(seite) >= ueber_zeilen(); }
  int ueber_zeilen() const;
  // Open on the left between the bowls, up above the middle, as a 3 is and a 0, 5, 6,
  // 8 or 9 never is.
  bool links_offen() const;
  // The rows of links_offen_band in which the ground reaches in from the left past
  // links_offen_ab, and of those the ones above links_offen_oben.
  std::pair<int, int> links_zeilen() const;
  // A straight upright stem over the rows from..to (shares of the height), the flag
  // above leaning out to the left only and the foot below spreading to both sides.
  bool stamm(double von, double bis) const;
  // The longest straight stem, when it is at least stamm_laenge long.
  std::optional<std::pair<double, double>> laengster_stamm() const;
  // An outline narrowing at the middle, as an 8's waist does and a 0's never.
  bool taille() const;
  // The rows of taille_band in which the outline narrows so, and the band's rows.
  std::pair<int, int> taille_zeilen() const;
  // Every fact at once, as a template's shape is kept.
  Gestalt gestalt() const;
  const Formregeln& regeln() const { return r_; }
  const cv::Mat& maske() const { return maske_; }
  // The glyph's ink in the comparison box, placed as the templates' (255 on ink).
  const cv::Mat& kastentinte() const;

 private:
  const cv::Mat& maske_;
  const Formregeln& r_;
  mutable std::optional<std::vector<Loch>> loecher_;
  mutable std::array<int, 4> offen_ = {-1, -1, -1, -1};
  mutable cv::Mat tinte_;
};

// The shape of a template (a normalised 24 x 32 box): its glyph as the glyph finder
// finds it in the box, measured as a glyph is. Nothing when the box holds no glyph.
// gedreht: the template turned half round first (the 9 of a face is its 6 turned).
// hoehe: the box shrunk first to a glyph's height (below the box's own), as the face
// draws the digit that small: a narrow opening there may close (a heavy 6's curl).
std::optional<Gestalt> vorlagenform(const cv::Mat& vorlage, const Formregeln& regeln, bool gedreht = false,
                                    int hoehe = 0);
// The heights at which the templates are measured for a glyph of the given height:
// within klein_spanne of it either way (at least a pixel), 0 for the templates' own
// height and above.
std::vector<int> hoehen_um(int hoehe, const Formregeln& regeln);
// Per digit, its template's shapes at those heights.
using Formen_um = std::map<char, std::vector<Gestalt>>;
// Marks in each template of a set the openings that tell it from the others whose
// holes it shares (kennzeichen).
void kennzeichen_setzen(std::vector<Gestalt*> formen, const Formregeln& regeln);
// Whether the glyph, laid where it covers the template best, has ink where the template
// has none (further than fremd_rand cells of the box from its ink) and the rival's
// template has: over at least fremd_zellen cells and fremd_anteil of the rival's ink there.
bool fremde_tinte(const Form& form, const Gestalt& vorlage, const Gestalt& rivale, const Formregeln& regeln);

// Whether the glyph's shape differs from the template shape of the digit it is read as
// in a way no drawing of that digit shows: a hole the template has not (a 9 whose tail
// closed is no 0; a heavy 6 whose template closes its curl keeps both holes), the
// ground reaching in over rows where the template is closed in every row or shut where
// the template of a 3 stands open between its bowls, an opening that tells the digit
// from one whose holes it shares shut (a 6 closed where the 8 is: an 8 that lost its
// top), or no stem where the template is one. A hole the glyph lost, a side blurred
// shut, doubt nothing: a broken or blurred stroke does that; but a lost hole beside a
// row of ground reaching in where the template closes that half does (a 6 whose curl
// stands ajar, read as an 8 without its upper hole).
bool bezweifelt(const Form& form, const Gestalt& vorlage);

// Whether the glyph has the template's shape: its holes, no other holes, open where the
// template is open over rows and closed where it is closed, the stem, the left opening
// and the waist as the template has them.
bool gleicht(const Form& form, const Gestalt& vorlage);

// The one candidate (digit and template shape) whose shape the glyph has and does not
// doubt, where it has no other candidate's shape and every other candidate's template
// has other holes (holes alone tell digits apart in every face: the outlines of a 2
// and a 7 differ from drawing to drawing by more than between them); '?' otherwise.
// um_die_hoehe: the templates' shapes at heights around the glyph's (hoehen_um), where
// known. A rival whose template shows the glyph's holes at one of them is not told
// apart by them: a 6 whose curl stands ajar in its template and closes that small has
// an 8's holes. Nor is a candidate proved whose glyph has another candidate's stroke
// where its own template has ground (fremde_tinte with the fremd_ knobs).
char beweist(const Form& form, const std::vector<std::pair<char, const Gestalt*>>& kandidaten,
             const Formen_um* um_die_hoehe = nullptr);

}  // namespace qv::shop_preise
