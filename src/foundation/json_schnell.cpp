#include "foundation/json_schnell.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <simdjson.h>

#include "foundation/faeden.hpp"
#include "foundation/json_schreibteile.hpp"
#include "foundation/pywerte.hpp"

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

using json_io::teile::ganzzahl;
using json_io::teile::zeichenkette;
using json_io::teile::zeilenumbruch;

// Whether an object repeats a key anywhere inside the element (the tree then decides the text).
bool doppelte_schluessel(simdjson::dom::element e) {
  using Art = simdjson::dom::element_type;
  if (e.type() == Art::ARRAY) {
    const simdjson::dom::array a = e.get_array().value_unsafe();
    for (const auto w : a)
      if (doppelte_schluessel(w)) return true;
  } else if (e.type() == Art::OBJECT) {
    const simdjson::dom::object o = e.get_object().value_unsafe();
    std::vector<std::string_view> namen;
    namen.reserve(o.size());
    for (const auto feld : o) {
      if (std::find(namen.begin(), namen.end(), feld.key) != namen.end() || doppelte_schluessel(feld.value)) return true;
      namen.push_back(feld.key);
    }
  }
  return false;
}

void element_text(std::string& aus, simdjson::dom::element e, int einzug, int tiefe) {
  using Art = simdjson::dom::element_type;
  const char* trenner = einzug >= 0 ? "," : ", ";
  switch (e.type()) {
    case Art::OBJECT: {
      const simdjson::dom::object o = e.get_object().value_unsafe();
      if (o.begin() == o.end()) { aus += "{}"; return; }
      aus += '{';
      bool erst = true;
      for (const auto feld : o) {
        if (!erst) aus += trenner;
        erst = false;
        zeilenumbruch(aus, einzug, tiefe + 1);
        zeichenkette(aus, feld.key);
        aus += ": ";
        element_text(aus, feld.value, einzug, tiefe + 1);
      }
      zeilenumbruch(aus, einzug, tiefe);
      aus += '}';
      return;
    }
    case Art::ARRAY: {
      const simdjson::dom::array a = e.get_array().value_unsafe();
      if (a.begin() == a.end()) { aus += "[]"; return; }
      aus += '[';
      bool erst = true;
      for (const auto w : a) {
        if (!erst) aus += trenner;
        erst = false;
        zeilenumbruch(aus, einzug, tiefe + 1);
        element_text(aus, w, einzug, tiefe + 1);
      }
      zeilenumbruch(aus, einzug, tiefe);
      aus += ']';
      return;
    }
    case Art::STRING: zeichenkette(aus, e.get_string().value_unsafe()); return;
    case Art::INT64: ganzzahl(aus, e.get_int64().value_unsafe()); return;
    case Art::UINT64: ganzzahl(aus, e.get_uint64().value_unsafe()); return;
    case Art::DOUBLE: aus += pywerte::repr(e.get_double().value_unsafe()); return;
    case Art::BOOL: aus += e.get_bool().value_unsafe() ? "true" : "false"; return;
    case Art::NULL_VALUE: aus += "null"; return;
  }
}

}  // namespace

void text_anhaengen(std::string& aus, const Json& wert, int einzug, int tiefe) {
  const std::string text = json_io::text(wert, einzug);
  if (einzug < 0 || tiefe == 0) {
    aus += text;
    return;
  }
  // A JSON text holds no raw line break inside its strings: every one starts a line.
  const std::string einrueckung(static_cast<std::size_t>(einzug) * static_cast<std::size_t>(tiefe), ' ');
  std::size_t von = 0;
  for (std::size_t bis; (bis = text.find('\n', von)) != std::string::npos; von = bis + 1) {
    aus.append(text, von, bis + 1 - von);
    aus += einrueckung;
  }
  aus.append(text, von);
}

struct Stueckleser::Innen {
  simdjson::dom::parser parser;
  simdjson::dom::element wurzel;
  // Set instead when the fast parser refused a valid text (integers past 64 bits).
  std::optional<Json> baum;
};

Stueckleser::Stueckleser() : innen_(std::make_unique<Innen>()) {
  // A failure here only means the first parse allocates; the depth cap then is the parser's own.
  if (innen_->parser.allocate(1 << 16, json_io::MAX_TIEFE) != simdjson::SUCCESS) innen_->baum.reset();
}
Stueckleser::~Stueckleser() = default;

std::expected<void, std::string> Stueckleser::lesen(std::string_view text) {
  innen_->baum.reset();
  const auto fehler = innen_->parser.parse(text.data(), text.size()).get(innen_->wurzel);
  if (fehler == simdjson::SUCCESS) return {};
  if (fehler == simdjson::DEPTH_ERROR)
    return std::unexpected(fmt::format("Verschachtelung tiefer als {} Ebenen", json_io::MAX_TIEFE));
  try {
    innen_->baum = json_io::parse_begrenzt(text);
    return {};
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::optional<Json> Stueckleser::feld(std::string_view name) const {
  if (innen_->baum) {
    if (!innen_->baum->is_object()) return std::nullopt;
    const auto it = innen_->baum->find(name);
    return it == innen_->baum->end() ? std::nullopt : std::optional<Json>(*it);
  }
  simdjson::dom::object o;
  if (innen_->wurzel.get_object().get(o) != simdjson::SUCCESS) return std::nullopt;
  // The last of repeated keys, as the tree keeps it.
  std::optional<simdjson::dom::element> w;
  for (const auto f : o)
    if (f.key == name) w = f.value;
  if (!w) return std::nullopt;
  return umwandeln(*w);
}

Json Stueckleser::wert() const { return innen_->baum ? *innen_->baum : umwandeln(innen_->wurzel); }

void Stueckleser::text_anhaengen(std::string& aus, int einzug, int tiefe) const {
  // A repeated key: the tree decides which value stays where, as every other reader sees it.
  if (innen_->baum) json_schnell::text_anhaengen(aus, *innen_->baum, einzug, tiefe);
  else if (doppelte_schluessel(innen_->wurzel)) json_schnell::text_anhaengen(aus, umwandeln(innen_->wurzel), einzug, tiefe);
  else element_text(aus, innen_->wurzel, einzug, tiefe);
}

bool ist_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

std::expected<Json, std::string> parsen(const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::element wurzel;
  // The parser itself refuses a nest deeper than the cap (no pass of its own over the text).
  auto fehler = parser.allocate(text.size() + 1, json_io::MAX_TIEFE);
  if (!fehler) fehler = parser.parse(text).get(wurzel);
  if (fehler == simdjson::SUCCESS) return umwandeln(wurzel);
  if (fehler == simdjson::DEPTH_ERROR)
    return std::unexpected(fmt::format("Verschachtelung tiefer als {} Ebenen", json_io::MAX_TIEFE));
  // Rare forms the fast parser refuses (integers past 64 bits and the like) and real
  // syntax errors both go through the general parser, which also words the error.
  try {
    return json_io::parse_begrenzt(text);
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace qv::json_schnell
