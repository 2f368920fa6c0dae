#pragma once
// Parsing of large JSON documents (the run archive grows to tens of megabytes):
// the same values and key order as json_io::parsen gives, several times faster.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json_io.hpp"

namespace qv::json_schnell {

// Whether the bytes are valid UTF-8.
bool ist_utf8(std::string_view text);

// Parses JSON text (valid UTF-8 expected); the error text of the parser otherwise.
// A repeated key keeps its first place and its last value. A text with 64 bytes of
// spare capacity is parsed in place, any other one is copied first.
std::expected<json_io::Json, std::string> parsen(const std::string& text);

// JSON text of a value as json_io::text writes it, but `tiefe` levels deep (the lines
// after the first indented as they stand inside a document), appended to aus.
void text_anhaengen(std::string& aus, const json_io::Json& wert, int einzug, int tiefe);

// Reads many small documents one after the other (the runs of the archive, each a slice
// of the file) with one reused parser, without building a tree of values unless asked.
// Nesting deeper than json_io::MAX_TIEFE counts as invalid.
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
