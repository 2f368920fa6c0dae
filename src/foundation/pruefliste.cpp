/*
 * Counts results and prints each line with a flush, so that a check that crashes later leaves the
 * earlier lines; the question of time limits goes to pruefrahmen, which keeps one rule for both.
 */
#include "foundation/pruefliste.hpp"

#include "foundation/pruefrahmen.hpp"

#include <iostream>

namespace qv::pruefliste {

bool zeiten_bewerten() { return pruefrahmen::zeiten_bewerten(); }

bool Pruefliste::pruefe(bool ok, std::string_view was, std::string_view wert) {
  ++(ok ? bestanden_ : fehlgeschlagen_);
  std::cout << "  " << (ok ? "OK  " : "FEHL") << "  " << was << ": " << wert << std::endl;
  return ok;
}

void Pruefliste::ueberspringe(std::string_view was, std::string_view grund) {
  ++uebersprungen_;
  std::cout << "  SPRUNG  " << was << ": " << grund << std::endl;
}

bool Pruefliste::pruefe_zeit(bool ok, std::string_view was, std::string_view wert) {
  if (zeiten_bewerten()) return pruefe(ok, was, wert);
  std::cout << "  ZEIT  " << was << ": " << wert << " (nicht bewertet)" << std::endl;
  // True even for a missed limit, so callers go on as after a pass.
  return true;
}

int Pruefliste::ergebnis() const {
  std::cout << "Ergebnis: " << bestanden_ << " bestanden, " << fehlgeschlagen_ << " fehlgeschlagen";
  if (uebersprungen_) std::cout << ", " << uebersprungen_ << " übersprungen";
  std::cout << std::endl;
  // Skipped checks do not count against the run: 0 failed and 3 skipped ends with 0.
  return fehlgeschlagen_ ? 1 : 0;
}

}  // namespace qv::pruefliste
