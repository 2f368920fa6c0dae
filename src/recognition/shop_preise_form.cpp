#include "recognition/shop_preise_form.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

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

// Rows of the band above the middle (shares of the height), or of its mirror below it,
// in which the ground reaches in from one side past tiefe of the width.
int offene_zeilen(const cv::Mat& maske, std::array<double, 2> band, double tiefe, Seite seite) {
  const bool unten = seite == Seite::rechts_unten || seite == Seite::links_unten;
  const bool links = seite == Seite::links_oben || seite == Seite::links_unten;
  const int y0 = static_cast<int>(std::ceil(band[0] * maske.rows));
  const int y1 = std::min(maske.rows, static_cast<int>(band[1] * maske.rows));
  int offen = 0;
  for (int i = y0; i < y1; ++i) {
    const uchar* m = maske.ptr<uchar>(unten ? maske.rows - 1 - i : i);
    int frei = 0;
    while (frei < maske.cols && m[links ? frei : maske.cols - 1 - frei] == 0) ++frei;
    offen += frei < maske.cols && frei >= tiefe * maske.cols;
  }
  return offen;
}

int noetige_zeilen(const cv::Mat& maske, double anteil, int mindestens) {
  return std::max(mindestens, static_cast<int>(std::ceil(anteil * maske.rows)));
}

}  // namespace

bool Form::offen(Seite seite, double zeilen_anteil, double tiefe) const {
  if (maske_.empty()) return false;
  return offene_zeilen(maske_, r_.offen_band, tiefe * r_.offen_tiefe, seite) >=
         noetige_zeilen(maske_, zeilen_anteil, zeilen_anteil > 0.0 ? r_.offen_zeilen_mindestens : 1);
}

bool Form::links_offen() const {
  if (maske_.empty()) return false;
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
  return oben >= noetige_zeilen(maske_, r_.offen_zeilen_beweis, r_.offen_zeilen_mindestens) &&
         offen >= r_.links_offen_zeilen * maske_.rows;
}

bool Form::stamm() const {
  if (maske_.empty()) return false;
  const int h = maske_.rows;
  const int y0 = static_cast<int>(std::ceil(r_.eins_band[0] * h));
  const int y1 = std::min(h, static_cast<int>(r_.eins_band[1] * h));
  const int wandern = std::max(1, static_cast<int>(r_.eins_wandern * h));
  // The ink's first and last column of a row ({cols, -1} without ink).
  const auto lauf = [&](int y) {
    const uchar* m = maske_.ptr<uchar>(y);
    int links = 0, rechts = maske_.cols - 1;
    while (links < maske_.cols && m[links] == 0) ++links;
    while (rechts >= 0 && m[rechts] == 0) --rechts;
    return std::pair{links, rechts};
  };
  int links_min = maske_.cols, links_max = -1, rechts_min = maske_.cols, rechts_max = -1;
  for (int y = y0; y < y1; ++y) {
    const auto [links, rechts] = lauf(y);
    if (links > rechts) return false;
    for (int x = links; x <= rechts; ++x)
      if (maske_.at<uchar>(y, x) == 0) return false;
    links_min = std::min(links_min, links);
    links_max = std::max(links_max, links);
    rechts_min = std::min(rechts_min, rechts);
    rechts_max = std::max(rechts_max, rechts);
  }
  if (links_max - links_min > wandern || rechts_max - rechts_min > wandern) return false;
  // Above, the flag leans out to the left only; below, the foot (if any) spreads to
  // both sides. The halves of a 0 curve to one side at both ends. The foot is judged
  // as a whole: JPEG eats a corner of one of its rows or adds a speck beside it.
  for (int y = 0; y < y0; ++y)
    if (lauf(y).second > rechts_max + wandern) return false;
  int fuss_links = maske_.cols, fuss_rechts = -1;
  for (int y = y1; y < h; ++y) {
    const auto [links, rechts] = lauf(y);
    fuss_links = std::min(fuss_links, links);
    fuss_rechts = std::max(fuss_rechts, rechts);
  }
  if (fuss_rechts < 0) return true;
  // Out to one side by more than the edge may wander, and not out at all on the other.
  if (fuss_links < links_min - wandern && fuss_rechts <= rechts_max) return false;
  if (fuss_rechts > rechts_max + wandern && fuss_links >= links_min) return false;
  return true;
}

bool Form::taille() const {
  if (maske_.empty()) return false;
  const int h = maske_.rows;
  const int y0 = static_cast<int>(std::ceil(r_.taille_band[0] * h));
  const int y1 = std::min(h, static_cast<int>(r_.taille_band[1] * h));
  int mitte = maske_.cols, aussen = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* m = maske_.ptr<uchar>(y);
    int links = 0, rechts = maske_.cols - 1;
    while (links < maske_.cols && m[links] == 0) ++links;
    while (rechts >= links && m[rechts] == 0) --rechts;
    const int breite = rechts - links + 1;
    if (y >= y0 && y < y1) mitte = std::min(mitte, breite);
    else aussen = std::max(aussen, breite);
  }
  return mitte <= aussen - std::max(2, static_cast<int>(std::ceil(r_.taille_anteil * maske_.cols)));
}

namespace {

// Where a hole lies, as a bowl of a digit: above the middle (a 9's), below it (a 6's),
// tall through it (a 0's).
bool oben(const Formregeln& r, const Loch& l) { return l.mitte <= r.oben_bis && l.hoehe <= r.schale_hoehe; }
bool unten(const Formregeln& r, const Loch& l) { return l.mitte >= r.unten_ab && l.hoehe <= r.schale_hoehe; }
bool hoch(const Formregeln& r, const Loch& l) {
  return l.hoehe >= r.hoch_ab && l.mitte >= r.hoch_mitte[0] && l.mitte <= r.hoch_mitte[1];
}
bool acht_oben(const Formregeln& r, const Loch& l) { return l.mitte <= r.acht_oben_bis && l.hoehe <= r.acht_oben_hoehe; }
bool acht_unten(const Formregeln& r, const Loch& l) { return l.mitte >= r.acht_unten_ab && l.hoehe <= r.schale_hoehe; }

// Whether every hole is a digit's own counter, not a curl or tail that closed.
bool alle_sicher(const Form& f) {
  const double flaeche = static_cast<double>(f.maske().rows) * f.maske().rows;
  return std::all_of(f.loecher().begin(), f.loecher().end(),
                     [&](const Loch& l) { return l.flaeche >= f.regeln().loch_sicher * flaeche; });
}

// What the shape proves, and against which digits. Read top-down: the first that holds.
char bewiesen(const Form& f, std::string_view& gegen) {
  const Formregeln& r = f.regeln();
  const auto& l = f.loecher();
  const bool sicher = alle_sicher(f);
  if (l.size() == 2 && sicher && acht_oben(r, l[0]) && acht_unten(r, l[1])) {
    gegen = "03569";
    return '8';
  }
  if (l.size() == 1 && sicher && hoch(r, l[0])) {
    gegen = f.taille() ? "3569" : "35689";
    return '0';
  }
  // One low hole: no 0, 3 or 9 loses its way to it, an 8 whose upper hole closed
  // does, unless the ground reaches in on the right above it over rows, as between a
  // 6's arm and bowl. A 5 whose bowl closed shows both.
  if (l.size() == 1 && sicher && unten(r, l[0])) {
    gegen = f.offen(Seite::rechts_oben, r.offen_zeilen_beweis) ? "0389" : "039";
    return '6';
  }
  // The same turned half round: a 9 whose tail stands apart from its bowl.
  if (l.size() == 1 && sicher && oben(r, l[0])) {
    gegen = f.offen(Seite::links_unten, r.offen_zeilen_beweis) ? "03568" : "0356";
    return '9';
  }
  // No hole and open on the left between the bowls over a quarter of the height: no
  // 0, 6, 8 or 9 breaks open that far on a side every face closes.
  if (l.empty() && f.links_offen()) {
    gegen = "0689";
    return '3';
  }
  return '?';
}

}  // namespace

char beweist(const Form& form, std::string_view kandidaten) {
  std::string_view gegen;
  const char z = bewiesen(form, gegen);
  // What the shape doubts, it does not prove (a 5 that lost its bar, open on the left
  // below its stem as a 3 between its bowls, is open on the right above as a 3 never is).
  if (z == '?' || bezweifelt(form, z) || kandidaten.find(z) == std::string_view::npos) return '?';
  const bool alle = std::all_of(kandidaten.begin(), kandidaten.end(),
                                [&](char c) { return c == z || gegen.find(c) != std::string_view::npos; });
  return alle ? z : '?';
}

namespace {

// The sides a digit is closed on in every face (in the order of Seite: right above,
// right below, left above, left below), whether a single open row doubts it, and how
// deep the ground must reach in (1: offen_tiefe; less: a bowl's side that stands at
// the glyph's edge, as a 3's lower bowl does on the right, where a 7's stem stands in
// the middle).
struct Geschlossen {
  char ziffer;
  std::array<bool, 4> seiten;
  bool einzeln;
  double tiefe = 1.0;
};
constexpr std::array<Geschlossen, 7> GESCHLOSSEN = {{{'0', {true, true, true, true}, true},
                                                     {'8', {true, true, true, true}, true},
                                                     {'6', {false, true, true, true}, true},
                                                     {'9', {true, true, true, false}, true},
                                                     {'3', {true, true, false, false}, false},
                                                     {'3', {false, true, false, false}, false, 0.6},
                                                     {'5', {false, true, true, false}, false}}};

}  // namespace

bool bezweifelt(const Form& form, char ziffer) {
  const Formregeln& r = form.regeln();
  // Where the ground reaches in from a side (between a 6's arm and bowl, a 9's tail and
  // bowl, a 5's bar and bowl, beside a 7's stem) past the middle of a digit closed there
  // in every face, the digit is doubted: a round one in a single row already (a 9 whose
  // bowl's hairline broke at the top is no 0), a 3 or 5 over rows.
  for (const Geschlossen& g : GESCHLOSSEN) {
    if (g.ziffer != ziffer) continue;
    for (std::size_t i = 0; i < g.seiten.size(); ++i) {
      if (g.seiten[i] && form.offen(static_cast<Seite>(i), g.einzeln ? 0.0 : r.offen_zeilen_beweis, g.tiefe)) return true;
    }
  }
  if (ziffer == '1' && !form.stamm()) return true;
  if (!r.loecher_zweifeln) return false;
  const auto& l = form.loecher();
  switch (ziffer) {
    case '0':
      return l.size() > 1 || (l.size() == 1 && (l[0].mitte < r.hoch_mitte[0] || l[0].mitte > r.hoch_mitte[1]));
    case '4':
      return l.size() > 1 || (l.size() == 1 && l[0].mitte > r.vier_bis);
    case '6':
      return l.size() > 1 || (l.size() == 1 && !unten(r, l[0]));
    case '9':
      return l.size() > 1 || (l.size() == 1 && !oben(r, l[0]));
    case '8':
      if (l.size() == 2) return !(acht_oben(r, l[0]) && acht_unten(r, l[1]));
      return l.size() > 2 || (l.size() == 1 && !acht_oben(r, l[0]) && !acht_unten(r, l[0]));
    default:
      return !l.empty();
  }
}

}  // namespace qv::shop_preise
