#pragma once
// Parsing of large JSON documents (the run archive grows to tens of megabytes):
// the same values and key order as json_io::parsen gives, several times faster.
#include <expected>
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

}  // namespace qv::json_schnell
