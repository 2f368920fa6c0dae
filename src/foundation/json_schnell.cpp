#include "foundation/json_schnell.hpp"

#include <algorithm>
#include <vector>

#include <simdjson.h>

#include "foundation/faeden.hpp"

namespace qv::json_schnell {
namespace {

using json_io::Json;
using Eintraege = std::vector<std::pair<const std::string, Json>>;
constexpr std::size_t ZWEI_FAEDEN_AB = 4096;

Json umwandeln(simdjson::dom::element e) {
  using Art = simdjson::dom::element_type;
  switch (e.type()) {
    case Art::OBJECT: {
      const simdjson::dom::object o = e.get_object().value_unsafe();
      Json j = Json::object();
      // The ordered map is a vector: fill it directly instead of one search per insert.
      auto& eintraege = static_cast<Eintraege&>(j.get_ref<Json::object_t&>());
      eintraege.reserve(o.size());
      for (const auto feld : o) {
        const auto gleich = std::find_if(eintraege.begin(), eintraege.end(),
                                         [&](const auto& p) { return p.first == feld.key; });
        if (gleich != eintraege.end()) gleich->second = umwandeln(feld.value);
        else eintraege.emplace_back(std::string(feld.key), umwandeln(feld.value));
      }
      return j;
    }
    case Art::ARRAY: {
      const simdjson::dom::array a = e.get_array().value_unsafe();
      Json j = Json::array();
      auto& werte = j.get_ref<Json::array_t&>();
      if (a.size() < ZWEI_FAEDEN_AB) {
        werte.reserve(a.size());
        for (const auto w : a) werte.push_back(umwandeln(w));
        return j;
      }
      // The run archive's long list: two halves on two threads (the parsed document is only read).
      const std::vector<simdjson::dom::element> elemente(a.begin(), a.end());
      werte.resize(elemente.size());
      const std::size_t mitte = elemente.size() / 2;
      faeden::nebeneinander(
          "quarn-json-haelfte", [&] { for (std::size_t i = 0; i < mitte; ++i) werte[i] = umwandeln(elemente[i]); },
          [&] { for (std::size_t i = mitte; i < elemente.size(); ++i) werte[i] = umwandeln(elemente[i]); });
      return j;
    }
    case Art::STRING: return std::string(e.get_string().value_unsafe());
    case Art::INT64: return e.get_int64().value_unsafe();
    case Art::UINT64: return e.get_uint64().value_unsafe();
    case Art::DOUBLE: return e.get_double().value_unsafe();
    case Art::BOOL: return e.get_bool().value_unsafe();
    case Art::NULL_VALUE: return nullptr;
  }
  return nullptr;
}

}  // namespace

bool ist_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

std::expected<Json, std::string> parsen(const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::element wurzel;
  if (parser.parse(text).get(wurzel) == simdjson::SUCCESS) return umwandeln(wurzel);
  // Rare forms the fast parser refuses (integers past 64 bits and the like) and real
  // syntax errors both go through the general parser, which also words the error.
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace qv::json_schnell
