/*
 * Builds a fixed list of named scenes and turns each one into a picture with its ground truth. The
 * cases start from probe_szene, mostly with the shop replaced by rows of generated fields, and
 * fall puts size and disturbance into the name. korpus_bild then draws a case, or makes a black
 * frame, and passes it through stoeren if the case asks for it. The scenes name sprites that
 * korpus_sprites puts into a folder, and both use the same cached name list.
 */
#include "support/shopkorpus.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "platform/bildcodec.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"

namespace qv::test {
namespace {

using synth::Feld;
using synth::ReihenLage;
using synth::Szene;

const std::vector<std::pair<int, int>> GROESSEN = {{1280, 720},  {1366, 768},  {1600, 900},  {1920, 1080},
                                                   {1920, 1200}, {2560, 1080}, {2560, 1440}, {2560, 1600},
                                                   {3440, 1440}, {1280, 1024}};

const char* const PAKETE[] = {"Neutral", "Frosty", "Holy", "Dark", "Moon", "Storm", "Beast", "Sun"};
const char* const SELTEN[] = {"common", "rare", "epic", "legendary"};

// The shipped sample sprites, some with gold and ice colours of their own, and the probes.
const std::vector<std::string>& sprite_namen() {
  // Built once per process. A directory is listed in no fixed order, so the names are sorted
  // before the cut to 40; otherwise the same case could show different sprites on another machine.
  // The probes are added after the cut and are therefore never dropped: there are at most 43
  // names, and the three probes alone if the folder is missing.
  static const std::vector<std::string> namen = [] {
    std::vector<std::string> n;
    const auto daten = quellbaum() / "data" / "sprites";
    if (std::filesystem::is_directory(daten)) {
      for (const auto& e : std::filesystem::directory_iterator(daten)) {
        if (e.path().extension() == ".png") n.push_back(e.path().stem().string());
      }
    }
    std::sort(n.begin(), n.end());
    if (n.size() > 40) n.resize(40);
    for (const auto& p : probe_sprite_namen()) n.push_back(p);
    return n;
  }();
  return namen;
}

// A field of the i-th kind: sprites, prices, rarities and labels cycle.
Feld feld(int i) {
  const auto& namen = sprite_namen();
  // With 43 names, i = 9 takes sprite 63 % 43 = 20, price 68, "rare" and "Frosty". With only the
  // three probes, 63 % 3 = 0 takes the first. The step of 7 shares no factor with 43 or 3, so in
  // both cases every name has its turn.
  return {.sprite = namen[static_cast<std::size_t>(i * 7) % namen.size()],
          .preis = 5 + 7 * i,
          .seltenheit = SELTEN[i % 4],
          .paket = PAKETE[i % 8]};
}

// erstes carries the count on from row to row: reihe(4, 0) and reihe(3, 4) hold the kinds 0 to 3
// and 4 to 6, with prices 5 to 26 and 33 to 47, so no price appears twice in the shop.
std::vector<Feld> reihe(int anzahl, int erstes) {
  std::vector<Feld> r;
  for (int i = 0; i < anzahl; ++i) r.push_back(feld(erstes + i));
  return r;
}

// Everything but shop, positions and seed stays as in probe_szene, the tower included; an empty
// shop gives a frame without one. The seed follows from the size alone (1920 x 1080 gives 14520),
// so a case keeps its noise when others are added or moved.
Szene szene(std::pair<int, int> groesse, std::vector<std::vector<Feld>> shop, std::vector<ReihenLage> lage = {}) {
  Szene s = probe_szene(groesse.first, groesse.second);
  s.shop = std::move(shop);
  s.shop_lage = std::move(lage);
  s.saat = static_cast<unsigned>(groesse.first * 7 + groesse.second);
  return s;
}

KorpusFall fall(std::string name, Szene s, bool gestoert = false) {
  // The name is finished before s is moved from in the return. A disturbed case reads, for
  // example, "4+3 2560x1080 gestoert".
  name += " " + std::to_string(s.breite) + "x" + std::to_string(s.hoehe) + (gestoert ? " gestoert" : "");
  return {std::move(name), std::move(s), gestoert, false};
}

}  // namespace

std::filesystem::path korpus_sprites() {
  const auto ordner = probe_sprites();
  for (const auto& name : sprite_namen()) {
    const auto quelle = quellbaum() / "data" / "sprites" / (name + ".png");
    // The list also holds the probes, which probe_sprites has already drawn into the folder; a
    // name without a shipped file is skipped here.
    if (std::filesystem::exists(quelle)) std::filesystem::copy_file(quelle, ordner / (name + ".png"));
  }
  // Icy colours in the middle of a field, but no ice at its border: not frozen.
  cv::Mat frost(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  cv::circle(frost, {32, 32}, 28, cv::Scalar(240, 215, 170, 255), cv::FILLED, cv::LINE_AA);
  cv::line(frost, {8, 32}, {56, 32}, cv::Scalar(250, 248, 245, 255), 5);
  cv::line(frost, {32, 8}, {32, 56}, cv::Scalar(250, 248, 245, 255), 5);
  qv::bildcodec::schreiben((ordner / "probe_frost.png").string(), frost);
  return ordner;
}

std::vector<KorpusFall> shop_korpus() {
  std::vector<KorpusFall> k;
  // The standard 3 + 3 shop with one frozen field at every size.
  for (const auto& g : GROESSEN) k.push_back(fall("3+3", probe_szene(g.first, g.second)));
  k.push_back(fall("3+3", probe_szene(1920, 1080), true));
  k.push_back(fall("3+3", probe_szene(3440, 1440), true));

  k.push_back(fall("4+3", szene({1920, 1080}, {reihe(4, 0), reihe(3, 4)})));
  k.push_back(fall("4+3", szene({2560, 1080}, {reihe(4, 1), reihe(3, 5)}), true));
  k.push_back(fall("2 Felder", szene({1280, 720}, {reihe(2, 0)})));
  k.push_back(fall("2 Felder", szene({1920, 1200}, {reihe(2, 3)}), true));
  k.push_back(fall("1x5", szene({2560, 1440}, {reihe(5, 2)})));
  // The first element spells out std::pair and so fixes the list's type; the bare braces after it
  // depend on that.
  for (const auto& g : {std::pair{3440, 1440}, {1600, 900}, {1280, 1024}}) {
    k.push_back(fall("3+3+3", szene(g, {reihe(3, 0), reihe(3, 3), reihe(3, 6)})));
  }
  const std::vector<ReihenLage> lage_655 = {{300, 1400, 250}, {610, 1450, 280}, {920, 1450, 280}};
  // The starts 0, 6 and 11 join up without a gap: 16 fields of the kinds 0 to 15, priced 5 to 110.
  k.push_back(fall("6+5+5", szene({3440, 1440}, {reihe(6, 0), reihe(5, 6), reihe(5, 11)}, lage_655)));
  k.push_back(fall("6+5+5", szene({1280, 720}, {reihe(6, 1), reihe(5, 7), reihe(5, 12)}, lage_655)));
  k.push_back(fall("6+5+5", szene({1920, 1080}, {reihe(6, 2), reihe(5, 8), reihe(5, 13)}, lage_655), true));
  const std::vector<ReihenLage> lage_88 = {{400, 1400, 180}, {765, 1400, 180}};
  k.push_back(fall("8+8", szene({2560, 1440}, {reihe(8, 0), reihe(8, 8)}, lage_88)));

  // Frozen: every field in ice with its label partly covered; a row found from
  // ice alone (no labels at all); a frost-coloured item that is not frozen.
  for (const auto& [g, gestoert] : {std::pair{std::pair{3440, 1440}, false}, {{1366, 768}, false}, {{1920, 1200}, true}}) {
    auto s = probe_szene(g.first, g.second);
    for (auto& r : s.shop) {
      for (auto& f : r) f.eis = true;
    }
    k.push_back(fall("alles Eis", s, gestoert));
  }
  for (const auto& g : {std::pair{1920, 1080}, {3440, 1440}}) {
    auto eisreihe = reihe(4, 2);
    for (auto& f : eisreihe) {
      f.eis = true;
      f.paket.clear();
    }
    k.push_back(fall("Eisreihe", szene(g, {reihe(3, 0), eisreihe})));
  }
  {
    auto s = probe_szene(1920, 1080);
    s.shop[1][1].sprite = "probe_frost";
    s.shop[1][1].eis = false;
    k.push_back(fall("Frostfarbe", s));
  }
  // A bought-out field leaves a gap; a field whose coin is hidden shows its label.
  {
    auto oben = reihe(4, 0);
    // The bought field is only marked and stays in its row, so the fields after it keep their
    // index.
    oben[1].gekauft = true;
    k.push_back(fall("Luecke", szene({1920, 1080}, {oben, reihe(3, 4)})));
  }
  // Bought in the middle of a three-field row: the two coins left stand two steps apart.
  {
    auto s = probe_szene(1920, 1080);
    s.shop[0][1].gekauft = true;
    // fall takes the scene by value, so s can be changed and used again afterwards.
    k.push_back(fall("Mitte gekauft", s));
    s = probe_szene(3440, 1440);
    s.shop[1][1].gekauft = true;
    k.push_back(fall("Mitte gekauft", s, true));
  }
  {
    auto s = probe_szene(2560, 1600);
    s.shop[0][1].muenze = false;
    s.shop[1][0].muenze = false;
    k.push_back(fall("nur Label", s));
  }

  // No shop.
  for (const auto& g : {std::pair{3440, 1440}, {1280, 720}}) {
    KorpusFall schwarz = fall("schwarz", szene(g, {}));
    // Set afterwards because fall always leaves it false. The scene is still needed: korpus_bild
    // takes the black frame's size from it.
    schwarz.schwarz = true;
    k.push_back(schwarz);
  }
  for (const auto& [g, gestoert] : {std::pair{std::pair{3440, 1440}, false}, {{1920, 1080}, false}, {{1280, 720}, true}}) {
    auto s = szene(g, {});
    s.kampf = true;
    k.push_back(fall("Kampf", s, gestoert));
  }
  {
    auto s = szene({1920, 1080}, {});
    s.begegnung = synth::Begegnung{.angebote = {"probe_kreis", "probe_dreieck", "probe_quadrat"}};
    k.push_back(fall("Begegnung", s));
  }
  k.push_back(fall("leer", szene({2560, 1440}, {})));
  return k;
}

KorpusBild korpus_bild(const synth::Renderer& renderer, const KorpusFall& fall) {
  // A black frame never reaches the renderer, so its truth is written here, with "shop" null. It
  // also returns before the disturbance.
  if (fall.schwarz) {
    json_io::Json w = json_io::Json::object();
    w["shop"] = nullptr;
    return {cv::Mat::zeros(fall.szene.hoehe, fall.szene.breite, CV_8UC3), w};
  }
  auto frame = renderer.zeichnen(fall.szene);
  // Noise and JPEG change only the pixels; the truth stays that of the clean drawing.
  if (fall.gestoert) stoeren(frame.bild, fall.szene.saat);
  return {std::move(frame.bild), std::move(frame.wahrheit)};
}

void stoeren(cv::Mat& bild, unsigned saat, double sigma, int jpeg_qualitaet) {
  // Noise of no spread adds nothing: drawing it would take most of a sweep's time.
  if (sigma > 0.0) {
    cv::RNG zufall(saat);
    // The noise has negative values and the sum can leave 0 to 255, so both are held in signed 16
    // bits. Converting back saturates: 250 + 9 becomes 255 and does not wrap to 3. The sum needs
    // bild to have three channels as well.
    cv::Mat rauschen(bild.size(), CV_16SC3);
    zufall.fill(rauschen, cv::RNG::NORMAL, 0.0, sigma);
    cv::Mat summe;
    bild.convertTo(summe, CV_16SC3);
    summe += rauschen;
    summe.convertTo(bild, CV_8UC3);
  }
  std::vector<uchar> jpeg;
  qv::bildcodec::kodieren(".jpg", bild, jpeg, {cv::IMWRITE_JPEG_QUALITY, jpeg_qualitaet});
  // The JPEG round trip runs even with sigma 0. bild now refers to the decoded picture, so another
  // cv::Mat that shared the old pixels does not follow.
  bild = qv::bildcodec::dekodieren(jpeg, cv::IMREAD_COLOR);
}

}  // namespace qv::test
