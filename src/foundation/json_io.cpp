/*
 * Turns a Json tree into text by a recursive walk, and turns text back into a tree through one
 * guarded parser call. On the way out, each value is appended to a single growing string, with
 * strings cleaned of invalid UTF-8 and escaped. On the way in, parsen cleans the bytes first, then
 * parse_begrenzt checks nesting and NUL bytes before the parser runs, and lesen puts a file in
 * front of that path. The helpers in teile are also used by the json_schnell writer, so a change
 * to them alters both outputs. The remaining functions read single values leniently or name what
 * is wrong with a document's bytes.
 */
#include "foundation/json_io.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "foundation/faeden.hpp"
#include "foundation/json_schreibteile.hpp"
#include "foundation/pywerte.hpp"

namespace qv::json_io {

namespace teile {

// True when the bytes can stand between quotes unchanged. Any byte from 0x80 up counts as not
// plain, even in valid UTF-8, because only utf8_bereinigt can judge it.
bool schlicht(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  return true;
}

void zeichenkette(std::string& aus, std::string_view roh) {
  aus += '"';
  if (schlicht(roh)) {
    aus.append(roh);
    aus += '"';
    return;
  }
  // Cleaning comes before escaping, so the loop can copy bytes from 0x80 up unchanged and the
  // output is still valid UTF-8.
  const std::string s = utf8_bereinigt(roh);
  for (unsigned char c : s) {
    switch (c) {
      case '"': aus += "\\\""; break;
      case '\\': aus += "\\\\"; break;
      default:
        if (c < 0x20) steuerzeichen(aus, c);
        else aus += static_cast<char>(c);
    }
  }
  aus += '"';
}

void steuerzeichen(std::string& aus, unsigned zeichen) {
  switch (zeichen) {
    case '\n': aus += "\\n"; break;
    case '\r': aus += "\\r"; break;
    case '\t': aus += "\\t"; break;
    case '\b': aus += "\\b"; break;
    case '\f': aus += "\\f"; break;
    default: {
      char puffer[8];
      std::snprintf(puffer, sizeof puffer, "\\u%04x", zeichen);
      aus += puffer;
    }
  }
}

// An indent of 0 still breaks the line, only without blanks; a negative one adds nothing. Indent 2
// at level 3 gives a line break and six blanks.
void zeilenumbruch(std::string& aus, int einzug, int stufe) {
  if (einzug >= 0) {
    aus += '\n';
    aus.append(static_cast<std::size_t>(einzug) * stufe, ' ');
  }
}

}  // namespace teile

namespace {

using teile::ganzzahl;
using teile::zeichenkette;
using teile::zeilenumbruch;

// Arrays this long (the run archive) are written in two halves on two threads.
constexpr std::size_t ZWEI_FAEDEN_AB = 4096;

void schreiben(std::string& aus, const Json& w, int einzug, int tiefe);

void elemente(std::string& aus, const Json& w, std::size_t von, std::size_t bis, int einzug, int tiefe) {
  for (std::size_t i = von; i < bis; ++i) {
    // The test is on the index in the whole list, not on von: a second half starting at 2048
    // writes its comma first, which is what joins the two halves.
    if (i) aus += einzug >= 0 ? "," : ", ";
    zeilenumbruch(aus, einzug, tiefe + 1);
    schreiben(aus, w[i], einzug, tiefe + 1);
  }
}

// The caller has already placed the line break before this value. Members go one level deeper than
// tiefe, while the closing bracket returns to tiefe itself.
void schreiben(std::string& aus, const Json& w, int einzug, int tiefe) {
  switch (w.type()) {
    case Json::value_t::null: aus += "null"; break;
    case Json::value_t::boolean: aus += w.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: ganzzahl(aus, w.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: ganzzahl(aus, w.get<std::uint64_t>()); break;
    case Json::value_t::number_float: {
      const double d = w.get<double>();
      // NaN and Infinity are not JSON; a store never carries them.
      aus += std::isfinite(d) ? pywerte::repr(d) : "null";
      break;
    }
    case Json::value_t::string: zeichenkette(aus, w.get_ref<const std::string&>()); break;
    case Json::value_t::array: {
      // Leaving early keeps an empty list as [] even with indentation; the path below would put a
      // line break between the brackets.
      if (w.empty()) { aus += "[]"; break; }
      aus += '[';
      const std::size_t n = w.size();
      if (n >= ZWEI_FAEDEN_AB) {
        // Each thread needs a string of its own, since both append at the same time; the tree is
        // only read. The second half is joined on after both are done, which keeps the list's
        // order.
        std::string zweite;
        // Half of the room still unused in aus, so a caller's size estimate serves both halves:
        // 1,000,000 reserved with nothing written yet gives 500,000 here.
        zweite.reserve((aus.capacity() - aus.size()) / 2);
        faeden::nebeneinander(
            "quarn-json-haelfte", [&] { elemente(aus, w, 0, n / 2, einzug, tiefe); },
            [&] { elemente(zweite, w, n / 2, n, einzug, tiefe); });
        aus += zweite;
      } else {
        elemente(aus, w, 0, n, einzug, tiefe);
      }
      zeilenumbruch(aus, einzug, tiefe);
      aus += ']';
      break;
    }
    case Json::value_t::object: {
      if (w.empty()) { aus += "{}"; break; }
      aus += '{';
      bool erst = true;
      for (const auto& [k, v] : w.items()) {
        if (!erst) aus += einzug >= 0 ? "," : ", ";
        erst = false;
        zeilenumbruch(aus, einzug, tiefe + 1);
        zeichenkette(aus, k);
        aus += ": ";
        schreiben(aus, v, einzug, tiefe + 1);
      }
      zeilenumbruch(aus, einzug, tiefe);
      aus += '}';
      break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded: aus += "null"; break;
  }
}

}  // namespace

std::string text(const Json& wert, int einzug, std::size_t groesse) {
  std::string aus;
  aus.reserve(groesse);
  schreiben(aus, wert, einzug, 0);
  return aus;
}

// Only one byte is skipped after a failure, so a broken sequence can yield several replacements:
// E2 82 41 becomes U+FFFD, U+FFFD, A. The result can therefore be up to three times as long as the
// input.
std::string utf8_bereinigt(std::string_view s) {
  std::string aus;
  aus.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t laenge = 0;
    char32_t cp = 0;
    if (c < 0x80) { aus += static_cast<char>(c); ++i; continue; }
    if ((c & 0xE0) == 0xC0) { laenge = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { laenge = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { laenge = 4; cp = c & 0x07; }
    // A length of 0 means a stray continuation byte or an impossible lead byte. The second test
    // keeps the loop below from reading past the end when a sequence is cut off.
    bool gut = laenge != 0 && i + laenge <= n;
    for (std::size_t k = 1; gut && k < laenge; ++k) {
      const unsigned char f = s[i + k];
      if ((f & 0xC0) != 0x80) gut = false;
      else cp = (cp << 6) | (f & 0x3F);
    }
    if (gut) {
      // Overlong forms, surrogates and values past U+10FFFF are invalid too.
      const char32_t minimum = laenge == 2 ? 0x80 : laenge == 3 ? 0x800 : 0x10000;
      // Examples: C0 80 decodes to 0, below the minimum 0x80 for two bytes, and ED A0 80 decodes
      // to the surrogate 0xD800.
      gut = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (gut) {
      aus.append(s.substr(i, laenge));
      i += laenge;
    } else {
      aus += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return aus;
}

// Counts both bracket kinds in one counter and does not check that they match; that is left to the
// parser.
std::optional<std::size_t> zu_tief(std::string_view text) {
  int tiefe = 0;
  bool in_text = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_text) {
      // Steps over the escaped byte, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_text = false;
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      // With a cap of 100, the hundredth open bracket passes and the next one is reported.
      if (++tiefe > MAX_TIEFE) return i;
    } else if (c == ']' || c == '}') {
      --tiefe;
    }
  }
  return std::nullopt;
}

Json parse_begrenzt(std::string_view text) {
  if (const auto stelle = zu_tief(text))
    throw Json::parse_error::create(101, *stelle + 1,
                                    "Verschachtelung tiefer als " + std::to_string(MAX_TIEFE) + " Ebenen", nullptr);
  // The general parser takes a NUL byte for the end of the text (and "9<NUL>1" for 9); JSON
  // has no place for one, and the fast parser refuses it: every reader refuses it alike.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    throw Json::parse_error::create(101, nul + 1, "NUL-Byte", nullptr);
  return Json::parse(text);
}

const Json& feld(const Json& objekt, std::string_view k) {
  // One shared null for all misses, so a reference can be returned in every case. On a hit the
  // reference points into objekt, which must outlive its use.
  static const Json nichts;
  if (!objekt.is_object()) return nichts;
  const auto it = objekt.find(k);
  return it == objekt.end() ? nichts : *it;
}

std::string als_text(const Json& w) { return w.is_string() ? w.get<std::string>() : std::string(); }

std::string feldtext(const Json& objekt, std::string_view k) { return als_text(feld(objekt, k)); }

std::string als_zeile(const Json& w) { return w.is_string() ? w.get<std::string>() : text(w, -1); }

bool wahr(const Json& w) {
  switch (w.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return w.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    // Integers go through double as well; rounding cannot turn a nonzero one into 0. NaN counts as
    // true, as in Python.
    case Json::value_t::number_float: return w.get<double>() != 0;
    case Json::value_t::string: return !w.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !w.empty();
    default: return false;
  }
}

std::string py_text(const Json& w) {
  switch (w.type()) {
    case Json::value_t::null: return pywerte::none();
    case Json::value_t::boolean: return pywerte::repr(w.get<bool>());
    case Json::value_t::number_integer: return pywerte::repr(w.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(w.get<std::uint64_t>());
    case Json::value_t::number_float: return pywerte::repr(w.get<double>());
    case Json::value_t::string: return w.get<std::string>();
    // Inside a list or object JSON forms apply, not Python's: a bare null gives None, but a list
    // holding it gives [null].
    default: return text(w, -1);
  }
}

std::optional<Json> parsen(std::string_view text) {
  try {
    // The parser rejects invalid UTF-8, so it must be replaced beforehand. Outside a string the
    // replacement character is still a syntax error and gives nothing.
    const std::string sauber = utf8_bereinigt(text);
    return parse_begrenzt(sauber);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::string_view ohne_bom(std::string_view text) {
  if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
  return text;
}

std::optional<std::size_t> utf8_fehler(std::string_view s) {
  // The one decoder's rules: where its cleaned text first differs.
  const std::string sauber = utf8_bereinigt(s);
  if (sauber == s) return std::nullopt;
  std::size_t i = 0;
  while (i < s.size() && i < sauber.size() && s[i] == sauber[i]) ++i;
  return i;
}

std::optional<std::string> utf8_mangel(std::string_view text) {
  const auto stelle = utf8_fehler(ohne_bom(text));
  if (!stelle) return std::nullopt;
  return fmt::format("kein gueltiges UTF-8 (Byte {})", *stelle + 1);
}

std::optional<std::string> text_mangel(std::string_view text, bool utf8) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "ist leer";
  // This position counts from the start of text as passed, including a byte-order mark, whereas
  // utf8_mangel counts after one. streng_parsen removes the mark first, so there both agree.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    return fmt::format("enthaelt NUL-Bytes (ab Byte {})", nul + 1);
  if (auto mangel = utf8 ? utf8_mangel(text) : std::nullopt) return "ist " + *mangel;
  return std::nullopt;
}

std::optional<Json> lesen(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) return std::nullopt;
  std::ostringstream puffer;
  // An empty file leaves the buffer empty, and parsen then returns nothing because empty text is
  // not JSON.
  puffer << ein.rdbuf();
  if (ein.bad()) return std::nullopt;
  return parsen(puffer.str());
}

}  // namespace qv::json_io
