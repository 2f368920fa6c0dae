#include "recognition/hsv_maske.hpp"

#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace qv::capture {
namespace {

constexpr int SCHIEBEN = 12;

// OpenCV's division tables of the 8-bit conversion: 255 / v for the saturation and
// 30 / (v - min) for the hue, in fixed point.
struct Tabellen {
  std::array<int, 256> s{};
  std::array<int, 256> h{};
  Tabellen() {
    for (int i = 1; i < 256; ++i) {
      s[static_cast<std::size_t>(i)] = cv::saturate_cast<int>((255 << SCHIEBEN) / (1.0 * i));
      h[static_cast<std::size_t>(i)] = cv::saturate_cast<int>((180 << SCHIEBEN) / (6.0 * i));
    }
  }
};

struct Box {
  std::array<int, 3> von, bis;
};

// One pixel the way OpenCV converts it, then the box test.
bool in_box(int b, int g, int r, const Box& box, const Tabellen& t) {
  const int v = std::max({b, g, r});
  const int diff = v - std::min({b, g, r});
  const int s = (diff * t.s[static_cast<std::size_t>(v)] + (1 << (SCHIEBEN - 1))) >> SCHIEBEN;
  int h = v == r ? g - b : v == g ? b - r + 2 * diff : r - g + 4 * diff;
  h = (h * t.h[static_cast<std::size_t>(diff)] + (1 << (SCHIEBEN - 1))) >> SCHIEBEN;
  if (h < 0) h += 180;
  h = std::min(h, 255);
  return h >= box.von[0] && h <= box.bis[0] && s >= box.von[1] && s <= box.bis[1] && v >= box.von[2] &&
         v <= box.bis[2];
}

// Rows of a box of warm hues. A pixel with a hue from 1 to 59 has blue as its strict
// minimum (red largest: hue 0 or from 150 when green does not exceed blue; green
// largest: hue 60 when blue reaches red; blue largest: hue from 90), its largest
// channel is its value, and a saturation of at least smin needs
// 255 * (v - min) >= (smin - 1) * v (the table's rounding stays below one step).
// Sixteen pixels failing that test together are written as 0 at once; the others
// are converted one by one.
void warme_zeilen(const cv::Mat& bgr, cv::Mat& maske, const Box& box, const Tabellen& t) {
  const int n = bgr.cols;
  const int vmin = std::clamp(box.von[2], 0, 255);
  const int smin = std::clamp(box.von[1] - 1, 0, 255);
  for (int y = 0; y < bgr.rows; ++y) {
    const uchar* p = bgr.ptr<uchar>(y);
    uchar* aus = maske.ptr<uchar>(y);
    int x = 0;
#if CV_SIMD128
    const cv::v_uint8x16 vu = cv::v_setall_u8(static_cast<uchar>(vmin));
    const cv::v_uint16x8 k = cv::v_setall_u16(static_cast<ushort>(smin));
    const cv::v_uint16x8 k255 = cv::v_setall_u16(255);
    for (; x + 16 <= n; x += 16) {
      cv::v_uint8x16 b, g, r;
      cv::v_load_deinterleave(p + 3 * x, b, g, r);
      const cv::v_uint8x16 v = cv::v_max(cv::v_max(b, g), r);
      const cv::v_uint8x16 d = v - cv::v_min(cv::v_min(b, g), r);
      cv::v_uint16x8 v0, v1, d0, d1;
      cv::v_expand(v, v0, v1);
      cv::v_expand(d, d0, d1);
      const cv::v_uint8x16 satt = cv::v_pack(cv::v_mul_wrap(d0, k255) >= cv::v_mul_wrap(v0, k),
                                             cv::v_mul_wrap(d1, k255) >= cv::v_mul_wrap(v1, k));
      const cv::v_uint8x16 vielleicht = (v >= vu) & (b < g) & (b < r) & satt;
      if (!cv::v_check_any(vielleicht)) {
        cv::v_store(aus + x, cv::v_setzero_u8());
        continue;
      }
      for (int i = x; i < x + 16; ++i) aus[i] = in_box(p[3 * i], p[3 * i + 1], p[3 * i + 2], box, t) ? 255 : 0;
    }
#endif
    for (; x < n; ++x) aus[x] = in_box(p[3 * x], p[3 * x + 1], p[3 * x + 2], box, t) ? 255 : 0;
  }
}

}  // namespace

cv::Mat hsv_maske(const cv::Mat& bgr, const std::array<int, 3>& von, const std::array<int, 3>& bis) {
  CV_Assert(bgr.type() == CV_8UC3);
  const bool warm = von[0] >= 1 && bis[0] <= 59;
  if (!warm) {
    cv::Mat hsv, maske;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, cv::Scalar(von[0], von[1], von[2]), cv::Scalar(bis[0], bis[1], bis[2]), maske);
    return maske;
  }
  static const Tabellen tabellen;
  cv::Mat maske(bgr.size(), CV_8UC1);
  warme_zeilen(bgr, maske, Box{von, bis}, tabellen);
  return maske;
}

}  // namespace qv::capture
