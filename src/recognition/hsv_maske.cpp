#include "recognition/hsv_maske.hpp"

#include <algorithm>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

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

const Tabellen& tabellen() {
  static const Tabellen t;
  return t;
}

// One pixel the way OpenCV converts it, then the box test.
bool in_box(int b, int g, int r, const HsvBox& box, const Tabellen& t) {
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

bool in_boxen(int b, int g, int r, std::span<const HsvBox> boxen, const Tabellen& t) {
  return std::any_of(boxen.begin(), boxen.end(), [&](const HsvBox& box) { return in_box(b, g, r, box, t); });
}

// What every pixel of a box has, tested on sixteen pixels at once with 8- and
// 16-bit comparisons:
// - its value (the largest channel) within the box's values;
// - a saturation of at least smin needs 255 * (v - min) >= (smin - 1) * v, one of at
//   most smax 255 * (v - min) <= (smax + 1) * v (the table's rounding stays below
//   one step);
// - a hue from 1 to 59 has blue as its strict minimum (red largest: hue 0 or from
//   150 when green does not exceed blue; green largest: hue 60 when blue reaches
//   red; blue largest: hue from 90), one from 61 to 119 red, one from 121 to 179
//   green (the same reasoning a third and two thirds round the circle).
struct Vorprobe {
  uchar vmin = 0, vmax = 255;
  int s_unten = -1;  // -1: no lower bound on the saturation to test
  int s_oben = -1;   // -1: no upper bound
  int kleinster = -1;  // the channel (0 b, 1 g, 2 r) that is the strict minimum, -1: any

  explicit Vorprobe(const HsvBox& box) {
    vmin = static_cast<uchar>(std::clamp(box.von[2], 0, 255));
    vmax = static_cast<uchar>(std::clamp(box.bis[2], 0, 255));
    if (box.von[1] >= 2) s_unten = std::min(box.von[1] - 1, 255);
    if (box.bis[1] < 255) s_oben = std::max(box.bis[1] + 1, 0);
    const auto sektor = [&](int von, int bis) { return box.von[0] >= von && box.bis[0] <= bis; };
    if (sektor(1, 59)) kleinster = 0;
    else if (sektor(61, 119)) kleinster = 2;
    else if (sektor(121, 179)) kleinster = 1;
  }
};

#if CV_SIMD128
using cv::v_int32x4;
using cv::v_uint16x8;
using cv::v_uint8x16;

v_uint8x16 vorpruefen(const Vorprobe& p, const v_uint8x16 (&kanal)[3], const v_uint8x16& v, const v_uint16x8 (&v16)[2],
                      const v_uint16x8 (&d16)[2]) {
  v_uint8x16 ja = (v >= cv::v_setall_u8(p.vmin)) & (v <= cv::v_setall_u8(p.vmax));
  const v_uint16x8 k255 = cv::v_setall_u16(255);
  if (p.s_unten >= 0) {
    const v_uint16x8 k = cv::v_setall_u16(static_cast<ushort>(p.s_unten));
    ja &= cv::v_pack(cv::v_mul_wrap(d16[0], k255) >= cv::v_mul_wrap(v16[0], k),
                     cv::v_mul_wrap(d16[1], k255) >= cv::v_mul_wrap(v16[1], k));
  }
  if (p.s_oben >= 0) {
    const v_uint16x8 k = cv::v_setall_u16(static_cast<ushort>(p.s_oben));
    ja &= cv::v_pack(cv::v_mul_wrap(d16[0], k255) <= cv::v_mul_wrap(v16[0], k),
                     cv::v_mul_wrap(d16[1], k255) <= cv::v_mul_wrap(v16[1], k));
  }
  if (p.kleinster >= 0) {
    const v_uint8x16& m = kanal[p.kleinster];
    const v_uint8x16& a = kanal[(p.kleinster + 1) % 3];
    const v_uint8x16& b = kanal[(p.kleinster + 2) % 3];
    ja &= (m < a) & (m < b);
  }
  return ja;
}

// The bounds of a box on hue and saturation that a pixel can fail (hues run from 0
// to 179, saturations from 0 to 255); the value is tested on bytes.
struct Grenzen {
  bool h_von, h_bis, s_von, s_bis;
  v_int32x4 von_h, bis_h, von_s, bis_s;
  explicit Grenzen(const HsvBox& box)
      : h_von(box.von[0] > 0), h_bis(box.bis[0] < 179), s_von(box.von[1] > 0), s_bis(box.bis[1] < 255),
        von_h(cv::v_setall_s32(box.von[0] - 1)), bis_h(cv::v_setall_s32(box.bis[0] + 1)),
        von_s(cv::v_setall_s32(box.von[1] - 1)), bis_s(cv::v_setall_s32(box.bis[1] + 1)) {}
};

// Hue and saturation of four pixels as OpenCV converts them.
void umrechnen(const v_int32x4& b, const v_int32x4& g, const v_int32x4& r, const v_int32x4& v, const v_int32x4& d,
               bool mit_h, const Tabellen& t, v_int32x4& h, v_int32x4& s) {
  const v_int32x4 runden = cv::v_setall_s32(1 << (SCHIEBEN - 1));
  s = cv::v_shr<SCHIEBEN>(d * cv::v_lut(t.s.data(), v) + runden);
  if (!mit_h) return;
  const v_int32x4 vr = v == r, vg = v == g;
  h = cv::v_select(vr, g - b, cv::v_select(vg, b - r + d + d, r - g + cv::v_shl<2>(d)));
  h = cv::v_shr<SCHIEBEN>(h * cv::v_lut(t.h.data(), d) + runden);
  h += (h < cv::v_setzero_s32()) & cv::v_setall_s32(180);
}

v_int32x4 in_grenzen(const Grenzen& z, const v_int32x4& h, const v_int32x4& s) {
  v_int32x4 ja = cv::v_setall_s32(-1);
  if (z.h_von) ja &= h > z.von_h;
  if (z.h_bis) ja &= h < z.bis_h;
  if (z.s_von) ja &= s > z.von_s;
  if (z.s_bis) ja &= s < z.bis_s;
  return ja;
}

// Sixteen pixels' lanes widened to 32 bits, in order.
void breit(const v_uint8x16& x, v_int32x4 (&aus)[4]) {
  v_uint16x8 a, b;
  cv::v_expand(x, a, b);
  cv::v_uint32x4 w[4];
  cv::v_expand(a, w[0], w[1]);
  cv::v_expand(b, w[2], w[3]);
  for (int i = 0; i < 4; ++i) aus[i] = cv::v_reinterpret_as_s32(w[i]);
}

struct Vektorweg {
  std::vector<Vorprobe> proben;
  std::vector<Grenzen> grenzen;
  bool mit_h = false;

  explicit Vektorweg(std::span<const HsvBox> boxen) {
    for (const HsvBox& box : boxen) {
      proben.emplace_back(box);
      grenzen.emplace_back(box);
    }
    mit_h = std::any_of(grenzen.begin(), grenzen.end(), [](const Grenzen& z) { return z.h_von || z.h_bis; });
  }

  // Sixteen pixels from p into aus.
  void sechzehn(const uchar* p, uchar* aus, const Tabellen& t) const {
    v_uint8x16 kanal[3];
    cv::v_load_deinterleave(p, kanal[0], kanal[1], kanal[2]);
    const v_uint8x16 v = cv::v_max(cv::v_max(kanal[0], kanal[1]), kanal[2]);
    const v_uint8x16 d = v - cv::v_min(cv::v_min(kanal[0], kanal[1]), kanal[2]);
    v_uint16x8 v16[2], d16[2];
    cv::v_expand(v, v16[0], v16[1]);
    cv::v_expand(d, d16[0], d16[1]);
    v_uint8x16 vielleicht = cv::v_setzero_u8();
    for (const Vorprobe& probe : proben) vielleicht |= vorpruefen(probe, kanal, v, v16, d16);
    if (!cv::v_check_any(vielleicht)) {
      cv::v_store(aus, cv::v_setzero_u8());
      return;
    }
    v_int32x4 b4[4], g4[4], r4[4], v4[4], d4[4], h4[4], s4[4];
    breit(kanal[0], b4);
    breit(kanal[1], g4);
    breit(kanal[2], r4);
    breit(v, v4);
    breit(d, d4);
    for (int i = 0; i < 4; ++i) umrechnen(b4[i], g4[i], r4[i], v4[i], d4[i], mit_h, t, h4[i], s4[i]);
    v_uint8x16 drin = cv::v_setzero_u8();
    for (std::size_t k = 0; k < grenzen.size(); ++k) {
      v_int32x4 ja[4];
      for (int i = 0; i < 4; ++i) ja[i] = in_grenzen(grenzen[k], h4[i], s4[i]);
      const v_uint8x16 wert = (v >= cv::v_setall_u8(proben[k].vmin)) & (v <= cv::v_setall_u8(proben[k].vmax));
      drin |= wert & cv::v_reinterpret_as_u8(cv::v_pack(cv::v_pack(ja[0], ja[1]), cv::v_pack(ja[2], ja[3])));
    }
    cv::v_store(aus, drin);
  }
};
#endif

void zeilen(const cv::Mat& bgr, cv::Mat& maske, std::span<const HsvBox> boxen, const Tabellen& t) {
  const int n = bgr.cols;
#if CV_SIMD128
  const Vektorweg weg(boxen);
#endif
  for (int y = 0; y < bgr.rows; ++y) {
    const uchar* p = bgr.ptr<uchar>(y);
    uchar* aus = maske.ptr<uchar>(y);
    int x = 0;
#if CV_SIMD128
    if (n >= 16) {
      for (; x + 16 <= n; x += 16) weg.sechzehn(p + 3 * x, aus + x, t);
      // The rest of the row as the last sixteen pixels: those before it get the
      // same values again.
      if (x < n) weg.sechzehn(p + 3 * (n - 16), aus + n - 16, t);
      continue;
    }
#endif
    for (; x < n; ++x) aus[x] = in_boxen(p[3 * x], p[3 * x + 1], p[3 * x + 2], boxen, t) ? 255 : 0;
  }
}

}  // namespace

void hsv_maske(const cv::Mat& bgr, std::span<const HsvBox> boxen, cv::Mat& maske) {
  CV_Assert(bgr.type() == CV_8UC3 && maske.type() == CV_8UC1 && maske.size() == bgr.size());
  zeilen(bgr, maske, boxen, tabellen());
}

cv::Mat hsv_maske(const cv::Mat& bgr, std::span<const HsvBox> boxen) {
  cv::Mat maske(bgr.size(), CV_8UC1);
  hsv_maske(bgr, boxen, maske);
  return maske;
}

cv::Mat hsv_maske(const cv::Mat& bgr, const std::array<int, 3>& von, const std::array<int, 3>& bis) {
  const HsvBox box{von, bis};
  return hsv_maske(bgr, std::span(&box, 1));
}

}  // namespace qv::capture
