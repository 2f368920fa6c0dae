// The one store writer and the one JSON reading rule, as users' files meet them: a store
// kept behind a symbolic link, two writers of one store at once, a failed write that a
// later one mends, and one document read alike by every reader.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "foundation/ablage.hpp"
#include "foundation/json_io.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/systemgrund.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using json_io::Json;

// A store that is a link (a chain of two, one relative) is written through it: the links
// stay, the final target holds the new text, no file appears beside the link.
TEST(SpeicherVerknuepfung, GeschriebenWirdDurchDieVerknuepfung) {
  const fs::path daten = test::neuer_ordner("daten");
  const fs::path sync = test::neuer_ordner("wolke");
  test::schreiben(sync / "archiv.json", "alt");
  fs::create_symlink(sync / "archiv.json", daten / "zwischen.json");
  fs::create_symlink("zwischen.json", daten / "verlauf.json");
  ASSERT_TRUE(speicher::schreiben(daten / "verlauf.json", "neu", speicher::GETEILTER_SPEICHER));
  EXPECT_TRUE(fs::is_symlink(daten / "verlauf.json"));
  EXPECT_TRUE(fs::is_symlink(daten / "zwischen.json"));
  EXPECT_EQ(test::lesen(sync / "archiv.json"), "neu");
  EXPECT_EQ(test::temporaere_dateien(daten), 0);

  // A link to nowhere: the target is made where it points.
  fs::create_symlink(sync / "neu.json", daten / "builds.json");
  ASSERT_TRUE(speicher::schreiben(daten / "builds.json", "{}"));
  EXPECT_EQ(test::lesen(sync / "neu.json"), "{}");

  // Links in a circle: nothing written, the store and the reason named.
  fs::create_symlink(daten / "b.json", daten / "a.json");
  fs::create_symlink(daten / "a.json", daten / "b.json");
  const auto kreis = speicher::schreiben_mit_grund(daten / "a.json", "x");
  ASSERT_FALSE(kreis);
  EXPECT_EQ(kreis.error().fehlernummer, ELOOP);
  EXPECT_EQ(kreis.error().text, (daten / "a.json").string() + " nicht geschrieben: die Verknüpfungen im Pfad führen im Kreis");
}

// Two writers of one store, each a read, a change and a write under the store's lock:
// neither loses the other's change. A holder that keeps it past the wait is named.
TEST(SpeicherVerknuepfung, SperreHaeltZweiSchreiberAuseinander) {
  const fs::path zaehler = test::neuer_ordner("sperre") / "zaehler.json";
  test::schreiben(zaehler, "0");
  const auto erhoehen = [&] {
    for (int i = 0; i < 200; ++i) {
      const auto sperre = speicher::sperren(zaehler);
      ASSERT_TRUE(sperre) << sperre.error().text;
      const int n = std::stoi(test::lesen(zaehler));
      ASSERT_TRUE(speicher::schreiben(zaehler, std::to_string(n + 1), {.versuche = 1, .sync = false}));
    }
  };
  std::thread a(erhoehen), b(erhoehen);
  a.join();
  b.join();
  EXPECT_EQ(test::lesen(zaehler), "400");

  const auto gehalten = speicher::sperren(zaehler);
  ASSERT_TRUE(gehalten);
  std::thread([&] {
    const auto zweite = speicher::sperren(zaehler, std::chrono::milliseconds(50));
    ASSERT_FALSE(zweite);
    EXPECT_EQ(zweite.error().fehlernummer, EWOULDBLOCK);
    EXPECT_EQ(zweite.error().text, zaehler.string() + " nicht geschrieben: wird gerade von einem anderen Vorgang geschrieben");
  }).join();
}

// A failed write stays open until a write of that store succeeds; another store's write
// mends nothing.
TEST(SpeicherVerknuepfung, FehlschlagBleibtOffenBisDasSchreibenGelingt) {
  (void)ablage::abholen();
  const fs::path ordner = test::neuer_ordner("offen");
  const fs::path verlauf = ordner / "verlauf.json";
  int gerufen = 0;
  ablage::beim_melden([&] { ++gerufen; });
  ablage::melden({.datei = "verlauf.json", .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {}, .fehlernummer = ENOSPC,
                  .pfad = verlauf});
  ASSERT_EQ(ablage::offene_schreibfehler().size(), 1u);
  ASSERT_TRUE(speicher::schreiben(ordner / "anderes.json", "{}"));
  EXPECT_EQ(ablage::offene_schreibfehler().size(), 1u);
  const int vorher = gerufen;
  ASSERT_TRUE(speicher::schreiben(ordner / "." / "verlauf.json", "{}"));
  EXPECT_TRUE(ablage::offene_schreibfehler().empty());
  EXPECT_EQ(gerufen, vorher + 1);
  ablage::beim_melden({});
  (void)ablage::abholen();
}

// One document, every reader: the strict read, the fast parser and the lenient one take a
// byte-order mark, CR LF and -0 alike, and refuse a NUL byte and a nest deeper than the cap alike.
TEST(JsonLeser, JederLeserNimmtUndVerweigertDasselbe) {
  const auto tief = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  struct Fall {
    std::string text;
    std::optional<Json> wert;  // nothing: every reader refuses it
  };
  const Fall faelle[] = {
      {std::string(json_io::BOM) + R"({"a": 1})", Json{{"a", 1}}},
      {"{\r\n  \"a\": [1,\r\n 2]\r\n}\r\n", Json{{"a", {1, 2}}}},
      {R"({"a": -0, "b": -0.0, "c": 1e-400})", Json{{"a", 0}, {"b", -0.0}, {"c", 0.0}}},
      {std::string(R"({"a": 9)") + '\0' + "1}", std::nullopt},
      {std::string(R"({"a": "x)") + '\0' + "\"}", std::nullopt},
      {tief(100), json_io::parsen(tief(100))},
      {tief(101), std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.text.substr(0, 40)));
    const auto streng = json_schnell::streng_parsen(f.text);
    const auto schnell = json_schnell::parsen(f.text);
    const auto nachsichtig = json_io::parsen(f.text);
    ASSERT_EQ(streng.has_value(), f.wert.has_value()) << (streng ? "" : streng.error());
    EXPECT_EQ(schnell.has_value(), f.wert.has_value());
    EXPECT_EQ(nachsichtig.has_value(), f.wert.has_value());
    if (!f.wert) continue;
    EXPECT_EQ(*streng, *f.wert);
    EXPECT_EQ(json_io::text(*schnell, -1), json_io::text(*f.wert, -1));
    EXPECT_EQ(*nachsichtig, *f.wert);
  }
  // The strict read words what it refuses; invalid UTF-8 is a failure, never U+FFFD.
  EXPECT_EQ(json_schnell::streng_parsen("{\"a\": \"\xff\"}").error(), "ist kein gueltiges UTF-8 (Byte 8)");
  EXPECT_EQ(json_schnell::streng_parsen(R"({"a": 1e400})").error(), "enthaelt eine Zahl ausserhalb jedes Bereichs (1e400 ab Byte 7)");
  EXPECT_EQ(json_schnell::streng_parsen(R"({"a": NaN})").error(), "ist kein gueltiges JSON (Byte 7)");
}

}  // namespace
}  // namespace qv
