#pragma once
// While a self-check works on a temporary copy of the user's files, what the
// program prints about a file of the copy (an unreadable items.json, say) is
// about the user's own file, and the user must be sent to that one. While a
// Pfadumschrift lives, each piece of text written to std::cout and std::cerr
// names the user's folders in place of the copy's; nothing else of it changes.
// A path the check has written meanwhile no longer holds the user's bytes: it is
// named as what it is, the check's copy of the user's file ("Arbeitskopie von
// <the user's path>"), so that no line reports a write into the user's folder.
//
// The streams are rewritten a line at a time, or sooner when they are flushed
// (std::cerr after every insertion): a path written in one insertion is always
// caught. Threads may write at the same time; each stream keeps its own lock.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::pfadumschrift {

// (folder of the copy, the user's folder).
using Ersetzungen = std::vector<std::pair<std::string, std::string>>;
// Whether the check has written a path of the copy (a file, or anything below a
// folder) since the copy was made.
using Geschrieben = std::function<bool(const std::string& pfad_der_kopie)>;
// What stands before the user's path where the copy no longer holds the user's bytes.
inline constexpr std::string_view KOPIE_VON = "Arbeitskopie von ";

// The rewrite on one text; a longer folder is tried first, so a folder inside
// another one keeps its own replacement. A path runs from its folder up to a blank,
// a quote, a bracket, a comma, a semicolon or a colon.
std::string umschreiben(std::string text, Ersetzungen ersetzungen, const Geschrieben& geschrieben = {});

// A path as the user knows it, for a text a window shows (a photo keeps it): the copy's
// folders of every living Pfadumschrift replaced by the user's, innermost copy first.
// Without one, the path as it is.
std::string fuer_nutzer(std::string pfad);

class Pfadumschrift {
 public:
  explicit Pfadumschrift(Ersetzungen ersetzungen, Geschrieben geschrieben = {});
  ~Pfadumschrift();
  Pfadumschrift(const Pfadumschrift&) = delete;
  Pfadumschrift& operator=(const Pfadumschrift&) = delete;

 private:
  class Puffer;
  Ersetzungen ersetzungen_;
  Geschrieben geschrieben_;
  std::unique_ptr<Puffer> aus_, fehler_;
};

}  // namespace qv::pfadumschrift
