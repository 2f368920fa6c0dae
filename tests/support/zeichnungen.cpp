#include "support/zeichnungen.hpp"

#include <stdexcept>


#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/referenzlayout.hpp"
#include "recognition/shop_preise.hpp"
#include "synth/ladenszenen.hpp"

namespace qv::test {

namespace fs = std::filesystem;

Zeichnung spiel_zeichnung() { return {"Spiel", {}, 2.0}; }
Zeichnung schwere_zeichnung() { return {"schwer", {.dicke = 8}, 3.0}; }
Zeichnung leichte_zeichnung() { return {"leicht", {.dicke = 6}, 1.0}; }
Zeichnung serif_zeichnung() {
  return {"Serif", {.schriftdatei = SERIF_SCHRIFTDATEI}, 2.0};
}

void hinweis_linie(cv::Mat& bild, capture::Punkt muenze, double ch, bool mit_ecke) {
  const double f = ch / referenzlayout::REF_HOEHE;
  const int breite = std::max(1, static_cast<int>(std::lround(3.0 * ch / 1080.0)));
  // The reading box's last columns.
  const int x = helfer::ganz(muenze.first + referenzlayout::anteil(referenzlayout::PREIS_DX1_PX) * ch) - breite;
  const int halb = static_cast<int>(std::lround(30.0 * f));
  const cv::Scalar hell(205, 215, 225);
  cv::rectangle(bild, cv::Rect(x, muenze.second - halb, breite, 2 * halb), hell, cv::FILLED);
  if (!mit_ecke) return;
  const int oben = helfer::ganz(muenze.second - referenzlayout::anteil(referenzlayout::PREIS_DY_PX) * ch);
  cv::rectangle(bild, cv::Rect(x - 2 * breite, oben, 2 * breite, 1), hell, cv::FILLED);
}

ocr_probe::Ziffernsatz preissatz_aus(const synth::Renderer& renderer, const Zeichnung& zeichnung,
                                     const fs::path& ordner) {
  const auto zeichnen = [&](synth::Szene s) {
    s.schrift = zeichnung.schrift;
    s.preis_umriss = zeichnung.preis_umriss;
    return renderer.zeichnen(s).bild;
  };
  std::optional<ocr_probe::Ziffernsatz> geteilt;
  for (const auto& r : synth::referenz_szenen()) {
    if (r.pfad == "game.png") geteilt = ocr_probe::Ziffernsatz::aus_screenshot(zeichnen(r.szene));
    for (const auto& neu : shop_preise::NEUE_ZIFFERN) {
      if (r.pfad != fs::path(neu.bild).lexically_relative("shots")) continue;
      const fs::path ziel = ordner / neu.bild;
      fs::create_directories(ziel.parent_path());
      if (!qv::bildcodec::schreiben(ziel.string(), zeichnen(r.szene))) throw std::runtime_error("nicht schreibbar: " + ziel.string());
    }
  }
  if (!geteilt || geteilt->leer()) throw std::runtime_error("kein Ziffernsatz aus der Zeichnung " + zeichnung.name);
  (void)shop_preise::vorlagen_erneuern(ordner / "preis_ziffern", ordner);
  const auto eigene = ocr_probe::Ziffernsatz::laden(ordner / "preis_ziffern");
  if (!eigene || !*eigene) throw std::runtime_error("keine eigene 6 aus der Zeichnung " + zeichnung.name);
  return geteilt->ueberlagert(**eigene);
}

}  // namespace qv::test
