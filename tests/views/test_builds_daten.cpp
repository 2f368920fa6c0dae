// The builds view's data: item rows, the compendium rows over the shipped
// codex.json, usage counts from runs, the whole read with its failures, and the
// coverage threshold of a played meta build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "evaluation/bot_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "game/codex.hpp"
#include "support/archivstand.hpp"
#include "support/testumgebung.hpp"
#include "views/builds/daten.hpp"

namespace qv::view_builds {
namespace {

namespace fs = std::filesystem;

Json lesen(const fs::path& p) {
  std::ifstream ein(p);
  return Json::parse(ein);
}

// An item list as the program reads it.
itemliste::Itemliste liste(const Json& eintraege) { return *itemliste::aus_json_liste(eintraege, true); }
itemliste::Itemliste liste(const fs::path& datei) { return *itemliste::laden(datei); }

void schreiben(const fs::path& p, const Json& j) { ASSERT_TRUE(speicher::json_schreiben(p, j, 1)); }

const Zeile* finde(const Zeilen& zeilen, std::string_view slug) {
  for (const auto& z : zeilen)
    if (z->slug == slug) return &z;
  return nullptr;
}

class BuildsDaten : public ::testing::Test {
 protected:
  void SetUp() override { sprache::sprache_setzen("de"); }
  void TearDown() override { sprache::sprache_setzen("de"); }
  const fs::path daten = pfade::daten_dir();
};

TEST_F(BuildsDaten, ItemzeilenSprachmarkeSortierungUndSpieldatei) {
  const Json items = Json::array({
      {{"slug", "zebra"}, {"name", "Zebra"}, {"name_de", "Zebra"}, {"pack", "Frost"}, {"rarity", "legendary"},
       {"texte_de", Json::array()}, {"texte_en", {"Hit hard."}}},
      {{"slug", "aepfel"}, {"name", "Apples"}, {"name_de", "Äpfel"}, {"pack", ""}, {"rarity", ""}},
      {{"slug", "stufe3"}, {"name", "Late"}, {"name_de", "Spät"}, {"pack", "All"}, {"rarity", "rare"},
       {"texte_de", {"", "", "Drei {stat}", "Vier"}}},
  });
  const auto zeilen = itemzeilen_lesen(liste(items), {{"zebra", 2}}, 5);
  ASSERT_EQ(zeilen.size(), 3u);
  // Code point order: names beginning with an umlaut come after z.
  EXPECT_EQ(zeilen[0]->slug, "stufe3");
  EXPECT_EQ(zeilen[1]->slug, "zebra");
  EXPECT_EQ(zeilen[2]->slug, "aepfel");
  const auto& zebra = *zeilen[1];
  EXPECT_EQ(zebra.fremdsprache, "en");
  EXPECT_EQ(zebra.text_kurz, "Hit hard.");
  EXPECT_EQ(zebra.meine_text, "2 von 5");
  EXPECT_TRUE(zebra.spalte3_betont && zebra.spalte4_betont);
  const auto& spaet = *zeilen[0];
  EXPECT_EQ(spaet.faehigkeit, "ab 3\u2605  Drei {stat}");
  EXPECT_TRUE(spaet.platzhalter);
  EXPECT_EQ(spaet.paket, "Alle Pakete");
  EXPECT_TRUE(spaet.pakete.empty());
  const auto& aepfel = *zeilen[2];
  EXPECT_TRUE(aepfel.nur_spieldatei);
  EXPECT_EQ(aepfel.spalte2, "\u2013");
  EXPECT_EQ(aepfel.quellmarke, "Spieldatei");
  EXPECT_EQ(aepfel.text_leer, "kein Text in den Spieldateien");
  // English mode marks nothing where English texts exist.
  sprache::sprache_setzen("en");
  const auto en = itemzeilen_lesen(liste(items), {}, 0);
  EXPECT_EQ((*finde(en, "zebra"))->fremdsprache, "");
  EXPECT_EQ((*finde(en, "zebra"))->meine_text, "\u2013");
}

// The item rows read every field by the item list's one rule: the rarity trimmed and
// lowered as the rating compares it, the ability after the data sheet's introduction,
// the name in the other language before the slug.
TEST_F(BuildsDaten, ItemzeilenLesenJedesFeldNachDerEinenRegel) {
  const Json items = Json::array({
      {{"slug", "glanz"}, {"name", "Shine"}, {"name_de", ""}, {"pack", "Holy"}, {"rarity", " Legendary "},
       {"ability", "  "}, {"description", "A holy item in Quarn Zezez. It deals melee damage. Heal 5."}},
      {{"slug", "nur_slug"}, {"name", ""}, {"name_de", ""}, {"pack", "Holy"}, {"rarity", "EPIC"},
       {"description", "Nothing else. It deals ranged damage.  "}},
  });
  const auto zeilen = itemzeilen_lesen(liste(items), {}, 0);
  const auto& glanz = **finde(zeilen, "glanz");
  EXPECT_EQ(glanz.seltenheit_key, "legendary");
  EXPECT_EQ(glanz.seltenheit, "Legendär");
  EXPECT_TRUE(glanz.hervorgehoben);
  EXPECT_EQ(glanz.faehigkeit, "Heal 5.");
  EXPECT_EQ(glanz.name, "Shine");  // no German name: the English one
  const auto& nur = **finde(zeilen, "nur_slug");
  EXPECT_EQ(nur.seltenheit_key, "epic");
  EXPECT_EQ(nur.faehigkeit, "");
  EXPECT_EQ(nur.name, "nur_slug");
}

TEST_F(BuildsDaten, OhneCodexNurDieGegenstaende) {
  const fs::path leer = test::neuer_ordner("ohne-codex");
  const Zeilen items = itemzeilen_lesen(liste(daten / "items.json"), {}, 0);
  const auto werk = kompendium_lesen(leer, {}, items);
  ASSERT_TRUE(werk.fehler);
  EXPECT_EQ(*werk.fehler, sprache::t("builds.codex_fehlt"));
  ASSERT_EQ(werk.bereiche.size(), 1u);
  EXPECT_EQ(werk.bereiche[0].bereich, "gegenstand");
  EXPECT_EQ(werk.eintraege.size(), 1u);
  EXPECT_EQ(werk.eintraege.at("gegenstand").size(), items.size());
}

TEST_F(BuildsDaten, KompendiumSucheNutzungUndUnveraenderterCodex) {
  const auto codex = codex::gemeinsam(daten);
  const std::string vorher = codex->db().dump();
  // An option chosen in three of ten runs; its encounter counts the same runs.
  Json runs = Json::array();
  for (int i = 0; i < 10; ++i)
    runs.push_back({{"begegnungen", i < 3 ? Json{"alchemist1", "none"} : Json{"none"}},
                    {"platz_verbesserungen", {{"slot1", i == 0 ? "obj_slotBleed" : "none"}}}});
  const Zeilen items = itemzeilen_lesen(liste(daten / "items.json"), {}, 10);
  const auto stand = test::archivstand(runs);
  const auto werk = kompendium_lesen(daten, neueste_zuerst(*stand), items);
  ASSERT_FALSE(werk.fehler);
  EXPECT_EQ(werk.bereiche.front().bereich, ALLE_BEREICHE);
  EXPECT_EQ(werk.bereiche.size(), 11u);

  const auto& plaetze = werk.eintraege.at("platz");
  const auto gift = std::find_if(plaetze.begin(), plaetze.end(), [](const Zeile& z) {
    return z->suchtext.find("poison") != std::string::npos && z->name == "Gift-Platz";
  });
  EXPECT_NE(gift, plaetze.end());

  const auto& wahl = werk.eintraege.at("wahl");
  const auto option = std::find_if(wahl.begin(), wahl.end(), [](const Zeile& z) { return z->slug == "alchemist1"; });
  ASSERT_NE(option, wahl.end());
  EXPECT_EQ((*option)->spalte4, "3 von 10");
  EXPECT_TRUE((*option)->spalte4_betont);
  EXPECT_FALSE((*option)->spalte2.empty());
  const auto& begegnung = werk.eintraege.at("begegnung");
  const auto treffen = std::find_if(begegnung.begin(), begegnung.end(), [](const Zeile& z) { return z->slug == "alchemist"; });
  ASSERT_NE(treffen, begegnung.end());
  EXPECT_EQ((*treffen)->spalte4, "3 von 10");

  // Every row of the other areas once, ordered by name and then by area key.
  const auto& alle = werk.eintraege.at(std::string(ALLE_BEREICHE));
  std::size_t summe = 0;
  for (const auto& b : werk.bereiche)
    if (b.bereich != ALLE_BEREICHE) summe += b.anzahl;
  EXPECT_EQ(alle.size(), summe);
  // The shared compendium is read, never changed.
  EXPECT_EQ(codex::gemeinsam(daten)->db().dump(), vorher);
}

// A data folder of its own with the shipped items and a builds.json of the test's making.
class BuildsLesen : public BuildsDaten {
 protected:
  fs::path ordner = test::neuer_ordner("builds-lesen");
  void SetUp() override {
    BuildsDaten::SetUp();
    fs::copy_file(daten / "items.json", ordner / "items.json");
  }
  void archiv(const Json& runs) { schreiben(daten / "verlauf.json", {{"version", 1}, {"durchgaenge", runs}}); }
  void TearDown() override {
    std::error_code ec;
    fs::remove(daten / "verlauf.json", ec);
    BuildsDaten::TearDown();
  }
};

TEST_F(BuildsLesen, FehlendeUndBeschaedigteDateienWerdenBenannt) {
  fs::remove(ordner / "items.json");
  try {
    daten_lesen(ordner);
    FAIL() << "kein Fehler";
  } catch (...) {
    EXPECT_EQ(fehlertext(std::current_exception()), "Die Datei items.json fehlt im Ordner data.");
  }
  fs::copy_file(daten / "items.json", ordner / "items.json");
  std::ofstream(ordner / "builds.json") << "[{\"slug\": ";
  try {
    daten_lesen(ordner);
    FAIL() << "kein Fehler";
  } catch (...) {
    EXPECT_TRUE(fehlertext(std::current_exception()).starts_with("Eine Datendatei ist beschädigt: "));
  }
}

TEST_F(BuildsLesen, AbdeckungAbGenau034ZaehltAlsGespielt) {
  const Json items = lesen(ordner / "items.json");
  std::vector<std::string> slugs;
  for (const auto& i : items)
    if (slugs.size() < 59) slugs.push_back(i["slug"]);
  const std::vector<std::string> fuenfzig(slugs.begin(), slugs.begin() + 50);
  schreiben(ordner / "builds.json",
            Json::array({{{"slug", "fuenfzig"}, {"name", "Fuenfzig"}, {"items", fuenfzig}, {"core", Json::array()},
                          {"flex", fuenfzig}},
                         {{"slug", "neunundfuenfzig"}, {"name", "Neunundfuenfzig"}, {"items", slugs}, {"core", Json::array()},
                          {"flex", slugs}}}));
  auto turm = [&](std::size_t von, std::size_t n) {
    Json t = Json::array();
    for (std::size_t i = von; i < von + n; ++i) t.push_back({{"platz", 1}, {"slug", slugs[i]}});
    return t;
  };
  // 17 of 50 is exactly 0.34; 20 of 59 rounds to 0.339. Each tower holds only items
  // of one build's own part so that the other build covers less.
  archiv(Json::array({{{"datum", "2026-07-02"}, {"ergebnis", "sieg"}, {"turm", turm(0, 17)}},
                      {{"datum", "2026-07-01"}, {"ergebnis", "niederlage"}, {"turm", turm(0, 3)}}}));
  const auto d = daten_lesen(ordner);
  ASSERT_EQ(d.builds.size(), 2u);
  const MetaBilanz& fuenfzig_b = (d.builds[0].slug == "fuenfzig" ? d.builds[0] : d.builds[1]).bilanz;
  EXPECT_EQ(fuenfzig_b.anzahl, 1);
  EXPECT_EQ(fuenfzig_b.siege, 1);
  ASSERT_TRUE(fuenfzig_b.naechste);
  EXPECT_EQ(fuenfzig_b.naechste->treffer, 17);

  schreiben(ordner / "builds.json",
            Json::array({{{"slug", "neunundfuenfzig"}, {"name", "Neunundfuenfzig"}, {"items", slugs},
                          {"core", Json::array()}, {"flex", slugs}}}));
  archiv(Json::array({{{"datum", "2026-07-02"}, {"ergebnis", "sieg"}, {"turm", turm(0, 20)}},
                      {{"datum", "2026-07-03"}, {"ergebnis", "sieg"}, {"turm", turm(30, 20)}}}));
  const auto d2 = daten_lesen(ordner);
  ASSERT_EQ(d2.builds.size(), 1u);
  const MetaBilanz& bilanz = d2.builds[0].bilanz;
  EXPECT_EQ(bilanz.anzahl, 0);
  // Two runs with the same highest overlap: the newer one is the closest.
  ASSERT_TRUE(bilanz.naechste && bilanz.naechste->datum);
  EXPECT_EQ(bilanz.naechste->datum->tag, 3);
  EXPECT_EQ(d2.durchgaenge, 2);
}

TEST_F(BuildsLesen, LeeresArchivUndFilterwerte) {
  fs::copy_file(daten / "builds.json", ordner / "builds.json");
  const auto d = daten_lesen(ordner);
  EXPECT_EQ(d.builds.size(), 7u);
  for (const auto& b : d.builds) {
    EXPECT_EQ(b.bilanz.anzahl, 0);
    EXPECT_EQ(b.bilanz.durchgaenge_gesamt, 0);
    EXPECT_FALSE(b.bilanz.naechste);
  }
  EXPECT_TRUE(std::is_sorted(d.pakete.begin(), d.pakete.end()));
  EXPECT_EQ(d.seltenheiten.front(), "common");
  EXPECT_FALSE(d.eigene_datei_da);
  EXPECT_EQ(d.sprache, "de");
}

// Re-reading the own builds gives new data with an engine of its own: the data on
// screen, and any read still going on it, keep their builds and their engine's.
TEST_F(BuildsLesen, NachlesenDerEigenenLaesstDenAltenStandWieErWar) {
  fs::copy_file(daten / "builds.json", ordner / "builds.json");
  const Json items = lesen(ordner / "items.json");
  const auto eigene = [&](int n) {
    Json builds = Json::array();
    for (int i = 0; i < n; ++i)
      builds.push_back({{"slug", "eigen-" + std::to_string(i)}, {"name", "Eigen " + std::to_string(i)},
                        {"items", {items[i]["slug"]}}, {"core", {items[i]["slug"]}}});
    schreiben(ordner / "eigene_builds.json", {{"version", 1}, {"builds", builds}});
  };
  eigene(1);
  const auto alt = daten_lesen(ordner);
  ASSERT_EQ(alt.eigene.size(), 1u);
  eigene(2);
  const auto neu = eigene_nachlesen(alt, ordner);
  EXPECT_EQ(neu.eigene.size(), 2u);
  EXPECT_EQ(neu.berater->eigene()->size(), 2u);
  EXPECT_EQ(neu.berater->build_slug_for("Eigen 1"), "eigen-1");
  EXPECT_EQ(neu.berater->builds(), alt.berater->builds());
  EXPECT_EQ(neu.items, alt.items);
  EXPECT_EQ(alt.eigene.size(), 1u);
  EXPECT_EQ(alt.berater->eigene()->size(), 1u);
  EXPECT_FALSE(alt.berater->build_slug_for("Eigen 1"));
}

// Two readers may both store the bot towers; the file is never torn and no temporary file stays.
TEST_F(BuildsDaten, UeberlappendeSchreiberDerBotTuerme) {
  const Json daten_{{"ok", true}, {"tage", {{"1", Json::array({"AAAA"})}}}};
  auto schreiber = [&] {
    for (int i = 0; i < 25; ++i) bot_builds::speichern(daten_);
  };
  std::thread a(schreiber), b(schreiber);
  a.join();
  b.join();
  EXPECT_EQ(lesen(bot_builds::ziel()), daten_);
  for (const auto& e : fs::directory_iterator(bot_builds::ziel().parent_path()))
    EXPECT_FALSE(speicher::ist_temporaer(e.path().filename().string(), bot_builds::DATEINAME)) << e.path();
}

}  // namespace
}  // namespace qv::view_builds
