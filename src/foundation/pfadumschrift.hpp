#pragma once
// While a self-check works on a temporary copy of the user's files, what the
// program prints about a file of the copy (an unreadable items.json, say) is
// about the user's own file, and the user must be sent to that one. While a
// Pfadumschrift lives, each piece of text written to std::cout and std::cerr
// names the user's folders in place of the copy's; nothing else of it changes.
//
// The streams are rewritten a line at a time, or sooner when they are flushed
// (std::cerr after every insertion): a path written in one insertion is always
// caught. Threads may write at the same time; each stream keeps its own lock.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv::pfadumschrift {

// (folder of the copy, the user's folder).
using Ersetzungen = std::vector<std::pair<std::string, std::string>>;

// The rewrite on one text; a longer folder is tried first, so a folder inside
// another one keeps its own replacement.
std::string umschreiben(std::string text, Ersetzungen ersetzungen);

class Pfadumschrift {
 public:
  explicit Pfadumschrift(Ersetzungen ersetzungen);
  ~Pfadumschrift();
  Pfadumschrift(const Pfadumschrift&) = delete;
  Pfadumschrift& operator=(const Pfadumschrift&) = delete;

 private:
  class Puffer;
  Ersetzungen ersetzungen_;
  std::unique_ptr<Puffer> aus_, fehler_;
};

}  // namespace qv::pfadumschrift
