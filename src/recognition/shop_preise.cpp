#include "recognition/shop_preise.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/referenzlayout.hpp"
#include "recognition/teilgedaechtnis.hpp"

namespace qv::shop_preise {
namespace {

using json_io::Json;
using ocr_probe::Ziffernsatz;

using helfer::ganz;
using referenzlayout::anteil, referenzlayout::PREIS_DX0_PX, referenzlayout::PREIS_DX1_PX, referenzlayout::PREIS_DY_PX;

std::mutex satz_sperre;
Satz gehaltener_satz;
// The folders the held set was read from: another data folder (a self-check's copy) gets its own set.
std::pair<fs::path, fs::path> satz_ordner;

// An own manifest that cannot be used counts as no own templates.
std::optional<Ziffernsatz> eigene_laden() {
  auto eigene = Ziffernsatz::laden(preis_ordner());
  return eigene ? *eigene : std::nullopt;
}

// The set has no "9", so a 9 would be read as its best other digit (a 0, at a
// quality that passes) and give a wrong price. A 9 is a 6 turned half round: the
// glyph turned by 180 degrees is compared with the "6". Nothing when the set has its
// own "9" or no "6".
std::optional<double> neun_guete(const cv::Mat& gedreht, double ar, const Ziffernsatz& satz) {
  if (satz.vorlagen().contains('9') || !satz.vorlagen().contains('6')) return std::nullopt;
  return ocr_probe::guete(gedreht, ar, satz.vorlagen().at('6'), satz.ar().at('6'));
}

// Where the glyph stands between the best digit b and the 9 (the "6" turned), on the
// cells where the two templates differ, both turned: 1 is the 9, 0 the best digit.
double zwischen_neun(const cv::Mat& gedreht, char b, const Preissatz& satz) { return satz.zwischen_neun(gedreht, b); }

// A digit as the two looks at the templates read it; '?' when they cannot tell it
// for sure. Where the best two digits lie close, the cells where their templates
// differ must confirm the best (a blurred middle 0 once passed as a 6 at the first
// look alone); where a 9 (the turned glyph against the "6") lies close to the best
// digit, the same second look between the "6" and that digit's template, both
// turned, must confirm the better.
std::pair<char, double> zweiter_blick(const cv::Mat& gedreht, const ocr_probe::Klasse& k, std::optional<double> neun,
                                      const Preissatz& satz, const ocr_probe::Sicherheit& s) {
  if (!neun || *neun <= k.guete - s.abstand) return {k.zeichen, k.guete};
  if (*neun >= k.guete + s.abstand) return {'9', *neun};
  if (k.zeichen == '?') return {'?', std::max(*neun, k.guete)};
  const double u = zwischen_neun(gedreht, k.zeichen, satz);
  if (*neun > k.guete) return {u >= 0.5 + s.entscheid ? '9' : '?', *neun};
  return {u <= 0.5 - s.entscheid ? k.zeichen : '?', k.guete};
}

// How one glyph shows itself to the reader: fitted into the box (and turned), its
// aspect, its shape and the turned glyph's quality against the "6".
struct Ansicht {
  cv::Mat kasten, gedreht;
  double ar = 0.0;
  const Form& form;
  std::optional<double> neun;
  const Preissatz& satz;
  const std::map<char, Gestalt>& formen;
  // The templates' shapes at heights around the glyph's.
  const Formen_um& um_die_hoehe;
};

// The quality of a digit its shape decided: its template's; for a digit the set holds
// no template of (a 9 of a face that is no turned 6), the better of the best
// digit's and the turned "6"'s.
double guete_fuer(char ziffer, const Ansicht& a, double beste) {
  if (!a.satz.vorlagen().contains(ziffer)) return std::max(beste, a.neun.value_or(0.0));
  return ocr_probe::guete(a.kasten, a.ar, a.satz.vorlagen().at(ziffer), a.satz.ar().at(ziffer));
}

// Whether the templates' second look confirms their best digit against z (the cells
// where the two templates differ show the best): then the shape's z contradicts them.
bool vorlagen_widersprechen(char z, char beste, const Ansicht& a, const ocr_probe::Sicherheit& s) {
  if (z == beste) return false;
  const auto& v = a.satz.vorlagen();
  if (v.contains(z) && v.contains(beste)) return a.satz.zwischen_vorlagen(a.kasten, beste, z) >= 0.5 + s.entscheid;
  if (z == '9' && v.contains(beste) && v.contains('6')) return zwischen_neun(a.gedreht, beste, a.satz) <= 0.5 - s.entscheid;
  if (beste == '9' && v.contains(z) && v.contains('6')) return zwischen_neun(a.gedreht, z, a.satz) >= 0.5 + s.entscheid;
  return false;
}

// A set holds no 9: its reading of a 9 that is no turned 6 of the face's own is sure
// only against the digits it has templates of (a serif face's 9 passes as a sure 0).
// Where the shape doubts that digit and the glyph has the 9's shape (the face's 6
// turned round) and no other one, the templates have the last word once more: on the
// cells where that digit's template and the turned 6 differ, the glyph must stand on
// the 9's side. A broken 8 that shows a 9's holes stands on the 8's, a 5 or 3 whose
// gap closed to a hole on theirs.
bool neun_beim_zweiten_blick(const Ansicht& a, char gelesen, const Einstellungen& e) {
  if (gelesen == '9' || a.satz.vorlagen().contains('9') || !a.satz.vorlagen().contains('6') ||
      !a.satz.vorlagen().contains(gelesen)) {
    return false;
  }
  const auto neun = a.formen.find('9');
  const auto eigene = a.formen.find(gelesen);
  if (neun == a.formen.end() || eigene == a.formen.end()) return false;
  if (beweist(a.form, {{'9', &neun->second}, {gelesen, &eigene->second}}, &a.um_die_hoehe) != '9') return false;
  return zwischen_neun(a.gedreht, gelesen, a.satz) > 0.5;
}

// The digit the shape decides among the candidates the templates left close: the one
// whose template shape the glyph has and no other's, where the templates' second look
// does not speak against it. A 9 the set has no template of may hide behind digits
// with counters (its turned "6" scores close only in a face whose 9 is one), so where
// every candidate's template has a hole, the 9 is a candidate too; it never joins a
// reading the templates are sure of.
char aus_der_form(const Ansicht& a, const std::vector<std::pair<char, double>>& nahe, const Einstellungen& e) {
  std::vector<std::pair<char, const Gestalt*>> kandidaten;
  bool gelocht = true;
  for (const auto& [c, guete] : nahe) {
    const auto f = a.formen.find(c);
    kandidaten.emplace_back(c, f != a.formen.end() ? &f->second : nullptr);
    gelocht = gelocht && f != a.formen.end() && !f->second.loecher.empty();
  }
  const auto neun = a.formen.find('9');
  const bool mit_neun = std::any_of(nahe.begin(), nahe.end(), [](const auto& c) { return c.first == '9'; });
  if (gelocht && !mit_neun && !a.satz.vorlagen().contains('9') && neun != a.formen.end()) {
    kandidaten.emplace_back('9', &neun->second);
  }
  const char z = beweist(a.form, kandidaten, &a.um_die_hoehe);
  if (z == '?' || vorlagen_widersprechen(z, nahe.front().first, a, e.sicherheit)) return '?';
  return z;
}

// One digit of a price; '?' when it cannot be told for sure. The templates read it
// (both looks, and the turned "6" for a 9); the shape has the last word: a sure
// reading whose shape differs from its template's stays open, and where the templates
// leave digits close, only the one whose template shape the glyph has is read. The
// shape does not depend on how thick, thin or blurred this drawing's strokes are, as
// the templates do (a light 6 led by a 0, a heavy 8 by a 6); but it is measured on
// the face's own templates, so what a digit looks like is what the face says.
std::pair<char, double> ziffer_lesen(const ocr_probe::Glyphe& g, const Preissatz& satz, const Einstellungen& e) {
  const Form form(g.maske, e.form);
  Ansicht a{.kasten = ocr_probe::in_kasten(g.patch),
            .gedreht = {},
            .ar = static_cast<double>(g.w) / g.h,
            .form = form,
            .neun = std::nullopt,
            .satz = satz,
            .formen = satz.formen(e.form),
            .um_die_hoehe = satz.formen_um(e.form, g.h)};
  const ocr_probe::Klasse k = satz.klassifiziere_sicher(a.kasten, a.ar, ocr_probe::ALPHABET_ZAHL, e.sicherheit);
  cv::rotate(a.kasten, a.gedreht, cv::ROTATE_180);
  a.neun = neun_guete(a.gedreht, a.ar, satz);
  const auto gelesen = zweiter_blick(a.gedreht, k, a.neun, satz, e.sicherheit);
  if (gelesen.first != '?') {
    const auto eigene = a.formen.find(gelesen.first);
    if (eigene == a.formen.end() || !bezweifelt(form, eigene->second)) return gelesen;
    // Templates and shape contradict each other: neither is taken on its own, unless
    // the glyph is a 9 the templates had nothing to compare with.
    if (neun_beim_zweiten_blick(a, gelesen.first, e)) return {'9', guete_fuer('9', a, gelesen.second)};
    return {'?', gelesen.second};
  }
  auto nahe = k.nahe;
  if (a.neun && std::abs(*a.neun - k.guete) < e.sicherheit.abstand) nahe.emplace_back('9', *a.neun);
  std::stable_sort(nahe.begin(), nahe.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  // Nothing the templates left to choose from.
  if (nahe.size() < 2) return gelesen;
  const char ziffer = aus_der_form(a, nahe, e);
  if (ziffer == '?') return {'?', gelesen.second};
  const auto n = std::find_if(nahe.begin(), nahe.end(), [&](const auto& c) { return c.first == ziffer; });
  if (n == nahe.end() || !satz.vorlagen().contains(ziffer)) return {ziffer, guete_fuer(ziffer, a, gelesen.second)};
  return *n;
}

// A 1 drawn as a bare bar, narrower than any other digit: read where the templates
// read it as a sure 1 and its shape is the face's 1; nothing otherwise.
std::optional<std::pair<char, double>> balken_eins(const ocr_probe::Glyphe& g, const Preissatz& satz,
                                                   const Einstellungen& e) {
  const cv::Mat kasten = ocr_probe::in_kasten(g.patch);
  const ocr_probe::Klasse k =
      satz.klassifiziere_sicher(kasten, static_cast<double>(g.w) / g.h, ocr_probe::ALPHABET_ZAHL, e.sicherheit);
  const auto& formen = satz.formen(e.form);
  const auto eins = formen.find('1');
  if (k.zeichen != '1' || eins == formen.end() || bezweifelt(Form(g.maske, e.form), eins->second)) return std::nullopt;
  return std::pair{'1', k.guete};
}

// The columns that hold nothing but a run from the box's top (or foot): how deep the
// shelf reaches into each. None when too few columns hold the shelf alone.
struct Regalspalten {
  std::vector<int> laeufe;
  // Rows from the edge that the share anteil of the columns hold.
  int tiefe(double anteil) const {
    int t = 0;
    while (!laeufe.empty() && reichen_ueber(t) >= anteil * static_cast<double>(laeufe.size())) ++t;
    return t;
  }
  // Whether the shelf reaches into the given row in any of the columns; unknown, so
  // taken as yes, without columns.
  bool reicht_in(int zeile) const { return laeufe.empty() || reichen_ueber(zeile) > 0; }

 private:
  std::ptrdiff_t reichen_ueber(int zeile) const {
    return std::count_if(laeufe.begin(), laeufe.end(), [&](int l) { return l > zeile; });
  }
};

Regalspalten regalspalten(const cv::Mat& box, int schwelle, bool von_unten, const Einstellungen& e) {
  const auto vorder = [&](int i, int x) { return box.at<uchar>(von_unten ? box.rows - 1 - i : i, x) > schwelle; };
  const int hoechstens = static_cast<int>(e.regal_tiefe * box.rows);
  Regalspalten r;
  for (int x = 0; x < box.cols; ++x) {
    int lauf = 0;
    while (lauf < box.rows && vorder(lauf, x)) ++lauf;
    if (lauf == 0 || lauf > hoechstens) continue;
    bool allein = true;
    for (int i = lauf + 1; i < box.rows && allein; ++i) allein = !vorder(i, x);
    if (allein) r.laeufe.push_back(lauf);
  }
  if (r.laeufe.size() < e.regal_spalten * box.cols) r.laeufe.clear();
  return r;
}

}  // namespace

// At small windows the shelf edge above a row reaches into the top of the reading
// box and joins the digits into one shape. Rows at the box's top or bottom that are
// foreground across most of its width are the shelf's (a digit's edge row never is:
// digits stand apart, and the shelf's blended second row is broken only where a
// digit's outline darkens it) and are cleared before the glyphs are sought.
// Where the digits' tops touch the shelf line, their dark rims cut it into pieces: a
// gap right above a digit's stroke in the next row counts as shelf there. A digit's
// own top row is no such line: it stands on the digit's next row, where the shelf
// lies on the dark ground between the digits. Where the rims reach into a shelf two
// rows deep, neither row lies over enough dark ground: the columns that hold the
// shelf alone tell how deep it is then.
cv::Mat regal_abschneiden(const cv::Mat& box, int schwelle, const Einstellungen& e) {
  const auto vorder = [&](int y, int x) { return x >= 0 && x < box.cols && box.at<uchar>(y, x) > schwelle; };
  const auto durchgehend = [&](int y, int innen) {
    int eigen = 0, unterbrochen = 0, frei = 0;
    for (int x = 0; x < box.cols; ++x) {
      const bool drinnen = innen >= 0 && innen < box.rows;
      if (vorder(y, x)) {
        ++eigen;
        frei += !drinnen || !vorder(innen, x);
      } else if (drinnen && (vorder(innen, x - 1) || vorder(innen, x) || vorder(innen, x + 1))) {
        ++unterbrochen;
      }
    }
    if (eigen >= e.regal_anteil * box.cols) return true;
    return eigen + unterbrochen >= e.regal_anteil * box.cols && frei >= e.regal_frei * box.cols;
  };
  int oben = 0, unten = box.rows;
  while (oben < box.rows && durchgehend(oben, oben + 1)) ++oben;
  while (unten > oben && durchgehend(unten - 1, unten - 2)) --unten;
  const Regalspalten von_oben = regalspalten(box, schwelle, false, e), von_unten = regalspalten(box, schwelle, true, e);
  oben = std::max(oben, von_oben.tiefe(e.regal_anteil));
  unten = std::max(oben, std::min(unten, box.rows - von_unten.tiefe(e.regal_anteil)));
  if (oben == 0 && unten == box.rows) return box;
  cv::Mat geputzt = box.clone();
  geputzt.rowRange(0, oben).setTo(0);
  geputzt.rowRange(unten, box.rows).setTo(0);
  // The shelf's blended row beside the cleared ones: where nothing stands next to it
  // on the digits' side it is shelf, not the top (or foot) of a digit. Only where the
  // shelf reaches into that row: a round digit's top right under the shelf stands on
  // nothing in its middle, and trimmed there it would lose its hole.
  const auto saeumen = [&](int y, int nachbar) {
    if (y < 0 || y >= box.rows || nachbar < 0 || nachbar >= box.rows) return;
    auto* z = geputzt.ptr<uchar>(y);
    const auto* n = geputzt.ptr<uchar>(nachbar);
    std::vector<int> weg;
    for (int x = 0; x < box.cols; ++x) {
      if (z[x] <= schwelle) continue;
      bool getragen = false;
      for (int dx = -1; dx <= 1 && !getragen; ++dx) getragen = x + dx >= 0 && x + dx < box.cols && n[x + dx] > schwelle;
      if (!getragen) weg.push_back(x);
    }
    for (const int x : weg) z[x] = 0;
  };
  if (oben > 0 && von_oben.reicht_in(oben)) saeumen(oben, oben + 1);
  if (unten < box.rows && von_unten.reicht_in(box.rows - unten)) saeumen(unten - 1, unten - 2);
  return geputzt;
}

namespace {

std::optional<int> als_preis(const std::string& text, double guete, double schwelle) {
  if (text.empty() || static_cast<int>(text.size()) > MAX_ZIFFERN) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (guete < schwelle) return std::nullopt;
  // No price is written with a leading zero: a "0" first is a misread digit (a 9 of
  // "93" taken for a 0 would give 3).
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  const int zahl = std::stoi(text);
  if (zahl < PREIS_BEREICH[0] || zahl > PREIS_BEREICH[1]) return std::nullopt;
  return zahl;
}

// Whether a glyph is a frame's edge: a straight upright line between the box's outer
// rows whose column is foreground from the reading box's top to its foot (in the box
// before the shelf is cleared).
bool rahmenlinie(const cv::Mat& box, const ocr_probe::Glyphe& g, int schwelle, const Einstellungen& e) {
  const int rand = static_cast<int>(std::ceil(e.linie_rand * box.rows));
  int links0 = -1, rechts0 = -1;
  for (int y = std::max(0, rand - g.y); y < g.maske.rows && g.y + y < box.rows - rand; ++y) {
    const uchar* m = g.maske.ptr<uchar>(y);
    int links = 0;
    while (links < g.maske.cols && m[links] == 0) ++links;
    if (links == g.maske.cols) return false;
    int rechts = links;
    while (rechts < g.maske.cols && m[rechts] != 0) ++rechts;
    for (int x = rechts; x < g.maske.cols; ++x)
      if (m[x] != 0) return false;
    if (links0 < 0) {
      links0 = links;
      rechts0 = rechts;
    }
    if (std::abs(links - links0) > e.linie_wandern || std::abs(rechts - rechts0) > e.linie_wandern) return false;
  }
  if (links0 < 0) return false;
  const int x = g.x + (links0 + rechts0 - 1) / 2;
  for (int y = 0; y < box.rows; ++y)
    if (box.at<uchar>(y, x) <= schwelle) return false;
  return true;
}

// Whether a glyph found in the box (at kasten in the picture) touches the box's edge
// where the foreground goes on beyond it: the box cut a digit. Outside the picture
// nothing can tell, so a glyph at the picture's edge counts as cut. A digit that only
// touches the edge (blur at a small window) ends there on its dark rim.
bool angeschnitten(const cv::Mat& grau, const cv::Rect& kasten, const ocr_probe::Glyphe& g, int schwelle) {
  const auto jenseits = [&](int x, int y) {
    const int px = kasten.x + x, py = kasten.y + y;
    if (px < 0 || py < 0 || px >= grau.cols || py >= grau.rows) return true;
    return grau.at<uchar>(py, px) > schwelle;
  };
  const auto maske = [&](int x, int y) { return g.maske.at<uchar>(y - g.y, x - g.x) != 0; };
  if (g.x == 0 || g.x + g.w == kasten.width) {
    const int x = g.x == 0 ? g.x : g.x + g.w - 1, aussen = g.x == 0 ? -1 : kasten.width;
    for (int y = g.y; y < g.y + g.h; ++y)
      if (maske(x, y) && jenseits(aussen, y)) return true;
  }
  if (g.y == 0 || g.y + g.h == kasten.height) {
    const int y = g.y == 0 ? g.y : g.y + g.h - 1, aussen = g.y == 0 ? -1 : kasten.height;
    for (int x = g.x; x < g.x + g.w; ++x)
      if (maske(x, y) && jenseits(x, aussen)) return true;
  }
  return false;
}

}  // namespace

Preissatz::Preissatz(ocr_probe::Ziffernsatz satz, const Formregeln& regeln)
    : Ziffernsatz(std::move(satz)),
      regeln_(regeln),
      formen_(formen_messen(*this, regeln)),
      geteilt_(std::make_shared<Geteilt>()) {
  static std::atomic<std::uint64_t> zaehler{0};
  kennung_ = ++zaehler;
  if (!vorlagen().contains('6')) return;
  for (const auto& [c, v] : vorlagen()) {
    cv::Mat gedreht;
    cv::rotate(v, gedreht, cv::ROTATE_180);
    neun_trennungen_.emplace(c, ocr_probe::Trennung(vorlagen().at('6'), gedreht));
  }
}

double Preissatz::zwischen_neun(const cv::Mat& gedreht, char b) const {
  return neun_trennungen_.at(b).stand(gedreht);
}

std::map<char, Gestalt> formen_messen(const ocr_probe::Ziffernsatz& satz, const Formregeln& regeln, int hoehe) {
  std::map<char, Gestalt> formen;
  for (const char c : ocr_probe::ALPHABET_ZAHL) {
    if (const auto v = satz.vorlagen().find(c); v != satz.vorlagen().end()) {
      if (auto f = vorlagenform(v->second, regeln, false, hoehe)) formen.emplace(c, std::move(*f));
    }
  }
  if (!satz.vorlagen().contains('9') && satz.vorlagen().contains('6')) {
    if (auto f = vorlagenform(satz.vorlagen().at('6'), regeln, true, hoehe)) formen.emplace('9', std::move(*f));
  }
  std::vector<Gestalt*> alle;
  for (auto& [c, f] : formen) alle.push_back(&f);
  kennzeichen_setzen(alle, regeln);
  return formen;
}

const std::map<char, Gestalt>& Preissatz::formen(const Formregeln& regeln) const {
  if (regeln == regeln_) return formen_;
  // Other rules (a test moving a knob) measure the templates anew, once per thread.
  struct Gemessen {
    std::uint64_t satz = 0;
    Formregeln regeln;
    std::map<char, Gestalt> formen;
  };
  thread_local Gemessen gemessen;
  if (gemessen.satz != kennung_ || !(gemessen.regeln == regeln)) gemessen = {kennung_, regeln, formen_messen(*this, regeln)};
  return gemessen.formen;
}

// The templates' shapes per glyph height: a few heights per window size, each measured
// at its first use (some ten million instructions) and kept.
struct Preissatz::Hoehenformen {
  std::map<int, std::map<char, Gestalt>> je_hoehe;
  std::map<int, Formen_um> um;

  const Formen_um& bei(const Preissatz& satz, const Formregeln& regeln, int hoehe) {
    if (const auto fertig = um.find(hoehe); fertig != um.end()) return fertig->second;
    Formen_um neu;
    for (const int h : hoehen_um(hoehe, regeln)) {
      auto it = je_hoehe.find(h);
      if (it == je_hoehe.end()) it = je_hoehe.emplace(h, h == 0 ? satz.formen(regeln) : formen_messen(satz, regeln, h)).first;
      for (const auto& [c, f] : it->second) neu[c].push_back(f);
    }
    return um.emplace(hoehe, std::move(neu)).first->second;
  }
};

// With the set's own rules for every thread and copy of the set alike (the templates
// never change, and entries are never dropped, so a shape handed out stays where it is).
struct Preissatz::Geteilt {
  std::mutex sperre;
  Hoehenformen formen;
};

const Formen_um& Preissatz::formen_um(const Formregeln& regeln, int hoehe) const {
  if (regeln == regeln_) {
    std::lock_guard sperre(geteilt_->sperre);
    return geteilt_->formen.bei(*this, regeln, hoehe);
  }
  // Other rules (a test moving a knob): once per height, set, rules and thread.
  struct Gemessen {
    std::uint64_t satz = 0;
    Formregeln regeln;
    Hoehenformen formen;
  };
  thread_local Gemessen gemessen;
  if (gemessen.satz != kennung_ || !(gemessen.regeln == regeln)) gemessen = {kennung_, regeln, {}};
  return gemessen.formen.bei(*this, regeln, hoehe);
}

// Looked up at every call: a self-check moves the data folder to its copy while it runs.
fs::path preis_ordner() { return pfade::daten_dir() / "preis_ziffern"; }

std::expected<Satz, std::string> ziffernsatz(bool neu) {
  std::pair ordner{ocr_probe::vorlagen_ordner(), preis_ordner()};
  std::lock_guard sperre(satz_sperre);
  if (!neu && gehaltener_satz && satz_ordner == ordner) return gehaltener_satz;
  const auto geteilt = Ziffernsatz::laden(ordner.first);
  if (!geteilt) return std::unexpected(geteilt.error());
  if (!*geteilt) {
    gehaltener_satz.reset();
    return Satz{};
  }
  auto eigene = eigene_laden();
  if (!eigene) {
    (void)vorlagen_erneuern();
    eigene = eigene_laden();
  }
  gehaltener_satz = std::make_shared<const Preissatz>(eigene ? (*geteilt)->ueberlagert(*eigene) : **geteilt);
  satz_ordner = std::move(ordner);
  return gehaltener_satz;
}

namespace {

// The box right of a coin that holds its price, within an image of the given size;
// nothing when too little of it is inside.
std::optional<cv::Rect> preis_kasten(capture::Punkt muenze, double ch, cv::Size bild) {
  const auto [mx, my] = muenze;
  const double dx0 = anteil(PREIS_DX0_PX) * ch, dx1 = anteil(PREIS_DX1_PX) * ch, dy = anteil(PREIS_DY_PX) * ch;
  const int x1 = std::max(0, ganz(mx + dx0)), x2 = std::min(bild.width, ganz(mx + dx1));
  const int y1 = std::max(0, ganz(my - dy)), y2 = std::min(bild.height, ganz(my + dy));
  if (x2 - x1 < MIN_KASTEN || y2 - y1 < MIN_KASTEN) return std::nullopt;
  return cv::Rect(x1, y1, x2 - x1, y2 - y1);
}

}  // namespace

Preislesung preis_lesen(const cv::Mat& grau, capture::Punkt muenze, double ch, const Preissatz* satz,
                        const Einstellungen& e) {
  Satz gehalten;
  if (!satz) {
    const auto r = ziffernsatz();
    if (r && *r) {
      gehalten = *r;
      satz = gehalten.get();
    }
  }
  if (!satz || grau.empty()) return {};
  const auto kasten = preis_kasten(muenze, ch, grau.size());
  if (!kasten) return {};

  Preislesung lesung;
  std::optional<double> schwaechste;
  const auto lesen = [&](std::pair<char, double> z) {
    lesung.text += z.first;
    schwaechste = std::min(schwaechste.value_or(z.second), z.second);
  };
  const cv::Mat box = grau(*kasten);
  const int schwelle = ocr_probe::schwelle_bestimmen(box);
  const cv::Mat geputzt = regal_abschneiden(box, schwelle, e);
  const auto glyphen = ocr_probe::glyphen_finden(geputzt, schwelle);
  // Foreground no glyph holds between the box's outer rows (where the shelf's and an
  // ice block's ends may lie): specks, or the pieces of a thin digit the threshold
  // broke up, each too small for the glyph finder. Enough of it, and a digit is missing.
  const int rand = static_cast<int>(std::ceil(e.linie_rand * box.rows));
  int krumen = rand < geputzt.rows - rand ? cv::countNonZero(geputzt.rowRange(rand, geputzt.rows - rand) > schwelle) : 0;
  for (const auto& g : glyphen) {
    const int y0 = std::max(0, rand - g.y), y1 = std::min(g.h, geputzt.rows - rand - g.y);
    if (y1 > y0) krumen -= cv::countNonZero(g.maske.rowRange(y0, y1));
  }
  if (krumen >= e.krumen * std::pow(e.ziffer_hoehe * ch, 2)) lesung.text += '?';
  // The highest glyph of a digit's size: every digit of the price is about as high.
  int hoechste = 0;
  for (const auto& g : glyphen)
    if (g.h <= e.ziffer_h[1] * ch && !rahmenlinie(box, g, schwelle, e)) hoechste = std::max(hoechste, g.h);
  for (const auto& g : glyphen) {
    // A straight line through the whole box is the edge of something else.
    if (rahmenlinie(box, g, schwelle, e)) continue;
    // Cut by the box's edge: a part of a digit, which read would be another one.
    if (e.angeschnitten_zweifelt && angeschnitten(grau, *kasten, g, schwelle)) {
      lesung.text += '?';
      continue;
    }
    // Too small for a digit: a speck, or what the threshold left of a light digit.
    // Left out, such a remnant would let the price lose a digit (614 read as 14). A bar
    // as high as a digit is a 1 where the templates read it as one.
    if (g.h < e.ziffer_h[0] * ch || g.w < e.ziffer_b[0] * ch) {
      const auto eins = g.h >= e.eins_hoehe * ch && g.h <= e.ziffer_h[1] * ch ? balken_eins(g, *satz, e) : std::nullopt;
      if (eins) lesen(*eins);
      else lesung.text += '?';
      continue;
    }
    // Too wide or too high for one digit: digits run together. Left out, the price
    // would lose a digit and come out as another number. Lower than the others: a
    // remnant of a light digit.
    if (g.h > e.ziffer_h[1] * ch || g.w > e.ziffer_b[1] * ch || g.h < e.gleich_hoch * hoechste) {
      lesung.text += '?';
      continue;
    }
    lesen(ziffer_lesen(g, *satz, e));
  }
  lesung.guete = schwaechste ? pywerte::runden(*schwaechste, 3) : 0.0;
  lesung.preis = als_preis(lesung.text, lesung.guete, e.guete_schwelle);
  return lesung;
}

std::expected<std::vector<std::optional<int>>, std::string> preise_zum_fund(
    const capture::Bildrahmen& rahmen, std::size_t felder, const std::vector<std::optional<capture::Punkt>>& muenz_pos,
    const Preissatz* satz, const Einstellungen& e) {
  const cv::Mat& bild = rahmen.bild;
  const capture::ContentRect& c = rahmen.bereich;
  std::vector<std::optional<int>> preise;
  if (bild.empty()) return preise;
  Satz gehalten;
  if (!satz) {
    auto r = ziffernsatz();
    if (!r) return std::unexpected(r.error());
    gehalten = *r;
    satz = gehalten.get();
  }
  preise.assign(felder, std::nullopt);
  if (!satz) return preise;
  // The prices of the last boxes read, while the digit set, the played height and the
  // knobs stay: in a shop where one offer changed, the other boxes show the same
  // pixels and keep their price. Only with the shared digit set, which the memory
  // holds on to (a caller's own set may be gone by the next call).
  struct Gemerkt {
    Satz satz;
    double ch = 0.0;
    Einstellungen e;
    matcher::Teilgedaechtnis<std::optional<int>> preise{24};
  };
  thread_local Gemerkt gemerkt;
  if (gehalten && (gemerkt.satz != gehalten || gemerkt.ch != c.height || !(gemerkt.e == e))) {
    gemerkt.satz = gehalten;
    gemerkt.ch = c.height;
    gemerkt.e = e;
    gemerkt.preise.vergessen();
  }
  const int zu_grau = bild.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY;
  // Of the frame's size, grey only where the reading looks: each box and the ring of
  // pixels around it, where a glyph at the box's edge shows whether the box cut it.
  // Whatever else the buffer holds is never read.
  cv::Mat grau;
  for (std::size_t i = 0; i < felder && i < muenz_pos.size(); ++i) {
    if (!muenz_pos[i]) continue;
    const auto k = preis_kasten(*muenz_pos[i], c.height, bild.size());
    if (!k) continue;
    const cv::Rect gesehen = cv::Rect(k->x - 1, k->y - 1, k->width + 2, k->height + 2) & cv::Rect({}, bild.size());
    const auto lesen = [&](const cv::Mat& teil) {
      grau.create(bild.size(), CV_8UC1);
      if (teil.channels() == 1) teil.copyTo(grau(gesehen));
      else cv::cvtColor(teil, grau(gesehen), zu_grau);
      return preis_lesen(grau, *muenz_pos[i], c.height, satz, e).preis;
    };
    preise[i] = gehalten ? gemerkt.preise.fragen(gesehen, bild(gesehen), lesen) : lesen(bild(gesehen));
  }
  return preise;
}

std::expected<std::vector<std::optional<int>>, std::string> preise_zum_fund(
    const capture::Bildrahmen& rahmen, const capture::ShopFund& fund, const Preissatz* satz, const Einstellungen& e) {
  return preise_zum_fund(rahmen, fund.zentren.size(), fund.muenz_pos, satz, e);
}

std::vector<std::string> vorlagen_erneuern(const fs::path& ordner, const fs::path& programm) {
  // The program's own folder, or the writable root whose shots hold the pictures
  // quarn-dev referenzbild draws (the same folder when run uninstalled).
  fs::path wurzel = programm.empty() ? pfade::projekt_dir() : programm;
  std::error_code vorhanden;
  if (programm.empty() && !NEUE_ZIFFERN.empty() && !fs::exists(wurzel / NEUE_ZIFFERN[0].bild, vorhanden)) {
    wurzel = pfade::bilder_dir().parent_path();
  }
  std::vector<std::string> meldungen;
  Json neu = Json::object();
  std::error_code ec;
  fs::create_directories(ordner, ec);
  for (const NeueZiffer& z : NEUE_ZIFFERN) {
    const auto bild = capture::referenzbild_lesen(wurzel / z.bild);
    if (!bild) {
      meldungen.push_back(fmt::format("Bild {}: {}", bild.error(), (wurzel / z.bild).string()));
      continue;
    }
    cv::Mat grau;
    cv::cvtColor(*bild, grau, cv::COLOR_BGR2GRAY);
    const cv::Rect box = cv::Rect(z.kasten[0], z.kasten[1], z.kasten[2] - z.kasten[0], z.kasten[3] - z.kasten[1]) &
                         cv::Rect(0, 0, grau.cols, grau.rows);
    const auto glyphen = box.empty() ? std::vector<ocr_probe::Glyphe>{} : ocr_probe::glyphen_finden(grau(box), z.schwelle);
    if (z.position >= static_cast<int>(glyphen.size())) {
      meldungen.push_back(fmt::format("Glyph {} nicht im Ausschnitt (nur {})", z.position, glyphen.size()));
      continue;
    }
    const auto& g = glyphen[static_cast<std::size_t>(z.position)];
    const double ar = static_cast<double>(g.w) / g.h;
    if (ar < NEUE_AR[0] || ar > NEUE_AR[1] || g.h < NEUE_H[0] || g.h > NEUE_H[1]) {
      meldungen.push_back(fmt::format("unplausibel {}x{} ar {:.3f} - nicht uebernommen", g.w, g.h, ar));
      continue;
    }
    const std::string datei = ocr_probe::datei_fuer(z.zeichen);
    if (!bildcodec::schreiben((ordner / datei).string(), ocr_probe::als_bild(ocr_probe::in_kasten(g.patch)))) {
      meldungen.push_back(fmt::format("nicht schreibbar: {}", (ordner / datei).string()));
      continue;
    }
    neu[std::string(1, z.zeichen)] = Json{{"datei", datei},
                                          {"seitenverhaeltnis", pywerte::runden(ar, 4)},
                                          {"quelle", z.bild},
                                          {"kasten", Json::array({z.kasten[0], z.kasten[1], z.kasten[2], z.kasten[3]})}};
    meldungen.push_back(fmt::format("uebernommen {}x{} ar {:.3f}", g.w, g.h, ar));
  }
  // Without a reference picture (an installed program) nothing is cut, and the
  // stored templates, which the seeding may still complete, must stay usable.
  if (neu.empty()) return meldungen;
  Json manifest = Json::object();
  if (const auto alt = json_io::lesen(ordner / "vorlagen.json"); alt && alt->is_object()) manifest = *alt;
  for (const auto& [schluessel, eintrag] : neu.items()) manifest[schluessel] = eintrag;
  if (const auto ok = speicher::json_schreiben(ordner / "vorlagen.json", manifest, 2); !ok) {
    meldungen.push_back("Manifest nicht schreibbar: " + ok.error());
  }
  return meldungen;
}

}  // namespace qv::shop_preise
