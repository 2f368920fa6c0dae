#pragma once
// JSON text as the stores write it: UTF-8 without ASCII escaping, Python's forms
// of numbers (whole floats keep ".0"), never NaN or Infinity.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv::json_io {

using Json = nlohmann::ordered_json;

// indent < 0: one line with ", " and ": " separators; otherwise that many blanks per level.
// groesse: the expected length, reserved up front (large stores).
std::string text(const Json& wert, int einzug = 1, std::size_t groesse = 0);

// Deepest nesting of lists and objects accepted in JSON from outside (files, the save,
// the website). Deeper documents count as damaged: handling them would recurse without bound.
inline constexpr int MAX_TIEFE = 100;

// Where the text nests lists and objects deeper than MAX_TIEFE (the byte offset of the
// opening bracket that goes too deep); nothing when it stays within. Strings are skipped.
std::optional<std::size_t> zu_tief(std::string_view text);

// Json::parse with the nesting cap: a deeper text throws Json::parse_error like a syntax
// error, and so does a NUL byte (which the parser alone would take for the text's end).
Json parse_begrenzt(std::string_view text);

// Parses JSON text; invalid UTF-8 inside strings is replaced by U+FFFD. Nothing for
// invalid or too deeply nested text.
std::optional<Json> parsen(std::string_view text);

// Reads a whole file as JSON; nothing when it is missing, unreadable or not JSON.
std::optional<Json> lesen(const std::filesystem::path& datei);

// A member of an object; null for a missing key and for a value that is no object.
const Json& feld(const Json& objekt, std::string_view schluessel);
// A value as text: the text it holds, else empty (null, a number, a list ...).
// The one reading of "a field as text"; where a number is to be shown as it stands, take
// py_text, and for a console line als_zeile.
std::string als_text(const Json& wert);
// als_text of a member (empty when it is missing).
std::string feldtext(const Json& objekt, std::string_view schluessel);
// A value on one console line: the text it holds, anything else as one-line JSON.
std::string als_zeile(const Json& wert);
// Python's truth of a value: null, false, 0, "" and empty lists and objects are false.
bool wahr(const Json& wert);

// Python's str() of a value as the stored texts use it: a text as it is, "None", "True",
// numbers in Python's forms; lists and objects as one-line JSON.
std::string py_text(const Json& wert);

// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_bereinigt(std::string_view text);

// What every reader of a file or an answer from outside takes as the same document, so that
// no reader takes a file another one refuses: a leading UTF-8 byte-order mark (some editors
// write one) is no part of the text, CR LF line ends are blanks like any other, a number is
// what the parsers read (-0 is 0, 1e-400 is 0.0).
inline constexpr std::string_view BOM = "\xEF\xBB\xBF";
std::string_view ohne_bom(std::string_view text);

// The first byte of an invalid UTF-8 sequence; nothing when the text is valid UTF-8.
std::optional<std::size_t> utf8_fehler(std::string_view text);
// The same as words: "kein gueltiges UTF-8 (Byte 12)" (counted from 1, after a byte-order mark).
std::optional<std::string> utf8_mangel(std::string_view text);

// What is wrong with a document's bytes before any parser looks at them: "ist leer" (blanks
// only), NUL bytes, and with `utf8` invalid UTF-8 (with the byte where it starts); nothing
// when it is a text. Reasons read on from the file's or website's name.
std::optional<std::string> text_mangel(std::string_view text, bool utf8 = true);


}  // namespace qv::json_io
