/*
 * Turns numbers and words into greyscale coverage masks at a requested pixel height and blends
 * them into 8-bit images. Text is first drawn large on a master canvas whose digit and capital
 * rows are measured once per process, then cut to its ink and shrunk to size. Digits come from
 * OpenCV's stroke font or from an outline font file fitted to the same master rows, so both go
 * through one scaling step. A Schriftzug carries the mask with the offsets of its reference rows,
 * and these let callers place text by digit or capital height whatever sticks out above or below.
 * The label box builds on the same word and blending steps.
 */
#include "synth/spielschrift.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

namespace qv::synth {
namespace {

constexpr int SCHRIFT = cv::FONT_HERSHEY_TRIPLEX;
constexpr double MEISTER_SKALA = 4.0;
constexpr int MEISTER_DICKE = SPIEL_DICKE;
// The game's numerals are a little wider than the stroke font's: a "6" is 24 x 35.
constexpr double SECHS_SEITENVERHAELTNIS = 0.686;
// Gap between the glyphs of a number and width of a blank, in digit heights.
constexpr double ZIFFERN_ABSTAND = 0.16;
// At a digit height of 35 a gap is 5.6 pixels and a blank 14. A blank is laid out like a glyph and
// gets a gap on both sides, so two digits around it stand about 25 pixels apart.
constexpr double LEERZEICHEN = 0.4;
// Characters ziffern_zug accepts besides the blank, which it handles before looking here.
constexpr std::string_view ZIFFERN_ZEICHEN = "0123456789/x";

// The master canvas every glyph and word is drawn on, before scaling.
struct Meister {
  int breite_rand = 0;  // left margin of the pen
  int hoehe = 0;        // canvas rows
  int grundlinie = 0;   // pen baseline row
  int ziffer_oben = 0, ziffer_unten = 0;    // ink rows of "0": [oben, unten)
  int versal_oben = 0, versal_unten = 0;    // ink rows of "H"
  double streckung = 1.0;                   // horizontal stretch of the whole typeface
};

// Reads only the margin, the rows and the baseline of m, so meister() can call it while the ink
// rows and the stretch are still unset.
cv::Mat auf_leinwand(std::string_view text, const Meister& m, int dicke = MEISTER_DICKE) {
  int grund = 0;
  const cv::Size groesse = cv::getTextSize(std::string(text), SCHRIFT, MEISTER_SKALA, dicke, &grund);
  cv::Mat leinwand(m.hoehe, groesse.width + 2 * m.breite_rand, CV_8UC1, cv::Scalar(0));
  cv::putText(leinwand, std::string(text), cv::Point(m.breite_rand, m.grundlinie), SCHRIFT, MEISTER_SKALA,
              cv::Scalar(255), dicke, cv::LINE_8);
  return leinwand;
}

// Half-open range of rows (spalten = false) or columns holding ink; {0, 0} when empty.
std::pair<int, int> tinten_bereich(const cv::Mat& tinte, bool spalten) {
  cv::Mat summe;
  // Reducing along dimension 0 leaves one maximum per column, along 1 one per row; either way the
  // result is a single line that one index can walk. Rows 0, 0, 255, 255, 0 give {2, 4}. The
  // backward search needs no bound, as ink was already found.
  cv::reduce(tinte, summe, spalten ? 0 : 1, cv::REDUCE_MAX, -1);
  const int n = static_cast<int>(summe.total());
  int anfang = 0;
  while (anfang < n && summe.at<uchar>(anfang) == 0) ++anfang;
  if (anfang == n) return {0, 0};
  int ende = n;
  while (summe.at<uchar>(ende - 1) == 0) --ende;
  return {anfang, ende};
}

// The measurements are taken on the first call and shared from then on; a local static is
// initialised once even when several threads arrive together. The order inside matters: margin,
// rows and baseline must be set before auf_leinwand can draw the "0", "H" and "6" that are
// measured.
const Meister& meister() {
  static const Meister m = [] {
    Meister r;
    int grund = 0;
    const cv::Size h = cv::getTextSize("H", SCHRIFT, MEISTER_SKALA, MEISTER_DICKE, &grund);
    r.breite_rand = 2 * MEISTER_DICKE + h.height / 2;
    r.hoehe = 3 * h.height;
    r.grundlinie = 2 * h.height;
    const auto [zo, zu] = tinten_bereich(auf_leinwand("0", r), false);
    const auto [vo, vu] = tinten_bereich(auf_leinwand("H", r), false);
    r.ziffer_oben = zo;
    r.ziffer_unten = zu;
    r.versal_oben = vo;
    r.versal_unten = vu;
    const cv::Mat sechs = auf_leinwand("6", r);
    const auto [so, su] = tinten_bereich(sechs, false);
    const auto [sl, sr] = tinten_bereich(sechs, true);
    // Wanted over measured width-to-height ratio of the "6". If it measured 60 x 100, the stretch
    // would be 0.686 / 0.6, about 1.14.
    r.streckung = SECHS_SEITENVERHAELTNIS / (static_cast<double>(sr - sl) / (su - so));
    return r;
  }();
  return m;
}

// The stroke font's slash reaches far above and below the digits; the game's spans
// just the digit height, leaning like the digits' own diagonals.
cv::Mat schraegstrich(const Meister& m, int dicke) {
  const int hoehe = m.ziffer_unten - m.ziffer_oben;
  const int halb = dicke / 2;
  cv::Mat leinwand(m.hoehe, hoehe / 2 + 2 * m.breite_rand, CV_8UC1, cv::Scalar(0));
  // Both ends are pulled in by half the stroke, so that the thick line's caps stay within the
  // digit rows instead of growing past them.
  cv::line(leinwand, cv::Point(m.breite_rand, m.ziffer_unten - 1 - halb),
           cv::Point(m.breite_rand + hoehe / 2, m.ziffer_oben + halb), cv::Scalar(255), dicke, cv::LINE_8);
  return leinwand;
}

// Accepts 0x20 to 0x7e, blank included. An umlaut in UTF-8 consists of bytes above that range and
// therefore throws.
void nur_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
      throw std::invalid_argument("Spielschrift kennt nur ASCII: " + std::string(text));
    }
  }
}

// Scales a master line (ink in rows [oben_m, unten_m) = one digit or capital height)
// to hoehe_px and its width by streckung more, cutting it to the ink first.
Schriftzug skalieren(const cv::Mat& zeile, int oben_m, int unten_m, int hoehe_px, double streckung) {
  auto [zeile_an, zeile_aus] = tinten_bereich(zeile, false);
  if (zeile_an == zeile_aus) zeile_an = zeile_aus = oben_m;
  // The cut covers at least the reference rows and grows where ink passes them, so a descender or
  // a thicker stroke is kept and does not change the scale.
  const int von = std::min(zeile_an, oben_m);
  const int bis = std::max(zeile_aus, unten_m);
  auto [spalte_an, spalte_aus] = tinten_bereich(zeile, true);
  // A line without ink keeps its full width, so a number made only of blanks still yields an empty
  // mask of that width. In other lines, blanks at either end are cut away with the margin.
  if (spalte_an == spalte_aus) {
    spalte_an = 0;
    spalte_aus = zeile.cols;
  }
  const cv::Mat ausschnitt = zeile(cv::Range(von, bis), cv::Range(spalte_an, spalte_aus));

  // The scale comes from the reference rows, not from the cut. With reference rows [100, 200), ink
  // rows [80, 240) and a height of 35, sy is 0.35: the mask becomes 56 rows high, oben is 7 and
  // grundlinie 42.
  const double sy = static_cast<double>(hoehe_px) / (unten_m - oben_m);
  const double sx = sy * streckung;
  const int breite = std::max(1, static_cast<int>(std::lround(ausschnitt.cols * sx)));
  const int hoehe = std::max(1, static_cast<int>(std::lround(ausschnitt.rows * sy)));
  Schriftzug zug;
  cv::resize(ausschnitt, zug.maske, cv::Size(breite, hoehe), 0, 0, cv::INTER_AREA);
  zug.oben = static_cast<int>(std::lround((oben_m - von) * sy));
  zug.grundlinie = zug.oben + hoehe_px;
  return zug;
}

// Another drawing's shift and blur, with a margin around the line for both to spread into.
Schriftzug verziehen(Schriftzug zug, const Schriftbild& s) {
  if (s.versatz == cv::Point2d() && s.unschaerfe <= 0.0) return zug;
  // The blur is given three sigmas of room. A shift of (0.5, 0) with a blur of 0.5 gives 1 +
  // ceil(2.0) = 3 pixels on each side.
  const int rand = 1 + static_cast<int>(std::ceil(std::abs(s.versatz.x) + std::abs(s.versatz.y) + 3.0 * s.unschaerfe));
  cv::Mat breiter;
  cv::copyMakeBorder(zug.maske, breiter, rand, rand, rand, rand, cv::BORDER_CONSTANT, 0);
  const cv::Matx23d schieben(1, 0, s.versatz.x, 0, 1, s.versatz.y);
  cv::warpAffine(breiter, zug.maske, schieben, breiter.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
  if (s.unschaerfe > 0.0) cv::GaussianBlur(zug.maske, zug.maske, cv::Size(), s.unschaerfe);
  // The offsets grow by the margin but not by the shift, so the caller's anchor stays where the
  // undistorted line would be and the shift shows in the picture.
  zug.oben += rand;
  zug.grundlinie += rand;
  zug.links += rand;
  return zug;
}

void pruefe_hoehe(int hoehe_px) {
  if (hoehe_px < 5) throw std::invalid_argument("Spielschrift: Hoehe unter 5 Pixel");
}

// The colour fills every pixel, the fully transparent ones too; only alpha follows the mask.
cv::Mat als_bgra(const Schriftzug& zug, const cv::Scalar& farbe) {
  cv::Mat bild(zug.maske.size(), CV_8UC4, cv::Scalar(farbe[0], farbe[1], farbe[2], 0));
  cv::Mat kanaele[4];
  cv::split(bild, kanaele);
  kanaele[3] = zug.maske.clone();
  cv::merge(kanaele, 4, bild);
  return bild;
}

// Blends colour into bild where maske (placed at ecke) has coverage.
void mischen(cv::Mat& bild, const cv::Mat& maske, cv::Point ecke, const cv::Scalar& farbe, double deckkraft = 1.0) {
  // Clipping to the image lets ecke be negative or the mask overhang; the mask is then read
  // relative to ecke, not to the clipped rectangle.
  const cv::Rect ziel = cv::Rect(ecke, maske.size()) & cv::Rect(0, 0, bild.cols, bild.rows);
  if (ziel.empty()) return;
  const int kanaele = bild.channels();
  for (int y = ziel.y; y < ziel.y + ziel.height; ++y) {
    const uchar* m = maske.ptr<uchar>(y - ecke.y);
    uchar* p = bild.ptr<uchar>(y);
    for (int x = ziel.x; x < ziel.x + ziel.width; ++x) {
      const double a = m[x - ecke.x] / 255.0 * deckkraft;
      if (a <= 0.0) continue;
      uchar* px = p + static_cast<ptrdiff_t>(x) * kanaele;
      // Full coverage at an opacity of 0.72 takes a channel of 100 with colour 30 to 100 * 0.28 +
      // 30 * 0.72 = 49.6, stored as 50. In a BGRA image alpha is only ever raised, so a faint edge
      // cannot make an opaque pixel more transparent.
      for (int k = 0; k < 3; ++k) px[k] = cv::saturate_cast<uchar>(px[k] * (1.0 - a) + farbe[k] * a);
      if (kanaele == 4) px[3] = std::max<uchar>(px[3], cv::saturate_cast<uchar>(a * 255.0));
    }
  }
}

// The digits of an outline face: each glyph filled at the master size on a canvas of
// the master's rows, its digit line ("0") spanning the stroke font's digit rows, so
// that the scaling below treats both faces alike.
class Umrissschrift {
 public:
  // Finds the pixel size by trial: draw a "0", measure it, correct in proportion. If 100 rows are
  // wanted and size 100 gives 70, the next try is 143; repeating this absorbs rounding. The
  // vertical shift is measured last because it depends on the final size.
  explicit Umrissschrift(const std::string& datei) : ft_(cv::freetype::createFreeType2()) {
    ft_->loadFontData(datei, 0);
    const Meister& m = meister();
    // The face's pixel height that gives a "0" the stroke font's digit height.
    const int soll = m.ziffer_unten - m.ziffer_oben;
    pixel_ = soll;
    for (int i = 0; i < 3; ++i) {
      const auto [o, u] = tinten_bereich(roh("0"), false);
      if (u <= o) throw std::invalid_argument("Spielschrift: Schrift ohne Ziffern: " + datei);
      pixel_ = static_cast<int>(std::lround(pixel_ * static_cast<double>(soll) / (u - o)));
    }
    const auto [o, u] = tinten_bereich(roh("0"), false);
    schieben_ = m.ziffer_oben - o;
  }
  cv::Mat glyphe(std::string_view text) {
    const cv::Mat r = roh(text);
    cv::Mat aus(r.size(), CV_8UC1, cv::Scalar(0));
    const int dy = schieben_;
    // Source rows that remain on the canvas after the shift. With dy = 3 rows [0, rows - 3) move
    // down to [3, rows); with dy = -3 rows [3, rows) move up. Vacated rows stay black.
    const cv::Range quelle(std::max(0, -dy), std::min(r.rows, r.rows - dy));
    if (quelle.end > quelle.start) r.rowRange(quelle).copyTo(aus.rowRange(quelle.start + dy, quelle.end + dy));
    return aus;
  }

 private:
  cv::Mat roh(std::string_view text) {
    const Meister& m = meister();
    int grund = 0;
    const cv::Size g = ft_->getTextSize(std::string(text), pixel_, -1, &grund);
    cv::Mat leinwand(m.hoehe, g.width + 2 * m.breite_rand, CV_8UC3, cv::Scalar::all(0));
    ft_->putText(leinwand, std::string(text), cv::Point(m.breite_rand, m.grundlinie), pixel_, cv::Scalar::all(255), -1,
                 cv::LINE_AA, true);
    // White text on black has equal values in all three channels, so one of them is the coverage,
    // with grey edges from the antialiasing.
    cv::Mat grau;
    cv::extractChannel(leinwand, grau, 0);
    return grau;
  }
  cv::Ptr<cv::freetype::FreeType2> ft_;
  int pixel_ = 0;
  int schieben_ = 0;
};

// Keeps one fitted face per file path for the life of the process. The lock also covers the
// drawing, since callers share the face object. If loading throws, the map entry stays null and
// the next call tries again.
cv::Mat umriss_glyphe(const std::string& datei, std::string_view text) {
  static std::mutex sperre;
  static std::map<std::string, std::unique_ptr<Umrissschrift>> schriften;
  std::lock_guard lock(sperre);
  auto& s = schriften[datei];
  if (!s) s = std::make_unique<Umrissschrift>(datei);
  return s->glyphe(text);
}

}  // namespace

Schriftzug ziffern_zug(std::string_view text, int hoehe_px, const Schriftbild& schrift) {
  pruefe_hoehe(hoehe_px);
  if (schrift.dicke < 1) throw std::invalid_argument("Spielschrift: Strichstaerke unter 1");
  nur_ascii(text);
  const Meister& m = meister();
  const double streckung = schrift.eigene_breite && !schrift.schriftdatei.empty() ? 1.0 : m.streckung;
  const int ziffer_hoehe = m.ziffer_unten - m.ziffer_oben;
  // Divided by the stretch because skalieren multiplies all widths by it later. For 100 master
  // rows and a stretch of 1.2 the gap is 13; at a height of 35 it ends as 13 * 0.35 * 1.2, about
  // 5.5 pixels, close to 0.16 * 35.
  const int abstand = static_cast<int>(std::lround(ZIFFERN_ABSTAND * ziffer_hoehe / streckung));
  const int leer = static_cast<int>(std::lround(LEERZEICHEN * ziffer_hoehe / streckung));

  std::vector<cv::Mat> glyphen;
  int breite = 0;
  for (const char c : text) {
    if (c == ' ') {
      glyphen.emplace_back(m.hoehe, leer, CV_8UC1, cv::Scalar(0));
    } else {
      if (ZIFFERN_ZEICHEN.find(c) == std::string_view::npos) {
        throw std::invalid_argument(std::string("Spielschrift: kein Zahlzeichen '") + c + "'");
      }
      // The slash is drawn here even when an outline file is set; that file supplies only the
      // digits and the "x".
      const cv::Mat leinwand = c == '/'                        ? schraegstrich(m, schrift.dicke)
                               : !schrift.schriftdatei.empty() ? umriss_glyphe(schrift.schriftdatei, std::string_view(&c, 1))
                                                               : auf_leinwand(std::string_view(&c, 1), m, schrift.dicke);
      const auto [an, aus] = tinten_bereich(leinwand, true);
      glyphen.push_back(leinwand.colRange(an, aus));
    }
    // A gap is counted only from the second glyph on: widths 40 and 50 with gap 13 make 103, and
    // the copy loop below places them at 0 and 53.
    breite += glyphen.back().cols + (glyphen.size() > 1 ? abstand : 0);
  }
  cv::Mat zeile(m.hoehe, std::max(breite, 1), CV_8UC1, cv::Scalar(0));
  int x = 0;
  for (const cv::Mat& g : glyphen) {
    g.copyTo(zeile(cv::Rect(x, 0, g.cols, g.rows)));
    x += g.cols + abstand;
  }
  // The reference rows are those of the master thickness, so another stroke thickness changes the
  // weight of the digits but not their scale.
  return verziehen(skalieren(zeile, m.ziffer_oben, m.ziffer_unten, hoehe_px, streckung), schrift);
}

// Here hoehe_px is the height of a capital; descenders reach below grundlinie and make the mask
// taller.
Schriftzug wort_zug(std::string_view text, int hoehe_px) {
  pruefe_hoehe(hoehe_px);
  nur_ascii(text);
  const Meister& m = meister();
  return skalieren(auf_leinwand(text, m), m.versal_oben, m.versal_unten, hoehe_px, m.streckung);
}

// links_oben is the top left of the reference rows, not of the mask, whose offsets are subtracted
// first. The rim goes on before the fill, which then covers its inner part.
void zug_auftragen(cv::Mat& bild, const Schriftzug& zug, cv::Point links_oben, const cv::Scalar& farbe,
                   int umriss_px, const cv::Scalar& umriss_farbe) {
  if (bild.depth() != CV_8U || (bild.channels() != 3 && bild.channels() != 4)) {
    throw std::invalid_argument("Spielschrift: nur 8-Bit-BGR- oder -BGRA-Bilder");
  }
  const cv::Point ecke(links_oben.x - zug.links, links_oben.y - zug.oben);
  if (umriss_px > 0) {
    cv::Mat rand;
    // Without this border the dilation would be cut off at the mask's edge. A rim of 2 pixels uses
    // a 5 x 5 ellipse, and the enlarged mask is placed 2 pixels further up and left to stay
    // aligned.
    cv::copyMakeBorder(zug.maske, rand, umriss_px, umriss_px, umriss_px, umriss_px, cv::BORDER_CONSTANT, 0);
    cv::dilate(rand, rand, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * umriss_px + 1, 2 * umriss_px + 1)));
    mischen(bild, rand, ecke - cv::Point(umriss_px, umriss_px), umriss_farbe);
  }
  mischen(bild, zug.maske, ecke, farbe);
}

cv::Mat ziffer_zeichnen(char zeichen, int hoehe_px, const cv::Scalar& farbe) {
  return als_bgra(ziffern_zug(std::string_view(&zeichen, 1), hoehe_px), farbe);
}

// mitte is in image pixels, while f converts the reference sizes of box, frame and lettering to
// this image.
void etikett_zeichnen(cv::Mat& bild, cv::Point2d mitte, double f, std::string_view wort) {
  // The box, centred at mitte.
  const int breite = std::max(1, static_cast<int>(std::lround(ETIKETT_BREITE * f)));
  const int hoehe = std::max(1, static_cast<int>(std::lround(ETIKETT_HOEHE * f)));
  const cv::Point ecke(static_cast<int>(std::lround(mitte.x - breite / 2.0)),
                       static_cast<int>(std::lround(mitte.y - hoehe / 2.0)));
  const cv::Mat kasten(hoehe, breite, CV_8UC1, cv::Scalar(255));
  mischen(bild, kasten, ecke, cv::Scalar(30, 26, 24), 0.72);
  cv::Mat rahmen(hoehe, breite, CV_8UC1, cv::Scalar(0));
  cv::rectangle(rahmen, cv::Rect(0, 0, breite, hoehe), cv::Scalar(255), std::max(1, static_cast<int>(std::lround(f))));
  mischen(bild, rahmen, ecke, cv::Scalar(150, 170, 185), 0.9);

  // The word, centred at mitte.
  const int schrift = std::max(5, static_cast<int>(std::lround(ETIKETT_SCHRIFT * f)));
  const Schriftzug zug = wort_zug(wort, schrift);
  // Centred by mask width across but by capital height down, so a word with descenders sits on the
  // same line as one without.
  const cv::Point links_oben(static_cast<int>(std::lround(mitte.x - zug.maske.cols / 2.0)),
                             static_cast<int>(std::lround(mitte.y - schrift / 2.0)));
  zug_auftragen(bild, zug, links_oben, cv::Scalar(215, 232, 242));
}

}  // namespace qv::synth
