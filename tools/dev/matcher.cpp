// quarn-dev matcher: the item matcher's self-check on the reference picture game.png
// in the pictures folder (quarn-dev referenzbild draws one).
#include <algorithm>
#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "dev/referenzmatcher.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace {

using qv::matcher::ItemMatcher;

int selbstpruefung() {
  qv::pruefrahmen::Pruefung p;
  qv::dev::Referenz referenz;
  if (const auto code = qv::dev::referenz_laden(referenz, p)) return *code;
  const cv::Mat& bild = referenz.bild;
  auto& m = referenz.matcher;
  std::cout << *m << "\n";
  std::cout << "Uebersprungen (" << m->skipped().size() << "):";
  for (const auto& s : m->skipped()) std::cout << " " << s;
  std::cout << "\n";

  m->match_slots(bild);  // warm-up
  std::vector<double> zeiten;
  qv::matcher::SlotResults ergebnis;
  for (int i = 0; i < 3; ++i) {
    ergebnis = m->match_slots(bild);
    zeiten.push_back(ergebnis.duration_ms());
  }
  std::sort(zeiten.begin(), zeiten.end());
  std::cout << fmt::format("Laufzeit: beste {:.1f} ms, Median {:.1f} ms, schlechteste {:.1f} ms\n", zeiten[0], zeiten[1],
                           zeiten[2]);

  for (std::size_t i = 0; i < ergebnis.size(); ++i) {
    const auto& r = ergebnis[i];
    const std::string name = ItemMatcher::label(r);
    const double abstand = r.candidates.size() > 1 ? r.candidates[0].first - r.candidates[1].first : 0.0;
    const std::string text = fmt::format("Feld {}", i + 1);
    const std::string detail = fmt::format("{:<20} Score {:.4f}  Abstand zum Zweiten {:.4f}", name, r.score, abstand);
    const auto& soll = qv::dev::LADEN_SLUGS[i];
    if (soll) p.pruefe(qv::dev::erkannter_slug(r) == soll, text, detail + " (erwartet " + *soll + ")");
    else p.info(text + ": " + detail + " (nicht bewertet)");
  }

  // Per-field pack filter: printed, not judged.
  qv::matcher::Aufruf gefiltert;
  using N = qv::matcher::Packnamen;
  gefiltert.pack_filter = std::vector<std::optional<N>>{N{"Neutral"}, N{"Elfen"}, N{"Neutral"}, std::nullopt,
                                                        N{"Mond"},    N{"Dunkelheit"}};
  const auto mit_filter = m->match_slots(bild, gefiltert);
  std::cout << "Mit Paketfilter:";
  for (const auto& r : mit_filter) std::cout << " " << ItemMatcher::label(r);
  std::cout << "\n";

  p.pruefe_zeit(zeiten.back() < 1000.0, "schlechtester Lauf unter 1000 ms", fmt::format("{:.1f} ms", zeiten.back()));
  m->close();
  return p.abschluss();
}

qv::dev::Befehl matcher{"matcher", "befehlszeile.modul.matcher",
                        [] { return selbstpruefung(); }};

}  // namespace
