#pragma once
// Both towers of a battle screen, read with the item matcher. The opponent's cells
// are not searched: the battle screen shows the towers symmetric about the image's
// vertical centre line, so the opponent's cells lie at the mirror points of the own
// tower's cells.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "foundation/json_io.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace qv::gegner_lesen {

// The score from which a cell counts as surely read: below it the matcher's best
// sprite may be a near neighbour of the right one.
inline constexpr double SICHER = 0.75;
// The reader's knobs, today's values as defaults. Which sprite a cell shows, and
// whether it shows one at all, is the matcher's (matcher::Einstellungen).
struct Einstellungen {
  double sicher = SICHER;
};
// The reference battle picture (its file name is looked up in capture::referenz_ordner()).
inline constexpr const char* REFERENZ = "shots/referenz/kampf_duos_2026-07-31.png";

struct Turmfeldbefund {
  int platz = 0;                      // 1 to 6, in the own tower's cell order
  std::optional<std::string> sprite;  // the recognised sprite
  bool erkannt = false;
  std::string name;                   // the matcher's label; "-" for an unrecognised cell
  std::optional<std::string> slug;    // the recognised item's
  double guete = 0;                   // 3 decimals
  bool sicher = false;
};
void to_json(json_io::Json& j, const Turmfeldbefund& f);

struct Kampfbefund {
  int breite = 0;
  int hoehe = 0;
  std::vector<Turmfeldbefund> eigen;
  std::vector<Turmfeldbefund> gegner;
};
void to_json(json_io::Json& j, const Kampfbefund& k);

// The six opponent centres: each own centre (x, y) mirrored to (breite - x, y).
std::vector<capture::Punkt> gegnerfelder(const capture::Bildrahmen& r);

// Both towers of a BGR battle image. A given matcher is used and left open; without
// one a matcher of the data folder is built and closed at the end, also on failure.
// A matcher failure passes on.
Kampfbefund lesen(const cv::Mat& bild, matcher::ItemMatcher* m = nullptr, const Einstellungen& e = {});

// The cells' names joined by ", ", "-" for an empty name.
std::string turmzeile(const std::vector<Turmfeldbefund>& felder);

// The developer self-check on a battle picture (the reference picture when none is given); 0 or 1.
int selbstpruefung(const std::optional<std::filesystem::path>& referenz = std::nullopt,
               matcher::ItemMatcher* m = nullptr);
// The command line: the first argument not starting with "-" is read as a picture; without one, the self-check.
int kommandozeile(const std::vector<std::string>& argumente);

}  // namespace qv::gegner_lesen
