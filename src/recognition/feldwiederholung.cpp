/*
 * Compares each field's crop with the crops kept from the previous call and sends only the fields
 * without an equal one to the matcher, in a single reduced call. Old and fresh results are then
 * put together in the order of the requested centres. The kept fields hold only under one key of
 * call settings and are replaced as a whole on each call.
 */
#include "recognition/feldwiederholung.hpp"

#include <chrono>
#include <cstring>

namespace qv::matcher {

namespace {

cv::Rect rechteck(const Kasten& k) { return {k[0], k[1], k[2], k[3]}; }

}  // namespace

bool gleiche_pixel(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty() || a.size() != b.size() || a.type() != b.type()) return false;
  // Same start, step, size and type means the same memory, so no bytes need comparing.
  if (a.data == b.data && a.step == b.step) return true;
  // Compared by row, since a crop's step spans its whole frame and the bytes between rows belong
  // to neighbouring pixels.
  const std::size_t zeile = static_cast<std::size_t>(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y)
    if (std::memcmp(a.ptr(y), b.ptr(y), zeile) != 0) return false;
  return true;
}

SlotResults Feldwiederholung::match_slots(ItemMatcher& m, const cv::Mat& screen_bgr, const Aufruf& aufruf) {
  if (!std::holds_alternative<std::monostate>(aufruf.pack_filter) || screen_bgr.empty()) {
    felder_.clear();
    schluessel_.reset();
    auto aus = m.match_slots(screen_bgr, aufruf);
    zuletzt_neu_ = aus.size();
    return aus;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<Punkt> zentren;
  if (aufruf.slot_centers) zentren = *aufruf.slot_centers;
  else zentren.assign(referenzlayout::SHOP_SLOT_CENTERS.begin(), referenzlayout::SHOP_SLOT_CENTERS.end());
  // A missing or non-positive scale is keyed as the matcher's own, so a change there also drops
  // the kept fields.
  const Schluessel schluessel{aufruf.slot_size, aufruf.scale && *aufruf.scale > 0 ? *aufruf.scale : m.scale(),
                              aufruf.top_n, screen_bgr.size(), screen_bgr.type()};
  if (schluessel_ != schluessel) felder_.clear();
  schluessel_ = schluessel;

  std::vector<Feld> neu(zentren.size());
  std::vector<std::size_t> offen;
  for (std::size_t i = 0; i < zentren.size(); ++i) {
    Feld& f = neu[i];
    f.zentrum = zentren[i];
    const Kasten k = feld_rechteck(zentren[i], aufruf.slot_size, {screen_bgr.cols, screen_bgr.rows});
    const cv::Mat ausschnitt = screen_bgr(rechteck(k));
    const Feld* alt = nullptr;
    for (const Feld& g : felder_)
      if (g.zentrum == f.zentrum && gleiche_pixel(g.ausschnitt, ausschnitt)) {
        alt = &g;
        break;
      }
    if (alt) {
      f.ausschnitt = alt->ausschnitt;
      f.ergebnis = alt->ergebnis;
      // The same centre may stand at another position in this call's list.
      f.ergebnis.slot_index = static_cast<int>(i);
    } else {
      f.ausschnitt = ausschnitt.clone();
      offen.push_back(i);
    }
  }
  zuletzt_neu_ = offen.size();
  if (!offen.empty()) {
    Aufruf teil = aufruf;
    teil.slot_centers.emplace();
    for (const std::size_t i : offen) teil.slot_centers->push_back(zentren[i]);
    const SlotResults frisch = m.match_slots(screen_bgr, teil);
    // With offen = {1, 3}, frisch[1] goes to neu[3] and gets slot_index 3.
    for (std::size_t j = 0; j < offen.size(); ++j) {
      neu[offen[j]].ergebnis = frisch[j];
      neu[offen[j]].ergebnis.slot_index = static_cast<int>(offen[j]);
    }
  }
  felder_ = std::move(neu);

  SlotResults aus;
  for (const Feld& f : felder_) aus.push_back(f.ergebnis);
  aus.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return aus;
}

}  // namespace qv::matcher
