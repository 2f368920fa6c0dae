// quarn-dev rovaz: the own tower reader's self-check on the reference picture game.png
// in the pictures folder (quarn-dev referenzbild draws one); writes rovaz/rovaz_check.png
// into the check pictures' folder, the user's also inside quarn-dev selftest.
#include <algorithm>
#include <iostream>
#include <optional>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "dev/befehle.hpp"
#include "dev/referenzmatcher.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "recognition/rovaz.hpp"

namespace {

namespace fs = std::filesystem;
using qv::matcher::ItemMatcher;
namespace rz = qv::rovaz;

// Indexed by slot_index: the slug each tower cell of game.png must give, nullopt for a cell that
// must read as empty. Cell 0 is the one empty cell, so a false hit is tested there; the other five
// are what the count without the flip is measured against.
const std::array<std::optional<std::string>, 6> EXPECTED = {std::nullopt, "icy_axe",  "ice_spear",
                                                            "spyglass",   "spyglass", "silver_lance"};

// Each point brings its own leading space, so a label can stand directly before the result; no
// points give an empty string.
std::string punkte(const std::vector<qv::capture::Punkt>& p) {
  std::string s;
  for (const auto& [x, y] : p) s += fmt::format(" ({}, {})", x, y);
  return s;
}

// Each cell framed green when recognised, orange otherwise, with its index, German
// name or "leer" and its score; cut to the cells plus 60 px. False when it could not be written.
bool check_zeichnen(const cv::Mat& bild, const rz::RovazResults& zellen, const fs::path& ziel) {
  // Copying a cv::Mat shares its pixels; the deep copy keeps the frames and labels out of the
  // caller's picture.
  cv::Mat b = bild.clone();
  cv::Rect alle;
  for (const auto& z : zellen) {
    const cv::Rect r(z.slot_rect[0], z.slot_rect[1], z.slot_rect[2], z.slot_rect[3]);
    // The first cell starts the union itself, so the empty rectangle at (0, 0) never takes part in
    // the bounds.
    alle = alle.empty() ? r : (alle | r);
    const cv::Scalar farbe = z.item ? cv::Scalar(60, 200, 60) : cv::Scalar(0, 140, 255);
    cv::rectangle(b, r, farbe, 3);
    const std::string name = z.item ? ItemMatcher::label(z) : "leer";
    cv::putText(b, fmt::format("{} {} {:.2f}", z.slot_index, name, z.score), {r.x + 6, r.y + 24},
                cv::FONT_HERSHEY_SIMPLEX, 0.7, farbe, 2, cv::LINE_AA);
  }
  // The intersection keeps the cut inside the picture, as OpenCV throws on a region that reaches
  // outside. Cells starting at x = 40 would give -20, which becomes 0.
  const cv::Rect ausschnitt =
      cv::Rect(alle.x - 60, alle.y - 60, alle.width + 120, alle.height + 120) & cv::Rect(0, 0, b.cols, b.rows);
  // With the error_code a folder that cannot be created does not throw; the result of the write
  // alone decides what is returned.
  std::error_code ec;
  fs::create_directories(ziel.parent_path(), ec);
  return qv::bildcodec::schreiben(ziel.string(), b(ausschnitt));
}

// Judges the mirrored tower reading cell by cell, then repeats it without the flip as a
// counter-check, then reads the shop with the same matcher. Score ranges, run time, geometry and
// the check picture are only printed; the pruefe calls alone decide the outcome.
int selbstpruefung() {
  qv::pruefrahmen::Pruefung p;
  qv::dev::Referenz referenz;
  // A code here means the closing line is already printed. Past this point both the picture and
  // the matcher are set, which the dereferences of m rely on.
  if (const auto code = qv::dev::referenz_laden(referenz, p)) return *code;
  const cv::Mat& bild = referenz.bild;
  auto& m = referenz.matcher;
  const auto rahmen = qv::capture::bildrahmen(bild);
  const auto groesse = rz::rovaz_slot_size_for(rahmen);
  std::cout << "Zentren:" << punkte(rz::rovaz_slot_centers_for(rahmen)) << "\n";
  std::cout << fmt::format("Zelle {}x{}, Skala {}, Schwelle {}, gespiegelt {}\n", groesse.first, groesse.second,
                           rz::rovaz_sprite_scale_for(rahmen), rz::ROVAZ_MATCH_THRESHOLD, rz::ROVAZ_MIRRORED ? "ja" : "nein");

  rz::read_rovaz_detailed(*m, rahmen);  // warm-up
  // This second reading is the one judged, and its duration is the run time printed below.
  const auto zellen = rz::read_rovaz_detailed(*m, rahmen);
  // The ranges start reversed, so the first score between 0 and 1 sets both ends.
  double belegt_min = 1.0, belegt_max = 0.0, leer_min = 1.0, leer_max = 0.0;
  for (const auto& z : zellen) {
    const auto slug = z.item ? std::optional(z.item->slug) : std::nullopt;
    // std::tie yields references, so mn and mx write straight into the chosen range. The range is
    // picked by what the cell should hold, not by what was read: a missed item still lowers
    // belegt_min.
    auto [mn, mx] = EXPECTED[static_cast<std::size_t>(z.slot_index)] ? std::tie(belegt_min, belegt_max)
                                                                       : std::tie(leer_min, leer_max);
    mn = std::min(mn, z.score);
    mx = std::max(mx, z.score);
    p.pruefe(slug == EXPECTED[static_cast<std::size_t>(z.slot_index)],
             fmt::format("Zelle {} (Reihe {}, Spalte {})", z.slot_index, z.row, z.column),
             fmt::format("{:<14} Score {:.4f}  bester {}", slug.value_or("leer"), z.score, z.best_sprite.value_or("-")));
  }
  std::cout << fmt::format("Belegte Zellen {:.4f}..{:.4f}, leere {:.4f}..{:.4f}; Schwelle dazwischen: {}\n", belegt_min,
                           belegt_max, leer_min, leer_max,
                           leer_max < rz::ROVAZ_MATCH_THRESHOLD && rz::ROVAZ_MATCH_THRESHOLD <= belegt_min ? "ja" : "nein");
  std::cout << fmt::format("Laufzeit {:.1f} ms\n", zellen.duration_ms());
  std::cout << "read_rovaz:";
  for (const auto& s : rz::read_rovaz(*m, rahmen)) std::cout << " " << s.value_or("–");
  std::cout << "\n";

  // The tower's centres, cell size and scale go straight to the matcher, with no mirroring
  // requested.
  qv::matcher::Aufruf ohne_spiegel;
  ohne_spiegel.slot_centers = rz::rovaz_slot_centers_for(rahmen);
  ohne_spiegel.slot_size = groesse;
  ohne_spiegel.scale = rz::rovaz_sprite_scale_for(rahmen);
  // Without the flip a cell may still reach the threshold with some look-alike of the
  // sample set; what shows that the flip matters is whether the right item comes out.
  const auto ohne = m->match_slots(bild, ohne_spiegel);
  int belegt = 0, richtig_ohne = 0;
  for (std::size_t i = 0; i < ohne.size(); ++i) {
    if (!EXPECTED[i]) continue;
    ++belegt;
    if (ohne[i].item && ohne[i].item->slug == *EXPECTED[i]) ++richtig_ohne;
  }
  // Passes when at least one of the five occupied cells is wrong or unread: 4 of 5 right is
  // enough, 5 of 5 fails, because then the picture could not tell a mirrored reading from a plain
  // one.
  p.pruefe(richtig_ohne < belegt, "ohne Spiegelung nicht alles richtig gelesen (das Bild prueft die Spiegelung)",
           fmt::format("{} von 6 erkannt, davon richtig {} von {} belegten", ohne.hits().size(), richtig_ohne, belegt));

  // The same matcher has just worked with the tower's geometry; a default call must still give the
  // known shop items. A field without an expected slug is passed over.
  const auto laden = m->match_slots(bild);
  bool laden_gleich = true;
  for (std::size_t i = 0; i < laden.size(); ++i)
    if (qv::dev::LADEN_SLUGS[i] && qv::dev::erkannter_slug(laden[i]) != qv::dev::LADEN_SLUGS[i]) laden_gleich = false;
  p.pruefe(laden_gleich, "Shop-Felder nach dem Turm unveraendert");

  // The geometry needs only the size, so an empty picture will do. The first entry is spelled
  // std::pair because the list's type is deduced from it.
  for (const auto& [gw, gh] : {std::pair{3440, 1440}, {2560, 1440}, {1920, 1080}, {3840, 2160}, {1600, 900}}) {
    const auto r = qv::capture::bildrahmen(cv::Mat(), gw, gh);
    const auto g = rz::rovaz_slot_size_for(r);
    std::cout << fmt::format("  {}x{}: Zelle {}, Skala {}, Zentren{}\n", gw, gh, g.first, rz::rovaz_sprite_scale_for(r),
                             punkte(rz::rovaz_slot_centers_for(r)));
  }
  // A check picture that cannot be written changes only the printed line, not the verdict.
  const fs::path check = qv::pfade::pruefbilder_dir() / "rovaz" / "rovaz_check.png";
  std::cout << (check_zeichnen(bild, zellen, check) ? "Pruefbild: " : "Pruefbild nicht schreibbar: ") << check.string()
            << "\n";
  m->close();
  return p.abschluss();
}

qv::dev::Befehl rovaz{"rovaz", "befehlszeile.modul.rovaz",
                      [] { return selbstpruefung(); }};

}  // namespace
