/*
 * Reads digits, '/' and 'x' from pictures of the game screen by comparing glyphs with stored
 * templates, and builds, stores and checks those templates. A threshold splits a grey region into
 * connected parts, which are merged, ordered left to right, scaled into one common normalised box
 * and ranked by correlation and aspect ratio; lies_text strings the winners together. The header
 * and badge readers first locate a box, by anchor pictures or by colour, and pass it to lies_text.
 * Template sets share a lazily filled, locked cache of pair comparisons with their copies. The
 * self-check saves a freshly cut set before it reads with it.
 */
#include "recognition/ocr_probe.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <mutex>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "platform/bildcodec.hpp"

namespace qv::ocr_probe {
namespace {

using json_io::Json;

// Its presence marks a folder as holding a set: vorlagen_ordner looks for this file, and speichern
// writes it after the pictures it names.
constexpr const char* MANIFEST = "vorlagen.json";

using helfer::ganz;
// Readings carry these rounded values, so the limits in lies_abzeichen are compared with numbers
// already cut to three decimals.
double auf3(double x) { return pywerte::runden(x, 3); }

bool ist_zeichen(char c) { return ALLE_ZEICHEN.find(c) != std::string_view::npos; }

// A text of digits only as its number; anything else (the empty text too) is none.
std::optional<long long> zahl(std::string_view s) {
  // The digit test comes first because from_chars would also take a leading minus sign.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  long long n = 0;
  const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), n);
  // A number too long for long long ends here as an error and counts as none, like any other text
  // that is no number.
  if (fehler != std::errc{} || ende != s.data() + s.size()) return std::nullopt;
  return n;
}

}  // namespace

// Returns an empty picture for anything that is not a regular file; the error_code form keeps the
// file test from throwing. Callers test empty() instead of catching.
cv::Mat bild_lesen(const fs::path& datei, int art) {
  std::error_code ec;
  if (!fs::is_regular_file(datei, ec)) return {};
  return bildcodec::lesen(datei.string(), art);
}

namespace {

// A single-channel picture comes back as a header on the same pixels, not as a copy, so the result
// must not be drawn on.
cv::Mat als_grau(const cv::Mat& bild) {
  if (bild.channels() == 1) return bild;
  cv::Mat grau;
  cv::cvtColor(bild, grau, bild.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  return grau;
}

// The part of the box (x1, y1, x2, y2) inside the picture; empty when nothing is left.
cv::Rect geklippt(const std::array<int, 4>& k, const cv::Mat& bild) {
  // The right and lower edges are exclusive. In a picture 1000 wide and 1400 high, the box (700,
  // 1300, 1180, 1370) becomes x 700, y 1300, width 300, height 70.
  const int x1 = std::max(0, k[0]), y1 = std::max(0, k[1]);
  const int x2 = std::min(bild.cols, k[2]), y2 = std::min(bild.rows, k[3]);
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

// The recipe for cutting a set from the one reference screenshot.
struct Rezept {
  std::array<int, 4> kasten;
  int schwelle;
  // Index of a glyph counted from the left within the box, and the character it shows there.
  std::vector<std::pair<int, char>> positionen;
};
// The index counts every glyph found, also those not used: the second box shows "7/10", so '7' is
// glyph 0 and '0' is glyph 3. No row yields a '9'; a set cut this way lacks it unless a stored set
// underneath supplies it.
const std::array<Rezept, 6>& bootstrap() {
  static const std::array<Rezept, 6> tabelle = {{
      {{700, 1300, 1180, 1370}, 225, {{0, '1'}, {1, '8'}, {2, '3'}, {3, '2'}, {4, '/'}}},
      {{1915, 20, 2045, 90}, 200, {{0, '7'}, {3, '0'}}},
      {{1500, 20, 1560, 90}, 200, {{0, '4'}}},
      {{1600, 505, 1680, 560}, 200, {{2, '5'}}},
      {{1310, 1300, 1420, 1360}, 235, {{2, '6'}}},
      {{1038, 854, 1079, 876}, 190, {{0, 'x'}}},
  }};
  return tabelle;
}

// Nothing comes back in two cases that the caller tells apart by the message: a missing manifest
// leaves fehler as it was, an unreadable or malformed one fills it. Pass nullptr where the
// difference does not matter.
std::optional<Json> manifest_lesen(const fs::path& ordner, std::string* fehler) {
  const fs::path datei = ordner / MANIFEST;
  std::error_code ec;
  if (!fs::exists(datei, ec)) return std::nullopt;
  const auto text = speicher::lesen(datei);
  if (!text) {
    if (fehler) *fehler = "nicht lesbar: " + datei.string();
    return std::nullopt;
  }
  auto j = json_io::parsen(*text);
  if (!j || !j->is_object()) {
    if (fehler) *fehler = "kein gueltiges JSON-Objekt: " + datei.string();
    return std::nullopt;
  }
  return j;
}

}  // namespace

// ---------------------------------------------------------------------------
// Glyphs

namespace {

// Expects 8-bit single-channel data. It fetches each row by its own pointer because the regions
// handed in are often views into a larger picture, whose rows do not follow each other in memory.
std::array<int, 256> histogramm(const cv::Mat& grau) {
  std::array<int, 256> h{};
  for (int y = 0; y < grau.rows; ++y) {
    const uchar* z = grau.ptr<uchar>(y);
    for (int x = 0; x < grau.cols; ++x) ++h[z[x]];
  }
  return h;
}

}  // namespace

double otsu(const cv::Mat& grau) { return otsu(histogramm(grau), grau.total()); }

// pixel must be the sum of the counts and above 0. With two pixels of grey 10 and two of grey 200,
// every split from 10 to 199 gives 0.5 * 0.5 * 190 * 190 = 9025, and the first one, 10, is
// returned.
double otsu(const std::array<int, 256>& h, std::size_t pixel) {
  // The class split with the largest variance between the two classes, the first of
  // equal ones; the same double operations in the same order as the library's.
  const double anteil = 1.0 / static_cast<double>(pixel);
  double mittel = 0.0;
  for (int i = 0; i < 256; ++i) mittel += i * static_cast<double>(h[static_cast<std::size_t>(i)]);
  mittel *= anteil;
  double mittel1 = 0.0, q1 = 0.0, beste = 0.0, wert = 0.0;
  for (int i = 0; i < 256; ++i) {
    const double p = h[static_cast<std::size_t>(i)] * anteil;
    // mittel1 is the mean of the lower class; multiplying by the old share turns it back into a
    // weighted sum before q1 grows, and the division further down makes it a mean again.
    mittel1 *= q1;
    q1 += p;
    const double q2 = 1.0 - q1;
    // Skips splits that leave one class practically empty, since both shares are divisors below. A
    // region of a single grey value has no other splits, so the result stays 0.
    if (std::min(q1, q2) < FLT_EPSILON || std::max(q1, q2) > 1.0 - FLT_EPSILON) continue;
    mittel1 = (mittel1 + i * p) / q1;
    const double mittel2 = (mittel - q1 * mittel1) / q2;
    const double streuung = q1 * q2 * (mittel1 - mittel2) * (mittel1 - mittel2);
    if (streuung > beste) {
      beste = streuung;
      wert = i;
    }
  }
  return wert;
}

// Keeps Otsu's threshold between two shares of the brightest grey value. In an evenly grey region
// Otsu gives 0, and the lower share decides instead.
int schwelle_bestimmen(const cv::Mat& grau) {
  if (grau.empty()) return 0;
  // One histogram gives Otsu's threshold and the brightest grey value: the library's
  // threshold call writes a thresholded picture besides, which nobody looks at.
  const auto h = histogramm(grau);
  int hell = 255;
  while (hell > 0 && h[static_cast<std::size_t>(hell)] == 0) --hell;
  const double t = otsu(h, grau.total());
  // Cutting off the fraction changes nothing for the caller's test: a whole grey value above 143.7
  // is also one above 143.
  return static_cast<int>(std::min(std::max(t, SCHWELLE_UNTEN * hell), SCHWELLE_OBEN * hell));
}

namespace {

// A run of foreground in one row: columns [x0, x1).
struct Lauf {
  int y, x0, x1;
};

// One 8-connected part of the foreground, with its box, pixel count and runs.
struct Bestandteil {
  int x = 0, y = 0, w = 0, h = 0, flaeche = 0;
  std::vector<Lauf> laeufe;
};

// The 8-connected parts of the foreground (grey values above t) in the order a
// row-by-row scan meets them, as the library labels them; found by joining the runs
// of neighbouring rows that share or touch a column, so that a region of a hundred by
// forty pixels costs a walk over its runs instead of a label for every pixel.
std::vector<Bestandteil> bestandteile(const cv::Mat& grau, int t) {
  std::vector<Lauf> laeufe;
  // Index of each row's first run in laeufe, with one entry more as the end of the last row; a row
  // without runs has the same start as the next.
  std::vector<int> zeile_ab(static_cast<std::size_t>(grau.rows) + 1, 0);
  for (int y = 0; y < grau.rows; ++y) {
    zeile_ab[static_cast<std::size_t>(y)] = static_cast<int>(laeufe.size());
    const uchar* z = grau.ptr<uchar>(y);
    for (int x = 0; x < grau.cols;) {
      if (z[x] <= t) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < grau.cols && z[x] > t) ++x;
      laeufe.push_back({y, x0, x});
    }
  }
  zeile_ab[static_cast<std::size_t>(grau.rows)] = static_cast<int>(laeufe.size());
  // Every part's root is its first run in the scan, so the parts come in scan order.
  std::vector<int> eltern(laeufe.size());
  // Each run starts as its own root; joining runs below links these roots into trees.
  for (std::size_t i = 0; i < eltern.size(); ++i) eltern[i] = static_cast<int>(i);
  const auto wurzel = [&](int i) {
    while (eltern[static_cast<std::size_t>(i)] != i) {
      // Links the run to its grandparent while walking up, so that later searches along the same
      // chain are shorter.
      eltern[static_cast<std::size_t>(i)] = eltern[static_cast<std::size_t>(eltern[static_cast<std::size_t>(i)])];
      i = eltern[static_cast<std::size_t>(i)];
    }
    return i;
  };
  // Walks the runs of two neighbouring rows side by side, i in the row above and j in this one, so
  // each pair that can touch is met without comparing all with all.
  for (int y = 1; y < grau.rows; ++y) {
    int i = zeile_ab[static_cast<std::size_t>(y) - 1], j = zeile_ab[static_cast<std::size_t>(y)];
    const int i_bis = j, j_bis = zeile_ab[static_cast<std::size_t>(y) + 1];
    while (i < i_bis && j < j_bis) {
      const Lauf& a = laeufe[static_cast<std::size_t>(i)];
      const Lauf& b = laeufe[static_cast<std::size_t>(j)];
      // Because x1 is exclusive, <= also joins runs that meet only at a corner: [2, 5) above [5,
      // 8) has pixels 4 and 5 diagonally adjacent. [2, 5) and [6, 8) stay apart.
      if (a.x0 <= b.x1 && b.x0 <= a.x1) {
        const int ra = wurzel(i), rb = wurzel(j);
        // The smaller index stays the root. That keeps the root the first run of its part, on
        // which the order of the parts rests.
        if (ra != rb) eltern[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
      }
      // Moves on from the run that ends first. Runs of one row have at least one background pixel
      // between them, so the next run of the other row starts too far right to touch it.
      if (a.x1 < b.x1) ++i;
      else ++j;
    }
  }
  std::vector<Bestandteil> teile;
  // Part number by root run, -1 until the part is met. A root is never later than its members, so
  // a part is opened by its own first run.
  std::vector<int> nummer(laeufe.size(), -1);
  for (std::size_t i = 0; i < laeufe.size(); ++i) {
    const int r = wurzel(static_cast<int>(i));
    if (nummer[static_cast<std::size_t>(r)] < 0) {
      nummer[static_cast<std::size_t>(r)] = static_cast<int>(teile.size());
      teile.push_back({laeufe[i].x0, laeufe[i].y, 0, 0, 0, {}});
    }
    Bestandteil& t2 = teile[static_cast<std::size_t>(nummer[static_cast<std::size_t>(r)])];
    const Lauf& l = laeufe[i];
    // The right edge has to be taken before x moves, since w counts from x. A part at x 10 with w
    // 4 that gains the run [7, 9) keeps its edge 14 and becomes x 7, w 7.
    const int rechts = std::max(t2.x + t2.w, l.x1);
    t2.x = std::min(t2.x, l.x0);
    t2.w = rechts - t2.x;
    // Runs arrive row by row, so the part's y from its first run is the top and the current row is
    // the lowest so far.
    t2.h = l.y - t2.y + 1;
    t2.flaeche += l.x1 - l.x0;
    t2.laeufe.push_back(l);
  }
  return teile;
}

}  // namespace

// Finds the glyphs of a region from left to right, with positions relative to that region. Without
// a given threshold it derives one from the region itself; a given one, 0 included, is used as it
// stands. An empty region gives no glyphs.
std::vector<Glyphe> glyphen_finden(const cv::Mat& grau, std::optional<int> schwelle, int min_flaeche, int min_hoehe) {
  std::vector<Glyphe> glyphen;
  if (grau.empty()) return glyphen;
  const int t = schwelle ? *schwelle : schwelle_bestimmen(grau);
  struct Teil {
    int x, y, w, h;
    std::vector<const Bestandteil*> teile;
  };
  // The entries in teile point into this vector, so it must stay unchanged until the masks are
  // drawn.
  const std::vector<Bestandteil> alle = bestandteile(grau, t);
  std::vector<Teil> teile;
  for (const Bestandteil& b : alle) {
    // The size limits apply before merging: a fragment below either limit is dropped here and
    // cannot join a digit later.
    if (b.flaeche < min_flaeche || b.h < min_hoehe) continue;
    teile.push_back({b.x, b.y, b.w, b.h, {&b}});
  }
  // Sorting by left edge lets the merge look at the previous glyph alone; the stable sort keeps
  // scan order for parts with the same x.
  std::stable_sort(teile.begin(), teile.end(), [](const Teil& a, const Teil& b) { return a.x < b.x; });

  // A digit cut in two by the threshold comes back as one; neighbours that only
  // touch at their serifs stay apart.
  std::vector<Teil> zusammen;
  for (Teil& t2 : teile) {
    if (!zusammen.empty()) {
      Teil& letzter = zusammen.back();
      // Shared columns of the two boxes. Columns 10 to 20 and 12 to 18 share 6, the whole width of
      // the narrower; 10 to 20 and 23 to 30 give 20 - 23 = -3, which stands for a gap.
      const int ueberlapp = std::min(letzter.x + letzter.w, t2.x + t2.w) - std::max(letzter.x, t2.x);
      if (ueberlapp > VERSCHMELZ_ANTEIL * std::min(letzter.w, t2.w)) {
        const int x1 = std::min(letzter.x, t2.x), y1 = std::min(letzter.y, t2.y);
        const int x2 = std::max(letzter.x + letzter.w, t2.x + t2.w), y2 = std::max(letzter.y + letzter.h, t2.y + t2.h);
        letzter.teile.insert(letzter.teile.end(), t2.teile.begin(), t2.teile.end());
        letzter.x = x1;
        letzter.y = y1;
        letzter.w = x2 - x1;
        letzter.h = y2 - y1;
        continue;
      }
    }
    zusammen.push_back(std::move(t2));
  }

  for (const Teil& t2 : zusammen) {
    const cv::Rect box(t2.x, t2.y, t2.w, t2.h);
    Glyphe g{t2.x, t2.y, t2.w, t2.h, cv::Mat::zeros(t2.h, t2.w, CV_8UC1), {}};
    for (const Bestandteil* b : t2.teile) {
      // The mask is drawn from the runs of this glyph's own parts, so a dropped speck or a
      // neighbour reaching into the box does not show in it.
      for (const Lauf& l : b->laeufe) std::fill_n(g.maske.ptr<uchar>(l.y - t2.y) + (l.x0 - t2.x), l.x1 - l.x0, uchar{255});
    }
    // The patch, unlike the mask, takes every grey value in the box. The conversion gives the
    // glyph its own float pixels, independent of the source picture.
    grau(box).convertTo(g.patch, CV_32F);
    glyphen.push_back(std::move(g));
  }
  return glyphen;
}

namespace {

// Mean 0 and deviation 1 (when above 1e-6), in place. As f -= mean and f /= deviation
// compute it, to the bit: the mean made float and subtracted, then a multiplication by
// 1 / deviation made float; without the library's dispatch around each, which costs
// more than the arithmetic on a 24 x 32 box.
void normalisieren(cv::Mat& f) {
  cv::Scalar mittel, abw;
  cv::meanStdDev(f, mittel, abw);
  if (f.channels() != 1) {
    f -= mittel[0];
    if (abw[0] > 1e-6) f /= abw[0];
    return;
  }
  const float m = static_cast<float>(mittel[0]);
  // A flat box has no deviation to divide by; it becomes all zeros and then correlates with any
  // template at 0.
  const float k = abw[0] > 1e-6 ? static_cast<float>(1. / abw[0]) : 1.0F;
  for (int y = 0; y < f.rows; ++y) {
    float* z = f.ptr<float>(y);
    for (int x = 0; x < f.cols; ++x) z[x] = (z[x] - m) * k;
  }
}

}  // namespace

// Scales a glyph without distorting it until it fills the box in one direction, and centres it. In
// the 24 by 32 box, a patch 12 wide and 32 high has factor min(2, 1) = 1 and lands at x (24 - 12)
// / 2 = 6. An empty patch gives a box of zeros.
cv::Mat in_kasten(const cv::Mat& patch) {
  cv::Mat kasten(KASTEN_H, KASTEN_B, CV_32F, cv::Scalar(0));
  if (patch.empty()) return kasten;
  // A glyph's patch is float already: scaled as it is, not copied first.
  cv::Mat p = patch;
  if (p.depth() != CV_32F) patch.convertTo(p, CV_32F);
  const double faktor = std::min(static_cast<double>(KASTEN_B) / p.cols, static_cast<double>(KASTEN_H) / p.rows);
  // The lower bound keeps a very thin glyph at one pixel at least, since a width or height of 0
  // could not be resized; the upper one keeps the rectangle inside the box.
  const int b = std::clamp(ganz(p.cols * faktor), 1, KASTEN_B);
  const int h = std::clamp(ganz(p.rows * faktor), 1, KASTEN_H);
  // Scaled straight into its place in the box.
  cv::Mat platz = kasten(cv::Rect((KASTEN_B - b) / 2, (KASTEN_H - h) / 2, b, h));
  // platz already has the target size and type, so resize writes through it into kasten. With a
  // different size OpenCV would allocate a new picture and kasten would stay empty.
  cv::resize(p, platz, cv::Size(b, h), 0, 0, cv::INTER_AREA);
  // Normalised after placing, so the zero margin counts towards mean and deviation, in templates
  // and read glyphs alike.
  normalisieren(kasten);
  return kasten;
}

// Brings a template picture back to mean 0 and deviation 1. als_bild stretched it linearly to grey
// values, and normalising cancels such a stretch apart from the rounding. The input picture is not
// changed.
cv::Mat normalisiert(const cv::Mat& bild) {
  cv::Mat f;
  bild.convertTo(f, CV_32F);
  normalisieren(f);
  return f;
}

// Stretches the template so that its smallest value becomes 0 and its largest 255, cutting
// fractions: in a range from -1 to 3, the value 1 gives 127. A template of one value throughout
// gives a black picture, which avoids a division by 0.
cv::Mat als_bild(const cv::Mat& vorlage) {
  double lo = 0, hi = 0;
  cv::minMaxLoc(vorlage, &lo, &hi);
  cv::Mat aus(vorlage.size(), CV_8UC1, cv::Scalar(0));
  if (hi <= lo) return aus;
  for (int y = 0; y < vorlage.rows; ++y) {
    const float* ein = vorlage.ptr<float>(y);
    uchar* a = aus.ptr<uchar>(y);
    for (int x = 0; x < vorlage.cols; ++x) a[x] = static_cast<uchar>((ein[x] - lo) / (hi - lo) * 255.0);
  }
  return aus;
}

// ---------------------------------------------------------------------------
// Template sets

// The pairs' second looks, each made ready at its first use: looked up without a
// lock, made under one, kept while a copy of the set lives.
struct Ziffernsatz::Trennungen {
  static constexpr std::size_t ZEICHEN = ALLE_ZEICHEN.size();
  std::mutex sperre;
  // One slot for each ordered pair, at first index * ZEICHEN + second index; null means not made
  // yet. (a, b) and (b, a) have separate slots because their axes point opposite ways.
  std::array<std::atomic<const Trennung*>, ZEICHEN * ZEICHEN> fertig{};
  // Owns what the slots point to. Through unique_ptr the objects keep their address when the
  // vector grows, so pointers already handed out stay valid.
  std::vector<std::unique_ptr<const Trennung>> gehalten;
};

// After construction both maps hold exactly the same characters, and each template has the box
// size. The other methods rely on this when they call ar_.at and multiply boxes cell by cell. Each
// set built here starts with its own empty cache, since cached pairs belong to one group of
// templates.
Ziffernsatz::Ziffernsatz(std::map<char, cv::Mat> vorlagen, std::map<char, double> ar)
    : vorlagen_(std::move(vorlagen)), ar_(std::move(ar)), trennungen_(std::make_shared<Trennungen>()) {
  // A template without an aspect could never be classified fairly.
  for (auto it = vorlagen_.begin(); it != vorlagen_.end();) {
    if (!ar_.contains(it->first) || it->second.size() != cv::Size(KASTEN_B, KASTEN_H)) {
      ar_.erase(it->first);
      it = vorlagen_.erase(it);
    } else {
      ++it;
    }
  }
  // The other direction: an aspect without a template goes too.
  for (auto it = ar_.begin(); it != ar_.end();) it = vorlagen_.contains(it->first) ? std::next(it) : ar_.erase(it);
}

// Expects the reference screenshot, because the boxes are fixed pixel positions. A character whose
// glyph is not found is reported and left out, so the set can be incomplete or empty.
Ziffernsatz Ziffernsatz::aus_screenshot(const cv::Mat& bild) {
  const cv::Mat grau = als_grau(bild);
  std::map<char, cv::Mat> vorlagen;
  std::map<char, double> ar;
  for (const Rezept& r : bootstrap()) {
    const cv::Rect box = geklippt(r.kasten, grau);
    // A box outside the picture gives an empty list, so each of its characters gets the same
    // warning as a missing glyph.
    const auto glyphen = box.empty() ? std::vector<Glyphe>{} : glyphen_finden(grau(box), r.schwelle);
    for (const auto& [pos, zeichen] : r.positionen) {
      if (pos >= static_cast<int>(glyphen.size())) {
        std::cout << fmt::format("  WARNUNG: '{}' an Position {} fehlt (nur {} Glyphen)\n", zeichen, pos, glyphen.size());
        continue;
      }
      const Glyphe& g = glyphen[static_cast<std::size_t>(pos)];
      vorlagen[zeichen] = in_kasten(g.patch);
      // The width to height ratio is taken from the glyph as found, before scaling, and is stored
      // beside the template for guete.
      ar[zeichen] = static_cast<double>(g.w) / g.h;
    }
  }
  return Ziffernsatz(std::move(vorlagen), std::move(ar));
}

// Has three outcomes: an error for a manifest that exists but cannot be used, nothing for a
// missing manifest or one without a usable entry, and otherwise the set. A faulty entry is skipped
// by itself and does not spoil the others.
std::expected<std::optional<Ziffernsatz>, std::string> Ziffernsatz::laden(const fs::path& ordner) {
  std::string fehler;
  const auto manifest = manifest_lesen(ordner, &fehler);
  if (!manifest) {
    if (!fehler.empty()) return std::unexpected(fehler);
    return std::optional<Ziffernsatz>{};
  }
  std::map<char, cv::Mat> vorlagen;
  std::map<char, double> ar;
  for (const auto& [schluessel, eintrag] : manifest->items()) {
    if (schluessel.size() != 1 || !ist_zeichen(schluessel[0]) || !eintrag.is_object()) continue;
    const auto datei = eintrag.find("datei");
    const auto sv = eintrag.find("seitenverhaeltnis");
    if (datei == eintrag.end() || !datei->is_string() || sv == eintrag.end() || !sv->is_number()) continue;
    const std::string name = datei->get<std::string>();
    // An entry must name a picture directly in the set's folder; names with a slash, "." and ".."
    // are skipped.
    if (!ist_schlichter_name(name)) continue;
    const cv::Mat bild = bild_lesen(ordner / name, cv::IMREAD_GRAYSCALE);
    if (bild.empty() || bild.size() != cv::Size(KASTEN_B, KASTEN_H)) continue;
    vorlagen[schluessel[0]] = normalisiert(bild);
    ar[schluessel[0]] = sv->get<double>();
  }
  if (vorlagen.empty()) return std::optional<Ziffernsatz>{};
  return std::optional<Ziffernsatz>{Ziffernsatz(std::move(vorlagen), std::move(ar))};
}

// Writes the pictures first and the manifest last, so a picture that cannot be written leaves the
// old manifest in place. An empty set is refused.
std::expected<void, std::string> Ziffernsatz::speichern(const fs::path& ordner) const {
  if (leer()) return std::unexpected("leerer Ziffernsatz wird nicht gespeichert");
  std::error_code ec;
  fs::create_directories(ordner, ec);
  if (ec) return std::unexpected(ec.message());
  // A damaged old manifest counts as none here; its entries are then not carried over.
  const Json alt = manifest_lesen(ordner, nullptr).value_or(Json::object());
  Json manifest = Json::object();
  for (const char c : ALLE_ZEICHEN) {
    const std::string schluessel(1, c);
    if (const auto it = vorlagen_.find(c); it != vorlagen_.end()) {
      const std::string datei = datei_fuer(c);
      if (!bildcodec::schreiben((ordner / datei).string(), als_bild(it->second))) {
        return std::unexpected("PNG nicht schreibbar: " + (ordner / datei).string());
      }
      manifest[schluessel] = Json{{"datei", datei}, {"seitenverhaeltnis", pywerte::runden(ar_.at(c), 4)}};
    } else if (alt.contains(schluessel)) {
      // Characters this set lacks keep their old entry, so saving a partial set does not remove
      // templates stored earlier.
      manifest[schluessel] = alt[schluessel];
    }
  }
  return speicher::json_schreiben(ordner / MANIFEST, manifest, 2);
}

// Where both sets have a character, the one from oben wins, and template and aspect are taken
// together so that they match. Neither source set is changed.
Ziffernsatz Ziffernsatz::ueberlagert(const Ziffernsatz& oben) const {
  auto vorlagen = vorlagen_;
  auto ar = ar_;
  for (const auto& [c, v] : oben.vorlagen_) {
    vorlagen[c] = v;
    ar[c] = oben.ar_.at(c);
  }
  return Ziffernsatz(std::move(vorlagen), std::move(ar));
}

std::string Ziffernsatz::fehlende() const {
  std::string s;
  for (const char c : ALLE_ZEICHEN)
    if (!vorlagen_.contains(c)) s += c;
  return s;
}

std::string Ziffernsatz::zeichen() const {
  std::string s;
  for (const char c : ALLE_ZEICHEN)
    if (vorlagen_.contains(c)) s += c;
  return s;
}

// Scores a box against a template. Both have mean 0 and deviation 1, so the dot product divided by
// the number of cells is their correlation, 1 for identical ones.
double guete(const cv::Mat& kasten, double seitenverhaeltnis, const cv::Mat& vorlage, double vorlage_ar) {
  const double korrelation = kasten.dot(vorlage) / (KASTEN_B * KASTEN_H);
  // The logarithm makes half as wide and twice as wide cost the same. Ratios 0.5 and 0.6 differ by
  // 0.18; 0.3 and 0.6 differ by 0.69, which is capped at 0.5 below. The small addend keeps the
  // logarithm finite for the ratio 0 that klassifiziere passes for a glyph without height.
  const double unterschied = std::abs(std::log((seitenverhaeltnis + 1e-6) / (vorlage_ar + 1e-6)));
  return korrelation - AR_GEWICHT * std::min(0.5, unterschied);
}

Klasse Ziffernsatz::klassifiziere(const Glyphe& glyphe, std::string_view erlaubt) const {
  return klassifiziere_kasten(in_kasten(glyphe.patch), glyphe.h > 0 ? static_cast<double>(glyphe.w) / glyphe.h : 0.0,
                              erlaubt);
}

// Scores the templates of the allowed characters, best first. An empty erlaubt means all
// characters; an allowed character without a template is absent from the result, which may
// therefore be empty.
std::vector<std::pair<double, char>> Ziffernsatz::rangfolge(const cv::Mat& box, double a,
                                                           std::string_view erlaubt) const {
  if (erlaubt.empty()) erlaubt = ALLE_ZEICHEN;
  std::vector<std::pair<double, char>> kandidaten;
  for (const auto& [c, vorlage] : vorlagen_) {
    if (erlaubt.find(c) == std::string_view::npos) continue;
    kandidaten.emplace_back(guete(box, a, vorlage, ar_.at(c)), c);
  }
  // Equal scores are ordered by character, the larger code first, so the same box gives the same
  // ranking each time.
  std::sort(kandidaten.begin(), kandidaten.end(), [](const auto& l, const auto& r) {
    return l.first != r.first ? l.first > r.first : l.second > r.second;
  });
  return kandidaten;
}

// The third value is the lead over the runner-up: 0.9 before 0.7 gives 0.2. A lone candidate is
// measured against 0.0, so its lead equals its score. Without candidates the default Klasse comes
// back.
Klasse Ziffernsatz::klassifiziere_kasten(const cv::Mat& box, double a, std::string_view erlaubt) const {
  const auto kandidaten = rangfolge(box, a, erlaubt);
  if (kandidaten.empty()) return {};
  const double zweite = kandidaten.size() > 1 ? kandidaten[1].first : 0.0;
  return {kandidaten[0].second, kandidaten[0].first, kandidaten[0].first - zweite, {}};
}

// Builds an axis from the cells in which the two templates differ clearly; the rest are set to
// zero, so noise there cannot sway the comparison. Every early return leaves the pair marked as
// not separable.
Trennung::Trennung(const cv::Mat& a, const cv::Mat& b) {
  const cv::Mat d = a - b;
  const cv::Mat betrag = cv::abs(d);
  double groesste = 0;
  cv::minMaxLoc(betrag, nullptr, &groesste);
  if (groesste <= 1e-6) return;
  const cv::Mat zellen = betrag >= ZELLEN_ANTEIL * groesste;
  // Taking off the mean makes the axis sum to zero over the chosen cells. An even brightening of
  // those cells then does not shift the result, and the product of a - b with the axis equals the
  // axis with itself.
  achse_ = d - cv::mean(d, zellen)[0];
  achse_.setTo(0, ~zellen);
  // (a - b) . achse is the length below, so a itself stands at 1 and b at 0.
  laenge_ = achse_.dot(achse_);
  // If the templates differ by the same amount in all chosen cells, say 0.8 in each, nothing is
  // left after the mean is taken off, and the pair cannot be told apart this way.
  if (laenge_ <= 1e-9) return;
  b_achse_ = b.dot(achse_);
  gleich_ = false;
}

// Places a box on the line between the templates: 1 at a, 0 at b, 0.5 halfway. The value is not
// clamped and can lie outside that range. A pair that cannot be separated gives 0.5, which favours
// neither.
double Trennung::stand(const cv::Mat& kasten) const {
  if (gleich_) return 0.5;
  return (kasten.dot(achse_) - b_achse_) / laenge_;
}

double zwischen(const cv::Mat& kasten, const cv::Mat& a, const cv::Mat& b) { return Trennung(a, b).stand(kasten); }

// Gives the same result as zwischen but builds the axis of a pair once. Both characters must have
// a template, otherwise at() throws. Several threads may call it at the same time.
double Ziffernsatz::zwischen_vorlagen(const cv::Mat& kasten, char a, char b) const {
  const std::size_t ia = ALLE_ZEICHEN.find(a), ib = ALLE_ZEICHEN.find(b);
  // A character outside ALLE_ZEICHEN has no slot, and a set may be without a cache; both are
  // computed directly.
  if (!trennungen_ || ia == std::string_view::npos || ib == std::string_view::npos) {
    return zwischen(kasten, vorlagen_.at(a), vorlagen_.at(b));
  }
  std::atomic<const Trennung*>& platz = trennungen_->fertig[ia * Trennungen::ZEICHEN + ib];
  // Acquire pairs with the release store below, so a thread that sees the pointer also sees the
  // finished object behind it.
  const Trennung* t = platz.load(std::memory_order_acquire);
  if (!t) {
    std::lock_guard sperre(trennungen_->sperre);
    // Looked at again under the lock, because another thread may have filled the slot while this
    // one waited. The lock already provides the ordering, so a relaxed load is enough.
    t = platz.load(std::memory_order_relaxed);
    if (!t) {
      t = trennungen_->gehalten.emplace_back(std::make_unique<const Trennung>(vorlagen_.at(a), vorlagen_.at(b))).get();
      platz.store(t, std::memory_order_release);
    }
  }
  return t->stand(kasten);
}

// Ranks as klassifiziere_kasten does, then compares the best with each close rival on the cells
// where the two differ. If one comparison is not clear enough the character becomes '?', while
// score, lead and the list of close ones stay as they were.
Klasse Ziffernsatz::klassifiziere_sicher(const cv::Mat& box, double a, std::string_view erlaubt,
                                         const Sicherheit& s) const {
  const auto kandidaten = rangfolge(box, a, erlaubt);
  if (kandidaten.empty()) return {};
  const auto [beste, zeichen] = kandidaten[0];
  const double abstand = beste - (kandidaten.size() > 1 ? kandidaten[1].first : 0.0);
  Klasse k{zeichen, beste, abstand, {{zeichen, beste}}};
  // The ranking is sorted, so the loop can stop at the first candidate too far behind. With 0.90,
  // 0.88, 0.70 and an abstand of 0.05, only 0.88 joins the best in nahe.
  for (std::size_t i = 1; i < kandidaten.size() && beste - kandidaten[i].first < s.abstand; ++i) {
    k.nahe.emplace_back(kandidaten[i].second, kandidaten[i].first);
  }
  // The second look only confirms the first look's best: it never turns a reading
  // round, so it can only give back what the lead rule alone would have dropped.
  for (std::size_t i = 1; i < k.nahe.size() && k.zeichen != '?'; ++i) {
    // The box must lie beyond the midpoint on the best one's side by entscheid: with 0.1, a stand
    // of 0.6 passes and 0.55 does not. A pair that cannot be separated stands at 0.5, so any
    // positive entscheid rejects it.
    if (zwischen_vorlagen(box, zeichen, k.nahe[i].first) < 0.5 + s.entscheid) k.zeichen = '?';
  }
  return k;
}

// Looked up at every call: a self-check moves the data folder to its copy while it runs.
fs::path vorlagen_ordner() {
  // The data folder wins over the pictures folder, and a folder counts only when it has a
  // manifest. If neither has one, the data folder is returned, so a first set is written there.
  const fs::path daten = pfade::daten_dir() / "ziffern";
  std::error_code ec;
  if (fs::exists(daten / MANIFEST, ec)) return daten;
  const fs::path bilder = pfade::bilder_dir() / "ziffern";
  if (fs::exists(bilder / MANIFEST, ec)) return bilder;
  return daten;
}

fs::path probe_ordner() { return pfade::pruefbilder_dir() / "probe"; }

// A slash cannot be part of a file name, so it gets a written-out one.
std::string datei_fuer(char zeichen) { return zeichen == '/' ? "schraegstrich.png" : std::string(1, zeichen) + ".png"; }

bool ist_schlichter_name(const std::string& name) {
  return pfade::ist_sicherer_name(name) && name.find('/') == std::string::npos && name != "." && name != "..";
}

// ---------------------------------------------------------------------------
// Texts

void to_json(Json& j, const Textlesung& l) {
  Json zeichen = Json::array();
  for (const Zeichenlesung& z : l.zeichen) {
    zeichen.push_back(
        Json{{"zeichen", std::string(1, z.zeichen)}, {"guete", z.guete}, {"abstand", z.abstand}, {"groesse", z.groesse}});
  }
  j = Json{{"text", l.text}, {"guete", l.guete}, {"zeichen", zeichen}};
}

// Reads one line of characters inside the box, which is first cut to the picture. The text's score
// is that of its weakest character, so one doubtful glyph lowers the whole reading; an empty box
// or no glyph gives an empty text and 0.0.
Textlesung lies_text(const cv::Mat& grau, const std::array<int, 4>& kasten, const Ziffernsatz& satz,
                     std::optional<int> schwelle, std::string_view erlaubt) {
  Textlesung lesung;
  const cv::Rect box = geklippt(kasten, grau);
  if (box.empty()) return lesung;
  const cv::Mat g = als_grau(grau);
  std::optional<double> schwaechste;
  for (const Glyphe& glyphe : glyphen_finden(g(box), schwelle)) {
    const Klasse k = satz.klassifiziere(glyphe, erlaubt);
    lesung.text += k.zeichen;
    lesung.zeichen.push_back({k.zeichen, auf3(k.guete), auf3(k.abstand), fmt::format("{}x{}", glyphe.w, glyphe.h)});
    // The first glyph is compared with itself, which starts the minimum. Unrounded scores are
    // compared: 0.91, 0.62 and 0.88 leave 0.62.
    schwaechste = std::min(schwaechste.value_or(k.guete), k.guete);
  }
  lesung.guete = schwaechste ? auf3(*schwaechste) : 0.0;
  return lesung;
}

// "7/10" gives 7 and 10, and "25" gives 25 and nothing. Each side fails by itself: "7/" still
// gives 7, and in "1/2/3" the part after the first slash is no number.
std::pair<std::optional<long long>, std::optional<long long>> als_bruch(std::string_view text) {
  const auto strich = text.find('/');
  if (strich == std::string_view::npos) return {zahl(text), std::nullopt};
  return {zahl(text.substr(0, strich)), zahl(text.substr(strich + 1))};
}

// ---------------------------------------------------------------------------
// Developer readers

std::expected<std::vector<fs::path>, std::string> anker_speichern(const cv::Mat& bild, const fs::path& ordner) {
  // Stops at the first anchor that cannot be cut or written; pictures written before that remain
  // in the folder.
  std::error_code ec;
  fs::create_directories(ordner, ec);
  if (ec) return std::unexpected(ec.message());
  std::vector<fs::path> geschrieben;
  for (const AnkerQuelle& a : ANKER_QUELLE) {
    const cv::Rect box = geklippt(a.kasten, bild);
    if (box.empty()) return std::unexpected(fmt::format("Anker {} liegt ausserhalb des Bildes", a.name));
    const fs::path ziel = ordner / fmt::format("anker_{}.png", a.name);
    if (!bildcodec::schreiben(ziel.string(), bild(box))) return std::unexpected("PNG nicht schreibbar: " + ziel.string());
    geschrieben.push_back(ziel);
  }
  return geschrieben;
}

// An anchor without a readable picture is left out of the map, and finde_anker then skips it.
std::map<std::string, cv::Mat> anker_laden(const fs::path& ordner) {
  std::map<std::string, cv::Mat> anker;
  for (const AnkerQuelle& a : ANKER_QUELLE) {
    cv::Mat bild = bild_lesen(ordner / fmt::format("anker_{}.png", a.name), cv::IMREAD_COLOR);
    if (!bild.empty()) anker.emplace(a.name, std::move(bild));
  }
  return anker;
}

// Reports for each loaded anchor its best place in the search band, however poor the match; the
// caller judges by guete. Results follow the order of ANKER_QUELLE and are not sorted by position.
std::vector<Anker> finde_anker(const capture::Bildrahmen& r, const std::map<std::string, cv::Mat>& anker) {
  const cv::Mat& bild = r.bild;
  const capture::ContentRect& c = r.bereich;
  std::vector<Anker> gefunden;
  if (bild.empty()) return gefunden;
  cv::Mat farbe = bild;
  if (bild.channels() == 1) cv::cvtColor(bild, farbe, cv::COLOR_GRAY2BGR);
  // The band is given in shares of the content area, so it moves and scales with it. A share of
  // 0.25 in a content 1920 wide that starts at x 100 gives 100 + 480 = 580.
  const std::array<int, 4> band = {c.x + static_cast<int>(SUCHBAND[0] * c.width),
                                   c.y + static_cast<int>(SUCHBAND[1] * c.height),
                                   c.x + static_cast<int>(SUCHBAND[2] * c.width),
                                   c.y + static_cast<int>(SUCHBAND[3] * c.height)};
  const cv::Rect box = geklippt(band, farbe);
  if (box.empty()) return gefunden;
  for (const AnkerQuelle& q : ANKER_QUELLE) {
    const auto it = anker.find(q.name);
    // matchTemplate requires a template no larger than the searched picture, so an anchor that
    // does not fit the band is skipped.
    if (it == anker.end() || it->second.cols > box.width || it->second.rows > box.height) continue;
    cv::Mat ergebnis;
    cv::matchTemplate(farbe(box), it->second, ergebnis, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point ort;
    cv::minMaxLoc(ergebnis, nullptr, &best, nullptr, &ort);
    gefunden.push_back({q.name, box.x + ort.x, box.y + ort.y, it->second.cols, it->second.rows,
                        std::isfinite(best) ? auf3(best) : 0.0});
  }
  return gefunden;
}

// Reads the text to the right of each anchor, up to the next one. This needs the anchors to come
// from left to right; if the next lies further left, the box is empty and so is the text.
Json lies_hud(const capture::Bildrahmen& r, const Ziffernsatz& satz, const std::map<std::string, cv::Mat>& anker) {
  const cv::Mat& bild = r.bild;
  const capture::ContentRect& c = r.bereich;
  const auto gefunden = finde_anker(r, anker);
  const cv::Mat grau = als_grau(bild);
  Json ergebnis = Json::object();
  Json alle = Json::array();
  for (std::size_t i = 0; i < gefunden.size(); ++i) {
    const Anker& a = gefunden[i];
    alle.push_back(Json{{"name", a.name}, {"x", a.x}, {"y", a.y}, {"w", a.w}, {"h", a.h}, {"guete", a.guete}});
    const int x1 = a.x + a.w + 2;
    // For an anchor at x 100 with width 30, reading starts at 132. With the next anchor at 300 it
    // ends at 296; for the last one in a content 1920 wide it ends at 132 + 144 = 276.
    const int x2 = i + 1 < gefunden.size() ? gefunden[i + 1].x - 4 : x1 + static_cast<int>(0.075 * c.width);
    const Textlesung l = lies_text(grau, {x1, a.y - 6, x2, a.y + a.h + 6}, satz, std::nullopt, ALPHABET_BRUCH);
    const auto [ist, max] = als_bruch(l.text);
    Json j = l;
    j["ist"] = helfer::als_json(ist);
    j["max"] = helfer::als_json(max);
    j["anker_guete"] = a.guete;
    ergebnis[a.name] = j;
  }
  // The list of anchors sits beside the readings under this one key, so code that walks over the
  // readings has to skip it, as selbstpruefung does.
  ergebnis["anker"] = alle;
  return ergebnis;
}

// Finds badges by colour: mask the hues, close the gaps, then keep connected areas with the size
// and shape of a badge. Anything but a three-channel picture gives an empty list. Positions are in
// coordinates of the whole picture.
std::vector<Abzeichen> finde_abzeichen(const cv::Mat& bild, const std::array<int, 4>& bereich, const Farbregel& regel,
                                       int min_flaeche) {
  std::vector<Abzeichen> gefunden;
  if (bild.empty() || bild.channels() != 3) return gefunden;
  const cv::Rect box = geklippt(bereich, bild);
  if (box.empty()) return gefunden;
  cv::Mat hsv;
  cv::cvtColor(bild(box), hsv, cv::COLOR_BGR2HSV);
  cv::Mat maske = cv::Mat::zeros(hsv.size(), CV_8UC1);
  // Several hue ranges are combined because one colour can lie at both ends of OpenCV's hue scale
  // of 0 to 179, as red does.
  for (const auto& [von, bis] : regel.farbtoene) {
    cv::Mat teil;
    cv::inRange(hsv, cv::Scalar(von, regel.s_min, regel.v_min), cv::Scalar(bis, 255, 255), teil);
    maske |= teil;
  }
  // The wide, flat kernel first bridges gaps along a row, such as digits of another colour, while
  // hardly joining things above each other. The square one then closes small holes that remain.
  cv::morphologyEx(maske, maske, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {25, 3}));
  cv::morphologyEx(maske, maske, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {7, 7}));
  cv::Mat labels, stats, mitten;
  const int n = cv::connectedComponentsWithStats(maske, labels, stats, mitten, 8, CV_32S);
  // Label 0 is the background.
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int flaeche = stats.at<int>(i, cv::CC_STAT_AREA);
    const double seite = static_cast<double>(w) / h;
    // An area of 40 by 20 has the ratio 2.0 and passes; one of 30 by 30 has 1.0 and is dropped.
    if (flaeche < min_flaeche || w < 18 || h < 12 || h > 34 || seite < 1.2 || seite > 6.0) continue;
    // The area must fill its box well enough: 40 by 20 needs at least 440 of its 800 pixels. This
    // removes rings and ragged shapes.
    if (static_cast<double>(flaeche) / (w * h) < 0.55) continue;
    gefunden.push_back(
        {box.x + stats.at<int>(i, cv::CC_STAT_LEFT), box.y + stats.at<int>(i, cv::CC_STAT_TOP), w, h, flaeche});
  }
  // Top to bottom, and from left to right only for equal y. selbstpruefung compares the badges
  // with its expected values in this order.
  std::sort(gefunden.begin(), gefunden.end(),
            [](const Abzeichen& a, const Abzeichen& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
  return gefunden;
}

Json lies_abzeichen(const cv::Mat& bild, const Ziffernsatz& satz, const std::array<int, 4>& bereich) {
  const cv::Mat grau = als_grau(bild);
  const auto lesen = [&](const Farbregel& regel, std::string_view alphabet) {
    Json liste = Json::array();
    for (const Abzeichen& a : finde_abzeichen(bild, bereich, regel)) {
      // Two pixels are taken off each side to keep the badge's edge out of the reading. The size
      // limits in finde_abzeichen, 18 by 12 at least, leave 14 by 8 or more.
      const Textlesung l = lies_text(grau, {a.x + 2, a.y + 2, a.x + a.w - 2, a.y + a.h - 2}, satz, std::nullopt, alphabet);
      // Drops leading 'x' characters before reading the number: "x2" gives 2. For an empty text or
      // a lone "x" the search finds nothing, and min turns that into the text's length, so zahl
      // gets an empty text and returns none.
      const auto wert = zahl(std::string_view(l.text).substr(std::min(l.text.find_first_not_of('x'), l.text.size())));
      const bool eindeutig = std::all_of(l.zeichen.begin(), l.zeichen.end(),
                                         [](const Zeichenlesung& z) { return z.abstand >= ABSTAND_SICHER; });
      // A reading counts as sure if it is a number, its weakest glyph scores high enough and every
      // glyph leads its runner-up clearly. The test for glyphs is needed because all_of is true
      // for an empty list.
      const bool sicher = wert && !l.zeichen.empty() && l.guete >= GUETE_SCHWELLE && eindeutig;
      Json j = l;
      liste.push_back(Json{{"x", a.x},
                           {"y", a.y},
                           {"w", a.w},
                           {"h", a.h},
                           {"text", l.text},
                           {"guete", l.guete},
                           {"wert", helfer::als_json(wert)},
                           {"sicher", sicher},
                           {"zeichen", j["zeichen"]}});
    }
    return liste;
  };
  return Json{{"schaden", lesen(ROT_HSV, ALPHABET_ZAHL)}, {"mehrfach", lesen(BLAU_HSV, ALPHABET_MEHRFACH)}};
}

// ---------------------------------------------------------------------------
// The developer check

namespace {

// The boxes are pixel positions in the reference screenshot, and each spot brings its own
// threshold, so these readings do not depend on schwelle_bestimmen.
struct Probe {
  const char* name;
  std::array<int, 4> kasten;
  int schwelle;
  std::string_view alphabet;
  const char* erwartet;
};
// Ten spots of known content in the reference screenshot.
const std::array<Probe, 10>& proben() {
  static const std::array<Probe, 10> tabelle = {{
      {"Lebensleiste", {700, 1300, 1180, 1370}, 225, ALPHABET_BRUCH, "1832/1832"},
      {"Leben", {1915, 20, 2045, 90}, 200, ALPHABET_BRUCH, "7/10"},
      {"Pokale", {1678, 20, 1826, 90}, 200, ALPHABET_BRUCH, "1/10"},
      {"Tag", {1500, 20, 1560, 90}, 200, ALPHABET_ZAHL, "4"},
      {"Preis 1", {1605, 511, 1707, 551}, 200, ALPHABET_ZAHL, "25"},
      {"Preis 2", {1858, 511, 1960, 551}, 200, ALPHABET_ZAHL, "30"},
      {"Schaden 1", {700, 540, 760, 566}, 190, ALPHABET_ZAHL, "25"},
      {"Schaden 2", {962, 540, 1022, 566}, 190, ALPHABET_ZAHL, "20"},
      {"Schaden 3", {700, 802, 760, 828}, 190, ALPHABET_ZAHL, "10"},
      {"Mehrfach", {1038, 854, 1079, 876}, 190, ALPHABET_MEHRFACH, "x2"},
  }};
  return tabelle;
}

// Divides the total time by n, so n must be above 0. The default is the 20 named in the line
// selbstpruefung prints.
template <class F>
double mittlere_ms(F&& f, int n = 20) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
}

void bild_schreiben(const cv::Mat& bild, const Json& hud, const Json& abzeichen) {
  // Draws on a copy, because selbstpruefung goes on reading the same picture for its timings
  // afterwards.
  cv::Mat aus = bild.channels() == 3 ? bild.clone() : cv::Mat();
  if (aus.empty()) cv::cvtColor(bild, aus, cv::COLOR_GRAY2BGR);
  for (const auto& a : hud["anker"]) {
    cv::rectangle(aus, cv::Rect(a["x"].get<int>(), a["y"].get<int>(), a["w"].get<int>(), a["h"].get<int>()),
                  {0, 200, 255}, 2);
  }
  cv::rectangle(aus, cv::Rect(TURM_BEREICH[0], TURM_BEREICH[1], TURM_BEREICH[2] - TURM_BEREICH[0],
                              TURM_BEREICH[3] - TURM_BEREICH[1]),
                {255, 200, 0}, 2);
  for (const char* art : {"schaden", "mehrfach"}) {
    for (const auto& b : abzeichen[art]) {
      const cv::Rect r(b["x"].get<int>(), b["y"].get<int>(), b["w"].get<int>(), b["h"].get<int>());
      cv::rectangle(aus, r, {0, 255, 0}, 2);
      cv::putText(aus, b["text"].get<std::string>(), {r.x + r.width + 4, r.y + r.height}, cv::FONT_HERSHEY_SIMPLEX, 0.7,
                  {0, 255, 0}, 2);
    }
  }
  std::error_code ec;
  fs::create_directories(probe_ordner(), ec);
  bildcodec::schreiben((probe_ordner() / "erkennung.png").string(), aus);
}

}  // namespace

// Cuts, saves and then tries out the templates, so a run changes the stored set. The order
// matters: the stored set is loaded before it is overwritten, and the anchors are saved before
// anker_laden reads them back.
int selbstpruefung(const fs::path& pfad) {
  pruefrahmen::Pruefung p(pruefrahmen::GLYPHEN);
  const auto gelesen = capture::referenzbild_lesen(pfad);
  if (!gelesen) {
    // Inside quarn-dev selftest the check could not run; on its own it ends on its one
    // line and 1, missing or damaged alike: nothing was read, which is not a wrong reading (2).
    if (pruefrahmen::im_sammellauf()) {
      p.ueberspringe(pfad.string(), gelesen.error() + " (quarn-dev referenzbild zeichnet es)");
      return p.abschluss();
    }
    std::cout << "FEHLER: " << pfad.string() << " nicht lesbar\n";
    return 1;
  }
  const cv::Mat& bild = *gelesen;
  const fs::path ordner = vorlagen_ordner();
  std::cout << "=== Ziffernsatz aus " << pfad.string() << " ===\n";
  const Ziffernsatz neu = Ziffernsatz::aus_screenshot(bild);
  // What the picture did not give keeps its stored template.
  const auto gespeichert = Ziffernsatz::laden(ordner);
  // Two questions in one: whether loading went without error, and whether there was a set at all.
  // If either fails, the freshly cut templates stand alone.
  const Ziffernsatz satz = gespeichert && *gespeichert ? (*gespeichert)->ueberlagert(neu) : neu;
  const auto gesichert = satz.speichern(ordner);
  p.pruefe(gesichert.has_value(), "Ziffernsatz gespeichert", gesichert ? ordner.string() : gesichert.error());
  const auto anker_gesichert = anker_speichern(bild, ordner);
  p.pruefe(anker_gesichert.has_value(), "Anker gespeichert", anker_gesichert ? ordner.string() : anker_gesichert.error());
  std::cout << "  Zeichen: " << (satz.zeichen().empty() ? "(nichts)" : satz.zeichen())
            << "   fehlend: " << (satz.fehlende().empty() ? "(nichts)" : satz.fehlende()) << "\n";

  std::cout << "=== Lesestellen ===\n";
  const cv::Mat grau = als_grau(bild);
  double schwaechste = 1.0;
  int richtig = 0;
  for (const Probe& probe : proben()) {
    const Textlesung l = lies_text(grau, probe.kasten, satz, probe.schwelle, probe.alphabet);
    // Stays 1.0 when no glyph was read; otherwise it ends as the smallest lead within the text.
    double abstand = 1.0;
    for (const auto& z : l.zeichen) abstand = std::min(abstand, z.abstand);
    schwaechste = std::min(schwaechste, l.guete);
    // The spot's name stays the check's text; the values line up behind it.
    const std::string fuellung(13 - std::min<std::size_t>(13, std::string_view(probe.name).size()), ' ');
    richtig += p.pruefe(l.text == probe.erwartet, probe.name,
             fmt::format("{}erwartet {:<10} gelesen {:<10} Guete {:.3f}  Abstand {:.3f}", fuellung, probe.erwartet,
                         l.text, l.guete, abstand));
  }
  p.info(fmt::format("schwaechste Guete {:.3f} (Schwelle {:.2f}), {}/{} Lesestellen exakt", schwaechste, GUETE_SCHWELLE,
                     richtig, proben().size()));

  std::cout << "=== Kopfleiste und Abzeichen ===\n";
  const capture::Bildrahmen rahmen = capture::bildrahmen(bild);
  // Read back from the files just written, so the search uses the anchors as they are stored, not
  // the cut-outs in memory.
  const auto anker = anker_laden(ordner);
  const Json hud = lies_hud(rahmen, satz, anker);
  for (const auto& [name, wert] : hud.items()) {
    if (name != "anker") std::cout << "  " << name << ": " << wert["text"].get<std::string>() << "\n";
  }
  const Json abzeichen = lies_abzeichen(bild, satz);
  for (const char* art : {"schaden", "mehrfach"}) {
    std::cout << "  " << art << ":";
    for (const auto& b : abzeichen[art]) std::cout << " " << b["text"].get<std::string>();
    std::cout << "\n";
  }
  // The badges of the reference tower: a sure reading must be right; an unsure one
  // is reported only.
  for (const auto& [art, soll] : {std::pair<const char*, std::vector<long long>>{"schaden", {25, 20, 10}},
                                  {"mehrfach", {2}}}) {
    const auto& gelesen = abzeichen[art];
    // With a different number of badges, index i would pair readings with the wrong values or run
    // past the list, so the comparison is skipped for this kind.
    if (!p.pruefe(gelesen.size() == soll.size(), fmt::format("{}: Anzahl der Abzeichen", art),
                  fmt::format("{} gelesen, {} erwartet", gelesen.size(), soll.size())))
      continue;
    for (std::size_t i = 0; i < soll.size(); ++i) {
      const std::string text = fmt::format("{} {}: {}", art, i + 1, gelesen[i]["text"].get<std::string>());
      if (gelesen[i]["wert"] == Json(soll[i])) continue;
      if (gelesen[i]["sicher"].get<bool>())
        p.pruefe(false, text, fmt::format("statt {}", soll[i]));
      else
        p.info(fmt::format("unsicher  {} statt {}", text, soll[i]));
    }
  }
  bild_schreiben(bild, hud, abzeichen);
  p.info(fmt::format("lies_hud {:.2f} ms, lies_abzeichen {:.2f} ms (Mittel aus 20)",
                     mittlere_ms([&] { (void)lies_hud(rahmen, satz, anker); }),
                     mittlere_ms([&] { (void)lies_abzeichen(bild, satz); })));
  return p.abschluss();
}

// Cuts the anchors anew from the reference picture and writes enlarged copies for looking at. The
// digit templates and their manifest are not touched.
int anker_befehl() {
  const fs::path pfad = pfade::bilder_dir() / "game.png";
  const auto gelesen = capture::referenzbild_lesen(pfad);
  if (!gelesen) {
    std::cout << "FEHLER: " << pfad.string() << " nicht lesbar\n";
    return 1;
  }
  const cv::Mat& bild = *gelesen;
  const auto geschrieben = anker_speichern(bild, vorlagen_ordner());
  if (!geschrieben) {
    std::cout << "FEHLER: " << geschrieben.error() << "\n";
    return 1;
  }
  std::error_code ec;
  fs::create_directories(probe_ordner(), ec);
  for (const fs::path& p : *geschrieben) {
    cv::Mat gross;
    // Reads each anchor back from its file and enlarges it four times; nearest-neighbour scaling
    // keeps the single pixels visible instead of blurring them.
    cv::resize(bild_lesen(p, cv::IMREAD_COLOR), gross, {}, 4, 4, cv::INTER_NEAREST);
    bildcodec::schreiben((probe_ordner() / p.filename()).string(), gross);
  }
  std::cout << "Anker: " << vorlagen_ordner().string() << "\nVergroessert: " << probe_ordner().string() << "\n";
  return 0;
}

}  // namespace qv::ocr_probe
