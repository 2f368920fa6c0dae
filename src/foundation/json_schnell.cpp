#include "foundation/json_schnell.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>
#include <simdjson.h>

#include "foundation/faeden.hpp"
#include "foundation/json_schreibteile.hpp"
#include "foundation/pywerte.hpp"

namespace qv::json_schnell {
static_assert(SPIELRAUM >= simdjson::SIMDJSON_PADDING);
namespace {

using json_io::Json;
using Eintraege = std::vector<std::pair<const std::string, Json>>;
// The fast parser counts a value inside the innermost list as a level of its own and refuses
// a document as deep as its cap: two levels of room, so that it never refuses what the
// bracket count (json_io::zu_tief, klammer_ende) lets through. That count decides, for every
// reader alike.
constexpr std::size_t simd_tiefe(int max_tiefe) { return static_cast<std::size_t>(max_tiefe) + 2; }
// Elements of one list from which two threads convert it.
constexpr std::size_t ZWEI_FAEDEN_AB = 4096;
// Slices of one text from which two threads parse them: fewer are done before a second
// thread would have started.
constexpr std::size_t STUECKE_ZWEI_FAEDEN_AB = 512;

// The keys of one object seen so far, as bits of a 256-bit filter: only a key whose bit is
// already set can be a repeat, so that the search for an earlier equal key is seldom made.
class Schluesselsieb {
 public:
  // False when the key is certainly new; it is noted either way.
  bool vielleicht_doppelt(std::string_view k) {
    std::uint64_t h = k.size();
    for (const char c : k) h = h * 31 + static_cast<unsigned char>(c);
    const auto bit = static_cast<unsigned>((h * 0x9E3779B97F4A7C15ull) >> 56);
    const std::uint64_t maske = std::uint64_t{1} << (bit & 63);
    const bool gesetzt = (bits_[bit >> 6] & maske) != 0;
    bits_[bit >> 6] |= maske;
    return gesetzt;
  }

 private:
  std::uint64_t bits_[4] = {};
};

Json umwandeln(simdjson::dom::element e) {
  using Art = simdjson::dom::element_type;
  switch (e.type()) {
    case Art::OBJECT: {
      const simdjson::dom::object o = e.get_object().value_unsafe();
      Json j = Json::object();
      // The ordered map is a vector: fill it directly instead of one search per insert.
      auto& eintraege = static_cast<Eintraege&>(j.get_ref<Json::object_t&>());
      eintraege.reserve(o.size());
      Schluesselsieb sieb;
      for (const auto feld : o) {
        if (sieb.vielleicht_doppelt(feld.key)) {
          const auto gleich = std::find_if(eintraege.begin(), eintraege.end(),
                                           [&](const auto& p) { return p.first == feld.key; });
          if (gleich != eintraege.end()) {
            gleich->second = umwandeln(feld.value);
            continue;
          }
        }
        eintraege.emplace_back(std::piecewise_construct, std::forward_as_tuple(feld.key),
                               std::forward_as_tuple(umwandeln(feld.value)));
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
  if (innen_->parser.allocate(1 << 16, simd_tiefe(json_io::MAX_TIEFE)) != simdjson::SUCCESS) innen_->baum.reset();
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


namespace {

bool zahl_laeuft_ueber(std::string_view zahl) {
  double x = 0;
  const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), x);
  if (fehler != std::errc::result_out_of_range) return false;
  // Out of range both ways; a negative exponent is an underflow, which parses as 0.
  const auto e = zahl.find_first_of("eE");
  return e == std::string_view::npos || e + 1 >= zahl.size() || zahl[e + 1] != '-';
}

// Calls `je_zahl(von, bis)` for every number too large for a double, in text order, until it returns false.
template <class F>
void ueberlaufzahlen(std::string_view text, F je_zahl) {
  bool in_text = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_text) {
      if (c == '"') in_text = false;
      i += c == '\\' ? 2 : 1;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i + 1;
      while (j < text.size() && std::string_view("0123456789+-.eE").find(text[j]) != std::string_view::npos) ++j;
      if (zahl_laeuft_ueber(text.substr(i, j - i)) && !je_zahl(i, j)) return;
      i = j;
    } else {
      in_text = c == '"';
      ++i;
    }
  }
}

// Every number too large for a double replaced by `ersatz`; nothing when there is none.
std::optional<std::string> ueberlauf_ersetzt(std::string_view text, std::string_view ersatz) {
  std::optional<std::string> aus;
  std::size_t kopiert = 0;  // text before this is in aus already
  ueberlaufzahlen(text, [&](std::size_t von, std::size_t bis) {
    if (!aus) aus.emplace().reserve(text.size());
    aus->append(text.substr(kopiert, von - kopiert));
    *aus += ersatz;
    kopiert = bis;
    return true;
  });
  if (aus) aus->append(text.substr(kopiert));
  return aus;
}

// Where two readings of one text differ by a null against a 0: the replaced numbers.
void ersetzte_stellen(const Json& als_null, const Json& als_null_zahl, const Json::json_pointer& hier,
                      std::vector<Json::json_pointer>& aus) {
  if (als_null.is_null() && als_null_zahl.is_number()) {
    aus.push_back(hier);
  } else if (als_null.is_object() && als_null_zahl.is_object()) {
    for (const auto& [k, w] : als_null.items())
      if (const auto it = als_null_zahl.find(k); it != als_null_zahl.end()) ersetzte_stellen(w, *it, hier / k, aus);
  } else if (als_null.is_array() && als_null_zahl.is_array() && als_null.size() == als_null_zahl.size()) {
    for (std::size_t i = 0; i < als_null.size(); ++i) ersetzte_stellen(als_null[i], als_null_zahl[i], hier / i, aus);
  }
}

}  // namespace

std::optional<std::string> ueberlauf_als_null(std::string_view text) { return ueberlauf_ersetzt(text, "null"); }

std::optional<Zahlstelle> erster_ueberlauf(std::string_view text) {
  std::optional<Zahlstelle> erste;
  ueberlaufzahlen(text, [&](std::size_t von, std::size_t bis) {
    erste = Zahlstelle{von, std::string(text.substr(von, bis - von))};
    return false;
  });
  return erste;
}

namespace {

// A number as the file writes it, cut for a message ("1234567890123456789012…").
std::string kurz(const std::string& zahl) {
  constexpr std::size_t HOECHSTENS = 24;
  return zahl.size() <= HOECHSTENS ? zahl : zahl.substr(0, HOECHSTENS) + "…";
}

}  // namespace

std::expected<Json, std::string> json_aus_text(std::string_view text) {
  if (json_io::zu_tief(text))
    return std::unexpected(fmt::format("ist mehr als {} Ebenen tief verschachtelt", json_io::MAX_TIEFE));
  try {
    return json_io::parse_begrenzt(text);
  } catch (const Json::parse_error& e) {
    if (e.byte >= text.size()) return std::unexpected(fmt::format("bricht nach {} Bytes ab", text.size()));
    return std::unexpected(fmt::format("ist kein gueltiges JSON (Byte {})", e.byte));
  } catch (const Json::out_of_range&) {
    if (const auto stelle = erster_ueberlauf(text))
      return std::unexpected(fmt::format("enthaelt eine Zahl ausserhalb jedes Bereichs ({} ab Byte {})",
                                         kurz(stelle->zahl), stelle->byte + 1));
    return std::unexpected(std::string("enthaelt eine Zahl ausserhalb jedes Bereichs"));
  } catch (const Json::exception&) {
    return std::unexpected(std::string("ist kein gueltiges JSON"));
  }
}

std::expected<Json, std::string> streng_parsen(std::string_view text) {
  text = json_io::ohne_bom(text);
  if (auto grund = json_io::text_mangel(text)) return std::unexpected(std::move(*grund));
  return json_aus_text(text);
}

std::expected<Nachsichtig, std::string> parsen_nachsichtig(std::string_view text) {
  // The parser's verdict in the JSON layer's words, never its own text.
  const auto in_worten = [](std::string_view t) {
    const auto j = json_aus_text(t);
    return j ? std::string("ist kein gueltiges JSON") : j.error();
  };
  try {
    return Nachsichtig{json_io::parse_begrenzt(text), {}};
  } catch (const Json::exception&) {
  }
  const auto als_null = ueberlauf_als_null(text);
  if (!als_null) return std::unexpected(in_worten(text));
  try {
    Nachsichtig n{json_io::parse_begrenzt(*als_null), {}};
    // The same text with 0 in those places tells them apart from the nulls the text holds itself.
    const Json als_null_zahl = json_io::parse_begrenzt(*ueberlauf_ersetzt(text, "0"));
    ersetzte_stellen(n.wert, als_null_zahl, Json::json_pointer(), n.fehlend);
    return n;
  } catch (const Json::exception&) {
    return std::unexpected(in_worten(*als_null));
  }
}

bool ist_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

std::expected<Json, std::string> parsen(const std::string& text) {
  if (text.starts_with(json_io::BOM)) return parsen(std::string(json_io::ohne_bom(text)));
  if (json_io::zu_tief(text)) return std::unexpected(fmt::format("Verschachtelung tiefer als {} Ebenen", json_io::MAX_TIEFE));
  simdjson::dom::parser parser;
  simdjson::dom::element wurzel;
  auto fehler = parser.allocate(text.size() + 1, simd_tiefe(json_io::MAX_TIEFE));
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

namespace {

// Where a bracket scan stands between two bytes.
struct Klammerstand {
  bool im_text = false;
  bool maskiert = false;  // the byte before was a backslash inside a string
  int offen = 0;
};

// One byte of the scan; the end's position plus one when the value closes there, 0 to go on,
// SIZE_MAX when the nesting goes too deep.
inline std::size_t klammer_schritt(Klammerstand& s, char c, std::size_t k, int tiefe, int max_tiefe) {
  if (s.im_text) {
    if (s.maskiert) s.maskiert = false;
    else if (c == '\\') s.maskiert = true;
    else if (c == '"') s.im_text = false;
    return 0;
  }
  if (c == '"') {
    s.im_text = true;
  } else if (c == '{' || c == '[') {
    if (tiefe + ++s.offen > max_tiefe) return SIZE_MAX;
  } else if ((c == '}' || c == ']') && --s.offen == 0) {
    return k + 1;
  }
  return 0;
}

#if defined(__SSE2__)
// Bit i set where byte i of the 64 equals c.
inline std::uint64_t gleich_maske(const __m128i (&b)[4], char c) {
  const __m128i v = _mm_set1_epi8(c);
  std::uint64_t m = 0;
  for (int i = 0; i < 4; ++i)
    m |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b[i], v)))) << (16 * i);
  return m;
}

// Bit i: whether an odd number of the bits 0..i is set.
inline std::uint64_t praefix_xor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}
#endif

}  // namespace

std::optional<std::size_t> klammer_ende(std::string_view text, std::size_t von, int tiefe, int max_tiefe) {
  Klammerstand s;
  std::size_t k = von;
  // Byte by byte up to bis: 0 to go on, else as klammer_schritt.
  const auto einzeln = [&](std::size_t bis) -> std::size_t {
    for (; k < bis; ++k)
      if (const std::size_t r = klammer_schritt(s, text[k], k, tiefe, max_tiefe)) return r;
    return 0;
  };
  const auto ergebnis = [](std::size_t r) { return r == SIZE_MAX ? std::nullopt : std::optional<std::size_t>(r); };
#if defined(__SSE2__)
  // 64 bytes at a time: which bytes lie inside strings follows from the quotes alone as long as
  // no backslash is near; blocks with one go byte by byte.
  while (k + 64 <= text.size()) {
    __m128i b[4];
    for (int i = 0; i < 4; ++i) b[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k + 16 * i));
    if (s.maskiert || gleich_maske(b, '\\') != 0) {
      if (const std::size_t r = einzeln(k + 64)) return ergebnis(r);
      continue;
    }
    const std::uint64_t im_text = praefix_xor(gleich_maske(b, '"')) ^ (s.im_text ? ~std::uint64_t{0} : 0);
    // '[' and ']' differ from '{' and '}' in one bit only, and no other byte has them with it set.
    __m128i klein[4];
    for (int i = 0; i < 4; ++i) klein[i] = _mm_or_si128(b[i], _mm_set1_epi8(0x20));
    const std::uint64_t auf = gleich_maske(klein, '{') & ~im_text;
    const std::uint64_t zu = gleich_maske(klein, '}') & ~im_text;
    for (std::uint64_t klammern = auf | zu; klammern != 0; klammern &= klammern - 1) {
      const int i = __builtin_ctzll(klammern);
      if ((auf >> i) & 1) {
        if (tiefe + ++s.offen > max_tiefe) return std::nullopt;
      } else if (--s.offen == 0) {
        return k + static_cast<std::size_t>(i) + 1;
      }
    }
    s.im_text = (im_text >> 63) & 1;
    k += 64;
  }
#endif
  if (const std::size_t r = einzeln(text.size())) return ergebnis(r);
  return std::nullopt;
}

std::optional<std::vector<Json>> stuecke_werte(const std::string& text, const std::vector<Stueck>& stuecke,
                                               int max_tiefe) {
  std::vector<Json> werte(stuecke.size());
  std::size_t groesste = 0, summe = 0;
  for (const auto& [von, bis] : stuecke) {
    groesste = std::max(groesste, bis - von);
    summe += bis - von;
  }
  // Both parsers with room for the largest slice, made before the threads start: a large
  // request on a thread's own heap first merges every small chunk the last tree left there.
  struct Leser {
    simdjson::dom::parser parser;
    simdjson::dom::document dokument;
  };
  Leser leser[2];
  const std::size_t platz = std::max<std::size_t>(groesste, 64);
  for (auto& l : leser)
    if (l.parser.allocate(platz, simd_tiefe(max_tiefe)) != simdjson::SUCCESS ||
        l.dokument.allocate(platz) != simdjson::SUCCESS)
      return std::nullopt;
  std::atomic<bool> abgelehnt{false};
  const auto bereich = [&](Leser& l, std::size_t erstes, std::size_t ende) {
    for (std::size_t i = erstes; i < ende && !abgelehnt.load(std::memory_order_relaxed); ++i) {
      const auto [von, bis] = stuecke[i];
      // In place when the bytes after the slice (the rest of the text or its spare room) cover the padding.
      const bool kopieren = text.capacity() - bis < SPIELRAUM;
      simdjson::dom::element wurzel;
      if (l.parser.parse_into_document(l.dokument, text.data() + von, bis - von, kopieren).get(wurzel) !=
          simdjson::SUCCESS) {
        abgelehnt = true;
        return;
      }
      werte[i] = umwandeln(wurzel);
    }
  };
  if (stuecke.size() < STUECKE_ZWEI_FAEDEN_AB) {
    bereich(leser[0], 0, stuecke.size());
  } else {
    // Halves by bytes, not by count: runs differ in size.
    std::size_t mitte = 0;
    for (std::size_t bytes = 0; mitte < stuecke.size() && bytes < summe / 2; ++mitte)
      bytes += stuecke[mitte].second - stuecke[mitte].first;
    faeden::nebeneinander(
        "quarn-json-haelfte", [&] { bereich(leser[0], 0, mitte); }, [&] { bereich(leser[1], mitte, stuecke.size()); });
  }
  if (abgelehnt) return std::nullopt;
  return werte;
}

}  // namespace qv::json_schnell
