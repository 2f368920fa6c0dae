// Developer command line of the price reader: cuts the own digit templates anew,
// builds the price set and shows what it holds.
#include <iostream>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "recognition/shop_preise.hpp"

namespace {

namespace sp = qv::shop_preise;

int ausfuehren() {
  std::cout << "=== 1. Ziffernvorlagen ===\n";
  // One message per row of the repair table, in its order.
  const auto meldungen = sp::vorlagen_erneuern();
  for (std::size_t i = 0; i < meldungen.size() && i < sp::NEUE_ZIFFERN.size(); ++i) {
    std::cout << fmt::format("  '{}': {}\n", sp::NEUE_ZIFFERN[i].zeichen, meldungen[i]);
  }
  const auto satz = sp::ziffernsatz(true);
  if (!satz) {
    std::cout << "  FEHLER: " << satz.error() << "\n";
    return 1;
  }
  if (!*satz) {
    std::cout << "  Kein Ziffernsatz vorhanden (shots/ziffern fehlt) - Preise werden nie gelesen.\n";
    return 1;
  }
  const auto& s = **satz;
  const std::string fehlend = s.fehlende();
  const auto sechs = s.ar().find('6');
  const bool sechs_ok = sechs != s.ar().end() && sechs->second >= sp::NEUE_AR[0] && sechs->second <= sp::NEUE_AR[1];
  std::cout << "  Zeichen: " << s.zeichen() << "\n  fehlend: " << (fehlend.empty() ? "-" : fehlend) << "\n";
  std::cout << "  '6' Seitenverhaeltnis: "
            << (sechs == s.ar().end() ? std::string("fehlt") : fmt::format("{:.3f}", sechs->second))
            << (sechs_ok ? "  ok" : "  FEHLER (Splitter-Vorlage)") << "\n";
  return sechs_ok ? 0 : 1;
}

qv::dev::Befehl shop_preise{"shop_preise", "Preis-Ziffernvorlagen erneuern und den Preissatz pruefen",
                            [](const std::vector<std::string>& argumente) {
                              if (!argumente.empty()) {
                                std::cerr << "Aufruf: quarn-dev shop_preise (ohne Argumente)\n";
                                return 2;
                              }
                              return ausfuehren();
                            }};

}  // namespace
