// quarn-dev diagnose: a one-off diagnosis of the recognition on the current game
// picture. Finds the game window, captures it, finds the shop fields, matches
// every field against all item sprites and prints per field its candidates in
// German lines; the crops and an overview picture go into a run folder below
// shots/diagnose. The overlay view's recognition check runs this as a child
// process and reads these lines:
//
//   6 Felder im Bild gefunden (dynamisch)
//   --- Feld 1  Mitte (1635,400) ---
//       0.912  Hackbeil               [Neutral]  <-- genommen
//       -> verworfen: bester Wert 0.402 liegt unter der Schwelle 0.55
//       keine Kandidaten
//   ============================================================
//   5 von 6 Feldern erkannt, 128 ms
//
// Without a shop on screen it prints "KEIN LADEN ERKANNT" and a balance of 0.
// A failure ends 1 with one line "SystemExit: <reason>" on the error stream.
#include <chrono>
#include <iostream>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qv;

int abbruch(const std::string& grund) {
  std::cerr << "SystemExit: " << grund << std::endl;
  return 1;
}

std::string name_von(const matcher::ItemMatcher& m, const std::string& sprite) {
  const auto item = m.item_for_sprite(sprite);
  if (!item) return sprite;
  return !item->name_de.empty() ? item->name_de : !item->name.empty() ? item->name : sprite;
}

std::string pack_von(const matcher::ItemMatcher& m, const std::string& sprite) {
  const auto item = m.item_for_sprite(sprite);
  return item && !item->pack.empty() ? item->pack : "-";
}

int ausfuehren() {
  const auto fenster = capture::find_game_window();
  if (!fenster) return abbruch("Kein Spielfenster gefunden – läuft Quarn Zezez?");
  const cv::Mat bild = capture::grab_window(fenster);
  if (bild.empty()) return abbruch("Das Spielfenster ließ sich nicht aufnehmen.");
  const fs::path ordner = pfade::diagnose_lauf_dir();
  qv::bildcodec::schreiben((ordner / "bild.png").string(), bild);

  const auto [zentren, quelle] = capture::shop_slots_for(capture::bildrahmen(bild, fenster->width, fenster->height));
  if (zentren.empty()) {
    std::cout << "KEIN LADEN ERKANNT (" << quelle << ")\n" << std::string(60, '=') << "\n"
              << "0 von 0 Feldern erkannt, 0 ms" << std::endl;
    return 0;
  }
  std::cout << zentren.size() << " Felder im Bild gefunden (" << quelle << ")\n";

  std::unique_ptr<matcher::ItemMatcher> m;
  try {
    m = std::make_unique<matcher::ItemMatcher>(pfade::daten_dir());
  } catch (const std::exception& e) {
    return abbruch(std::string("Matcher nicht baubar: ") + e.what());
  }
  const auto start = std::chrono::steady_clock::now();
  matcher::Aufruf aufruf;
  aufruf.slot_centers = zentren;
  const auto rahmen = capture::bildrahmen(cv::Mat(), fenster->width, fenster->height);
  aufruf.slot_size = capture::slot_size_for(rahmen);
  aufruf.scale = capture::sprite_scale_for(rahmen);
  aufruf.top_n = 3;
  matcher::SlotResults ergebnisse;
  try {
    ergebnisse = m->match_slots(bild, aufruf);
  } catch (const std::exception& e) {
    m->close();
    return abbruch(std::string("Abgleich gescheitert: ") + e.what());
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  cv::Mat uebersicht = bild.clone();
  int erkannt = 0;
  for (std::size_t i = 0; i < ergebnisse.size(); ++i) {
    const auto& r = ergebnisse[i];
    const auto [x, y] = zentren[i];
    std::cout << fmt::format("--- Feld {}  Mitte ({},{}) ---\n", i + 1, x, y);
    if (r.candidates.empty()) std::cout << "    keine Kandidaten\n";
    for (const auto& [wert, sprite] : r.candidates) {
      const bool genommen = r.matched && r.sprite == sprite;
      std::cout << fmt::format("    {:.3f}  {:<22} [{}]{}\n", wert, name_von(*m, sprite), pack_von(*m, sprite),
                               genommen ? "  <-- genommen" : "");
    }
    if (!r.matched && !r.candidates.empty())
      std::cout << fmt::format("    -> verworfen: bester Wert {:.3f} liegt unter der Schwelle {:.2f}\n",
                               r.candidates.front().first, m->threshold());
    if (r.matched) ++erkannt;
    const auto [kx, ky, kb, kh] = r.slot_rect;
    const cv::Rect kasten = cv::Rect(kx, ky, kb, kh) & cv::Rect(0, 0, bild.cols, bild.rows);
    if (kasten.area() > 0) {
      qv::bildcodec::schreiben((ordner / fmt::format("feld_{}.png", i + 1)).string(), bild(kasten));
      cv::rectangle(uebersicht, kasten, r.matched ? cv::Scalar(106, 200, 126) : cv::Scalar(63, 128, 217), 3);
    }
  }
  m->close();
  qv::bildcodec::schreiben((ordner / "uebersicht.png").string(), uebersicht);
  std::cout << std::string(60, '=') << "\n"
            << fmt::format("{} von {} Feldern erkannt, {} ms", erkannt, ergebnisse.size(), ms.count()) << "\n"
            << "Bilder: " << ordner.string() << std::endl;
  return 0;
}

qv::dev::Befehl diagnose{"diagnose", "befehlszeile.modul.diagnose",
                         [] {
                           try {
                             return ausfuehren();
                           } catch (const std::exception& e) {
                             return abbruch(e.what());
                           }
                         }};

}  // namespace
