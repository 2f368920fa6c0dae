/*
 * Checks a bilingual text table against its rules and takes its patterns apart. katalog_maengel
 * goes through the entries in order, runs key, language, character and brace checks on them and
 * collects the violations instead of stopping at the first. zerlegen is strict and gives up at the
 * first bad brace, while platzhalter_namen passes over malformed fields, so the names of two
 * versions can still be compared when one pattern is broken. The pieces zerlegen returns are views
 * into the pattern, which must outlive them.
 */
#include "foundation/katalog.hpp"

#include <algorithm>
#include <cstdint>

namespace qv::sprache {

namespace {

bool klein(char c) { return c >= 'a' && c <= 'z'; }
bool ziffer(char c) { return c >= '0' && c <= '9'; }
bool namenszeichen(char c) { return klein(c) || ziffer(c) || c == '_'; }

// The empty check comes first because name[0] needs a character. "tag" and "_x1" pass, "Tag" and
// "1a" do not.
bool ist_platzhaltername(std::string_view name) {
  if (name.empty() || !(klein(name[0]) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(), namenszeichen);
}

// Decodes one UTF-8 code point; invalid bytes come back as U+FFFD, one byte long.
char32_t naechstes_zeichen(std::string_view s, std::size_t& i) {
  // Unsigned, because a plain char may be negative and would then pass the b < 0x80 test below.
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte such
  // as 0x80 fits no case and gives 0.
  int laenge = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text is refused here, which keeps the loop below inside
  // s. Moving on by one byte guarantees that the caller's loop ends.
  if (laenge == 0 || i + laenge > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask drops the length bits: for 0xC3 0xA4 it is 0x1F, leaving 3, and (3 << 6) | 0x24 gives
  // 0xE4.
  char32_t z = laenge == 1 ? b : b & (0x7F >> laenge);
  for (int k = 1; k < laenge; ++k) z = (z << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += laenge;
  return z;
}

// Every space or invisible character except the plain blank and the line break.
bool unsichtbar(char32_t z) {
  if (z < 0x20 && z != '\n') return true;
  if (z == 0x7F || (z >= 0x80 && z <= 0xA0) || z == 0xAD || z == 0x1680 || z == 0x180E) return true;
  if ((z >= 0x2000 && z <= 0x200F) || (z >= 0x2028 && z <= 0x202F) || (z >= 0x205F && z <= 0x2064)) return true;
  return z == 0x3000 || z == 0xFEFF || z == 0xFFFD;
}

// An empty text counts as blank too, since all_of holds for no characters.
bool nur_blanks(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; });
}

}  // namespace

bool ist_schluessel(std::string_view s) {
  std::size_t teile = 0;
  std::size_t start = 0;
  while (true) {
    // Without a further dot find gives npos, which min turns into the end of s, so the last part
    // needs no special case.
    const std::size_t ende = std::min(s.find('.', start), s.size());
    const auto teil = s.substr(start, ende - start);
    // An empty part fails, and with it a leading, trailing or doubled dot as well as the empty
    // key.
    if (teil.empty() || !std::all_of(teil.begin(), teil.end(), namenszeichen)) return false;
    if (teile == 0 && !klein(teil[0])) return false;
    ++teile;
    if (ende == s.size()) break;
    start = ende + 1;
  }
  return teile >= 2;
}

std::expected<std::vector<Stueck>, std::string> zerlegen(std::string_view muster) {
  std::vector<Stueck> stuecke;
  // Start of the literal run not yet stored; everything before it is already in stuecke.
  std::size_t lauf = 0;
  for (std::size_t i = 0; i < muster.size();) {
    // The closing brace of a field is jumped over below, so one met here has no partner. Doubled
    // braces are no escape.
    if (muster[i] == '}') return std::unexpected("'}' ohne '{'");
    if (muster[i] != '{') {
      ++i;
      continue;
    }
    const std::size_t zu = muster.find('}', i + 1);
    if (zu == std::string_view::npos) return std::unexpected("'{' ohne '}'");
    const auto name = muster.substr(i + 1, zu - i - 1);
    if (name.empty()) return std::unexpected("leeres Feld");
    if (ziffer(name[0])) return std::unexpected("nummeriertes Feld");
    if (!ist_platzhaltername(name)) return std::unexpected("Feld '{" + std::string(name) + "}' ist kein Name");
    // An empty run is left out: "{a}{b}" gives two pieces, "x{a}" gives "x" and then a.
    if (i > lauf) stuecke.push_back({false, muster.substr(lauf, i - lauf)});
    stuecke.push_back({true, name});
    i = lauf = zu + 1;
  }
  if (lauf < muster.size()) stuecke.push_back({false, muster.substr(lauf)});
  return stuecke;
}

std::set<std::string, std::less<>> platzhalter_namen(std::string_view text) {
  std::set<std::string, std::less<>> namen;
  // The search goes on right after the opening brace, not after the closing one, so "{a {b}" still
  // yields b.
  for (std::size_t auf = text.find('{'); auf != std::string_view::npos; auf = text.find('{', auf + 1)) {
    const std::size_t zu = text.find('}', auf + 1);
    if (zu == std::string_view::npos) break;
    const auto name = text.substr(auf + 1, zu - auf - 1);
    if (ist_platzhaltername(name)) namen.emplace(name);
  }
  return namen;
}

const std::map<std::string_view, std::set<std::string_view>>& platzhalter_vertrag() {
  static const std::map<std::string_view, std::set<std::string_view>> vertrag{
      {"zahlen.tausender", {"sp"}},
      {"zahlen.prozent_von", {"sp", "gesamt", "prozent", "treffer"}},
      {"datum.lang", {"mm", "tt", "mon", "tag", "jjjj"}},
      {"datum.kurz", {"mm", "tt", "mon", "tag"}},
      {"eigen.kern_regel", {"sp", "kern", "anteil", "gesamt"}},
  };
  return vertrag;
}

bool darf_zeilenumbruch(std::string_view schluessel) {
  return schluessel == "videzar.keine_items" || schluessel == "statistik.diagramm_legende" ||
         schluessel == "einstellungen.reset_frage_text" || schluessel == "einstellungen.einsenden_absatz";
}

std::vector<std::string> katalog_maengel(std::span<const Eintrag> eintraege) {
  std::vector<std::string> maengel;
  std::set<std::string_view> gesehen;
  const auto melden = [&](std::string_view schluessel, const std::string& was) {
    maengel.push_back(std::string(schluessel) + ": " + was);
  };
  for (const auto& e : eintraege) {
    if (!ist_schluessel(e.schluessel)) melden(e.schluessel, "Schluessel folgt nicht dem Schema ort.sache");
    // insert reports false for a known key, so a third occurrence is reported once more.
    if (!gesehen.insert(e.schluessel).second) melden(e.schluessel, "Schluessel doppelt");
    if (e.fassungen[0].code != "de" || e.fassungen[1].code != "en") melden(e.schluessel, "Sprachen sind nicht de und en");
    for (const auto& f : e.fassungen) {
      const std::string wo = "'" + std::string(f.code) + "' ";
      if (nur_blanks(f.text)) {
        melden(e.schluessel, wo + "ist leer");
        continue;
      }
      for (std::size_t i = 0; i < f.text.size();) {
        const char32_t z = naechstes_zeichen(f.text, i);
        if (unsichtbar(z)) {
          melden(e.schluessel, wo + "enthaelt ein unsichtbares oder ungueltiges Zeichen");
          // One report per version is enough, however many such characters it holds.
          break;
        }
      }
      if (f.text.find('\n') != std::string_view::npos && !darf_zeilenumbruch(e.schluessel))
        melden(e.schluessel, wo + "enthaelt einen Zeilenumbruch");
      if (auto z = zerlegen(f.text); !z) melden(e.schluessel, wo + "Muster unbrauchbar (" + z.error() + ")");
    }
    const auto vertrag = platzhalter_vertrag().find(e.schluessel);
    if (vertrag == platzhalter_vertrag().end()) {
      // Sets are compared, so order and repetition do not matter: "{a} {b}" matches "{b} {a} {a}".
      if (platzhalter_namen(e.fassungen[0].text) != platzhalter_namen(e.fassungen[1].text))
        melden(e.schluessel, "Platzhalter weichen zwischen den Sprachen ab");
    } else {
      // Under a contract a version may leave names out, but may not use one the contract lacks.
      for (const auto& f : e.fassungen)
        for (const auto& name : platzhalter_namen(f.text))
          if (!vertrag->second.contains(name)) melden(e.schluessel, "'" + std::string(f.code) + "' nutzt {" + name + "} ausserhalb des Vertrags");
    }
  }
  // Only after the loop does gesehen hold every key, so a contract key that was renamed or removed
  // in the table shows up here.
  for (const auto& [schluessel, namen] : platzhalter_vertrag())
    if (!gesehen.contains(schluessel)) melden(schluessel, "Vertragsschluessel fehlt im Katalog");
  return maengel;
}

}  // namespace qv::sprache
