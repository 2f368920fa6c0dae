// The small text and JSON helpers: which lower case each kind gives, the one
// whitespace set, rounding halves to even, optional values and exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Helfer, KleinAsciiUndUnicode) {
  struct Fall {
    const char* text;
    const char* ascii;
    const char* unicode;
  };
  for (const Fall& f : {Fall{"Frost AXE_2", "frost axe_2", "frost axe_2"},
                        Fall{"ÄRGER Über", "Ärger Über", "ärger über"},
                        Fall{"ΣΟΦΙΑ", "ΣΟΦΙΑ", "σοφια"},
                        Fall{"", "", ""}}) {
    EXPECT_EQ(helfer::klein_ascii(f.text), f.ascii) << f.text;
    EXPECT_EQ(helfer::klein_unicode(f.text), f.unicode) << f.text;
  }
  EXPECT_EQ(helfer::klein_ascii('Q'), 'q');
  EXPECT_EQ(helfer::klein_ascii('\xc4'), '\xc4');
}

TEST(Helfer, GetrimmtMitEinerLeerraumMenge) {
  EXPECT_EQ(helfer::getrimmt(" \t\r\n\f\v x y \v\f\n\r\t "), "x y");
  EXPECT_EQ(helfer::getrimmt(" \t\n"), "");
  EXPECT_EQ(helfer::getrimmt("\xc2\xa0x"), "\xc2\xa0x");  // no-break space is text, as in a file
  EXPECT_TRUE(helfer::ist_leerraum('\v'));
  EXPECT_FALSE(helfer::ist_leerraum('\0'));
}

TEST(Helfer, EinzeiligGekuerztZaehltZeichenNichtBytes) {
  struct Fall {
    const char* text;
    std::size_t n;
    const char* aus;
  };
  for (const Fall& f : {Fall{"  eins\nzwei\t\tdrei  ", 62, "eins zwei drei"}, Fall{"abc def", 5, "abc\u2026"},
                        Fall{"ääää ääää", 6, "ääää\u2026"}, Fall{"ääää", 4, "ääää"}, Fall{"abc", 0, ""}}) {
    EXPECT_EQ(helfer::einzeilig_gekuerzt(f.text, f.n), f.aus) << f.text << " / " << f.n;
  }
  EXPECT_EQ(helfer::zeichenzahl("Größe"), 5U);
}

// Outside text on a console line or a label: every control character written out, so that
// none acts on a terminal, vanishes or breaks the line; every other character as it is.
TEST(Helfer, SichtbarSchreibtSteuerzeichenAus) {
  const std::pair<std::string, std::string> faelle[] = {
      {"Eisspeer", "Eisspeer"},
      {"Größe \u2014 \U0001F600", "Größe \u2014 \U0001F600"},  // no control characters: untouched
      {std::string("Hack\0beil", 9), "Hack\\u0000beil"},
      {std::string("\0", 1), "\\u0000"},
      {"a\tb\nc\rd\be\ff", "a\\tb\\nc\\rd\\be\\ff"},
      {"rot\x1b[31m!\x07", "rot\\u001b[31m!\\u0007"},
      {"del\x7f", "del\\u007f"},
      {"c1\u0085\u009f\u00a0", "c1\\u0085\\u009f\u00a0"},  // NEL and APC written out, no-break space kept
      {"\xc2", "\xc2"},                                   // a cut sequence is no control character
  };
  for (const auto& [ein, aus] : faelle) EXPECT_EQ(helfer::sichtbar(ein), aus) << ein;
}

TEST(Helfer, GanzRundetHalbeZurGeraden) {
  for (const auto& [x, n] : {std::pair{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {7.0, 7}})
    EXPECT_EQ(helfer::ganz(x), n) << x;
}

TEST(Helfer, OptionalAlsJsonUndAusnahmeAlsText) {
  EXPECT_EQ(helfer::als_json(std::optional<int>(3)), json_io::Json(3));
  EXPECT_TRUE(helfer::als_json(std::optional<std::string>()).is_null());
  try {
    throw std::invalid_argument("kaputt");
  } catch (...) {
    EXPECT_EQ(helfer::ausnahme_text(std::current_exception()), "std::invalid_argument: kaputt");
    EXPECT_EQ(helfer::ausnahme_meldung(std::current_exception()), "kaputt");
  }
}

// What a user reads of a failure: the file and the reason in the user's words, never a C++
// type, the library's English or its JSON library's text.
TEST(Helfer, AusnahmeInWortenDesNutzers) {
  const fs::path datei = "/daten/verlauf.json";
  struct Fall {
    std::exception_ptr ausnahme;
    std::string de, en;
  };
  const auto als = [](auto&& f) {
    try {
      f();
    } catch (...) {
      return std::current_exception();
    }
    return std::exception_ptr();
  };
  const Fall faelle[] = {
      {std::make_exception_ptr(std::runtime_error("Antwort: angenommen ist keine Zahl")),
       "Antwort: angenommen ist keine Zahl", "Antwort: angenommen ist keine Zahl"},
      {std::make_exception_ptr(fs::filesystem_error("status", datei, std::make_error_code(std::errc::permission_denied))),
       "/daten/verlauf.json: keine Berechtigung", "/daten/verlauf.json: no permission"},
      {std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::no_space_on_device))), "Datenträger voll",
       "disk full"},
      {als([] { (void)json_io::Json::parse("{\"a\": "); }), "keine gültigen JSON-Daten", "no valid JSON data"},
      {als([] { (void)json_io::Json::parse("[1]").at("a"); }), "Daten nicht in der erwarteten Form",
       "data not in the expected form"},
      {std::make_exception_ptr(std::bad_alloc()), "zu wenig Arbeitsspeicher", "out of memory"},
      {std::make_exception_ptr(std::runtime_error("  ")), "Grund unbekannt", "reason unknown"},
      {std::make_exception_ptr(7), "Grund unbekannt", "reason unknown"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.de);
    EXPECT_EQ(helfer::ausnahme_meldung(f.ausnahme), f.de);
    sprache::sprache_setzen("en");
    EXPECT_EQ(helfer::ausnahme_meldung(f.ausnahme), f.en);
    sprache::sprache_setzen("de");
  }
}

}  // namespace
}  // namespace qv
