/*
 * Pins how run records are read, written, derived and grouped. The plain tests feed small JSON
 * literals through j() to the schema functions and compare values, exact output text or
 * exceptions. The record from archivsatz() serves twice: it is turned into a run directly, and the
 * Spiegel fixture writes it to disk twice over as the archive that rs::laden reads. The fixture
 * tests then replace, damage or remove files beside that archive to fix which file wins. The last
 * test starts a separate program and checks its exit code and printed error count.
 */
#include <gtest/gtest.h>

#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "foundation/textvergleich.hpp"
#include "game/run_schema.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace rs = run_schema;
using rs::Json;

Json j(const char* text) { return Json::parse(text); }

TEST(RunSchema, NachsichtigeLeser) {
  struct Fall {
    const char* wert;
    // An empty optional means the reader must give no value. Text is trimmed and parsed like a
    // number, so " 12.9 " reads as 12.9, while "nan" is refused and "inf" is let through.
    std::optional<double> zahl;
    // Whole numbers are cut toward zero (-2.5 gives -2). Values outside the 64-bit range give
    // nothing: 1e300 and infinity are numbers but no integers. The last row needs a direct integer
    // path, because 9223372036854775807 as a double rounds up to 2^63, one past the largest int64.
    std::optional<std::int64_t> ganz;
  } faelle[] = {
      {R"(12.9)", 12.9, 12},       {R"(" 12.9 ")", 12.9, 12}, {R"(-2.5)", -2.5, -2},  {R"("abc")", {}, {}},
      {R"([1])", {}, {}},          {R"(null)", {}, {}},       {R"("")", {}, {}},      {R"("nan")", {}, {}},
      {R"("+5")", 5.0, 5},         {R"("1e300")", 1e300, {}}, {R"("inf")", INFINITY, {}},
      {R"(9223372036854775807)", 9223372036854775807.0, 9223372036854775807LL},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.wert);
    EXPECT_EQ(rs::als_zahl(j(f.wert)), f.zahl);
    EXPECT_EQ(rs::als_ganzzahl(j(f.wert)), f.ganz);
  }
  EXPECT_EQ(rs::als_ergebnis(j(R"("  Sieg ")")), rs::Ergebnis::SIEG);
  // "win" is unknown to this reader although migriere turns the same word into SIEG; the older
  // vocabulary belongs to the migration step alone.
  for (const char* w : {R"("win")", R"("")", "3", "null"}) EXPECT_EQ(rs::als_ergebnis(j(w)), rs::Ergebnis::UNBEKANNT) << w;
}

// An archived run's result as the report reads it: the record's stored word by the run
// model's reader, not the statistics' wider reading of true, 1 or "victory".
TEST(RunSchema, ErgebnisDesArchivsatzes) {
  const std::pair<const char*, rs::Ergebnis> faelle[] = {
      {R"({"ergebnis": " Sieg "})", rs::Ergebnis::SIEG},
      {R"({"ergebnis": "NIEDERLAGE"})", rs::Ergebnis::NIEDERLAGE},
      {R"({"ergebnis": "abgebrochen"})", rs::Ergebnis::ABGEBROCHEN},
      {R"({"ergebnis": "victory"})", rs::Ergebnis::UNBEKANNT},
      {R"({"ergebnis": true})", rs::Ergebnis::UNBEKANNT},
      {R"({"ergebnis": 1})", rs::Ergebnis::UNBEKANNT},
      {R"({"ergebnis": ""})", rs::Ergebnis::UNBEKANNT},
      {R"({})", rs::Ergebnis::UNBEKANNT},
  };
  for (const auto& [satz, erwartet] : faelle) {
    EXPECT_EQ(rs::durchgang_aus_verlauf(j(satz)).ergebnis, erwartet) << satz;
    // The same record must read alike on its own and inside a list. at(0) throws if the list form
    // drops a record, so even {} has to yield a run.
    EXPECT_EQ(rs::protokoll_aus_verlauf(Json::array({j(satz)})).durchgaenge.at(0).ergebnis, erwartet) << satz;
  }
}

TEST(RunSchema, DurchgangLiestLeereFelderAlsUnbekannt) {
  // Of the four damage entries two survive: a bare string becomes an entry with just a slug, an
  // object with a slug is taken as it is, and the object without a slug and the number 7 are
  // dropped. "12.9x" is rejected as a whole instead of being read up to the x.
  const auto d = rs::Durchgang::from_dict(j(R"({"run_id": "y", "schaden_gesamt": null, "tag_erreicht": "12.9x",
      "schaden_je_item": ["slug-a", {"schaden": 3}, 7, {"slug": "b", "ausloesungen": 4}]})"));
  EXPECT_EQ(d.run_id, "y");
  EXPECT_FALSE(d.schaden_gesamt);
  EXPECT_FALSE(d.tag_erreicht);
  EXPECT_EQ(d.ergebnis, rs::Ergebnis::UNBEKANNT);
  ASSERT_EQ(d.schaden_je_item.size(), 2u);
  EXPECT_EQ(d.schaden_je_item[0].slug, "slug-a");
  EXPECT_FALSE(d.schaden_je_item[0].schaden);
  EXPECT_EQ(d.schaden_je_item[1].ausloesungen, 4);
  // A record without an id gets a generated one. Its 22 characters are 8 date digits, a hyphen, 6
  // time digits, a hyphen and a 6-character tail.
  EXPECT_EQ(rs::Durchgang::from_dict(Json::object()).run_id.size(), 22u);
}

TEST(RunSchema, WoerterbuchformUndRundreise) {
  rs::Durchgang d;
  d.run_id = "r";
  d.ergebnis = rs::Ergebnis::SIEG;
  d.tag_erreicht = 12;
  d.dauer_s = 61.23456;
  // Values chosen to show the rounding on output: damage to two decimals, the share to four
  // (0.123456 gives 0.1235). The double nearest to 1.005 lies just below it, so it is written as
  // 1.0 and not 1.01. dauer_s is written unrounded.
  d.schaden_je_item.push_back({.slug = "a", .schaden = 1.005, .ausloesungen = 3, .anteil = 0.123456});
  d.setze_herkunft("tag_erreicht", rs::Quelle::BILDSCHIRM, 0.8);
  // Set without a certainty, so the written form has to leave out "sicherheit" for this field
  // instead of writing null.
  d.setze_herkunft("ergebnis", rs::Quelle::SPIELSTAND);
  d.build.art = rs::BuildArt::META;
  d.build.uebereinstimmung = 0.783333;
  const Json form = d.to_dict();
  // Comparing text instead of JSON values also fixes the key order, the number format and the
  // nulls for unset fields. Provenance entries appear in the order they were set above.
  EXPECT_EQ(json_io::text(form, -1),
            R"({"run_id": "r", "beginn": null, "ende": null, "dauer_s": 61.23456, "ergebnis": "sieg", )"
            R"("tag_erreicht": 12, "welle_erreicht": null, "rovaz_items": [], "schaden_gesamt": null, )"
            R"("schaden_je_item": [{"slug": "a", "schaden": 1.0, "ausloesungen": 3, "anteil": 0.1235}], )"
            R"("build": {"art": "meta", "slug": null, "name": null, "fingerabdruck": "", "signatur": "", )"
            R"("uebereinstimmung": 0.7833}, "herkunft": {"tag_erreicht": {"quelle": "bildschirm", "sicherheit": 0.8}, )"
            R"("ergebnis": {"quelle": "spielstand"}}})");
  const auto zurueck = rs::Durchgang::from_dict(form);
  EXPECT_EQ(zurueck.quelle_von("tag_erreicht"), rs::Quelle::BILDSCHIRM);
  EXPECT_EQ(zurueck.quelle_von("ende"), rs::Quelle::UNBEKANNT);
  EXPECT_EQ(zurueck.schaden_je_item[0].ausloesungen, 3);
  // Reading the rounded form and writing it again must change nothing, so repeated load and save
  // cycles do not drift.
  EXPECT_EQ(json_io::text(zurueck.to_dict(), -1), json_io::text(form, -1));
  EXPECT_EQ(rs::BuildZuordnung{}.anzeigename(), "Unbekannte Zusammenstellung");
}

TEST(RunSchema, SortiertUndDauer) {
  rs::Protokoll p;
  const auto lauf = [](const char* id, std::optional<std::string> beginn, std::optional<std::string> ende) {
    rs::Durchgang d;
    d.run_id = id;
    d.beginn = std::move(beginn);
    d.ende = std::move(ende);
    return d;
  };
  // Sort key is the end, or the beginning where the end is missing; a run with neither goes last.
  // "b" and "a" share an end and are listed in reverse, so only a tie-break on the run id puts "a"
  // first.
  p.durchgaenge = {lauf("ohne", {}, {}), lauf("spaet", {}, "2026-07-27"), lauf("b", {}, "2026-06-11"),
                   lauf("beginn", "2026-07-01T10:00:00", {}), lauf("a", {}, "2026-06-11")};
  std::vector<std::string> ids;
  for (const auto& d : p.sortiert()) ids.push_back(d.run_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "beginn", "spaet", "ohne"}));
  // sortiert() returns an ordered result and leaves the stored order as it was.
  EXPECT_EQ(p.durchgaenge[0].run_id, "ohne");

  EXPECT_EQ(lauf("x", "2026-07-27T10:00:00", "2026-07-27T10:30:00").dauer_minuten(), 30.0);
  // One stamp with a UTC offset and one without cannot be compared, so there is no duration. An
  // end before the beginning likewise gives none, not -30.
  EXPECT_FALSE(lauf("x", "2026-07-27T10:00:00", "2026-07-27T10:30:00+02:00").dauer_minuten());
  EXPECT_FALSE(lauf("x", "2026-07-27T11:00:00", "2026-07-27T10:30:00").dauer_minuten());

  const std::string id = rs::neue_run_id("2026-07-27T17:51:45");
  EXPECT_TRUE(id.starts_with("20260727-175145-")) << id;
  EXPECT_EQ(id.size(), 22u);
  // The offset is not applied to the clock time, so both ids share the 16-character date and time
  // prefix. Only the tail tells the two stamps apart.
  EXPECT_NE(rs::neue_run_id("2026-07-27T17:51:45+05:00").substr(16), id.substr(16));
  EXPECT_TRUE(rs::neue_run_id("2026-07-27T17:51:45+05:00").starts_with("20260727-175145-"));
}

TEST(RunSchema, Bezeichner) {
  // A fingerprint describes a set of items: order, repeats, case and surrounding blanks do not
  // count.
  EXPECT_EQ(rs::fingerabdruck({"b", "a"}), rs::fingerabdruck({"a", "b", "a"}));
  EXPECT_EQ(rs::fingerabdruck({" A ", "b"}), rs::fingerabdruck({"a", "b"}));
  EXPECT_NE(rs::fingerabdruck({"a", "b"}), rs::fingerabdruck({"a", "c"}));
  EXPECT_EQ(rs::fingerabdruck({}), "");
  EXPECT_EQ(rs::fingerabdruck({"a", "b"}).size(), 12u);
  const rs::Raritaeten rar{{"leg", "legendary"}, {"com", "common"}, {"com2", "common"}, {"com3", "common"}};
  // With a limit of 2 only the rarest items enter the signature: "leg", then "com" among the
  // equally common ones. "com2" and "com3" fall outside, so both towers get the same signature.
  EXPECT_EQ(rs::signatur({"leg", "com", "com2"}, &rar, 2), rs::signatur({"leg", "com", "com3"}, &rar, 2));
  EXPECT_NE(rs::signatur({"leg", "com", "com2"}, nullptr, 2), rs::signatur({"leg", "com", "com3"}, nullptr, 3));
  EXPECT_EQ(rs::aehnlichkeit({"a", "b"}, {"a", "b"}), 1.0);
  EXPECT_EQ(rs::aehnlichkeit({"a", "b"}, {"c"}), 0.0);
  // Two empty sets count as identical; the general ratio would be 0/0 here.
  EXPECT_EQ(rs::aehnlichkeit({}, {}), 1.0);
  EXPECT_EQ(rs::aehnlichkeit({}, {"a"}), 0.0);
}

// The derivation ranks a tower's items by the rarity the one item reader gives them (the
// rating engine's and the views' reading), whatever odd shape an entry has.
TEST(RunSchema, SeltenheitenWieDerItemleser) {
  struct Fall {
    const char* liste;
    std::vector<std::string> turm;
  };
  const Fall faelle[] = {
      // A slug that is no text names no item: no rank for the tower's "7".
      {R"([{"slug": 7, "rarity": "legendary"}, {"slug": "stab", "rarity": "rare"}])", {"7", "stab"}},
      // Another spelling of a slug does not take the rarity of the item the tower names.
      {R"([{"slug": "krone", "rarity": "legendary"}, {"slug": " Krone", "rarity": "common"}])", {"krone"}},
      {R"([{"slug": " Krone", "rarity": "common"}, {"slug": "krone", "rarity": "legendary"}])", {"krone"}},
      // Case, blanks, a missing, null or ill-typed rarity.
      {R"([{"slug": "kelch", "rarity": " EPIC "}, {"slug": "ring", "rarity": null}, {"slug": "stab"},
           {"slug": "zepter", "rarity": true}, {"slug": "helm", "rarity": 6}, "kein eintrag"])",
       {"kelch", "ring", "stab", "zepter", "helm"}},
  };
  for (const Fall& f : faelle) {
    const auto liste = itemliste::aus_json_liste(j(f.liste), false);
    // Has to stop the test on failure, since the list is dereferenced right below.
    ASSERT_TRUE(liste) << f.liste;
    const rs::Raritaeten rar = rs::raritaeten_aus_items(*liste);
    for (const auto& slug : f.turm) {
      // The derived map is keyed by the normalised slug, while nach_slug further down gets the
      // slug as the tower spells it. Two spellings of one slug therefore meet in a single map key,
      // and the entry kept there must be the one the reader would find.
      const auto it = rar.find(textvergleich::schluessel(slug));
      // Absence counts as rank 0 on both sides, so an item neither of them knows is agreement. The
      // test compares the two readings and fixes no particular rank.
      const int abgeleitet = it == rar.end() ? 0 : rs::raritaet_rang(it->second);
      const auto* eintrag = liste->nach_slug(slug);
      const int gelesen = eintrag ? rs::raritaet_rang(itemliste::rarity_klein(*eintrag)) : 0;
      EXPECT_EQ(abgeleitet, gelesen) << f.liste << " / " << slug;
    }
  }
}

TEST(RunSchema, ErkenneBuild) {
  const Json fuenf = j(R"([{"slug": " fuenf ", "name": "Fuenf", "core": ["c1","c2","c3","c4","c5"],
                           "items": ["c1","c2","c3","c4","c5","x","y"]}])");
  // All five core items are present, and all six tower items occur in the template's list, hence
  // 1.0. "x" is in that list but not in the tower and still does not show up in fehlend: only core
  // items can be missing. "y" is no extra, because the list names it.
  const auto meta = rs::erkenne_build({"c1", "c2", "c3", "c4", "c5", "y"}, fuenf);
  EXPECT_EQ(meta.art, rs::BuildArt::META);
  EXPECT_EQ(meta.slug, "fuenf");
  EXPECT_EQ(meta.uebereinstimmung, 1.0);
  EXPECT_EQ(meta.kern_treffer, 5);
  EXPECT_EQ(meta.kern_gesamt, 5);
  EXPECT_TRUE(meta.fehlend.empty() && meta.zusaetzlich.empty());

  const auto fremd = rs::erkenne_build({"p", "q", "r", "s"}, fuenf);
  EXPECT_EQ(fremd.art, rs::BuildArt::EIGEN);
  // A tower that fits no template is keyed by its signature, so towers with equal signatures fall
  // into the same group.
  EXPECT_EQ(fremd.slug, "eigen:" + fremd.signatur);
  EXPECT_FALSE(fremd.name);

  const auto leer = rs::erkenne_build({}, fuenf);
  EXPECT_EQ(leer.art, rs::BuildArt::UNBEKANNT);
  EXPECT_EQ(leer.fingerabdruck, "");
  EXPECT_EQ(leer.signatur, "");

  // 0.65 * 2/3 + 0.35 * 2/2 = 0.7833, but only two of the three required core items.
  EXPECT_EQ(rs::erkenne_build({"a", "b"}, j(R"([{"slug": "abc", "core": ["a","b","c"], "items": ["a","b","c"]}])")).art,
            rs::BuildArt::EIGEN);
  // A core of two asks for only two hits. The score is 0.65 * 2/2 + 0.35 * 2/2 = 1.0: the second
  // part is measured against the tower's size, so the unplayed c, d and e cost nothing.
  const auto zwei = rs::erkenne_build({"a", "b"}, j(R"([{"slug": "ab", "core": ["a","b"], "items": ["a","b","c","d","e"]}])"));
  EXPECT_EQ(zwei.art, rs::BuildArt::META);
  EXPECT_EQ(zwei.uebereinstimmung, 1.0);

  // A template without a core must not win by having nothing to miss, although it stands first.
  // Between equal scores the earlier template is kept.
  const Json gleich = j(R"([{"slug": "kein"}, {"slug": "erst", "core": ["a","b","c"]}, {"slug": "zweit", "core": ["a","b","c"]}])");
  EXPECT_EQ(rs::erkenne_build({"a", "b", "c"}, gleich).slug, "erst");
}

TEST(RunSchema, VerschmelzeGruppen) {
  // The first argument ends up in build.slug, which is the key the runs are grouped by.
  const auto lauf = [](std::string schluessel, std::vector<std::string> items) {
    rs::Durchgang d;
    d.build.art = rs::BuildArt::EIGEN;
    d.build.slug = std::move(schluessel);
    d.rovaz_items = std::move(items);
    return d;
  };
  const std::vector<std::string> g1{"a", "b", "c", "d", "e"};
  // g1 has three runs and g2 one, so the smaller group is mapped onto the larger. They share five
  // of six distinct items, which is enough. In the next case it is four of six, and g2 keeps its
  // own key. Groups that are not merged map to themselves.
  auto zuordnung = rs::verschmelze_gruppen(
      {lauf("g1", g1), lauf("g1", g1), lauf("g1", g1), lauf("g2", {"a", "b", "c", "d", "e", "f"})});
  EXPECT_EQ(zuordnung["g2"], "g1");
  EXPECT_EQ(zuordnung["g1"], "g1");
  zuordnung = rs::verschmelze_gruppen(
      {lauf("g1", g1), lauf("g1", g1), lauf("g1", g1), lauf("g2", {"a", "b", "c", "d", "f"})});
  EXPECT_EQ(zuordnung["g2"], "g2");
  // Equal sizes: the key that sorts first takes the other, whatever the order of the runs.
  zuordnung = rs::verschmelze_gruppen({lauf("zz", g1), lauf("aa", {"a", "b", "c", "d", "e", "f"})});
  EXPECT_EQ(zuordnung["zz"], "aa");
}

TEST(RunSchema, Wanderung) {
  // A bare list with the field names result, day and items is lifted into the current form. The 5
  // is no record and is skipped without failing the rest.
  const Json neu = rs::migriere(j(R"([{"run_id": "x1", "result": "win", "day": 12, "items": ["a", "b"]}, 5])"));
  ASSERT_EQ(neu["durchgaenge"].size(), 1u);
  const auto d = rs::Durchgang::from_dict(neu["durchgaenge"][0]);
  EXPECT_EQ(d.ergebnis, rs::Ergebnis::SIEG);
  EXPECT_EQ(d.tag_erreicht, 12);
  EXPECT_EQ(d.rovaz_items, (std::vector<std::string>{"a", "b"}));
  // The inner catch checks the message and then rethrows, because EXPECT_THROW has to see the
  // exception leave the block.
  EXPECT_THROW(
      {
        try {
          rs::migriere(j(R"({"schema_version": 6})"));
        } catch (const rs::Unbrauchbar& e) {
          EXPECT_STREQ(e.what(), "Datei hat Fassung 6, dieses Programm kennt nur 1. Bitte das Programm aktualisieren.");
          throw;
        }
      },
      rs::Unbrauchbar);
  EXPECT_THROW(rs::migriere(j("\"text\"")), rs::Unbrauchbar);
}

// Builds one archive record, with or without the stored damage totals. The totals agree with the
// tower: 40 + 60 = 100 raw, plus 25 gift = 125. Both variants must therefore lead to the same
// damage. The second tower entry has no slug on purpose, which forces the fallback to its object
// name.
Json archivsatz(bool mit_zahlen) {
  Json s = j(R"({"datum": "2026-07-27", "ergebnis": "sieg", "tag": 14, "_id": "abc123", "_gesichert": "2026-07-27T17:51:45",
    "turm": [{"objekt": "obj_a", "slug": "item-a", "schaden": 40.0, "abklingzeit": 2.0},
             {"objekt": "obj_b", "schaden": 60.0, "gift": 25.0, "abklingzeit": 1.0}],
    "platz_verbesserungen": {}})");
  if (mit_zahlen) {
    s["schaden_roh"] = 100.0;
    s["schaden_status"] = 25.0;
    s["schaden_je_zyklus"] = 125.0;
    s["kampfkraft"] = 105.0;
  }
  return s;
}

TEST(RunSchema, AbleitungAusDemArchiv) {
  const auto voll = rs::durchgang_aus_verlauf(archivsatz(true));
  // The id is the date without hyphens plus the record's own "_id", so it can be traced back to
  // the archive.
  EXPECT_EQ(voll.run_id, "20260727-abc123");
  EXPECT_EQ(voll.ende, "2026-07-27");
  EXPECT_EQ(voll.rovaz_items, (std::vector<std::string>{"item-a", "obj_b"}));
  EXPECT_EQ(voll.schaden_gesamt, 125.0);
  // The flag tells stored totals from those recomputed out of the tower values; the damage itself
  // is 125 either way.
  EXPECT_EQ(voll.zusatz["kennzahlen_nachgerechnet"], false);
  EXPECT_EQ(voll.quelle_von("schaden_gesamt"), rs::Quelle::ABGELEITET);
  EXPECT_EQ(voll.zusatz["verlauf_satz"], archivsatz(true));

  const auto alt = rs::durchgang_aus_verlauf(archivsatz(false));
  EXPECT_EQ(alt.schaden_gesamt, 125.0);
  EXPECT_EQ(alt.zusatz["kennzahlen_nachgerechnet"], true);
  const std::string hinweis = alt.to_dict()["herkunft"]["schaden_gesamt"]["hinweis"];
  // The leading space is part of the check: the note on recomputing is appended to an explanation
  // that is already there and does not replace it.
  EXPECT_TRUE(hinweis.ends_with(" Aus den Turmwerten des Archivsatzes nachgerechnet - dieser Durchgang wurde "
                                "gesichert, bevor es die Schadensfelder gab."))
      << hinweis;

  // Without a tower there is nothing to compute from, so the damage stays unset instead of
  // becoming 0, and no raw figure is stored. A missing date turns into eight zeros, which keeps
  // the id's shape.
  Json ohne = archivsatz(false);
  ohne.erase("turm");
  ohne.erase("datum");
  const auto leer = rs::durchgang_aus_verlauf(ohne);
  EXPECT_TRUE(leer.rovaz_items.empty());
  EXPECT_FALSE(leer.schaden_gesamt);
  EXPECT_TRUE(leer.run_id.starts_with("00000000-"));
  EXPECT_FALSE(leer.zusatz.contains("schaden_roh"));

  // An empty slug gives way to the object name, as "slug or objekt" does.
  Json leerer_slug = archivsatz(true);
  leerer_slug["turm"][0]["slug"] = "";
  EXPECT_EQ(rs::durchgang_aus_verlauf(leerer_slug).rovaz_items, (std::vector<std::string>{"obj_a", "obj_b"}));

  Json ohne_id = archivsatz(true);
  ohne_id.erase("_id");
  // Without an "_id" the id must come out the same on repeated calls. Runs are derived afresh from
  // the archive on loading, and a random id would give the same run a new identity. The length is
  // 8 date digits, a hyphen and 16 further characters.
  EXPECT_EQ(rs::archiv_run_id(ohne_id), rs::archiv_run_id(ohne_id));
  EXPECT_EQ(rs::archiv_run_id(ohne_id).size(), 8u + 1 + 16);
}

class Spiegel : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner = test::neuer_ordner("spiegel");
    Json archiv = Json::object();
    archiv["erste_sicherung"] = "2026-07-01T10:00:00";
    archiv["letzte_sicherung"] = "2026-07-27T17:51:45";
    archiv["durchgaenge"] = Json::array({archivsatz(true), archivsatz(false)});
    // Both records come from archivsatz() with the same "_id"; the second needs its own to be a
    // distinct run.
    archiv["durchgaenge"][1]["_id"] = "def456";
    test::schreiben(ordner / "verlauf.json", json_io::text(archiv, 1));
  }
  // With ableitung set to false, laden reads the named file itself instead of deriving the runs
  // from the archive beside it.
  std::size_t anzahl(const fs::path& p, bool ableitung = true) { return rs::laden(p, ableitung).size(); }
  void datei(const char* name, const Json& inhalt) { test::schreiben(ordner / name, json_io::text(inhalt, 2)); }
  fs::path ordner;
};

TEST_F(Spiegel, DasArchivGehtVor) {
  // runs.json does not exist yet; the two runs come from the archive next to it.
  EXPECT_EQ(anzahl(ordner / "runs.json"), 2u);
  const auto abgeleitet = rs::laden(ordner / "verlauf.json");
  EXPECT_EQ(abgeleitet.aktualisiert, "2026-07-27T17:51:45");
  EXPECT_EQ(abgeleitet.erzeugt, "2026-07-01T10:00:00");
  EXPECT_EQ(abgeleitet.abgeleitet_aus, "verlauf.json");

  rs::Protokoll stale;
  stale.durchgaenge.push_back(rs::Durchgang::from_dict(j(R"({"run_id": "alt"})")));
  stale.abgeleitet_aus = "verlauf.json";
  rs::speichern(stale, ordner / "runs.json");
  EXPECT_EQ(json_io::lesen(ordner / "runs.json")->at("abgeleitet_aus"), "verlauf.json");
  EXPECT_NE(stale.aktualisiert, "");
  // The saved file holds one outdated run and is marked as derived, so the archive's two runs win.
  // The next line shows that the file's own single run is still readable on request.
  EXPECT_EQ(anzahl(ordner / "runs.json"), 2u);
  EXPECT_EQ(anzahl(ordner / "runs.json", false), 1u);

  const Json unmarkiert = j(R"({"durchgaenge": [{"run_id": "u"}]})");
  datei("runs.json", unmarkiert);
  // The name runs.json is enough to give the archive precedence, even without the mark. A file
  // with another name counts as its own source until it carries abgeleitet_aus.
  EXPECT_EQ(anzahl(ordner / "runs.json"), 2u);
  datei("anders.json", unmarkiert);
  EXPECT_EQ(anzahl(ordner / "anders.json"), 1u);
  Json markiert = unmarkiert;
  markiert["abgeleitet_aus"] = "verlauf.json";
  datei("anders.json", markiert);
  EXPECT_EQ(anzahl(ordner / "anders.json"), 2u);

  // Text cut off in the middle. With an intact archive an unreadable file is no error, as its
  // content can be derived again, and this holds for the other name too.
  test::schreiben(ordner / "runs.json", "{\"durchgaenge\": [");
  EXPECT_EQ(anzahl(ordner / "runs.json"), 2u);
  test::schreiben(ordner / "anders.json", "{\"durchgaenge\": [");
  EXPECT_EQ(anzahl(ordner / "anders.json"), 2u);
}

TEST_F(Spiegel, OhneArchivGiltDieDatei) {
  fs::remove(ordner / "verlauf.json");
  datei("runs.json", j(R"({"durchgaenge": [{"run_id": "u"}]})"));
  EXPECT_EQ(anzahl(ordner / "runs.json"), 1u);
  // A missing file yields an empty protocol, not an exception. Unreadable content or a newer
  // schema version does throw once no archive can stand in.
  EXPECT_EQ(anzahl(ordner / "fehlt.json"), 0u);
  EXPECT_FALSE(rs::laden(ordner / "fehlt.json").abgeleitet_aus);
  test::schreiben(ordner / "runs.json", "{kaputt");
  EXPECT_THROW(rs::laden(ordner / "runs.json"), rs::Unbrauchbar);
  datei("runs.json", j(R"({"schema_version": 6, "durchgaenge": []})"));
  EXPECT_THROW(rs::laden(ordner / "runs.json"), rs::Unbrauchbar);
}

TEST_F(Spiegel, KaputtesArchivWirdGemeldetNieLeer) {
  test::schreiben(ordner / "verlauf.json", "{\"durchgaenge\": [");
  // Neither runs.json nor a usable archive exists here. Returning no runs would look like an empty
  // history, so the damage has to surface as an exception.
  EXPECT_THROW(rs::laden(ordner / "runs.json"), rs::Unbrauchbar);
  EXPECT_THROW(rs::lade_verlauf(ordner / "verlauf.json"), rs::Unbrauchbar);
  test::schreiben(ordner / "verlauf.json", "");
  EXPECT_EQ(rs::lade_verlauf(ordner / "verlauf.json").abgeleitet_aus, "verlauf.json");
}

TEST_F(Spiegel, VorlagenUndSeltenheitenNebenDemArchiv) {
  // Templates are picked up from the archive's own folder. The core names "obj_b", which matches
  // only because the tower entry without a slug is listed under its object name. The entry 3 is
  // ignored.
  datei("builds.json", j(R"({"builds": [{"slug": "ab", "name": "AB", "core": ["item-a", "obj_b"]}, 3]})"));
  datei("items.json", j(R"([{"slug": "item-a", "rarity": " Legendary "}])"));
  const auto p = rs::laden(ordner / "verlauf.json");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p.durchgaenge[0].build.art, rs::BuildArt::META);
  EXPECT_EQ(p.durchgaenge[0].build.name, "AB");
}

TEST(RunSchema, SelbsttestBesteht) {
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "run_schema"});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  // The exit code alone is not enough: the program must also have printed its summary line with
  // zero errors. The captured output is attached to a failure, since the checks ran in another
  // process.
  EXPECT_NE(lauf.ausgabe.find("  Fehler: 0"), std::string::npos) << lauf.ausgabe;
}

}  // namespace
}  // namespace qv
