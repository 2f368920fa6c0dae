#include "foundation/pruefliste.hpp"

#include <iostream>

namespace qv::pruefliste {

bool Pruefliste::pruefe(bool ok, std::string_view was, std::string_view wert) {
  ++(ok ? bestanden_ : fehlgeschlagen_);
  std::cout << "  " << (ok ? "OK  " : "FEHL") << "  " << was << ": " << wert << std::endl;
  return ok;
}

int Pruefliste::ergebnis() const {
  std::cout << "Ergebnis: " << bestanden_ << " bestanden, " << fehlgeschlagen_ << " fehlgeschlagen" << std::endl;
  return fehlgeschlagen_ ? 1 : 0;
}

}  // namespace qv::pruefliste
