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

#include "recognition/capture.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::dev {
namespace {

using capture::Punkt;

// eis and kalibriert are looked at only once the number of fields is right and the search returned
// a find. A row with kalibriert needs felder equal to the number of calibrated centres, because
// the found centres are indexed by those.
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
// Largest deviation in pixels, for x and y separately: 15 still passes, 16 does not.
constexpr int DYN_TOLERANZ = 15;
constexpr int DYN_LAEUFE = 10;

// Holds the find of the last run, empty when the search returned none, and the median time over
// the runs.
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
  // With 10 runs this is index 5, the sixth smallest time, so one slow run hardly moves it: 3, 3,
  // 4, 4, 4, 5, 5, 6, 7, 90 gives 5. DYN_LAEUFE must be at least 1, or there is no element to
  // take.
  lauf.ms_median = zeiten[zeiten.size() / 2];
  return lauf;
}

void referenz_pruefen(pruefrahmen::Pruefung& p, const Referenz& ref) {
  const auto pfad = capture::shots() / ref.bild;
  const auto gelesen = capture::referenzbild_lesen(pfad);
  if (!gelesen) {
    p.ueberspringe(ref.bild, pfad.string() + " " + gelesen.error() + " (quarn-dev referenzbild zeichnet es)");
    return;
  }
  const cv::Mat& bild = *gelesen;
  const Lauf lauf = zehnmal_suchen(bild);
  // No find counts as zero fields, which is the expected result for a picture with felder 0.
  const auto zentren = lauf.fund ? lauf.fund->zentren : std::vector<Punkt>{};
  std::vector<std::string> fehler;
  // The count comes first because centres are compared by index; with a differing number the pairs
  // would not belong together and the index could run past the end.
  if (static_cast<int>(zentren.size()) != ref.felder) {
    fehler.push_back(fmt::format("{} Felder statt {}", zentren.size(), ref.felder));
  } else if (lauf.fund) {
    if (ref.kalibriert) {
      const auto soll = capture::slot_centers_for(capture::bildrahmen(bild));
      for (std::size_t i = 0; i < soll.size(); ++i) {
        const int dx = std::abs(zentren[i].first - soll[i].first), dy = std::abs(zentren[i].second - soll[i].second);
        if (dx > DYN_TOLERANZ || dy > DYN_TOLERANZ) {
          fehler.push_back(fmt::format("Feld {} bei ({}, {}) statt ({}, {})", i + 1, zentren[i].first,
                                       zentren[i].second, soll[i].first, soll[i].second));
        }
      }
    }
    // A single frozen field already fails a picture listed as not frozen, and a single unfrozen
    // one fails a frozen shop.
    const bool eis_ok = std::all_of(lauf.fund->eis.begin(), lauf.fund->eis.end(), [&](bool e) { return e == ref.eis; });
    if (!eis_ok) fehler.push_back(ref.eis ? "nicht alle Felder gefroren" : "Felder faelschlich gefroren");
  }
  std::string detail = fmt::format("{} Felder (erwartet {}), {:.1f} ms", zentren.size(), ref.felder, lauf.ms_median);
  if (lauf.fund) detail += fmt::format(", Reihen {}", fmt::join(lauf.fund->reihen, "+"));
  // The deviations are gathered into one line, so a picture yields a single verdict; the time is
  // printed but not judged.
  for (const auto& f : fehler) detail += "; " + f;
  p.pruefe(fehler.empty(), ref.bild, detail);
}

void schwarzbild_pruefen(pruefrahmen::Pruefung& p) {
  // Mat::zeros takes rows before columns, hence the height first.
  const cv::Mat schwarz = cv::Mat::zeros(referenzlayout::REF_SIZE.second, referenzlayout::REF_SIZE.first, CV_8UC3);
  // The same black frame is asked twice: without the fallback it must yield no fields and the
  // source for no shop, with it the six fixed fields. The source keeps fixed positions
  // distinguishable from found ones.
  const auto [ohne, quelle] = capture::shop_slots_for(capture::bildrahmen(schwarz));
  const auto [fest, quelle_fest] = capture::shop_slots_for(capture::bildrahmen(schwarz), true);
  const bool ok = ohne.empty() && quelle == capture::QUELLE_KEIN_LADEN && fest.size() == 6 &&
                  quelle_fest == capture::QUELLE_FEST;
  p.pruefe(ok, "Schwarzbild 3440x1440",
           fmt::format("{} Felder \"{}\", mit Rueckfall {} Felder \"{}\"", ohne.size(), quelle, fest.size(), quelle_fest));
}

}  // namespace

void pruefe_dynamik(pruefrahmen::Pruefung& p) {
  std::cout << "=== 4. Shop-Felder aus dem Bild ===" << std::endl;
  for (const auto& ref : DYN_WAHRHEIT) referenz_pruefen(p, ref);
  for (const char* luecke : DYN_LUECKEN) {
    const auto bild = capture::referenzbild_lesen(capture::shots() / luecke);
    // A missing picture is passed over without a skip entry, since the known gap carries no
    // verdict either way.
    if (!bild) continue;
    p.info(fmt::format("bekannte Luecke {}: {} Felder (Traenke tragen weder Label noch Rahmen)", luecke,
                       capture::detect_shop_slots(capture::bildrahmen(*bild)).size()));
  }
  // Needs no file, so this verdict is given even when the reference pictures are missing.
  schwarzbild_pruefen(p);
}

}  // namespace qv::dev
