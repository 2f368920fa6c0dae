#pragma once
// Registry of the developer command lines: each file in this folder adds its
// module's subcommand with a static Befehl object. Every subcommand's command line
// goes through the shared parse (CLI11) before it runs: "--help" shows the usage
// and ends 0; an unknown switch or word, a missing value, a switch given twice and
// switches that contradict each other are named in one line and end 2, so a module
// only ever runs on a command line it understood. The list of modules and every
// usage speak the language of the user's settings: their texts are catalog keys.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::dev {

using Aufruf = std::function<int(const std::vector<std::string>& argumente)>;

// A text of the usage: a catalog key, shown in the user's language, or through
// fest() a line that the module's own usage fixes, shown as it stands in every
// language.
class Hilfetext {
 public:
  Hilfetext(const char* schluessel) : schluessel_(schluessel) {}
  static Hilfetext fest(std::string zeile) {
    Hilfetext h("");
    h.zeile_ = std::move(zeile);
    return h;
  }
  // The text in the active language.
  std::string text() const;

 private:
  std::string schluessel_;
  std::string zeile_;
};

// What a subcommand takes, for the shared parse and its usage text:
//   "--schalter"         a flag
//   "--option WERT"      an option with a value (ORDNER, DATEI and ZAHL are named in
//                        the user's language)
//   "name"               an optional positional value (bild, sprache, befehl, ordner
//                        and aufgabe are named in the user's language)
//   "name..."            any number of positional values
// The subcommand gets its arguments as the parse took them: each switch in its own
// word ("--seed=5" as "--seed", "5"), in the order declared here.
struct Schalter {
  std::string name;
  Hilfetext hilfe;
  // One of the module's actions: two actions on one command line contradict each other.
  bool handlung = false;
  // A positional value: only these words are taken (empty: any word, a path).
  std::vector<std::string> woerter = {};
  // Stands only together with this switch.
  std::string nur_mit = {};
  // Only a whole number from the first to the second bound (infinite: no upper bound).
  std::optional<std::pair<double, double>> ganze_zahl = {};
  // Names a picture: one that cannot be read ends the command with 1 before it runs.
  bool bild = false;
  // Names a file to read: one that is not there is refused as a wrong value.
  bool vorhanden = false;
};

struct Eintrag {
  Hilfetext hilfe;  // the module's line in the list, and its usage's description
  std::vector<Schalter> schalter;
  Aufruf aufruf;  // gets the arguments once the parse took them
  // The usage's own description where the module fixes it apart from its line in the list.
  std::optional<Hilfetext> beschreibung = {};
};

std::map<std::string, Eintrag>& befehle();

struct Befehl {
  // A subcommand without arguments.
  Befehl(const std::string& name, Hilfetext hilfe, std::function<int()> aufruf) {
    befehle().insert_or_assign(name, Eintrag{std::move(hilfe), {}, [aufruf = std::move(aufruf)](const auto&) { return aufruf(); }});
  }
  Befehl(const std::string& name, Hilfetext hilfe, std::vector<Schalter> schalter, Aufruf aufruf,
         std::optional<Hilfetext> beschreibung = std::nullopt) {
    befehle().insert_or_assign(name, Eintrag{std::move(hilfe), std::move(schalter), std::move(aufruf), std::move(beschreibung)});
  }
};

}  // namespace qv::dev
