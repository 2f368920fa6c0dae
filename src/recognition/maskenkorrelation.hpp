#pragma once
// Normalised correlation coefficient of a template over an image that counts only
// the template's mask pixels (a binary mask, the same on every channel): the score
// OpenCV's TM_CCOEFF_NORMED gives with a mask, built for scoring many small
// templates in one small image.
//
// OpenCV's masked variant recomputes the template's statistics and several spectra
// on every call, which costs about a third of a millisecond for a 30 px template.
// Here the image is prepared once (row sums of its values and of their squares, and
// its spectra), and every template once (its mask as row runs, its mean-free planes
// and their spectra); a score then costs one spectral product summed over the
// channels in one pass, one inverse transform of only the rows the window needs
// (recognition/fourier for sides that are powers of two, OpenCV's otherwise) and
// the mask sums read from the row sums. The sums over the mask are exact integers,
// so a flat image scores exactly 0 instead of rounding noise.
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::maskenkorrelation {

struct Treffer {
  double score = -1.0;  // -1 when the template does not fit
  int x = 0;            // top-left corner of the template in the image
  int y = 0;
};

class Vorlage;
class Bild;
// The best place of the template whose corner and far edge stay inside fenster
// (first maximum in row order). A position whose image part is flat, or a flat
// template, scores 0. A template with other channels than the image, or larger
// than the window, scores -1.
Treffer bewerten(const Vorlage& vorlage, const Bild& bild, const cv::Rect& fenster);

class Vorlage {
 public:
  // bild: CV_8UC1 or CV_8UC3; maske: CV_8UC1 of the same size, non-zero inside.
  // seite: side of the square spectra made now (0: made when a score needs them).
  // Throws cv::Exception for a mask of more than MAX_PIXEL pixels.
  Vorlage(const cv::Mat& bild, const cv::Mat& maske, int seite);

  int breite() const { return breite_; }
  int hoehe() const { return hoehe_; }
  int kanaele() const { return static_cast<int>(ebenen_.size()); }
  std::int64_t pixel() const { return pixel_; }  // mask pixels per channel

  // Most mask pixels a template may have: the sums of the values squared over the
  // mask stay below 2^32 for three channels.
  static constexpr std::int64_t MAX_PIXEL = 0xFFFFFFFFll / (3 * 255 * 255);

  struct Lauf {
    int zeile, von, bis;  // mask pixels [von, bis) of one row
  };

 private:
  friend Treffer bewerten(const Vorlage&, const Bild&, const cv::Rect&);
  int breite_ = 0;
  int hoehe_ = 0;
  std::int64_t pixel_ = 0;
  double norm_ = 0.0;              // square root of the sum of the mean-free values squared
  std::vector<Lauf> laeufe_;
  // Where the runs split into pieces whose sums of values fit 16 bits (the end of
  // each piece); empty when a single run is too long for that.
  std::vector<std::uint32_t> stuecke_;
  std::vector<cv::Mat> ebenen_;    // CV_32F per channel, mean-free inside the mask, 0 outside
  int seite_ = 0;
  std::vector<cv::Mat> spektren_;  // of ebenen_ at seite_ (packed real spectra)
};

class Bild {
 public:
  // bild: CV_8UC1 or CV_8UC3. seite: side of the spectra when the image fits into it
  // (templates prepared with the same side reuse theirs), else the next good size.
  Bild(const cv::Mat& bild, int seite);
  ~Bild();
  Bild(Bild&& anderes) noexcept;
  Bild& operator=(Bild&&) = delete;

  int breite() const { return breite_; }
  int hoehe() const { return hoehe_; }
  int kanaele() const { return kanaele_; }

  // Columns the row sums run on past the image, so that the mask sums may read whole
  // vectors beyond a window's last position (sixteen columns for 16-bit sums).
  static constexpr std::size_t RAND = 16;

 private:
  friend Treffer bewerten(const Vorlage&, const Bild&, const cv::Rect&);
  int breite_ = 0;
  int hoehe_ = 0;
  int kanaele_ = 0;
  // Planes of h rows of schritt_: first the sums of the values squared over all
  // channels, then per channel the sums of the values, each left of its column.
  std::size_t schritt_ = 0;
  const std::uint32_t* summen_ = nullptr;
  const std::uint16_t* summen16_ = nullptr;  // per channel the sums of the values modulo 2^16
  int seite_ = 0;
  std::vector<cv::Mat> spektren_;  // views into speicher_
  // The sums and the spectra in one block, taken from the reserve of the thread
  // that makes the image and given back to the reserve of the one that drops it.
  struct Block {
    void* daten = nullptr;
    std::size_t groesse = 0;
  };
  Block speicher_;
  friend struct Vorrat;
};

}  // namespace qv::maskenkorrelation
