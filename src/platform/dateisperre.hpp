#pragma once
// A lock that only one process holds at a time and that the system frees the
// moment its holder ends, however it ends (flock on a file). The file stays
// behind; only the lock on it counts, never its content.
#include <chrono>
#include <expected>
#include <filesystem>

namespace qv::platform {

class Dateisperre {
 public:
  enum class Ergebnis { genommen, besetzt };
  Dateisperre() = default;
  ~Dateisperre();
  Dateisperre(Dateisperre&& o) noexcept;
  Dateisperre& operator=(Dateisperre&& o) noexcept;
  Dateisperre(const Dateisperre&) = delete;
  Dateisperre& operator=(const Dateisperre&) = delete;

  // Creates the file when missing (private to the user) and takes the lock
  // without waiting: besetzt when another holder has it; the system error number
  // when the file can't be made or opened. The file is not inherited by child programs.
  static std::expected<Ergebnis, int> nehmen(const std::filesystem::path& datei, Dateisperre& halter);
  // The same, waiting up to `frist` for another holder to let go: besetzt when it never did.
  // A file that exists but may only be read is locked all the same (the lock needs no writing).
  static std::expected<Ergebnis, int> warten(const std::filesystem::path& datei, Dateisperre& halter,
                                             std::chrono::milliseconds frist);

  bool gehalten() const { return fd_ >= 0; }
  void freigeben();

 private:
  int fd_ = -1;
};

}  // namespace qv::platform
