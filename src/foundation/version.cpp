/*
 * Splits a dotted version text into four numbers and checks that splitting against a fixed table
 * of cases, after printing the program's names.
 */
#include "foundation/version.hpp"

#include <iostream>
#include <string>

#include <fmt/format.h>

#include "foundation/pruefrahmen.hpp"

namespace qv::version {

std::array<int, 4> version_tupel(std::string_view version) {
  // Without a "-", find returns npos and substr keeps the whole text.
  version = version.substr(0, version.find('-'));
  std::array<int, 4> zahlen{0, 0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 4 && start <= version.size(); ++i) {
    const std::size_t ende = std::min(version.find('.', start), version.size());
    int wert = 0;
    // Characters other than digits are skipped, so "1a2" reads as 12. The largest result is
    // 99,999,999 * 10 + 9 = 999,999,999, which fits an int; further digits are dropped.
    for (char c : version.substr(start, ende - start))
      // A version from outside may carry any number of digits: stop before overflowing.
      if (c >= '0' && c <= '9' && wert < 100'000'000) wert = wert * 10 + (c - '0');
    zahlen[i] = wert;
    // "1.0" ends here in the second pass, and the last two numbers stay 0.
    if (ende == version.size()) break;
    start = ende + 1;
  }
  return zahlen;
}

int selbstpruefung() {
  const auto t = version_tupel();
  std::cout << fmt::format("{} {} ({}.{}.{}.{})\n", PRODUKT, VERSION, t[0], t[1], t[2], t[3]);
  std::cout << "  " << KURZNAME << "\n  " << AUTOR << "\n  " << BESCHREIBUNG << "\n";
  struct Fall {
    std::string_view eingabe;
    std::array<int, 4> erwartet;
  };
  const Fall faelle[] = {{"0.9.2", {0, 9, 2, 0}},
                         {"1.0", {1, 0, 0, 0}},
                         {"1.0.0-rc1", {1, 0, 0, 0}},
                         {"2.11.3.4", {2, 11, 3, 4}}};
  pruefrahmen::Pruefung p;
  for (const auto& f : faelle) {
    const auto r = version_tupel(f.eingabe);
    p.pruefe(r == f.erwartet, f.eingabe, fmt::format("({}, {}, {}, {})", r[0], r[1], r[2], r[3]));
  }
  return p.abschluss();
}

}  // namespace qv::version
