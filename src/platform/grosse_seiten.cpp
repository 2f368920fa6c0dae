/*
 * Restarts the running program once so that glibc's malloc starts with huge pages on. The
 * one-argument form finds the running binary; the other either sets the environment and calls
 * execv or, finding the VORHER marker, restores the environment and returns. The marker carries
 * the old value across the exec and prevents a further restart.
 */
#include "platform/grosse_seiten.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* TUNABLES = "GLIBC_TUNABLES";
constexpr std::string_view EINSTELLUNG = "glibc.malloc.hugetlb";
// Set for the second start only: GLIBC_TUNABLES as it was, "=" and its value, or "-" when unset.
constexpr const char* VORHER = "QUARN_TUNABLES_VORHER";

std::optional<std::string> umgebung(const char* name) {
  const char* wert = std::getenv(name);
  if (!wert) return std::nullopt;
  return std::string(wert);
}

void zuruecksetzen(const std::optional<std::string>& tunables) {
  if (tunables) ::setenv(TUNABLES, tunables->c_str(), 1);
  else ::unsetenv(TUNABLES);
}

bool auf_anfrage() {
  std::ifstream ein("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string zeile;
  // The kernel brackets the mode in force, as in "always [madvise] never".
  return std::getline(ein, zeile) && zeile.find("[madvise]") != std::string::npos;
}

}  // namespace

void mit_grossen_seiten_starten(char** argv, const fs::path& programm) {
  if (const auto vorher = umgebung(VORHER)) {
    ::unsetenv(VORHER);
    // "=" alone restores an empty value, "=a=1" restores "a=1", and "-" unsets the variable.
    zuruecksetzen(vorher->starts_with('=') ? std::optional(vorher->substr(1)) : std::nullopt);
    return;
  }
  const auto tunables = umgebung(TUNABLES);
  if (programm.empty() || (tunables && tunables->find(EINSTELLUNG) != std::string::npos) || !auf_anfrage()) return;
  // Tunables are joined by colons: "a=1" becomes "a=1:glibc.malloc.hugetlb=1".
  const std::string neu = (tunables && !tunables->empty() ? *tunables + ":" : "") + std::string(EINSTELLUNG) + "=1";
  ::setenv(VORHER, tunables ? ("=" + *tunables).c_str() : "-", 1);
  ::setenv(TUNABLES, neu.c_str(), 1);
  ::execv(programm.c_str(), argv);
  // Not started again: go on as this start, with the environment as it came.
  ::unsetenv(VORHER);
  zuruecksetzen(tunables);
}

void mit_grossen_seiten_starten(char** argv) {
  std::error_code ec;
  const fs::path programm = fs::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives the empty path, which means no restart.
  mit_grossen_seiten_starten(argv, ec ? fs::path() : programm);
}

}  // namespace qv::platform
