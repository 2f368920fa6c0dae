// The website client against a recording server on the loopback address.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "exchange/http.hpp"
#include "foundation/faeden.hpp"
#include "foundation/sprache.hpp"
#include "support/testserver.hpp"

namespace qv {
namespace {

TEST(Http, AdressenNurHttpsOderLoopback) {
  struct Fall { const char* url; bool erlaubt; };
  const Fall faelle[] = {
      {"https://example.org/stand.json", true},  {"http://127.0.0.1:8080/x", true},
      {"http://127.3.4.5/x", true},              {"http://localhost/x", true},
      {"http://[::1]:80/x", true},               {"http://example.org/x", false},
      {"http://10.0.0.1/x", false},              {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},             {"kein url", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(http::adresse_erlaubt(f.url), f.erlaubt) << f.url;
  const auto r = http::senden({.url = "http://example.org/x"});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("nicht erlaubt"), std::string::npos);
}

TEST(Http, PostTraegtKopfUndKoerper) {
  test::Testserver server([](const test::Empfangen&) { return test::Antwortvorgabe{200, R"({"ok": 1})"}; });
  const auto r = http::senden({.url = server.adresse() + "/api/einsenden.php", .methode = "POST",
                               .koerper = R"({"a": "ä"})", .inhaltstyp = "application/json"});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->koerper, R"({"ok": 1})");
  const auto a = server.anfragen();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].methode, "POST");
  EXPECT_EQ(a[0].pfad, "/api/einsenden.php");
  EXPECT_EQ(a[0].kopf.at("user-agent"), "QuarnVidezar/0.14.8");
  EXPECT_EQ(a[0].kopf.at("content-type"), "application/json");
  EXPECT_EQ(a[0].koerper, R"({"a": "ä"})");
}

TEST(Http, FehlerstatusUmleitungUndGroesse) {
  test::Testserver server([](const test::Empfangen& e) {
    if (e.pfad == "/fehler") return test::Antwortvorgabe{500, "kaputt"};
    if (e.pfad == "/gross") return test::Antwortvorgabe{200, std::string(5000, 'x')};
    return test::Antwortvorgabe{302, "", "text/plain", {{"Location", "/ziel"}}};
  });
  const auto fehler = http::senden({.url = server.adresse() + "/fehler"});
  ASSERT_FALSE(fehler);
  EXPECT_EQ(fehler.error(), "HTTP 500");
  const auto gross = http::senden({.url = server.adresse() + "/gross", .hoechstens = 1000});
  ASSERT_FALSE(gross);
  EXPECT_NE(gross.error().find("1000"), std::string::npos);
  // A POST is never redirected; a GET redirect to plain http is refused as well.
  EXPECT_FALSE(http::senden({.url = server.adresse() + "/umleitung", .methode = "POST", .koerper = "{}"}));
  EXPECT_FALSE(http::senden({.url = server.adresse() + "/umleitung"}));
  for (const auto& a : server.anfragen()) EXPECT_NE(a.pfad, "/ziel");
}

// A failed transfer is told in the user's language, naming the website: never libcurl's English.
TEST(Http, ZeitgrenzeUndKeineVerbindungInWortenDesNutzers) {
  test::Testserver server([](const test::Empfangen&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return test::Antwortvorgabe{};
  });
  const auto langsam = http::senden({.url = server.adresse() + "/langsam", .zeitgrenze_s = 0.2});
  ASSERT_FALSE(langsam);
  EXPECT_EQ(langsam.error(), "die Webseite 127.0.0.1 hat nicht innerhalb von 0.2 s geantwortet");
  // Port 1 on the loopback address has no listener.
  const auto zu = http::senden({.url = "http://127.0.0.1:1/x", .zeitgrenze_s = 2});
  ASSERT_FALSE(zu);
  EXPECT_EQ(zu.error(), "die Webseite 127.0.0.1 nimmt keine Verbindung an");
  sprache::sprache_setzen("en");
  EXPECT_EQ(http::senden({.url = "http://127.0.0.1:1/x", .zeitgrenze_s = 2}).error(),
            "the website 127.0.0.1 does not accept a connection");
  sprache::sprache_setzen("de");
}

// An answer is read as the stores are read: invalid UTF-8, no JSON and the wrong form are
// failures in words that name the website, never a thrown type or replacement characters.
TEST(Http, AntwortWieEinSpeicherGelesen) {
  struct Fall {
    std::string koerper;
    std::string grund;  // empty: the object
  };
  const Fall faelle[] = {
      {"{\"a\": \"f\xfcr\"}", "die Antwort der Webseite web.example ist kein gültiges UTF-8 (Byte 9)"},
      {"<html>Portal</html>", "die Antwort der Webseite web.example ist kein gültiges JSON"},
      {"[1, 2]", "die Antwort der Webseite web.example hat nicht die erwartete Form"},
      {"{\"a\": 1,", "die Antwort der Webseite web.example ist kein gültiges JSON"},
      {"\xEF\xBB\xBF{\"a\": \"f\xc3\xbcr\"}\r\n", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.koerper);
    const auto j = http::json_objekt(f.koerper, "https://web.example/api/einsenden.php");
    if (f.grund.empty()) {
      ASSERT_TRUE(j) << j.error();
      EXPECT_EQ((*j)["a"], "f\u00fcr");
    } else {
      ASSERT_FALSE(j);
      EXPECT_EQ(j.error(), f.grund);
    }
  }
}

// A website that takes a request and never answers: the request made on a thread
// ends as soon as the thread is asked to stop, long before any time-out, for a POST
// and for a download alike; a thread stopped before it asks sends nothing at all.
TEST(Http, AnhaltenBeendetDieAnfrageSofort) {
  const auto fall = [](http::Anfrage anfrage) {
    test::StockenderServer server;
    anfrage.url = server.adresse() + anfrage.url;
    std::optional<std::expected<http::Antwort, std::string>> ergebnis;
    faeden::Faden faden("quarn-test-http", [&](std::stop_token) { ergebnis = http::senden(anfrage); });
    EXPECT_TRUE(server.angekommen(std::chrono::seconds(30)));
    faden.anhalten();
    // The bound stands only for a hang: the stop ends the request, not a time-out.
    EXPECT_TRUE(faden.beitreten(std::chrono::seconds(60))) << anfrage.url;
    return ergebnis && !*ergebnis ? ergebnis->error() : std::string("beantwortet");
  };
  EXPECT_EQ(fall({.url = "/senden", .methode = "POST", .koerper = "{}", .zeitgrenze_s = 600}), http::ABGEBROCHEN);
  EXPECT_EQ(fall({.url = "/laden", .zeitgrenze_s = 600, .je_warten = true, .empfaenger = [](std::string_view) { return true; }}),
            http::ABGEBROCHEN);

  test::Testserver server;
  std::stop_source schon;
  schon.request_stop();
  const auto nie = http::senden({.url = server.adresse() + "/nie", .abbruch = schon.get_token()});
  ASSERT_FALSE(nie);
  EXPECT_EQ(nie.error(), http::ABGEBROCHEN);
  EXPECT_TRUE(server.anfragen().empty());
}

}  // namespace
}  // namespace qv
