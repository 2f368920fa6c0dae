/*
 * Builds the drawings of the number lettering that tests read prices from, and the price digit set
 * that goes with one of them. A drawing is a name, a lettering and a rim width; the fixed ones,
 * the installed faces and the drawn lots all yield this one type. The price set is made by
 * rendering the reference scenes in a drawing, cutting glyphs from the pictures and laying the own
 * templates over the shared ones. Two further helpers draw bare digits and a tooltip's frame line
 * straight into a picture.
 */
#include "support/zeichnungen.hpp"

#include <array>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/referenzlayout.hpp"
#include "recognition/shop_preise.hpp"
#include "synth/ladenszenen.hpp"

namespace qv::test {

namespace fs = std::filesystem;

// The empty braces keep the lettering's defaults, so this is the baseline the next ones vary in
// stroke and rim.
Zeichnung spiel_zeichnung() { return {"Spiel", {}, 2.0}; }
Zeichnung schwere_zeichnung() { return {"schwer", {.dicke = 8}, 3.0}; }
Zeichnung leichte_zeichnung() { return {"leicht", {.dicke = 6}, 1.0}; }
// Only the face differs from the baseline: the rim stays at 2.0 and, unlike the faces below,
// eigene_breite is left at its default.
Zeichnung serif_zeichnung() {
  return {"Serif", {.schriftdatei = SERIF_SCHRIFTDATEI}, 2.0};
}

// The 16 extra rows and columns are the margin on both sides: a mask of 30 x 20 gives a picture of
// 46 x 36. All three channels are equal, so the grey conversion keeps 40 and 255 as they are.
cv::Mat ziffern_grau(std::string_view text, int hoehe, const synth::Schriftbild& schrift) {
  const auto zug = synth::ziffern_zug(text, hoehe, schrift);
  cv::Mat bild(zug.maske.rows + 16, zug.maske.cols + 16, CV_8UC3, cv::Scalar(40, 40, 40));
  synth::zug_auftragen(bild, zug, {8, 8 + zug.oben}, cv::Scalar(255, 255, 255));
  cv::Mat grau;
  cv::cvtColor(bild, grau, cv::COLOR_BGR2GRAY);
  return grau;
}

namespace {

// A face Debian ships, at its own width, named after its file.
Zeichnung zeichnung_aus(const fs::path& pfad) {
  return {pfad.stem().string(), {.schriftdatei = pfad.string(), .eigene_breite = true}, 2.0};
}

}  // namespace

std::vector<Zeichnung> debian_zeichnungen() {
  // The size is part of the type: a further entry without raising it does not compile, while a
  // removed one leaves a null pointer at the end for the path to be built from.
  static constexpr std::array<const char*, 20> DATEIEN = {
      "dejavu/DejaVuSans.ttf",           "dejavu/DejaVuSans-Bold.ttf",        "dejavu/DejaVuSerif.ttf",
      "dejavu/DejaVuSerif-Bold.ttf",     "dejavu/DejaVuSansMono.ttf",         "dejavu/DejaVuSansMono-Bold.ttf",
      "liberation2/LiberationSans-Regular.ttf",  "liberation2/LiberationSans-Bold.ttf",
      "liberation2/LiberationSerif-Regular.ttf", "liberation2/LiberationSerif-Bold.ttf",
      "liberation2/LiberationMono-Regular.ttf",  "liberation2/LiberationMono-Bold.ttf",
      "freefont/FreeSans.ttf",           "freefont/FreeSansBold.ttf",         "freefont/FreeSerif.ttf",
      "freefont/FreeSerifBold.ttf",      "freefont/FreeMono.ttf",             "freefont/FreeMonoBold.ttf",
      "liberation/LiberationSansNarrow-Regular.ttf", "liberation/LiberationSansNarrow-Bold.ttf"};
  std::vector<Zeichnung> aus;
  for (const char* datei : DATEIEN) aus.push_back(zeichnung_aus(fs::path("/usr/share/fonts/truetype") / datei));
  return aus;
}

std::vector<Zeichnung> los_zeichnungen(bool abgestimmt) {
  // Drawn from lists of the upright faces of each kind whose figures are lining (all
  // as high as the 0: old-style figures are no price digits) and whose own 6 the
  // reader accepts, with Python's random.Random(104): two per kind, two more from
  // what was left, then per kind and of the two more one to each half.
  static constexpr std::array<const char*, 6> ABGESTIMMT = {
      "opentype/urw-base35/C059-Roman.otf",       "truetype/open-sans/OpenSans-CondBold.ttf",
      "opentype/urw-base35/URWGothic-Book.otf",   "truetype/comfortaa/Comfortaa-Bold.ttf",
      "truetype/open-sans/OpenSans-ExtraBold.ttf", "truetype/fonts-oldstandard/OldStandard-Regular.ttf"};
  static constexpr std::array<const char*, 6> ZURUECKGEHALTEN = {
      "truetype/gentium/Gentium-R.ttf",            "opentype/urw-base35/NimbusSansNarrow-Bold.otf",
      "opentype/play/Play-Bold.otf",               "truetype/comfortaa/Comfortaa-Regular.ttf",
      "truetype/lato/Lato-Black.ttf",              "truetype/crosextra/Caladea-Regular.ttf"};
  std::vector<Zeichnung> aus;
  // Both arrays need the same length, since the conditional must yield one type. The entries start
  // below the truetype folder's parent because some are OpenType files.
  for (const char* datei : abgestimmt ? ABGESTIMMT : ZURUECKGEHALTEN) {
    aus.push_back(zeichnung_aus(fs::path("/usr/share/fonts") / datei));
  }
  return aus;
}

Zeichnung debian_zeichnung(const std::string& name) {
  // Builds all three lists on each call and returns a copy of the first match, so a stem found in
  // two lists means the earlier one.
  for (const auto& liste : {debian_zeichnungen(), los_zeichnungen(true), los_zeichnungen(false)})
    for (const Zeichnung& z : liste)
      if (z.name == name) return z;
  throw std::invalid_argument("keine Schrift " + name);
}

void hinweis_linie(cv::Mat& bild, capture::Punkt muenze, double ch, bool mit_ecke) {
  const double f = ch / referenzlayout::REF_HOEHE;
  // 3 pixels at 1080, 4 at 1440, 6 at 2160; the lower bound keeps the line visible at small
  // heights, where rounding would give 0.
  const int breite = std::max(1, static_cast<int>(std::lround(3.0 * ch / 1080.0)));
  // The reading box's last columns.
  const int x = helfer::ganz(muenze.first + referenzlayout::anteil(referenzlayout::PREIS_DX1_PX) * ch) - breite;
  const int halb = static_cast<int>(std::lround(30.0 * f));
  const cv::Scalar hell(205, 215, 225);
  cv::rectangle(bild, cv::Rect(x, muenze.second - halb, breite, 2 * halb), hell, cv::FILLED);
  if (!mit_ecke) return;
  const int oben = helfer::ganz(muenze.second - referenzlayout::anteil(referenzlayout::PREIS_DY_PX) * ch);
  // One row high and ending where the upright begins, so that the two meet without overlapping.
  cv::rectangle(bild, cv::Rect(x - 2 * breite, oben, 2 * breite, 1), hell, cv::FILLED);
}

shop_preise::Preissatz preissatz_aus(const synth::Renderer& renderer, const Zeichnung& zeichnung,
                                     const fs::path& ordner) {
  // The scene comes by value: lettering and rim change in the copy, and the reference scene stays
  // as it was.
  const auto zeichnen = [&](synth::Szene s) {
    s.schrift = zeichnung.schrift;
    s.preis_umriss = zeichnung.preis_umriss;
    return renderer.zeichnen(s).bild;
  };
  std::optional<ocr_probe::Ziffernsatz> geteilt;
  for (const auto& r : synth::referenz_szenen()) {
    if (r.pfad == "game.png") geteilt = ocr_probe::Ziffernsatz::aus_screenshot(zeichnen(r.szene));
    for (const auto& neu : shop_preise::NEUE_ZIFFERN) {
      // The two paths have different roots: "shots/a.png" is compared as "a.png", yet written
      // below with its "shots" folder, under ordner.
      if (r.pfad != fs::path(neu.bild).lexically_relative("shots")) continue;
      const fs::path ziel = ordner / neu.bild;
      fs::create_directories(ziel.parent_path());
      if (!qv::bildcodec::schreiben(ziel.string(), zeichnen(r.szene))) throw std::runtime_error("nicht schreibbar: " + ziel.string());
    }
  }
  // Still unset if no scene was named game.png. The pictures must all be written by now, as the
  // next step gets ordner to cut from.
  if (!geteilt || geteilt->leer()) throw std::runtime_error("kein Ziffernsatz aus der Zeichnung " + zeichnung.name);
  (void)shop_preise::vorlagen_erneuern(ordner / "preis_ziffern", ordner);
  const auto eigene = ocr_probe::Ziffernsatz::laden(ordner / "preis_ziffern");
  // Two levels to check, the load itself and the set inside it; the discarded result above makes
  // this the place where missing templates show.
  if (!eigene || !*eigene) throw std::runtime_error("keine eigene 6 aus der Zeichnung " + zeichnung.name);
  return shop_preise::Preissatz(geteilt->ueberlagert(**eigene));
}

}  // namespace qv::test
