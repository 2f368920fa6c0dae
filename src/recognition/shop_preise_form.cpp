#include "recognition/shop_preise_form.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "recognition/ocr_probe.hpp"

namespace qv::shop_preise {

std::vector<Loch> loecher(const cv::Mat& maske) {
  std::vector<Loch> aus;
  if (maske.empty()) return aus;
  const int h = maske.rows, w = maske.cols;
  // The ground's runs, row by row; runs of neighbouring rows that share a column are
  // one region. The last entry of the union stands for the ground outside.
  struct Lauf {
    int y, x0, x1;
  };
  struct Summe {
    int flaeche = 0, oben = 0, unten = -1;
    double y = 0.0, x = 0.0;
  };
  // Every glyph of every price passes here: the buffers are kept per thread.
  thread_local std::vector<Lauf> laeufe;
  thread_local std::vector<int> zeile_ab, eltern;
  thread_local std::vector<Summe> summen;
  laeufe.clear();
  zeile_ab.assign(static_cast<std::size_t>(h) + 1, 0);
  for (int y = 0; y < h; ++y) {
    zeile_ab[static_cast<std::size_t>(y)] = static_cast<int>(laeufe.size());
    const uchar* m = maske.ptr<uchar>(y);
    for (int x = 0; x < w;) {
      if (m[x] != 0) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < w && m[x] == 0) ++x;
      laeufe.push_back({y, x0, x});
    }
  }
  zeile_ab[static_cast<std::size_t>(h)] = static_cast<int>(laeufe.size());
  const int aussen = static_cast<int>(laeufe.size());
  eltern.resize(laeufe.size() + 1);
  std::iota(eltern.begin(), eltern.end(), 0);
  const auto wurzel = [&](int i) {
    while (eltern[static_cast<std::size_t>(i)] != i) {
      eltern[static_cast<std::size_t>(i)] = eltern[static_cast<std::size_t>(eltern[static_cast<std::size_t>(i)])];
      i = eltern[static_cast<std::size_t>(i)];
    }
    return i;
  };
  // The outside always stays its own root, so that its region is known by it.
  const auto vereinen = [&](int a, int b) {
    a = wurzel(a);
    b = wurzel(b);
    if (a == b) return;
    if (a == aussen) std::swap(a, b);
    eltern[static_cast<std::size_t>(a)] = b;
  };
  for (int y = 0; y < h; ++y) {
    const int ab = zeile_ab[static_cast<std::size_t>(y)], bis = zeile_ab[static_cast<std::size_t>(y) + 1];
    for (int i = ab; i < bis; ++i) {
      const Lauf& l = laeufe[static_cast<std::size_t>(i)];
      if (y == 0 || y == h - 1 || l.x0 == 0 || l.x1 == w) vereinen(i, aussen);
    }
    if (y == 0) continue;
    // Both rows' runs lie left to right: one walk over the two finds every overlap.
    int i = zeile_ab[static_cast<std::size_t>(y) - 1], j = ab;
    while (i < ab && j < bis) {
      const Lauf& a = laeufe[static_cast<std::size_t>(i)];
      const Lauf& b = laeufe[static_cast<std::size_t>(j)];
      if (a.x0 < b.x1 && b.x0 < a.x1) vereinen(i, j);
      if (a.x1 < b.x1) ++i;
      else ++j;
    }
  }
  summen.assign(laeufe.size(), Summe{});
  for (std::size_t i = 0; i < laeufe.size(); ++i) {
    const int r = wurzel(static_cast<int>(i));
    if (r == aussen) continue;
    const Lauf& l = laeufe[i];
    Summe& s = summen[static_cast<std::size_t>(r)];
    const int n = l.x1 - l.x0;
    if (s.flaeche == 0) s.oben = l.y;
    s.flaeche += n;
    s.unten = l.y;
    s.y += static_cast<double>(l.y) * n;
    s.x += 0.5 * n * (l.x0 + l.x1 - 1);
  }
  for (const Summe& s : summen) {
    if (s.flaeche == 0) continue;
    aus.push_back({s.flaeche, (s.y / s.flaeche + 0.5) / h, static_cast<double>(s.unten - s.oben + 1) / h,
                   (s.x / s.flaeche + 0.5) / w});
  }
  std::sort(aus.begin(), aus.end(), [](const Loch& a, const Loch& b) {
    return a.mitte != b.mitte ? a.mitte < b.mitte : a.quer < b.quer;
  });
  return aus;
}

const std::vector<Loch>& Form::loecher() const {
  if (!loecher_) {
    const double flaeche = static_cast<double>(maske_.rows) * maske_.rows;
    loecher_.emplace();
    for (const Loch& l : shop_preise::loecher(maske_))
      if (l.flaeche >= r_.loch_staub * flaeche) loecher_->push_back(l);
  }
  return *loecher_;
}

namespace {

// A mask placed into the comparison box as in_kasten places a glyph's patch: scaled to
// fit, centred; a cell is ink where the mask covers at least half of it.
cv::Mat in_den_kasten(const cv::Mat& maske) {
  cv::Mat kasten(ocr_probe::KASTEN_H, ocr_probe::KASTEN_B, CV_8U, cv::Scalar(0));
  if (maske.empty()) return kasten;
  const double faktor = std::min(static_cast<double>(ocr_probe::KASTEN_B) / maske.cols,
                                 static_cast<double>(ocr_probe::KASTEN_H) / maske.rows);
  const int b = std::clamp(static_cast<int>(std::lround(maske.cols * faktor)), 1, ocr_probe::KASTEN_B);
  const int h = std::clamp(static_cast<int>(std::lround(maske.rows * faktor)), 1, ocr_probe::KASTEN_H);
  cv::Mat platz = kasten(cv::Rect((ocr_probe::KASTEN_B - b) / 2, (ocr_probe::KASTEN_H - h) / 2, b, h));
  cv::resize(maske, platz, cv::Size(b, h), 0, 0, cv::INTER_AREA);
  cv::threshold(kasten, kasten, 127, 255, cv::THRESH_BINARY);
  return kasten;
}

// How far the ground reaches in from one side in each row of the band above the
// middle (shares of the height), or of its mirror below it: je_zeile(frei) per row,
// frei the row's width where it holds no ink.
template <class F>
void buchten(const cv::Mat& maske, std::array<double, 2> band, Seite seite, F&& je_zeile) {
  const bool unten = seite == Seite::rechts_unten || seite == Seite::links_unten;
  const bool links = seite == Seite::links_oben || seite == Seite::links_unten;
  const int y0 = static_cast<int>(std::ceil(band[0] * maske.rows));
  const int y1 = std::min(maske.rows, static_cast<int>(band[1] * maske.rows));
  for (int i = y0; i < y1; ++i) {
    const uchar* m = maske.ptr<uchar>(unten ? maske.rows - 1 - i : i);
    int frei = 0;
    while (frei < maske.cols && m[links ? frei : maske.cols - 1 - frei] == 0) ++frei;
    je_zeile(frei);
  }
}

// The rows in which the ground reaches in from one side past tiefe of the width.
int offene_zeilen(const cv::Mat& maske, std::array<double, 2> band, double tiefe, Seite seite) {
  int offen = 0;
  buchten(maske, band, seite, [&](int frei) { offen += frei < maske.cols && frei >= tiefe * maske.cols; });
  return offen;
}

// How far the ground reaches in from one side at its deepest, as a share of the width;
// a row it crosses whole reaches nowhere.
double tiefste_bucht(const cv::Mat& maske, std::array<double, 2> band, Seite seite) {
  int tiefste = 0;
  buchten(maske, band, seite, [&](int frei) {
    if (frei < maske.cols) tiefste = std::max(tiefste, frei);
  });
  return static_cast<double>(tiefste) / maske.cols;
}

// The rows a shape of that height must be open in to count as open over rows.
int ueber_zeilen_bei(int hoehe, const Formregeln& r) {
  return std::max(r.offen_zeilen_mindestens, static_cast<int>(std::ceil(r.offen_zeilen_beweis * hoehe)));
}

// The ink's first and last column of a row ({cols, -1} without ink).
std::pair<int, int> tinte(const cv::Mat& maske, int y) {
  const uchar* m = maske.ptr<uchar>(y);
  int links = 0, rechts = maske.cols - 1;
  while (links < maske.cols && m[links] == 0) ++links;
  while (rechts >= 0 && m[rechts] == 0) --rechts;
  return {links, rechts};
}

// Whether the row's ink is one run.
bool ein_lauf(const cv::Mat& maske, int y) {
  const auto [links, rechts] = tinte(maske, y);
  if (links > rechts) return false;
  const uchar* m = maske.ptr<uchar>(y);
  for (int x = links; x <= rechts; ++x)
    if (m[x] == 0) return false;
  return true;
}

int wandern(const cv::Mat& maske, const Formregeln& r) {
  return std::max(1, static_cast<int>(r.stamm_wandern * maske.rows));
}

// Rows y0..y1 as one straight stem: one run each, its edges wandering at most w.
bool gerade(const cv::Mat& maske, int y0, int y1, int w, std::array<int, 4>* kanten = nullptr) {
  int links_min = maske.cols, links_max = -1, rechts_min = maske.cols, rechts_max = -1;
  for (int y = y0; y < y1; ++y) {
    if (!ein_lauf(maske, y)) return false;
    const auto [links, rechts] = tinte(maske, y);
    links_min = std::min(links_min, links);
    links_max = std::max(links_max, links);
    rechts_min = std::min(rechts_min, rechts);
    rechts_max = std::max(rechts_max, rechts);
    if (links_max - links_min > w || rechts_max - rechts_min > w) return false;
  }
  if (kanten) *kanten = {links_min, links_max, rechts_min, rechts_max};
  return true;
}

}  // namespace

int Form::offene_zeilen(Seite seite) const {
  if (maske_.empty()) return 0;
  int& n = offen_[static_cast<std::size_t>(seite)];
  if (n < 0) n = shop_preise::offene_zeilen(maske_, r_.offen_band, r_.offen_tiefe, seite);
  return n;
}

int Form::offene_zeilen(Seite seite, double tiefe) const {
  return maske_.empty() ? 0 : shop_preise::offene_zeilen(maske_, r_.offen_band, tiefe, seite);
}

int Form::ueber_zeilen() const { return ueber_zeilen_bei(maske_.rows, r_); }

const cv::Mat& Form::kastentinte() const {
  if (tinte_.empty()) tinte_ = in_den_kasten(maske_);
  return tinte_;
}

std::pair<int, int> Form::links_zeilen() const {
  if (maske_.empty()) return {0, 0};
  const int y0 = static_cast<int>(std::ceil(r_.links_offen_band[0] * maske_.rows));
  const int y1 = std::min(maske_.rows, static_cast<int>(r_.links_offen_band[1] * maske_.rows));
  int offen = 0, oben = 0;
  for (int y = y0; y < y1; ++y) {
    const uchar* m = maske_.ptr<uchar>(y);
    int x = 0;
    while (x < maske_.cols && m[x] == 0) ++x;
    const bool hier = x < maske_.cols && x >= r_.links_offen_ab * maske_.cols;
    offen += hier;
    oben += hier && y < r_.links_offen_oben * maske_.rows;
  }
  return {offen, oben};
}

bool Form::links_offen() const {
  const auto [offen, oben] = links_zeilen();
  return oben >= std::max(ueber_zeilen(), r_.beweis_zeilen) && offen >= r_.links_offen_zeilen * maske_.rows;
}

bool Form::stamm(double von, double bis) const {
  if (maske_.empty()) return false;
  const int h = maske_.rows;
  const int y0 = std::clamp(static_cast<int>(std::ceil(von * h)), 0, h);
  const int y1 = std::clamp(static_cast<int>(bis * h), y0, h);
  if (y1 <= y0) return false;
  const int w = wandern(maske_, r_);
  std::array<int, 4> k{};
  if (!gerade(maske_, y0, y1, w, &k)) return false;
  const auto [links_min, links_max, rechts_min, rechts_max] = k;
  // Above, the flag leans out to the left only; below, the foot (if any) spreads to
  // both sides. The halves of a 0 curve to one side at both ends. The foot is judged
  // as a whole: JPEG eats a corner of one of its rows or adds a speck beside it.
  for (int y = 0; y < y0; ++y)
    if (tinte(maske_, y).second > rechts_max + w) return false;
  int fuss_links = maske_.cols, fuss_rechts = -1;
  for (int y = y1; y < h; ++y) {
    const auto [links, rechts] = tinte(maske_, y);
    fuss_links = std::min(fuss_links, links);
    fuss_rechts = std::max(fuss_rechts, rechts);
  }
  if (fuss_rechts < 0) return true;
  // Out to one side by more than the edge may wander, and not out at all on the other.
  if (fuss_links < links_min - w && fuss_rechts <= rechts_max) return false;
  if (fuss_rechts > rechts_max + w && fuss_links >= links_min) return false;
  return true;
}

std::optional<std::pair<double, double>> Form::laengster_stamm() const {
  if (maske_.empty()) return std::nullopt;
  const int h = maske_.rows, w = wandern(maske_, r_);
  int beste_von = 0, beste_bis = 0;
  for (int von = 0; von < h; ++von) {
    int bis = von;
    while (bis < h && gerade(maske_, von, bis + 1, w)) ++bis;
    if (bis - von > beste_bis - beste_von) {
      beste_von = von;
      beste_bis = bis;
    }
  }
  if (beste_bis - beste_von < r_.stamm_laenge * h) return std::nullopt;
  return std::pair{static_cast<double>(beste_von) / h, static_cast<double>(beste_bis) / h};
}

std::pair<int, int> Form::taille_zeilen() const {
  if (maske_.empty()) return {0, 0};
  const int h = maske_.rows;
  const int y0 = static_cast<int>(std::ceil(r_.taille_band[0] * h));
  const int y1 = std::min(h, static_cast<int>(r_.taille_band[1] * h));
  std::vector<int> mitte;
  int aussen = 0;
  for (int y = 0; y < h; ++y) {
    const auto [links, rechts] = tinte(maske_, y);
    const int breite = rechts - links + 1;
    if (y >= y0 && y < y1) mitte.push_back(breite);
    else aussen = std::max(aussen, breite);
  }
  const int schmal = aussen - std::max(2, static_cast<int>(std::ceil(r_.taille_anteil * maske_.cols)));
  return {static_cast<int>(std::count_if(mitte.begin(), mitte.end(), [&](int b) { return b <= schmal; })),
          static_cast<int>(mitte.size())};
}

bool Form::taille() const { return taille_zeilen().first > 0; }

Gestalt Form::gestalt() const {
  Gestalt g;
  g.hoehe = maske_.rows;
  g.loecher = loecher();
  for (const Seite s : SEITEN) {
    g.offen[static_cast<std::size_t>(s)] = offene_zeilen(s);
    g.nah[static_cast<std::size_t>(s)] = offene_zeilen(s, r_.zu_tiefe);
    if (!maske_.empty()) g.bucht[static_cast<std::size_t>(s)] = tiefste_bucht(maske_, r_.offen_band, s);
  }
  g.links_offen = links_offen();
  g.taille = taille();
  g.stamm = laengster_stamm();
  g.tinte = kastentinte().clone();
  cv::Mat grund;
  cv::bitwise_not(g.tinte, grund);
  cv::distanceTransform(grund, g.abstand, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  return g;
}

std::optional<Gestalt> vorlagenform(const cv::Mat& vorlage, const Formregeln& regeln, bool gedreht, int hoehe) {
  if (vorlage.empty()) return std::nullopt;
  cv::Mat bild = ocr_probe::als_bild(vorlage);
  if (gedreht) cv::rotate(bild, bild, cv::ROTATE_180);
  if (hoehe > 0 && hoehe < bild.rows) {
    const int breite = std::max(1, static_cast<int>(std::lround(static_cast<double>(bild.cols) * hoehe / bild.rows)));
    cv::resize(bild, bild, cv::Size(breite, hoehe), 0, 0, cv::INTER_AREA);
  }
  const auto glyphen = ocr_probe::glyphen_finden(bild);
  if (glyphen.empty()) return std::nullopt;
  // The box holds the one glyph it was cut from; what the threshold split off its edge
  // is smaller.
  const auto groesste = std::max_element(glyphen.begin(), glyphen.end(), [](const auto& a, const auto& b) {
    return a.w * a.h < b.w * b.h;
  });
  Gestalt g = Form(groesste->maske, regeln).gestalt();
  g.gedreht = gedreht;
  return g;
}

std::vector<int> hoehen_um(int hoehe, const Formregeln& regeln) {
  const int spanne = std::max(1, static_cast<int>(std::lround(regeln.klein_spanne * hoehe)));
  std::vector<int> aus;
  for (int h = std::max(1, hoehe - spanne); h <= hoehe + spanne; ++h) {
    if (h < ocr_probe::KASTEN_H) aus.push_back(h);
    else if (aus.empty() || aus.back() != 0) aus.push_back(0);
  }
  return aus;
}

namespace {

std::size_t nummer(Seite s) { return static_cast<std::size_t>(s); }

// Whether the glyph's hole is the template's: centres close, areas alike.
bool dasselbe_loch(const Formregeln& r, double flaeche, const Loch& l, double v_flaeche, const Loch& v) {
  return std::abs(l.mitte - v.mitte) <= r.loch_mitte && std::abs(l.quer - v.quer) <= r.loch_quer &&
         flaeche <= r.loch_faktor * v_flaeche && v_flaeche <= r.loch_faktor * flaeche;
}

double anteil(const Form& f, const Loch& l) {
  return static_cast<double>(l.flaeche) / (static_cast<double>(f.maske().rows) * f.maske().rows);
}

// Whether the side lies in the half (above or below the middle) a hole at mitte lies in.
bool in_der_haelfte(Seite s, double mitte) {
  return (s == Seite::rechts_oben || s == Seite::links_oben) == (mitte < 0.5);
}

// Whether the glyph has the template's holes, hole for hole.
bool hat_die_loecher(const Form& form, const Gestalt& v) {
  const auto& l = form.loecher();
  if (l.size() != v.loecher.size()) return false;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (!dasselbe_loch(form.regeln(), anteil(form, l[i]), l[i], v.flaeche(v.loecher[i]), v.loecher[i])) return false;
  }
  return true;
}

}  // namespace

bool bezweifelt(const Form& form, const Gestalt& v) {
  const Formregeln& r = form.regeln();
  if (form.maske().empty()) return true;
  if (r.loecher_zweifeln) {
    for (const Loch& l : form.loecher()) {
      const double a = anteil(form, l);
      // The template's hole there, or one the glyph's is a part of (blur shrinks a counter).
      const bool erklaert = std::any_of(v.loecher.begin(), v.loecher.end(), [&](const Loch& vl) {
        const double va = v.flaeche(vl);
        return std::abs(l.mitte - vl.mitte) <= r.loch_mitte && std::abs(l.quer - vl.quer) <= r.loch_quer &&
               a <= r.loch_faktor * va;
      });
      if (!erklaert) return true;
    }
    // A hole of the template the glyph has not, where the ground reaches in over a row
    // on a side of that half the template closes: the stroke that closes it is open (a
    // 6 whose curl stands ajar, read as an 8 that lost its upper hole).
    for (const Loch& vl : v.loecher) {
      const bool da = std::any_of(form.loecher().begin(), form.loecher().end(), [&](const Loch& l) {
        return dasselbe_loch(r, anteil(form, l), l, v.flaeche(vl), vl);
      });
      if (da) continue;
      for (const Seite s : SEITEN) {
        if (in_der_haelfte(s, vl.mitte) && v.nah[nummer(s)] == 0 && form.offene_zeilen(s) > 0) return true;
      }
    }
  }
  if (r.seiten_zweifeln) {
    // Only where the template is closed: a side it stands ajar on (a row or two, as a 2
    // beside its foot, or near the middle, as a 7's stem) another drawing may open wider.
    for (const Seite s : SEITEN) {
      if (v.nah[nummer(s)] == 0 && form.offen(s)) return true;
      // A digit without a counter or stem is its outline: where its template is closed
      // the ground reaches past zu_tiefe in no drawing of it over rows (beside a thin
      // 7's stem it does, where a 3's lower bowl stands), nor further than umriss_spiel
      // past where it reaches in the template.
      if (r.umriss_zweifeln && v.loecher.empty() && !v.stamm && v.nah[nummer(s)] == 0 &&
          form.offene_zeilen(s, std::max(r.zu_tiefe, v.bucht[nummer(s)] + r.umriss_spiel)) >= form.ueber_zeilen()) {
        return true;
      }
    }
    // Open on the left between its bowls in the template (a 3), and in the glyph in no
    // row above the middle (an 8 or 9 broken from its top) or over less than half the
    // rows a 3 is open over (a 4 whose bar a broken stroke opened to its counter).
    if (v.links_offen && !v.stamm) {
      const auto [zeilen, oben] = form.links_zeilen();
      if (oben == 0 || zeilen < r.links_offen_zeilen * form.maske().rows / 2) return true;
    }
  }
  if (r.kennzeichen_zweifeln) {
    for (const Seite s : SEITEN) {
      if (v.kennzeichen[nummer(s)] && form.offene_zeilen(s) == 0) return true;
    }
  }
  if (r.stamm_zweifeln && v.stamm && !form.stamm(v.stamm->first + r.stamm_rand, v.stamm->second - r.stamm_rand)) {
    return true;
  }
  return false;
}

bool gleicht(const Form& form, const Gestalt& v) {
  const Formregeln& r = form.regeln();
  if (!hat_die_loecher(form, v)) return false;
  // Open over rows where the template is, closed where it is closed (ajar: either). A
  // 3's left, open between its bowls, is judged as a whole below.
  const int vorlage_ueber = ueber_zeilen_bei(v.hoehe, r);
  for (const Seite s : SEITEN) {
    const int t = v.offen[nummer(s)];
    if (v.links_offen && (s == Seite::links_oben || s == Seite::links_unten)) continue;
    if (t >= vorlage_ueber && !form.offen(s)) return false;
    if (v.nah[nummer(s)] == 0 && form.offen(s)) return false;
  }
  if (v.links_offen != form.links_offen()) return false;
  if (!v.taille && form.taille()) return false;
  if (v.stamm && !form.stamm(v.stamm->first + r.stamm_rand, v.stamm->second - r.stamm_rand)) return false;
  return true;
}

namespace {

// Whether two templates have the same holes: as many, each at the other's place and of its size.
bool gleiche_loecher(const Formregeln& r, const Gestalt& a, const Gestalt& b) {
  if (a.loecher.size() != b.loecher.size()) return false;
  for (std::size_t i = 0; i < a.loecher.size(); ++i) {
    if (!dasselbe_loch(r, a.flaeche(a.loecher[i]), a.loecher[i], b.flaeche(b.loecher[i]), b.loecher[i])) return false;
  }
  return true;
}

// Whether the holes of a are some of b's: what b shows when a stroke blurred a hole shut.
bool teil_der_loecher(const Formregeln& r, const Gestalt& a, const Gestalt& b) {
  return std::all_of(a.loecher.begin(), a.loecher.end(), [&](const Loch& l) {
    return std::any_of(b.loecher.begin(), b.loecher.end(),
                       [&](const Loch& m) { return dasselbe_loch(r, a.flaeche(l), l, b.flaeche(m), m); });
  });
}

// Whether the glyph, of template a's shape, tells a from template b: only holes do
// for sure (the outlines of a 2 and a 7 differ from drawing to drawing by more than
// between them). Where a's holes are some of b's, a b whose hole was blurred shut or
// broken open shows them too: then the glyph must stand open where b is closed, over
// more rows than a broken stroke opens (a 6's gap beside its arm, where an 8 closes
// its upper bowl, and over a good part of the rows a's template is open there), or
// open on the left between its bowls as a 3; and where a's template narrows at its
// waist and b's does not, the glyph must narrow there too, in most of the waist's
// rows (a broken stroke narrows the rows it cuts).
bool unterschieden(const Form& form, const Gestalt& a, const Gestalt& b) {
  const Formregeln& r = form.regeln();
  if (gleiche_loecher(r, a, b)) return false;
  if (!teil_der_loecher(r, a, b)) return true;
  if (r.taille_beweist && a.taille && !b.taille) {
    const auto [schmal, zeilen] = form.taille_zeilen();
    if (2 * schmal <= zeilen) return false;
  }
  const int ueber = ueber_zeilen_bei(a.hoehe, r);
  const int beweis = std::max(form.ueber_zeilen(), r.beweis_zeilen);
  for (const Seite s : SEITEN) {
    const int t = a.offen[nummer(s)];
    const double wie_vorlage = r.beweis_anteil * t * form.maske().rows / std::max(1, a.hoehe);
    if (t >= ueber && b.nah[nummer(s)] == 0 && form.offene_zeilen(s) >= std::max<double>(beweis, wie_vorlage)) {
      return true;
    }
  }
  return a.links_offen && !b.links_offen;
}

}  // namespace

void kennzeichen_setzen(std::vector<Gestalt*> formen, const Formregeln& regeln) {
  for (Gestalt* a : formen) {
    // A digit without a counter is told from the others by their holes; its outline
    // differs from drawing to drawing too much to doubt it by an opening shut (a 3's
    // upper left, a 1 drawn as a bare bar).
    if (a->loecher.empty()) continue;
    // Only an opening wide in the template stays open in every drawing of it.
    const int ueber = std::max(ueber_zeilen_bei(a->hoehe, regeln), regeln.beweis_zeilen);
    for (const Gestalt* b : formen) {
      if (a == b || gleiche_loecher(regeln, *a, *b) || !teil_der_loecher(regeln, *a, *b)) continue;
      for (const Seite s : SEITEN) {
        if (a->offen[nummer(s)] >= ueber && b->nah[nummer(s)] == 0) a->kennzeichen[nummer(s)] = true;
      }
    }
  }
}

namespace {

// How many cells of the box glyph and template agree on (ink on ink, ground on ground)
// when the glyph is laid dx, dy cells from where the box put it.
int deckung(const cv::Mat& glyphe, const cv::Mat& vorlage, int dx, int dy) {
  int n = 0;
  for (int y = std::max(0, dy); y < std::min(glyphe.rows, glyphe.rows + dy); ++y) {
    const uchar* g = glyphe.ptr<uchar>(y - dy);
    const uchar* v = vorlage.ptr<uchar>(y);
    for (int x = std::max(0, dx); x < std::min(glyphe.cols, glyphe.cols + dx); ++x) n += (g[x - dx] != 0) == (v[x] != 0);
  }
  return n;
}

}  // namespace

bool fremde_tinte(const Form& form, const Gestalt& v, const Gestalt& rivale, const Formregeln& r) {
  if (v.abstand.empty() || rivale.tinte.empty()) return false;
  const cv::Mat& t = form.kastentinte();
  // The box fits a glyph by its outline, and a drawing's outline differs from its
  // template's by a pixel's rounding (a cell or two of the box): the glyph is laid
  // where it covers its template best, at most fremd_schieben cells away.
  int dx = 0, dy = 0, beste = -1;
  for (int sy = -r.fremd_schieben; sy <= r.fremd_schieben; ++sy) {
    for (int sx = -r.fremd_schieben; sx <= r.fremd_schieben; ++sx) {
      const int n = deckung(t, v.tinte, sx, sy);
      if (n > beste || (n == beste && std::abs(sx) + std::abs(sy) < std::abs(dx) + std::abs(dy))) {
        beste = n;
        dx = sx;
        dy = sy;
      }
    }
  }
  int auf = 0, fremd = 0;
  for (int y = 0; y < t.rows; ++y) {
    const uchar* ri = rivale.tinte.ptr<uchar>(y);
    const float* a = v.abstand.ptr<float>(y);
    for (int x = 0; x < t.cols; ++x) {
      if (ri[x] == 0 || a[x] <= r.fremd_rand) continue;
      ++fremd;
      const int gy = y - dy, gx = x - dx;
      auf += gy >= 0 && gy < t.rows && gx >= 0 && gx < t.cols && t.at<uchar>(gy, gx) != 0;
    }
  }
  return auf >= r.fremd_zellen && auf >= r.fremd_anteil * fremd;
}

char beweist(const Form& form, const std::vector<std::pair<char, const Gestalt*>>& kandidaten,
             const Formen_um* um_die_hoehe) {
  if (!form.regeln().beweisen) return '?';
  const std::pair<char, const Gestalt*>* gefunden = nullptr;
  for (const auto& k : kandidaten) {
    if (!k.second || !gleicht(form, *k.second)) continue;
    if (gefunden) return '?';
    gefunden = &k;
  }
  if (!gefunden || bezweifelt(form, *gefunden->second)) return '?';
  const Formregeln& r = form.regeln();
  for (const auto& k : kandidaten) {
    if (k.first != gefunden->first && (!k.second || !unterschieden(form, *gefunden->second, *k.second))) {
      return '?';
    }
    if (k.first != gefunden->first && r.tinte_zweifeln && !gefunden->second->gedreht &&
        fremde_tinte(form, *gefunden->second, *k.second, r)) {
      return '?';
    }
    if (k.first == gefunden->first || !um_die_hoehe || !form.regeln().klein_zweifeln) continue;
    const auto klein = um_die_hoehe->find(k.first);
    if (klein != um_die_hoehe->end() &&
        std::any_of(klein->second.begin(), klein->second.end(), [&](const Gestalt& v) { return hat_die_loecher(form, v); })) {
      return '?';
    }
  }
  return gefunden->first;
}

}  // namespace qv::shop_preise
