#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
