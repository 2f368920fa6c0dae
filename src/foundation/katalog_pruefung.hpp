#pragma once
// The catalog checker: compares the text catalog with the program's own C++
// sources in both directions. A small lexer (comments, strings, raw strings,
// character literals) finds every call of `t` and every text literal; the
// catalog then tells which keys the sources ask for but lack, which keys lack a
// language, which keys nothing uses, and where a key is computed.
//
// Keys whose group no source touches at all (the group being the first two parts
// of a longer key, else the first part) belong to surfaces not built yet: they
// are listed as not yet used and never count against the project. As soon as any
// source uses a key of such a group, its other keys count as unused again.
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/katalog.hpp"

namespace qv::sprache {

namespace fs = std::filesystem;

// Names of source files in src/foundation never scanned: the catalog module's own
// sources, whose texts are the catalog, its examples and its probes, and no uses.
inline constexpr std::string_view NICHT_PRUEFEN[] = {"sprache.cpp", "sprache.hpp", "katalog.cpp", "katalog.hpp",
                                                     "katalog_pruefung.cpp", "katalog_pruefung.hpp"};

using Orte = std::vector<std::string>;  // "datei.cpp:12"

// A call or literal as the lexer sees it.
struct QuellText {
  std::string text;
  int zeile = 0;
};
struct Aufruf {
  int zeile = 0;
  enum class Art { literal, vorsilbe, dynamisch } art = Art::dynamisch;
  std::string schluessel;  // the key, or the literal head of a built key
};
struct Zerlegt {
  std::vector<Aufruf> aufrufe;        // calls of t with at least one argument
  std::vector<QuellText> literale;    // every other text literal
};
// Parses C++ source text; fails with a short reason (an unterminated literal or
// comment). Adjacent literals are joined as the compiler joins them.
std::optional<Zerlegt> quelltext_zerlegen(std::string_view quelle, std::string* grund = nullptr);

struct Benutzung {
  std::map<std::string, Orte> aufrufe;
  std::map<std::string, Orte> literale;
  std::map<std::string, Orte> vorsilben;
  std::map<std::string, Orte> verdacht;
  Orte dynamisch;
  std::vector<std::string> fehler;
};

struct Pruefergebnis {
  std::map<std::string, Orte> ohne_text;
  std::map<std::string, std::vector<std::string>> halb;
  std::vector<std::string> ohne_nutzung;  // sorted
  // The part of ohne_nutzung whose group no source uses yet; sorted.
  std::vector<std::string> noch_nicht_verwendet;
  std::vector<std::string> gleich;  // sorted
  std::map<std::string, Orte> vorsilben;
  std::map<std::string, Orte> verdacht;
  Orte unklar;
  std::vector<std::string> fehler;
  std::vector<std::string> geprueft;
};

// The folder that holds the program's sources, when the program knows one:
// the source tree it was built from; an installed program has none.
std::optional<fs::path> quellbaum();
// The source files (.cpp, with mit_kopfdateien also .hpp) of one folder of the
// source tree, sorted; nothing without a source tree or when that folder holds
// none or cannot be read.
std::optional<std::vector<fs::path>> quellen_in(const fs::path& ordner, bool mit_kopfdateien = false);
// The given files in their order; without a list every .cpp/.hpp below src/
// and tools/ of the source tree, sorted by path, without NICHT_PRUEFEN.
std::vector<fs::path> quelldateien(const std::optional<std::vector<fs::path>>& dateien = std::nullopt);

Benutzung benutzung_sammeln(const std::optional<std::vector<fs::path>>& dateien = std::nullopt,
                            std::span<const Eintrag> eintraege = katalog());
Pruefergebnis pruefe_uebersetzungen(const std::optional<std::vector<fs::path>>& dateien = std::nullopt,
                                    std::span<const Eintrag> eintraege = katalog());
// The self-check's "no catalog key without use" on a finding: false while any key is
// unused, also one of a group that no scanned source touches (noch_nicht_verwendet
// names those for the hint, it does not excuse them).
bool jeder_schluessel_genutzt(const Pruefergebnis& r);
// Prints the report; returns the number of real defects (keys asked for but
// missing, keys with an empty language).
int bericht(const std::optional<std::vector<fs::path>>& dateien = std::nullopt,
            std::span<const Eintrag> eintraege = katalog());

// Checks a probe file written into a fresh temporary folder: whether an invented
// key is found missing and whether every key but the one used is found unused.
struct ProbeErgebnis {
  bool ohne_text = false;
  bool ohne_nutzung = false;
};
ProbeErgebnis werkzeug_probe();

}  // namespace qv::sprache
