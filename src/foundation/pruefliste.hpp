#pragma once
// The tally of a developer self-check: one line per check, marked OK, FEHL or
// SPRUNG (could not run) with the value found, and the closing "Ergebnis" line
// whose verdict is the exit code.
#include <string_view>

namespace qv::pruefliste {

// Whether time limits are judged. Under the test suite (environment variable
// QV_ZEITEN_NUR_MELDEN set and not empty) a machine busy with other tests says
// nothing about the program, so time figures are printed but never fail a check;
// a developer running a self-check by hand gets the limits.
bool zeiten_bewerten();

class Pruefliste {
 public:
  // Prints "  OK    <was>: <wert>" or "  FEHL  <was>: <wert>"; returns ok.
  bool pruefe(bool ok, std::string_view was, std::string_view wert);
  // A check that could not run (no source tree, no game, no picture): printed as
  // "  SPRUNG  <was>: <grund>" and counted as skipped, never as passed.
  void ueberspringe(std::string_view was, std::string_view grund);
  // A time figure against its limit: judged like pruefe() when zeiten_bewerten(),
  // else printed as "  ZEIT  <was>: <wert> (nicht bewertet)" and not counted.
  bool pruefe_zeit(bool ok, std::string_view was, std::string_view wert);
  int bestanden() const { return bestanden_; }
  int fehlgeschlagen() const { return fehlgeschlagen_; }
  int uebersprungen() const { return uebersprungen_; }
  // Prints "Ergebnis: <n> bestanden, <m> fehlgeschlagen[, <k> übersprungen]";
  // 0 when nothing failed, else 1.
  int ergebnis() const;

 private:
  int bestanden_ = 0;
  int fehlgeschlagen_ = 0;
  int uebersprungen_ = 0;
};

}  // namespace qv::pruefliste
