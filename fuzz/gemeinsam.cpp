#include "gemeinsam.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace qv::fuzz {
namespace fs = std::filesystem;

const fs::path& wurzel() {
  static const fs::path w = [] {
    std::string muster = (fs::temp_directory_path() / "quarn-fuzz-XXXXXX").string();
    if (!::mkdtemp(muster.data())) throw std::runtime_error("mkdtemp");
    const fs::path p = muster;
    for (const auto& [name, ordner] : {std::pair{"QUARN_DATEN", "daten"}, std::pair{"LOCALAPPDATA", "lokal"},
                                       std::pair{"APPDATA", "roaming"}, std::pair{"HOME", "heim"}}) {
      fs::create_directories(p / ordner);
      ::setenv(name, (p / ordner).c_str(), 1);
    }
    // Nothing of the real machine's programs folder is looked at.
    ::unsetenv("ProgramFiles(x86)");
    ::setenv("QUARN_LAUFWERKE", (p / "laufwerke").c_str(), 1);
    ::setenv("QUARN_REGISTRY", (p / "registry.json").c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(wurzel(), ec);
    });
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
