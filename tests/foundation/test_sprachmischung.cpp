// Texts of the other language on screen: what counts as one and what never does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/app_theme.hpp"
#include "foundation/sprachmischung.hpp"

namespace qv {
namespace {

TEST(Sprachmischung, FindetDenTextDerAnderenSprache) {
  struct Fall {
    std::string text, code;
    std::optional<std::string> schluessel;
  };
  const Fall faelle[] = {
      // stale texts of a card built before the switch
      {"Close \u2715", "de", "anwendung.d.schliessen"},
      {"Schließen", "en", "anwendung.r.schliessen"},
      {"Umbenennen", "en", "eigen.umbenennen"},
      {"  OWN  ", "de", "eigen.marke"},  // a tag pads its text
      // captions in capitals with thin spaces, and filled placeholders
      {app_theme::versalien("Niederlage"), "en", "ergebnis.niederlage"},
      {"from 12 runs (3 wins)", "de", "eigen.aus_durchgaengen"},
      {"aus 12 Durchgängen (3 Siege)", "en", "eigen.aus_durchgaengen"},
      {"27.07.2026: Sieg an Tag 17, 14 Trophäen.", "en", "*"},  // more than one pattern takes it
      {"first line\nUmbenennen", "en", "eigen.umbenennen"},
      // the language's own texts, texts equal in both, numbers, names
      {"Close \u2715", "en", std::nullopt},
      {"Umbenennen", "de", std::nullopt},
      {"12 min 5 s", "de", std::nullopt},
      {"1.871", "en", std::nullopt},
      {"Silver Moon and the Long Winter Campaign", "de", std::nullopt},
      {"", "de", std::nullopt},
      // a pattern of a few letters around its placeholders takes no text for its own
      {"3 \u00B7 4", "de", std::nullopt},
  };
  for (const auto& f : faelle) {
    const auto gefunden = sprache::fremder_schluessel(f.text, f.code);
    if (f.schluessel == "*")
      EXPECT_TRUE(gefunden.has_value()) << f.text << " in " << f.code;
    else
      EXPECT_EQ(gefunden, f.schluessel) << f.text << " in " << f.code;
  }
}

TEST(Sprachmischung, KatalogtextMitGefuelltenPlatzhaltern) {
  EXPECT_TRUE(sprache::ist_katalogtext("Suchen: Name, Text, deutsch oder englisch …", "de"));
  EXPECT_FALSE(sprache::ist_katalogtext("Suchen: Name, Text, deutsch oder englisch …", "en"));
  EXPECT_TRUE(sprache::ist_katalogtext("from 4 runs without a win", "en"));
  EXPECT_FALSE(sprache::ist_katalogtext("from runs without a win", "en"));  // a placeholder is never empty
  EXPECT_FALSE(sprache::ist_katalogtext("Mein Siegbuild", "de"));
}

// What shows of a phrase of the program cut with "…", told from a cut name.
TEST(Sprachmischung, AnfangEinesKatalogtexts) {
  struct Fall {
    const char* anfang;
    const char* code;
    bool katalog;
  };
  const Fall faelle[] = {
      {"zu wenige Durchg", "de", true},     // zahlen.zu_wenige
      {"too few r", "en", true},
      {"zu wenige Durchg", "en", false},    // the other language's phrase
      {"Embrace the Mace and the Lo", "de", false},
      {"Bestwert 12", "de", true},          // a pattern's literal start, its placeholder filled
      {"zu", "de", false},                  // too short to tell
  };
  for (const auto& f : faelle) EXPECT_EQ(sprache::ist_katalog_anfang(f.anfang, f.code), f.katalog) << f.anfang;
}

}  // namespace
}  // namespace qv
