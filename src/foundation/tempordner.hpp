#pragma once
// The temporary folders of the self-checks and developer commands, all of one
// form: "qv-<name>-pid<process id>-XXXXXX" below TMPDIR (else /tmp), removed with
// everything in it when its owner goes. A run that is killed removes nothing; the
// process id in the name lets the next start of any of our programs tell the
// folder of an ended process from one still in use (reste_entfernen).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::tempordner {

namespace fs = std::filesystem;

class Tempordner {
 public:
  // `name` says whose folder it is (letters, digits, "_" and "-"). Removes what
  // killed runs left first. Never throws: when no folder could be made, pfad() is
  // empty and fehler() says why.
  explicit Tempordner(std::string_view name);
  ~Tempordner();
  Tempordner(const Tempordner&) = delete;
  Tempordner& operator=(const Tempordner&) = delete;

  const fs::path& pfad() const { return pfad_; }
  const std::optional<std::string>& fehler() const { return fehler_; }
  // pfad() for a caller that cannot go on without the folder: throws
  // std::runtime_error with the reason when there is none.
  const fs::path& pfad_oder_ausnahme() const;

 private:
  fs::path pfad_;
  std::optional<std::string> fehler_;
};

// Removes, below TMPDIR and /tmp, the temporary folders of processes that have
// ended: names beginning with "qv" or "quarn" that carry "pid<n>-" and six random
// characters at their end (this form and the one of earlier versions), owned by
// this user, whose process <n> no longer exists. A live process's folder stays,
// and so does everything else. Returns the folders removed.
std::vector<fs::path> reste_entfernen();

}  // namespace qv::tempordner
