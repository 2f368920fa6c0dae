#pragma once
// Folders the program can no longer write into, as a user meets them: a full disk
// or a folder without write permission. The full disk is a small tmpfs mounted over
// each folder (in a mount namespace of the test's own, its content copied in) and
// filled to the brim; where no file system can be mounted (no CAP_SYS_ADMIN), a file
// size limit of the process stands in, and writes fail with EFBIG instead of ENOSPC.
// The folder without write permission holds for root too: the test thread and the
// threads it starts afterwards give up their right to override file modes.
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

class Unbeschreibbar {
 public:
  enum class Art { voll, schreibgeschuetzt };

  // Before the program's threads start: a full disk mounts its file systems here.
  Unbeschreibbar(Art art, std::vector<std::filesystem::path> ordner);
  ~Unbeschreibbar();
  Unbeschreibbar(const Unbeschreibbar&) = delete;
  Unbeschreibbar& operator=(const Unbeschreibbar&) = delete;

  // From now on every write into the folders fails; what they hold stays readable.
  void sperren();
  // The system error a write meets then.
  int fehlernummer() const;
  // How the folders were made unwritable, for the test's log.
  const std::string& weise() const { return weise_; }

 private:
  Art art_;
  std::vector<std::filesystem::path> ordner_;
  std::vector<std::filesystem::path> eingehaengt_;
  bool gesperrt_ = false;
  std::string weise_;
};

}  // namespace qv::test
