#pragma once
// Reads the price printed right of the gold coin of every shop field. The price is
// what stays readable when the player froze the shop, so the frozen-shop memory
// recognises a shop by it. A price is 1..999 or nothing: whatever is in doubt is
// nothing, never a guess, since a wrong price would confirm or reject a shop falsely.
//
// In the box right of the coin the shelf's edge and a neighbour's frame line are
// cleared, the glyphs found and each read twice: by the digit templates (cut from one
// drawing of the lettering, so they read another drawing only as well as the two look
// alike) and by its shape (shop_preise_form.hpp: holes and open sides, measured on the
// glyph and on each template of the set alike). A digit is read where the templates
// read it for sure and its shape does not differ from its template's, or where the
// templates leave digits close and the glyph has the template shape of one of them
// alone; where the two contradict each other, and for every glyph not read as a digit
// (also one cut by the box's edge), the price stays unread. The knobs are one struct,
// Einstellungen, the template side's margins and the shape's rules included.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "recognition/capture.hpp"
#include "recognition/ocr_probe.hpp"
#include "recognition/shop_preise_form.hpp"

namespace qv::shop_preise {

namespace fs = std::filesystem;

// The accepted glyph sizes, as shares of the played height (the reading box is the shop's layout).
inline constexpr std::array<double, 2> ZIFFER_H = {0.017, 0.03};
inline constexpr std::array<double, 2> ZIFFER_B = {0.008, 0.026};
inline constexpr int MAX_ZIFFERN = 3;
inline constexpr std::array<int, 2> PREIS_BEREICH = {1, 999};
inline constexpr int MIN_KASTEN = 10;

// The reader's knobs, each with what it was measured on; heights and widths are shares
// of the played height, the shelf's and the frame line's shares of the reading box.
struct Einstellungen {
  // The glyph sizes a digit may have: the digits are ziffer_hoehe high. Narrower parts
  // are specks or remnants, wider or higher ones digits run together.
  double ziffer_hoehe = 0.0243;
  std::array<double, 2> ziffer_h = ZIFFER_H;
  std::array<double, 2> ziffer_b = ZIFFER_B;
  // The template side of the decision: a digit is sure where it leads every other by
  // sicherheit.abstand or wins the second look by sicherheit.entscheid (ocr_probe.hpp),
  // and a price is read where its weakest digit reaches guete_schwelle.
  ocr_probe::Sicherheit sicherheit{};
  double guete_schwelle = ocr_probe::GUETE_SCHWELLE;

  // Foreground that no glyph holds, at least this share of a digit's height squared,
  // leaves the price unread: a thin face's digit that the threshold broke into pieces
  // too small for the glyph finder left 0.085 to 0.2 (72 read as 7), the specks beside
  // prices read right at most 0.075, nearly all none.
  double krumen = 0.05;
  // A part narrower than a digit but as high as one (blur and the threshold take a
  // pixel or so of the 0.0243) is a 1 where the templates read it as one for sure:
  // in sans faces the 1 is a bare bar 0.2 to 0.3 as wide as high, narrower than
  // ziffer_b's least width at small windows.
  double eins_hoehe = 0.021;
  // The digits of a price are all as high as each other: a glyph lower than this share
  // of the price's highest one is what the threshold left of a light digit (the foot of
  // a 1 read as a 7, an 8 without its top as a 6), a remnant no whole digit; blur and
  // the threshold take a pixel or two (0.9 and more of the highest in the sweeps).
  double gleich_hoch = 0.88;

  // Share of the box width that a row's foreground must cover to be the shelf edge.
  double regal_anteil = 0.8;
  // Where the digits' tops break the shelf edge: the least share of the box width on
  // which the edge row lies over the dark ground.
  double regal_frei = 0.5;
  // Columns that hold nothing but a run from the box's top (or foot) show the shelf
  // alone: where the digits' rims reach into a shelf two rows deep, no row of it lies
  // over enough dark ground, but these columns still show how deep it is. They count
  // when at least this share of the box width holds only the shelf, its run at most
  // this share of the box height deep; a row is shelf where regal_anteil of them hold it.
  double regal_spalten = 0.1;
  double regal_tiefe = 1.0 / 3;

  // A part that is a straight line (one run per row, its edges wandering at most
  // linie_wandern pixels) running through the whole reading box is a frame's edge (a
  // neighbour's tooltip), no digit nor remnant of one: a digit and every piece of one is
  // lower than the box. The box's outer linie_rand on top and at its foot, which no
  // digit reaches (the box is 1.14 digit heights high), is not judged: there the shelf
  // or a frame's corner may join the line.
  int linie_wandern = 1;
  double linie_rand = 0.06;

  // A glyph that touches the reading box's edge and goes on beyond it is cut (a face
  // whose figures overflow the box): read, it would be another digit (409 as 405).
  // Off only to show in a test what the rule keeps from being read wrong.
  bool angeschnitten_zweifelt = true;

  // What a digit's shape is and doubts (shop_preise_form.hpp).
  Formregeln form;
  bool operator==(const Einstellungen&) const = default;
};

// The shared set's "6" is cut from a fragment; the own "6" comes from the day
// counter of a frozen-shop screenshot, drawn in exactly the price digits' size.
struct NeueZiffer {
  char zeichen;
  const char* bild;  // relative to the program's own folder
  std::array<int, 4> kasten;
  int schwelle;
  int position;
};
inline constexpr std::array<NeueZiffer, 1> NEUE_ZIFFERN = {
    {{'6', "shots/referenz/shop_eingefroren.png", {1500, 20, 1560, 90}, 200, 0}}};
inline constexpr std::array<double, 2> NEUE_AR = {0.45, 0.95};
inline constexpr std::array<int, 2> NEUE_H = {24, 60};

struct Preislesung {
  std::optional<int> preis;
  std::string text;
  double guete = 0.0;
};

// The price set: a digit set with each template's shape measured once, as the reader
// measures a glyph's, and the 9's (which no set holds) from its 6 turned half round.
class Preissatz : public ocr_probe::Ziffernsatz {
 public:
  explicit Preissatz(ocr_probe::Ziffernsatz satz, const Formregeln& regeln = {});
  // The shapes measured with these rules (those of the set's building, or measured
  // anew for other ones); a digit without a template has none, the 9 but from a 6.
  const std::map<char, Gestalt>& formen(const Formregeln& regeln) const;
  // Per digit its template's shapes shrunk to the heights around a glyph's (hoehen_um),
  // as the face draws its digits that small: with the set's rules measured at a height's
  // first use and kept for every thread and copy of the set. Safe to call from any thread.
  const Formen_um& formen_um(const Formregeln& regeln, int hoehe) const;
  // Where a glyph turned half round stands between the "6" and the template of digit b
  // turned too (ocr_probe::zwischen): 1 is the 9, 0 digit b. Made ready per digit with
  // the set, as every glyph in doubt about a 9 asks.
  double zwischen_neun(const cv::Mat& gedreht, char b) const;

 private:
  Formregeln regeln_;
  std::map<char, Gestalt> formen_;
  std::map<char, ocr_probe::Trennung> neun_trennungen_;  // of a set with a "6"
  std::uint64_t kennung_ = 0;  // tells the sets apart for shapes measured with other rules
  struct Hoehenformen;
  struct Geteilt;
  std::shared_ptr<Geteilt> geteilt_;  // the shapes per glyph height, shared by the set's copies
};
std::map<char, Gestalt> formen_messen(const ocr_probe::Ziffernsatz& satz, const Formregeln& regeln, int hoehe = 0);

using Satz = std::shared_ptr<const Preissatz>;

// The own digit folder, fixed on first use.
fs::path preis_ordner();

// The price set (shared glyph set with the own templates laid over it), kept for
// the process while its folders stay the same; null when there is no shared set (sought again at the next call).
// A shared manifest that is not JSON is an error.
std::expected<Satz, std::string> ziffernsatz(bool neu = false);

// The grey reading box with the rows of the shelf edge that reach into its top or
// foot cleared; foreground is brighter than schwelle.
cv::Mat regal_abschneiden(const cv::Mat& box, int schwelle, const Einstellungen& e = {});

// The price right of the coin centre; ch is the played area's height. Reads the box
// and the ring of pixels around it (where a glyph at the box's edge shows whether the
// box cut it): grau must hold the picture there.
Preislesung preis_lesen(const cv::Mat& grau, capture::Punkt muenze, double ch, const Preissatz* satz = nullptr,
                        const Einstellungen& e = {});

// One price or nothing per field: felder fields, coin positions in field order
// (padded with nothing up to felder). Picture BGR or grey; satz defaults to the
// price set. Errors: the shared manifest is not JSON.
std::expected<std::vector<std::optional<int>>, std::string> preise_zum_fund(
    const capture::Bildrahmen& rahmen, std::size_t felder, const std::vector<std::optional<capture::Punkt>>& muenz_pos,
    const Preissatz* satz = nullptr, const Einstellungen& e = {});

// The same for the fields of a found shop, in its field order.
std::expected<std::vector<std::optional<int>>, std::string> preise_zum_fund(
    const capture::Bildrahmen& rahmen, const capture::ShopFund& fund, const Preissatz* satz = nullptr,
    const Einstellungen& e = {});

// Cuts the own templates anew from the reference pictures below programm (the
// program's own folder when empty) into ordner; one message per row of NEUE_ZIFFERN. Accepted
// templates are merged into the stored manifest: entries that were not cut anew
// stay, and nothing is written when nothing was accepted.
std::vector<std::string> vorlagen_erneuern(const fs::path& ordner = preis_ordner(),
                                           const fs::path& programm = fs::path());

}  // namespace qv::shop_preise
