#pragma once
// The bilingual text catalog as data, and the rules every entry must keep.
// The rules are shared by the catalog's build step (which refuses a broken
// table) and by the catalog's self-check.
#include <array>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::sprache {

// One language version of an entry.
struct Fassung {
  std::string_view code;
  std::string_view text;
};

// One key with its German and its English version, always written together.
struct Eintrag {
  std::string_view schluessel;
  std::array<Fassung, 2> fassungen;
};

// The whole catalog in its written order; generated from katalog.tsv when the
// program is built, never changed at run time.
std::span<const Eintrag> katalog();

// Tests only: makes the lookups of this process use another table from now on;
// katalog() hands the program's own back.
void katalog_vorgeben(std::span<const Eintrag> eintraege);

// Key pattern: lowercase, a first part starting with a letter, one or more
// further dotted parts of letters, digits and underscores.
bool ist_schluessel(std::string_view schluessel);

// A pattern cut into literal runs and placeholders ("{name}" -> name).
struct Stueck {
  bool platzhalter = false;
  std::string_view text;
};
// Fails with a short German reason on a brace without partner, an empty,
// numbered or otherwise malformed field.
std::expected<std::vector<Stueck>, std::string> zerlegen(std::string_view muster);

// Names of every well-formed placeholder "{name}" in a text.
std::set<std::string, std::less<>> platzhalter_namen(std::string_view text);

// Keys whose languages may use different placeholder names, each version only
// names of its contract.
const std::map<std::string_view, std::set<std::string_view>>& platzhalter_vertrag();

// The only texts that may hold line breaks.
bool darf_zeilenumbruch(std::string_view schluessel);

// Every rule violation of the table, one readable line each; empty when sound.
// Checks key pattern, duplicates, both versions present and not blank, no
// invisible or odd space characters, line breaks only where allowed, every
// brace part of a well-formed placeholder, and equal placeholders in both
// versions outside the contract.
std::vector<std::string> katalog_maengel(std::span<const Eintrag> eintraege);

}  // namespace qv::sprache
