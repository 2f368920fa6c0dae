#pragma once
// The compendium developer tool: builds codex.json and extends items.json (through
// the builder), and checks the result against the shipped data in a console report.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::codex {
class Codex;
}

namespace qv::codex_werkzeug {

namespace fs = std::filesystem;
using Json = json_io::Json;

struct Pruefergebnis {
  std::vector<std::string> fehler;
  std::vector<std::string> warnungen;
  // Steps that could not run, with why (a damaged codex.json has no file time to move).
  std::vector<std::pair<std::string, std::string>> uebersprungen;
  Json befunde = Json::object();  // the findings of the steps, by name
  bool ok = false;
};

// The self-check on a data folder. `entwurf`: a folder holding a new codex.json and
// items.json that are not written yet (the build judges them there before they replace
// the folder's); the run archive and the images are still the data folder's.
Pruefergebnis selbstpruefung(const std::optional<fs::path>& datenverz = std::nullopt,
                             const std::optional<fs::path>& entwurf = std::nullopt);
// Runs the self-check and prints it; 0 when it passed, else 1.
int bericht(const std::optional<fs::path>& datenverz = std::nullopt);
// The tally of the run archive's identifiers of verlauf.json in the folder.
Json _pruefe_verlauf(const codex::Codex& codex, const fs::path& ordner);
// The command line; the exit code. datenverz: the writable data folder when absent.
int main_(const std::vector<std::string>& argumente, const std::optional<fs::path>& datenverz = std::nullopt);

}  // namespace qv::codex_werkzeug
