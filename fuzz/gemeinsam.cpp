#include "gemeinsam.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "foundation/saat.hpp"
#include "foundation/tempordner.hpp"

// The set-up every target shares, once before the first input: the private root and
// its data folder. Left to the first input, seeding the shipped data (a copy and a
// sync to disk of every file) and, in a target that empties its data folder, removing
// it again was that input's time, seconds on a busy machine, and ended the run as a
// unit time-out.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)qv::fuzz::wurzel();
  if (qv::fuzz::DATENORDNER == qv::fuzz::Datenordner::leer) qv::pfade::Zwischenstand::saat_ueberspringen();
  else (void)qv::pfade::bereit();
  return 0;
}

namespace qv::fuzz {
namespace fs = std::filesystem;

const fs::path& wurzel() {
  static const fs::path w = [] {
    // A run that ends without its exit handlers (libFuzzer ends a finding with _Exit)
    // leaves the folder: its name lets the next run's sweep remove it.
    static const tempordner::Tempordner ordner("fuzz");
    const fs::path p = ordner.pfad_oder_ausnahme();
    for (const auto& [name, unterordner] : {std::pair{"QUARN_DATEN", "daten"}, std::pair{"LOCALAPPDATA", "lokal"},
                                            std::pair{"APPDATA", "roaming"}, std::pair{"HOME", "heim"}}) {
      fs::create_directories(p / unterordner);
      ::setenv(name, (p / unterordner).c_str(), 1);
    }
    // Nothing of the real machine's programs folder is looked at.
    ::unsetenv("ProgramFiles(x86)");
    ::setenv("QUARN_LAUFWERKE", (p / "laufwerke").c_str(), 1);
    ::setenv("QUARN_REGISTRY", (p / "registry.json").c_str(), 1);
    return p;
  }();
  return w;
}

void ablegen(const fs::path& datei, std::string_view bytes) {
  fs::create_directories(datei.parent_path());
  std::ofstream aus(datei, std::ios::binary | std::ios::trunc);
  aus.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> inhalt(const fs::path& ordner) {
  std::map<std::string, std::string> alles;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(ordner, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink(ec)) {
      alles[it->path().string()] = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (it->is_regular_file(ec)) {
      std::ifstream ein(it->path(), std::ios::binary);
      alles[it->path().string()] = std::string(std::istreambuf_iterator<char>(ein), {});
    }
  }
  return alles;
}

void leeren(const fs::path& ordner) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ordner, ec)) fs::remove_all(e.path(), ec);
}

std::string lesen(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

bool erhalten(const fs::path& datei, std::string_view bytes) {
  std::error_code ec;
  if (fs::is_regular_file(datei, ec) && lesen(datei) == bytes) return true;
  for (const auto& e : fs::directory_iterator(datei.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if ((name.starts_with(datei.stem().string() + ".kaputt-") || name.starts_with(datei.stem().string() + ".defekt-")) &&
        lesen(e.path()) == bytes)
      return true;
  }
  return false;
}

}  // namespace qv::fuzz
