/*
 * Exercises the archive of seen opponent towers from the first sighting to the printed report,
 * mostly with prepared readers so that the recognition result is fixed. A reader turns a picture
 * into six fields, merken stores them as a new observation or counts them onto the last one, and
 * verknuepfen places observations into runs by time and thereby settles who won. The proven wins,
 * the evaluation per game version and the report are derived from those records. Tests that give
 * no path work on the default archive file and expect it to be absent at the start.
 */
#include <gtest/gtest.h>


#include "evaluation/gegner_archiv.hpp"
#include "foundation/ablage.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "platform/bildcodec.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
namespace ga = gegner_archiv;
using ga::Json;

// The parse result is dereferenced unchecked, so uhr has to be a complete time such as 12:00:00.
// The fixed date keeps differences between two calls down to the time of day.
zeit::Uhr::time_point um(const std::string& uhr) { return zeit::iso_parsen("2026-07-27T" + uhr)->zeitpunkt; }

// A reader that answers with prepared fields, whatever the picture.
ga::Gegnerleser leser_mit(const std::vector<std::string>& sprites, int sicher = 6, double guete = 0.912) {
  // Captures by value, because the returned reader outlives the arguments it was made from.
  return [=](const cv::Mat&) {
    std::vector<ga::Turmfeld> felder;
    for (int i = 0; i < 6; ++i) {
      ga::Turmfeld f{.platz = i + 1};
      if (i < static_cast<int>(sprites.size())) {
        f.sprite = sprites[i];
        f.erkannt = true;
        f.name = "Name " + sprites[i];
        // The score rises with the index, so the first field holds the minimum: with the defaults
        // the six fields run from 0.912 to 0.962, and guete_min has to come out as 0.912.
        // Recognised fields from index sicher on get 0.6 and are not counted as sure.
        f.guete = i < sicher ? guete + 0.01 * i : 0.6;
        f.sicher = i < sicher;
      } else {
        // Fields past the end of sprites stay unrecognised and not sure whatever sicher says, so
        // four sprites with the default of 6 give exactly four sure fields.
        f.name = "-";
        f.guete = 0.31;
      }
      felder.push_back(f);
    }
    return felder;
  };
}

// Deliberately unsorted: the stored bausteine have to come out in alphabetical order while namen
// keeps the order of the fields, and only an unsorted tower can tell the two apart.
const std::vector<std::string> TURM = {"spr_f", "spr_b", "spr_e", "spr_a", "spr_d", "spr_c"};

// Writes the item table that maps sprites to slugs and display names. Tests that need slugs or
// readable names have to call it first; sprites missing from this table count as unknown.
void items_ablegen() {
  test::schreiben(pfade::daten_dir() / "items.json",
                  R"([{"slug": "frozen_orb", "sprite": "spr_frozenOrb", "name": "Frozen Orb", "name_de": "Gefrorene Kugel"},
                      {"slug": "ice_spear", "sprite": "spr_iceSpear", "name": "Ice Spear", "name_de": "Eisspeer"},
                      {"slug": "snowflakes", "sprite": "spr_snowflakes", "name": "Snowflakes", "name_de": ""}])");
}

// Feeds one archive a timed series of sightings. A sighting joins the last observation if the
// tower is the same and less than 120 s have passed since that observation was last seen;
// otherwise it becomes a new one. The steps build on each other, so changing one time or tower
// shifts the expectations after it.
TEST(Gegnerarchiv, SichtungenEinesKampfesUndNeueGegner) {
  ga::Gegnerarchiv archiv;
  const cv::Mat bild(10, 10, CV_8UC3);
  struct Schritt {
    ga::Gegnerleser leser;
    std::string uhr;
    bool gespeichert;
    std::string grund;
  };
  // Four sprites give four sure fields, which just meets the minimum of 4; the reader with three
  // sure fields below falls one short and is refused.
  const auto anderer = leser_mit({"spr_x", "spr_y", "spr_z", "spr_w"});
  const std::vector<Schritt> schritte = {
      {leser_mit(TURM), "12:00:00", true, "neu"},
      {leser_mit(TURM), "12:00:30", false, "derselbe Kampf - nur die Sichtung mitgezaehlt"},
      {leser_mit(TURM), "12:02:29", false, "derselbe Kampf - nur die Sichtung mitgezaehlt"},  // 119 s after the last
      {leser_mit(TURM), "12:04:29", true, "neu"},                                                 // 120 s after it
      {leser_mit(TURM, 3), "12:04:40", false, "nur 3 von 6 Feldern sicher gelesen - unter 4, nicht gespeichert"},
      // Only the last observation is compared: alternating towers are new each time.
      {anderer, "12:05:00", true, "neu"},
      {leser_mit(TURM), "12:05:10", true, "neu"},
      {anderer, "12:05:20", true, "neu"},
  };
  // The window moves with each counted sighting: 12:02:29 is 149 s after the first sighting but
  // only 119 s after the one at 12:00:30, so it still counts as the same fight.
  for (const auto& s : schritte) {
    const auto m = archiv.merken(bild, s.leser, um(s.uhr));
    EXPECT_EQ(m.gespeichert, s.gespeichert) << s.uhr;
    EXPECT_EQ(m.grund, s.grund) << s.uhr;
  }
  const Json liste = archiv.laden()["beobachtungen"];
  // The five steps marked as saved: 12:00:00, 12:04:29, 12:05:00, 12:05:10 and 12:05:20.
  ASSERT_EQ(liste.size(), 5u);
  const Json& erste = liste[0];
  EXPECT_EQ(erste["bausteine"], Json(std::vector<std::string>{"spr_a", "spr_b", "spr_c", "spr_d", "spr_e", "spr_f"}));
  // The first entry took in 12:00:00, 12:00:30 and 12:02:29, and gesehen moved along to the latest
  // of them.
  EXPECT_EQ(erste["gesichtet"], 3);
  EXPECT_EQ(erste["gesehen"], "2026-07-27T12:02:29");
  EXPECT_EQ(erste["sicher"], 6);
  EXPECT_EQ(erste["guete_min"], 0.912);
  EXPECT_EQ(erste["namen"][0], "Name spr_f");
  EXPECT_TRUE(erste["ergebnis"].is_null());
  EXPECT_TRUE(erste["_spiel"].is_object());
  // The expected order is not alphabetical, so this pins the order in which the fields of a record
  // are written, not just their presence.
  std::vector<std::string> schluessel;
  for (const auto& [k, v] : erste.items()) schluessel.push_back(k);
  EXPECT_EQ(schluessel, (std::vector<std::string>{"bausteine", "namen", "sicher", "guete_min", "gesehen", "gesichtet",
                                                  "ergebnis", "_spiel"}));
  EXPECT_EQ(liste[2]["namen"][4], "-");  // fields without a recognised item

  // A sighting count the file holds at the end of the range, or no count at all: one more
  // sighting keeps it there, or counts on from the first.
  for (const auto& [gespeichert, danach] : {std::pair{Json(INT64_MAX), Json(INT64_MAX)}, {Json(1e300), Json(2)}}) {
    // The last entry is the other tower seen at 12:05:20, so 12:05:30 falls within its window and
    // only raises the count. In the second round the time difference is zero, which is still the
    // same fight. 1e300 is no usable count and is taken as 1, giving 2.
    Json a = archiv.laden();
    a["beobachtungen"].back()["gesichtet"] = gespeichert;
    test::schreiben(ga::archivpfad(), json_io::text(a, 1));
    EXPECT_FALSE(archiv.merken(bild, anderer, um("12:05:30")).gespeichert);
    EXPECT_EQ(archiv.laden()["beobachtungen"].back()["gesichtet"], danach) << gespeichert;
  }
  // Fixes the head of the file as merken last wrote it: version comes first, indented by one
  // space.
  EXPECT_EQ(test::lesen(ga::archivpfad()).substr(0, 15), "{\n \"version\": 1");

  // Negative indices count from the end. With five entries -5 to 4 are valid, so 5 and -6 are
  // refused by the return value, not by an exception. The -1 here reaches entry 4, and nullopt
  // clears a result.
  EXPECT_TRUE(archiv.ergebnis_setzen(-1, "sieg"));
  EXPECT_TRUE(archiv.ergebnis_setzen(0, std::nullopt));
  EXPECT_FALSE(archiv.ergebnis_setzen(5, "sieg"));
  EXPECT_FALSE(archiv.ergebnis_setzen(-6, "sieg"));
  EXPECT_EQ(archiv.laden()["beobachtungen"][4]["ergebnis"], "sieg");
}

// Builds a stored observation with just the fields linking and evaluation need. It has no _spiel,
// so it counts as an observation without a version stamp.
Json beob(const std::string& uhr, const std::vector<std::string>& teile = {"spr_a"}) {
  return {{"bausteine", teile}, {"gesehen", uhr.empty() ? "" : "2026-07-27T" + uhr}, {"gesichtet", 1},
          {"ergebnis", nullptr}};
}
Json lauf(const std::string& id, const std::string& ergebnis, int tag, const std::string& uhr) {
  Json l = {{"_id", id}, {"ergebnis", ergebnis}, {"tag", tag}};
  // A run without an archiving time lacks the key altogether; such a run can take no observations.
  if (!uhr.empty()) l["_gesichert"] = "2026-07-27T" + uhr;
  return l;
}

// Each run covers the time after the previous run's archiving up to its own. In a lost run the
// last opponent is the one that won, and all earlier ones were beaten; in a won run all were
// beaten. Results are written from the opponent's side, so a lost run yields one "sieg".
TEST(Gegnerarchiv, VerknuepfungMitDenLaeufen) {
  // The example of five opponents and three runs, newest run first as the archive lists them.
  Json liste = Json::array({beob("10:00:00"), beob("10:05:00"), beob("10:09:00", {"spr_frozenOrb", "spr_iceSpear"}),
                            beob("11:30:00"), beob("12:00:00")});
  const history_archive::Laufliste laeufe(Json::array(
      {lauf("c", "niederlage", 4, "12:10:00"), lauf("b", "sieg", 20, "11:40:00"), lauf("a", "niederlage", 14, "10:10:00")}));
  // Run a takes 10:00, 10:05 and 10:09, b takes 11:30 and c takes 12:00. Runs a and c were lost,
  // which gives two winning opponents, the ones at 10:09 and 12:00.
  auto v = ga::verknuepfen(laeufe.runs(), liste);
  EXPECT_EQ(v.zugeordnet, 5);
  EXPECT_EQ(v.siegreich, 2);
  EXPECT_EQ(v.ohne_durchgang, 0);
  const std::vector<std::pair<std::string, std::string>> erwartet = {
      {"niederlage", "a"}, {"niederlage", "a"}, {"sieg", "a"}, {"niederlage", "b"}, {"sieg", "c"}};
  for (std::size_t i = 0; i < erwartet.size(); ++i) {
    EXPECT_EQ(liste[i]["ergebnis"], erwartet[i].first) << i;
    EXPECT_EQ(liste[i]["_durchgang"], erwartet[i].second) << i;
  }
  // Only the winner gets a day, since only its fight is known to be the one that ended the run;
  // entry 3 was beaten in run b and stays without one.
  EXPECT_EQ(liste[2]["tag"], 14);
  EXPECT_EQ(liste[4]["tag"], 4);
  EXPECT_FALSE(liste[3].contains("tag"));

  // Linking again changes nothing.
  const Json vorher = liste;
  // The counts describe the whole list after linking, not the changes made, so the second pass
  // reports the two winners again.
  v = ga::verknuepfen(laeufe.runs(), liste);
  EXPECT_EQ(liste, vorher);
  EXPECT_EQ(v.siegreich, 2);

  // At exactly the archiving time the observation belongs to that run, a second later to the next.
  // Runs of one sync share their time: the first in the given order takes everything.
  Json grenze = Json::array({beob("10:10:00"), beob("10:10:01"), beob("13:00:00"), beob(""), beob("10:10:00")});
  // These runs are given oldest first, the ones above newest first; the assignment goes by
  // archiving time in both cases. The last entry of grenze likewise shows that an observation's
  // time decides, not its place in the list.
  const history_archive::Laufliste zwei(Json::array({lauf("a", "sieg", 9, "10:10:00"), lauf("b", "niederlage", 7, "11:00:00"),
                                                     lauf("b2", "niederlage", 8, "11:00:00"), lauf("ohne", "niederlage", 3, "")}));
  v = ga::verknuepfen(zwei.runs(), grenze);
  EXPECT_EQ(grenze[0]["_durchgang"], "a");
  EXPECT_EQ(grenze[4]["_durchgang"], "a");
  EXPECT_EQ(grenze[0]["ergebnis"], "niederlage");  // a won run beats all its opponents
  EXPECT_EQ(grenze[1]["_durchgang"], "b");
  EXPECT_EQ(grenze[1]["ergebnis"], "sieg");
  EXPECT_EQ(grenze[1]["tag"], 7);
  EXPECT_FALSE(grenze[2].contains("_durchgang"));  // after the newest run: still in progress
  EXPECT_FALSE(grenze[3].contains("_durchgang"));  // no time
  EXPECT_EQ(v.zugeordnet, 3);
  EXPECT_EQ(v.siegreich, 1);  // b2's window is empty: no winner
  EXPECT_EQ(v.ohne_durchgang, 2);

  // Without any run there is no window to fall into: the observation is counted as unplaced and
  // gets no new field.
  Json keine = Json::array({beob("10:00:00")});
  v = ga::verknuepfen(ga::Laeufe(), keine);
  EXPECT_EQ(v.ohne_durchgang, 1);
  EXPECT_FALSE(keine[0].contains("_durchgang"));

  // The winner carries the day of the run it ended by the whole-day rule: a day beyond any
  // whole number is none, and such a win is never handed out.
  struct Tagfall {
    Json tag, erwartet;
  };
  // The result stays "sieg" in every case; an unusable day costs only the day, not the win. 7.5 is
  // passed through because it is a number within range, while the text "12" is not converted.
  for (const auto& f : {Tagfall{12, 12}, Tagfall{12.0, 12}, Tagfall{7.5, 7.5}, Tagfall{1e300, nullptr},
                        Tagfall{"12", nullptr}, Tagfall{nullptr, nullptr}}) {
    Json eine = Json::array({beob("10:00:00", {"spr_frozenOrb"})});
    Json l = lauf("t", "niederlage", 0, "10:10:00");
    l["tag"] = f.tag;
    // The temporary run list lives until the end of the full expression, so what runs() returns
    // stays valid during the call.
    ga::verknuepfen(history_archive::Laufliste(Json::array({l})).runs(), eine);
    EXPECT_EQ(eine[0]["ergebnis"], "sieg") << f.tag;
    EXPECT_EQ(eine[0]["tag"], f.erwartet) << f.tag;
    // Json compares 12 and 12.0 as equal, so only the written text shows that 12.0 was turned into
    // a whole number.
    EXPECT_EQ(json_io::text(eine[0]["tag"], -1), json_io::text(f.erwartet, -1)) << "written as the archive writes days";
  }
}

// A tower is handed out only if it won, its day reaches the minimum (10 by default) and at least
// one of its items is known. Of the four candidates, neun fails on the day, fremd on the items and
// geschlagen on the result.
TEST(Gegnerarchiv, BewieseneSiegeAbTagZehn) {
  items_ablegen();
  Json a = beob("10:09:00", {"spr_iceSpear", "spr_unbekannt", "spr_frozenOrb"});
  a["ergebnis"] = "sieg";
  a["tag"] = 10;
  a["_spiel"] = {{"spiel", {{"kennung", "abcdef0123456789"}}}};
  Json neun = a;
  neun["tag"] = 9;
  Json fremd = beob("11:00:00", {"spr_x", "spr_y"});
  fremd["ergebnis"] = "sieg";
  fremd["tag"] = 15;
  Json geschlagen = a;
  geschlagen["ergebnis"] = "niederlage";
  const Json siege = ga::siegreiche_tuerme(Json::array({neun, a, fremd, geschlagen}));
  ASSERT_EQ(siege.size(), 1u);
  // The unknown sprite drops out of turm, where the known items keep their stored order, but it
  // remains in _id. There the sprites are sorted, so the identifier does not depend on the order
  // of the fields.
  const Json erwartet = {{"turm", Json::array({Json{{"slug", "ice_spear"}}, Json{{"slug", "frozen_orb"}}})},
                         {"ergebnis", "sieg"},
                         {"tag", 10},
                         {"datum", "2026-07-27"},
                         {"quelle", "gegner"},
                         {"_id", "gegner-2026-07-27T10:09:00-spr_frozenOrb+spr_iceSpear+spr_unbekannt"},
                         {"spielfassung", "abcdef0123456789"}};
  EXPECT_EQ(siege[0], erwartet);
  // The second argument lowers the minimum day and is inclusive: day 9 passes with 9.
  EXPECT_EQ(ga::siegreiche_tuerme(Json::array({neun}), 9).size(), 1u);

  // The same tower was accepted a moment ago, so this also shows that a removed item table takes
  // effect within the running process. Without it no sprite has a slug.
  fs::remove(pfade::daten_dir() / "items.json");
  EXPECT_TRUE(ga::siegreiche_tuerme(Json::array({a})).empty());
}

// Separates two kinds of failure: content that can be read but not parsed may be set aside and
// replaced, while a file that cannot be read at all must stop every write, since its content is
// unknown.
TEST(Gegnerarchiv, KaputteOderUnlesbareDateiWirdNieLeerUeberschrieben) {
  const cv::Mat bild(10, 10, CV_8UC3);
  const fs::path datei = ga::archivpfad();
  // Unparsable: moved aside, then a new archive.
  test::schreiben(datei, "{\"beobachtungen\": [ kaputt");
  ga::Gegnerarchiv archiv;
  EXPECT_TRUE(archiv.laden()["beobachtungen"].empty());
  EXPECT_TRUE(archiv.merken(bild, leser_mit(TURM), um("12:00:00")).gespeichert);
  int beiseite = 0;
  // Exactly one copy may exist although the archive was both loaded and written to, and it has to
  // hold the damaged text unchanged.
  for (const auto& e : fs::directory_iterator(datei.parent_path())) {
    if (e.path().filename().string().starts_with("gegnertuerme.defekt-")) {
      ++beiseite;
      EXPECT_EQ(test::lesen(e.path()), "{\"beobachtungen\": [ kaputt");
    }
  }
  EXPECT_EQ(beiseite, 1);
  EXPECT_EQ(archiv.laden()["beobachtungen"].size(), 1u);

  // Unreadable: every writer refuses, nothing is replaced.
  const fs::path ordner = test::neuer_ordner("unlesbar");
  // A folder under the archive's name exists but cannot be read as a file, which provokes the
  // error without depending on access rights.
  fs::create_directories(ordner / "gegnertuerme.json");
  ga::Gegnerarchiv gesperrt(ordner / "gegnertuerme.json");
  EXPECT_THROW(gesperrt.merken(bild, leser_mit(TURM), um("12:00:00")), std::runtime_error);
  EXPECT_THROW(gesperrt.ergebnis_setzen(0, "sieg"), std::runtime_error);
  EXPECT_THROW(gesperrt.verknuepfen(history_archive::Laufliste(Json::array({lauf("a", "sieg", 3, "12:00:00")})).runs()),
               std::runtime_error);
  EXPECT_TRUE(fs::is_directory(ordner / "gegnertuerme.json"));

  // A failing reader passes on and stores nothing.
  const auto kaputt = [](const cv::Mat&) -> std::vector<ga::Turmfeld> { throw std::runtime_error("Matcher kaputt"); };
  // The reader runs inside merken, so its exception has to leave the archive as it was: still the
  // one observation from above.
  EXPECT_THROW(archiv.merken(bild, kaputt), std::runtime_error);
  EXPECT_EQ(archiv.laden()["beobachtungen"].size(), 1u);
}

// A field of the wrong kind: the file reads, so nobody sets it aside; every reader and writer
// takes it as damaged alike (the proven wins, the report, each writer), nothing is written,
// the file is named and the window told.
TEST(Gegnerarchiv, FeldDerFalschenArtSehenLeserUndSchreiberGleich) {
  (void)ablage::abholen();
  // The file is valid JSON and differs from a usable archive only in the type of one field, a text
  // where a number belongs.
  Json beobachtung = beob("10:00:00", {"spr_a"});
  beobachtung["sicher"] = "6";
  const std::string falsch = json_io::text(Json{{"version", 1}, {"beobachtungen", Json::array({beobachtung})}}, 1);
  test::schreiben(ga::archivpfad(), falsch);
  ga::Gegnerarchiv archiv;
  // The message counts entries from 1, so list index 0 appears as "Eintrag 1".
  const std::string grund = ga::archivpfad().string() + ": \"beobachtungen\": Eintrag 1: \"sicher\" ist keine Zahl, sondern ein Text";
  try {
    (void)archiv.siegreiche_tuerme();
    ADD_FAILURE() << "nicht verweigert";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), grund);
  }
  const cv::Mat bild(10, 10, CV_8UC3);
  EXPECT_THROW(archiv.merken(bild, leser_mit(TURM), um("12:00:00")), std::runtime_error);
  EXPECT_THROW(archiv.ergebnis_setzen(0, "sieg"), std::runtime_error);
  // The report does not throw like the others; it returns normally and marks the damage in its
  // result.
  EXPECT_TRUE(archiv.bericht().beschaedigt);
  EXPECT_EQ(test::lesen(ga::archivpfad()), falsch);
  // No neighbour of the archive may appear, neither a copy set aside nor a leftover from writing.
  for (const auto& e : fs::directory_iterator(ga::archivpfad().parent_path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("gegnertuerme.") && e.path() != ga::archivpfad()) << e.path();
  const auto gemeldet = ablage::abholen();
  ASSERT_FALSE(gemeldet.empty());
  // The empty kopie matches that: the file was left in place, so there is no copy to point to.
  EXPECT_EQ(gemeldet[0], (ablage::Vorfall{.datei = "gegnertuerme.json", .art = ablage::Art::UNBENUTZT, .kopie = {}}));
}

// A failed write of the opponent archive reaches the window like every store's.
TEST(Gegnerarchiv, FehlgeschlagenesSchreibenWirdGemeldet) {
  (void)ablage::abholen();
  const fs::path ordner = test::neuer_ordner("voll");
  // Puts a folder with content where the file belongs, so that it cannot simply be replaced by the
  // new file.
  test::schreiben(ordner / "gegnertuerme.json" / "x", "ein Ordner statt der Datei");
  ga::Gegnerarchiv archiv(ordner / "gegnertuerme.json");
  EXPECT_THROW(archiv.speichern(Json{{"version", 1}, {"beobachtungen", Json::array()}}), std::runtime_error);
  // Open write failures are kept per process until a later write of the same file succeeds; the
  // successful speichern below clears this one.
  const auto offen = ablage::offene_schreibfehler();
  ASSERT_EQ(offen.size(), 1u);
  EXPECT_EQ(offen[0].datei, "gegnertuerme.json");
  EXPECT_EQ(offen[0].art, ablage::Art::NICHT_GESCHRIEBEN);
  fs::remove_all(ordner / "gegnertuerme.json");
  archiv.speichern(Json{{"version", 1}, {"beobachtungen", Json::array()}});
  EXPECT_TRUE(ablage::offene_schreibfehler().empty());
  (void)ablage::abholen();
}

// Covers the member verknuepfen, which loads the archive, links it and writes it back. The only
// observation lies before the archiving of a lost run, which makes it that run's last opponent and
// therefore the winner on day 12.
TEST(Gegnerarchiv, VerknuepfenAufDerDatei) {
  ga::Gegnerarchiv archiv;
  const cv::Mat bild(10, 10, CV_8UC3);
  // Nothing recorded: no file is made.
  EXPECT_EQ(archiv.verknuepfen(history_archive::Laufliste(Json::array({lauf("a", "sieg", 3, "12:00:00")})).runs()).ohne_durchgang,
            0);
  EXPECT_FALSE(fs::exists(ga::archivpfad()));
  archiv.merken(bild, leser_mit(TURM), um("11:00:00"));
  const auto v = archiv.verknuepfen(history_archive::Laufliste(Json::array({lauf("a", "niederlage", 12, "12:00:00")})).runs());
  EXPECT_EQ(v.siegreich, 1);
  const Json b = archiv.laden()["beobachtungen"][0];
  EXPECT_EQ(b["ergebnis"], "sieg");
  EXPECT_EQ(b["tag"], 12);
  EXPECT_EQ(b["_durchgang"], "a");
  // Without a run list the run archive is read (empty here): nothing placed, nothing changed.
  EXPECT_EQ(archiv.verknuepfen().ohne_durchgang, 1);
  // An observation without a matching run keeps its earlier link, so linking against an incomplete
  // run list does not erase known results.
  EXPECT_EQ(archiv.laden()["beobachtungen"][0], b);
}

TEST(Gegnerarchiv, AuswertungUndBericht) {
  items_ablegen();
  ga::Gegnerarchiv archiv;
  const std::string kopf = "Gesehene Gegnertuerme\n" + std::string(60, '=') + "\n";
  EXPECT_EQ(archiv.bericht().text, kopf + "noch nichts beobachtet.\n");
  EXPECT_FALSE(archiv.bericht().beschaedigt);
  // A damaged file is named as such, never taken for one that holds nothing, and stays.
  for (const auto& [inhalt, grund] : {std::pair{"{\"beobachtungen\": [", "bricht nach 19 Bytes ab"},
                                      {"[1, 2]", "ist kein Objekt, sondern eine Liste"}}) {
    // The first text is 19 bytes long, so the message names its end as the point where parsing
    // stopped. The second is valid JSON with the wrong outermost type.
    test::schreiben(ga::archivpfad(), inhalt);
    const auto b = archiv.bericht();
    EXPECT_TRUE(b.beschaedigt);
    EXPECT_EQ(b.text, kopf + ga::archivpfad().string() + " " + grund + " - nichts ausgewertet.\n");
    EXPECT_EQ(test::lesen(ga::archivpfad()), inhalt);
  }

  Json a = beob("10:00:00", {"spr_iceSpear", "spr_snowflakes", "spr_q"});
  // The doubled spr_q must count once per tower. Counted twice, its pairs with the other two items
  // would reach 3 instead of 2.
  Json b = beob("10:10:00", {"spr_iceSpear", "spr_snowflakes", "spr_q", "spr_q"});
  Json c = beob("10:20:00", {"spr_iceSpear", "spr_r"});
  Json d = beob("10:30:00", {"spr_r"});
  d["_spiel"] = {{"spiel", {{"kennung", "fassung2"}}}};
  d["ergebnis"] = "niederlage";
  archiv.speichern(Json{{"version", 1}, {"beobachtungen", Json::array({a, b, c, d})}});

  const Json s = archiv.auswerten();
  // Observations are grouped by version: a, b and c carry none and share "ohne Stempel", while d
  // forms a group of its own. Shares like "3 von 3" refer to the group, not to the whole archive.
  ASSERT_EQ(s.size(), 2u);
  const Json& ohne = s["ohne Stempel"];
  EXPECT_EQ(ohne["beobachtungen"], 3);
  EXPECT_EQ(ohne["mit_ergebnis"], 0);
  EXPECT_EQ(ohne["haeufigste"][0], (Json{{"baustein", "spr_iceSpear"}, {"gesehen", 3}, {"text", "3 von 3"}}));
  // The list of items has no minimum count: spr_r, seen once in this group, is the fourth entry.
  // Pairs need at least two sightings.
  EXPECT_EQ(ohne["haeufigste"].size(), 4u);
  ASSERT_EQ(ohne["paare"].size(), 3u);  // the pairs of a and b; c's pair is seen once
  for (const auto& p : ohne["paare"]) EXPECT_EQ(p["gesehen"], 2);
  EXPECT_EQ(s["fassung2"]["mit_ergebnis"], 1);
  EXPECT_TRUE(s["fassung2"]["paare"].empty());

  const std::string bericht = archiv.bericht().text;
  EXPECT_NE(bericht.find("\nFassung ohne Stempel: 3 Beobachtungen\n  Ausgang bei keiner bekannt - die Zahlen sagen, "
                         "WAS gespielt wird, nicht was gewinnt.\n    3 von 3    Eisspeer\n"),
            std::string::npos)
      << bericht;
  EXPECT_NE(bericht.find("    2 von 3    Snowflakes\n"), std::string::npos) << bericht;  // English when no German name
  EXPECT_NE(bericht.find("  haeufige Paare:\n    2 von 3    "), std::string::npos) << bericht;
  // spr_r is not in the item table, so the report falls back to the sprite itself.
  EXPECT_NE(bericht.find("\nFassung fassung2: 1 Beobachtungen\n  davon mit bekanntem Ausgang: 1\n    1 von 1    spr_r\n"),
            std::string::npos)
      << bericht;
  EXPECT_LT(bericht.find("Fassung ohne Stempel"), bericht.find("Fassung fassung2"));
}

TEST(Gegnerarchiv, SelbsttestMitLeserUndBild) {
  items_ablegen();
  const fs::path bild = test::neuer_ordner("bild") / "kampf.png";
  qv::bildcodec::schreiben(bild.string(), cv::Mat(20, 20, CV_8UC3, cv::Scalar(10, 20, 30)));
  auto leser = leser_mit({"spr_iceSpear", "spr_snowflakes", "spr_a", "spr_b", "spr_c", "spr_d"});
  // Declared as ga::Gegnerleser instead of auto, because its address is passed on and a pointer to
  // the bare lambda would not convert. It changes only the name of the second field.
  const ga::Gegnerleser mit_frost = [leser](const cv::Mat& m) {
    auto felder = leser(m);
    felder[1].name = "Schneeflocken";
    return felder;
  };
  // The return value works like an exit code: 0 when all checks pass, 1 when one fails. The
  // self-test uses a file of its own in the data folder and has to remove it afterwards.
  EXPECT_EQ(ga::selbstpruefung(&mit_frost, bild), 0);
  EXPECT_FALSE(fs::exists(pfade::daten_dir() / "gegnertuerme_test.json"));
  EXPECT_FALSE(fs::exists(ga::archivpfad()));  // the real archive is never touched
  // A reader that reads too little fails the picture checks.
  const auto schwach = leser_mit({"spr_a"}, 1);
  EXPECT_EQ(ga::selbstpruefung(&schwach, bild), 1);
}

// Runs the tool as a separate process, so only exit code, output and files can be checked. The
// codes are 0 for a completed run, 1 for an unreadable picture and 2 for an unknown option.
TEST(Gegnerarchiv, Befehlszeile) {
  const auto bericht = test::ausfuehren({test::programm("quarn-dev").string(), "gegner_archiv", "--bericht"});
  EXPECT_EQ(bericht.code, 0);
  EXPECT_NE(bericht.ausgabe.find("noch nichts beobachtet."), std::string::npos);

  const fs::path ordner = test::neuer_ordner("bilder");
  const auto unlesbar = test::ausfuehren({test::programm("quarn-dev").string(), "gegner_archiv", (ordner / "x.png").string()});
  EXPECT_EQ(unlesbar.code, 1);
  EXPECT_NE(unlesbar.ausgabe.find("Bild nicht lesbar: " + (ordner / "x.png").string()), std::string::npos);

  qv::bildcodec::schreiben((ordner / "k.png").string(), cv::Mat(20, 20, CV_8UC3));
  // The screen reader reads the picture; an empty tower is read but not stored.
  const auto leer = test::ausfuehren({test::programm("quarn-dev").string(), "gegner_archiv", (ordner / "k.png").string()});
  // Declining to store is a normal outcome and still ends with 0; callers have to look at the
  // output to tell whether anything was saved.
  EXPECT_EQ(leer.code, 0) << leer.ausgabe;
  EXPECT_NE(leer.ausgabe.find("nicht gespeichert (nur 0 von 6 Feldern sicher gelesen"), std::string::npos) << leer.ausgabe;
  EXPECT_FALSE(fs::exists(ga::archivpfad()));

  EXPECT_EQ(test::ausfuehren({test::programm("quarn-dev").string(), "gegner_archiv", "--unbekannt"}).code, 2);
}

}  // namespace
}  // namespace qv
