#include "foundation/json_io.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "foundation/pywerte.hpp"

namespace qv::json_io {
namespace {

void zeichenkette(std::string& aus, std::string_view roh) {
  const std::string s = utf8_bereinigt(roh);
  aus += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': aus += "\\\""; break;
      case '\\': aus += "\\\\"; break;
      case '\n': aus += "\\n"; break;
      case '\r': aus += "\\r"; break;
      case '\t': aus += "\\t"; break;
      case '\b': aus += "\\b"; break;
      case '\f': aus += "\\f"; break;
      default:
        if (c < 0x20) {
          char puffer[8];
          std::snprintf(puffer, sizeof puffer, "\\u%04x", c);
          aus += puffer;
        } else {
          aus += static_cast<char>(c);
        }
    }
  }
  aus += '"';
}

void schreiben(std::string& aus, const Json& w, int einzug, int tiefe) {
  const auto zeilenumbruch = [&](int stufe) {
    if (einzug >= 0) {
      aus += '\n';
      aus.append(static_cast<std::size_t>(einzug) * stufe, ' ');
    }
  };
  switch (w.type()) {
    case Json::value_t::null: aus += "null"; break;
    case Json::value_t::boolean: aus += w.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: aus += std::to_string(w.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: aus += std::to_string(w.get<std::uint64_t>()); break;
    case Json::value_t::number_float: {
      const double d = w.get<double>();
      // NaN and Infinity are not JSON; a store never carries them.
      aus += std::isfinite(d) ? pywerte::repr(d) : "null";
      break;
    }
    case Json::value_t::string: zeichenkette(aus, w.get_ref<const std::string&>()); break;
    case Json::value_t::array: {
      if (w.empty()) { aus += "[]"; break; }
      aus += '[';
      bool erst = true;
      for (const auto& e : w) {
        if (!erst) aus += einzug >= 0 ? "," : ", ";
        erst = false;
        zeilenumbruch(tiefe + 1);
        schreiben(aus, e, einzug, tiefe + 1);
      }
      zeilenumbruch(tiefe);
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
        zeilenumbruch(tiefe + 1);
        zeichenkette(aus, k);
        aus += ": ";
        schreiben(aus, v, einzug, tiefe + 1);
      }
      zeilenumbruch(tiefe);
      aus += '}';
      break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded: aus += "null"; break;
  }
}

}  // namespace

std::string text(const Json& wert, int einzug) {
  std::string aus;
  schreiben(aus, wert, einzug, 0);
  return aus;
}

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
    bool gut = laenge != 0 && i + laenge <= n;
    for (std::size_t k = 1; gut && k < laenge; ++k) {
      const unsigned char f = s[i + k];
      if ((f & 0xC0) != 0x80) gut = false;
      else cp = (cp << 6) | (f & 0x3F);
    }
    if (gut) {
      // Overlong forms, surrogates and values past U+10FFFF are invalid too.
      const char32_t minimum = laenge == 2 ? 0x80 : laenge == 3 ? 0x800 : 0x10000;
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

std::optional<Json> parsen(std::string_view text) {
  try {
    const std::string sauber = utf8_bereinigt(text);
    return Json::parse(sauber);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<Json> lesen(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) return std::nullopt;
  std::ostringstream puffer;
  puffer << ein.rdbuf();
  if (ein.bad()) return std::nullopt;
  return parsen(puffer.str());
}

}  // namespace qv::json_io
