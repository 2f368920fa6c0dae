// Python's forms of values, JSON text, digests and times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/json_io.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/zeit.hpp"

namespace qv {
namespace {

// Ties go to the even neighbour, and only true ties count: 0.125 and 0.375 are exact in binary, so
// at two places they become 0.12 and 0.38. The comparison is exact, so a result one bit off the
// literal fails.
TEST(PyWerte, RundenHalbZurGeraden) {
  struct Fall { double x; int n; double erwartet; };
  const Fall faelle[] = {
      {0.5, 0, 0.0},  {1.5, 0, 2.0},  {2.5, 0, 2.0},   {-2.5, 0, -2.0},
      // 2.675 is 2.67499999... in binary, so it goes down as in Python.
      {2.675, 2, 2.67}, {0.125, 2, 0.12}, {0.375, 2, 0.38}, {1.0005, 3, 1.0},
      {123.456, 1, 123.5}, {5.0, 4, 5.0}, {0.30000000000000004, 4, 0.3},
  };
  for (const auto& f : faelle) EXPECT_EQ(pywerte::runden(f.x, f.n), f.erwartet) << f.x << " " << f.n;
  EXPECT_EQ(pywerte::runden_ganz(0.5), 0.0);
  EXPECT_EQ(pywerte::runden_ganz(3.5), 4.0);
  EXPECT_EQ(pywerte::runden_ganz(-0.5), -0.0);
}

TEST(PyWerte, ReprWieInPython) {
  struct Fall { double x; const char* erwartet; };
  // Plain digits run from 0.0001 up to below 1e16; outside that range the exponent form takes
  // over, with at least two exponent digits. Whole numbers keep ".0", and the text tells -0.0 from
  // 0.0, which compare equal as doubles.
  const Fall faelle[] = {
      {1.0, "1.0"}, {0.1, "0.1"}, {1e-05, "1e-05"}, {0.0001, "0.0001"}, {1e16, "1e+16"},
      {1e15, "1000000000000000.0"}, {123456789.125, "123456789.125"}, {-2.5, "-2.5"},
      {0.30000000000000004, "0.30000000000000004"}, {1.5e-10, "1.5e-10"}, {2.0e20, "2e+20"},
      {0.0, "0.0"}, {-0.0, "-0.0"}, {std::numeric_limits<double>::infinity(), "inf"},
      {std::nan(""), "nan"}, {1234.5678, "1234.5678"},
  };
  for (const auto& f : faelle) EXPECT_EQ(pywerte::repr(f.x), f.erwartet);
  EXPECT_EQ(pywerte::repr(true), "True");
  EXPECT_EQ(pywerte::repr(std::optional<double>{}), "None");
}

TEST(JsonIo, TextWieJsonDumps) {
  auto j = json_io::Json::parse(R"({"b": 1, "a": [1.0, 2.5, "ä€", null, true], "leer": {}, "l": []})");
  // Keys keep their order of insertion, "b" before "a", and 1.0 stays a float. An indent of -1
  // puts everything on one line.
  EXPECT_EQ(json_io::text(j, -1), R"({"b": 1, "a": [1.0, 2.5, "ä€", null, true], "leer": {}, "l": []})");
  // Even when indented, empty containers stay closed up as {} and [].
  EXPECT_EQ(json_io::text(j, 1), "{\n \"b\": 1,\n \"a\": [\n  1.0,\n  2.5,\n  \"ä€\",\n  null,\n  true\n ],\n"
                                  " \"leer\": {},\n \"l\": []\n}");
  json_io::Json k = json_io::Json::object();
  // JSON has no form for NaN or infinity, so both are written as null.
  k["nan"] = std::nan("");
  k["inf"] = std::numeric_limits<double>::infinity();
  k["steuer"] = std::string("a\x01\"\\\n");
  // Neither byte can occur in UTF-8; each gets a replacement character of its own.
  k["kaputt"] = std::string("ok\xff\xfe!");
  EXPECT_EQ(json_io::text(k, -1),
            "{\"nan\": null, \"inf\": null, \"steuer\": \"a\\u0001\\\"\\\\\\n\", \"kaputt\": \"ok\xEF\xBF\xBD\xEF\xBF\xBD!\"}");
}

TEST(JsonIo, ParsenErsetztUngueltigesUtf8UndLehntMuellAb) {
  // \xc3 opens a two-byte sequence, but \x28 is "(" and can't continue it: only the first byte is
  // replaced, the bracket survives.
  auto j = json_io::parsen("{\"n\": \"a\xc3\x28\"}");
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["n"].get<std::string>(), "a\xEF\xBF\xBD(");
  EXPECT_FALSE(json_io::parsen("{kein json"));
  EXPECT_FALSE(json_io::parsen(""));
  // Floats stay floats on a round trip.
  EXPECT_EQ(json_io::text(*json_io::parsen("[3.0, 3]"), -1), "[3.0, 3]");
}

TEST(Pruefsummen, DigestsUndBase64) {
  EXPECT_EQ(pruefsummen::sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(pruefsummen::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Lengths 0 to 6 meet each remainder modulo 3, so each form of padding. The last text needs its
  // explicit length, as its NUL would otherwise end it.
  for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff", 2)}) {
    const auto kodiert = pruefsummen::base64_kodieren(s);
    EXPECT_EQ(pruefsummen::base64_dekodieren(kodiert), s);
  }
  EXPECT_EQ(pruefsummen::base64_kodieren("foobar"), "Zm9vYmFy");
  // In turn: a length not divisible by four, a foreign character, data after padding, padding in
  // front, two padded texts joined.
  for (const char* kaputt : {"Zm9", "Zm9v!mFy", "Zg=a", "=Zg=", "Zg==Zg=="})
    EXPECT_FALSE(pruefsummen::base64_dekodieren(kaputt)) << kaputt;
  EXPECT_EQ(pruefsummen::zufall_hex(16).size(), 32u);
}

TEST(Zeit, IsoTexteUndParser) {
  EXPECT_EQ(zeit::iso_lokal().size(), 19u);
  EXPECT_EQ(zeit::datum_lokal().size(), 10u);
  const auto t = zeit::iso_parsen("2026-07-31T14:25:01");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->mit_zone);
  // A text without a zone is read as local time, so writing it locally gives the same text back.
  EXPECT_EQ(zeit::iso_lokal(t->zeitpunkt), "2026-07-31T14:25:01");
  const auto z = zeit::iso_parsen("2026-07-31T12:00:00+02:00");
  const auto u = zeit::iso_parsen("2026-07-31T10:00:00Z");
  ASSERT_TRUE(z && u);
  EXPECT_TRUE(z->mit_zone);
  // 12:00 at +02:00 is 10:00 UTC.
  EXPECT_EQ(z->zeitpunkt, u->zeitpunkt);
  EXPECT_TRUE(zeit::iso_parsen("2026-07-31")->nur_datum);
  // Years the nanosecond clock cannot hold are no time, not an overflow.
  EXPECT_FALSE(zeit::iso_parsen("1013-07-01T10:00:00"));
  EXPECT_FALSE(zeit::iso_parsen("9999-12-31"));
  // Signed 64-bit nanoseconds reach about 292 years either side of 1970, so 1700 still fits.
  EXPECT_TRUE(zeit::iso_parsen("1700-01-01"));
  EXPECT_TRUE(zeit::iso_parsen("2026-07-31 14:25:01.250"));
  for (const char* kaputt : {"", "gestern", "2026-13-01", "2026-07-31T25:00", "2026-07-31T14:25:01xyz"})
    EXPECT_FALSE(zeit::iso_parsen(kaputt)) << kaputt;
}

}  // namespace
}  // namespace qv
