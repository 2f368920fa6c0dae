// Developer checks of the game window, the grab and the played-area geometry:
// the live window (reported, not judged), the played area measured on the
// reference screenshot, the calibrated shop centres, and the shop fields found
// in reference pictures.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "dev/befehle.hpp"
#include "dev/capture_dynamik.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pywerte.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "recognition/referenzlayout.hpp"

namespace {

using namespace qv;

// Position and size, not two corners: the last two numbers are width and height.
std::string kasten_text(const capture::ContentRect& c) {
  return fmt::format("({}, {}, {}, {})", c.x, c.y, c.width, c.height);
}

// Reports the live game window; its outcome does not count, and without a game
// window it could not run.
void pruefe_fenster(pruefrahmen::Pruefung& p) {
  std::cout << "=== 1. Spielfenster ===" << std::endl;
  const auto fenster = capture::find_game_window();
  if (!fenster) {
    p.ueberspringe("Spielfenster", "kein Spielfenster gefunden");
    return;
  }
  std::cout << "  Fenster: " << json_io::text(json_io::Json(*fenster), -1) << std::endl;
  std::cout << "  Aktiv: " << pywerte::repr(capture::is_game_active(fenster)) << std::endl;
  const cv::Mat bild = capture::grab_window(fenster);
  if (bild.empty()) {
    p.ueberspringe("Spielfenster", "Aufnahme fehlgeschlagen");
    return;
  }
  // Plain mean of the first three channels on the scale from 0 to 255: channel means of 30, 60 and
  // 90 give 60.
  const double helligkeit = cv::mean(bild)[0] / 3 + cv::mean(bild)[1] / 3 + cv::mean(bild)[2] / 3;
  std::cout << fmt::format("  Aufnahme: {}x{}, mittlere Helligkeit {:.1f}", bild.cols, bild.rows, helligkeit)
            << std::endl;
  // A nearly black grab ends the report with a hint, before an area is measured or fields are
  // drawn on a picture that shows nothing.
  if (helligkeit < 4) {
    std::cout << "  WARNUNG: nahezu schwarz -> exklusives Vollbild? Im Spiel auf randlosen Fenstermodus stellen."
              << std::endl;
    return;
  }
  const auto flaeche = capture::detect_content_rect(bild);
  std::cout << "  Spielflaeche gemessen: " << kasten_text(flaeche) << std::endl;
  // Drawing changes pixels in place and a plain Mat copy shares them, so the frames go on a clone;
  // bild is still needed unmarked to work out the fields.
  cv::Mat pruefbild = bild.clone();
  cv::rectangle(pruefbild, cv::Rect(flaeche.x, flaeche.y, flaeche.width, flaeche.height), {0, 165, 255}, 3);
  for (const auto& [x, y, w, h] : capture::slot_rects_for(capture::bildrahmen(bild))) {
    cv::rectangle(pruefbild, cv::Rect(x, y, w, h), {0, 255, 0}, 2);
  }
  const auto ziel = qv::pfade::pruefbilder_dir() / "capture_live.png";
  // The picture is written while the condition is evaluated; a failed write changes the printed
  // text but no verdict.
  std::cout << (qv::bildcodec::schreiben(ziel.string(), pruefbild) ? "  Bild: " : "  Bild nicht schreibbar: ") << ziel.string()
            << std::endl;
}

void pruefe_letterbox(pruefrahmen::Pruefung& p) {
  std::cout << "=== 2. Spielflaeche im Referenzbild ===" << std::endl;
  const auto pfad = capture::shots() / "game.png";
  const auto bild = capture::referenzbild_lesen(pfad);
  if (!bild) {
    p.ueberspringe("Spielflaeche im Referenzbild", pfad.string() + " " + bild.error() + " (quarn-dev referenzbild zeichnet es)");
    return;
  }
  const auto gemessen = capture::detect_content_rect(*bild);
  const auto& soll = referenzlayout::REF_CONTENT;
  // Position and size may each be off by up to 5 pixels: a difference of 5 passes, 6 in a single
  // value fails the check.
  const bool ok = std::abs(gemessen.x - soll.x) <= 5 && std::abs(gemessen.y - soll.y) <= 5 &&
                  std::abs(gemessen.width - soll.width) <= 5 && std::abs(gemessen.height - soll.height) <= 5;
  p.pruefe(ok, "Spielflaeche im Referenzbild",
           fmt::format("gemessen {}, erwartet {}", kasten_text(gemessen), kasten_text(soll)));
}

void pruefe_slots(pruefrahmen::Pruefung& p) {
  std::cout << "=== 3. Kalibrierte Shop-Felder ===" << std::endl;
  // An empty picture with the reference width and height is enough to calculate the centres, so
  // this check runs without a file.
  const auto zentren = capture::slot_centers_for(capture::bildrahmen(cv::Mat(), referenzlayout::REF_SIZE.first, referenzlayout::REF_SIZE.second));
  for (std::size_t i = 0; i < zentren.size(); ++i) {
    const auto [x, y] = zentren[i];
    // The stored centre is looked up by the same index, so the calculation must yield the same
    // order and no more centres than SHOP_SLOT_CENTERS holds.
    const auto [sx, sy] = referenzlayout::SHOP_SLOT_CENTERS[i];
    p.pruefe(std::abs(x - sx) <= 30 && std::abs(y - sy) <= 30, fmt::format("Feld {}", i + 1),
             fmt::format("({}, {}) gespeichert ({}, {})", x, y, sx, sy));
  }
  // Four 16:9 sizes and one 4:3 size, reported without a verdict because the stored centres belong
  // to the reference size. The first entry spells out std::pair to fix the element type of the
  // list; the others convert to it.
  for (const auto& [w, h] : {std::pair{2560, 1440}, {1920, 1080}, {3840, 2160}, {1600, 900}, {1920, 1440}}) {
    const auto rahmen = capture::bildrahmen(cv::Mat(), w, h);
    std::string liste;
    // Each centre brings its own leading space, which is why the format below has none after
    // "Zentren".
    for (const auto& [x, y] : capture::slot_centers_for(rahmen)) liste += fmt::format(" ({}, {})", x, y);
    const auto [sw, sh] = capture::slot_size_for(rahmen);
    p.info(fmt::format("{}x{}: Flaeche {}, Feld {}x{}, Skala {}, Zentren{}", w, h, kasten_text(rahmen.bereich), sw, sh,
                       pywerte::repr(capture::sprite_scale_for(rahmen)), liste));
  }
}

qv::dev::Befehl capture_befehl{"capture", "befehlszeile.modul.capture",
                               [] {
                                 // One Pruefung goes through the four checks in turn, so their
                                 // verdicts and skips add up and abschluss gives the exit code for
                                 // the whole command.
                                 pruefrahmen::Pruefung p;
                                 pruefe_fenster(p);
                                 pruefe_letterbox(p);
                                 pruefe_slots(p);
                                 qv::dev::pruefe_dynamik(p);
                                 return p.abschluss();
                               }};

}  // namespace
