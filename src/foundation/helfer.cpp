/*
 * Changes the case of text, trims, counts, shortens and escapes it, rounds numbers and words
 * exceptions for users. UTF-8 is handled byte by byte: whitespace is ASCII, which never occurs
 * inside a multi-byte character, and characters are counted by their first bytes. ICU is used just
 * for Unicode case changes. No function keeps state between calls.
 */
#include "foundation/helfer.hpp"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "foundation/json_schreibteile.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/sprache.hpp"
#include "foundation/systemgrund.hpp"

namespace qv::helfer {

std::string klein_ascii(std::string_view text) {
  std::string aus(text);
  for (char& c : aus) c = klein_ascii(c);
  return aus;
}

std::string gross_unicode(std::string_view text) {
  // ICU appends to the string it is given, so it starts empty. The result can be longer than the
  // input: "ß" becomes "SS".
  std::string aus;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(aus);
  return aus;
}

std::string klein_unicode(std::string_view text) {
  // A single byte from 0x80 on sends the whole text to ICU; pure ASCII takes the cheaper path with
  // the same result.
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return klein_ascii(text);
  std::string aus;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(aus);
  return aus;
}

bool ist_leerraum(char c) { return LEERRAUM.find(c) != std::string_view::npos; }

// The result is a view into the caller's text and must not outlive it.
std::string_view getrimmt(std::string_view text) {
  const auto a = text.find_first_not_of(LEERRAUM);
  if (a == std::string_view::npos) return {};
  return text.substr(a, text.find_last_not_of(LEERRAUM) - a + 1);
}

std::string vorne(std::string_view text, std::size_t n) {
  // Continuation bytes (10xxxxxx) don't count, so the cut falls before a character's first byte:
  // "äb" with n = 1 gives the two bytes of "ä".
  std::size_t zeichen = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && zeichen++ == n) return std::string(text.substr(0, i));
  return std::string(text);
}

std::size_t zeichenzahl(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string einzeilig_gekuerzt(std::string_view text, std::size_t n) {
  std::string zeile;
  bool luecke = false;
  for (char c : text) {
    if (ist_leerraum(c)) {
      luecke = true;
      continue;
    }
    // The blank is written only once a visible character follows, so whitespace at either end
    // leaves nothing.
    if (luecke && !zeile.empty()) zeile += ' ';
    luecke = false;
    zeile += c;
  }
  if (zeichenzahl(zeile) <= n) return zeile;
  if (n == 0) return "";
  // One place is kept for the ellipsis, and a blank before it goes: "ab cd" with n = 4 becomes
  // "ab…".
  std::string kurz = vorne(zeile, n - 1);
  while (!kurz.empty() && kurz.back() == ' ') kurz.pop_back();
  return kurz + "\u2026";
}

std::string sichtbar(std::string_view text) {
  const auto steuer = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  const auto c1 = [&](std::size_t i) {  // U+0080..U+009F: C2 80..C2 9F
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
  };
  std::size_t i = 0;
  while (i < text.size() && !steuer(static_cast<unsigned char>(text[i])) && !c1(i)) ++i;
  if (i == text.size()) return std::string(text);
  std::string aus(text.substr(0, i));
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned zeichen = c;
    // The second byte of a C1 pair equals its code point (C2 85 is U+0085); the increment consumes
    // both bytes.
    if (c1(i)) zeichen = static_cast<unsigned char>(text[++i]);
    else if (!steuer(c)) {
      aus += text[i];
      continue;
    }
    json_io::teile::steuerzeichen(aus, zeichen);
  }
  return aus;
}

int ganz(double x) { return static_cast<int>(pywerte::runden_ganz(x)); }

std::string ausnahme_meldung(std::exception_ptr ausnahme) {
  // The user's words: a system's failure by its file and reason, the JSON library's by what
  // it means, never its own English text or a C++ type.
  try {
    // Needs a non-null pointer. Derived types are caught before their bases: filesystem_error is a
    // system_error, and parse_error is a Json::exception.
    std::rethrow_exception(ausnahme);
  } catch (const std::filesystem::filesystem_error& e) {
    const std::string grund = systemgrund::text(e.code());
    return e.path1().empty() ? grund : e.path1().string() + ": " + grund;
  } catch (const std::system_error& e) {
    return systemgrund::text(e.code());
  } catch (const std::bad_alloc&) {
    return sprache::t("grund.kein_speicher");
  } catch (const json_io::Json::parse_error&) {
    return sprache::t("grund.kein_json");
  } catch (const json_io::Json::exception&) {
    return sprache::t("grund.falsche_form");
  } catch (const std::exception& e) {
    const std::string text(getrimmt(e.what()));
    return text.empty() ? sprache::t("grund.unbekannt") : text;
  } catch (...) {
    return sprache::t("grund.unbekannt");
  }
}

}  // namespace qv::helfer
