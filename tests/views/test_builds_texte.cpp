// The builds view's text functions: card sentences under the trust rule, the
// own-build lines against the own-builds module's German text, origin and core
// sentences, star levels, shortening, rarity and pack words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluation/eigene_builds.hpp"
#include "foundation/sprache.hpp"
#include "views/builds/selbstpruefung.hpp"
#include "views/builds/texte.hpp"

namespace qv::view_builds {
namespace {

// SP is the narrow no-break space U+202F that the German texts put between a number and its
// percent sign. English texts have nothing there. A plain blank looks the same in an editor but
// fails the comparisons.
const std::string SP = "\u202F";

// The language is global state, and several tests switch to English and end there. It is set to
// German on both sides, so that no test depends on the one before it, even when that one stopped
// at a failed assertion.
class BuildsTexte : public ::testing::Test {
 protected:
  void SetUp() override { sprache::sprache_setzen("de"); }
  void TearDown() override { sprache::sprache_setzen("de"); }
};

TEST_F(BuildsTexte, MetaBilanzFolgtDerVertrauensregel) {
  struct Fall {
    int anzahl, siege, gesamt;
    std::string de, en;
  };
  // The number of runs decides how much is claimed: one run is only counted, 3 of 5 stays a plain
  // ratio, and 9 of 20 also gets its 45 percent. With no run of this build, the total separates an
  // empty archive from a build that was never played.
  const Fall faelle[] = {
      {0, 0, 0, "Noch keine Durchgänge gesichert", "No runs saved yet"},
      {0, 0, 10, "Noch nie gespielt", "Never played"},
      {1, 1, 10, "1 Durchgang gespielt", "1 run played"},
      {5, 3, 10, "3 von 5 gewonnen", "3 of 5 won"},
      {20, 9, 40, "45" + SP + "% (9 von 20) gewonnen", "45% (9 of 20) won"},
  };
  for (const auto& f : faelle) {
    // Each case carries a closest run, also where the build was played. The side sentence is
    // searched for its date only where there are saved runs but none with this build.
    const MetaBilanz bilanz{.anzahl = f.anzahl, .siege = f.siege, .durchgaenge_gesamt = f.gesamt, .item_anzahl = 13,
                            .naechste = NaechsterLauf{3, app_theme::Datumzeit{2026, 7, 27}, "niederlage"}};
    sprache::sprache_setzen("de");
    const auto de = bilanz_saetze(bilanz);
    EXPECT_EQ(de.haupt, f.de);
    if (f.anzahl == 0 && f.gesamt > 0) { EXPECT_NE(de.neben.find("27.07."), std::string::npos) << de.neben; }
    if (f.anzahl == 1) { EXPECT_EQ(de.neben, "Für eine Siegquote sind das zu wenige Durchgänge."); }
    sprache::sprache_setzen("en");
    const auto en = bilanz_saetze(bilanz);
    EXPECT_EQ(en.haupt, f.en);
    if (f.anzahl == 0 && f.gesamt > 0) { EXPECT_NE(en.neben.find("Jul 27"), std::string::npos) << en.neben; }
  }
}

TEST_F(BuildsTexte, EigeneBilanzzeileGleichtDemModulBisAufDasSchmaleLeerzeichen) {
  struct Fall {
    int siege, gewertet;
    double tag;
    std::string de;
  };
  // The third figure is the best day of a win. The lone defeat has none, so its line ends without
  // a day.
  const Fall faelle[] = {
      {0, 0, 0, "noch kein gewerteter Durchgang"},
      {1, 1, 12, "1 Sieg, bester Tag 12"},
      {0, 1, 0, "1 Niederlage"},
      {2, 2, 14, "2 von 2 gewonnen, bester Tag 14"},
      {3, 4, 14, "3 von 4 gewonnen, bester Tag 14"},
  };
  for (const auto& f : faelle) {
    const auto zeile = bilanz_zeile({.siege = f.siege, .gewertet = f.gewertet, .tag_bestes_sieg = f.tag});
    EXPECT_EQ(zeile, f.de);
    // Comparing with the literal and with the module's own text makes a wording changed in only
    // one of the two places fail. These cases have four rated runs at most and show no percentage,
    // so both texts can match byte for byte.
    EXPECT_EQ(zeile, eigene_builds::bilanz_text(f.siege, f.gewertet, f.tag));
  }
  // 9 of 20 gives 45 percent, written with the narrow space. That is the one difference the test's
  // name allows, so this line is held only against the literal.
  EXPECT_EQ(bilanz_zeile({.siege = 9, .gewertet = 20, .tag_bestes_sieg = 16}),
            "45" + SP + "% (9 von 20) gewonnen, bester Tag 16");
  sprache::sprache_setzen("en");
  EXPECT_EQ(bilanz_zeile({.siege = 3, .gewertet = 4, .tag_bestes_sieg = 14}), "3 of 4 won, best day 14");
  // No best day is given here, and the line then ends after the win instead of naming a day 0.
  EXPECT_EQ(bilanz_zeile({.siege = 1, .gewertet = 1}), "1 win");
}

TEST_F(BuildsTexte, HerkunftUndKernregel) {
  const BuildEintrag build{.items = {"a", "b", "c", "d", "e"},
                           .kern = {"a", "b", "c"},
                           .kern_belegt = true,
                           .kern_schwelle = 0.6,
                           .quelle_anzahl = 3,
                           .quelle_siege = 3,
                           .quelle_datum_von = app_theme::Datumzeit{2026, 7, 20},
                           .quelle_datum_bis = app_theme::Datumzeit{2026, 7, 27},
                           .erstellt = app_theme::Datumzeit{2026, 7, 27, 18}};
  // All three runs were wins, so the text speaks of wins and not of runs. The range goes without a
  // year, the day of saving has one, and the hour 18 does not appear.
  EXPECT_EQ(entstanden_text(build), "aus 3 Siegen (20.07. bis 27.07.), gespeichert am 27.07.2026");
  EXPECT_EQ(kern_text(build), "Kern: was in mindestens 60" + SP + "% dieser Durchgänge lag – 3 von 5 Gegenständen.");
  // The wording follows the share of wins: all of them (1 of 1) names only wins, none (0 of 2)
  // says so, and a mixture (1 of 4) puts the wins in brackets.
  EXPECT_EQ(woraus_text({.quelle_anzahl = 1, .quelle_siege = 1}), "aus 1 Sieg");
  EXPECT_EQ(woraus_text({.quelle_anzahl = 2, .quelle_siege = 0}), "aus 2 Durchgängen ohne Sieg");
  EXPECT_EQ(woraus_text({.quelle_anzahl = 4, .quelle_siege = 1}), "aus 4 Durchgängen (1 Siege)");
  // A stored figure no count can be (2.5 runs, -1) is shown as none, never cut to a count.
  EXPECT_EQ(woraus_text({.quelle_anzahl = std::nullopt, .quelle_siege = 2}), "aus \u2013 Durchgängen (2 Siege)");
  EXPECT_EQ(wachstum_text({.quelle_gegner = std::nullopt}), "davon \u2013 von gegnerischen Türmen");
  // An empty record yields an empty string, with no dash and no leftover comma.
  EXPECT_EQ(entstanden_text({}), "");
  // A missing date drops its part instead of leaving a placeholder.
  EXPECT_EQ(entstanden_text({.quelle_anzahl = 1, .quelle_siege = 0}), "aus 1 Durchgang");
  // "gespeichert am" belongs to the form with an origin before it; a date on its own stands bare.
  EXPECT_EQ(entstanden_text({.erstellt = app_theme::Datumzeit{2026, 7, 27}}), "27.07.2026");
  EXPECT_NE(kern_text({.kern_belegt = false}).find("keine Statistik"), std::string::npos);
  // The growth note comes first and is joined by a middle dot. Without the automatic flag, as in
  // the check further up, only the part about enemy towers remains.
  EXPECT_EQ(wachstum_text({.quelle_gegner = 2, .automatisch = true}),
            "wächst mit jedem weiteren Sieg \u00B7 davon 2 von gegnerischen Türmen");
  sprache::sprache_setzen("en");
  EXPECT_EQ(kern_text(build), "Core: what appeared in at least 60% of these runs – 3 of 5 items.");
}

TEST_F(BuildsTexte, SternstufenBehaltenIhreNummer) {
  // A text's place in the list is its star level, counted from 1. The empty and the blank text are
  // dropped, yet "Drei" keeps level 3 and does not move up to 1.
  const std::vector<std::string> texte{"", " ", "Drei", "Vier"};
  const auto paare = stufen(texte);
  ASSERT_EQ(paare.size(), 2u);
  EXPECT_EQ(paare[0].first, 3);
  EXPECT_EQ(paare[1].first, 4);
  // The one-line form shows only the first level that has a text and marks it with "ab"; the block
  // form lists every remaining level on a line of its own.
  EXPECT_EQ(stufen_text(paare), "ab 3\u2605  Drei");
  EXPECT_EQ(stufen_block(paare), "3\u2605  Drei\n4\u2605  Vier");
  // A single text for level 1 needs no star mark in the block.
  EXPECT_EQ(stufen_block(stufen(std::vector<std::string>{"Eins"})), "Eins");
  EXPECT_TRUE(stufen(std::vector<std::string>{}).empty());
  EXPECT_EQ(stufen_text({}), "");
}

TEST_F(BuildsTexte, GekuerztAufEineZeile) {
  const std::string hundert(100, 'x');
  // The limit without a second argument is 78 characters, the ellipsis included: 100 letters
  // become 77 plus the mark, while exactly 78 stay uncut.
  const auto kurz = gekuerzt(hundert);
  EXPECT_EQ(kurz, std::string(77, 'x') + "\u2026");
  EXPECT_EQ(gekuerzt(std::string(78, 'x')), std::string(78, 'x'));
  EXPECT_EQ(gekuerzt("  eins\nzwei\t\tdrei  "), "eins zwei drei");
  // Counted in characters, not bytes; blanks at the cut go.
  EXPECT_EQ(gekuerzt("ääää ääää", 6), "ääää\u2026");
}

// A tile breaks a word of the hand-break table wherever the name holds it, as a list
// with longer names gives it; everything else stays as it is, for the tile to fit.
TEST_F(BuildsTexte, KachelnameTrenntJedesWortDerTabelle) {
  struct Fall {
    std::string name, kachel;
  };
  // "Multifunktionswerkzeugkasten" stays whole because a table word counts only as a complete
  // word. The double blank in "Silberlanze  der" must survive, which rules out splitting the name
  // at blanks and joining it again with single ones.
  const Fall faelle[] = {
      {"Multifunktionswerkzeug", "Multifunktions-\nwerkzeug"},
      {"Multifunktionswerkzeug der ewigen Dämmerung", "Multifunktions-\nwerkzeug der ewigen Dämmerung"},
      {"Alte Streitkolbenabhandlung", "Alte Streitkolben-\nabhandlung"},
      {"Streitkolbenabhandlung Multifunktionswerkzeug", "Streitkolben-\nabhandlung Multifunktions-\nwerkzeug"},
      {"Multifunktionswerkzeugkasten", "Multifunktionswerkzeugkasten"},
      {"Silberlanze  der ewigen Dämmerung", "Silberlanze  der ewigen Dämmerung"},
      {"", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(kachelname(f.name), f.kachel) << f.name;
}

// The builds view's check finds an item's name on a tile as the tile fits it: whole with
// its breaks, or its start cut with "…"; never another name, a cut inside a word's
// middle that is not the start, or the mark alone.
TEST_F(BuildsTexte, KachelZeigtDenNamenWieDieKachelIhnEinpasst) {
  const std::string name = "Multifunktionswerkzeug der ewigen Dämmerung";
  struct Fall {
    std::string gezeigt;
    bool ok;
  };
  // An empty text and the mark alone are refused although an empty start would fit any name. A
  // shortened name without the mark is refused as well, since it would pass for a complete one.
  const Fall faelle[] = {
      {name, true},
      {"Multifunktions-\nwerkzeug der ewigen Dämmerung", true},
      {"Multifunktions-\nwerkzeug der ewige\u2026", true},
      {"Multifunktions-\nwerkzeug\u2026", true},
      {"\u2026", false},
      {"Multifunktions-\nwerkzeug der ewigen", false},
      {"werkzeug der ewige\u2026", false},
      {"Silberlanze der ewigen Dämmerung", false},
      {"", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(pruefung::kachel_zeigt(f.gezeigt, name), f.ok) << f.gezeigt;
}

TEST_F(BuildsTexte, SeltenheitUndPakete) {
  EXPECT_EQ(seltenheit_wort(""), "\u2013");
  EXPECT_EQ(seltenheit_wort(" "), "\u2013");
  EXPECT_EQ(seltenheit_wort(" LEGENDARY "), "Legendär");
  // A rarity without a translation is shown as it came, so an unfamiliar value stays visible.
  EXPECT_EQ(seltenheit_wort("mythic"), "mythic");
  const auto mit_paket = [](const char* pack) { return itemliste::aus_json(Json{{"slug", "x"}, {"pack", pack}}); };
  const auto doppel = mit_paket("Frost and Dragon");
  // The packs appear as Drache, Frost although the field names Frost first.
  EXPECT_EQ(paket_anzeige(doppel), "Drache + Frost");
  EXPECT_EQ(paket_namen(doppel), (std::vector<std::string>{"Drache", "Frost"}));
  EXPECT_EQ(paket_anzeige(mit_paket(" ")), "\u2013");
  EXPECT_TRUE(nur_spieldatei(mit_paket("")));
  EXPECT_TRUE(nur_spieldatei(itemliste::aus_json(Json{{"slug", "x"}, {"pack", 5}})));  // a number is no pack
  EXPECT_FALSE(nur_spieldatei(mit_paket("Neutral")));
  EXPECT_EQ(paket_anzeige(mit_paket("Neutral")), "Neutral");
  EXPECT_EQ(paket_anzeige(mit_paket("All")), "Alle Pakete");
  // "All" has words for display but stands for no particular pack, hence the empty list.
  EXPECT_TRUE(paket_namen(mit_paket("All")).empty());
  sprache::sprache_setzen("en");
  EXPECT_EQ(seltenheit_wort("legendary"), "Legendary");
  // The item was parsed while German was set and now gives English names: the translation happens
  // on each call and is not stored in the item.
  EXPECT_EQ(paket_namen(doppel), (std::vector<std::string>{"Dragon", "Frost"}));
  EXPECT_EQ(paket_anzeige(mit_paket("All")), "All packs");
}

TEST_F(BuildsTexte, FaehigkeitUndBeschreibung) {
  const auto item = [](Json felder) {
    felder["slug"] = "x";
    return itemliste::aus_json(felder);
  };
  // An empty or blank ability falls back to the description, of which only the part after the
  // damage sentence counts. Where that sentence is missing, the result is empty and not the whole
  // description.
  EXPECT_EQ(faehigkeitstext(item({{"ability", ""}, {"description", "A bow. It deals ranged damage. On hit: burn."}})),
            "On hit: burn.");
  EXPECT_EQ(faehigkeitstext(item({{"ability", "  "}, {"description", "A bow. It deals ranged damage. On hit: burn."}})),
            "On hit: burn.");
  EXPECT_EQ(faehigkeitstext(item({{"description", "Nothing to see."}})), "");
  EXPECT_EQ(faehigkeitstext(item({{"ability", " Gain 3. "}})), "Gain 3.");
  const std::string fremd = "Not in the table.";
  EXPECT_EQ(beschreibung_text(fremd), fremd);
  // The blanks around the text are ignored when it is looked up, while a description without an
  // entry comes back unchanged.
  EXPECT_EQ(beschreibung_text(" Hammers and maces that grow stronger with every hit. "),
            "Hämmer und Streitkolben, die mit jedem Treffer stärker werden.");
  EXPECT_EQ(andere_sprache(), "EN");
  sprache::sprache_setzen("en");
  EXPECT_EQ(beschreibung_text("Hammers and maces that grow stronger with every hit."),
            "Hammers and maces that grow stronger with every hit.");
  EXPECT_EQ(andere_sprache(), "DE");
}

TEST_F(BuildsTexte, SpieltagSaetze) {
  const bot_builds::SpieltagReferenz leer{.tag = 3, .tuerme = 4, .vollstaendig = 2};
  EXPECT_EQ(bot_beschreibung(leer), sprache::t("bots.beschreibung"));
  EXPECT_TRUE(bot_marken(leer).empty());
  EXPECT_EQ(bot_zweitzeile(leer), "4 Türme \u00B7 2 vollständig");
  // Of the five packs only the first three become marks, here those with 9, 7 and 5; Holy and Dark
  // are left out. The names are translated on the way, Dragon to Drache and Moon to Mond.
  const bot_builds::SpieltagReferenz voll{
      .tag = 5, .bots = {"Ada", "Bo"}, .pakete = {{"Frost", 9}, {"Dragon", 7}, {"Moon", 5}, {"Holy", 3}, {"Dark", 1}}};
  EXPECT_EQ(bot_marken(voll), (std::vector<std::string>{"Frost", "Drache", "Mond"}));
  EXPECT_NE(bot_beschreibung(voll).find("Häufigste Pakete: Frost, Drache, Mond."), std::string::npos);
  EXPECT_NE(bot_beschreibung(voll).find("2 verschiedene Gegner: Ada, Bo."), std::string::npos);
  // A match day's key must be recognisable as such and differ from day to day, while an ordinary
  // build slug must not be taken for one.
  EXPECT_TRUE(ist_bot(bot_schluessel(5)));
  EXPECT_FALSE(ist_bot("silver-moon"));
  EXPECT_NE(bot_schluessel(5), bot_schluessel(6));
}

}  // namespace
}  // namespace qv::view_builds
