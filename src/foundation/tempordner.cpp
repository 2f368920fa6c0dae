#include "foundation/tempordner.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <stdexcept>

#include <fmt/format.h>

namespace qv::tempordner {

namespace {

std::vector<fs::path> orte(std::error_code& ec) {
  std::vector<fs::path> orte;
  if (auto tmpdir = fs::temp_directory_path(ec); !ec) orte.push_back(std::move(tmpdir));
  if (orte.empty() || orte.front() != "/tmp") orte.emplace_back("/tmp");
  return orte;
}

// The owner's process id in a temporary folder's name, nothing when the name is
// not one of ours.
std::optional<pid_t> besitzer(const std::string& name) {
  // Most names in a shared /tmp are someone else's: those never reach the pattern.
  if (!name.starts_with("qv") && !name.starts_with("quarn")) return std::nullopt;
  static const std::regex muster(R"(^(qv|quarn).*pid([0-9]{1,9})-[A-Za-z0-9]{6}$)");
  std::smatch m;
  if (!std::regex_match(name, m, muster)) return std::nullopt;
  return static_cast<pid_t>(std::stol(m[2].str()));
}

}  // namespace

Tempordner::Tempordner(std::string_view name) {
  (void)reste_entfernen();
  std::error_code ec;
  const std::vector<fs::path> kandidaten = orte(ec);
  std::string gruende = ec ? "TMPDIR: " + ec.message() : "";
  for (const fs::path& ort : kandidaten) {
    std::string vorlage = (ort / fmt::format("qv-{}-pid{}-XXXXXX", name, ::getpid())).string();
    if (::mkdtemp(vorlage.data())) {
      pfad_ = vorlage;
      return;
    }
    gruende += (gruende.empty() ? "" : "; ") + ort.string() + ": " + std::strerror(errno);
  }
  fehler_ = "kein temporärer Ordner: " + gruende;
}

Tempordner::~Tempordner() {
  std::error_code ec;
  if (!pfad_.empty()) fs::remove_all(pfad_, ec);
}

const fs::path& Tempordner::pfad_oder_ausnahme() const {
  if (fehler_) throw std::runtime_error(*fehler_);
  return pfad_;
}

std::vector<fs::path> reste_entfernen() {
  std::vector<fs::path> entfernt;
  std::error_code ec;
  for (const fs::path& ort : orte(ec)) {
    std::error_code f;
    for (const auto& e : fs::directory_iterator(ort, f)) {
      const auto pid = besitzer(e.path().filename().string());
      struct stat st {};
      // Only our own folders, and only when their process is gone: a kill probe
      // that is refused (EPERM) means the process lives.
      if (!pid || *pid <= 0 || *pid == ::getpid() || ::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          st.st_uid != ::getuid())
        continue;
      if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
      std::error_code r;
      fs::remove_all(e.path(), r);
      if (!r) entfernt.push_back(e.path());
    }
  }
  return entfernt;
}

}  // namespace qv::tempordner
