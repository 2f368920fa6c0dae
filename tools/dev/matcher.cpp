// quarn-dev matcher: the item matcher's self-check on the reference picture game.png
// in the pictures folder (quarn-dev referenzbild draws one).
#include <algorithm>
#include <iostream>
#include <optional>

#include <fmt/format.h>
#include <opencv2/imgcodecs.hpp>

#include "dev/befehle.hpp"
#include "dev/referenzmatcher.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace {

using qv::matcher::ItemMatcher;

// The names on the reference picture's six calibrated fields; the fourth is not judged.
const std::array<std::optional<std::string>, 6> EXPECTED = {"Hackbeil",    "Elfenschild",     "Hackbeil", std::nullopt,
                                                            "Silberlanze", "Zwielichtsklinge"};

int selbstpruefung() {
  qv::dev::Referenz referenz;
  if (const auto code = qv::dev::referenz_laden(referenz)) return *code;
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

  bool alle = true;
  for (std::size_t i = 0; i < ergebnis.size(); ++i) {
    const auto& r = ergebnis[i];
    const std::string name = ItemMatcher::label(r);
    const double abstand = r.candidates.size() > 1 ? r.candidates[0].first - r.candidates[1].first : 0.0;
    std::string urteil = "  -  ";
    if (EXPECTED[i]) {
      const bool ok = name == *EXPECTED[i];
      alle = alle && ok;
      urteil = ok ? " OK  " : "FEHL ";
    }
    std::cout << fmt::format("  {} Feld {}: {:<20} Score {:.4f}  Abstand zum Zweiten {:.4f}{}\n", urteil, i + 1, name,
                             r.score, abstand, EXPECTED[i] ? " (erwartet " + *EXPECTED[i] + ")" : "");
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

  // Under the test suite the time is reported, not judged: a busy machine says nothing about the matcher.
  const bool bewertet = qv::pruefrahmen::zeiten_bewerten();
  const bool schnell = !bewertet || zeiten.back() < 1000.0;
  std::cout << (!bewertet ? "ZEIT" : schnell ? "ok" : "FEHLER") << ": schlechtester Lauf "
            << fmt::format("{:.1f}", zeiten.back()) << " ms (Grenze 1000 ms" << (bewertet ? ")" : ", nicht bewertet)")
            << "\n";
  std::cout << (alle && schnell ? "OK: alle erwarteten Namen erkannt" : "FEHLER: Selbsttest nicht bestanden") << "\n";
  m->close();
  return alle && schnell ? 0 : 1;
}

qv::dev::Befehl matcher{"matcher", "Selbsttest des Item-Matchers auf dem Referenzbild game.png",
                        [] { return selbstpruefung(); }};

}  // namespace
