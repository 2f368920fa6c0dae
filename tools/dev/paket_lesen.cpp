// Developer command line of the pack-label reader: its self-check, or with --lernen
// the learning of word templates.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "dev/befehle.hpp"
#include "evaluation/begegnungen.hpp"
#include "recognition/paket_lernen.hpp"
#include "recognition/paket_lesen.hpp"

namespace {
namespace pl = qv::paket_lesen;

// The languages the game speaks: a capture log holds labels in one of them.
std::vector<std::string> spielsprachen() {
  std::vector<std::string> codes;
  for (const auto& [locale, code] : qv::begegnungen::LOCALES) codes.emplace_back(code);
  return codes;
}

qv::dev::Befehl paket_lesen{"paket_lesen", "befehlszeile.modul.paket_lesen",
                            {{"--lernen", "befehlszeile.modul.paket_lesen.lernen"},
                             {.name = "sprache", .hilfe = "befehlszeile.modul.paket_lesen.sprache", .woerter = spielsprachen(),
                              .nur_mit = "--lernen"}},
                            [](const std::vector<std::string>& argumente) {
                              if (!argumente.empty()) return pl::lernen_kommandozeile(argumente);
                              return pl::selbstpruefung();
                            }};

}  // namespace
