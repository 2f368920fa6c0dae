// Text lookup, gaps, the language switch and its listeners, and the stored language.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <future>
#include <stdexcept>
#include <thread>

#include "foundation/app_config.hpp"
#include "foundation/katalog.hpp"
#include "foundation/katalog_pruefung.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace sp = sprache;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// A small table with the gaps the real catalog never has (the build refuses them).
const sp::Eintrag LUECKENHAFT[] = {
    {"t.voll", {{{"de", "Haus {n}"}, {"en", "House {n}"}}}},
    {"t.nur_de", {{{"de", "Nur {n}"}, {"en", ""}}}},
    {"t.ohne", {{{"de", ""}, {"en", ""}}}},
    {"t.kaputt", {{{"de", "offen {n"}, {"en", "open {n"}}}},
    {"t.nummer", {{{"de", "Feld {0}"}, {"en", "Field {0}"}}}},
};

// The language module is one per process: every test starts it German, with the
// program's own catalog, no counted gaps and the process's settings as its store, and
// leaves it so.
struct Sprache : ::testing::Test {
  // Puts the module back in a fixed state. The gaps are cleared last, so nothing the calls before
  // it may have counted is carried into the next test.
  static void anfang() {
    sp::katalog_vorgeben(sp::katalog());
    sp::ablage_setzen({});
    sp::sprache_setzen(sp::VORGABE);
    sp::luecken_zuruecksetzen();
  }
  void SetUp() override { anfang(); }
  // Runs the same reset again after the body, also when a failed ASSERT ended it early, so a test
  // that swapped the catalog or the store leaves nothing behind.
  void TearDown() override { anfang(); }
};

// Swaps the program's catalog for LUECKENHAFT. The inherited TearDown puts the real one back, so
// the table is seen by the tests of this fixture alone.
struct MitLuecken : Sprache {
  void SetUp() override {
    // The base has to run first: it sets the program's own catalog and would otherwise replace the
    // table set after it.
    Sprache::SetUp();
    sp::katalog_vorgeben(LUECKENHAFT);
  }
};

TEST_F(MitLuecken, RueckfallketteSpracheDannDeutschDannVorgabeDannSchluessel) {
  sp::sprache_setzen("en");
  struct Fall {
    const char* schluessel;
    bool mit_vorgabe;
    const char* erwartet;
  };
  // An empty text counts as none: on "en", t.nur_de has "" and falls to the German "Nur {n}",
  // filled to "Nur 1". With no text in either language the given Vorgabe is returned, else the
  // key. The Vorgabe comes back unfilled, "Ersatz {n}", although n is passed.
  const Fall faelle[] = {
      {"t.voll", false, "House 1"},     {"t.nur_de", false, "Nur 1"},    {"t.ohne", false, "t.ohne"},
      {"t.ohne", true, "Ersatz {n}"},   {"fehlt.ganz", false, "fehlt.ganz"}, {"fehlt.ganz", true, "Ersatz {n}"},
      {"t.kaputt", false, "open {n"},   {"t.nummer", false, "Field {0}"},
  };
  for (const auto& f : faelle) {
    const auto text = f.mit_vorgabe ? sp::t(f.schluessel, sp::Vorgabe("Ersatz {n}"), {{"n", 1}})
                                    : sp::t(f.schluessel, {{"n", 1}});
    EXPECT_EQ(text, f.erwartet) << f.schluessel;
  }
  // The two counters are separate. A text found in German instead of English is a fallback, kept
  // as "key:language". A key without any text, or with a pattern that can't be filled, goes to the
  // missing ones. A Vorgabe doesn't prevent the count: t.ohne and fehlt.ganz were each asked once
  // with and once without it, hence 2.
  EXPECT_EQ(sp::zurueckfaelle(), (std::map<std::string, long long>{{"t.nur_de:en", 1}}));
  EXPECT_EQ(sp::fehlende_schluessel(),
            (std::map<std::string, long long>{{"fehlt.ganz", 2}, {"t.kaputt", 1}, {"t.nummer", 1}, {"t.ohne", 2}}));
}

TEST_F(MitLuecken, JedeArtLueckeWirdEinmalGemeldet) {
  sp::sprache_setzen("en");
  struct Fall {
    const char* schluessel;
    const char* meldung;
  };
  const Fall faelle[] = {
      {"t.nur_de", "[sprache] 't.nur_de' fehlt auf 'en' - 'de' wird gezeigt\n"},
      {"t.ohne", "[sprache] 't.ohne' hat in keiner Sprache einen Text\n"},
      {"t.kaputt", "[sprache] Muster zu 't.kaputt' ist unbrauchbar ('{' ohne '}')\n"},
      {"t.nummer", "[sprache] Muster zu 't.nummer' ist unbrauchbar (nummeriertes Feld)\n"},
  };
  // Each key is asked twice inside one capture. The output is compared for equality with a single
  // line, so a second message would fail the case. This relies on SetUp having cleared the gaps,
  // which also clears what was already reported.
  for (const auto& f : faelle) {
    CaptureStderr();
    sp::t(f.schluessel, {{"n", 1}});
    sp::t(f.schluessel, {{"n", 1}});
    EXPECT_EQ(GetCapturedStderr(), f.meldung);
  }
  // A broken pattern is only noticed when there is something to fill.
  EXPECT_EQ(sp::t("t.kaputt"), "open {n");
}

TEST_F(Sprache, FehlenderSchluesselEinmalGemeldetUndWeiterGezaehlt) {
  CaptureStderr();
  EXPECT_EQ(sp::t("gibt.es.nicht"), "gibt.es.nicht");
  EXPECT_EQ(GetCapturedStderr(), "[sprache] Schluessel fehlt im Katalog: 'gibt.es.nicht'\n");
  EXPECT_EQ(sp::fehlende_schluessel().at("gibt.es.nicht"), 1);
  CaptureStderr();
  EXPECT_EQ(sp::t("gibt.es.nicht"), "gibt.es.nicht");
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(sp::fehlende_schluessel().at("gibt.es.nicht"), 2);

  // Clearing forgets the reports along with the counts: the same key, silent on its second lookup
  // above, prints its line again below.
  sp::luecken_zuruecksetzen();
  EXPECT_TRUE(sp::fehlende_schluessel().empty());
  EXPECT_TRUE(sp::zurueckfaelle().empty());
  CaptureStderr();
  sp::t("gibt.es.nicht");
  EXPECT_EQ(GetCapturedStderr(), "[sprache] Schluessel fehlt im Katalog: 'gibt.es.nicht'\n");

  // hat and texte only look.
  EXPECT_FALSE(sp::hat("gibt.es.auch.nicht"));
  EXPECT_TRUE(sp::texte("gibt.es.auch.nicht").empty());
  EXPECT_FALSE(sp::fehlende_schluessel().contains("gibt.es.auch.nicht"));
  EXPECT_EQ(sp::texte("anwendung.bereit"), (std::map<std::string, std::string>{{"de", "Bereit."}, {"en", "Ready."}}));
}

TEST_F(Sprache, FuellenNimmtWerteWoertlichUndLaesstLueckenStehen) {
  struct Fall {
    const char* sprache;
    // Held as a call and not as a finished text: the table is built before the loop sets a
    // language, so a lookup done here would give German for the "en" row too.
    std::function<std::string()> text;
    const char* erwartet;
  };
  // Filling is a single pass. With treffer = "{gesamt}" and gesamt = "%s%n{", the braces that came
  // in with treffer stay as they are; a second pass would turn them into "%s%n{" as well. A field
  // without a value keeps its braces, and a value without a field is ignored.
  const Fall faelle[] = {
      {"de", [] { return sp::t("zahlen.von", {{"treffer", 3}, {"gesamt", 5}}); }, "3 von 5"},
      {"en", [] { return sp::t("zahlen.von", {{"treffer", 3}, {"gesamt", 5}}); }, "3 of 5"},
      {"de", [] { return sp::t("zahlen.von", {{"treffer", 3}}); }, "3 von {gesamt}"},
      {"de", [] { return sp::t("ergebnis.sieg", {{"unbenutzt", 1}}); }, "Sieg"},
      {"de", [] { return sp::t("zahlen.tausender"); }, "{sp}"},
      {"de", [] { return sp::t("zahlen.tausender", {{"sp", "\u202f"}}); }, "\u202f"},
      // Values are never read as patterns: braces and percent signs pass through.
      {"de", [] { return sp::t("zahlen.von", {{"treffer", "{gesamt}"}, {"gesamt", "%s%n{"}}); }, "{gesamt} von %s%n{"},
      {"de", [] { return sp::t("videzar.vorschlag", {{"build", std::string("}{")}}); }, "Vorschlag: }{"},
      {"de", [] { return sp::t("zahlen.von", {{"treffer", -12345678901LL}, {"gesamt", 0u}}); }, "-12345678901 von 0"},
      {"de", [] { return sp::t("gibt.es.auch.nicht", sp::Vorgabe("Ersatz {treffer}"), {{"treffer", 1}}); }, "Ersatz {treffer}"},
      {"de", [] { return sp::t("gibt.es.auch.nicht", sp::Vorgabe("")); }, ""},
      // Values held under a name outlive the braced list they were written in.
      {"de",
       [] {
         // Forty characters are more than the usual standard libraries keep inside the string
         // object, so the text lies on the heap, and a mere reference to the temporary would be
         // left dangling by the time t reads it.
         const sp::Werte werte{{"treffer", std::string(40, 'x')}, {"gesamt", 5}};
         return sp::t("zahlen.von", werte);
       },
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx von 5"},
  };
  for (const auto& f : faelle) {
    sp::sprache_setzen(f.sprache);
    EXPECT_EQ(f.text(), f.erwartet);
  }
}

TEST_F(Sprache, SetzenVerstehtRegionaleFormenUndFaelltAufDeutsch) {
  struct Fall {
    std::string_view von;
    std::string_view code;
    std::string_view erwartet;
  };
  // Each row starts in the language it doesn't expect, so a call that changed nothing would fail.
  // Case and outer blanks are ignored and a region after "-" or "_" is cut off. What is left must
  // be a known code: "_en" leaves nothing and "english" is no code, so both give "de".
  const Fall faelle[] = {
      {"de", "en-GB", "en"}, {"de", "en_US", "en"}, {"de", " EN ", "en"}, {"de", "En-us", "en"},
      {"en", "de_DE", "de"}, {"en", "kl", "de"},    {"en", "", "de"},     {"en", "fr", "de"},
      {"en", "  ", "de"},    {"en", "_en", "de"},   {"en", "english", "de"},
  };
  for (const auto& f : faelle) {
    sp::sprache_setzen(f.von);
    EXPECT_EQ(sp::sprache_setzen(f.code), f.erwartet) << f.code;
    EXPECT_EQ(sp::aktuelle_sprache(), f.erwartet) << f.code;
  }
  sp::sprache_setzen("en");
  // ist_sprache asks about the language now set and is stricter than sprache_setzen: blanks and
  // case are forgiven, a region is not, so "en_US" is refused here though it would switch to
  // English.
  EXPECT_FALSE(sp::ist_sprache("en_US"));
  EXPECT_TRUE(sp::ist_sprache(" EN "));
  EXPECT_FALSE(sp::ist_sprache("de"));
}

TEST_F(Sprache, HoererNurBeiEchtemWechselUndJederEinmal) {
  std::vector<std::string> gehoert;
  auto hoerer = sp::beim_wechsel([&](const std::string& code) { gehoert.push_back(code); });
  EXPECT_EQ(sp::beim_wechsel(hoerer), hoerer);  // registered twice, called once
  // Removing an empty handle, or one that was never registered, must do nothing; the listener
  // registered above still has to hear the switches that follow.
  sp::nicht_mehr_beim_wechsel(sp::Hoerer{});
  sp::nicht_mehr_beim_wechsel(std::make_shared<const std::function<void(const std::string&)>>());

  sp::sprache_setzen("en");
  sp::sprache_setzen("en-GB");
  sp::sprache_setzen("kl");
  sp::sprache_setzen("de");
  // Four calls, two switches: "en" changes German to English, "en-GB" is English again, "kl" falls
  // to German, and "de" is already set. The listener gets the resolved code, so it hears "de" and
  // not "kl".
  EXPECT_EQ(gehoert, (std::vector<std::string>{"en", "de"}));

  sp::nicht_mehr_beim_wechsel(hoerer);
  sp::sprache_setzen("en");
  EXPECT_EQ(gehoert.size(), 2u);
}

TEST_F(Sprache, ScheiternderHoererHaeltWederWechselNochAndereAuf) {
  std::vector<std::string> reihenfolge;
  const sp::Hoerer hoerer[] = {
      sp::beim_wechsel([&](const std::string&) { reihenfolge.push_back("erster"); }),
      sp::beim_wechsel([&](const std::string&) -> void { throw std::runtime_error("kaputt"); }),
      sp::beim_wechsel([&](const std::string& code) { reihenfolge.push_back("dritter " + code); })};
  for (const char* code : {"en", "de"}) {
    CaptureStderr();
    EXPECT_EQ(sp::sprache_setzen(code), code);
    // The throwing listener is reported on both switches, unlike a gap in the catalog, which is
    // reported once.
    EXPECT_EQ(GetCapturedStderr(), "[sprache] Rueckruf scheiterte: std::runtime_error: kaputt\n");
    EXPECT_EQ(sp::aktuelle_sprache(), code);
  }
  // Listeners run in the order they were registered, and the third still runs after the second has
  // thrown.
  EXPECT_EQ(reihenfolge, (std::vector<std::string>{"erster", "dritter en", "erster", "dritter de"}));
  // The registry outlives the test, and anfang has no call that removes listeners. These capture
  // reihenfolge by reference, so one left registered would write to a dead vector on a later
  // switch.
  for (const auto& h : hoerer) sp::nicht_mehr_beim_wechsel(h);
}

TEST_F(Sprache, HoererLaufenAusserhalbDerSperre) {
  // A listener whose work needs another thread that touches the module (a
  // hand-off to the UI thread, say) would deadlock if the lock were held.
  std::vector<std::string> spaeter;
  // Declared ahead of the listeners because the lambda refers to its own handle: selbst is
  // assigned by the time a switch runs it, and spaeter_hoerer is filled from the other thread.
  sp::Hoerer selbst, spaeter_hoerer;
  selbst = sp::beim_wechsel([&](const std::string& code) {
    auto anderer = std::async(std::launch::async, [&] {
      sp::t("gibt.es.nicht.im.hoerer");
      spaeter_hoerer = sp::beim_wechsel([&](const std::string& c) { spaeter.push_back(c); });
      return sp::fehlende_schluessel().size();
    });
    ASSERT_EQ(anderer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Exactly one missing key: the gaps were cleared in SetUp, and the lookup two lines earlier in
    // that thread is the first to miss.
    EXPECT_EQ(anderer.get(), 1u);
    // The new language is already in force when listeners run, so a lookup in a listener gives the
    // new text.
    EXPECT_EQ(sp::t("ergebnis.sieg"), code == "en" ? "Victory" : "Sieg");
    // A listener may remove itself while it is being called. Without this, the second switch would
    // run it again and register another listener for spaeter, whose handle would replace the
    // first.
    sp::nicht_mehr_beim_wechsel(selbst);
  });
  sp::sprache_setzen("en");
  EXPECT_TRUE(spaeter.empty());  // registered during a switch: from the next one on
  sp::sprache_setzen("de");
  EXPECT_EQ(spaeter, (std::vector<std::string>{"de"}));
  sp::nicht_mehr_beim_wechsel(spaeter_hoerer);
}

TEST_F(Sprache, NachschlagenWaehrendDesWechselsGibtEineDerSprachen) {
  std::atomic<bool> fertig{false};
  std::atomic<int> fremd{0};
  std::vector<std::thread> leser;
  for (int i = 0; i < 3; ++i)
    leser.emplace_back([&] {
      while (!fertig) {
        const auto text = sp::t("zahlen.von", {{"treffer", 1}, {"gesamt", 2}});
        // The readers only count, and the one expectation runs after the join. Anything but one of
        // the two whole texts counts, so a mixture or an empty text would show as well.
        if (text != "1 von 2" && text != "1 of 2") ++fremd;
      }
    });
  // The start is German and i = 0 sets "en", so each of the 2000 calls is a real switch; the last,
  // i = 1999, ends on "de".
  for (int i = 0; i < 2000; ++i) sp::sprache_setzen(i % 2 ? "de" : "en");
  // Must come before the joins, since the readers loop until they see it.
  fertig = true;
  for (auto& l : leser) l.join();
  EXPECT_EQ(fremd, 0);
}

TEST_F(Sprache, AblageLesenUndSchreiben) {
  std::optional<std::string> gespeichert;
  bool lesen_scheitert = false;
  // This store is a local variable behind two functions. Reading gives the stored code or nothing,
  // and throws on demand; writing tells whether the value changed, and throws for the code
  // "wirft".
  const sp::Ablage ablage{[&] {
                            if (lesen_scheitert) throw std::runtime_error("kaputt");
                            return gespeichert;
                          },
                          [&](const std::string& code) {
                            if (code == "wirft") throw std::runtime_error("voll");
                            const bool anders = code != gespeichert;
                            gespeichert = code;
                            return anders;
                          }};
  struct Fall {
    std::optional<std::string> wert;
    const char* erwartet;
  };
  const Fall faelle[] = {{std::nullopt, "de"}, {"fr", "de"}, {"en", "en"}, {"EN_gb", "en"}};
  for (const auto& f : faelle) {
    // English is set first, so the rows that expect "de" show that an empty store or an unknown
    // code leads to German and not to the language in use.
    sp::sprache_setzen("en");
    gespeichert = f.wert;
    EXPECT_EQ(sp::aus_konfiguration(&ablage), f.erwartet) << f.wert.value_or("nichts");
  }
  lesen_scheitert = true;
  // A read that throws is not the same as an empty store: it gives the current language, "en"
  // since the last row, where an empty store gave "de".
  EXPECT_EQ(sp::aus_konfiguration(&ablage), "en");

  gespeichert.reset();
  // Without a code the current language is written. The result is the writer's own answer: true
  // here because the store was empty, false on the next write because "en" is already there.
  EXPECT_TRUE(sp::in_konfiguration_schreiben(std::nullopt, &ablage));
  EXPECT_EQ(gespeichert, "en");
  EXPECT_FALSE(sp::in_konfiguration_schreiben("en", &ablage));
  EXPECT_TRUE(sp::in_konfiguration_schreiben("de_DE", &ablage));  // stored as given
  EXPECT_EQ(gespeichert, "de_DE");
  EXPECT_EQ(sp::aktuelle_sprache(), "en");  // writing never switches
  // An exception from the writer doesn't reach the caller; it comes back as false, like a write
  // that changed nothing.
  EXPECT_FALSE(sp::in_konfiguration_schreiben("wirft", &ablage));
}

TEST_F(Sprache, ProzessweiteAblageStandardImSpeicherDannEingesetzt) {
  app_config::konfiguration(true);  // the store of this test's roots, not of an earlier test's
  EXPECT_EQ(sp::aus_konfiguration(), "de");
  EXPECT_TRUE(sp::in_konfiguration_schreiben("en"));
  EXPECT_FALSE(sp::in_konfiguration_schreiben("en"));
  EXPECT_EQ(sp::aus_konfiguration(), "en");

  std::optional<std::string> eingesetzt = "de";
  // Both functions refer to a local of this test, so the store may not stay in place after it;
  // TearDown sets the process's own again.
  sp::ablage_setzen({[&] { return eingesetzt; },
                     [&](const std::string& code) {
                       eingesetzt = code;
                       return true;
                     }});
  // The process's settings still hold "en" from the write above, so "de" can only come from the
  // store just put in.
  EXPECT_EQ(sp::aus_konfiguration(), "de");
  sp::sprache_setzen("en");
  EXPECT_TRUE(sp::in_konfiguration_schreiben());
  EXPECT_EQ(eingesetzt, "en");
}

TEST_F(Sprache, SelbstpruefungBesteht) {
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "sprache"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  // The key count is part of the compared text, so it has to be changed here whenever the number
  // the tool reports changes.
  EXPECT_NE(lauf.ausgabe.find("Selbstpruefung BESTANDEN  (1183 Schluessel)"), std::string::npos) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("  ok    Werkzeug findet einen erfundenen Schluessel\n"), std::string::npos);
  EXPECT_NE(lauf.ausgabe.find("  ok    Kein benutzter Schluessel fehlt im Katalog\n"), std::string::npos);
}

// An installed program carries no sources: the check of keys the sources use and the
// catalog lacks saw nothing and is skipped, the check of every key's use fails (a build
// without its sources cannot vouch for them), and the probe with its own file still passes.
TEST_F(Sprache, SelbstpruefungOhneQuelltexte) {
  const auto vorher = pfade::vorgabe();
  auto installiert = vorher;
  // Only the project folder is replaced, by an empty one; the other paths stay as they were.
  installiert.projekt = test::neuer_ordner("ohne_quellen");
  pfade::vorgeben(installiert);
  testing::internal::CaptureStdout();
  // Called inside the test process, since the changed paths would not reach a separate program;
  // that is why standard output is captured.
  const int code = sp::selbstpruefung();
  const std::string aus = testing::internal::GetCapturedStdout();
  // Restored before the checks, so whatever runs from here on works with the real project folder
  // again.
  pfade::vorgeben(vorher);
  EXPECT_EQ(code, 1) << aus;
  EXPECT_NE(aus.find("\n  SPRUNG  Kein benutzter Schluessel fehlt im Katalog  -> keine Quelltexte neben dem Programm\n"),
            std::string::npos) << aus;
  // The skipped check must not be listed as passed as well.
  EXPECT_EQ(aus.find("  ok    Kein benutzter Schluessel fehlt im Katalog"), std::string::npos) << aus;
  EXPECT_NE(aus.find("\n  FEHL  Kein Katalogschluessel ohne Nutzung im Projekt  -> "), std::string::npos) << aus;
  EXPECT_NE(aus.find("\n  ok    Werkzeug findet einen erfundenen Schluessel\n"), std::string::npos) << aus;
  // One failure, not two: the skipped check is not counted, only the one marked FEHL.
  EXPECT_NE(aus.find("\nSelbstpruefung mit 1 Fehlern  ("), std::string::npos) << aus;
}

}  // namespace
}  // namespace qv
