/*
 * Measures the colour of the price digits right of a coin and looks up the rarity that belongs to
 * it. seltenheiten_zum_fund goes through the fields of a found shop and calls seltenheit_am_preis
 * for each; that takes the core colour from ziffernkern, the nearest table row from
 * tafelfarbe_zuordnen, and then applies the limits in Einstellungen. A step that fails hands its
 * reason up in grund.
 */
#include "recognition/seltenheit_lesen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "foundation/pywerte.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::seltenheit_lesen {
namespace {

using helfer::ganz;
using referenzlayout::anteil, referenzlayout::PREIS_DX0_PX, referenzlayout::PREIS_DX1_PX, referenzlayout::PREIS_DY_PX;

// Scales a colour until its brightest channel is 255, so that dimmed digits still compare with the
// table: {92, 115, 128} becomes about {183.3, 229.1, 255}, some 1.2 away from the rare row. The
// 1.0 keeps black from dividing by zero.
std::array<double, 3> normiert(const std::array<double, 3>& c) {
  const double s = 255.0 / std::max({c[0], c[1], c[2], 1.0});
  return {c[0] * s, c[1] * s, c[2] * s};
}

// The names passed in come from TAFEL itself; an unknown one would get the first row.
const Tafelzeile& zeile(const std::string& name) {
  for (const auto& z : TAFEL)
    if (name == z.name) return z;
  return TAFEL.front();
}

}  // namespace

std::vector<std::string> tafel_belegt() {
  std::vector<std::string> n;
  for (const auto& z : TAFEL)
    if (z.seltenheit) n.emplace_back(z.seltenheit);
  std::sort(n.begin(), n.end());
  return n;
}

std::vector<std::string> tafel_unbelegt() {
  std::vector<std::string> n;
  for (const auto& z : TAFEL)
    if (!z.seltenheit) n.emplace_back(z.name);
  std::sort(n.begin(), n.end());
  return n;
}

Messung ohne_farbe(const std::string& grund) {
  Messung m;
  m.grund = grund;
  return m;
}

Zuordnung tafelfarbe_zuordnen(const std::array<double, 3>& rgb) {
  const auto gemessen = normiert(rgb);
  std::vector<std::pair<double, std::string>> abstaende;
  for (const auto& z : TAFEL) {
    const auto t = normiert({double(z.rgb[0]), double(z.rgb[1]), double(z.rgb[2])});
    const double d = std::hypot(gemessen[0] - t[0], gemessen[1] - t[1], gemessen[2] - t[2]);
    abstaende.emplace_back(d, z.name);
  }
  // Sorting pairs puts the smaller distance first and settles equal ones by name. The lead needs a
  // second row to exist: pure white gives common at distance 0 with a lead of about 51.0,
  // tafelzeile_6 being second.
  std::sort(abstaende.begin(), abstaende.end());
  return {abstaende[0].second, abstaende[0].first, abstaende[1].first - abstaende[0].first};
}

Kern ziffernkern(const cv::Mat& bild, const Punkt& muenze, int ch, const Einstellungen& k) {
  if (bild.empty()) return {std::nullopt, 0, "kein Bild"};
  const auto [mx, my] = muenze;
  // The price reader's box: the digits' colour is read where the digits are.
  const double dx0 = anteil(PREIS_DX0_PX) * ch, dx1 = anteil(PREIS_DX1_PX) * ch, dy = anteil(PREIS_DY_PX) * ch;
  // At a played height of 1440 the box runs from about 19 to 121 pixels right of the coin and
  // about 20 up and down. Clamping to the picture can leave it small or even inverted, so the size
  // check must come before the ranges are built.
  const int x0 = std::max(0, ganz(mx + dx0)), x1 = std::min(bild.cols, ganz(mx + dx1));
  const int y0 = std::max(0, ganz(my - dy)), y1 = std::min(bild.rows, ganz(my + dy));
  if (x1 - x0 < k.min_kasten_b || y1 - y0 < k.min_kasten_h) return {std::nullopt, 0, "Kasten ausserhalb des Bildes"};
  const cv::Mat kasten = bild(cv::Range(y0, y1), cv::Range(x0, x1));
  cv::Mat hsv;
  cv::cvtColor(kasten, hsv, cv::COLOR_BGR2HSV);

  // Brightness without the gold coin's remains.
  cv::Mat v(kasten.size(), CV_8UC1);
  for (int y = 0; y < hsv.rows; ++y)
    for (int x = 0; x < hsv.cols; ++x) {
      const auto p = hsv.at<cv::Vec3b>(y, x);
      const bool gold = p[0] >= k.muenze_h[0] && p[0] <= k.muenze_h[1] && p[1] > k.muenze_s_min;
      // Set to 0, a gold pixel can neither supply the maximum nor reach the core band below it.
      v.at<uchar>(y, x) = gold ? 0 : p[2];
    }
  double vmax = 0.0;
  cv::minMaxLoc(v, nullptr, &vmax);
  if (vmax < k.kern_v_min) return {std::nullopt, 0, fmt::format("zu dunkel (Vmax {})", static_cast<int>(vmax))};

  // The most frequent colour of the core, not the mean: the flat digit colour bleeds
  // into the background at the edges, and a mean would pull light blue towards white.
  std::unordered_map<std::uint32_t, int> anzahl;
  int n = 0;
  for (int y = 0; y < v.rows; ++y)
    for (int x = 0; x < v.cols; ++x) {
      // With a maximum of 250 and a band of 12, pixels from 238 up belong to the core.
      if (v.at<uchar>(y, x) < vmax - k.kern_band) continue;
      const auto p = kasten.at<cv::Vec3b>(y, x);
      // The picture is stored as blue, green, red, so red ends up in the lowest byte: the rare
      // row's colour is packed as 0xFFE6B8 and taken apart again in the return below.
      ++anzahl[(std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]];
      ++n;
    }
  if (n < k.kern_min_pixel) return {std::nullopt, n, fmt::format("zu wenig Kernpixel ({})", n)};
  std::uint32_t beste = 0;
  int haeufigkeit = -1;
  // The map has no fixed order, so equal counts go to the smaller packed value; otherwise the same
  // picture could give different colours.
  for (const auto& [farbe, k] : anzahl)
    if (k > haeufigkeit || (k == haeufigkeit && farbe < beste)) {
      beste = farbe;
      haeufigkeit = k;
    }
  return {Rgb{int(beste & 0xff), int((beste >> 8) & 0xff), int(beste >> 16)}, n, ""};
}

Messung seltenheit_am_preis(const cv::Mat& bild, const std::optional<Punkt>& muenze, int ch, const Einstellungen& k) {
  if (!muenze) return ohne_farbe("keine Preis-Muenze (Tooltip oder leergekauft)");
  const Kern kern = ziffernkern(bild, *muenze, ch, k);
  if (!kern.farbe) return ohne_farbe(kern.grund);
  const Rgb& c = *kern.farbe;
  const Zuordnung z = tafelfarbe_zuordnen({double(c[0]), double(c[1]), double(c[2])});
  Messung m;
  m.tafelzeile = z.zeile;
  m.rgb = c;
  m.abstand = z.abstand;
  m.vorsprung = z.vorsprung;
  // Distance is judged before the lead, and both before the row's rarity. The colour, row and
  // figures are already filled in, so a rejected reading still shows what was measured.
  if (z.abstand > k.max_abstand) {
    m.grund = fmt::format("keine Tafelfarbe in der Naehe (Abstand {:.1f})", z.abstand);
  } else if (z.vorsprung < k.min_vorsprung) {
    m.grund = fmt::format("zwei Tafelfarben zu dicht beieinander (Vorsprung {:.1f})", z.vorsprung);
  } else if (const Tafelzeile& t = zeile(z.zeile); !t.seltenheit) {
    m.grund = z.zeile + " ist im Programm vorhanden, aber keiner Seltenheit belegt zugeordnet";
  } else {
    m.seltenheit = t.seltenheit;
  }
  return m;
}

std::vector<Messung> seltenheiten_zum_fund(const capture::Bildrahmen& r,
                                           const std::optional<capture::FundAnsicht>& fund, const Einstellungen& k) {
  std::vector<Messung> aus;
  if (!fund || r.bild.empty()) return aus;
  // A field without a coin gets an entry with a reason too, which keeps entry i with field i.
  for (std::size_t i = 0; i < fund->size(); ++i)
    aus.push_back(seltenheit_am_preis(r.bild, fund->muenze(i), r.bereich.height, k));
  return aus;
}

}  // namespace qv::seltenheit_lesen
