#pragma once
// The builds view's developer self-check (quarn-dev view_builds): checks of
// the texts and the compendium data without the view, then the real view in a
// window of its own with substitutes of the main window, driven through a
// chain of steps that wait for the view's worker with bounded polls. Prints
// one German verdict line per check, photographs the window into shots/app
// and returns 0 when every check passed, 1 otherwise. It works on a temporary
// copy of the user's stores and settings (abschirmung): the user's files are
// never moved or written.
#include <string>
#include <vector>

#include "foundation/pruefliste.hpp"
#include "views/builds/daten.hpp"

namespace qv::view_builds {

int selbstpruefung();

namespace pruefung {

// The console protocol and the collected failures.
class Protokoll {
 public:
  void kopf(const std::string& text);
  void pruefe(bool bedingung, const std::string& text, const std::string& detail = "");
  // A time limit: judged by hand, only reported under the test suite.
  void pruefe_zeit(bool bedingung, const std::string& text, const std::string& detail);
  void ueberspringe(const std::string& text, const std::string& grund);
  void info(const std::string& text);
  const std::vector<std::string>& fehler() const { return fehler_; }
  // The closing line; 0 when nothing failed.
  int ergebnis() const { return liste_.ergebnis(); }

 private:
  pruefliste::Pruefliste liste_;
  std::vector<std::string> fehler_;
};

void daten_pruefen(Protokoll& p);
// Needs the root window (measures fonts).
void kachelnamen_pruefen(Protokoll& p);

}  // namespace pruefung
}  // namespace qv::view_builds
