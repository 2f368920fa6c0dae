// The shop-field search of the capture module: gold price coins in a box of the
// played area, grouped into rows, a field above each coin, fields that show only a
// pack-label box, a shelf edge under every row, and the ice test of each field.
// Coins, labels and a shelf must come together (or ice alone on a clean grid): any
// one of them also appears on battle and victory screens.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "foundation/faeden.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/helfer.hpp"
#include "recognition/capture.hpp"
#include "recognition/hsv_maske.hpp"
#include "recognition/referenzlayout.hpp"
#include "recognition/teilgedaechtnis.hpp"

namespace qv::capture {
namespace {

using helfer::ganz;
using referenzlayout::anteil;

// Bounding boxes (with contour area) of the outer contours of a mask.
struct Umriss {
  cv::Rect box;
  double flaeche;
};
// Only the part of the mask holding set pixels is traced: the outer contours of what
// lies outside it are none, and those inside come out the same and in the same order.
std::vector<Umriss> umrisse(const cv::Mat& maske) {
  const cv::Rect belegt = cv::boundingRect(maske);
  if (belegt.empty()) return {};
  std::vector<std::vector<cv::Point>> konturen;
  cv::findContours(maske(belegt), konturen, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<Umriss> aus;
  aus.reserve(konturen.size());
  for (const auto& k : konturen) aus.push_back({cv::boundingRect(k) + belegt.tl(), cv::contourArea(k)});
  return aus;
}

cv::Mat schliessen(const cv::Mat& maske, int breite, int hoehe) {
  cv::Mat aus;
  cv::morphologyEx(maske, aus, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {breite, hoehe}));
  return aus;
}

cv::Mat grau_von(const cv::Mat& bild) {
  if (bild.channels() == 1) return bild;
  cv::Mat grau;
  cv::cvtColor(bild, grau, bild.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  return grau;
}

// Median of an 8-bit image as numpy gives it: the mean of the two middle values for an even count.
double median(const cv::Mat& grau) {
  std::array<long, 256> haeufig{};
  for (int y = 0; y < grau.rows; ++y) {
    const auto* z = grau.ptr<uchar>(y);
    for (int x = 0; x < grau.cols; ++x) ++haeufig[z[x]];
  }
  const long n = static_cast<long>(grau.total());
  auto wert_an = [&](long stelle) {
    long summe = 0;
    for (int v = 0; v < 256; ++v) {
      summe += haeufig[static_cast<std::size_t>(v)];
      if (summe > stelle) return v;
    }
    return 255;
  };
  if (n % 2 == 1) return wert_an(n / 2);
  return (wert_an(n / 2 - 1) + wert_an(n / 2)) / 2.0;
}

bool label_groesse(const cv::Rect& b, int ch, const Shopsuche& k) {
  return b.width >= k.label_b_min * ch && b.width <= k.label_b_max * ch && b.height >= k.label_h_min * ch &&
         b.height <= k.label_h_max * ch;
}

// The strip of half height halb centred at zeile across x0..x1, or nothing when it
// leaves the image at the top or bottom or is too narrow.
std::optional<cv::Rect> streifen(const cv::Mat& img, int zeile, int halb, int x0, int x1, const Shopsuche& k) {
  const int oben = zeile - halb, unten = zeile + halb;
  if (oben < 0 || unten > img.rows || x1 - x0 < k.min_breite) return std::nullopt;
  x0 = std::max(0, x0);
  x1 = std::min(img.cols, x1);
  if (x1 - x0 < k.min_breite) return std::nullopt;
  return cv::Rect(x0, oben, x1 - x0, unten - oben);
}

// A field's place in a row: its x, and whether a coin and/or a label box put it there.
struct Platz {
  int x;
  bool muenze;
  bool label;
};

std::vector<Platz> verschmelzen(const std::vector<int>& muenz_spalten, const std::vector<int>& label_spalten, int ch,
                                const Shopsuche& k) {
  std::vector<Platz> kandidaten;
  for (int x : muenz_spalten) kandidaten.push_back({x, true, false});
  for (int x : label_spalten) kandidaten.push_back({x, false, true});
  // At equal x a label comes first, so a coin arriving next gives the place its x.
  std::stable_sort(kandidaten.begin(), kandidaten.end(), [](const Platz& a, const Platz& b) {
    return a.x != b.x ? a.x < b.x : (a.label && !b.label);
  });
  const double tol = k.gleich_tol * ch;
  std::vector<Platz> plaetze;
  for (const Platz& kandidat : kandidaten) {
    if (!plaetze.empty() && std::abs(kandidat.x - plaetze.back().x) <= tol) {
      Platz& p = plaetze.back();
      if (!p.muenze) p.x = kandidat.x;
      p.muenze = p.muenze || kandidat.muenze;
      p.label = p.label || kandidat.label;
    } else {
      plaetze.push_back(kandidat);
    }
  }
  std::stable_sort(plaetze.begin(), plaetze.end(), [](const Platz& a, const Platz& b) { return a.x < b.x; });
  return plaetze;
}

int muenz_spalte(const Punkt& muenze, int ch) { return ganz(muenze.first + anteil(referenzlayout::DX_MUENZE_PX) * ch); }

std::optional<Punkt> muenze_zu(const std::vector<Punkt>& reihe, int feld_x, int ch, const Shopsuche& k) {
  std::optional<Punkt> beste;
  int abstand = 0;
  for (const Punkt& m : reihe) {
    const int d = std::abs(muenz_spalte(m, ch) - feld_x);
    if (d <= k.gleich_tol * ch && (!beste || d < abstand)) {
      beste = m;
      abstand = d;
    }
  }
  return beste;
}

double mittel_y(const std::vector<Punkt>& reihe) {
  double summe = 0;
  for (const auto& p : reihe) summe += p.second;
  return summe / static_cast<double>(reihe.size());
}

cv::Rect feld_ort(const cv::Mat& img, Punkt zentrum, std::pair<int, int> groesse) {
  const auto [x, y, w, h] = kasten_um(zentrum, groesse, img.cols, img.rows);
  return cv::Rect(x, y, w, h) & cv::Rect(0, 0, img.cols, img.rows);
}

// The helper thread of the shop search's two halves.
const std::string SUCHFADEN = "quarn-shopsuche";

// Tests of parts of the frame, answered from a memory where it holds the same
// pixels at the same place. The others become tasks (to run side by side with other
// work); their answers are kept when they are collected. Memory and collection stay
// with the calling thread.
class Teilpruefung {
 public:
  template <class Test>
  Teilpruefung(matcher::Teilgedaechtnis<bool>& gemerkt, const cv::Mat& img, std::vector<std::optional<cv::Rect>> orte,
               Test test, std::vector<std::function<void()>>& aufgaben)
      : gemerkt_(gemerkt), img_(img), orte_(std::move(orte)), antworten_(orte_.size(), 0) {
    for (std::size_t i = 0; i < orte_.size(); ++i) {
      if (!orte_[i]) continue;
      if (const bool* a = gemerkt_.gefunden(*orte_[i], img_(*orte_[i]))) {
        antworten_[i] = *a;
      } else {
        neu_.push_back(i);
        aufgaben.emplace_back([this, i, test] { antworten_[i] = test(img_(*orte_[i])); });
      }
    }
  }
  Teilpruefung(const Teilpruefung&) = delete;
  Teilpruefung& operator=(const Teilpruefung&) = delete;

  // Once the tasks have run. A part without a place answers false.
  std::vector<bool> antworten() {
    for (const std::size_t i : neu_) gemerkt_.merken(*orte_[i], img_(*orte_[i]), antworten_[i] != 0);
    neu_.clear();
    return {antworten_.begin(), antworten_.end()};
  }

 private:
  matcher::Teilgedaechtnis<bool>& gemerkt_;
  const cv::Mat& img_;
  std::vector<std::optional<cv::Rect>> orte_;
  std::vector<char> antworten_;  // not vector<bool>: tasks write their own elements at once
  std::vector<std::size_t> neu_;
};

// The ice tests of the last fields searched (a full shop and some).
matcher::Teilgedaechtnis<bool>& eis_gedaechtnis() {
  thread_local matcher::Teilgedaechtnis<bool> gemerkt(24);
  return gemerkt;
}

// The part of the frame the shelf test looks at; nothing when it is too small.
std::optional<cv::Rect> regal_rechteck(const cv::Mat& img, int item_y, int x0, int x1, int ch, const Shopsuche& k) {
  auto [y0, y1] = regal_band(item_y, ch);
  y0 = std::max(0, y0);
  y1 = std::min(img.rows, y1);
  x0 = std::max(0, x0);
  x1 = std::min(img.cols, x1);
  if (y1 - y0 < k.min_regal_hoehe || x1 - x0 < k.min_regal_breite) return std::nullopt;
  return cv::Rect(x0, y0, x1 - x0, y1 - y0);
}

// A horizontal edge across the share of the band: the pieces of one edge that
// items standing on it interrupt are joined row by row, until one row reaches it.
bool regal_im_band(const cv::Mat& band, const Shopsuche& k) {
  cv::Mat kanten;
  cv::Canny(grau_von(band), kanten, k.regal_kante_unten, k.regal_kante_oben);
  const double noetig = k.regal_anteil * band.cols;
  for (int y = 0; y < kanten.rows; ++y) {
    if (geschlossen_gesetzt(kanten.ptr<uchar>(y), kanten.cols, k.regal_luecke) >= noetig) return true;
  }
  return false;
}

// The shelf tests of the last rows searched: a shop's three rows and one more (a
// band is some 400 KB at 3440 x 1440).
matcher::Teilgedaechtnis<bool>& regal_gedaechtnis() {
  thread_local matcher::Teilgedaechtnis<bool> gemerkt(4);
  return gemerkt;
}

std::optional<ShopFund> shop_suche(const Bildrahmen& rahmen, const Shopsuche& k) {
  const cv::Mat& roh = rahmen.bild;
  if (roh.empty()) return std::nullopt;
  cv::Mat img = roh;
  if (roh.channels() == 4) cv::cvtColor(roh, img, cv::COLOR_BGRA2BGR);
  // A grey frame has no gold and no ice: nothing to find.
  if (img.channels() != 3 || img.depth() != CV_8U) return std::nullopt;

  const ContentRect& c = rahmen.bereich;
  const int ch = c.height;
  if (ch < k.min_hoehe) return std::nullopt;
  const Suchbox box = suchbox_fuer(c, img.cols, img.rows, k);

  const auto alle_muenzen = muenzen_finden(img, box, ch, 0, k);
  if (alle_muenzen.size() < 2) return std::nullopt;
  const auto reihen = reihen_gruppieren(alle_muenzen, ch, k);
  if (reihen.empty() || static_cast<int>(reihen.size()) > k.max_reihen_roh) return std::nullopt;

  const auto groesse = slot_size_for(rahmen);
  const double min_schritt = k.min_abstand * ch, max_schritt = k.max_abstand * ch;

  ShopFund fund;
  fund.suchbereich = {box.x0, box.y0, box.x1, box.y1};
  std::size_t muenzen_angenommen = 0;

  // The costly tests of every row (labels, shelf) side by side before the rows are
  // judged one after the other; a row dropped on the way only wasted its tests.
  struct Reihe {
    int item_y = 0;
    std::vector<int> label_spalten;
    bool regal = false;
    std::vector<Platz> behalten;
    std::vector<bool> gefroren;
  };
  std::vector<Reihe> zeilen(reihen.size());
  std::vector<std::optional<cv::Rect>> baender;
  std::vector<std::function<void()>> label_suche;
  for (std::size_t r = 0; r < reihen.size(); ++r) {
    const int cy = ganz(mittel_y(reihen[r]));
    zeilen[r].item_y = ganz(cy + anteil(referenzlayout::DY_MUENZE_PX) * ch);
    baender.push_back(regal_rechteck(img, zeilen[r].item_y, box.x0, box.x1, ch, k));
    label_suche.emplace_back([&, r, zeile = ganz(cy + anteil(referenzlayout::DY_LABEL_PX) * ch)] {
      for (int lx : labels_finden(img, zeile, box.x0, box.x1, ch, k))
        zeilen[r].label_spalten.push_back(ganz(lx + anteil(referenzlayout::DX_LABEL_PX) * ch));
    });
  }
  // Answers found with other knobs are no answers for these.
  const bool vorgaben = k == Shopsuche{};
  matcher::Teilgedaechtnis<bool> eigenes(1);
  Teilpruefung regale(vorgaben ? regal_gedaechtnis() : eigenes, img, baender,
                      [&k](const cv::Mat& band) { return regal_im_band(band, k); }, label_suche);
  faeden::in_zwei_haelften(SUCHFADEN, label_suche);
  const std::vector<bool> regal = regale.antworten();  // no band: no shelf
  for (std::size_t r = 0; r < reihen.size(); ++r) zeilen[r].regal = regal[r];

  // Which places every row keeps.
  std::vector<std::size_t> gepruefte_reihen;
  for (std::size_t r = 0; r < reihen.size(); ++r) {
    const auto& reihe = reihen[r];
    Reihe& z = zeilen[r];
    std::vector<int> muenz_spalten;
    for (const auto& m : reihe) muenz_spalten.push_back(muenz_spalte(m, ch));
    const auto plaetze = verschmelzen(muenz_spalten, z.label_spalten, ch, k);

    // A lone gold spot with nothing around it is not a row of the shop.
    if (reihe.size() == 1 && z.label_spalten.empty() && !z.regal) continue;

    std::vector<int> schritt_spalten;
    if (reihe.size() >= 2) {
      schritt_spalten = muenz_spalten;
    } else {
      for (const auto& p : plaetze) schritt_spalten.push_back(p.x);
    }
    double schritt = max_schritt;
    if (schritt_spalten.size() >= 2) {
      std::sort(schritt_spalten.begin(), schritt_spalten.end());
      int kleinster = schritt_spalten[1] - schritt_spalten[0];
      for (std::size_t i = 2; i < schritt_spalten.size(); ++i) {
        kleinster = std::min(kleinster, schritt_spalten[i] - schritt_spalten[i - 1]);
      }
      schritt = kleinster;
      // Two coins with the column between them emptied by a purchase: the gap is two
      // steps. Without this, buying the middle field of a three-field row would make
      // the whole shop vanish.
      if (reihe.size() >= 2 && schritt > max_schritt && schritt <= 2 * max_schritt) schritt /= 2;
      if (schritt < min_schritt || schritt > max_schritt) {
        // Columns of a lone coin and of bright spots in its label strip are no grid:
        // that row is not the shop's. Two real coins too close together end the search.
        if (reihe.size() < 2) continue;
        return std::nullopt;
      }
    }

    for (const auto& p : plaetze) {
      const bool nah = std::any_of(muenz_spalten.begin(), muenz_spalten.end(),
                                   [&](int mx) { return std::abs(p.x - mx) <= k.label_reichweite * schritt; });
      if (p.muenze || nah) z.behalten.push_back(p);
    }
    gepruefte_reihen.push_back(r);
  }

  // The ice tests of all kept places side by side.
  {
    std::vector<std::optional<cv::Rect>> orte;
    for (const std::size_t r : gepruefte_reihen)
      for (const auto& p : zeilen[r].behalten) orte.emplace_back(feld_ort(img, {p.x, zeilen[r].item_y}, groesse));
    std::vector<std::function<void()>> tests;
    matcher::Teilgedaechtnis<bool> eigenes_eis(1);
    Teilpruefung felder(vorgaben ? eis_gedaechtnis() : eigenes_eis, img, orte,
                        [&k](const cv::Mat& feld) { return ist_eingefroren(feld, k); }, tests);
    faeden::in_zwei_haelften(SUCHFADEN, tests);
    const std::vector<bool> eis = felder.antworten();
    std::size_t i = 0;
    for (const std::size_t r : gepruefte_reihen)
      for (std::size_t j = 0; j < zeilen[r].behalten.size(); ++j) zeilen[r].gefroren.push_back(eis[i++]);
  }

  for (const std::size_t r : gepruefte_reihen) {
    const auto& reihe = reihen[r];
    const Reihe& z = zeilen[r];
    const std::vector<Platz>& behalten = z.behalten;
    const std::vector<bool>& gefroren = z.gefroren;

    // A row that fails the label or the shelf test is dropped alone: a gold patch on
    // an item can pass as a lone coin, and a row of potions shows no label. The
    // rows that remain still have to form a shop, and the dropped row's coins still
    // count against it below.
    const bool mit_label = std::any_of(behalten.begin(), behalten.end(), [](const Platz& p) { return p.label; });
    bool nur_eis = false;
    if (!mit_label) {
      std::vector<int> spalten;
      for (const auto& p : behalten) spalten.push_back(p.x);
      const bool alle_gefroren = std::all_of(gefroren.begin(), gefroren.end(), [](bool b) { return b; });
      if (!raster_sauber(spalten, ch, k) || !alle_gefroren) continue;
      nur_eis = true;
    }
    if (!z.regal) continue;

    muenzen_angenommen += reihe.size();
    for (std::size_t i = 0; i < behalten.size(); ++i) {
      const Platz& p = behalten[i];
      fund.zentren.push_back({p.x, z.item_y});
      fund.eis.push_back(gefroren[i]);
      fund.muenz_pos.push_back(p.muenze ? muenze_zu(reihe, p.x, ch, k) : std::nullopt);
      fund.muenzen += p.muenze ? 1 : 0;
      fund.labels += p.label ? 1 : 0;
      fund.nur_label += (p.label && !p.muenze) ? 1 : 0;
    }
    fund.reihen.push_back(static_cast<int>(behalten.size()));
    fund.eis_reihen.push_back(nur_eis);
  }

  const int felder = static_cast<int>(fund.zentren.size());
  if (felder < k.min_felder || felder > k.max_felder) return std::nullopt;
  if (static_cast<int>(fund.reihen.size()) > k.max_reihen) return std::nullopt;
  // Gold spots outside the accepted rows outnumbering the coins in them: not a shop.
  if (2 * muenzen_angenommen < alle_muenzen.size()) return std::nullopt;
  return fund;
}

}  // namespace

void to_json(json_io::Json& j, const ShopFund& f) {
  using json_io::Json;
  auto punkte = [](const std::vector<Punkt>& ps) {
    Json a = Json::array();
    for (const auto& [x, y] : ps) a.push_back(Json::array({x, y}));
    return a;
  };
  j = Json::object();
  j["zentren"] = punkte(f.zentren);
  j["reihen"] = f.reihen;
  j["muenzen"] = f.muenzen;
  j["labels"] = f.labels;
  j["nur_label"] = f.nur_label;
  j["suchbereich"] = f.suchbereich;
  j["eis"] = f.eis;
  Json pos = Json::array();
  for (const auto& p : f.muenz_pos) pos.push_back(p ? Json::array({p->first, p->second}) : Json(nullptr));
  j["muenz_pos"] = pos;
  j["eis_reihen"] = f.eis_reihen;
}

std::optional<ShopFund> detect_shop_fund(const Bildrahmen& r, const Shopsuche& k) { return shop_suche(r, k); }

std::vector<Punkt> detect_shop_slots(const Bildrahmen& r) {
  auto fund = shop_suche(r, {});
  return fund ? std::move(fund->zentren) : std::vector<Punkt>{};
}

bool ist_shop_offen(const Bildrahmen& r) { return shop_suche(r, {}).has_value(); }

std::pair<std::vector<Punkt>, std::string> shop_slots_for(const Bildrahmen& r, bool rueckfall) {
  if (auto fund = shop_suche(r, {})) return {std::move(fund->zentren), QUELLE_DYNAMISCH};
  if (!rueckfall) return {{}, QUELLE_KEIN_LADEN};
  return {slot_centers_for(r), QUELLE_FEST};
}

std::vector<Kasten> shop_slot_rects_for(const std::vector<Punkt>& zentren, const Bildrahmen& r) {
  const auto groesse = slot_size_for(r);
  std::vector<Kasten> kaesten;
  kaesten.reserve(zentren.size());
  for (const auto& z : zentren) kaesten.push_back(kasten_um(z, groesse, r.breite, r.hoehe));
  return kaesten;
}

EisKennwerte eis_kennwerte(const cv::Mat& feld, const Shopsuche& k) {
  if (feld.empty() || feld.channels() != 3 || feld.depth() != CV_8U || feld.cols < 8 || feld.rows < 8) return {};
  const cv::Mat eis = hsv_maske(feld, k.eis_boxen());
  const int w = feld.cols, h = feld.rows;
  const int r = std::max(k.eis_rand_min, ganz(k.eis_rand * std::min(w, h)));

  // The ring is the crop without its inner part, r pixels in from every edge.
  const long alle = cv::countNonZero(eis);
  const cv::Rect innen(r, r, std::max(0, w - 2 * r), std::max(0, h - 2 * r));
  const long ring = alle - (innen.empty() ? 0 : cv::countNonZero(eis(innen)));
  const long ring_n = static_cast<long>(w) * h - static_cast<long>(innen.area());
  // Rows with ice within r of both the left and the right edge.
  cv::Mat links, rechts;
  cv::reduce(eis(cv::Rect(0, 0, std::min(r, w), h)), links, 1, cv::REDUCE_MAX);
  cv::reduce(eis(cv::Rect(std::max(0, w - r), 0, w - std::max(0, w - r), h)), rechts, 1, cv::REDUCE_MAX);
  const long breit = cv::countNonZero(links & rechts);
  return {static_cast<double>(alle) / (static_cast<double>(w) * h),
          ring_n ? static_cast<double>(ring) / static_cast<double>(ring_n) : 0.0, static_cast<double>(breit) / h};
}

bool ist_eingefroren(const cv::Mat& feld, const Shopsuche& k) {
  const auto werte = eis_kennwerte(feld, k);
  return werte.breit >= k.eis_breit_min && werte.ring >= k.eis_ring_min;
}

Suchbox suchbox_fuer(const ContentRect& c, int bild_breite, int bild_hoehe, const Shopsuche& k) {
  // Fractions become pixel bounds by truncation, not rounding.
  Suchbox b{c.x + static_cast<int>(k.such_x0 * c.width), c.y + static_cast<int>(k.such_y0 * c.height),
            c.x + static_cast<int>(k.such_x1 * c.width), c.y + static_cast<int>(k.such_y1 * c.height)};
  b.x0 = std::max(0, b.x0);
  b.y0 = std::max(0, b.y0);
  b.x1 = std::min(bild_breite, b.x1);
  b.y1 = std::min(bild_hoehe, b.y1);
  return b;
}

std::vector<Punkt> muenzen_finden(const cv::Mat& img, const Suchbox& box, int ch, int oeffnen, const Shopsuche& k) {
  if (box.x1 - box.x0 < k.min_breite || box.y1 - box.y0 < k.min_breite || img.channels() != 3) return {};
  // The search box is a large part of the frame: its halves are masked side by side.
  const cv::Mat teil = img(cv::Rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0));
  cv::Mat gold(teil.size(), CV_8UC1);
  const HsvBox farbe{k.muenze_hsv_min, k.muenze_hsv_max};
  const auto haelfte = [&](int von, int bis) {
    cv::Mat aus = gold.rowRange(von, bis);
    hsv_maske(teil.rowRange(von, bis), std::span(&farbe, 1), aus);
  };
  const int mitte = teil.rows / 2;
  faeden::in_zwei_haelften(SUCHFADEN, {[&] { haelfte(0, mitte); }, [&] { haelfte(mitte, teil.rows); }});
  if (oeffnen > 0)
    cv::morphologyEx(gold, gold, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {oeffnen, oeffnen}));
  const double d = anteil(referenzlayout::MUENZE_D_PX) * ch;
  std::vector<Punkt> muenzen;
  for (const auto& [b, flaeche] : umrisse(gold)) {
    const auto seite_ok = [&](int s) { return s >= k.muenze_min * d && s <= k.muenze_max * d; };
    if (!seite_ok(b.width) || !seite_ok(b.height)) continue;
    const double seite = static_cast<double>(b.width) / b.height;
    if (seite < k.muenze_seite_min || seite > k.muenze_seite_max) continue;
    const double fuell = flaeche / (static_cast<double>(b.width) * b.height);
    if (fuell < k.muenze_fuell_min || fuell > k.muenze_fuell_max) continue;
    muenzen.push_back({box.x0 + b.x + floor_div(b.width, 2), box.y0 + b.y + floor_div(b.height, 2)});
  }
  std::sort(muenzen.begin(), muenzen.end(),
            [](const Punkt& a, const Punkt& b) { return std::pair{a.second, a.first} < std::pair{b.second, b.first}; });
  return muenzen;
}

std::vector<std::vector<Punkt>> reihen_gruppieren(const std::vector<Punkt>& muenzen, int ch, const Shopsuche& k) {
  const double tol = k.reihe_tol * ch;
  std::vector<std::vector<Punkt>> reihen;
  for (const auto& m : muenzen) {
    auto it = std::find_if(reihen.begin(), reihen.end(),
                           [&](const std::vector<Punkt>& r) { return std::abs(mittel_y(r) - m.second) <= tol; });
    if (it != reihen.end()) {
      it->push_back(m);
    } else {
      reihen.push_back({m});
    }
  }
  for (auto& r : reihen) std::sort(r.begin(), r.end());
  std::stable_sort(reihen.begin(), reihen.end(),
                   [](const auto& a, const auto& b) { return mittel_y(a) < mittel_y(b); });
  return reihen;
}

std::vector<int> labels_hell(const cv::Mat& img, int zeile, int x0, int x1, int ch, const Shopsuche& k) {
  const auto s = streifen(img, zeile, std::max(k.label_halb_min, ganz(k.label_halb * ch)), x0, x1, k);
  if (!s) return {};
  // The boxes are semi-transparent: the strip's own median is the background they lighten.
  const cv::Mat grau = grau_von(img(*s));
  cv::Mat hell;
  cv::threshold(grau, hell, median(grau) + k.label_ueber, 255, cv::THRESH_BINARY);
  std::vector<int> mitten;
  for (const auto& [b, flaeche] : umrisse(schliessen(hell, k.hell_schliessen_b, k.hell_schliessen_h))) {
    if (label_groesse(b, ch, k) && flaeche >= k.label_fuell * b.width * b.height) {
      mitten.push_back(s->x + b.x + floor_div(b.width, 2));
    }
  }
  std::sort(mitten.begin(), mitten.end());
  return mitten;
}

std::vector<int> labels_rahmen(const cv::Mat& img, int zeile, int x0, int x1, int ch, const Shopsuche& k) {
  if (img.channels() != 3) return {};
  const auto s = streifen(img, zeile, std::max(k.rahmen_halb_min, ganz(k.rahmen_halb * ch)), x0, x1, k);
  if (!s) return {};
  const cv::Mat warm =
      schliessen(hsv_maske(img(*s), k.rahmen_hsv_min, k.rahmen_hsv_max), k.warm_schliessen, k.warm_schliessen);
  const cv::Mat gefuellt = schliessen(warm, k.rahmen_fuellen_b, k.rahmen_fuellen_h);
  const int dick = std::max(1, ganz(k.rahmen_dicke_px * ch / referenzlayout::REF_HOEHE));
  std::vector<int> mitten;
  for (const auto& [b, flaeche] : umrisse(gefuellt)) {
    if (!label_groesse(b, ch, k)) continue;
    // Only the frame counts: an ice block may cover the box's lower part.
    const cv::Mat kasten = warm(b);
    const long alle = cv::countNonZero(kasten);
    const int iw = b.width - 2 * dick, ih = b.height - 2 * dick;
    long innen = 0, innen_n = 0;
    if (iw > 0 && ih > 0) {
      innen = cv::countNonZero(kasten(cv::Rect(dick, dick, iw, ih)));
      innen_n = static_cast<long>(iw) * ih;
    }
    const long rand_n = static_cast<long>(b.width) * b.height - innen_n;
    if (rand_n > 0 && static_cast<double>(alle - innen) >= k.rahmen_ring * static_cast<double>(rand_n)) {
      mitten.push_back(s->x + b.x + floor_div(b.width, 2));
    }
  }
  std::sort(mitten.begin(), mitten.end());
  return mitten;
}

std::vector<int> labels_finden(const cv::Mat& img, int zeile, int x0, int x1, int ch, const Shopsuche& k) {
  auto rahmen = labels_rahmen(img, zeile, x0, x1, ch, k);
  auto hell = labels_hell(img, zeile, x0, x1, ch, k);
  if (rahmen.empty()) return hell;
  if (hell.empty()) return rahmen;
  hell.insert(hell.end(), rahmen.begin(), rahmen.end());
  std::sort(hell.begin(), hell.end());
  std::vector<int> behalten;
  for (int x : hell) {
    if (behalten.empty() || std::abs(x - behalten.back()) > k.gleich_tol * ch) behalten.push_back(x);
  }
  return behalten;
}

std::pair<int, int> regal_band(int item_y, int ch) {
  return {ganz(item_y + anteil(referenzlayout::DY_REGAL_MIN_PX) * ch),
          ganz(item_y + anteil(referenzlayout::DY_REGAL_MAX_PX) * ch)};
}

int geschlossen_gesetzt(const uchar* zeile, int n, int kern) {
  if (n <= 0) return 0;
  const int halb = kern / 2;
  // Prefix counts of the set pixels, then of the pixels set after the widening: a
  // pixel stays set when every pixel of its window within the row is widened.
  thread_local std::vector<int> vor, breit;
  vor.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int x = 0; x < n; ++x) vor[static_cast<std::size_t>(x) + 1] = vor[static_cast<std::size_t>(x)] + (zeile[x] != 0);
  if (vor.back() == 0) return 0;
  const auto fenster = [n, halb](int x) { return std::pair{std::max(0, x - halb), std::min(n, x + halb + 1)}; };
  breit.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int x = 0; x < n; ++x) {
    const auto [a, b] = fenster(x);
    breit[static_cast<std::size_t>(x) + 1] =
        breit[static_cast<std::size_t>(x)] + (vor[static_cast<std::size_t>(b)] > vor[static_cast<std::size_t>(a)]);
  }
  int gesetzt = 0;
  for (int x = 0; x < n; ++x) {
    const auto [a, b] = fenster(x);
    gesetzt += breit[static_cast<std::size_t>(b)] - breit[static_cast<std::size_t>(a)] == b - a;
  }
  return gesetzt;
}

bool raster_sauber(std::vector<int> spalten, int ch, const Shopsuche& k) {
  if (spalten.size() < 2) return false;
  std::sort(spalten.begin(), spalten.end());
  int schritt = spalten[1] - spalten[0];
  for (std::size_t i = 2; i < spalten.size(); ++i) schritt = std::min(schritt, spalten[i] - spalten[i - 1]);
  if (schritt < k.min_abstand * ch || schritt > k.max_abstand * ch) return false;
  for (std::size_t i = 1; i < spalten.size(); ++i) {
    const double teile = static_cast<double>(spalten[i] - spalten[i - 1]) / schritt;
    if (std::abs(teile - std::round(teile)) > k.raster_tol) return false;
  }
  return true;
}

}  // namespace qv::capture
