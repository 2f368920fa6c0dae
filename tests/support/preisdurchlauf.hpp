#pragma once
// The price sweep: every price from 1 to 999 in shops of three rows drawn in one
// drawing of the lettering, each shop shifted by parts of a pixel and slightly
// blurred, every fifth price with a tooltip's frame line beside it, read with one
// template set lossless, through JPEG at 95 to 70 and with noise. What is read,
// unread and wrong is counted per picture quality.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "recognition/shop_preise.hpp"
#include "support/zeichnungen.hpp"
#include "synth/renderer.hpp"

namespace qv::test {

// Read, unread and wrong answers of one reader, with the first wrong ones as examples.
struct Zaehler {
  int gelesen = 0, ungelesen = 0, falsch = 0;
  std::vector<std::string> beispiele;
  void zaehlen(bool gelesen_, bool richtig, const std::string& was);
  double ungelesen_anteil() const;
};

struct Groesse {
  int breite, hoehe;
};
// The sweeps' window sizes.
inline constexpr std::array<Groesse, 9> FENSTER = {{{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1080},
                                                    {2560, 1440}, {3440, 1440}, {1920, 1200}, {1280, 1024}}};

struct Bildguete {
  const char* name;
  int jpeg = 0;  // 0: lossless
  double rauschen = 0.0;
};
inline constexpr std::array<Bildguete, 5> BILDGUETEN = {{{"verlustfrei", 0, 0.0},
                                                         {"JPEG 95", 95, 0.0},
                                                         {"JPEG 85", 85, 0.0},
                                                         {"JPEG 70", 70, 0.0},
                                                         {"Rauschen, JPEG 90", 90, 2.0}}};

struct Preiszaehlung {
  std::map<std::string, Zaehler> je_guete;  // by BILDGUETEN's names
  std::vector<std::string> ungelesen;       // the first unread prices, with what was read
  // Every price as read, per quality, in the order of the prices (with vergleichen).
  std::map<std::string, std::vector<std::optional<int>>> lesungen;
  // The prices whose reading of the shop differed from the reading of its box in the
  // whole grey picture (with vergleichen), with the first ones as examples.
  int abweichend = 0;
  std::vector<std::string> abweichungen;
  // The counts of one quality; of every lossy one together with "verlustbehaftet".
  Zaehler summe(bool verlustfrei) const;
};

// One sweep over the shops of one window size. The shifts and blurs come one shop
// after the other from zufall; with zeichnen false the shops are only laid out (the
// sequence moves on as if they were drawn), so that sweeps that share one sequence
// draw their shops as one sweep over all would.
class Preisdurchlauf {
 public:
  Preisdurchlauf(const synth::Renderer& renderer, std::vector<std::string> items, int breite, int hoehe);
  // zufall seeded for the window size, as every sweep over it starts.
  static cv::RNG zufall_fuer(int breite, int hoehe);
  Preiszaehlung lesen(const Zeichnung& zeichnung, const shop_preise::Preissatz& satz, cv::RNG& zufall,
                      bool zeichnen = true);
  // With vergleichen, each shop is read right after freed memory of the grey frame's
  // size was filled with white (what a busy process's heap may hold), every reading is
  // kept, and each price is read once more from its box in the whole grey picture: a
  // reader that looks at memory it never filled reads the two apart.
  void vergleichen(bool ja) { vergleichen_ = ja; }
  // The counts per quality as lines, the wrong and the first unread prices beneath.
  static std::string tabelle(const std::string& titel, const Preiszaehlung& z);

 private:
  const synth::Renderer& renderer_;
  std::vector<std::string> items_;
  int breite_, hoehe_;
  int shopnummer_ = 0;
  bool vergleichen_ = false;
};

}  // namespace qv::test
