#include "synth/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "foundation/pywerte.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "synth/spielschrift.hpp"
#include "synth/sprites.hpp"

namespace qv::synth {
namespace {

using capture::ContentRect;
using capture::Punkt;
using Json = json_io::Json;

// Offsets from a shop field's centre at the reference (pixels).
constexpr int MUENZE_DX = -49, MUENZE_DY = 131, MUENZE_R = 18;
constexpr int PREIS_DX = 22, PREIS_H = 35;
constexpr int LABEL_DX = 1, LABEL_DY = -110, LABEL_B = 100, LABEL_H = 30;
constexpr int REGAL_DY = 96, REGAL_H = 16;
// The ice block ends, rim included, above the band of the price digits: the game keeps
// a frozen offer's price, and so its rarity colour, readable. Its top leaves part of
// the label free.
constexpr int EIS_OBEN = -92, EIS_UNTEN = 100, EIS_HALB = 115, EIS_RAHMEN = 10;
constexpr int SHOP_X_MAX = 2690;  // right of this a field would leave the shop's search box
constexpr int TURM_ZELLE = 212;
// Encounter box: the game draws its 160-pixel offer pictures at 0.947 of their size at
// the reference; ours are smaller files, drawn to the same edge.
constexpr double ANGEBOT_KANTE = 160 * 0.947;
constexpr int KASTEN_RAHMEN_B = 5;
constexpr int ETIKETT_OBEN = 20, ETIKETT_H = 22, ETIKETT_B = 200, ETIKETT_ZEILENABSTAND = 7, ETIKETT_ABSTAND = 9;

const cv::Scalar GOLD{30, 190, 240};
const cv::Scalar GOLD_RAND{20, 140, 200};
const cv::Scalar HOLZ_HELL{70, 130, 180};
const cv::Scalar HOLZ_DUNKEL{30, 50, 80};
// The label box: light and cool so it lifts off the shop wall, in a warm frame;
// the word's ink is lighter still, as in the label templates.
const cv::Scalar LABEL_RAHMEN{40, 120, 200};
const cv::Scalar LABEL_FUELLUNG{150, 150, 145};
const cv::Scalar LABEL_TINTE{215, 232, 242};
const cv::Scalar EIS_BLAU{240, 200, 140};
const cv::Scalar EIS_WEISS{250, 245, 235};
const cv::Scalar KASTEN_FUELLUNG{66, 77, 114};
const cv::Scalar SHOP_WAND{80, 72, 66};
const cv::Scalar LEBEN_ROT{40, 40, 200};
constexpr int WAND_X0 = 1290, WAND_X1 = 2764, WAND_OBEN = 170, WAND_UNTEN = 180;
const cv::Scalar KASTEN_RAHMEN{28, 34, 58};

int ganz(double x) { return static_cast<int>(pywerte::runden_ganz(x)); }

struct Massstab {
  ContentRect c;
  double f;  // played height / 1440
  Punkt punkt(double rx, double ry) const { return capture::ref_punkt(c, rx, ry); }
  int laenge(double l) const { return std::max(1, ganz(l * f)); }
};

cv::Rect im_bild(const cv::Rect& r, const cv::Mat& bild) { return r & cv::Rect(0, 0, bild.cols, bild.rows); }

void mischen(cv::Mat& bild, const cv::Rect& r, const cv::Scalar& farbe, double anteil) {
  const cv::Rect z = im_bild(r, bild);
  if (z.empty()) return;
  cv::Mat teil = bild(z);
  cv::Mat flaeche(teil.size(), teil.type(), farbe);
  cv::addWeighted(teil, 1.0 - anteil, flaeche, anteil, 0.0, teil);
}

cv::Mat skaliert(const cv::Mat& bgra, double skala, bool gespiegelt) {
  const int w = std::max(1, ganz(bgra.cols * skala)), h = std::max(1, ganz(bgra.rows * skala));
  cv::Mat klein;
  cv::resize(bgra, klein, {w, h}, 0, 0, skala < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (gespiegelt) cv::flip(klein, klein, 1);
  return klein;
}

// The bounding box of a BGRA picture's visible pixels (alpha above 10).
cv::Rect sichtbarer_teil(const cv::Mat& bgra) {
  cv::Mat alpha;
  cv::extractChannel(bgra, alpha, 3);
  return cv::boundingRect(alpha > 10);
}

// Blends a BGRA picture into the image with its top-left corner at `ecke`; returns
// the drawn rectangle in image pixels.
cv::Rect setzen(cv::Mat& bild, const cv::Mat& klein, cv::Point ecke) {
  const cv::Rect ziel(ecke.x, ecke.y, klein.cols, klein.rows);
  const cv::Rect z = im_bild(ziel, bild);
  for (int y = z.y; y < z.y + z.height; ++y) {
    auto* aus = bild.ptr<cv::Vec3b>(y);
    const auto* ein = klein.ptr<cv::Vec4b>(y - ziel.y);
    for (int x = z.x; x < z.x + z.width; ++x) {
      const cv::Vec4b& p = ein[x - ziel.x];
      const int a = p[3];
      for (int k = 0; k < 3; ++k) aus[x][k] = static_cast<uchar>((p[k] * a + aus[x][k] * (255 - a) + 127) / 255);
    }
  }
  return ziel;
}

// A pack label above a shop field: a semi-transparent box of the game's label size
// in a warm frame, the word centred in the game's lettering.
// Words are placed by their centre's offset from the box centre (reference pixels).
void label_zeichnen(cv::Mat& bild, const Massstab& m, Punkt mitte, int breite_ref,
                    const std::vector<std::pair<int, std::string>>& woerter) {
  const int lb = m.laenge(breite_ref), lh = m.laenge(LABEL_H);
  const cv::Rect box(mitte.first - lb / 2, mitte.second - lh / 2, lb, lh);
  mischen(bild, box, LABEL_FUELLUNG, 0.7);
  cv::rectangle(bild, box, LABEL_RAHMEN, std::max(1, m.laenge(3)));
  const int schrift = std::max(5, m.laenge(ETIKETT_SCHRIFT));
  for (const auto& [dx, wort] : woerter) {
    const Schriftzug zug = wort_zug(wort, schrift);
    const int x = mitte.first + ganz(dx * m.f);
    zug_auftragen(bild, zug, {x - zug.maske.cols / 2, mitte.second - schrift / 2}, LABEL_TINTE);
  }
}

// Places a BGRA sprite scaled by skala with its centre at zentrum; returns the
// drawn rectangle in image pixels.
cv::Rect sprite_setzen(cv::Mat& bild, const cv::Mat& bgra, Punkt zentrum, double skala, bool gespiegelt) {
  const cv::Mat klein = skaliert(bgra, skala, gespiegelt);
  return setzen(bild, klein,
                {zentrum.first - capture::floor_div(klein.cols, 2), zentrum.second - capture::floor_div(klein.rows, 2)});
}

Json kasten_json(const cv::Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
Json punkt_json(Punkt p) { return Json::array({p.first, p.second}); }

void hintergrund(cv::Mat& bild, const Massstab& m, unsigned saat) {
  bild.setTo(cv::Scalar(0, 0, 0));
  const cv::Rect flaeche(m.c.x, m.c.y, m.c.width, m.c.height);
  cv::Mat teil = bild(im_bild(flaeche, bild));
  // A dim gradient with faint grain: bright enough to count as played everywhere,
  // too faint for edges or label boxes.
  std::mt19937 zufall(saat);
  std::uniform_int_distribution<int> korn(-4, 4);
  for (int y = 0; y < teil.rows; ++y) {
    const double t = static_cast<double>(y) / std::max(1, teil.rows - 1);
    const cv::Vec3b basis(static_cast<uchar>(52 + 20 * t), static_cast<uchar>(62 + 14 * t), static_cast<uchar>(78 + 10 * t));
    auto* zeile = teil.ptr<cv::Vec3b>(y);
    for (int x = 0; x < teil.cols; ++x) {
      const int k = korn(zufall);
      for (int c = 0; c < 3; ++c) zeile[x][c] = cv::saturate_cast<uchar>(basis[c] + k);
    }
  }
}

void rand_deko(cv::Mat& bild, const Massstab& m) {
  // Text in the left bar (the game's version line) and a wooden panel in the right
  // bar: both outside the played area, neither may widen it when measured.
  cv::putText(bild, "v1.0.4", {m.laenge(8), m.laenge(24)}, cv::FONT_HERSHEY_SIMPLEX, 0.6 * m.f, {220, 220, 220},
              std::max(1, m.laenge(1.5)), cv::LINE_AA);
  const int rechts = m.c.x + m.c.width;
  const cv::Rect tafel(rechts + m.laenge(60), m.c.y + m.laenge(200), m.laenge(200), m.laenge(800));
  cv::rectangle(bild, im_bild(tafel, bild), HOLZ_HELL, cv::FILLED);
}

Json turm_zeichnen(cv::Mat& bild, const Massstab& m, const Szene& s,
                   const std::function<const cv::Mat&(const std::string&)>& sprite) {
  const Punkt oben_links = m.punkt(590, 300);
  const Punkt unten_rechts = m.punkt(1144, 1120);
  cv::rectangle(bild, {oben_links.first, oben_links.second}, {unten_rechts.first, unten_rechts.second}, HOLZ_DUNKEL,
                cv::FILLED);
  const int zelle = m.laenge(TURM_ZELLE);
  const double skala = capture::sprite_scale_for(capture::bildrahmen(bild, s.breite, s.hoehe, m.c));
  Json zellen = Json::array();
  for (std::size_t i = 0; i < TURM_ZENTREN.size(); ++i) {
    const Punkt z = m.punkt(TURM_ZENTREN[i][0], TURM_ZENTREN[i][1]);
    const cv::Rect rahmen(z.first - zelle / 2, z.second - zelle / 2 - m.laenge(4), zelle, zelle);
    cv::rectangle(bild, rahmen, HOLZ_HELL, std::max(1, m.laenge(6)));
    Json eintrag = Json::object();
    eintrag["zelle"] = i;
    eintrag["zentrum"] = punkt_json(z);
    eintrag["sprite"] = nullptr;
    if (!s.turm[i].empty()) {
      // The tower's items face the opponent: mirrored against the shop.
      const cv::Rect gezeichnet = sprite_setzen(bild, sprite(s.turm[i]), z, skala, true);
      eintrag["sprite"] = s.turm[i];
      eintrag["position"] = kasten_json(gezeichnet);
    }
    zellen.push_back(eintrag);
  }
  return zellen;
}

// The rows' places at the reference: the scene's own layout or the standard one.
std::vector<ReihenLage> reihen_lage(const Szene& s) {
  if (s.shop.size() > SHOP3_REIHE_Y.size()) throw std::invalid_argument("Szene: hoechstens drei Shop-Reihen");
  if (!s.shop_lage.empty()) {
    if (s.shop_lage.size() != s.shop.size()) throw std::invalid_argument("Szene: eine Lage je Shop-Reihe");
    return s.shop_lage;
  }
  std::vector<ReihenLage> lage;
  for (std::size_t r = 0; r < s.shop.size(); ++r) {
    if (s.shop.size() == SHOP3_REIHE_Y.size()) {
      lage.push_back({SHOP3_REIHE_Y[r], SHOP3_REIHE_X0[r], SHOP3_REIHE_SCHRITT[r]});
    } else {
      lage.push_back({SHOP_REIHE_Y[r], SHOP_REIHE_X0[r], SHOP_REIHE_SCHRITT[r]});
    }
  }
  return lage;
}

Json shop_zeichnen(cv::Mat& bild, const Massstab& m, const Szene& s,
                   const std::function<const cv::Mat&(const std::string&)>& sprite) {
  const auto lage = reihen_lage(s);
  const double skala = capture::sprite_scale_for(capture::bildrahmen(bild, s.breite, s.hoehe, m.c));
  const auto crop = capture::slot_size_for(capture::bildrahmen(bild, s.breite, s.hoehe, m.c));
  Json zentren = Json::array(), reihen = Json::array(), eis = Json::array(), muenz_pos = Json::array(),
       label_pos = Json::array(), preise = Json::array(), seltenheiten = Json::array(), pakete = Json::array(),
       pakete_zwei = Json::array(),
       sprites = Json::array(), positionen = Json::array();

  // The shop's back wall: cool, so the warm label frames stand out from it.
  const Punkt wand_a = m.punkt(WAND_X0, lage.front().y - WAND_OBEN);
  const Punkt wand_b = m.punkt(WAND_X1, lage.back().y + WAND_UNTEN);
  cv::rectangle(bild, im_bild(cv::Rect(wand_a.first, wand_a.second, wand_b.first - wand_a.first,
                                       wand_b.second - wand_a.second), bild),
                SHOP_WAND, cv::FILLED);

  // Shelves first: every row stands on a plank across the whole shop.
  const Punkt regal_links = m.punkt(1310, 0), regal_rechts = m.punkt(2744, 0);
  for (std::size_t r = 0; r < s.shop.size(); ++r) {
    const int y = m.punkt(0, lage[r].y + REGAL_DY).second;
    cv::rectangle(bild, cv::Rect(regal_links.first, y, regal_rechts.first - regal_links.first, m.laenge(REGAL_H)),
                  HOLZ_HELL, cv::FILLED);
  }

  for (std::size_t r = 0; r < s.shop.size(); ++r) {
    int in_reihe = 0;
    for (std::size_t i = 0; i < s.shop[r].size(); ++i) {
      const Feld& feld = s.shop[r][i];
      const int rx = lage[r].x0 + static_cast<int>(i) * lage[r].schritt;
      const int ry = lage[r].y;
      if (rx > SHOP_X_MAX) throw std::invalid_argument("Szene: zu viele Felder in einer Reihe");
      if (feld.gekauft) continue;
      const Punkt z = m.punkt(rx, ry);
      ++in_reihe;
      zentren.push_back(punkt_json(z));
      eis.push_back(feld.eis);
      preise.push_back(feld.preis ? Json(*feld.preis) : Json(nullptr));
      seltenheiten.push_back(feld.seltenheit);
      pakete.push_back(feld.paket.empty() ? Json(nullptr) : Json(feld.paket));
      pakete_zwei.push_back(feld.paket_zwei.empty() ? Json(nullptr) : Json(feld.paket_zwei));
      sprites.push_back(feld.sprite.empty() ? Json(nullptr) : Json(feld.sprite));

      if (!feld.sprite.empty()) {
        positionen.push_back(kasten_json(sprite_setzen(bild, sprite(feld.sprite), z, skala, false)));
      } else {
        positionen.push_back(nullptr);
      }

      if (!feld.paket.empty()) {
        const Punkt lz = m.punkt(rx + LABEL_DX, ry + LABEL_DY);
        if (feld.paket_zwei.empty()) {
          label_zeichnen(bild, m, lz, LABEL_B, {{0, feld.paket}});
        } else {
          // A second pack: a second word beside the first in a box twice as wide.
          label_zeichnen(bild, m, lz, 2 * LABEL_B, {{-LABEL_B / 2, feld.paket}, {LABEL_B / 2, feld.paket_zwei}});
        }
        label_pos.push_back(punkt_json(lz));
      } else {
        label_pos.push_back(nullptr);
      }

      if (feld.eis) {
        const Punkt a = m.punkt(rx - EIS_HALB, ry + EIS_OBEN), b = m.punkt(rx + EIS_HALB, ry + EIS_UNTEN);
        const cv::Rect block(a.first, a.second, b.first - a.first, b.second - a.second);
        mischen(bild, block, EIS_BLAU, 0.6);
        cv::rectangle(bild, block, EIS_WEISS, std::max(2, m.laenge(EIS_RAHMEN)));
      }

      if (feld.muenze) {
        const Punkt mz = m.punkt(rx + MUENZE_DX, ry + MUENZE_DY);
        const int radius = m.laenge(MUENZE_R);
        cv::circle(bild, {mz.first, mz.second}, radius, GOLD, cv::FILLED, cv::LINE_8);
        cv::circle(bild, {mz.first, mz.second}, std::max(1, radius * 2 / 3), GOLD_RAND, std::max(1, m.laenge(2)),
                   cv::LINE_8);
        if (s.muenz_glanz) {
          // The rim light stays inside the coin, left of where the price box begins.
          cv::ellipse(bild, {mz.first, mz.second}, {radius - m.laenge(2), radius - m.laenge(2)}, 0, -45, 45,
                      cv::Scalar(250, 250, 250), std::max(1, m.laenge(3)), cv::LINE_8);
        }
        muenz_pos.push_back(punkt_json(mz));
        if (feld.preis) preis_zeichnen(bild, m.c, mz, *feld.preis, feld.seltenheit, s.schrift, s.preis_umriss);
      } else {
        muenz_pos.push_back(nullptr);
      }
    }
    if (in_reihe > 0) reihen.push_back(in_reihe);
  }

  Json shop = Json::object();
  shop["zentren"] = zentren;
  shop["reihen"] = reihen;
  shop["eis"] = eis;
  shop["muenz_pos"] = muenz_pos;
  shop["label_pos"] = label_pos;
  shop["preise"] = preise;
  shop["seltenheiten"] = seltenheiten;
  shop["pakete"] = pakete;
  shop["pakete_zwei"] = pakete_zwei;
  shop["sprites"] = sprites;
  shop["sprite_pos"] = positionen;
  shop["crop"] = Json::array({crop.first, crop.second});
  shop["skala"] = skala;
  return shop;
}

// Label lines of an offer: words packed into at most two lines of at most
// `breite` pixels at `schrift`; the font shrinks until the lines fit.
struct Etikett {
  std::vector<std::string> zeilen;
  double schrift = 1.0;
  int dicke = 1;
  int zeilenhoehe = 0;
};

Etikett etikett_setzen(const std::string& text, const Massstab& m, int breite) {
  Etikett e;
  e.dicke = std::max(1, m.laenge(2));
  const auto weite = [&](const std::string& t, double schrift) {
    return cv::getTextSize(t, cv::FONT_HERSHEY_SIMPLEX, schrift, e.dicke, nullptr).width;
  };
  const double h1 = cv::getTextSize("H", cv::FONT_HERSHEY_SIMPLEX, 1.0, e.dicke, nullptr).height;
  e.schrift = ETIKETT_H * m.f / h1;
  std::vector<std::string> woerter;
  for (std::size_t a = 0; a < text.size();) {
    const std::size_t b = std::min(text.find(' ', a), text.size());
    if (b > a) woerter.push_back(text.substr(a, b - a));
    a = b + 1;
  }
  for (const auto& w : woerter) {
    if (!e.zeilen.empty() && e.zeilen.size() < 2 && weite(e.zeilen.back() + " " + w, e.schrift) > breite) {
      e.zeilen.push_back(w);
    } else if (e.zeilen.empty()) {
      e.zeilen.push_back(w);
    } else {
      e.zeilen.back() += " " + w;
    }
  }
  int breiteste = 1;
  for (const auto& z : e.zeilen) breiteste = std::max(breiteste, weite(z, e.schrift));
  if (breiteste > breite) e.schrift *= static_cast<double>(breite) / breiteste;
  e.zeilenhoehe = static_cast<int>(std::ceil(h1 * e.schrift));
  return e;
}

// White digits of the game's lettering with their top-left corner at a reference point.
void zahl_setzen(cv::Mat& bild, const Massstab& m, const Schriftbild& schrift, const std::string& text, double rx,
                 double ry, int ref_hoehe) {
  const Punkt p = m.punkt(rx, ry);
  const Schriftzug zug = ziffern_zug(text, std::max(5, m.laenge(ref_hoehe)), schrift);
  zug_auftragen(bild, zug, {p.first, p.second}, cv::Scalar(255, 255, 255));
}

Json anzeige_zeichnen(cv::Mat& bild, const Massstab& m, const Anzeige& a, const Schriftbild& schrift) {
  // The top bar across the played area, its icons where the glyph reader's anchors
  // were cut, each number right of its icon.
  const Punkt leiste_a = m.punkt(1080, 0), leiste_b = m.punkt(2616, 110);
  cv::rectangle(bild, cv::Rect(leiste_a.first, leiste_a.second, leiste_b.first - leiste_a.first,
                               leiste_b.second - leiste_a.second),
                HUD_HINTERGRUND, cv::FILLED);
  struct Symbol {
    const char* name;
    int x, y, w, h;
  };
  Json symbole = Json::array();
  for (const Symbol& s : {Symbol{"sonne", 1418, 12, 82, 86}, Symbol{"pokal", 1592, 10, 84, 88},
                          Symbol{"herz", 1830, 16, 94, 76}}) {
    const Punkt p = m.punkt(s.x, s.y);
    const cv::Mat symbol = hud_symbol(s.name, {std::max(4, m.laenge(s.w)), std::max(4, m.laenge(s.h))});
    const cv::Rect ziel = im_bild(cv::Rect(p.first, p.second, symbol.cols, symbol.rows), bild);
    if (!ziel.empty()) symbol(ziel - cv::Point(p.first, p.second)).copyTo(bild(ziel));
    symbole.push_back(Json{{"name", s.name}, {"kasten", kasten_json({p.first, p.second, symbol.cols, symbol.rows})}});
  }
  zahl_setzen(bild, m, schrift, std::to_string(a.tag), 1512, 37, PREIS_H);
  zahl_setzen(bild, m, schrift, a.pokale, 1688, 37, PREIS_H);
  zahl_setzen(bild, m, schrift, a.leben, 1932, 37, PREIS_H);
  zahl_setzen(bild, m, schrift, a.lebensleiste, 760, 1318, PREIS_H);
  zahl_setzen(bild, m, schrift, a.erfahrung, 1320, 1312, PREIS_H);

  Json abzeichen = Json::array();
  for (const Abzeichen& z : a.abzeichen) {
    const Punkt p = m.punkt(z.kasten_ref[0], z.kasten_ref[1]);
    const cv::Rect box(p.first, p.second, m.laenge(z.kasten_ref[2]), m.laenge(z.kasten_ref[3]));
    cv::rectangle(bild, im_bild(box, bild),
                  z.mehrfach ? cv::Scalar(200, 120, 30) : cv::Scalar(40, 40, 200), cv::FILLED);
    const int hoehe = z.mehrfach ? 18 : 20;
    zahl_setzen(bild, m, schrift, z.text, z.kasten_ref[0] + (z.mehrfach ? 10 : 12), z.kasten_ref[1] + (z.kasten_ref[3] - hoehe) / 2,
                hoehe);
    abzeichen.push_back(Json{{"kasten", kasten_json(box)}, {"text", z.text}, {"mehrfach", z.mehrfach}});
  }
  return Json{{"symbole", symbole}, {"abzeichen", abzeichen}};
}

// The offers stand in slots of equal height: label on top, the picture's visible
// square right below it, so that label and picture read as one block.
Json begegnung_zeichnen(cv::Mat& bild, const Massstab& m, const Begegnung& b,
                        const std::function<const cv::Mat&(const std::string&)>& sprite) {
  const Punkt a = m.punkt(b.kasten_ref[0], b.kasten_ref[1]);
  const Punkt e = m.punkt(b.kasten_ref[0] + b.kasten_ref[2], b.kasten_ref[1] + b.kasten_ref[3]);
  const cv::Rect kasten(a.first, a.second, e.first - a.first, e.second - a.second);
  const int rahmen = std::max(2, m.laenge(KASTEN_RAHMEN_B));
  cv::rectangle(bild, im_bild(kasten + cv::Size(2 * rahmen, 2 * rahmen) - cv::Point(rahmen, rahmen), bild),
                KASTEN_RAHMEN, cv::FILLED);
  cv::rectangle(bild, im_bild(kasten, bild), KASTEN_FUELLUNG, cv::FILLED);
  Json angebote = Json::array();
  const int n = static_cast<int>(b.angebote.size());
  const int platz_h = kasten.height / std::max(1, n);
  const int mitte_x = kasten.x + kasten.width / 2;
  for (int i = 0; i < n; ++i) {
    const std::string& name = b.angebote[static_cast<std::size_t>(i)];
    const std::string text =
        static_cast<std::size_t>(i) < b.etiketten.size() ? b.etiketten[static_cast<std::size_t>(i)] : name;
    const Etikett et = etikett_setzen(text, m, std::min(m.laenge(ETIKETT_B), kasten.width * 8 / 10));
    int grundlinie = kasten.y + i * platz_h + m.laenge(ETIKETT_OBEN);
    for (std::size_t z = 0; z < et.zeilen.size(); ++z) {
      const std::string& zeile = et.zeilen[z];
      const int w = cv::getTextSize(zeile, cv::FONT_HERSHEY_SIMPLEX, et.schrift, et.dicke, nullptr).width;
      grundlinie += et.zeilenhoehe + (z > 0 ? m.laenge(ETIKETT_ZEILENABSTAND) : 0);
      cv::putText(bild, zeile, {mitte_x - w / 2, grundlinie}, cv::FONT_HERSHEY_SIMPLEX, et.schrift, {230, 230, 230},
                  et.dicke, cv::LINE_AA);
    }
    const cv::Mat& quelle = sprite(name);
    const cv::Mat klein = skaliert(quelle, ANGEBOT_KANTE * m.f / std::max(quelle.cols, quelle.rows), false);
    const cv::Rect sichtbar = sichtbarer_teil(klein);
    const int oben = grundlinie + m.laenge(ETIKETT_ABSTAND) - sichtbar.y;
    const cv::Rect gezeichnet = setzen(bild, klein, {mitte_x - klein.cols / 2, oben});
    Json eintrag = Json::object();
    eintrag["sprite"] = name;
    eintrag["kasten"] = kasten_json(gezeichnet);
    eintrag["bild"] = kasten_json(sichtbar + gezeichnet.tl());
    eintrag["etikett"] = text;
    angebote.push_back(eintrag);
  }
  Json j = Json::object();
  j["kasten"] = kasten_json(kasten);
  j["angebote"] = angebote;
  return j;
}

// A battle: the opponent's tower mirrors the own one across the played area, both
// stand on a long arena floor, and loot coins lie in a row above it. Long edges and
// gold spots, but no shop.
Json kampf_zeichnen(cv::Mat& bild, const Massstab& m, const Szene& s,
                    const std::function<const cv::Mat&(const std::string&)>& sprite) {
  const int spiegel = 2 * 1720;  // the played area's centre at the reference, doubled
  // The arena floor between the towers, right under the loot.
  const Punkt boden_a = m.punkt(1144, 950), boden_b = m.punkt(spiegel - 1144, 990);
  cv::rectangle(bild, {boden_a.first, boden_a.second}, {boden_b.first, boden_b.second}, HOLZ_HELL, cv::FILLED);
  const Punkt oben_links = m.punkt(spiegel - 1144, 300);
  const Punkt unten_rechts = m.punkt(spiegel - 590, 1120);
  cv::rectangle(bild, {oben_links.first, oben_links.second}, {unten_rechts.first, unten_rechts.second}, HOLZ_DUNKEL,
                cv::FILLED);
  const int zelle = m.laenge(TURM_ZELLE);
  const double skala = capture::sprite_scale_for(capture::bildrahmen(bild, s.breite, s.hoehe, m.c));
  const bool gegner = std::any_of(s.gegner.begin(), s.gegner.end(), [](const auto& n) { return !n.empty(); });
  Json zellen = Json::array();
  for (std::size_t i = 0; i < TURM_ZENTREN.size(); ++i) {
    const Punkt z = m.punkt(spiegel - TURM_ZENTREN[i][0], TURM_ZENTREN[i][1]);
    cv::rectangle(bild, cv::Rect(z.first - zelle / 2, z.second - zelle / 2 - m.laenge(4), zelle, zelle), HOLZ_HELL,
                  std::max(1, m.laenge(6)));
    const auto& zelle_sprite = gegner ? s.gegner[i] : s.turm[i];
    if (!zelle_sprite.empty()) sprite_setzen(bild, sprite(zelle_sprite), z, skala, false);
    zellen.push_back(punkt_json(z));
  }
  // Health bars over both towers.
  for (const int x : {590, spiegel - 1144}) {
    const Punkt a = m.punkt(x, 250);
    cv::rectangle(bild, cv::Rect(a.first, a.second, m.laenge(554), m.laenge(24)), LEBEN_ROT, cv::FILLED);
  }
  Json muenzen = Json::array();
  for (const int x : {1500, 1700, 1900}) {
    const Punkt z = m.punkt(x, 1000);
    cv::circle(bild, {z.first, z.second}, m.laenge(MUENZE_R), GOLD, cv::FILLED, cv::LINE_8);
    muenzen.push_back(punkt_json(z));
  }
  Json j = Json::object();
  j["gegner_zellen"] = zellen;
  j["muenzen"] = muenzen;
  return j;
}

}  // namespace

cv::Scalar seltenheit_bgr(const std::string& seltenheit) {
  if (seltenheit == "rare") return {255, 230, 184};
  if (seltenheit == "epic") return {255, 178, 218};
  if (seltenheit == "legendary") return {153, 224, 255};
  return {255, 255, 255};
}

void preis_zeichnen(cv::Mat& bild, const capture::ContentRect& c, capture::Punkt muenze, int preis,
                    const std::string& seltenheit, const Schriftbild& schrift, double umriss) {
  const Massstab m{c, c.height / 1440.0};
  const int hoehe = std::max(5, m.laenge(PREIS_H));  // the lettering's least height, for tiny windows
  const Schriftzug zug = ziffern_zug(std::to_string(preis), hoehe, schrift);
  const cv::Point links_oben(muenze.first + m.laenge(PREIS_DX), muenze.second - hoehe / 2);
  // The digits' core carries the rarity colour exactly; a thin dark rim keeps them
  // apart from bright ice or wood behind them, as the game does.
  zug_auftragen(bild, zug, links_oben, seltenheit_bgr(seltenheit), m.laenge(umriss), cv::Scalar(20, 16, 14));
}

Renderer::Renderer(std::filesystem::path sprite_ordner) : ordner_(std::move(sprite_ordner)) {}

const cv::Mat& Renderer::sprite(const std::string& name) const {
  std::lock_guard sperre(mutex_);
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  const std::filesystem::path datei = ordner_ / (name + ".png");
  cv::Mat bild = bildcodec::lesen(datei.string(), cv::IMREAD_UNCHANGED);
  if (bild.empty()) {
    std::error_code ec;
    throw std::invalid_argument((std::filesystem::exists(datei, ec) ? "Sprite nicht lesbar: " : "Sprite fehlt: ") +
                                datei.string());
  }
  if (bild.channels() == 3) cv::cvtColor(bild, bild, cv::COLOR_BGR2BGRA);
  if (bild.channels() == 1) cv::cvtColor(bild, bild, cv::COLOR_GRAY2BGRA);
  return sprites_.emplace(name, std::move(bild)).first->second;
}

Frame Renderer::zeichnen(const Szene& s) const {
  if (s.breite <= 0 || s.hoehe <= 0) throw std::invalid_argument("Szene ohne Groesse");
  const ContentRect c = capture::content_rect_for(s.breite, s.hoehe);
  const Massstab m{c, c.height / 1440.0};
  const auto sprite_von = [this](const std::string& n) -> const cv::Mat& { return sprite(n); };

  Frame f;
  f.bild = cv::Mat(s.hoehe, s.breite, CV_8UC3);
  hintergrund(f.bild, m, s.saat);
  if (s.rand_deko) rand_deko(f.bild, m);
  Json turm = turm_zeichnen(f.bild, m, s, sprite_von);
  Json kampf = s.kampf ? kampf_zeichnen(f.bild, m, s, sprite_von) : Json(nullptr);
  Json shop = s.shop.empty() ? Json(nullptr) : shop_zeichnen(f.bild, m, s, sprite_von);
  Json begegnung = s.begegnung ? begegnung_zeichnen(f.bild, m, *s.begegnung, sprite_von) : Json(nullptr);
  Json anzeige = s.anzeige ? anzeige_zeichnen(f.bild, m, *s.anzeige, s.schrift) : Json(nullptr);

  f.wahrheit = Json::object();
  f.wahrheit["breite"] = s.breite;
  f.wahrheit["hoehe"] = s.hoehe;
  f.wahrheit["content"] = Json::array({c.x, c.y, c.width, c.height});
  f.wahrheit["shop"] = shop;
  f.wahrheit["turm"] = turm;
  f.wahrheit["anzeige"] = anzeige;
  f.wahrheit["begegnung"] = begegnung;
  f.wahrheit["kampf"] = kampf;
  return f;
}

void Renderer::speichern(const Frame& frame, const std::filesystem::path& png) {
  if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path());
  if (!bildcodec::schreiben(png.string(), frame.bild)) throw std::runtime_error("PNG nicht schreibbar: " + png.string());
  auto json = png;
  json.replace_extension(".json");
  std::ofstream aus(json, std::ios::binary);
  aus << json_io::text(frame.wahrheit, 1);
  if (!aus) throw std::runtime_error("Wahrheit nicht schreibbar: " + json.string());
}

}  // namespace qv::synth
