#pragma once
// Parsing of large JSON documents (the run archive grows to tens of megabytes):
// the same values and key order as json_io::parsen gives, several times faster.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::json_schnell {

// The text with every number too large for a double (1e400, a 400-digit integer) written
// as null, strings left as they are; nothing when it holds no such number. The parsers
// refuse such a number, and one odd value must count as missing instead of costing the
// whole document: readers try this where a parse failed, or before parsing small texts.
std::optional<std::string> ueberlauf_als_null(std::string_view text);
// The first such number: where it starts (counted from 0) and how it is written.
struct Zahlstelle {
  std::size_t byte = 0;
  std::string zahl;
};
std::optional<Zahlstelle> erster_ueberlauf(std::string_view text);

// A small document parsed as json_io::parse_begrenzt does, except that a number too large
// for a double reads as null (ueberlauf_als_null); `fehlend` says where such numbers stood,
// for a store that reads them as absent keys and keeps the original before it writes. A
// failure is worded as json_aus_text words it ("ist kein gueltiges JSON (Byte 5)").
struct Nachsichtig {
  json_io::Json wert;
  std::vector<json_io::Json::json_pointer> fehlend;
};
std::expected<Nachsichtig, std::string> parsen_nachsichtig(std::string_view text);

// JSON text parsed as json_io::parse_begrenzt does, or why it is none in words ("bricht nach
// 812 Bytes ab", "ist kein gueltiges JSON (Byte 40)", "enthaelt eine Zahl ausserhalb jedes
// Bereichs (1e400 ab Byte 7)"), never the parser's own text; for readers with their own
// rules on the bytes before it.
std::expected<json_io::Json, std::string> json_aus_text(std::string_view text);

// The one strict read of a document from outside (a store, a data file, the website's
// answers): without a byte-order mark, then json_io::text_mangel, then json_aus_text.
// Invalid UTF-8 is a failure with its reason, never replacement characters.
std::expected<json_io::Json, std::string> streng_parsen(std::string_view text);

// Spare capacity after a text that lets the parser work on it in place.
inline constexpr std::size_t SPIELRAUM = 64;

// Whether the bytes are valid UTF-8.
bool ist_utf8(std::string_view text);

// Parses JSON text (valid UTF-8 expected; a leading byte-order mark is skipped, as every
// reader does); the error text of the parser otherwise.
// A repeated key keeps its first place and its last value. A text with SPIELRAUM bytes
// of spare capacity is parsed in place, any other one is copied first.
std::expected<json_io::Json, std::string> parsen(const std::string& text);

// JSON text of a value as json_io::text writes it, but `tiefe` levels deep (the lines
// after the first indented as they stand inside a document), appended to aus.
void text_anhaengen(std::string& aus, const json_io::Json& wert, int einzug, int tiefe);

// One past the bracket that closes the list or object opening at `von`: strings are skipped
// (a backslash inside one takes the next byte along), brackets are counted, not matched (the
// parser judges the value). Nothing when the text ends first or when the nesting, counted on
// from `tiefe` levels, goes deeper than max_tiefe.
std::optional<std::size_t> klammer_ende(std::string_view text, std::size_t von, int tiefe, int max_tiefe);

// The values of many slices of one text (the runs of the archive), each slice a document of
// its own, parsed by one reused parser per thread while its bytes are still in the cache; two
// threads share a long list. Slices are parsed in place where the text's spare capacity allows.
// Nothing when the fast parser refuses a slice, or one nests far deeper than max_tiefe levels
// (the caller bounds the nesting exactly, by counting brackets as klammer_ende does): the
// caller then reads the text another way.
using Stueck = std::pair<std::size_t, std::size_t>;  // [von, bis) in the text
std::optional<std::vector<json_io::Json>> stuecke_werte(const std::string& text, const std::vector<Stueck>& stuecke,
                                                         int max_tiefe);

// Reads many small documents one after the other (the runs of the archive, each a slice
// of the file) with one reused parser, without building a tree of values unless asked.
// The caller bounds the nesting exactly (klammer_ende); far deeper nesting counts as invalid.
class Stueckleser {
 public:
  Stueckleser();
  ~Stueckleser();
  Stueckleser(const Stueckleser&) = delete;
  Stueckleser& operator=(const Stueckleser&) = delete;

  // Parses one document; it stays until the next call. The parser's error text otherwise.
  std::expected<void, std::string> lesen(std::string_view text);
  // A top-level field of the document (when it is an object); nothing when absent.
  std::optional<json_io::Json> feld(std::string_view name) const;
  // The whole document as values (a repeated key keeps its first place and its last value).
  json_io::Json wert() const;
  // The document as json_io::text writes it, `tiefe` levels deep, appended to aus.
  void text_anhaengen(std::string& aus, int einzug, int tiefe) const;

 private:
  struct Innen;
  std::unique_ptr<Innen> innen_;
};

}  // namespace qv::json_schnell
