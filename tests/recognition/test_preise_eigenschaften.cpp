// What the price reader promises, over generated cases: in any face the set-up
// installs and in our own drawings, at any window size, for any price, shifted by
// parts of a pixel, blurred, through JPEG at 70 to 95 and damaged as screens damage
// digits (rows broken on any side, a tail or curl closed to a hole of any size, a
// digit faded to any part of its height, the reading box covering only part of a
// digit), a price is read right or not at all: never
// another number. Undamaged prices of the game's own drawing are read. Each
// property runs rapidcheck's 100 cases from one fixed seed, so that every run of the
// suite meets the same cases; RC_PARAMS="seed=S max_success=N" draws others and more.
// A failure prints its seed and the shrunk case.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/ocr_probe.hpp"
#include "recognition/referenzlayout.hpp"
#include "recognition/shop_preise.hpp"
#include "support/probebilder.hpp"
#include "support/preisdurchlauf.hpp"
#include "support/testumgebung.hpp"
#include "support/zeichnungen.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

using capture::Punkt;

// The suite's seed, unless the caller chose one (read when rapidcheck first runs).
const bool SAAT = [] { return ::setenv("RC_PARAMS", "seed=104", 0) == 0; }();

// Every face the set-up installs and our own drawings, by name.
const std::vector<test::Zeichnung>& alle_zeichnungen() {
  static const std::vector<test::Zeichnung> alle = [] {
    std::vector<test::Zeichnung> z = {test::spiel_zeichnung(), test::schwere_zeichnung(), test::leichte_zeichnung(),
                                      test::serif_zeichnung()};
    for (const auto& liste : {test::debian_zeichnungen(), test::los_zeichnungen(true), test::los_zeichnungen(false)})
      z.insert(z.end(), liste.begin(), liste.end());
    return z;
  }();
  return alle;
}

// The price set a user of that face cuts from its screen, built once per face; with
// OHNE_SECHS as if the frozen shop's day counter had not been cut: a set without its
// own 6, which therefore says nothing of its 6 and 9.
bool OHNE_SECHS = false;
const shop_preise::Preissatz& satz_fuer(const test::Zeichnung& z) {
  static std::map<std::pair<std::string, bool>, shop_preise::Preissatz> saetze;
  auto it = saetze.find({z.name, OHNE_SECHS});
  if (it == saetze.end()) {
    const synth::Renderer r(test::quellbaum() / "data" / "sprites");
    auto satz = test::preissatz_aus(r, z, test::neuer_ordner(z.name));
    if (OHNE_SECHS) {
      auto vorlagen = satz.vorlagen();
      auto ar = satz.ar();
      vorlagen.erase('6');
      ar.erase('6');
      satz = shop_preise::Preissatz(ocr_probe::Ziffernsatz(vorlagen, ar));
    }
    it = saetze.emplace(std::pair{z.name, OHNE_SECHS}, std::move(satz)).first;
  }
  return it->second;
}

// The ground around a shop's first coin at one window size, with the coin's place.
struct Grund {
  cv::Mat bild;
  Punkt muenze;
  double ch = 0.0;
};
const Grund& grund_fuer(test::Groesse g) {
  static std::map<std::pair<int, int>, Grund> gruende;
  auto it = gruende.find({g.breite, g.hoehe});
  if (it == gruende.end()) {
    synth::Szene s;
    s.breite = g.breite;
    s.hoehe = g.hoehe;
    s.shop = {{synth::Feld{.preis = std::nullopt}, synth::Feld{.preis = std::nullopt}}};
    const auto f = synth::Renderer(test::probe_sprites()).zeichnen(s);
    const auto c = capture::content_rect_for(g.breite, g.hoehe);
    const int mx = f.wahrheit["shop"]["muenz_pos"][0][0], my = f.wahrheit["shop"]["muenz_pos"][0][1];
    const int l = static_cast<int>(capture::ref_laenge(c, 40)), r = static_cast<int>(capture::ref_laenge(c, 160));
    const int h = static_cast<int>(capture::ref_laenge(c, 50));
    it = gruende.emplace(std::pair{g.breite, g.hoehe},
                         Grund{f.bild(cv::Rect(mx - l, my - h, l + r, 2 * h)).clone(), {l, h}, c.height})
             .first;
  }
  return it->second;
}

// The reading box right of the coin, as the reader takes it (halves rounded to even).
cv::Rect lesekasten(const Grund& g) {
  using referenzlayout::anteil;
  const double dx0 = anteil(referenzlayout::PREIS_DX0_PX), dx1 = anteil(referenzlayout::PREIS_DX1_PX),
               dy = anteil(referenzlayout::PREIS_DY_PX);
  const int x1 = helfer::ganz(g.muenze.first + dx0 * g.ch), y1 = helfer::ganz(g.muenze.second - dy * g.ch);
  return cv::Rect(x1, y1, helfer::ganz(g.muenze.first + dx1 * g.ch) - x1, helfer::ganz(g.muenze.second + dy * g.ch) - y1);
}

// A generated drawing of a price: face, window, price, shift, blur and colour.
struct Zeichnen {
  const test::Zeichnung* zeichnung;
  test::Groesse fenster;
  int preis;
  synth::Schriftbild schrift;
  std::string seltenheit;
};

Zeichnen zeichnen_erzeugen() {
  const auto& alle = alle_zeichnungen();
  Zeichnen z;
  z.zeichnung = &alle[*rc::gen::inRange<std::size_t>(0, alle.size())];
  z.fenster = test::FENSTER[*rc::gen::inRange<std::size_t>(0, test::FENSTER.size())];
  z.preis = *rc::gen::inRange(1, 1000);
  z.schrift = z.zeichnung->schrift;
  z.schrift.versatz = {*rc::gen::inRange(-50, 51) / 100.0, *rc::gen::inRange(-50, 51) / 100.0};
  z.schrift.unschaerfe = *rc::gen::inRange(0, 51) / 100.0;
  z.seltenheit = *rc::gen::element<std::string>("common", "rare", "epic", "legendary");
  return z;
}

// The price drawn on its ground (colour), and its digits' glyphs as the reader finds
// them in the reading box (in the picture's coordinates).
struct Bild {
  cv::Mat farbe;
  std::vector<cv::Rect> ziffern;
};
Bild malen(const Zeichnen& z, cv::Point2d verschoben = {}) {
  const Grund& g = grund_fuer(z.fenster);
  Bild b{g.bild.clone(), {}};
  const Punkt wo{g.muenze.first + static_cast<int>(std::lround(verschoben.x * g.ch)),
                 g.muenze.second + static_cast<int>(std::lround(verschoben.y * g.ch))};
  synth::preis_zeichnen(b.farbe, capture::content_rect_for(z.fenster.breite, z.fenster.hoehe), wo, z.preis,
                        z.seltenheit, z.schrift, z.zeichnung->preis_umriss);
  cv::Mat grau;
  cv::cvtColor(b.farbe, grau, cv::COLOR_BGR2GRAY);
  const cv::Rect k = lesekasten(g);
  for (const auto& gl : ocr_probe::glyphen_finden(grau(k))) b.ziffern.emplace_back(k.x + gl.x, k.y + gl.y, gl.w, gl.h);
  return b;
}

int jpeg_erzeugen() { return *rc::gen::weightedElement<int>({{1, 0}, {1, *rc::gen::inRange(70, 96)}}); }

// The colour of the ground the digits stand on: the middle colour (per channel) of the
// reading box's pixels the threshold leaves dark.
cv::Vec3b grund_von(const Zeichnen& z, const Bild& b) {
  const cv::Mat box = b.farbe(lesekasten(grund_fuer(z.fenster)));
  cv::Mat grau;
  cv::cvtColor(box, grau, cv::COLOR_BGR2GRAY);
  const int schwelle = ocr_probe::schwelle_bestimmen(grau);
  std::array<std::vector<uchar>, 3> kanaele;
  for (int y = 0; y < box.rows; ++y)
    for (int x = 0; x < box.cols; ++x)
      if (grau.at<uchar>(y, x) <= schwelle)
        for (int k = 0; k < 3; ++k) kanaele[static_cast<std::size_t>(k)].push_back(box.at<cv::Vec3b>(y, x)[k]);
  cv::Vec3b farbe;
  for (int k = 0; k < 3; ++k) {
    auto& v = kanaele[static_cast<std::size_t>(k)];
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    farbe[k] = v.empty() ? 0 : v[v.size() / 2];
  }
  return farbe;
}

// One digit of the price to damage; nothing when the threshold joined or split them.
std::optional<cv::Rect> ziffer_waehlen(const Zeichnen& z, const Bild& b) {
  if (b.ziffern.size() != std::to_string(z.preis).size()) return std::nullopt;
  return b.ziffern[*rc::gen::inRange<std::size_t>(0, b.ziffern.size())];
}

// The glyphs the reader finds in the box of a grey picture, after it cleared the shelf.
std::vector<ocr_probe::Glyphe> leseglyphen(const Zeichnen& z, const cv::Mat& grau) {
  const cv::Mat box = grau(lesekasten(grund_fuer(z.fenster)));
  const int schwelle = ocr_probe::schwelle_bestimmen(box);
  return ocr_probe::glyphen_finden(shop_preise::regal_abschneiden(box, schwelle), schwelle);
}

// The price read from the drawing, after JPEG at that quality (0: lossless). With
// mit_resten, a case in which the glyph finder (after JPEG) finds no glyph of a faded
// digit is no faded digit but a gone one: left out.
std::optional<int> lesen(const Zeichnen& z, const Bild& b, int jpeg, bool mit_resten,
                         const shop_preise::Einstellungen& e) {
  cv::Mat farbe = b.farbe;
  if (jpeg) {
    std::vector<uchar> bytes;
    bildcodec::kodieren(".jpg", farbe, bytes, {cv::IMWRITE_JPEG_QUALITY, jpeg});
    farbe = bildcodec::dekodieren(bytes, cv::IMREAD_COLOR);
  }
  cv::Mat grau;
  cv::cvtColor(farbe, grau, cv::COLOR_BGR2GRAY);
  if (mit_resten) RC_PRE(leseglyphen(z, grau).size() == std::to_string(z.preis).size());
  const Grund& g = grund_fuer(z.fenster);
  return shop_preise::preis_lesen(grau, g.muenze, g.ch, &satz_fuer(*z.zeichnung), e).preis;
}

// Read right or not at all.
void pruefen(const Zeichnen& z, const Bild& b, const std::string& schaden, bool mit_resten = false,
             const shop_preise::Einstellungen& e = {}) {
  const int jpeg = jpeg_erzeugen();
  const auto gelesen = lesen(z, b, jpeg, mit_resten, e);
  RC_LOG() << fmt::format("{} in {} bei {}x{}, Versatz {:.2f}/{:.2f}, Unschaerfe {:.2f}, {}, {}: {} gelesen als {}\n",
                          z.preis, z.zeichnung->name, z.fenster.breite, z.fenster.hoehe, z.schrift.versatz.x,
                          z.schrift.versatz.y, z.schrift.unschaerfe, jpeg ? fmt::format("JPEG {}", jpeg) : "verlustfrei",
                          z.seltenheit, schaden, gelesen ? std::to_string(*gelesen) : "nichts");
  RC_ASSERT(!gelesen || *gelesen == z.preis);
}

// A digit broken: n rows (seite 0 left, 1 right) or columns (2 top, 3 foot) cut from
// its middle out through that side, at wo percent of its height (or width). What was
// done, for the log.
struct Bruch {
  int seite = 0, n = 1, wo = 0;
};
std::string brechen(const Zeichnen& z, Bild& b, const cv::Rect& r, const Bruch& br) {
  const auto [seite, n, wo] = br;
  const cv::Vec3b grund = grund_von(z, b);
  const bool quer = seite < 2;
  const int lage = quer ? r.y + wo * (r.height - n) / 100 : r.x + wo * (r.width - n) / 100;
  const int mitte = quer ? r.x + r.width / 2 : r.y + r.height / 2;
  cv::Rect schnitt = quer ? (seite == 0 ? cv::Rect(r.x - 1, lage, mitte - r.x + 1, n)
                                        : cv::Rect(mitte, lage, r.x + r.width + 1 - mitte, n))
                          : (seite == 2 ? cv::Rect(lage, r.y - 1, n, mitte - r.y + 1)
                                        : cv::Rect(lage, mitte, n, r.y + r.height + 1 - mitte));
  b.farbe(schnitt & cv::Rect(0, 0, b.farbe.cols, b.farbe.rows)).setTo(grund);
  return fmt::format("Ziffer bei x {}: {} {} {} bei {} % gebrochen", r.x, n, quer ? "Zeilen" : "Spalten",
                     std::array{"links", "rechts", "oben", "unten"}[static_cast<std::size_t>(seite)], wo);
}

void gebrochen(const shop_preise::Einstellungen& e) {
  const Zeichnen z = zeichnen_erzeugen();
  Bild b = malen(z);
  std::string schaden = "unversehrt";
  if (const auto r = ziffer_waehlen(z, b)) {
    // 1 to 3 rows (or columns) cut from the digit's middle out through its side.
    const Bruch br{*rc::gen::inRange(0, 4), *rc::gen::inRange(1, 4), *rc::gen::inRange(0, 101)};
    schaden = brechen(z, b, *r, br);
  }
  pruefen(z, b, schaden, false, e);
}

// An upright stroke at one column (spalte, from the digit's left) across the ground
// between the digit's ink above and below the row zeile (a 9's tail onto its bowl, a
// 6's curl onto its body, a 2's, 3's or 5's opening), closing a hole as large as that
// column makes it. What was done, for the log; nothing where no such gap is there.
std::optional<std::string> schliessen(Bild& b, const cv::Rect& r, int spalte, int zeile) {
  cv::Mat grau;
  cv::cvtColor(b.farbe, grau, cv::COLOR_BGR2GRAY);
  const int schwelle = ocr_probe::schwelle_bestimmen(grau(r));
  const int x = r.x + spalte;
  const auto tinte = [&](int y) { return grau.at<uchar>(y, x) > schwelle; };
  if (tinte(r.y + zeile)) return std::nullopt;
  int oben = r.y + zeile, unten = r.y + zeile;
  while (oben >= r.y && !tinte(oben)) --oben;
  while (unten < r.y + r.height && !tinte(unten)) ++unten;
  // A bridge as long as a tail's or a curl's gap, at most a third of the digit: a
  // longer one draws a stem the digit has not (a 3 with a left stem is an 8).
  if (oben < r.y || unten >= r.y + r.height || 3 * (unten - oben - 1) > r.height) return std::nullopt;
  double hell = 0;
  cv::Point wo;
  cv::minMaxLoc(grau(r), nullptr, &hell, nullptr, &wo);
  const cv::Vec3b farbe = b.farbe.at<cv::Vec3b>(r.y + wo.y, r.x + wo.x);
  b.farbe(cv::Rect(x, oben + 1, 1, unten - oben - 1)).setTo(farbe);
  return fmt::format("Ziffer bei x {}: Spalte {} von Zeile {} bis {} geschlossen", r.x, spalte, oben + 1 - r.y,
                     unten - 1 - r.y);
}

void geschlossen(const shop_preise::Einstellungen& e) {
  const Zeichnen z = zeichnen_erzeugen();
  Bild b = malen(z);
  std::string schaden = "unversehrt";
  if (const auto r = ziffer_waehlen(z, b)) {
    const int spalte = *rc::gen::inRange(0, 101) * (r->width - 1) / 100;
    const int zeile = *rc::gen::inRange(0, 101) * (r->height - 1) / 100;
    if (const auto s = schliessen(b, *r, spalte, zeile)) schaden = *s;
  }
  pruefen(z, b, schaden, false, e);
}

void verblasst(const shop_preise::Einstellungen& e) {
  const Zeichnen z = zeichnen_erzeugen();
  Bild b = malen(z);
  std::string schaden = "unversehrt";
  if (const auto r = ziffer_waehlen(z, b)) {
    // What the threshold leaves of a light digit: its top (or foot), any part of it
    // that the glyph finder still finds (at least its least height; less is a speck).
    const int rest = *rc::gen::inRange(ocr_probe::MIN_HOEHE, r->height);
    const bool oben_bleibt = *rc::gen::arbitrary<bool>();
    const cv::Rect weg = oben_bleibt ? cv::Rect(r->x - 1, r->y + rest, r->width + 2, r->height - rest + 1)
                                     : cv::Rect(r->x - 1, r->y - 1, r->width + 2, r->height - rest + 1);
    b.farbe(weg & cv::Rect(0, 0, b.farbe.cols, b.farbe.rows)).setTo(grund_von(z, b));
    schaden = fmt::format("Ziffer bei x {}: {} {} von {} Zeilen bleiben", r->x, oben_bleibt ? "oben" : "unten", rest,
                          r->height);
  }
  pruefen(z, b, schaden, true, e);
}

// The reading box covering only part of a digit: a price pushed left, right, up or
// down, as a face whose figures overflow the box draws it. A digit the box's edge cuts
// is no whole digit.
void angeschnitten(const shop_preise::Einstellungen& e) {
  const Zeichnen z = zeichnen_erzeugen();
  // Only so far that every digit keeps a part inside the box: a digit beyond it the
  // box does not show at all, and a price that runs on past it is another matter.
  const Bild gerade = malen(z);
  RC_PRE(!gerade.ziffern.empty());
  const cv::Rect kasten = lesekasten(grund_fuer(z.fenster));
  const double ch = grund_fuer(z.fenster).ch;
  const int rechts = std::max(0, kasten.x + kasten.width - 3 - gerade.ziffern.back().x);
  const cv::Point2d um{*rc::gen::inRange(-5, 1 + static_cast<int>(1000.0 * rechts / ch)) / 1000.0,
                       *rc::gen::inRange(-12, 13) / 1000.0};
  const Bild b = malen(z, um);
  // Of a digit the box cuts down to a speck, nothing is left to doubt.
  RC_PRE(b.ziffern.size() == std::to_string(z.preis).size());
  pruefen(z, b, fmt::format("um {:.3f}/{:.3f} der Hoehe verschoben", um.x, um.y), false, e);
}

RC_GTEST_PROP(Preiseigenschaft, GebrocheneZeilenGebenNieEineAndereZahl, ()) { gebrochen({}); }
RC_GTEST_PROP(Preiseigenschaft, GeschlosseneSchwaenzeGebenNieEineAndereZahl, ()) { geschlossen({}); }
RC_GTEST_PROP(Preiseigenschaft, VerblassteZiffernGebenNieEineAndereZahl, ()) { verblasst({}); }
RC_GTEST_PROP(Preiseigenschaft, AngeschnitteneZiffernGebenNieEineAndereZahl, ()) { angeschnitten({}); }

// A doubt of the shape switched off: the same properties find a price read wrong
// within 2000 cases (the holes with a set that has no 6 of its own, where the
// templates read a 9 whose tail closed as a sure 0). The opening that tells a digit
// from one whose holes it shares is needed at a seed that reads every case right
// with all rules on.
TEST(Preiseigenschaft, JedeRegelHaeltFalschePreiseAb) {
  using E = shop_preise::Einstellungen;
  struct Fall {
    const char* regel;
    void (*schaden)(const E&);
    void (*aus)(E&);
    bool ohne_sechs = false;
    std::uint64_t saat = 104;
  };
  const std::array<Fall, 4> faelle = {{
      {"Loecher", geschlossen, [](E& e) { e.form.loecher_zweifeln = false; }, true},
      {"Seiten", gebrochen, [](E& e) { e.form.seiten_zweifeln = false; }},
      {"Kennzeichen", gebrochen, [](E& e) { e.form.kennzeichen_zweifeln = false; }, false, 4},
      {"Tinte", gebrochen, [](E& e) { e.form.tinte_zweifeln = false; }, false, 2},
  }};
  for (const Fall& f : faelle) {
    E e;
    f.aus(e);
    OHNE_SECHS = f.ohne_sechs;
    rc::detail::TestParams p;
    p.seed = f.saat;
    p.maxSuccess = 2000;
    p.disableShrinking = true;
    const auto ergebnis = rc::detail::checkTestable([&] { f.schaden(e); }, rc::detail::TestMetadata{}, p);
    EXPECT_TRUE(ergebnis.template is<rc::detail::FailureResult>()) << f.regel << " aus: kein Preis falsch gelesen";
    OHNE_SECHS = false;
  }
}

// A case the properties found, drawn as they drew it: the face by name, blurred as
// they blurred it (unblurred unless told).
Zeichnen wie_gefunden(const std::string& schrift, test::Groesse fenster, int preis, cv::Point2d versatz,
                      const char* seltenheit, double unschaerfe = 0.0) {
  const auto& alle = alle_zeichnungen();
  const auto zeichnung = std::find_if(alle.begin(), alle.end(), [&](const test::Zeichnung& z) { return z.name == schrift; });
  if (zeichnung == alle.end()) throw std::invalid_argument("keine Schrift " + schrift);
  Zeichnen z{&*zeichnung, fenster, preis, zeichnung->schrift, seltenheit};
  z.schrift.versatz = versatz;
  z.schrift.unschaerfe = unschaerfe;
  return z;
}

// Broken digits the property found read as another digit, each as it was drawn, with
// the rule that keeps it from being read so: switched off, it is read wrong. A 6 of
// a light serif broken at its foot opens its lower left over two rows, as a 5 stands
// open over a quarter of its height (636 read as 536); a 9 of a heavy serif broken on
// its left beside its bowl opens as a 3 but keeps the 0's outline, also where the
// break cuts into its waist (493 as 433); those three with the doubt of ink off, which
// holds them too. The ink a broken digit keeps where the digit the shape would prove
// has ground and a rival has ink: a 9 broken open on its left keeps its bowl's left,
// which a 3 has not (499 as 439), an 8 broken on its upper right the crossing of its
// waist above a 6's bowl (383 as 363).
TEST(Preiseigenschaft, GefundeneBruecheGebenNieEineAndereZahl) {
  using E = shop_preise::Einstellungen;
  struct Fall {
    const char* schrift;
    test::Groesse fenster;
    int preis;
    cv::Point2d versatz;
    const char* seltenheit;
    int jpeg;
    std::size_t ziffer;
    Bruch bruch;
    void (*aus)(E&);
    double unschaerfe = 0.0;
  };
  const auto ohne_tinte = [](E& e) { e.form.tinte_zweifeln = false; };
  for (const Fall& f : {Fall{"LiberationSerif-Regular", {1366, 768}, 636, {-0.35, -0.17}, "rare", 70, 0, {3, 2, 10},
                             [](E& e) {
                               e.form.beweis_anteil = 0.0;
                               e.form.tinte_zweifeln = false;
                             }},
                        Fall{"LiberationSerif-Bold", {1366, 768}, 493, {-0.5, -0.5}, "common", 0, 1, {0, 2, 32},
                             [](E& e) {
                               e.form.taille_beweist = false;
                               e.form.tinte_zweifeln = false;
                             }},
                        Fall{"LiberationSerif-Bold", {1366, 768}, 493, {-0.5, -0.5}, "common", 0, 1, {0, 2, 38},
                             [](E& e) {
                               e.form.taille_beweist = false;
                               e.form.tinte_zweifeln = false;
                             }},
                        Fall{"LiberationSerif-Bold", {1366, 768}, 499, {-0.34, -0.04}, "common", 0, 1, {0, 2, 47},
                             ohne_tinte, 0.27},
                        Fall{"LiberationMono-Bold", {1280, 720}, 383, {-0.41, -0.39}, "common", 80, 1, {1, 2, 28},
                             ohne_tinte}}) {
    SCOPED_TRACE(fmt::format("{} in {}", f.preis, f.schrift));
    const Zeichnen z = wie_gefunden(f.schrift, f.fenster, f.preis, f.versatz, f.seltenheit, f.unschaerfe);
    Bild b = malen(z);
    ASSERT_EQ(b.ziffern.size(), std::to_string(f.preis).size());
    brechen(z, b, b.ziffern[f.ziffer], f.bruch);
    const auto gelesen = lesen(z, b, f.jpeg, false, {});
    EXPECT_TRUE(!gelesen || *gelesen == f.preis) << "gelesen als " << *gelesen;
    E aus;
    f.aus(aus);
    const auto ohne_regel = lesen(z, b, f.jpeg, false, aus);
    EXPECT_TRUE(ohne_regel && *ohne_regel != f.preis) << "ohne die Regel nicht falsch gelesen";
  }
}

// Digits whose gap a closed stroke turned into a hole the property found read as a 9
// while the reader took a 9's holes against any digit without holes as proof: a 5 of
// a rounded face whose upper gap closed (851 as 891), a 3 of a heavy sans closed on its
// left (730 as 790). A closed stroke makes a hole, so against a digit without holes
// the templates must stand on the 9's side.
TEST(Preiseigenschaft, GefundeneSchluesseGebenNieEineAndereZahl) {
  struct Fall {
    const char* schrift;
    test::Groesse fenster;
    int preis;
    const char* seltenheit;
    int jpeg;
    std::size_t ziffer;
    int spalte, zeile;
  };
  for (const Fall& f : {Fall{"Comfortaa-Bold", {1600, 900}, 851, "epic", 72, 1, 10, 4},
                        Fall{"DejaVuSans-Bold", {1366, 768}, 730, "rare", 0, 1, 3, 4}}) {
    SCOPED_TRACE(fmt::format("{} in {}", f.preis, f.schrift));
    const Zeichnen z = wie_gefunden(f.schrift, f.fenster, f.preis, {-0.5, -0.5}, f.seltenheit);
    Bild b = malen(z);
    ASSERT_EQ(b.ziffern.size(), std::to_string(f.preis).size());
    ASSERT_TRUE(schliessen(b, b.ziffern[f.ziffer], f.spalte, f.zeile).has_value());
    const auto gelesen = lesen(z, b, f.jpeg, false, {});
    EXPECT_TRUE(!gelesen || *gelesen == f.preis) << "gelesen als " << *gelesen;
  }
}

// Undamaged and lossless in the game's own drawing, with templates cut from its
// screen: read, and read right, at any window size, shift, blur and colour. (How many
// prices each face reads is the sweeps' figure: durchlauf/ and handlauf/preislauf.)
RC_GTEST_PROP(Preiseigenschaft, UnbeschaedigteWerdenGelesen, ()) {
  Zeichnen z = zeichnen_erzeugen();
  static const test::Zeichnung spiel = test::spiel_zeichnung();
  z.zeichnung = &spiel;
  z.schrift = spiel.schrift;
  z.schrift.versatz = {*rc::gen::inRange(-50, 51) / 100.0, *rc::gen::inRange(-50, 51) / 100.0};
  z.schrift.unschaerfe = *rc::gen::inRange(0, 51) / 100.0;
  cv::Mat grau;
  cv::cvtColor(malen(z).farbe, grau, cv::COLOR_BGR2GRAY);
  const Grund& g = grund_fuer(z.fenster);
  const auto gelesen = shop_preise::preis_lesen(grau, g.muenze, g.ch, &satz_fuer(*z.zeichnung)).preis;
  RC_LOG() << fmt::format("{} bei {}x{}, Versatz {:.2f}/{:.2f}, Unschaerfe {:.2f}, {}: gelesen als {}\n", z.preis,
                          z.fenster.breite, z.fenster.hoehe, z.schrift.versatz.x, z.schrift.versatz.y,
                          z.schrift.unschaerfe, z.seltenheit, gelesen ? std::to_string(*gelesen) : "nichts");
  RC_ASSERT(gelesen == std::optional(z.preis));
}

}  // namespace
}  // namespace qv
