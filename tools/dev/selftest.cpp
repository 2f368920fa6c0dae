// The developer self-test that the settings view's advanced card starts: the
// reference picture first, then every module's self-check that needs neither a
// window nor the game, one after the other in this process (so that ending
// this process's group ends all of them). The last line is the verdict.
#include <array>
#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "dev/befehle.hpp"

namespace {

// shots/game.png and the reference pictures come first: the recognition checks read them.
constexpr std::array<std::string_view, 21> MODULE = {
    "referenzbild", "matcher",      "rovaz",       "capture",        "shop_preise",   "seltenheit_lesen",
    "bildfakten",   "shop_gedaechtnis", "ocr_probe", "gegner_lesen", "paket_lesen",   "scoring",
    "gegner_archiv", "pfade",       "version",     "app_config",     "run_schema",    "build_identity",
    "eigene_builds", "ausfuhr",     "sprache"};

int selbsttest() {
  int bestanden = 0, gesamt = 0;
  std::vector<std::string> gescheitert;
  for (const auto modul : MODULE) {
    const auto eintrag = qv::dev::befehle().find(std::string(modul));
    if (eintrag == qv::dev::befehle().end()) continue;
    ++gesamt;
    std::cout << "=== " << modul << std::endl;
    const auto start = std::chrono::steady_clock::now();
    int code = 1;
    try {
      code = eintrag->second.aufruf({});
    } catch (const std::exception& e) {
      std::cout << "Ausnahme: " << e.what() << "\n";
    } catch (...) {
      std::cout << "Ausnahme unbekannter Art\n";
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << fmt::format("--- {} {} ({:.1f} s)", modul, code == 0 ? "bestanden" : fmt::format("FEHLER {}", code), s)
              << std::endl;
    if (code == 0)
      ++bestanden;
    else
      gescheitert.emplace_back(modul);
  }
  std::cout << "\n";
  if (gescheitert.empty()) {
    std::cout << fmt::format("Alle {} Selbstpruefungen bestanden.", gesamt) << std::endl;
    return 0;
  }
  std::cout << fmt::format("{} von {} Selbstpruefungen bestanden, nicht: {}", bestanden, gesamt,
                           fmt::join(gescheitert, ", "))
            << std::endl;
  return 1;
}

qv::dev::Befehl befehl{"selftest", "Alle Selbstpruefungen ohne Fenster und ohne Spiel nacheinander (Erweitert: Ausfuehren)",
                       [] { return selbsttest(); }};

}  // namespace
