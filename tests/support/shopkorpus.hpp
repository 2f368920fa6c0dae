#pragma once
// Synthetic frames for the shop-field search: shops of 2 to 16 fields in one to
// three rows at window sizes from 1280 x 720 to 3440 x 1440 (with bars above and
// below or left and right), frozen fields and rows, bought-out and label-only
// fields, and frames without a shop (black, battle, encounter), some with mild
// noise and JPEG artefacts. Drawn at test time, never stored.
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "synth/renderer.hpp"

namespace qv::test {

struct KorpusFall {
  std::string name;
  synth::Szene szene;      // without shop rows for the frames without a shop
  bool gestoert = false;   // mild noise and JPEG artefacts
  bool schwarz = false;    // an all-black frame of the scene's size instead of a drawing
};

// The probe sprites, a frost-coloured one ("probe_frost") and some of the shipped sample sprites.
std::filesystem::path korpus_sprites();
std::vector<KorpusFall> shop_korpus();

struct KorpusBild {
  cv::Mat bild;
  json_io::Json wahrheit;  // the renderer's ground truth; "shop" is null without a shop
};
KorpusBild korpus_bild(const synth::Renderer& renderer, const KorpusFall& fall);

// Gaussian noise (sigma grey levels per channel) and a JPEG round trip, repeatable by saat.
void stoeren(cv::Mat& bild, unsigned saat, double sigma = 2.0, int jpeg_qualitaet = 85);

}  // namespace qv::test
