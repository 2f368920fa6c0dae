// Shop-field search: every frame of the synthetic corpus (2 to 16 fields, one to
// three rows, frozen fields, letterboxed and pillarboxed windows, noise and JPEG)
// and the frames without a shop, then the rules that keep gold spots, long edges
// and lone coins from becoming a shop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "recognition/capture.hpp"
#include "support/probebilder.hpp"
#include "support/shopkorpus.hpp"
#include "synth/renderer.hpp"

namespace qv {
namespace {

using capture::Punkt;
using json_io::Json;

constexpr int TOLERANZ = 3;  // pixels between a found and a drawn field centre

// What the corpus frame must yield; empty text when it does.
std::string abweichung(const std::optional<capture::ShopFund>& fund, const Json& shop) {
  if (shop.is_null()) return fund ? fmt::format("{} Felder ohne Shop", fund->zentren.size()) : "";
  if (!fund) return "kein Shop gefunden";
  const auto& zentren = shop["zentren"];
  if (fund->zentren.size() != zentren.size()) return "Felderzahl";
  if (Json(fund->reihen) != shop["reihen"]) return "Reihen " + Json(fund->reihen).dump();
  int muenzen = 0, labels = 0, nur_label = 0;
  for (std::size_t i = 0; i < zentren.size(); ++i) {
    const auto [x, y] = fund->zentren[i];
    if (std::abs(x - zentren[i][0].get<int>()) > TOLERANZ || std::abs(y - zentren[i][1].get<int>()) > TOLERANZ) {
      return fmt::format("Feld {} bei ({}, {}) statt {}", i, x, y, zentren[i].dump());
    }
    if (fund->eis[i] != shop["eis"][i].get<bool>()) return fmt::format("Eis von Feld {}", i);
    const bool muenze = !shop["muenz_pos"][i].is_null(), label = !shop["pakete"][i].is_null();
    if (fund->muenz_pos[i].has_value() != muenze) return fmt::format("Muenze von Feld {}", i);
    muenzen += muenze;
    labels += label;
    nur_label += label && !muenze;
  }
  if (fund->muenzen != muenzen || fund->labels != labels || fund->nur_label != nur_label) {
    return fmt::format("Zaehler {}/{}/{}", fund->muenzen, fund->labels, fund->nur_label);
  }
  // A row without any label can only have come from ice.
  std::size_t feld = 0;
  for (std::size_t r = 0; r < fund->reihen.size(); ++r) {
    bool ohne_label = true;
    for (int i = 0; i < fund->reihen[r]; ++i, ++feld) ohne_label = ohne_label && shop["pakete"][feld].is_null();
    if (fund->eis_reihen[r] != ohne_label) return fmt::format("Eisreihe {}", r);
  }
  return "";
}

TEST(Shopsuche, KorpusOhneFehlgriff) {
  const synth::Renderer renderer(test::korpus_sprites());
  int fehler = 0;
  for (const auto& fall : test::shop_korpus()) {
    const auto bild = test::korpus_bild(renderer, fall);
    const auto fund = capture::detect_shop_fund(bild.bild);
    const Json& shop = bild.wahrheit["shop"];
    const std::size_t erwartet = shop.is_null() ? 0 : shop["zentren"].size();
    const std::string fehl = abweichung(fund, shop);
    std::cout << fmt::format("  {:<32} {:>2}/{:<2} Felder {}", fall.name, fund ? fund->zentren.size() : 0, erwartet,
                             fehl.empty() ? "ok" : "FEHL: " + fehl)
              << std::endl;
    if (!fehl.empty()) {
      ++fehler;
      ADD_FAILURE() << fall.name << ": " << fehl;
    }
  }
  EXPECT_EQ(fehler, 0);
}
}  // namespace
}  // namespace qv
