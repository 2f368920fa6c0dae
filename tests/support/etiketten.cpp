/*
 * Draws shops from a list of fields and hands back the frame together with what a reader would
 * have found in it. One table ties each pack to its label words; etikettenshop turns fields into a
 * scene, has it rendered and converts the renderer's ground truth into a find. The capture log and
 * the learned templates are both built on such shops, seven packs at a time, so two shops cover
 * the 14 packs. The sprites drawn for the scenes are kept between calls within one test.
 */
#include "support/etiketten.hpp"

#include <array>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include <fmt/format.h>

#include "foundation/json_io.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/paket_lernen.hpp"
#include "support/probebilder.hpp"
#include "support/testumgebung.hpp"

namespace qv::test {
namespace {

struct Wort {
  const char* paket;
  const char* de;
  const char* en;
};
constexpr std::array<Wort, 14> WOERTER{{
    {"Neutral", "Neutral", "Neutral"}, {"Holy", "Heilig", "Holy"},          {"Elven", "Elfen", "Elven"},
    {"Witch", "Hexe", "Witch"},        {"Moon", "Mond", "Moon"},            {"Goblin", "Goblin", "Goblin"},
    {"Dark", "Dunkelheit", "Dark"},    {"Crystal", "Kristall", "Crystal"}, {"Dragon", "Drache", "Dragon"},
    {"Flame", "Flamme", "Flame"},      {"Arcane", "Arkan", "Arcane"},      {"All", "Alle", "All"},
    {"Frost", "Frostig", "Frosty"},    {"Storm", "Sturm", "Storm"},
}};

}  // namespace

// Writes two shops a round, each as a JPEG and a JSON file with the same stem. The number runs on
// across rounds and days: round r writes 2r + 1 and 2r + 2, so the second day folder starts with
// 0005_laden.
void mitschnitt_schreiben(const std::filesystem::path& ordner, const std::string& sprache, int runden) {
  using Json = json_io::Json;
  const auto& pakete = alle_pakete();
  int nr = 0;
  for (int r = 0; r < runden; ++r)
    for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
      std::vector<Etikettenfeld> felder;
      Json slugs = Json::array();
      for (std::size_t i = 0; i < 7; ++i) {
        // The shift by r changes which packs share a shop from round to round, while the modulo
        // still gives each pack once a round: in round 1 the last field of the second shop is 7 +
        // 6 + 1 = 14, pack 0 again.
        const std::string& p = pakete[(ab + i + r) % pakete.size()];
        felder.push_back({.paket = p});
        slugs.push_back("p_" + p);
      }
      const auto shop = etikettenshop(felder, sprache, r % 2 ? 1920 : 3440, r % 2 ? 1080 : 1440);
      const std::filesystem::path tag = ordner / (r < 2 ? "2026-07-01" : "2026-07-02");
      const std::string stamm = fmt::format("{:04d}_laden", ++nr);
      std::filesystem::create_directories(tag);
      bildcodec::schreiben((tag / (stamm + ".jpg")).string(), shop.frame.bild, {cv::IMWRITE_JPEG_QUALITY, 90});
      schreiben(tag / (stamm + ".json"), json_io::text(Json{{"bild", stamm + ".jpg"}, {"slugs", slugs}}, 1));
    }
}

const std::vector<std::string>& alle_pakete() {
  static const std::vector<std::string> p = [] {
    std::vector<std::string> v;
    for (const auto& w : WOERTER) v.emplace_back(w.paket);
    return v;
  }();
  return p;
}

// Any language other than "de" gets the English word; an unknown pack throws, so a typing error in
// a test does not pass for a missing label.
std::string etikett_wort(const std::string& paket, const std::string& sprache) {
  for (const auto& w : WOERTER)
    if (paket == w.paket) return sprache == "de" ? w.de : w.en;
  throw std::invalid_argument("kein Paket: " + paket);
}

Etikettenshop etikettenshop(const std::vector<Etikettenfeld>& felder, const std::string& sprache, int breite,
                            int hoehe) {
  // Nine is also the number of prices below, which are indexed by field.
  if (felder.size() > 9) throw std::invalid_argument("hoechstens neun Felder");
  // Drawn once for each test: the folder lies in the running test's roots, which go with it.
  static std::filesystem::path sprites, sprites_wurzel;
  // A changed root means another test is running and the folder remembered here belongs to the one
  // before, so the sprites are drawn anew.
  if (sprites.empty() || sprites_wurzel != wurzel()) {
    sprites = probe_sprites();
    sprites_wurzel = wurzel();
  }
  const auto namen = probe_sprite_namen();
  synth::Szene s;
  s.breite = breite;
  s.hoehe = hoehe;
  s.shop.resize(felder.size() > 5 ? 2 : 1);
  const std::array<int, 9> preise{25, 30, 5, 120, 20, 35, 40, 15, 60};
  for (std::size_t i = 0; i < felder.size(); ++i) {
    const auto& f = felder[i];
    synth::Feld feld;
    // The sprite follows from the position alone, not from the pack, and repeats when there are
    // more fields than sprites.
    feld.sprite = namen[i % namen.size()];
    feld.preis = preise[i];
    feld.seltenheit = f.seltenheit;
    feld.paket = f.paket.empty() ? "" : etikett_wort(f.paket, sprache);
    feld.paket_zwei = f.zweites_paket.empty() ? "" : etikett_wort(f.zweites_paket, sprache);
    feld.muenze = f.muenze;
    feld.eis = f.eis;
    s.shop[i < 5 ? 0 : 1].push_back(feld);
  }
  Etikettenshop e;
  e.frame = synth::Renderer(sprites).zeichnen(s);
  // The lists of centres, coins and ice run in parallel; callers take entry i for field i. A field
  // without a coin has null there and becomes an empty optional, which keeps the indices aligned.
  const auto& w = e.frame.wahrheit["shop"];
  for (std::size_t i = 0; i < w["zentren"].size(); ++i) {
    e.fund.zentren.emplace_back(w["zentren"][i][0].get<int>(), w["zentren"][i][1].get<int>());
    const auto& m = w["muenz_pos"][i];
    e.fund.muenz_pos.push_back(m.is_null() ? std::nullopt
                                           : std::optional<capture::Punkt>({m[0].get<int>(), m[1].get<int>()}));
    e.fund.eis.push_back(w["eis"][i].get<bool>());
  }
  e.ch = capture::content_rect_for(breite, hoehe).height;
  return e;
}

paket_lesen::Vorlagensatz gelernte_etiketten(const std::string& sprache) {
  const auto& pakete = alle_pakete();
  paket_lesen::Proben proben;
  for (const auto& [w, h] : {std::pair{3440, 1440}, {2560, 1440}, {1920, 1080}})
    for (std::size_t ab = 0; ab < pakete.size(); ab += 7) {
      std::vector<Etikettenfeld> felder;
      for (std::size_t i = ab; i < ab + 7 && i < pakete.size(); ++i) felder.push_back({.paket = pakete[i]});
      const auto shop = etikettenshop(felder, sprache, w, h);
      // Each strip is cut at the field's known centre and coin, so learning does not depend on a
      // shop being found first. Three sizes give three strips per pack.
      for (std::size_t i = 0; i < felder.size(); ++i)
        proben[felder[i].paket].push_back(paket_lesen::label_streifen(
            shop.frame.bild, shop.fund.zentren[i].first, shop.fund.zentren[i].second, shop.fund.muenze(i), shop.ch));
    }
  return paket_lesen::lernen(sprache, proben);
}

paket_lesen::Vorlagensatz anders_gezeichnet(const paket_lesen::Vorlagensatz& satz, double breite) {
  std::vector<std::pair<std::string, cv::Mat>> anders;
  // With an angle of 0 this is a pure zoom about the middle of the template, by the same factor on
  // both axes. The middle is counted in pixel centres, hence the - 1.
  const cv::Mat zoom = cv::getRotationMatrix2D(
      {(paket_lesen::VORLAGE_B - 1) / 2.0f, (paket_lesen::VORLAGE_H - 1) / 2.0f}, 0.0, breite);
  for (const auto& v : satz.vorlagen()) {
    cv::Mat r;
    // The size stays as it was: a factor below 1 leaves a margin, filled from the edge pixels, and
    // one above 1 pushes the outer parts out of the picture.
    cv::warpAffine(v.roh, r, zoom, v.roh.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    anders.emplace_back(v.paket, r);
  }
  return paket_lesen::Vorlagensatz(satz.sprache(), anders);
}

}  // namespace qv::test
