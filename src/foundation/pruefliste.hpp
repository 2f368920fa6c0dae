#pragma once
// The tally of a developer self-check: one line per check, marked OK or FEHL with
// the value found, and the closing "Ergebnis" line whose verdict is the exit code.
#include <string_view>

namespace qv::pruefliste {

class Pruefliste {
 public:
  // Prints "  OK    <was>: <wert>" or "  FEHL  <was>: <wert>"; returns ok.
  bool pruefe(bool ok, std::string_view was, std::string_view wert);
  int bestanden() const { return bestanden_; }
  int fehlgeschlagen() const { return fehlgeschlagen_; }
  // Prints "Ergebnis: <n> bestanden, <m> fehlgeschlagen"; 0 when nothing failed, else 1.
  int ergebnis() const;

 private:
  int bestanden_ = 0;
  int fehlgeschlagen_ = 0;
};

}  // namespace qv::pruefliste
