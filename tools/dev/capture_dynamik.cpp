// The shop-field search on reference pictures of the game: field count, centres
// and ice flags against what each picture is known to show. The pictures are
// taken from the game by the developer and are not shipped; a missing one is
// skipped.
#include "dev/capture_dynamik.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <opencv2/imgcodecs.hpp>

#include "recognition/capture.hpp"

namespace qv::dev {
namespace {

using capture::Punkt;

struct Referenz {
  const char* bild;        // below the pictures folder
  int felder;              // 0: no shop
  bool eis;                // every field frozen
  bool kalibriert;         // a 3 + 3 shop at the calibrated centres
};

// What each reference picture shows (DYN_WAHRHEIT and DYN_EIS).
const Referenz DYN_WAHRHEIT[] = {
    {"referenz/shop6_stufe3.png", 6, false, true},
    {"referenz/shop7_stufe2.png", 7, false, false},
    {"referenz/shop_eingefroren.png", 6, true, true},
    {"screens/sieg_unranked_1.png", 0, false, false},
};
// Known gap, reported without judging: potions carry neither label nor frame.
const char* const DYN_LUECKEN[] = {"referenz/laden_nur_traenke.png"};
constexpr int DYN_TOLERANZ = 15;
constexpr int DYN_LAEUFE = 10;

struct Lauf {
  std::optional<capture::ShopFund> fund;
  double ms_median = 0;
};

Lauf zehnmal_suchen(const cv::Mat& bild) {
  Lauf lauf;
  std::vector<double> zeiten;
  for (int i = 0; i < DYN_LAEUFE; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    lauf.fund = capture::detect_shop_fund(capture::bildrahmen(bild));
    zeiten.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(zeiten.begin(), zeiten.end());
  lauf.ms_median = zeiten[zeiten.size() / 2];
  return lauf;
}

cv::Mat lesen(const std::filesystem::path& pfad) {
  return std::filesystem::is_regular_file(pfad) ? cv::imread(pfad.string(), cv::IMREAD_COLOR) : cv::Mat();
}

bool referenz_pruefen(const Referenz& ref, int& verglichen) {
  const auto pfad = capture::shots() / ref.bild;
  const cv::Mat bild = lesen(pfad);
  if (bild.empty()) {
    std::cout << "  " << ref.bild << " fehlt: uebersprungen" << std::endl;
    return true;
  }
  ++verglichen;
  const Lauf lauf = zehnmal_suchen(bild);
  const auto zentren = lauf.fund ? lauf.fund->zentren : std::vector<Punkt>{};
  std::vector<std::string> fehler;
  if (static_cast<int>(zentren.size()) != ref.felder) {
    fehler.push_back(fmt::format("{} Felder statt {}", zentren.size(), ref.felder));
  } else if (lauf.fund) {
    if (ref.kalibriert) {
      const auto soll = capture::slot_centers_for(bild.cols, bild.rows);
      for (std::size_t i = 0; i < soll.size(); ++i) {
        const int dx = std::abs(zentren[i].first - soll[i].first), dy = std::abs(zentren[i].second - soll[i].second);
        if (dx > DYN_TOLERANZ || dy > DYN_TOLERANZ) {
          fehler.push_back(fmt::format("Feld {} bei ({}, {}) statt ({}, {})", i + 1, zentren[i].first,
                                       zentren[i].second, soll[i].first, soll[i].second));
        }
      }
    }
    const bool eis_ok = std::all_of(lauf.fund->eis.begin(), lauf.fund->eis.end(), [&](bool e) { return e == ref.eis; });
    if (!eis_ok) fehler.push_back(ref.eis ? "nicht alle Felder gefroren" : "Felder faelschlich gefroren");
  }
  std::string zeile = fmt::format("  {}: {} Felder (erwartet {}), {:.1f} ms", ref.bild, zentren.size(), ref.felder,
                                  lauf.ms_median);
  if (lauf.fund) zeile += fmt::format(", Reihen {}", fmt::join(lauf.fund->reihen, "+"));
  std::cout << zeile << " -> " << (fehler.empty() ? "OK" : "FEHL") << std::endl;
  for (const auto& f : fehler) std::cout << "    " << f << std::endl;
  return fehler.empty();
}

bool schwarzbild_pruefen() {
  const cv::Mat schwarz = cv::Mat::zeros(capture::REF_SIZE.second, capture::REF_SIZE.first, CV_8UC3);
  const auto [ohne, quelle] = capture::shop_slots_for(capture::bildrahmen(schwarz));
  const auto [fest, quelle_fest] = capture::shop_slots_for(capture::bildrahmen(schwarz), true);
  const bool ok = ohne.empty() && quelle == capture::QUELLE_KEIN_LADEN && fest.size() == 6 &&
                  quelle_fest == capture::QUELLE_FEST;
  std::cout << fmt::format("  Schwarzbild 3440x1440: {} Felder \"{}\", mit Rueckfall {} Felder \"{}\" -> {}",
                           ohne.size(), quelle, fest.size(), quelle_fest, ok ? "OK" : "FEHL")
            << std::endl;
  return ok;
}

}  // namespace

bool pruefe_dynamik() {
  std::cout << "=== 4. Shop-Felder aus dem Bild ===" << std::endl;
  bool ok = true;
  int verglichen = 0;
  for (const auto& ref : DYN_WAHRHEIT) ok = referenz_pruefen(ref, verglichen) && ok;
  if (verglichen == 0) {
    std::cout << "  kein Referenzbild verglichen (quarn-dev referenzbild zeichnet sie) -> FEHL" << std::endl;
    ok = false;
  }
  for (const char* luecke : DYN_LUECKEN) {
    const cv::Mat bild = lesen(capture::shots() / luecke);
    if (bild.empty()) continue;
    std::cout << fmt::format("  bekannte Luecke {}: {} Felder (Traenke tragen weder Label noch Rahmen)", luecke,
                             capture::detect_shop_slots(capture::bildrahmen(bild)).size())
              << std::endl;
  }
  return schwarzbild_pruefen() && ok;
}

}  // namespace qv::dev
