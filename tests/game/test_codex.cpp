#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/speicher.hpp"
#include "foundation/textform.hpp"
#include "foundation/textvergleich.hpp"
#include "game/codex.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using codex::Codex;
using codex::Json;

Json eintrag(const std::string& bereich, const std::string& slug, const std::string& name,
             const std::string& name_de = "", Json sprite = nullptr, Json extra = Json::object(),
             Json texte = Json::array(), Json texte_de = Json::array()) {
  return Json{{"slug", slug},   {"bereich", bereich}, {"name", name},         {"name_de", name_de},
              {"sprite", sprite}, {"texte", texte},   {"texte_de", texte_de}, {"extra", extra}};
}

// A small compendium with the cases that make identifiers hard: shared images, the
// two spellings of the damage upgrade, a slug that is another entry's name.
Json kleines_kompendium() {
  Json e = Json::array();
  e.push_back(eintrag("gegenstand", "ice_spear", "Ice Spear", "Eisspeer", "spr_iceSpear", Json::object(),
                      {"Deals 5 frost damage"}, {"Verursacht 5 Frostschaden"}));
  e.push_back(eintrag("gegenstand", "moonstone", "Moonstone", "Mondstein", "spr_moonstone"));
  e.push_back(eintrag("gegenstand", "fire_sword", "Fire-Sword", "Feuerschwert", "spr_fireSword", Json::object(),
                      {"Burns the enemy"}));
  e.push_back(eintrag("wahl", "midas_blessing_2", "Midas Blessing", "Midas-Segen", "spr_midasBlessing2"));
  e.push_back(eintrag("platz", "artillery", "Artillery Slot", "Artillerie-Platz", "spr_perk19",
                      {{"objekt", "obj_slotArtillery"}}));
  e.push_back(eintrag("platz", "damage", "Damage Slot", "Schaden-Platz", nullptr, {{"spiel_schluessel", "dmg"}}));
  e.push_back(eintrag("platz", "multicast", "Multicast Slot", "Mehrfach-Platz", nullptr,
                      {{"objekt", "obj_slotMulticast"}}));
  e.push_back(eintrag("platz", "bleed", "Bleeding Slot", "Blutung-Platz", nullptr, {{"objekt", "obj_slotBleed"}},
                      {"Items here apply bleed"}));
  e.push_back(eintrag("perk", "perk19", "Heavy Guns", "Schwere Geschuetze", "spr_perk19", {{"nummer", 19}}));
  e.push_back(eintrag("perk", "perk3", "Luck", "Glueck", nullptr, {{"sprite_vermutet", "spr_perk3"}}));
  e.push_back(eintrag("effekt", "bleed", "Bleed", "Blutung", nullptr, Json::object(), {"Loses health each turn"},
                      {"Verliert Leben"}));
  e.push_back(eintrag("duos", "visions_1", "Visions", "", nullptr, Json::object(), {"You see things"}));
  // A slug that is, in flat form, another entry's name.
  e.push_back(eintrag("typ", "frost", "Cold", "Kaelte"));
  e.push_back(eintrag("effekt", "chill", "Frost", "Frost"));
  Json bereiche = Json::object();
  for (const auto& x : e) bereiche[x["bereich"].get<std::string>()] = 0;
  return Json{{"erzeugt", "2026-12-01T10:00:00"}, {"bereiche", bereiche}, {"eintraege", e}};
}

fs::path ordner_mit(const Json& doc, const std::string& name = "kompendium") {
  const fs::path ordner = test::neuer_ordner(name);
  test::schreiben(ordner / "codex.json", json_io::text(doc, 1));
  return ordner;
}

TEST(Codex, AufloesenFindetSpielkennungen) {
  const Codex c(ordner_mit(kleines_kompendium()), false);
  ASSERT_TRUE(c.verfuegbar());
  EXPECT_EQ(c.quelle(), "kompendium");
  struct Fall {
    const char* kennung;
    const char* bereich;
    const char* slug;
    const char* ueber;
  };
  const Fall faelle[] = {
      // The artillery page shows the perk's image; the perk it is named after wins.
      {"spr_perk19", "perk", "perk19", "sprite"},
      // Its bare slug too: the perk stands on that key by its slug and by its own image.
      {"perk19", "perk", "perk19", "sprite"},
      {"obj_slotDamage", "platz", "damage", "objekt"},
      {"obj_slotDmg", "platz", "damage", "objekt"},
      {"obj_slotMulticast", "platz", "multicast", "objekt"},
      {"obj_iceSpear", "gegenstand", "ice_spear", "sprite"},
      {"spr_midasBlessing2", "wahl", "midas_blessing_2", "sprite"},
      {"spr_perk3", "perk", "perk3", "sprite_vermutet"},
      // The slug is also its image's snake form: found by the better kind.
      {"  ice_spear ", "gegenstand", "ice_spear", "sprite"},
      {"Eisspeer", "gegenstand", "ice_spear", "name"},
      // A bare word that is one entry's slug and another's name means the named one.
      {"frost", "effekt", "chill", "name"},
      // A slug shared by two areas: the area rank decides.
      {"bleed", "platz", "bleed", "slug"},
      // With a form prefix a name never counts.
      {"obj_slotBleed", "platz", "bleed", "objekt"},
      // Known only to the save decoder's object names.
      {"obj_moonstonePendant", "gegenstand", "moonstone", "savefile.item_slug"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.kennung);
    const auto r = c.aufloesen(f.kennung);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->eintrag->bereich, f.bereich);
    EXPECT_EQ(r->eintrag->slug, f.slug);
    EXPECT_EQ(r->treffer_ueber, f.ueber);
    EXPECT_EQ(r->kennung, textvergleich::getrimmt(f.kennung));
  }
  for (const char* nichts : {"none", "NONE", "None", "-", "0", "null", "", "   ", "obj_gibtsNicht"})
    EXPECT_EQ(c.aufloesen(nichts), std::nullopt) << nichts;
}


TEST(Codex, MehrdeutigeKennungNenntDieAnderen) {
  const Codex c(ordner_mit(kleines_kompendium()), false);
  const auto r = c.aufloesen("spr_perk19");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->mehrdeutig, (std::vector<std::string>{"platz/artillery"}));
  // An entry on the key by two kinds is one candidate, never its own alternative.
  EXPECT_EQ(c.aufloesen("perk19")->mehrdeutig, (std::vector<std::string>{"platz/artillery"}));
  // A form identifier reaches the slug even where the bare word would mean a name.
  EXPECT_EQ(c.aufloesen("spr_frost")->eintrag->slug, "frost");
}

// The shipped compendium: every choice and perk by its slug, and every slot upgrade by
// its object name, resolves into its own area, as a run archive names them (a perk
// whose image a slot upgrade shows among them).
TEST(Codex, GelieferteKennungenImEigenenBereich) {
  const Codex c(test::quellbaum() / "data", false);
  ASSERT_TRUE(c.verfuegbar());
  std::size_t geprueft = 0;
  for (const auto& e : c.db()["eintraege"]) {
    const std::string bereich = e.value("bereich", "");
    std::string kennung = bereich == "wahl" || bereich == "perk" ? e.value("slug", "") : "";
    if (bereich == "platz" && e.contains("extra") && e["extra"].is_object()) kennung = e["extra"].value("objekt", "");
    if (kennung.empty()) continue;
    ++geprueft;
    const auto r = c.aufloesen(kennung);
    ASSERT_TRUE(r.has_value()) << kennung;
    EXPECT_EQ(r->eintrag->bereich, bereich) << kennung << " -> " << r->eintrag->bereich << "/" << r->eintrag->slug;
  }
  EXPECT_GT(geprueft, 20u);
}

TEST(Codex, AufgeloestFaelltAufDieAndereSpracheZurueck) {
  const Codex c(ordner_mit(kleines_kompendium()), false);
  const auto visions = *c.aufloesen("visions_1", "de");
  EXPECT_EQ(visions.anzeige_name, "Visions");
  EXPECT_EQ(visions.sprache_name, "en");
  EXPECT_EQ(std::vector<std::string>(visions.anzeige_texte.begin(), visions.anzeige_texte.end()),
            (std::vector<std::string>{"You see things"}));
  EXPECT_EQ(visions.sprache_texte, "en");
  EXPECT_TRUE(visions.rueckfall);
  EXPECT_EQ(visions.titel, "Duos (nur Englisch)");

  // German name, English texts only: the name is German, the fall-back stays marked.
  const codex::Eintrag& schwert = *c.finde("fire_sword", "gegenstand");
  const auto de = Codex::aufgeloest(schwert, "de");
  EXPECT_EQ(de.anzeige_name, "Feuerschwert");
  EXPECT_EQ(de.sprache_name, "de");
  EXPECT_EQ(de.sprache_texte, "en");
  EXPECT_TRUE(de.rueckfall);
  const auto en = Codex::aufgeloest(schwert, "en");
  EXPECT_EQ(en.anzeige_name, "Fire-Sword");
  EXPECT_FALSE(en.rueckfall);

  // Neither language has anything: the slug, no language, no fall-back.
  codex::Eintrag nackt;
  nackt.slug = "nackt";
  nackt.bereich = "typ";
  const auto leer = Codex::aufgeloest(nackt, "en");
  EXPECT_EQ(leer.anzeige_name, "nackt");
  EXPECT_EQ(leer.sprache_name, "");
  EXPECT_EQ(leer.sprache_texte, "");
  EXPECT_FALSE(leer.rueckfall);

  // An unknown language code reads German.
  for (const auto& e : c.alle("gegenstand", "fr")) EXPECT_EQ(e.sprache_name, "de");
  EXPECT_EQ(c.alle().size(), kleines_kompendium()["eintraege"].size());
}

TEST(Codex, FindeMitUndOhneBereich) {
  const Codex c(ordner_mit(kleines_kompendium()), false);
  ASSERT_NE(c.finde("bleed", "effekt"), nullptr);
  EXPECT_EQ(c.finde("bleed", "effekt")->bereich, "effekt");
  // Without an area the best candidate: the slot upgrade ranks before the status effect.
  EXPECT_EQ(c.finde(" Bleed ")->bereich, "platz");
  EXPECT_EQ(c.finde("bleed", "perk"), nullptr);
  EXPECT_EQ(c.finde(""), nullptr);
  // The stored record beside the entry is the file's, without resolved keys.
  EXPECT_EQ(*c.finde("bleed")->roh, kleines_kompendium()["eintraege"][7]);
}

// The marks as the views read them: a count stays the file's when an element has another
// type, a shown mark keeps a number in Python's form, and a mark of the wrong type reads as
// missing instead of as a made-up value.
TEST(Codex, MarkenGetypt) {
  Json doc = kleines_kompendium();
  doc["eintraege"].push_back(eintrag("verbrauch", "trank", "Potion", "Trank", nullptr,
                                     {{"typ", "Heilung"}, {"kosten_gold", 12}, {"bonus", 2.5}, {"paket", 3},
                                      {"sternstufen", {1, "zwei", 3}}, {"optionen", {"a", 5}},
                                      {"in_items_json", "false"}, {"platzhalter", {"{stat}"}},
                                      {"erster_tag", "4"}, {"begegnung", 7}, {"tipp_de", "Tipp"}}));
  const Codex c(ordner_mit(doc, "marken"), false);
  const codex::Eintrag* e = c.finde("trank", "verbrauch");
  ASSERT_NE(e, nullptr);
  const codex::Marken& m = e->extra;
  EXPECT_EQ(m.typ, "Heilung");
  EXPECT_EQ(m.kosten_gold, 12.0);
  EXPECT_EQ(m.bonus, "2.5");
  EXPECT_EQ(m.paket, "3");
  EXPECT_EQ(m.sternstufen, (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(m.optionen, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(m.in_items_json, std::nullopt);
  EXPECT_TRUE(m.platzhalter);
  EXPECT_EQ(m.erster_tag, std::nullopt);
  EXPECT_EQ(m.begegnung, "");
  EXPECT_EQ(m.tipp_de, "Tipp");
  EXPECT_EQ(m.tipp_en, "");
  EXPECT_EQ(e->sprite, "");
  EXPECT_EQ(e->url, std::nullopt);
}

TEST(Codex, SucheRangfolge) {
  const Codex c(ordner_mit(kleines_kompendium()), false);
  auto slugs = [&](std::string_view text, std::optional<std::string_view> bereich = std::nullopt) {
    std::vector<std::string> aus;
    for (const auto& e : c.suche(text, bereich)) aus.push_back(e.eintrag->bereich + "/" + e.eintrag->slug);
    return aus;
  };
  struct Fall {
    const char* nadel;
    std::vector<std::string> erwartet;
  };
  const Fall faelle[] = {
      // Exact slugs first (by area rank), then names holding the word, then texts.
      {"bleed", {"platz/bleed", "effekt/bleed"}},
      {"blutung", {"platz/bleed", "effekt/bleed"}},
      // An English word finds the entry also when searching in German mode.
      {"frost", {"typ/frost", "effekt/chill", "gegenstand/ice_spear"}},
      // A blank where the name has a hyphen: found through the flat forms.
      {"fire sword", {"gegenstand/fire_sword"}},
      {"  ", {}},
      {"gibtsnicht", {}},
  };
  for (const auto& f : faelle) EXPECT_EQ(slugs(f.nadel), f.erwartet) << f.nadel;
  EXPECT_EQ(slugs("bleed", "platz"), (std::vector<std::string>{"platz/bleed"}));
  EXPECT_EQ(c.suche("Eisspeer", std::nullopt, "en").at(0).anzeige_name, "Ice Spear");
}

TEST(Codex, BereicheInFesterReihenfolge) {
  const Codex c(ordner_mit(kleines_kompendium()), false);
  std::vector<std::string> reihe;
  for (const auto& b : c.bereiche()) reihe.push_back(b.bereich);
  EXPECT_EQ(reihe, (std::vector<std::string>{"gegenstand", "perk", "wahl", "platz", "effekt", "typ", "duos"}));
  const auto b = c.bereiche();
  EXPECT_TRUE(b[0].inhalt);
  EXPECT_EQ(b[0].anzahl, 3u);
  EXPECT_EQ(b[0].titel, "Gegenstaende");
  EXPECT_FALSE(b[5].inhalt);
  EXPECT_EQ(codex::titel("neu"), "neu");
  EXPECT_EQ(codex::slug_rang("neu"), 99);
}

TEST(Codex, FormenDerKennungen) {
  EXPECT_EQ(codex::schlangenform("iceSpear"), "ice_spear");
  EXPECT_EQ(codex::schlangenform("slot2Damage"), "slot2_damage");
  EXPECT_EQ(codex::kamelform("ice_spear"), "iceSpear");
  EXPECT_EQ(codex::kamelform("midas--blessing 2"), "midasBlessing2");
  EXPECT_EQ(textform::flach("Listen, Kid.."), "listenkid");
  EXPECT_EQ(textform::flach("Éclair Müde"), "eclairmude");
  EXPECT_EQ(textform::flach("ﬁre"), "fire");  // the ligature decomposes
  EXPECT_EQ(textform::gefaltet("Straße"), "strasse");
}

// Broken files make the compendium unavailable with a reason; they never throw.
TEST(Codex, KaputteDateiMachtNichtVerfuegbar) {
  const std::string tief = std::string(5000, '[') + std::string(5000, ']');
  struct Fall {
    const char* name;
    std::string inhalt;
    bool mit_grund;
  };
  const Fall faelle[] = {
      {"abgeschnitten", json_io::text(kleines_kompendium(), 1).substr(0, 300), true},
      {"verschachtelt", "{\"eintraege\": " + tief + "}", true},
      {"liste", "[1, 2, 3]", true},
      {"kein_utf8", "{\"eintraege\": [{\"slug\": \"\xff\", \"bereich\": \"typ\"}]}", true},
      {"leer", "{\"eintraege\": []}", false},
      {"falsche_typen", "{\"eintraege\": \"x\"}", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path ordner = test::neuer_ordner(f.name);
    test::schreiben(ordner / "codex.json", f.inhalt);
    const Codex c(ordner, false);
    EXPECT_FALSE(c.verfuegbar());
    EXPECT_EQ(c.quelle().starts_with("nicht verfuegbar ("), f.mit_grund) << c.quelle();
    EXPECT_EQ(c.aufloesen("spr_perk19"), std::nullopt);
    EXPECT_TRUE(c.suche("bleed").empty());
    EXPECT_TRUE(c.db()["eintraege"].is_array());
  }
  // Entries of the wrong type are left out; the others still resolve.
  Json doc = kleines_kompendium();
  doc["eintraege"].push_back(42);
  doc["eintraege"].push_back(Json{{"slug", 7}, {"bereich", Json::array()}, {"texte", "kein Text"}});
  const Codex c(ordner_mit(doc, "gemischt"), false);
  EXPECT_TRUE(c.verfuegbar());
  EXPECT_EQ(c.aufloesen("obj_slotDmg")->eintrag->slug, "damage");
  EXPECT_EQ(Codex(test::neuer_ordner("ohne"), false).quelle(), "nicht verfuegbar");
  // A byte-order mark in front is no damage.
  const fs::path mit_bom = test::neuer_ordner("bom");
  test::schreiben(mit_bom / "codex.json", "\xEF\xBB\xBF" + json_io::text(kleines_kompendium(), 1));
  EXPECT_TRUE(Codex(mit_bom, false).verfuegbar());
}

TEST(Codex, BauenWennFehltNutztDenBauer) {
  const fs::path ordner = test::neuer_ordner("zu_bauen");
  EXPECT_EQ(Codex(ordner, true).quelle(), "nicht verfuegbar (kein Kompendium-Bauer vorhanden)");
  codex::bauer_setzen([](const fs::path&) -> std::expected<Json, std::string> { return kleines_kompendium(); });
  const Codex gebaut(ordner, true);
  EXPECT_EQ(gebaut.quelle(), "frisch gebaut");
  EXPECT_TRUE(gebaut.verfuegbar());
  EXPECT_FALSE(fs::exists(ordner / "codex.json"));
  // The shared instance never builds by default.
  EXPECT_FALSE(codex::gemeinsam(ordner)->verfuegbar());
  codex::bauer_setzen([](const fs::path&) -> std::expected<Json, std::string> {
    return std::unexpected(std::string("items.json fehlt"));
  });
  EXPECT_EQ(Codex(ordner, true).quelle(), "nicht verfuegbar (items.json fehlt)");
  codex::bauer_setzen(nullptr);
}

void zeit_setzen(const fs::path& datei, int sekunden) {
  fs::last_write_time(datei, fs::file_time_type(std::chrono::seconds(sekunden)));
}

TEST(Codex, GemeinsamJeOrdnerUndAenderungszeit) {
  const fs::path ordner = ordner_mit(kleines_kompendium());
  zeit_setzen(ordner / "codex.json", 1'700'000'000);
  const auto a = codex::gemeinsam(ordner);
  EXPECT_EQ(codex::gemeinsam(ordner / "." ), a);
  EXPECT_TRUE(a->verfuegbar());
  zeit_setzen(ordner / "codex.json", 1'700'000'100);
  const auto b = codex::gemeinsam(ordner);
  EXPECT_NE(b, a);
  // Set back to the old time: yet another instance, not the old one.
  zeit_setzen(ordner / "codex.json", 1'700'000'000);
  const auto c = codex::gemeinsam(ordner);
  EXPECT_NE(c, b);
  EXPECT_NE(c, a);
  EXPECT_EQ(codex::gemeinsam(ordner), c);
  // A damaged new file keeps the working instance and says why.
  test::schreiben(ordner / "codex.json", "{\"eintraege\": [");
  zeit_setzen(ordner / "codex.json", 1'700'000'200);
  testing::internal::CaptureStdout();
  EXPECT_EQ(codex::gemeinsam(ordner), c);
  EXPECT_EQ(codex::gemeinsam(ordner), c);
  const std::string meldung = testing::internal::GetCapturedStdout();
  // It names the file with its folder, so the user finds the one to mend.
  EXPECT_NE(meldung.find("codex: " + (ordner / "codex.json").string() + " nicht lesbar: "), std::string::npos) << meldung;
  EXPECT_EQ(meldung.find("bleibt in Gebrauch", meldung.find("bleibt in Gebrauch") + 1), std::string::npos);
  test::schreiben(ordner / "codex.json", json_io::text(kleines_kompendium(), 1));
  zeit_setzen(ordner / "codex.json", 1'700'000'300);
  EXPECT_NE(codex::gemeinsam(ordner), c);
  // Removing the file gives an unavailable instance.
  fs::remove(ordner / "codex.json");
  EXPECT_FALSE(codex::gemeinsam(ordner)->verfuegbar());
}

// An instance built in memory because the file was damaged is no compendium that
// worked: a new time of the same damaged file gives a new instance, and nothing says
// that an earlier compendium stays in use.
TEST(Codex, GemeinsamBehaeltKeinenBauAusKaputterDatei) {
  const fs::path ordner = test::neuer_ordner("kaputt");
  test::schreiben(ordner / "codex.json", "{\"eintraege\": [");
  zeit_setzen(ordner / "codex.json", 1'700'000'000);
  codex::bauer_setzen([](const fs::path&) -> std::expected<Json, std::string> { return kleines_kompendium(); });
  testing::internal::CaptureStdout();
  const auto a = codex::gemeinsam(ordner, true);
  zeit_setzen(ordner / "codex.json", 1'700'000'005);
  const auto b = codex::gemeinsam(ordner, true);
  const std::string meldung = testing::internal::GetCapturedStdout();
  codex::bauer_setzen(nullptr);
  EXPECT_EQ(a->quelle(), "frisch gebaut");
  EXPECT_NE(b, a);
  EXPECT_EQ(meldung.find("bleibt in Gebrauch"), std::string::npos) << meldung;
}

TEST(Codex, GemeinsamAusVielenFaeden) {
  const fs::path ordner = ordner_mit(kleines_kompendium());
  const fs::path anderer = ordner_mit(kleines_kompendium(), "zweiter");
  std::atomic<int> fehler{0};
  std::atomic<bool> los{false};
  std::vector<std::thread> faeden;
  for (int t = 0; t < 8; ++t)
    faeden.emplace_back([&, t] {
      while (!los) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) {
        // One thread keeps giving the file new times, the others read meanwhile.
        if (t == 0 && i % 20 == 0) zeit_setzen(ordner / "codex.json", 1'700'000'000 + i);
        const auto c = codex::gemeinsam(t % 2 ? ordner : anderer);
        const auto r = c->aufloesen("obj_slotDamage", t % 3 ? "de" : "en");
        if (!c->verfuegbar() || !r || r->eintrag->slug != "damage") ++fehler;
      }
    });
  los = true;
  for (auto& f : faeden) f.join();
  EXPECT_EQ(fehler, 0);
  EXPECT_EQ(codex::gemeinsam(ordner), codex::gemeinsam(ordner));
}

}  // namespace
}  // namespace qv
