#pragma once
// Synthetic save files of the game, written from its format: an INI wrapper around
// Base64 of an inner INI whose [history] holds one entry per finished run (the
// reversed Base64 of a zlib stream of the run's JSON object).
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::test {

using SJson = nlohmann::ordered_json;

// One finished run as the game stores it.
struct SynthLauf {
  SJson kopf = SJson::object();     // the head; written as JSON text under "__playerhp"
  SJson felder = SJson::object();   // "1".."6" tower, "-2".. storage, anything else as given

  // A run with a date, day, trophies, lives, max life and gold in its head.
  static SynthLauf mit(int trophaeen, int leben, int tag, const std::string& datum = "2026-07-27",
                       int max_lp = 1500, int gold = 35);
  // Puts an item object into a slot (written as JSON text, as the game does).
  SynthLauf& item(int platz, const std::string& objekt, const SJson& werte = SJson::object());
  SJson match_objekt() const;
};

// The encoded history value of a match object (or of any JSON text).
std::string match_kodieren(const SJson& match);
std::string text_kodieren(const std::string& text);  // zlib + Base64 + reversed

struct SynthSpielstand {
  SJson standard = {{"rating", "1520"}, {"rank", "Gold"}, {"firstLaunch", "3"}, {"language", "de"}};
  bool mit_standard = true;          // false: no [default] section at all
  std::vector<std::string> verlauf;  // encoded values, match1 (newest) first

  SynthSpielstand& lauf(const SynthLauf& l) {
    verlauf.push_back(match_kodieren(l.match_objekt()));
    return *this;
  }
  std::string inneres_ini() const;   // CR LF lines, every value in double quotes
  std::string lokal() const;         // [save1] wrapper with string="<Base64>"
  std::string wolke() const;         // the Base64 alone, as in Steam's cloud copy
};

// $LOCALAPPDATA/ironShelf/zvSave.ini with the local form; returns its path.
std::filesystem::path spielstand_ablegen(const SynthSpielstand& stand);

}  // namespace qv::test
