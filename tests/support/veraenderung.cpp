/*
 * Draws one random change of a sound JSON text for a property test and records what a reader may
 * still expect of it. Changes to the data edit the parsed tree and write it out again; changes to
 * form or bytes start from the sound text. The result can be brought back to one plain layout for
 * comparison, or to nothing when it does not parse. A runner checks the property and reports to
 * the current GoogleTest test. The draws work inside a running rapidcheck property, so ziehen has
 * to be called from there.
 */
#include "support/veraenderung.hpp"

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "foundation/json_io.hpp"

namespace qv::test {
namespace {

using json_io::Json;
using Zeiger = Json::json_pointer;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
// Stands in the tree as a string until the text is written, because a parsed number could not keep
// a spelling such as 1e400 or 1e-400.
constexpr const char* ZAHL_PLATZ = "QV_ZAHL_AM_RAND_QV";

// Numbers at their edges, as a file may write them; the first two no double holds.
const std::vector<std::string> RANDZAHLEN = {"1e400", "-1e400", "1e308", "-0", "0.0", "1e-400",
                                             "18446744073709551616", "-9223372036854775809", "4.9e-324"};

// Every member of an object at or below `w` (pointer of the object, key), depth first.
void mitglieder(const Json& w, const Zeiger& hier, std::vector<std::pair<Zeiger, std::string>>& aus) {
  if (w.is_object()) {
    for (const auto& [k, v] : w.items()) {
      // The pair names the parent object, not the member itself, since removing and renaming work
      // on the parent. For {"a":{"b":1}} at the top this gives ("", a) and then ("/a", b).
      aus.emplace_back(hier, k);
      mitglieder(v, hier / k, aus);
    }
  } else if (w.is_array()) {
    for (std::size_t i = 0; i < w.size(); ++i) mitglieder(w[i], hier / i, aus);
  }
}

// Unlike mitglieder, this collects pointers to the values themselves, so numbers lying directly in
// an array are found too.
void zahlen(const Json& w, const Zeiger& hier, std::vector<Zeiger>& aus) {
  if (w.is_number()) aus.push_back(hier);
  if (w.is_object())
    for (const auto& [k, v] : w.items()) zahlen(v, hier / k, aus);
  if (w.is_array())
    for (std::size_t i = 0; i < w.size(); ++i) zahlen(w[i], hier / i, aus);
}

// A value of another kind than `w`.
Json andere_art(const Json& w, int wahl) {
  switch (w.type()) {
    case Json::value_t::string: return wahl % 2 ? Json(5) : Json(nullptr);
    // The three number types share one case, so an integer is not merely swapped for a float,
    // which would still be a number.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return wahl % 2 ? Json("5") : Json(true);
    case Json::value_t::boolean: return "ja";
    case Json::value_t::array: return wahl % 2 ? Json{{"a", 1}} : Json("a");
    case Json::value_t::object: return wahl % 2 ? Json::array({1}) : Json(7);
    // Null ends up here and becomes a number or a string.
    default: return wahl % 2 ? Json(5) : Json("5");
  }
}

// A new value of any kind.
Json neuer_wert(int wahl) {
  switch (wahl % 6) {
    case 0: return "neu";
    case 1: return 42;
    case 2: return nullptr;
    case 3: return Json::array({"a", 1});
    case 4: return Json{{"tief", Json{{"x", 1}}}};
    default: return false;
  }
}

// Scalars count as 0 here because the library's own size() gives 1 for a string or a number.
std::size_t groesse(const Json& liste) { return liste.is_array() || liste.is_object() ? liste.size() : 0; }

// The positions 0..n-1 in an order drawn from `saat`.
std::vector<std::size_t> gemischt(std::size_t n, unsigned saat) {
  // The order depends on n and the seed alone, so replaying the same draws gives the same order
  // again.
  std::vector<std::size_t> p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = i;
  std::mt19937 zufall(saat);
  std::shuffle(p.begin(), p.end(), zufall);
  return p;
}

// The list (or map) with only the entries at the kept positions, in `reihe` order.
Json neu_geordnet(const Json& liste, const std::vector<std::size_t>& reihe) {
  if (liste.is_array()) {
    Json aus = Json::array();
    // The positions must lie below the list's size. From ["a","b","c"], the order {2, 0} makes
    // ["c","a"].
    for (const auto i : reihe) aus.push_back(liste[i]);
    return aus;
  }
  Json aus = Json::object();
  std::vector<std::string> schluessel;
  for (const auto& [k, v] : liste.items()) schluessel.push_back(k);
  // Positions in a map count its keys in the order items() walks them.
  for (const auto i : reihe) aus[schluessel[i]] = liste[schluessel[i]];
  return aus;
}

// A position or choice drawn evenly over the whole range at every size (rapidcheck's
// inRange narrows the range at small sizes, which would leave the later changes untried).
template <class T>
T gleich(T von, T bis) {
  // The upper end is exclusive: gleich(0, 12) gives 0 to 11. An empty range makes rapidcheck fail
  // the draw, so callers must keep bis above von.
  return *rc::gen::resize(100, rc::gen::inRange<T>(von, bis));
}

// Empty text counts as blank too; the four characters are the whitespace JSON allows between
// tokens.
bool nur_leerraum(std::string_view t) { return t.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

std::string name(Aenderung art) {
  switch (art) {
    case Aenderung::entfernt: return "Eintraege entfernt";
    case Aenderung::verdoppelt: return "Eintrag verdoppelt";
    case Aenderung::umgestellt: return "umgestellt";
    case Aenderung::feld_weg: return "Feld entfernt";
    case Aenderung::feld_neu: return "Feld hinzu";
    case Aenderung::feld_umgetypt: return "Feld andere Art";
    case Aenderung::feld_umbenannt: return "Feld umbenannt";
    case Aenderung::zahl_am_rand: return "Zahl am Rand";
    case Aenderung::bom: return "Byte-Order-Mark";
    case Aenderung::crlf: return "CRLF";
    case Aenderung::einzug: return "Einzug";
    case Aenderung::nul: return "NUL";
    case Aenderung::utf8: return "ungueltiges UTF-8";
    case Aenderung::abgeschnitten: return "abgeschnitten";
  }
  return "";
}

// The text must parse and the pointer must lead to an existing value, otherwise parse or at
// throws.
Veraenderung ziehen(const std::string& gesund, const std::string& liste_zeiger) {
  Veraenderung v;
  Json doc = Json::parse(gesund);
  const Zeiger zeiger(liste_zeiger);
  // A reference into doc, so that edits through it are in the text neu_schreiben makes of the
  // whole document.
  Json& liste = doc.at(zeiger);
  const std::size_t n = groesse(liste);
  v.eintraege = v.eintraege_vorher = n;
  // The range relies on abgeschnitten being the last enumerator; one added after it would not be
  // drawn.
  v.art = static_cast<Aenderung>(gleich(0, static_cast<int>(Aenderung::abgeschnitten) + 1));
  const auto neu_schreiben = [&] { v.text = json_io::text(doc, 1); };
  // A field somewhere in the entries; nothing when they hold none.
  const auto ein_feld = [&]() -> std::optional<std::pair<Zeiger, std::string>> {
    std::vector<std::pair<Zeiger, std::string>> alle;
    mitglieder(liste, zeiger, alle);
    if (alle.empty()) return std::nullopt;
    return alle[gleich<std::size_t>(0, alle.size())];
  };

  switch (v.art) {
    case Aenderung::entfernt: {
      // A few, as a game update drops them, or any number up to all of them.
      const std::size_t bis = gleich(0, 2) == 0 ? std::min<std::size_t>(n, 3) : n;
      // The inner max keeps the range from being empty: with n = 0 this draws 1, which min cuts
      // back to 0 below. With n = 10 it draws 1 to 3 or 1 to 10.
      const std::size_t weg = gleich<std::size_t>(1, std::max<std::size_t>(bis, 1) + 1);
      auto reihe = gemischt(n, *rc::gen::arbitrary<unsigned>());
      // Cutting a shuffled order picks a random subset, and sorting puts the survivors back in
      // file order. With n = 5 and weg = 2, the order 3,0,4,1,2 keeps 3,0,4 and then reads 0,3,4.
      reihe.resize(n - std::min(weg, n));
      std::sort(reihe.begin(), reihe.end());
      liste = neu_geordnet(liste, reihe);
      v.eintraege = reihe.size();
      v.beschreibung = fmt::format("{} von {} Eintraegen entfernt", n - reihe.size(), n);
      neu_schreiben();
      break;
    }
    case Aenderung::verdoppelt:
      // A map cannot hold a key twice and an empty list has nothing to double; both are reordered
      // instead, and art is set to match.
      if (liste.is_array() && n > 0) {
        const auto von = gleich<std::size_t>(0, n);
        const auto nach = gleich<std::size_t>(0, n + 1);
        // nach may equal n, which appends: von = 0 and nach = 3 turn [a,b,c] into [a,b,c,a],
        // described as entry 1 doubled as 4.
        liste.insert(liste.begin() + static_cast<std::ptrdiff_t>(nach), Json(liste[von]));
        v.eintraege = n + 1;
        v.beschreibung = fmt::format("Eintrag {} als {} verdoppelt", von + 1, nach + 1);
        neu_schreiben();
        break;
      }
      [[fallthrough]];
    case Aenderung::umgestellt:
      v.art = Aenderung::umgestellt;
      liste = neu_geordnet(liste, gemischt(n, *rc::gen::arbitrary<unsigned>()));
      v.beschreibung = "Eintraege umgestellt";
      neu_schreiben();
      break;
    case Aenderung::feld_weg:
    case Aenderung::feld_neu:
    case Aenderung::feld_umgetypt:
    case Aenderung::feld_umbenannt: {
      const auto feld = ein_feld();
      // Entries without fields, such as plain strings, get a byte-order mark instead; art and
      // nur_form change with it, so the result describes what was really done.
      if (!feld) {
        v.art = Aenderung::bom;
        v.text = std::string(BOM) + gesund;
        v.nur_form = true;
        v.beschreibung = "Byte-Order-Mark (keine Felder)";
        break;
      }
      Json& objekt = doc.at(feld->first);
      const std::string& k = feld->second;
      // Twelve values reach both branches of andere_art and each of the six new values twice. A 7
      // adds zusatz_7 with the value 42.
      const int wahl = gleich(0, 12);
      if (v.art == Aenderung::feld_weg) {
        objekt.erase(k);
      } else if (v.art == Aenderung::feld_neu) {
        objekt["zusatz_" + std::to_string(wahl)] = neuer_wert(wahl);
      } else if (v.art == Aenderung::feld_umgetypt) {
        objekt[k] = andere_art(objekt[k], wahl);
      } else {
        // Copied first, because erase destroys the value that has to reappear under the new key.
        Json wert = objekt[k];
        objekt.erase(k);
        objekt[k + "_alt"] = std::move(wert);
      }
      v.beschreibung = fmt::format("Feld {}/{}: {}", feld->first.to_string(), k,
                                   v.art == Aenderung::feld_weg       ? "entfernt"
                                   : v.art == Aenderung::feld_neu     ? "Nachbar zusatz_" + std::to_string(wahl)
                                   : v.art == Aenderung::feld_umgetypt ? "andere Art"
                                                                      : "umbenannt");
      neu_schreiben();
      break;
    }
    case Aenderung::zahl_am_rand: {
      std::vector<Zeiger> stellen;
      zahlen(liste, zeiger, stellen);
      const std::string zahl = RANDZAHLEN[gleich<std::size_t>(0, RANDZAHLEN.size())];
      std::string wo;
      if (!stellen.empty()) {
        const Zeiger& z = stellen[gleich<std::size_t>(0, stellen.size())];
        doc.at(z) = ZAHL_PLATZ;
        wo = z.to_string();
      } else {
        const auto feld = ein_feld();
        // With no number in the entries, one is added beside a drawn field, or directly in the
        // list when there are no fields.
        Json& objekt = feld ? doc.at(feld->first) : liste;
        if (objekt.is_object()) objekt["zahl"] = ZAHL_PLATZ;
        else if (objekt.is_array()) objekt.push_back(ZAHL_PLATZ);
        else doc["zahl"] = ZAHL_PLATZ;
        wo = feld ? feld->first.to_string() + "/zahl" : "/zahl";
      }
      neu_schreiben();
      const std::string platz = fmt::format("\"{}\"", ZAHL_PLATZ);
      // The quotes go with the placeholder, leaving a bare number. The first match is replaced, so
      // the sound file must not contain that string itself.
      v.text.replace(v.text.find(platz), platz.size(), zahl);
      // The other small or long ones still parse: 1e-400 underflows to zero, and the two integers
      // past 64 bits are read as doubles.
      v.ausser_bereich = zahl == "1e400" || zahl == "-1e400";
      v.beschreibung = fmt::format("Zahl {} an {}", zahl, wo);
      break;
    }
    case Aenderung::bom:
      v.text = std::string(BOM) + gesund;
      v.nur_form = true;
      v.beschreibung = "Byte-Order-Mark";
      break;
    case Aenderung::crlf: {
      // Valid JSON has no raw line feed inside a string, so this touches nothing but blanks
      // between tokens.
      for (const char c : gesund) v.text += c == '\n' ? std::string("\r\n") : std::string(1, c);
      v.nur_form = true;
      v.beschreibung = "CRLF";
      break;
    }
    case Aenderung::einzug: {
      const int einzug = std::array{-1, 0, 2, 4}[gleich<std::size_t>(0, 4)];
      v.text = json_io::text(Json::parse(gesund), einzug);
      v.nur_form = true;
      v.beschreibung = fmt::format("Einzug {}", einzug);
      break;
    }
    case Aenderung::nul:
    case Aenderung::utf8: {
      const auto stelle = gleich<std::size_t>(0, gesund.size() + 1);
      // Built with a length, since the literal "\0" would turn into an empty string and insert
      // nothing.
      const std::string einschub =
          v.art == Aenderung::nul ? std::string(1, '\0')
                                  : std::array<std::string, 4>{"\xff", "\xc3\x28", "\xed\xa0\x80", "\xe2\x82"}[gleich<std::size_t>(0, 4)];
      v.text = gesund.substr(0, stelle) + einschub + gesund.substr(stelle);
      v.kaputt = true;
      v.beschreibung = fmt::format("{} an Byte {}", v.art == Aenderung::nul ? "NUL" : "ungueltiges UTF-8", stelle + 1);
      break;
    }
    case Aenderung::abgeschnitten: {
      const auto stelle = gleich<std::size_t>(0, gesund.size());
      v.text = gesund.substr(0, stelle);
      // For the four bytes of "[1]" and a line feed, a cut after 3 loses just the line feed and is
      // form only; after 2 it leaves "[1", and after 0 nothing, both broken.
      v.nur_form = !nur_leerraum(v.text) && nur_leerraum(std::string_view(gesund).substr(stelle));
      v.kaputt = !v.nur_form;
      v.beschreibung = fmt::format("nach {} von {} Bytes abgeschnitten", stelle, gesund.size());
      break;
    }
  }
  RC_LOG() << v.beschreibung << "\n";
  return v;
}

std::optional<std::string> schlicht(const std::string& text) {
  std::string_view t = text;
  if (t.starts_with(BOM)) t.remove_prefix(BOM.size());
  // The NUL needs its own check because the parser takes one between tokens as the end of input,
  // so a complete document followed by NUL would pass.
  if (t.find('\0') != std::string_view::npos || json_io::utf8_bereinigt(t) != t) return std::nullopt;
  try {
    return json_io::text(Json::parse(t), 1);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// Must be called from within a running test, as current_test_info is null outside one. It builds
// on rapidcheck's detail namespace, which may change with the library.
void eigenschaft(int laeufe, const std::function<void()>& f) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  rc::detail::TestMetadata metadaten;
  // rapidcheck finds the case to reproduce by this id, so suite and test name together keep it
  // distinct.
  metadaten.id = std::string(info->test_suite_name()) + "/" + info->name();
  metadaten.description = info->name();
  rc::detail::TestParams werte = rc::detail::configuration().testParams;
  const char* vorgabe = std::getenv("RC_PARAMS");
  // Other settings in RC_PARAMS stay in force: "seed=7" keeps that seed and still runs laeufe
  // times, while "max_success=500" replaces the count.
  if (!vorgabe || std::string_view(vorgabe).find("max_success") == std::string_view::npos) werte.maxSuccess = laeufe;
  const auto ergebnis = rc::detail::checkTestable(f, metadaten, werte);
  // Giving up after too many discarded cases is no success either and fails the test like a
  // counterexample.
  if (!ergebnis.template is<rc::detail::SuccessResult>()) {
    std::ostringstream meldung;
    rc::detail::printResultMessage(ergebnis, meldung);
    ADD_FAILURE() << meldung.str();
    return;
  }
  // The count and, where the property tags its cases, how they spread.
  std::cout << fmt::format("{}: {} Laeufe bestanden\n", info->name(), werte.maxSuccess);
  if (!ergebnis.template get<rc::detail::SuccessResult>().distribution.empty()) {
    rc::detail::printResultMessage(ergebnis, std::cout);
    std::cout << std::endl;
  }
}

}  // namespace qv::test
