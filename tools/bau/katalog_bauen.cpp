// Build step of the text catalog: reads katalog.tsv (key, German, English; one
// entry per line), refuses a table that breaks the catalog's rules, and writes
// the C++ source that carries the catalog into the program.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/katalog.hpp"

namespace {

using qv::sprache::Eintrag;

// "\n", "\t" and "\\" stand for a line break, a tab and a backslash; any other
// backslash is a mistake in the table.
bool entschluesseln(const std::string& roh, std::string& text) {
  text.clear();
  for (std::size_t i = 0; i < roh.size(); ++i) {
    if (roh[i] != '\\') {
      text += roh[i];
      continue;
    }
    if (++i == roh.size()) return false;
    switch (roh[i]) {
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case '\\': text += '\\'; break;
      default: return false;
    }
  }
  return true;
}

std::vector<std::string> spalten(const std::string& zeile) {
  std::vector<std::string> teile;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = zeile.find('\t', start);
    teile.push_back(zeile.substr(start, tab - start));
    if (tab == std::string::npos) return teile;
    start = tab + 1;
  }
}

// A C++ string literal; bytes outside printable ASCII as three-digit octal
// escapes, so that no following character can extend an escape.
std::string literal(std::string_view text) {
  std::string aus = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      aus += '\\';
      aus += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      aus += static_cast<char>(c);
    } else {
      char puffer[5];
      std::snprintf(puffer, sizeof puffer, "\\%03o", c);
      aus += puffer;
    }
  }
  return aus + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Aufruf: katalog_bauen <katalog.tsv> <ausgabe.cpp>\n";
    return 2;
  }
  std::ifstream ein(argv[1], std::ios::binary);
  if (!ein) {
    std::cerr << argv[1] << ": nicht lesbar\n";
    return 1;
  }
  // Texts stay in this list so that the entries' views remain valid.
  std::vector<std::array<std::string, 3>> zeilen;
  std::string zeile;
  int nummer = 0;
  bool fehler = false;
  while (std::getline(ein, zeile)) {
    ++nummer;
    if (nummer == 1) {
      if (zeile != "schluessel\tde\ten") {
        std::cerr << argv[1] << ":1: Kopfzeile muss 'schluessel<TAB>de<TAB>en' sein\n";
        return 1;
      }
      continue;
    }
    if (zeile.empty()) continue;
    const auto teile = spalten(zeile);
    std::array<std::string, 3> eintrag;
    if (teile.size() != 3 || !entschluesseln(teile[1], eintrag[1]) || !entschluesseln(teile[2], eintrag[2])) {
      std::cerr << argv[1] << ":" << nummer << ": braucht genau drei Spalten und gueltige Escapes\n";
      fehler = true;
      continue;
    }
    eintrag[0] = teile[0];
    zeilen.push_back(std::move(eintrag));
  }
  std::vector<Eintrag> eintraege;
  for (const auto& z : zeilen) eintraege.push_back(Eintrag{z[0], {{{"de", z[1]}, {"en", z[2]}}}});
  for (const auto& mangel : qv::sprache::katalog_maengel(eintraege)) {
    std::cerr << argv[1] << ": " << mangel << "\n";
    fehler = true;
  }
  if (fehler) return 1;

  std::ostringstream aus;
  aus << "// Generated from katalog.tsv by katalog_bauen; edit the table, not this file.\n"
      << "#include \"foundation/katalog.hpp\"\n\nnamespace qv::sprache {\nnamespace {\n"
      << "constexpr Eintrag EINTRAEGE[] = {\n";
  for (const auto& e : eintraege)
    aus << "    {" << literal(e.schluessel) << ", {{{\"de\", " << literal(e.fassungen[0].text) << "}, {\"en\", "
        << literal(e.fassungen[1].text) << "}}}},\n";
  aus << "};\n}  // namespace\n\nstd::span<const Eintrag> katalog() { return EINTRAEGE; }\n\n}  // namespace qv::sprache\n";
  // Written only when it changed, so that an unchanged table rebuilds nothing.
  std::string alt;
  if (std::ifstream vorher(argv[2], std::ios::binary); vorher) alt.assign(std::istreambuf_iterator<char>(vorher), {});
  if (alt != aus.str()) {
    std::ofstream datei(argv[2], std::ios::binary | std::ios::trunc);
    datei << aus.str();
    if (!datei.flush()) {
      std::cerr << argv[2] << ": nicht schreibbar\n";
      return 1;
    }
  }
  return 0;
}
