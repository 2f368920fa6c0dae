#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/json_io.hpp"
#include "foundation/json_schnell.hpp"

namespace qv {
namespace {

using json_io::Json;

// A long list goes through the two-thread paths of both the writer and the fast parser.
TEST(JsonSchnell, GleicheWerteWieDerAllgemeineParser) {
  Json liste = Json::array();
  for (int i = 0; i < 5000; ++i)
    liste.push_back(Json{{"n", i}, {"f", i + 0.5}, {"t", "ä\"" + std::to_string(i)}, {"l", Json::array({true, nullptr})}});
  const Json dok = {{"version", 1}, {"durchgaenge", liste}, {"z", -3}};
  const std::string text = json_io::text(dok, 2);
  std::string einzeln = "{\n  \"version\": 1,\n  \"durchgaenge\": [";
  for (std::size_t i = 0; i < liste.size(); ++i) {
    std::string teil = json_io::text(liste[i], 2);
    std::string eingerueckt;
    for (char c : teil) eingerueckt += c == '\n' ? std::string("\n    ") : std::string(1, c);
    einzeln += (i ? ",\n    " : "\n    ") + eingerueckt;
  }
  einzeln += "\n  ],\n  \"z\": -3\n}";
  EXPECT_EQ(text, einzeln);

  const auto schnell = json_schnell::parsen(text);
  ASSERT_TRUE(schnell);
  EXPECT_EQ(*schnell, Json::parse(text));
  EXPECT_EQ(json_io::text(*schnell, 2), text);
}

TEST(JsonSchnell, SonderfaelleUndFehler) {
  const auto doppelt = json_schnell::parsen(R"({"a": 1, "b": 2, "a": 3})");
  ASSERT_TRUE(doppelt);
  EXPECT_EQ(json_io::text(*doppelt, -1), R"({"a": 3, "b": 2})");
  const auto gross = json_schnell::parsen(R"({"n": 123456789012345678901234567890, "m": 18446744073709551615})");
  ASSERT_TRUE(gross);
  EXPECT_TRUE((*gross)["n"].is_number_float());
  EXPECT_EQ((*gross)["m"], 18446744073709551615ull);
  const auto kaputt = json_schnell::parsen(R"({"a": [1, 2)");
  ASSERT_FALSE(kaputt);
  EXPECT_NE(kaputt.error().find("parse error"), std::string::npos) << kaputt.error();
  EXPECT_TRUE(json_schnell::ist_utf8("ä"));
  EXPECT_FALSE(json_schnell::ist_utf8("\xff"));
}

// The end of a bracketed value byte by byte: the rule the fast scan must follow.
std::optional<std::size_t> klammer_ende_einzeln(const std::string& t, std::size_t von, int tiefe, int max_tiefe) {
  bool im_text = false, maskiert = false;
  int offen = 0;
  for (std::size_t k = von; k < t.size(); ++k) {
    const char c = t[k];
    if (im_text) {
      if (maskiert) maskiert = false;
      else if (c == '\\') maskiert = true;
      else if (c == '"') im_text = false;
    } else if (c == '"') {
      im_text = true;
    } else if (c == '{' || c == '[') {
      if (tiefe + ++offen > max_tiefe) return std::nullopt;
    } else if ((c == '}' || c == ']') && --offen == 0) {
      return k + 1;
    }
  }
  return std::nullopt;
}

// Brackets, quotes and backslashes inside and outside strings, shifted byte by byte across
// the edges of the 64-byte blocks the scan takes at a time.
// A number beyond a double reads as null and is named by its place; a null the text holds
// itself is none of those; a text with any other fault stays refused.
TEST(JsonSchnell, NachsichtigLiestZahlenJenseitsEinesDoubleAlsFehlend) {
  struct Fall {
    const char* text;
    const char* wert;                    // nothing: refused
    std::vector<std::string> fehlend;    // JSON pointers
  };
  const Fall faelle[] = {
      {R"({"a": 1, "b": null})", R"({"a": 1, "b": null})", {}},
      {R"({"a": 1e400, "b": null, "c": [1, -1E+999, {"d": 1e-400}], "e": "1e400"})",
       R"({"a": null, "b": null, "c": [1, null, {"d": 0.0}], "e": "1e400"})", {"/a", "/c/1"}},
      {R"({"x~y": {"p/q": 1e400}})", R"({"x~y": {"p/q": null}})", {"/x~0y/p~1q"}},
      {"1e400", "null", {""}},
      {R"({"a": 1e400)", nullptr, {}},
      {R"({"a": 1})", R"({"a": 1})", {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    const auto g = json_schnell::parsen_nachsichtig(f.text);
    ASSERT_EQ(g.has_value(), f.wert != nullptr);
    if (!g) continue;
    EXPECT_EQ(g->wert, json_io::Json::parse(f.wert));
    std::vector<std::string> stellen;
    for (const auto& p : g->fehlend) stellen.push_back(p.to_string());
    EXPECT_EQ(stellen, f.fehlend);
  }
}

TEST(JsonSchnell, KlammerEndeWieByteFuerByte) {
  const std::vector<std::string> faelle = {
      R"({"a": [1, {"b": "}]"}], "c": "\\"} nach)",
      R"({"x": "\"{[\\\"]}", "y": [[[]]], "z": "ende\\"})",
      R"([{"a": "[[[[", "b": "\\\\\""}, "}"] x)",
      R"({"offen": "kein Ende)",
      R"({"schraeg": "\)",
      R"({"a": [[[[[[1]]]]]]})",
      std::string(R"({"lang": ")") + std::string(150, 'q') + R"(\"}" , "k": {}})",
  };
  for (const auto& fall : faelle) {
    for (std::size_t vorlauf = 0; vorlauf < 140; ++vorlauf) {
      const std::string t = std::string(vorlauf, ' ') + fall + std::string(vorlauf % 70, ' ');
      for (const int max_tiefe : {5, 100}) {
        SCOPED_TRACE(fall + " / " + std::to_string(vorlauf) + " / " + std::to_string(max_tiefe));
        ASSERT_EQ(json_schnell::klammer_ende(t, vorlauf, 1, max_tiefe), klammer_ende_einzeln(t, vorlauf, 1, max_tiefe));
      }
    }
  }
}

// Slices parsed one by one give the values of the general parser, on one thread and on two;
// a broken slice or one nested too deeply gives nothing.
TEST(JsonSchnell, StueckeWieDerAllgemeineParser) {
  const std::vector<std::string> arten = {
      R"({"a": 1, "b": [true, null, -0.5, 1e5], "a": 2, "t": "\u00e4\n\"x"})", R"({"leer": {}, "l": []})",
      R"(7)", R"(["x", {"y": "ü"}])", R"({"f": 1.0, "g": 18446744073709551615, "h": -9223372036854775808})"};
  for (const std::size_t anzahl : {std::size_t{5}, std::size_t{1200}}) {
    SCOPED_TRACE(anzahl);
    std::string text = "[";
    std::vector<json_schnell::Stueck> stuecke;
    for (std::size_t i = 0; i < anzahl; ++i) {
      text += i ? ",\n    " : "\n    ";
      const std::string& art = arten[i % arten.size()];
      stuecke.emplace_back(text.size(), text.size() + art.size());
      text += art;
    }
    text += "\n]";
    text.reserve(text.size() + json_schnell::SPIELRAUM);
    const auto werte = json_schnell::stuecke_werte(text, stuecke, 10);
    ASSERT_TRUE(werte);
    const Json ganz = Json::parse(text);
    ASSERT_EQ(werte->size(), anzahl);
    for (std::size_t i = 0; i < anzahl; ++i) ASSERT_EQ((*werte)[i], ganz[i]) << i;
    EXPECT_EQ(json_io::text((*werte)[0], -1), R"({"a": 2, "b": [true, null, -0.5, 100000.0], "t": "ä\n\"x"})");

    // The last slice broken, then nested deeper than the cap with the parser's room allows.
    auto kaputt = stuecke;
    kaputt.back().second -= 1;
    EXPECT_FALSE(json_schnell::stuecke_werte(text, kaputt, 10));
    EXPECT_FALSE(json_schnell::stuecke_werte(text, stuecke, 0));
    EXPECT_TRUE(json_schnell::stuecke_werte(text, stuecke, 2));
  }
}

}  // namespace
}  // namespace qv
