#pragma once
// The builds view's developer self-check (quarn-dev view_builds): checks of
// the texts and the compendium data without the view, then the real view in a
// window of its own with substitutes of the main window, driven through a
// chain of steps that wait for the view's worker with bounded polls. Prints
// one German verdict line per check, photographs the window into shots/app
// and returns 0 when every check passed, 1 otherwise. The user's own builds
// are moved aside only with a backup on disk, which the next start restores
// when a run was killed.
#include <string>
#include <vector>

#include "views/builds/daten.hpp"

namespace qv::view_builds {

int selbstpruefung();

namespace pruefung {

// The console protocol and the collected failures.
class Protokoll {
 public:
  void kopf(const std::string& text);
  void pruefe(bool bedingung, const std::string& text, const std::string& detail = "");
  void info(const std::string& text);
  const std::vector<std::string>& fehler() const { return fehler_; }

 private:
  std::vector<std::string> fehler_;
};

void daten_pruefen(Protokoll& p);
// Needs the root window (measures fonts).
void kachelnamen_pruefen(Protokoll& p);

}  // namespace pruefung
}  // namespace qv::view_builds
