/*
 * Draws three flat shapes as PNG files with a transparent ground and builds a scene whose fields
 * refer to them by name. Files and scene both take their names from probe_sprite_namen, so a
 * change to that list reaches both. The scene holds names only and writes nothing itself.
 */
#include "platform/bildcodec.hpp"
#include "support/probebilder.hpp"

#include <opencv2/imgproc.hpp>

#include "support/testumgebung.hpp"

namespace qv::test {

std::vector<std::string> probe_sprite_namen() { return {"probe_kreis", "probe_dreieck", "probe_quadrat"}; }

std::filesystem::path probe_sprites() {
  const auto ordner = neuer_ordner("sprites");
  const auto namen = probe_sprite_namen();
  for (std::size_t i = 0; i < namen.size(); ++i) {
    cv::Mat bild(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    // The channels stand in OpenCV's order blue, green, red, alpha: i = 0 gives an opaque red.
    const cv::Scalar farbe = i == 0 ? cv::Scalar(40, 40, 220, 255) : i == 1 ? cv::Scalar(40, 200, 60, 255)
                                                                            : cv::Scalar(210, 90, 40, 255);
    if (i == 0) cv::circle(bild, {32, 32}, 26, farbe, cv::FILLED, cv::LINE_AA);
    if (i == 1) {
      const std::vector<cv::Point> ecken{{32, 4}, {60, 58}, {4, 58}};
      cv::fillConvexPoly(bild, ecken, farbe, cv::LINE_AA);
    }
    if (i == 2) cv::rectangle(bild, cv::Rect(8, 8, 48, 48), farbe, cv::FILLED);
    qv::bildcodec::schreiben((ordner / (namen[i] + ".png")).string(), bild);
  }
  return ordner;
}

synth::Szene probe_szene(int breite, int hoehe) {
  const auto n = probe_sprite_namen();
  synth::Szene s;
  s.breite = breite;
  s.hoehe = hoehe;
  // Only the middle field of the second row is frozen. The shop corpus changes this field by its
  // position, shop[1][1], so the order here matters.
  s.shop = {{{.sprite = n[0], .preis = 25, .paket = "Neutral"},
             {.sprite = n[1], .preis = 30, .seltenheit = "rare", .paket = "Frosty"},
             {.sprite = n[2], .preis = 5, .seltenheit = "epic", .paket = "Holy"}},
            {{.sprite = n[1], .preis = 120, .seltenheit = "legendary", .paket = "Dark"},
             {.sprite = n[0], .preis = 20, .paket = "Moon", .eis = true},
             {.sprite = n[2], .preis = 35, .paket = "Storm"}}};
  s.turm = {n[0], "", n[1], n[2], "", n[0]};
  return s;
}

}  // namespace qv::test
