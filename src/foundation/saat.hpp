#pragma once
// Seeding of the shipped data into the writable data folder (part of the pfade module).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::pfade {

struct Saatbilanz {
  std::string betrieb;
  std::vector<std::string> gesaet;
  std::vector<std::string> erneuert;
  std::vector<std::string> behalten;
  int sprites = 0;
  std::vector<std::string> fehler;
  std::optional<std::string> uebersprungen;
  std::optional<std::vector<std::string>> verschmolzen;
};

// Runs the seeding once per process and returns its remembered result.
const Saatbilanz& bereit();
// One seeding run.
Saatbilanz erstbefuellen(bool verbose = false);

}  // namespace qv::pfade
