#include "recognition/paket_lesen.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::paket_lesen {
namespace {

using helfer::ganz;

// A name that becomes one file or folder inside the template folder: no path
// separators, no "." or "..", nothing absolute. Names come from manifests that
// anyone may edit, so they must not reach outside the folder.
bool schlichter_name(const std::string& name) {
  if (!pfade::ist_sicherer_name(name) || name.find('/') != std::string::npos) return false;
  return name != "." && name != "..";
}

cv::Mat als_float(const cv::Mat& grau) {
  cv::Mat f;
  grau.convertTo(f, CV_32F);
  return f;
}

// Fractional values are cut, not rounded, as stored templates have always been.
cv::Mat als_8bit(const cv::Mat& roh) {
  if (roh.depth() == CV_8U) return roh;
  cv::Mat f = als_float(roh), aus(f.size(), CV_8UC1);
  for (int y = 0; y < f.rows; ++y)
    for (int x = 0; x < f.cols; ++x) aus.at<uchar>(y, x) = cv::saturate_cast<uchar>(std::floor(f.at<float>(y, x)));
  return aus;
}

}  // namespace

std::string typ_von(const std::string& paket) {
  for (const auto& [p, typ] : PAKET_TYP)
    if (paket == p) return typ;
  return "";
}

Befund leer(const std::string& grund) {
  Befund b;
  b.grund = grund;
  return b;
}

fs::path vorlagen_ordner() {
  const fs::path ziel = pfade::daten_dir() / VORLAGEN_NAME;
  std::error_code ec;
  if (fs::exists(ziel, ec)) return ziel;
  const fs::path quelle = pfade::res_daten_dir() / VORLAGEN_NAME;
  if (!fs::is_directory(quelle, ec)) return ziel;
  // Copied aside and moved in whole, so a failed copy never leaves a half folder
  // that would keep the next call from copying again.
  const fs::path zwischen = ziel.parent_path() / (std::string(VORLAGEN_NAME) + ".kopie");
  fs::remove_all(zwischen, ec);
  fs::copy(quelle, zwischen, fs::copy_options::recursive, ec);
  if (!ec) fs::rename(zwischen, ziel, ec);
  if (ec) fs::remove_all(zwischen, ec);
  return ziel;
}

cv::Mat label_streifen(const cv::Mat& bild, int fx, int fy, const std::optional<Punkt>& muenze, int ch, int breite,
                       int hoehe) {
  if (bild.empty() || ch < capture::Shopsuche{}.min_hoehe) return {};
  // Where the label stands: from the coin when there is one, else from the field's centre
  // (the reference layout gives both offsets).
  using referenzlayout::DX_LABEL_PX, referenzlayout::DY_LABEL_PX, referenzlayout::DY_MUENZE_PX;
  const double f = referenzlayout::massstab(ch);
  double cy = muenze ? muenze->second + DY_LABEL_PX * f : fy + (DY_LABEL_PX - DY_MUENZE_PX) * f;
  const double cx = fx - DX_LABEL_PX * f;
  cy += DY_FEIN * f;
  const int x0 = ganz(cx - breite * f / 2.0), x1 = ganz(cx + breite * f / 2.0);
  const int y0 = ganz(cy - hoehe * f / 2.0), y1 = ganz(cy + hoehe * f / 2.0);
  if (x0 < 0 || y0 < 0 || x1 > bild.cols || y1 > bild.rows || x1 <= x0 || y1 <= y0) return {};
  cv::Mat streifen = bild(cv::Range(y0, y1), cv::Range(x0, x1));
  if (streifen.cols == breite && streifen.rows == hoehe) return streifen.clone();
  cv::Mat aus;
  cv::resize(streifen, aus, {breite, hoehe}, 0, 0, f > 1.0 ? cv::INTER_AREA : cv::INTER_CUBIC);
  return aus;
}

cv::Mat hochpass(const cv::Mat& grau_float) {
  cv::Mat weich;
  cv::GaussianBlur(grau_float, weich, cv::Size(0, 0), HOCHPASS_SIGMA);
  return grau_float - weich;
}

std::string datei_fuer(const std::string& paket) {
  std::string name = paket;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name + ".png";
}

// ---------------------------------------------------------------- template sets

Vorlagensatz::Vorlagensatz(std::string sprache, std::vector<std::pair<std::string, cv::Mat>> roh,
                           std::map<std::string, Json> herkunft)
    : sprache_(std::move(sprache)) {
  if (!schlichter_name(sprache_)) throw std::invalid_argument("Sprachcode ist kein schlichter Name: " + sprache_);
  for (auto& [paket, bild] : roh) {
    if (!schlichter_name(datei_fuer(paket))) throw std::invalid_argument("Paketname ist kein schlichter Name: " + paket);
    if (bild.rows != VORLAGE_H || bild.cols != VORLAGE_B || bild.channels() != 1)
      throw std::invalid_argument("Vorlage " + paket + " hat nicht 96 x 26 Grauwerte");
    Vorlage v;
    v.paket = paket;
    v.roh = bild;
    auto it = herkunft.find(paket);
    v.herkunft = it != herkunft.end() && it->second.is_object() ? it->second : Json::object();
    v.vorlage = hochpass(als_float(bild));
    vorlagen_.push_back(std::move(v));
  }
}

std::vector<std::string> Vorlagensatz::pakete() const {
  std::vector<std::string> p;
  for (const auto& v : vorlagen_) p.push_back(v.paket);
  std::sort(p.begin(), p.end());
  return p;
}

void Vorlagensatz::speichern(const fs::path& ordner) const {
  // A set without words would replace a stored language by a manifest that loads nothing.
  if (vorlagen_.empty()) throw std::invalid_argument("Vorlagensatz " + sprache_ + " ohne Woerter wird nicht gespeichert");
  const fs::path dir = ordner / sprache_;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error("Ordner nicht anlegbar: " + dir.string() + ": " + ec.message());
  Json pakete = Json::object();
  for (const auto& v : vorlagen_) {
    const std::string datei = datei_fuer(v.paket);
    std::vector<uchar> png;
    if (!bildcodec::kodieren(".png", als_8bit(v.roh), png)) throw std::runtime_error("PNG nicht kodierbar: " + datei);
    if (auto r = speicher::schreiben(dir / datei, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        !r)
      throw std::runtime_error(r.error());
    Json eintrag = Json::object();
    eintrag["datei"] = datei;
    eintrag["typ"] = typ_von(v.paket);
    for (const auto& [schluessel, wert] : v.herkunft.items())
      if (schluessel != "datei") eintrag[schluessel] = wert;
    pakete[v.paket] = std::move(eintrag);
  }
  Json manifest = Json::object();
  manifest["sprache"] = sprache_;
  manifest["vorlage"] = Json::array({VORLAGE_B, VORLAGE_H});
  manifest["pakete"] = std::move(pakete);
  if (auto r = speicher::json_schreiben(dir / MANIFEST, manifest, 2); !r) throw std::runtime_error(r.error());
}

std::optional<Vorlagensatz> Vorlagensatz::laden(const std::string& sprache, const fs::path& ordner,
                                                std::vector<std::string>* schaeden) {
  if (!schlichter_name(sprache)) return std::nullopt;
  const fs::path dir = ordner / sprache;
  const auto schaden = [&](const fs::path& datei, std::string_view grund) {
    if (schaeden) schaeden->push_back(datei.string() + " " + std::string(grund));
  };
  std::error_code ec;
  const auto manifest = json_io::lesen(dir / MANIFEST);
  if (!manifest || !manifest->is_object() || !manifest->contains("pakete") || !(*manifest)["pakete"].is_object()) {
    // A folder without a manifest holds no set; one with a manifest that can't be read, a damaged one.
    if (fs::exists(dir / MANIFEST, ec)) schaden(dir / MANIFEST, "nicht lesbar");
    return std::nullopt;
  }
  std::vector<std::pair<std::string, cv::Mat>> roh;
  std::map<std::string, Json> herkunft;
  for (const auto& [paket, eintrag] : (*manifest)["pakete"].items()) {
    if (!eintrag.is_object() || !eintrag.contains("datei") || !eintrag["datei"].is_string()) continue;
    const std::string datei = eintrag["datei"].get<std::string>();
    // Only files of the language's own folder; a name that would leave it is skipped like an unreadable picture.
    if (!schlichter_name(datei) || !schlichter_name(datei_fuer(paket))) continue;
    if (!fs::is_regular_file(dir / datei, ec)) {
      schaden(dir / datei, "fehlt");
      continue;
    }
    // Whole or not at all: a cut picture, completed in grey, would be another word.
    auto gelesen = bildcodec::lesen_ganz((dir / datei).string(), cv::IMREAD_GRAYSCALE);
    if (!gelesen) {
      schaden(dir / datei, "nicht lesbar (" + gelesen.error() + ")");
      continue;
    }
    cv::Mat bild = std::move(*gelesen);
    if (bild.rows != VORLAGE_H || bild.cols != VORLAGE_B) {
      schaden(dir / datei, fmt::format("ist {}x{} statt {}x{}", bild.cols, bild.rows, VORLAGE_B, VORLAGE_H));
      continue;
    }
    Json rest = Json::object();
    for (const auto& [schluessel, wert] : eintrag.items())
      if (schluessel != "datei") rest[schluessel] = wert;
    herkunft[paket] = std::move(rest);
    roh.emplace_back(paket, std::move(bild));
  }
  if (roh.empty()) return std::nullopt;
  return Vorlagensatz(sprache, std::move(roh), std::move(herkunft));
}

// ---------------------------------------------------------------- reader

// The templates per label size in pixels, newest last. Copies of a reader share them:
// the sets never change after construction.
struct PaketLeser::Massstaebe {
  struct Eintrag {
    cv::Size klein;
    double groesse;
    std::shared_ptr<const std::vector<cv::Mat>> vorlagen;
  };
  static constexpr std::size_t HOECHSTENS = 12;  // a window seldom changes its size; three word sizes each
  std::mutex sperre;
  std::vector<Eintrag> je_groesse;
};

PaketLeser::PaketLeser() : PaketLeser(vorlagen_ordner()) {}

PaketLeser::PaketLeser(fs::path ordner, const std::optional<std::vector<std::string>>& sprachen, Einstellungen k)
    : ordner_(std::move(ordner)), k_(std::move(k)), massstaebe_(std::make_shared<Massstaebe>()) {
  std::vector<std::string> codes;
  if (sprachen) {
    codes = *sprachen;
  } else {
    std::error_code ec;
    for (fs::directory_iterator it(ordner_, ec), ende; !ec && it != ende; it.increment(ec)) {
      std::error_code ec2;
      if (it->is_directory(ec2)) codes.push_back(it->path().filename().string());
    }
    std::sort(codes.begin(), codes.end());
  }
  for (const auto& code : codes)
    if (auto satz = Vorlagensatz::laden(code, ordner_, &schaeden_)) saetze_.push_back(std::move(*satz));
}

PaketLeser::PaketLeser(fs::path ordner, std::vector<Vorlagensatz> saetze, Einstellungen k)
    : ordner_(std::move(ordner)), saetze_(std::move(saetze)), k_(std::move(k)), massstaebe_(std::make_shared<Massstaebe>()) {}

std::vector<double> wortgroessen(double massstab) {
  const double hoehe = VERSALHOEHE * massstab;
  std::vector<double> aus;
  for (const double ganz_px : {std::floor(hoehe), std::ceil(hoehe)})
    if (ganz_px >= 1.0 && ganz_px != hoehe) aus.push_back(ganz_px / hoehe);
  return aus;
}

std::shared_ptr<const std::vector<cv::Mat>> PaketLeser::vorlagen_bei(double massstab, double groesse) const {
  // The label's own pixels; from the reference size on the strip is reduced, not enlarged, and loses nothing.
  const cv::Size ref(VORLAGE_B, VORLAGE_H);
  const cv::Size klein = massstab >= 1.0 ? ref : cv::Size(std::max(1, ganz(VORLAGE_B * massstab)), std::max(1, ganz(VORLAGE_H * massstab)));
  std::lock_guard lock(massstaebe_->sperre);
  auto& liste = massstaebe_->je_groesse;
  for (auto it = liste.begin(); it != liste.end(); ++it) {
    if (it->klein != klein || it->groesse != groesse) continue;
    auto satz = it->vorlagen;
    std::rotate(it, it + 1, liste.end());
    return satz;
  }
  auto satz = std::make_shared<std::vector<cv::Mat>>();
  const cv::Mat zoom = cv::getRotationMatrix2D({(VORLAGE_B - 1) / 2.0f, (VORLAGE_H - 1) / 2.0f}, 0.0, groesse);
  for (const auto& s : saetze_)
    for (const auto& v : s.vorlagen()) {
      if (klein == ref && groesse == 1.0) {
        satz->push_back(v.vorlage);
        continue;
      }
      cv::Mat wort = als_float(v.roh);
      if (groesse != 1.0) cv::warpAffine(wort.clone(), wort, zoom, ref, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      if (klein != ref) {
        cv::Mat wenig;
        cv::resize(wort, wenig, klein, 0, 0, cv::INTER_AREA);
        cv::resize(wenig, wort, ref, 0, 0, cv::INTER_CUBIC);
      }
      satz->push_back(hochpass(wort));
    }
  if (liste.size() >= Massstaebe::HOECHSTENS) liste.erase(liste.begin());
  liste.push_back({klein, groesse, satz});
  return satz;
}

std::vector<std::string> PaketLeser::sprachen() const {
  std::vector<std::string> s;
  for (const auto& satz : saetze_) s.push_back(satz.sprache());
  return s;
}

std::size_t PaketLeser::size() const {
  std::size_t n = 0;
  for (const auto& satz : saetze_) n += satz.size();
  return n;
}

// The high-passed search window of a strip and the template rows compared in it.
struct PaketLeser::Suchfenster {
  cv::Mat bild;
  int zeilen = VORLAGE_H;
  int x0 = 0;  // the window's left column in the strip
};

std::optional<PaketLeser::Suchfenster> PaketLeser::suchfenster(const cv::Mat& streifen, double oben_anteil) const {
  if (streifen.empty()) return std::nullopt;
  cv::Mat grau;
  if (streifen.channels() == 1) {
    grau = streifen;
  } else {
    cv::cvtColor(streifen, grau, streifen.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  }
  const cv::Mat hp = hochpass(als_float(grau));

  int y0 = std::max(0, VORLAGE_OBEN - k_.fenster_y), y1 = std::min(hp.rows, VORLAGE_OBEN + VORLAGE_H + k_.fenster_y);
  const int x0 = std::max(0, VORLAGE_LINKS - k_.fenster_x);
  const int x1 = std::min(hp.cols, VORLAGE_LINKS + VORLAGE_B + k_.fenster_x);
  int zeilen = VORLAGE_H;
  if (oben_anteil < 1.0) {
    zeilen = std::max(k_.min_zeilen, ganz(VORLAGE_H * oben_anteil));
    // The window loses as many rows at the bottom as the template, so the vertical range stays.
    y1 -= VORLAGE_H - zeilen;
  }
  if (y1 - y0 < zeilen || x1 - x0 < VORLAGE_B) return std::nullopt;
  return Suchfenster{hp(cv::Range(y0, y1), cv::Range(x0, x1)), zeilen, x0};
}

std::vector<Treffer> PaketLeser::je_vorlage(const Suchfenster& f, double massstab, double groesse) const {
  std::vector<Treffer> liste;
  const auto vorlagen = vorlagen_bei(massstab, groesse);
  auto vorlage = vorlagen->begin();
  cv::Mat ergebnis;
  for (const auto& satz : saetze_) {
    for (const auto& v : satz.vorlagen()) {
      cv::matchTemplate(f.bild, (vorlage++)->rowRange(0, f.zeilen), ergebnis, cv::TM_CCOEFF_NORMED);
      double bester = 0.0;
      cv::Point ort;
      cv::minMaxLoc(ergebnis, nullptr, &bester, nullptr, &ort);
      // A flat window or template gives no number; it matches nothing.
      if (!std::isfinite(bester)) bester = 0.0;
      liste.push_back({bester, v.paket, satz.sprache(), ort.x + f.x0, v.herkunft.contains("proben")});
    }
  }
  return liste;
}

namespace {

std::vector<Treffer> best_zuerst(std::vector<Treffer> liste) {
  std::stable_sort(liste.begin(), liste.end(), [](const Treffer& a, const Treffer& b) { return a.wert > b.wert; });
  return liste;
}

}  // namespace

std::vector<Treffer> PaketLeser::rangliste(const cv::Mat& streifen, double oben_anteil, double massstab,
                                           double groesse) const {
  const auto f = suchfenster(streifen, oben_anteil);
  return f ? best_zuerst(je_vorlage(*f, massstab, groesse)) : std::vector<Treffer>{};
}

Befund PaketLeser::lies_streifen(const cv::Mat& streifen, bool eingefroren, double massstab) const {
  if (saetze_.empty()) return leer("keine Vorlagen");
  const auto f = suchfenster(streifen, eingefroren ? k_.eis_oben_anteil : 1.0);
  if (!f) return leer();
  const bool doppel = ist_doppelkasten(streifen, k_);
  auto liste = je_vorlage(*f, massstab, 1.0);
  const Befund b = entscheiden(best_zuerst(liste), eingefroren, doppel, k_);
  const auto groessen = wortgroessen(massstab);
  if (b.paket || groessen.empty()) return b;
  // Every template at the best of its sizes.
  for (const double g : groessen) {
    const auto andere = je_vorlage(*f, massstab, g);
    for (std::size_t i = 0; i < liste.size(); ++i)
      if (andere[i].wert > liste[i].wert) liste[i] = andere[i];
  }
  Befund zweiter = entscheiden(best_zuerst(std::move(liste)), eingefroren, doppel, k_);
  return zweiter.paket ? zweiter : b;
}

bool ist_doppelkasten(const cv::Mat& streifen, const Einstellungen& k) {
  if (streifen.cols != STREIFEN_B || streifen.rows != STREIFEN_H) return false;
  cv::Mat grau;
  if (streifen.channels() == 1) {
    grau = streifen;
  } else {
    cv::cvtColor(streifen, grau, streifen.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  }
  const cv::Range zeilen(DOPPEL_ZEILEN[0], DOPPEL_ZEILEN[1]);
  const auto mittel = [&](int x0, int x1) { return cv::mean(grau(zeilen, cv::Range(x0, x1)))[0]; };
  const auto spiegel = [](int x) { return STREIFEN_B - x; };
  const double innen = mittel(DOPPEL_INNEN[0], DOPPEL_INNEN[1]);
  // Each side on its own: a neighbour's box or a bright item may lighten one side.
  for (bool rechts : {false, true}) {
    const double aussen = rechts ? mittel(spiegel(DOPPEL_AUSSEN[1]), spiegel(DOPPEL_AUSSEN[0]))
                                 : mittel(DOPPEL_AUSSEN[0], DOPPEL_AUSSEN[1]);
    const double grund = rechts ? mittel(spiegel(DOPPEL_HINTERGRUND[1]), spiegel(DOPPEL_HINTERGRUND[0]))
                                : mittel(DOPPEL_HINTERGRUND[0], DOPPEL_HINTERGRUND[1]);
    if (innen - grund <= 0 || aussen - grund < k.doppel_anteil * (innen - grund)) return false;
  }
  return true;
}

namespace {

// The best other pack at the best entry's place (less than abstand columns away), if any.
const Treffer* rivale_des_besten(const std::vector<Treffer>& liste, int abstand) {
  for (std::size_t j = 1; j < liste.size(); ++j)
    if (liste[j].paket != liste[0].paket && std::abs(liste[j].x - liste[0].x) < abstand)
      return &liste[j];
  return nullptr;
}

}  // namespace

Befund entscheiden(const std::vector<Treffer>& liste, bool eingefroren, bool doppelkasten, const Einstellungen& k) {
  if (liste.empty()) return leer();
  const double guete_min = eingefroren ? k.guete_min_eis : k.guete_min;
  const double abstand_min = eingefroren ? k.abstand_min_eis : k.abstand_min;

  // Templates learned from the screen beside templates from elsewhere that a label on
  // the screen may need: a learned word's pack needs the higher score.
  const auto fremd_und_zu_sehen = [&](const Treffer& t) {
    return !t.gelernt && std::ranges::find(k.nie_im_mitschnitt, t.paket) == k.nie_im_mitschnitt.end();
  };
  const bool gemischt = std::ranges::any_of(liste, &Treffer::gelernt) && std::ranges::any_of(liste, fremd_und_zu_sehen);
  const auto mindestens = [&](const Treffer& t) {
    if (!gemischt || !t.gelernt) return guete_min;
    return eingefroren ? k.guete_min_fremd_eis : k.guete_min_fremd;
  };

  const Treffer& best = liste.front();
  Befund b;
  b.guete = best.wert;
  b.abstand = best.wert;
  if (const Treffer* r = rivale_des_besten(liste, k.zweiter_abstand_px)) {
    b.abstand = best.wert - r->wert;
    b.zweitbester = r->paket;
  }
  if (best.wert < mindestens(best)) {
    b.grund = fmt::format("Guete {:.2f} < {}", best.wert, pywerte::repr(mindestens(best)));
    return b;
  }
  // Under ice only the words' upper parts are compared, at a lower threshold: too
  // little to tell two words apart, so a frozen field never gives two packs.
  if (!eingefroren) {
    for (std::size_t i = 1; i < liste.size(); ++i) {
      const Treffer& t = liste[i];
      if (t.paket == best.paket || t.wert < mindestens(t) || std::abs(t.x - best.x) < k.zweiter_abstand_px) continue;
      const bool links = best.x <= t.x;
      b.paket = (links ? best.paket : t.paket) + " and " + (links ? t.paket : best.paket);
      b.sprache = best.sprache;
      return b;
    }
  }
  // A box of two labels whose second word was not read (or lies under ice): one
  // pack of the two would be a wrong answer.
  if (doppelkasten) {
    b.grund = "zweites Etikett nicht lesbar";
    return b;
  }
  if (b.abstand < abstand_min) {
    b.grund = fmt::format("Abstand {:.2f} < {}", b.abstand, pywerte::repr(abstand_min));
    return b;
  }
  b.paket = best.paket;
  b.sprache = best.sprache;
  return b;
}

Befund PaketLeser::lies_feld(const cv::Mat& bild, int fx, int fy, const std::optional<Punkt>& muenze, int ch,
                             bool eingefroren) const {
  if (saetze_.empty()) return leer("keine Vorlagen");
  return lies_streifen(label_streifen(bild, fx, fy, muenze, ch), eingefroren, referenzlayout::massstab(ch));
}

std::vector<Befund> PaketLeser::lies_alle(const cv::Mat& bild, const capture::FundAnsicht& fund, int ch) const {
  std::vector<Befund> aus;
  aus.reserve(fund.size());
  for (std::size_t i = 0; i < fund.size(); ++i)
    aus.push_back(lies_feld(bild, fund.zentren[i].first, fund.zentren[i].second, fund.muenze(i), ch, fund.eingefroren(i)));
  return aus;
}

std::vector<Befund> lies_shop(const capture::Bildrahmen& r, const PaketLeser* leser) {
  const auto fund = capture::detect_shop_fund(r);
  if (!fund) return {};
  if (leser) return leser->lies_alle(r.bild, *fund, r.bereich.height);
  return PaketLeser().lies_alle(r.bild, *fund, r.bereich.height);
}

}  // namespace qv::paket_lesen
