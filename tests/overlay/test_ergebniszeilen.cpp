// Display rules of the result rows: score format, best mark, frozen offers,
// encounter rows, names in the active language and the order of the list.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "../evaluation/bewertungsdaten.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/sprache.hpp"
#include "overlay/ergebniszeilen.hpp"
#include "overlay/videzar_fenster.hpp"

namespace qv {
namespace {
using ergebniszeilen::darstellen;
using ergebniszeilen::Ergebniszeile;
using ergebniszeilen::Punkte;

// Starts from a default row and lets the callback set what a case needs; other fields keep their
// defaults, so a case depends on the fields it names.
Ergebniszeile zeile(auto&& setzen) {
  Ergebniszeile z;
  setzen(z);
  return z;
}

TEST(Ergebniszeilen, PunkteTexte) {
  // Whole numbers are rating points; any other number a correlation, two places up to 1.5.
  struct Fall {
    Punkte score;
    const char* text;
  };
  // The type held decides, not the value: 97LL is a whole number, 1.0 a correlation shown as 1.00.
  // Above 1.5 the decimals go and halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives
  // 4. NaN and an unset score both show as dashes.
  const Fall faelle[] = {
      {97LL, "97"}, {0LL, "0"}, {0.86, "0.86"}, {1.5, "1.50"}, {1.51, "2"}, {2.5, "2"}, {3.5, "4"},
      {1.0, "1.00"}, {std::nan(""), "--"}, {Punkte{}, "--"},
  };
  for (const auto& f : faelle) {
    const auto z = zeile([&](Ergebniszeile& z) { z.score = f.score; });
    EXPECT_EQ(darstellen(z).score, f.text) << f.text;
  }
}

TEST(Ergebniszeilen, NurRangEinsMarktDasBesteAngebot) {
  struct Fall {
    std::optional<long long> rang;
    bool bestes;
  };
  const Fall faelle[] = {{1, true}, {2, false}, {0, false}, {std::nullopt, false}};
  for (const auto& f : faelle) {
    // The slug makes the row an identified offer, so the rank alone decides here. Rank 0 and a
    // missing rank give no mark.
    const auto z = zeile([&](Ergebniszeile& z) { z.relative_rank = f.rang, z.slug = "x"; });
    EXPECT_EQ(darstellen(z).bestes, f.bestes) << f.rang.value_or(-1);
  }
  // An unidentified frozen offer never carries the mark.
  EXPECT_FALSE(darstellen(zeile([](Ergebniszeile& z) { z.relative_rank = 1, z.eingefroren = true; })).bestes);
}

TEST(Ergebniszeilen, EingefroreneAngebote) {
  // The language is a global setting and the texts below depend on it, so it is set before the
  // first row is built.
  sprache::sprache_setzen("de");
  // A frozen offer that is identified keeps its score, verdict and colour; the ice shows in the
  // snowflake before the name, in the meta text and in its colour.
  const auto erkannt = darstellen(zeile([](Ergebniszeile& z) {
    z.slug = "moon_knife", z.name_de = "Mondmesser", z.pack = "Moon", z.pack_de = "Mond", z.rarity = "epic";
    z.verdict = "good", z.score = 71LL, z.relative_rank = 1, z.eingefroren = true;
  }));
  EXPECT_EQ(erkannt.name, "❄ Mondmesser");
  EXPECT_EQ(erkannt.name_farbe, videzar_fenster::FG_MAIN);
  EXPECT_EQ(erkannt.meta, "eingefroren  ·  Mond  ·  episch");
  EXPECT_EQ(erkannt.meta_farbe, videzar_fenster::FROST_FG);
  EXPECT_EQ(erkannt.score, "71");
  EXPECT_EQ(erkannt.verdict_text, "★ Gut");
  EXPECT_EQ(erkannt.bar_farbe, "#eab308");

  // Without slug or name the rank and the score of 50 are held back, although both are set.
  const auto unbekannt =
      darstellen(zeile([](Ergebniszeile& z) { z.eingefroren = true, z.relative_rank = 1, z.score = 50LL; }));
  EXPECT_EQ(unbekannt.name, "Eingefroren – Inhalt unbekannt");
  EXPECT_EQ(unbekannt.name_farbe, videzar_fenster::FROST_FG);
  EXPECT_EQ(unbekannt.score, "--");
  EXPECT_EQ(unbekannt.verdict_text, "eingefroren");
  EXPECT_FALSE(unbekannt.bestes);
  EXPECT_EQ(unbekannt.bild_schluessel, "");  // the placeholder
}

TEST(Ergebniszeilen, BegegnungsZeileUndLeererSatz) {
  // A preset text replaces the one otherwise worked out. That holds for an empty one too:
  // score_text set to \"\" leaves the column blank, while the default row below shows dashes.
  const auto b = darstellen(zeile([](Ergebniszeile& z) {
    z.slot = 0, z.sprite = "spr_x", z.name = "Angebot", z.name_de = "Angebot", z.meta_text = "Händler · Tipp";
    z.verdict_text = "3 von 5", z.score_text = "", z.reason = "Regel";
  }));
  EXPECT_EQ(b.score, "");
  EXPECT_EQ(b.verdict_text, "3 von 5");
  EXPECT_EQ(b.verdict_farbe, videzar_fenster::FG_DIM);
  EXPECT_EQ(b.meta, "Händler · Tipp");
  EXPECT_EQ(b.bar_farbe, videzar_fenster::VERDICT_FALLBACK);
  EXPECT_EQ(b.bild_schluessel, "spr_x");

  const auto leer = darstellen(Ergebniszeile{});
  EXPECT_EQ(leer.nummer, "");
  EXPECT_EQ(leer.name, "?");
  EXPECT_EQ(leer.score, "--");
  EXPECT_EQ(leer.bar_farbe, videzar_fenster::VERDICT_FALLBACK);
  EXPECT_EQ(leer.verdict_text, "");
  EXPECT_EQ(leer.meta, "");
  EXPECT_EQ(leer.reason, "");
}

TEST(Ergebniszeilen, FarbeDesSatzesGewinntUndSpracheDerNamen) {
  // An explicit colour beats the one that belongs to the verdict. Without it the verdict is
  // matched after trimming and lowering, so \"Core \" still finds the colour of core.
  EXPECT_EQ(darstellen(zeile([](Ergebniszeile& z) { z.verdict = "core", z.color_hex = "#123456"; })).bar_farbe,
            "#123456");
  EXPECT_EQ(darstellen(zeile([](Ergebniszeile& z) { z.verdict = "Core "; })).bar_farbe, "#22c55e");

  sprache::sprache_setzen("en");
  // With no English name the German one is used, trimmed, and a verdict without a text of its own
  // appears as written. The pack falls back to German in the same way below.
  const auto b =
      darstellen(zeile([](Ergebniszeile& z) { z.name_de = "  Nur Deutsch ", z.rarity = "mythic", z.verdict = "meh"; }));
  EXPECT_EQ(b.name, "Nur Deutsch");
  EXPECT_EQ(b.meta, "mythic");
  EXPECT_EQ(b.verdict_text, "meh");
  EXPECT_EQ(darstellen(zeile([](Ergebniszeile& z) { z.rarity = "Legendary", z.pack_de = "Mond"; })).meta,
            "Mond  ·  legendary");
  // Puts the global language back, since a later test in the same process would otherwise get
  // English texts.
  sprache::sprache_setzen("de");
}

TEST(Ergebniszeilen, ZeileAusDerBewertung) {
  sprache::sprache_setzen("de");
  scoring::ItemBewertung b;
  b.slug = "kingslayer";
  b.name = "Kingslayer";
  b.name_de = "Königsmörder";
  b.pack = "Dragon";
  b.pack_de = "Drache";
  b.rarity = "legendary";
  b.verdict = "core";
  b.score = 95;
  b.reason = "Kern";
  // Fields count from 0 and the display from 1, so slot 2 becomes number 3.
  b.slot = 2;
  b.relative_rank = scoring::RelativerRang::auf_platz(1);
  const auto bild = darstellen(ergebniszeilen::aus_bewertung(b));
  EXPECT_EQ(bild.nummer, "3");
  EXPECT_EQ(bild.name, "Königsmörder");
  EXPECT_EQ(bild.bar_farbe, "#22c55e");
  EXPECT_EQ(bild.score, "95");
  EXPECT_TRUE(bild.bestes);
  EXPECT_EQ(bild.verdict_text, "★ Kern");
  EXPECT_EQ(bild.meta, "Drache  ·  legendär");

  // An unratable field: no rank, and a skip like any other.
  b.relative_rank = scoring::RelativerRang::ausser_wertung();
  b.verdict = "skip";
  EXPECT_FALSE(darstellen(ergebniszeilen::aus_bewertung(b)).bestes);
}

// The rows come straight from the engine's records, in every mode, for
// unratable, unknown, image-only and frozen offers.
TEST(Ergebniszeilen, ZeileAusDerBewertungInJedemModus) {
  using scoring::Beobachtung;
  using scoring::Feld;
  const scoring::BuildAdvisor engine(test::bewertungsdaten(), false);
  // The offers mix known slugs, an unknown one and two fields without a slug. Observations belong
  // to fields by position: field 1 has no slug but a seen pack and rarity, while field 7 has
  // neither, because the observations end at index 5.
  const std::vector<Feld> laden{"frost_legend", std::nullopt, "gibts_nicht", "moon_b", "wild", "ohne", "frost_c",
                                std::nullopt};
  const std::vector<Feld> turm{"frost_a", "moon_a", "dark_a", std::nullopt};
  const scoring::Beobachtungen beobachtet{std::nullopt, Beobachtung{"Moon", "legendary"}, std::nullopt,
                                          Beobachtung{"", "epic"}, std::nullopt, Beobachtung{"Dark", "rare"}};
  std::vector<scoring::ItemBewertung> alle;
  for (auto liste : {engine.rate_shop_adaptive(laden, turm, std::nullopt, beobachtet),
                     engine.rate_shop_adaptive(laden, turm, "frost fortress", beobachtet),
                     engine.rate_shop(laden, "dark_lord", {"dark_a"}, beobachtet)})
    alle.insert(alle.end(), liste.begin(), liste.end());
  alle.push_back(engine.rate("moon_b", "frost_fortress"));
  alle.push_back(engine.rate_adaptive(std::nullopt, {}, nullptr, Beobachtung{"Frost", ""}));
  // Touches each third record only: index 0 and 6 become true, 3 and 9 false, and the ones between
  // stay unset. So all three states of the flag reach the conversion, which turns unset into
  // false.
  for (std::size_t i = 0; i < alle.size(); i += 3) alle[i].eingefroren = i % 2 == 0;

  std::size_t beste = 0;
  for (const auto& b : alle) {
    const auto z = ergebniszeilen::aus_bewertung(b);
    EXPECT_EQ(z.slug, b.slug.value_or("")) << scoring::to_json(b).dump();
    // The score is compared as a whole number, because a double would be displayed by the rules
    // for correlations.
    EXPECT_EQ(z.score, Punkte(static_cast<long long>(b.score))) << scoring::to_json(b).dump();
    EXPECT_EQ(z.relative_rank, b.relative_rank.platz()) << scoring::to_json(b).dump();
    EXPECT_EQ(z.eingefroren, b.eingefroren.value_or(false));
    beste += darstellen(z).bestes ? 1 : 0;
  }
  EXPECT_EQ(beste, 2u);  // the first place of each tower-mode list
}

TEST(Ergebniszeilen, OrdnungNachFeldUndHoechstens16) {
  std::vector<Ergebniszeile> liste;
  for (auto slot : {std::optional<long long>(3), std::optional<long long>(), std::optional<long long>(0),
                    std::optional<long long>(1)}) {
    Ergebniszeile z;
    z.slot = slot;
    liste.push_back(z);
  }
  const auto geordnet = ergebniszeilen::ordnen(liste);
  std::vector<std::string> nummern;
  for (const auto& z : geordnet) nummern.push_back(darstellen(z).nummer);
  // Slots 3, none, 0, 1 are sorted to 0, 1, 3, none, which display as 1, 2, 4 and an empty number.
  // Rows without a slot go last.
  EXPECT_EQ(nummern, (std::vector<std::string>{"1", "2", "4", ""}));

  // The cut to 16 holds for rows without a slot too.
  EXPECT_EQ(ergebniszeilen::ordnen(std::vector<Ergebniszeile>(17)).size(), 16u);
}

}  // namespace
}  // namespace qv
