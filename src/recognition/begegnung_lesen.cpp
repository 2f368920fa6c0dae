#include "recognition/begegnung_lesen.hpp"

#include "foundation/helfer.hpp"
#include "foundation/pruefrahmen.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/pfade.hpp"
#include "foundation/pywerte.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/maskenkorrelation.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::begegnung_lesen {
namespace {

namespace fs = std::filesystem;

const cv::Scalar FUELLUNG(KASTEN_BGR[0], KASTEN_BGR[1], KASTEN_BGR[2]);

std::mutex g_quelle_mutex;
Datenquelle g_quelle;

Datenquelle quelle() {
  std::lock_guard sperre(g_quelle_mutex);
  return g_quelle;
}

using helfer::ganz;

// Pixels whose largest channel difference from the fill colour is at most `toleranz`.
cv::Mat fuellmaske(const cv::Mat& bgr, int toleranz) {
  cv::Mat diff, maske;
  cv::absdiff(bgr, FUELLUNG, diff);
  cv::inRange(diff, cv::Scalar(0, 0, 0), cv::Scalar(toleranz, toleranz, toleranz), maske);
  return maske;
}

cv::Rect rechteck(const Kasten& k) { return {k[0], k[1], k[2], k[3]}; }
Kasten kasten(const cv::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The largest fill-coloured area in `region` that is taller than wide and as wide
// as a box: the wooden bar and the tower's inside are brown too, but wider than tall.
std::optional<cv::Rect> groesste_flaeche(const cv::Mat& bild, const cv::Rect& region, double min_flaeche,
                                         double ref_breite, const Einstellungen& k) {
  if (region.width < k.min_seite || region.height < k.min_seite) return std::nullopt;
  const cv::Mat maske = fuellmaske(bild(region), k.kasten_toleranz);
  cv::Mat marken, werte, mitten;
  const int n = cv::connectedComponentsWithStats(maske, marken, werte, mitten, 8, CV_32S);
  std::optional<cv::Rect> bester;
  int beste_flaeche = -1;
  for (int i = 1; i < n; ++i) {
    const int w = werte.at<int>(i, cv::CC_STAT_WIDTH), h = werte.at<int>(i, cv::CC_STAT_HEIGHT);
    const int flaeche = werte.at<int>(i, cv::CC_STAT_AREA);
    const double anteil = w / ref_breite;
    if (flaeche < min_flaeche || h <= w || anteil < k.kasten_breite.first || anteil > k.kasten_breite.second) continue;
    if (flaeche > beste_flaeche) {
      beste_flaeche = flaeche;
      bester = cv::Rect(region.x + werte.at<int>(i, cv::CC_STAT_LEFT), region.y + werte.at<int>(i, cv::CC_STAT_TOP), w, h);
    }
  }
  return bester;
}

// The picture inside a label-plus-picture block: the label is wider than the
// picture but only a few lines high, the picture is square, fills its columns and
// stands below the label.
std::optional<cv::Rect> bild_im_block(const cv::Mat& block, const Einstellungen& k) {
  cv::Mat spalten;
  cv::reduce(block, spalten, 0, cv::REDUCE_SUM, CV_32S);
  double dichteste = 0;
  cv::minMaxLoc(spalten, nullptr, &dichteste);
  if (dichteste <= 0) return std::nullopt;
  const double schwelle = k.bild_dichte * dichteste;
  int erste = -1, letzte = -1, dichte = 0;
  for (int x = 0; x < spalten.cols; ++x) {
    if (spalten.at<int>(0, x) >= schwelle) {
      if (erste < 0) erste = x;
      letzte = x;
      ++dichte;
    }
  }
  if (dichte < k.min_bildspalten) return std::nullopt;
  const int kante = letzte - erste + 1;
  if (kante > block.rows) return std::nullopt;
  return cv::Rect(erste, block.rows - kante, kante, kante);
}

// The window around a field, reduced to a square of kante + 2 * rand pixels, so
// that a template of kante pixels slides by rand pixels each way. A variant below
// 1 takes the picture for somewhat larger than the field found.
std::optional<cv::Mat> fenster(const cv::Mat& bild, const Kasten& feld, double variante, int kante, int rand,
                               int min_seite) {
  const double cx = feld[0] + feld[2] / 2.0, cy = feld[1] + feld[3] / 2.0;
  const double seite = std::max(feld[2], feld[3]) / std::max(variante, 1e-6);
  const double halb = seite / 2 + seite * rand / kante;
  const int x0 = ganz(cx - halb), y0 = ganz(cy - halb), x1 = ganz(cx + halb), y1 = ganz(cy + halb);
  if (x0 < 0 || y0 < 0 || x1 > bild.cols || y1 > bild.rows || x1 - x0 < min_seite || y1 - y0 < min_seite)
    return std::nullopt;
  cv::Mat aus;
  cv::resize(bild(cv::Rect(x0, y0, x1 - x0, y1 - y0)), aus, {kante + 2 * rand, kante + 2 * rand}, 0, 0, cv::INTER_AREA);
  return aus;
}

// The best masked normalised correlation of the colour template over the window
// (0 where it is undefined); -1 when the matching itself fails. The template is
// prepared here, for the few candidates of a field, so that no spectra are kept.
double guete(const maskenkorrelation::Bild& fenster, const Vorlage& v) {
  try {
    cv::Mat kern;
    cv::extractChannel(v.fein_maske, kern, 0);
    const maskenkorrelation::Vorlage vorlage(v.fein, kern, 0);
    return maskenkorrelation::bewerten(vorlage, fenster, cv::Rect(0, 0, fenster.breite(), fenster.hoehe())).score;
  } catch (const cv::Exception&) {
    return -1.0;
  }
}

struct Treffer {
  std::optional<std::string> sprite;
  double guete = 0.0;
};

// Coarse to fine: 36-pixel grey pictures pick the likeliest sprites, whose 144-pixel
// colour pictures decide.
Treffer beste_vorlage(const cv::Mat& bild, const Kasten& feld, const std::vector<Vorlage>& liste,
                      const Einstellungen& k) {
  if (liste.empty()) return {};
  std::vector<double> grob_wert(liste.size(), 0.0);
  std::vector<int> grob_variante(liste.size(), -1);
  bool ein_fenster = false;
  for (std::size_t v = 0; v < k.varianten.size(); ++v) {
    const auto f = fenster(bild, feld, k.varianten[v], GROB_KANTE, k.grob_rand, k.min_seite);
    if (!f) continue;
    ein_fenster = true;
    cv::Mat grau, grau_f;
    cv::cvtColor(*f, grau, cv::COLOR_BGR2GRAY);
    grau.convertTo(grau_f, CV_32F);
    for (std::size_t i = 0; i < liste.size(); ++i) {
      const double w = masken_guete(grau_f, liste[i].grob_vorbereitet);
      if (grob_variante[i] < 0 || w > grob_wert[i]) {
        grob_wert[i] = w;
        grob_variante[i] = static_cast<int>(v);
      }
    }
  }
  if (!ein_fenster) return {};

  std::vector<std::size_t> reihe(liste.size());
  for (std::size_t i = 0; i < reihe.size(); ++i) reihe[i] = i;
  std::stable_sort(reihe.begin(), reihe.end(), [&](std::size_t a, std::size_t b) { return grob_wert[a] > grob_wert[b]; });
  reihe.resize(std::min<std::size_t>(reihe.size(), static_cast<std::size_t>(std::max(0, k.grob_behalten))));
  std::sort(reihe.begin(), reihe.end());

  std::map<int, std::optional<maskenkorrelation::Bild>> fein_fenster;
  Treffer t;
  bool einer = false;
  for (const std::size_t i : reihe) {
    const int v = grob_variante[i];
    if (v < 0) continue;
    auto it = fein_fenster.find(v);
    if (it == fein_fenster.end()) {
      std::optional<maskenkorrelation::Bild> b;
      if (const auto f = fenster(bild, feld, k.varianten[v], VORLAGE_KANTE, k.fein_rand, k.min_seite)) b.emplace(*f, 0);
      it = fein_fenster.emplace(v, std::move(b)).first;
    }
    if (!it->second) continue;
    const double w = guete(*it->second, liste[i]);
    if (!einer || w > t.guete) {
      t = {liste[i].sprite, w};
      einer = true;
    }
  }
  t.guete = pywerte::runden(std::max(0.0, t.guete), 3);
  return t;
}

std::optional<Vorlage> vorlage_laden(const std::string& sprite, const fs::path& ordner) {
  // The names come from a data file: one that would leave the sprite folder is no picture of ours.
  if (!pfade::ist_sicherer_name(sprite + ".png")) return std::nullopt;
  const fs::path pfad = ordner / (sprite + ".png");
  std::error_code ec;
  if (!fs::is_regular_file(pfad, ec)) return std::nullopt;
  const cv::Mat roh = bildcodec::lesen(pfad.string(), cv::IMREAD_UNCHANGED);
  if (roh.empty() || roh.channels() != 4 || roh.depth() != CV_8U) return std::nullopt;
  std::vector<cv::Mat> kanaele;
  cv::split(roh, kanaele);
  const cv::Mat sichtbar = kanaele[3] > 10;
  if (cv::countNonZero(sichtbar) < 200) return std::nullopt;
  const cv::Rect umriss = cv::boundingRect(sichtbar);
  if (umriss.width != umriss.height) return std::nullopt;

  cv::Mat gross;
  cv::resize(roh(umriss), gross, {VORLAGE_KANTE, VORLAGE_KANTE}, 0, 0, cv::INTER_AREA);
  cv::split(gross, kanaele);
  Vorlage v;
  v.sprite = sprite;
  cv::merge(std::vector<cv::Mat>{kanaele[0], kanaele[1], kanaele[2]}, v.fein);
  const cv::Mat kern = kanaele[3] >= referenzlayout::KERN_ALPHA;
  cv::merge(std::vector<cv::Mat>{kern, kern, kern}, v.fein_maske);

  cv::Mat klein, klein_kern;
  cv::resize(v.fein, klein, {GROB_KANTE, GROB_KANTE}, 0, 0, cv::INTER_AREA);
  cv::cvtColor(klein, v.grob, cv::COLOR_BGR2GRAY);
  cv::resize(kern, klein_kern, {GROB_KANTE, GROB_KANTE}, 0, 0, cv::INTER_AREA);
  v.grob_maske = klein_kern > 127;
  v.grob_vorbereitet = vorbereiten(v.grob, v.grob_maske);
  return v;
}

std::string kasten_text(const std::optional<Kasten>& k) {
  return k ? fmt::format("({}, {}, {}, {})", (*k)[0], (*k)[1], (*k)[2], (*k)[3]) : "-";
}

}  // namespace

Maskenvorlage vorbereiten(const cv::Mat& grau, const cv::Mat& maske) {
  Maskenvorlage m;
  m.kante = grau.cols;
  m.maske.resize(grau.total());
  m.mittelfrei.resize(grau.total());
  double summe = 0;
  for (int i = 0; i < static_cast<int>(grau.total()); ++i) {
    m.maske[i] = maske.data[i] ? 1.0f : 0.0f;
    m.anzahl += m.maske[i];
    summe += m.maske[i] * grau.data[i];
  }
  const double mittel = m.anzahl > 0 ? summe / m.anzahl : 0.0;
  for (int i = 0; i < static_cast<int>(grau.total()); ++i) {
    m.mittelfrei[i] = static_cast<float>(m.maske[i] * (grau.data[i] - mittel));
    m.energie += static_cast<double>(m.mittelfrei[i]) * m.mittelfrei[i];
  }
  return m;
}

// Computed directly: over a few dozen places that is far cheaper than the general
// masked matching, which goes through several Fourier transforms.
double masken_guete(const cv::Mat& fenster, const Maskenvorlage& v) {
  const int n = v.kante, spiel = fenster.cols - n;
  if (fenster.type() != CV_32F || fenster.rows != fenster.cols || spiel < 0) return -1.0;
  double bester = 0;
  bool einer = false;
  for (int oy = 0; oy <= spiel; ++oy) {
    for (int ox = 0; ox <= spiel; ++ox) {
      double s_i = 0, s_ii = 0, s_ti = 0;
      for (int y = 0; y < n; ++y) {
        const float* bild = fenster.ptr<float>(oy + y) + ox;
        const float* m = v.maske.data() + static_cast<std::size_t>(y) * n;
        const float* t = v.mittelfrei.data() + static_cast<std::size_t>(y) * n;
        for (int x = 0; x < n; ++x) {
          const double mi = m[x] * bild[x];
          s_i += mi;
          s_ii += mi * bild[x];
          s_ti += static_cast<double>(t[x]) * bild[x];
        }
      }
      const double bild_energie = s_ii - s_i * s_i / std::max(v.anzahl, 1.0);
      // A flat window correlates with nothing (and rounding must not make it look like it does).
      double w = bild_energie > 1e-6 ? s_ti / std::sqrt(v.energie * bild_energie) : 0.0;
      if (!std::isfinite(w)) w = 0.0;
      if (!einer || w > bester) bester = w;
      einer = true;
    }
  }
  return bester;
}

void to_json(Json& j, const Angebotsfeld& a) {
  j = Json::object();
  j["sprite"] = helfer::als_json(a.sprite);
  j["kandidat"] = helfer::als_json(a.kandidat);
  j["guete"] = a.guete;
  j["sicher"] = a.sicher;
  j["feld"] = Json::array({a.feld[0], a.feld[1], a.feld[2], a.feld[3]});
}

void to_json(Json& j, const Begegnungsbefund& b) {
  j = Json::object();
  j["begegnung"] = b.begegnung;
  j["kasten"] = b.kasten ? Json::array({(*b.kasten)[0], (*b.kasten)[1], (*b.kasten)[2], (*b.kasten)[3]}) : Json(nullptr);
  j["angebote"] = b.angebote;
  j["wer"] = helfer::als_json(b.wer);
  j["breite"] = b.breite;
  j["hoehe"] = b.hoehe;
}

void datenquelle_setzen(Datenquelle q) {
  std::lock_guard sperre(g_quelle_mutex);
  g_quelle = std::move(q);
}

std::shared_ptr<const std::vector<Vorlage>> vorlagen() {
  struct Gehalten {
    std::mutex sperre;
    fs::path ordner;
    std::shared_ptr<const std::vector<Vorlage>> liste;
    const std::shared_ptr<const std::vector<Vorlage>> keine = std::make_shared<const std::vector<Vorlage>>();
  };
  // Never destroyed: the recognition worker may still read while the process ends.
  static Gehalten& g = *new Gehalten;
  const Datenquelle q = quelle();
  // Without encounter data there is nothing to build yet; the list is made only from real data.
  if (!q.sprites) return g.keine;
  // Built once for the sprite folder it was loaded from (another data folder, such as a
  // self-check's copy, builds its own); callers keep the list they got while they read it.
  const fs::path ordner = pfade::sprites_dir();
  std::lock_guard sperre(g.sperre);
  if (!g.liste || g.ordner != ordner) {
    std::vector<std::string> namen = q.sprites();
    std::sort(namen.begin(), namen.end());
    namen.erase(std::unique(namen.begin(), namen.end()), namen.end());
    auto liste = std::make_shared<std::vector<Vorlage>>();
    for (const auto& n : namen)
      if (auto v = vorlage_laden(n, ordner)) liste->push_back(std::move(*v));
    g.liste = std::move(liste);
    g.ordner = ordner;
  }
  return g.liste;
}

double symbol_skala(const ContentRect& content) { return SYMBOL_SKALA_REF * content.height / referenzlayout::REF_HOEHE; }

std::optional<Kasten> kasten_finden(const capture::Bildrahmen& r, const Einstellungen& k) {
  const cv::Mat& bild = r.bild;
  if (bild.empty() || bild.type() != CV_8UC3) return std::nullopt;
  const ContentRect& c = r.bereich;
  const cv::Rect gespielt = cv::Rect(c.x, c.y, c.width, c.height) & cv::Rect(0, 0, bild.cols, bild.rows);
  if (gespielt.width < k.min_gespielt || gespielt.height < k.min_gespielt) return std::nullopt;

  const double faktor = std::max(1.0, static_cast<double>(gespielt.width) / k.grob_breite);
  cv::Rect region = gespielt;
  if (faktor > k.grob_nur_ab) {
    // A colour search over a full played area costs far more than the tick may spend
    // on a screen without a box: look at a reduced copy first, then only around what it found.
    const int rw = ganz(gespielt.width / faktor), rh = ganz(gespielt.height / faktor);
    cv::Mat klein;
    cv::resize(bild(gespielt), klein, {rw, rh}, 0, 0, cv::INTER_AREA);
    const auto grob = groesste_flaeche(klein, {0, 0, rw, rh}, k.kasten_min_anteil * rw * rh, rw, k);
    if (!grob) return std::nullopt;
    const int rand = ganz(faktor * k.grob_suchrand);
    const int links = gespielt.x + static_cast<int>(grob->x * faktor) - rand;
    const int oben = gespielt.y + static_cast<int>(grob->y * faktor) - rand;
    const int rechts = gespielt.x + static_cast<int>((grob->x + grob->width) * faktor) + rand;
    const int unten = gespielt.y + static_cast<int>((grob->y + grob->height) * faktor) + rand;
    region = cv::Rect(cv::Point(links, oben), cv::Point(rechts, unten)) & gespielt;
  }
  const auto fund =
      groesste_flaeche(bild, region, k.kasten_min_anteil * gespielt.width * gespielt.height, gespielt.width, k);
  if (!fund) return std::nullopt;
  return kasten(*fund);
}

std::vector<Kasten> felder_im_kasten(const cv::Mat& bild, const Kasten& kasten, const Einstellungen& k) {
  const cv::Rect r = rechteck(kasten) & cv::Rect(0, 0, bild.cols, bild.rows);
  if (r.empty()) return {};
  cv::Mat inhalt;
  cv::bitwise_not(fuellmaske(bild(r), k.inhalt_toleranz), inhalt);
  // Label and picture of one offer grow into one block; thin text alone stays thin.
  const int kern = std::max(k.inhalt_kern_min, ganz(r.width / k.inhalt_kern_teiler) | 1);
  cv::morphologyEx(inhalt, inhalt, cv::MORPH_CLOSE, cv::Mat::ones(kern, kern, CV_8U));
  cv::Mat marken, werte, mitten;
  const int n = cv::connectedComponentsWithStats(inhalt, marken, werte, mitten, 8, CV_32S);
  std::vector<Kasten> felder;
  for (int i = 1; i < n; ++i) {
    const cv::Rect b(werte.at<int>(i, cv::CC_STAT_LEFT), werte.at<int>(i, cv::CC_STAT_TOP),
                     werte.at<int>(i, cv::CC_STAT_WIDTH), werte.at<int>(i, cv::CC_STAT_HEIGHT));
    const double breite = static_cast<double>(b.width) / r.width;
    const double seiten = static_cast<double>(b.width) / std::max(1, b.height);
    if (breite < k.feld_breite.first || breite > k.feld_breite.second) continue;
    if (seiten < k.feld_seiten.first || seiten > k.feld_seiten.second) continue;
    const cv::Mat eigene = (marken(b) == i) / 255;
    const auto bild_rechteck = bild_im_block(eigene, k);
    if (!bild_rechteck) continue;
    felder.push_back({r.x + b.x + bild_rechteck->x, r.y + b.y + bild_rechteck->y, bild_rechteck->width,
                      bild_rechteck->height});
  }
  std::stable_sort(felder.begin(), felder.end(), [](const Kasten& a, const Kasten& b) { return a[1] < b[1]; });
  return felder;
}

Begegnungsbefund lesen(const cv::Mat& bild) { return lesen(capture::bildrahmen(bild)); }

Begegnungsbefund lesen(const capture::Bildrahmen& r, const Einstellungen& k) {
  const cv::Mat& bild = r.bild;
  Begegnungsbefund b;
  b.breite = bild.cols;
  b.hoehe = bild.rows;
  b.kasten = kasten_finden(r, k);
  if (!b.kasten) return b;
  const auto liste = vorlagen();
  std::vector<std::string> sichere;
  for (const Kasten& feld : felder_im_kasten(bild, *b.kasten, k)) {
    const Treffer t = beste_vorlage(bild, feld, *liste, k);
    Angebotsfeld a;
    a.kandidat = t.sprite;
    a.guete = t.guete;
    a.sicher = t.sprite && t.guete >= k.sicher;
    if (a.sicher) {
      a.sprite = t.sprite;
      sichere.push_back(*t.sprite);
    }
    a.feld = feld;
    b.angebote.push_back(std::move(a));
  }
  b.begegnung = !sichere.empty();
  if (const Datenquelle q = quelle(); q.wer_zu && !sichere.empty()) b.wer = q.wer_zu(sichere);
  return b;
}

namespace {

Json zeilen_fuer(const Begegnungsbefund& b, const std::string& sprache) {
  std::vector<std::string> sichere;
  for (const auto& a : b.angebote)
    if (a.sprite) sichere.push_back(*a.sprite);
  const Datenquelle q = quelle();
  if (sichere.empty() || !q.bewerten) return Json::array();
  return q.bewerten(sichere, sprache);
}

}  // namespace

Json bewerten(const cv::Mat& bild, const std::string& sprache) { return zeilen_fuer(lesen(bild), sprache); }

// ---- Developer self-check and command line ----

namespace {

constexpr const char* REFERENZ_BEGEGNUNG = "begegnung.jpg";
constexpr const char* REFERENZ_ZWEITE = "kandidat_1785669523499.jpg";
constexpr std::array<const char*, 6> REFERENZ_OHNE = {
    "kandidat_1785669498479.jpg", "kandidat_1785669670734.jpg", "kandidat_1785669742406.jpg",
    "kampf_duos_2026-07-31.png",  "shop6_stufe3.png",           "laden_nur_traenke.png"};

double ms_seit(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// What was not read shows as "-", as in the other readers' lines.
std::string oder_strich(const std::optional<std::string>& s) { return s ? *s : "-"; }

// The steps that need a picture that could not be read could not run.
void ueberspringen(pruefrahmen::Pruefung& tafel, const std::vector<std::string>& schritte, const fs::path& pfad,
                   const std::string& grund) {
  tafel.ueberspringe_alle(schritte, pfad.string() + " " + grund, pfad.filename().string() + " " + grund);
}

}  // namespace

int selbstpruefung() {
  const fs::path pfad = capture::referenz_ordner() / REFERENZ_BEGEGNUNG;
  const auto bild = capture::referenzbild_lesen(pfad);
  // A picture that can't be read ends the check as a missing one does: nothing was read.
  // In a run of several self-checks the checks on it skip instead.
  if (!bild && !pruefrahmen::im_sammellauf()) {
    std::cout << "  Referenzbild " << bild.error() << ": " << pfad.string() << std::endl;
    return 1;
  }
  const auto liste = vorlagen();
  pruefrahmen::Pruefung tafel;
  const auto pruefen = [&](bool ok, const std::string& name, const std::string& wert) { tafel.pruefe(ok, name, wert); };

  std::optional<Begegnungsbefund> b;
  double ms = 0;
  if (bild) {
    const auto t0 = std::chrono::steady_clock::now();
    b = lesen(*bild);
    ms = ms_seit(t0);
    pruefen(b->kasten.has_value(), "Kasten gefunden", kasten_text(b->kasten));
    pruefen(b->angebote.size() == 2, "zwei Angebote", std::to_string(b->angebote.size()));
    const auto angebot = [&](std::size_t i) { return i < b->angebote.size() ? b->angebote[i] : Angebotsfeld{}; };
    pruefen(angebot(0).sprite == "spr_sacredGift" && angebot(0).sicher, "oben spr_sacredGift", oder_strich(angebot(0).kandidat));
    pruefen(angebot(1).sprite == "spr_holyFavor" && angebot(1).sicher, "unten spr_holyFavor", oder_strich(angebot(1).kandidat));
    const double kleinste = std::min(angebot(0).guete, angebot(1).guete);
    pruefen(pywerte::runden(kleinste, 2) > 0.75, "kleinere Guete ueber 0.75", pywerte::repr(pywerte::runden(kleinste, 2)));
    pruefen(b->wer == "sage", "Nichtspieler sage", oder_strich(b->wer));
  } else {
    ueberspringen(tafel,
                  {"Kasten gefunden", "zwei Angebote", "oben spr_sacredGift", "unten spr_holyFavor",
                   "kleinere Guete ueber 0.75", "Nichtspieler sage"},
                  pfad, bild.error());
  }

  const fs::path zweites_pfad = capture::referenz_ordner() / REFERENZ_ZWEITE;
  if (const auto zweites = capture::referenzbild_lesen(zweites_pfad)) {
    const Begegnungsbefund z = lesen(*zweites);
    std::vector<std::string> gelesen;
    for (const auto& a : z.angebote) gelesen.push_back(oder_strich(a.sprite));
    const std::vector<std::string> soll{"spr_instantKnowledge", "spr_learnByDoing"};
    pruefen(gelesen == soll, "zweites Bild Angebote", fmt::format("{}", fmt::join(gelesen, ", ")));
    pruefen(z.wer == "elder", "zweites Bild Nichtspieler elder", oder_strich(z.wer));
  } else {
    ueberspringen(tafel, {"zweites Bild Angebote", "zweites Bild Nichtspieler elder"}, zweites_pfad, zweites.error());
  }

  double langsamste = 0;
  for (const char* name : REFERENZ_OHNE) {
    const std::string schritt = fmt::format("kein sicheres Angebot auf {}", name);
    const fs::path ohne_pfad = capture::referenz_ordner() / name;
    const auto ohne = capture::referenzbild_lesen(ohne_pfad);
    if (!ohne) {
      ueberspringen(tafel, {schritt}, ohne_pfad, ohne.error());
      continue;
    }
    const auto t = std::chrono::steady_clock::now();
    const Begegnungsbefund o = lesen(*ohne);
    langsamste = std::max(langsamste, ms_seit(t));
    const auto sicher = std::count_if(o.angebote.begin(), o.angebote.end(), [](const Angebotsfeld& a) { return a.sicher; });
    pruefen(sicher == 0, schritt, std::to_string(sicher));
  }

  const double klein = symbol_skala(capture::content_rect_for(1600, 669));
  const double gross = symbol_skala(capture::content_rect_for(referenzlayout::REF_SIZE.first, referenzlayout::REF_SIZE.second));
  pruefen(pywerte::runden(klein, 2) == 0.44, "symbol_skala 1600x669", pywerte::repr(pywerte::runden(klein, 2)));
  pruefen(pywerte::runden(gross, 3) == 0.947, "symbol_skala 3440x1440", pywerte::repr(pywerte::runden(gross, 3)));
  if (b) {
    // The times are shown, not judged: a check must not depend on how busy the machine is.
    // The goals (under 400 ms with a box, at most 60 ms without) are the benchmark's.
    std::cout << fmt::format("  Zeit  lesen mit Begegnung: {:.1f} ms, langsamstes ohne Begegnung: {:.1f} ms", ms,
                             langsamste)
              << std::endl;
    std::cout << "  Kasten " << kasten_text(b->kasten) << ", " << liste->size() << " Vorlagen, "
              << fmt::format("{:.1f} ms", ms) << std::endl;
    for (const auto& a : b->angebote)
      std::cout << fmt::format("    {:.3f}  {}  {}", a.guete, oder_strich(a.kandidat), kasten_text(a.feld)) << std::endl;
  }
  return tafel.abschluss();
}

int kommandozeile(const std::vector<std::string>& argumente) {
  std::optional<std::string> pfad;
  for (const auto& a : argumente)
    if (!a.starts_with("-") && !pfad) pfad = a;
  if (!pfad) return selbstpruefung();

  const auto bild = capture::referenzbild_lesen(*pfad);
  if (!bild) {
    std::cerr << "Bild nicht lesbar: " << *pfad << std::endl;
    return 1;
  }
  const Begegnungsbefund b = lesen(*bild);
  std::cout << "Kasten: " << kasten_text(b.kasten) << "   Nichtspieler: " << oder_strich(b.wer) << std::endl;
  Json zeilen;
  try {
    zeilen = zeilen_fuer(b, "de");
  } catch (const std::exception& e) {
    // The tallies need the run archive; a busy one ends the look-up, not the program.
    std::cerr << e.what() << std::endl;
    return 1;
  }
  for (const auto& z : zeilen) {
    const std::string tipp = z.contains("tipp") && z["tipp"].is_string() ? z["tipp"].get<std::string>() : "";
    std::cout << fmt::format("   {:<32} {:>12}   {}", json_io::feldtext(z, "name"), json_io::feldtext(z, "bilanz"), tipp) << std::endl;
  }
  return 0;
}

}  // namespace qv::begegnung_lesen
