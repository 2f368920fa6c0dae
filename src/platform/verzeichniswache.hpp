#pragma once
// Change notifications of one folder (not its sub-folders) with a blocking read
// that another thread can cancel: what the save watch needs to sleep until the
// game writes, and to wake at once when it is stopped.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::platform {

enum class Aenderungsart {
  angelegt,        // a file appeared under this name
  geaendert,       // content, size or change time changed
  umbenannt_alt,   // moved away under this name
  umbenannt_neu,   // moved here under this name
  entfernt,        // deleted
};

struct Aenderung {
  std::string name;  // file name inside the folder
  Aenderungsart art;
};

class Verzeichniswache {
 public:
  // Watches the folder for name, size and change-time changes; the system error number on failure.
  static std::expected<std::unique_ptr<Verzeichniswache>, int> oeffnen(const std::filesystem::path& ordner);
  ~Verzeichniswache();
  Verzeichniswache(const Verzeichniswache&) = delete;
  Verzeichniswache& operator=(const Verzeichniswache&) = delete;

  // Blocks until changes arrive. An empty list means the system dropped records
  // (its queue overflowed): read again. An error number when the read failed, the
  // folder went away or abbrechen() was called (ECANCELED); once cancelled, every
  // further read fails at once.
  std::expected<std::vector<Aenderung>, int> lesen();
  // Wakes a blocked lesen() from any thread.
  void abbrechen();

 private:
  Verzeichniswache(int inotify_fd, int abbruch_fd);
  int inotify_fd_;
  int abbruch_fd_;
};

}  // namespace qv::platform
