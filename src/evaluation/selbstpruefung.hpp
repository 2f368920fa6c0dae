#pragma once
// The tally of the build identity's and own builds' self-checks: one line per
// assertion ("  OK    text" or "  FEHLER text  -> value"), the failed texts kept
// for the closing lines. A check that could not run is printed as "  SPRUNG text
// -> reason" and counted apart: never as passed, never as failed.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace qv::selbstpruefung {

class Bilanz {
 public:
  bool pruefe(bool ok, std::string_view text, std::string_view wert = {}) {
    std::cout << (ok ? "  OK    " : "  FEHLER ") << text;
    if (!ok && !wert.empty()) std::cout << "  -> " << wert;
    std::cout << "\n";
    if (!ok) fehler_.emplace_back(text);
    return ok;
  }
  void ueberspringe(std::string_view text, std::string_view grund) {
    std::cout << "  SPRUNG " << text << "  -> " << grund << "\n";
    uebersprungen_.emplace_back(text);
  }
  const std::vector<std::string>& fehler() const { return fehler_; }
  const std::vector<std::string>& uebersprungen() const { return uebersprungen_; }

  // "Alle ..." and 0, or "{n} FEHLER: a; b" and 1. With skipped checks and no
  // failure the verdict names them instead of claiming that all passed.
  int ende(std::string_view bestanden) const {
    if (fehler_.empty()) return ohne_fehler(bestanden);
    std::cout << fehler_.size() << " FEHLER: ";
    for (std::size_t i = 0; i < fehler_.size(); ++i) std::cout << (i ? "; " : "") << fehler_[i];
    std::cout << std::endl;
    return 1;
  }
  // "... bestanden." and 0, or "{n} FEHLER:" with one line per failed text and 1.
  int ende_zeilenweise(std::string_view bestanden) const {
    if (fehler_.empty()) return ohne_fehler(bestanden);
    std::cout << fehler_.size() << " FEHLER:\n";
    for (const auto& f : fehler_) std::cout << "  " << f << "\n";
    std::cout << std::flush;
    return 1;
  }

 private:
  int ohne_fehler(std::string_view bestanden) const {
    if (uebersprungen_.empty()) {
      std::cout << bestanden << std::endl;
      return 0;
    }
    std::cout << "Kein FEHLER, " << uebersprungen_.size() << " uebersprungen: ";
    for (std::size_t i = 0; i < uebersprungen_.size(); ++i) std::cout << (i ? "; " : "") << uebersprungen_[i];
    std::cout << std::endl;
    return 0;
  }
  std::vector<std::string> fehler_, uebersprungen_;
};

}  // namespace qv::selbstpruefung
