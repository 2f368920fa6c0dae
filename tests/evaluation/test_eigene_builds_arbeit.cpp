// Deriving, managing and tallying own builds.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <set>
#include <thread>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
namespace eb = eigene_builds;
using Json = json_io::Json;

// A data folder with Flame and Frost items and one meta build named "Feuersturm".
fs::path datenordner() {
  const fs::path ordner = test::neuer_ordner("daten");
  // Every item's slug doubles as its name, and only the pack differs, so a tower's expected
  // archetype can be read off its slugs: f1 to f5 are Flame, e1 to e3 are Frost.
  Json items = Json::array();
  for (const char* s : {"f1", "f2", "f3", "f4", "f5"}) items.push_back({{"slug", s}, {"name", s}, {"pack", "Flame"}});
  for (const char* s : {"e1", "e2", "e3"}) items.push_back({{"slug", s}, {"name", s}, {"pack", "Frost"}});
  test::schreiben(ordner / "items.json", json_io::text(items));
  // The meta build's whole core is the Frost item e1. A tower holding e1 can therefore be grouped
  // as "Feuersturm" whatever its other items are, so tests that want a plain Frost group use e2
  // and e3 instead.
  test::schreiben(ordner / "builds.json",
                  json_io::text(Json::parse(R"([{"slug": "sturm", "name": "Feuersturm", "items": ["e1"], "core": ["e1"]}])")));
  return ordner;
}

// Builds one archive record in the shape the history store uses. Places are numbered from 1 in the
// order of the slugs; repeated and empty slugs are passed through unchanged, since several tests
// depend on them.
Json lauf(const std::vector<std::string>& slugs, const std::string& ergebnis, int tag, const std::string& id,
          const std::string& datum = "2026-07-20") {
  // Starting from an explicit array keeps an empty tower an empty list; a default Json would stay
  // null when no slug is added.
  Json turm = Json::array();
  int platz = 1;
  for (const auto& s : slugs) turm.push_back({{"platz", platz++}, {"slug", s}, {"objekt", "obj_" + s}});
  return {{"datum", datum}, {"ergebnis", ergebnis}, {"tag", tag}, {"turm", turm}, {"_id", id}};
}

// Wraps a single record for aus_durchgang, which takes one run rather than a list of pointers.
history_archive::Archivlauf einzeln(const Json& run) { return history_archive::Archivlauf::aus(run); }
using Laufliste = history_archive::Laufliste;

// The core's stability, as the self-check prints it per threshold: the mean over leaving
// out each run once of the Jaccard similarity between the full core and the core of the
// rest, each core derived anew. Runs from a few items, towers with repeats and empty
// places, entries that are no record, thresholds on and between the counts' shares.
RC_GTEST_PROP(EigeneBuildsAbleiten, StabilitaetIstDerMittelwertJedesWeggelassenenLaufs, ()) {
  // Both lengths are drawn once per case, so all towers of one case are equally long: up to 13
  // towers with up to 7 places. Values run from -1 to 6, and so few items make repeats and
  // overlaps between towers frequent.
  const auto tuerme = *rc::gen::container<std::vector<std::vector<int>>>(
      *rc::gen::inRange(0, 14), rc::gen::container<std::vector<int>>(*rc::gen::inRange(0, 8), rc::gen::inRange(-1, 7)));
  // 0.5, 0.75 and 2.0 / 3.0 can equal a share exactly, such as two runs in three, which tests the
  // edge of the comparison. 0.34 lies just above one in three, and 0.0 and 1.0 are the extremes.
  const double schwelle = *rc::gen::element(0.0, 0.34, 0.5, 0.51, 0.6, 2.0 / 3.0, 0.7, 0.75, 0.8, 1.0);
  Json runs = Json::array();
  for (const auto& turm : tuerme) {
    // A tower of exactly one -1 is used as the marker for a broken entry. It puts a bare number
    // into the archive, which the list has to cope with.
    if (!turm.empty() && turm.front() == -1 && turm.size() == 1) {
      runs.push_back(7);  // no record
      continue;
    }
    std::vector<std::string> slugs;
    // -1 becomes an empty slug, that is a place without an item; 0 to 6 become i0 to i6.
    for (int i : turm) slugs.push_back(i < 0 ? "" : "i" + std::to_string(i));
    // The id comes from the position in the array, which also counts the broken entries, so no two
    // runs of a case share one.
    runs.push_back(lauf(slugs, "sieg", 5, "r" + std::to_string(runs.size())));
  }
  // The list gets a name because runs() yields pointers to runs, and these are used until the end
  // of the property. Elsewhere a temporary list is enough, as it lives until the end of the full
  // expression that uses it.
  const Laufliste liste(runs);
  const auto alle = liste.runs();
  // Works on sets, so order and repeats in a core do not matter. For {a, b, c} and {a, b} two
  // items are shared, giving 2 / (3 + 2 - 2) = 0.667. Two empty cores count as identical, which
  // also avoids dividing zero by zero.
  const auto jaccard = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::set<std::string> x(a.begin(), a.end()), y(b.begin(), b.end());
    if (x.empty() && y.empty()) return 1.0;
    std::size_t schnitt = 0;
    for (const auto& s : x) schnitt += y.contains(s);
    return static_cast<double>(schnitt) / static_cast<double>(x.size() + y.size() - schnitt);
  };
  const auto voll = eb::kern_und_kuer(alle, schwelle).kern;
  double summe = 0;
  for (std::size_t i = 0; i < alle.size(); ++i) {
    // A fresh copy of the pointers for each round, so that exactly one run is missing each time.
    // With a single run the rest is empty, so kern_und_kuer must also accept no runs at all.
    std::vector<const history_archive::Archivlauf*> ohne(alle.begin(), alle.end());
    ohne.erase(ohne.begin() + static_cast<std::ptrdiff_t>(i));
    summe += jaccard(voll, eb::kern_und_kuer(ohne, schwelle).kern);
  }
  // Without any run there is nothing to average, and the expected stability is 0, not 1.
  const double erwartet = alle.empty() ? 0.0 : summe / static_cast<double>(alle.size());
  // Compares doubles exactly. The implementation has to add the similarities in run order and
  // divide once at the end; another order of summing may round differently and fail here.
  RC_ASSERT(eb::kern_stabilitaet(alle, schwelle) == erwartet);
}

TEST(EigeneBuildsAbleiten, EinSiegUndKernAnteile) {
  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  // f1 stands in the tower twice but must appear once in the core, with the items kept in tower
  // order.
  const Json einer = eb::aus_durchgang(einzeln(lauf({"f1", "f2", "f3", "f1"}, "sieg", 13, "a")), std::nullopt, bi);
  EXPECT_EQ(einer["name"], "Flamme Tag 13");
  EXPECT_EQ(einer["core"], Json::parse(R"(["f1", "f2", "f3"])"));
  EXPECT_TRUE(einer["flex"].empty());
  // One observation cannot separate core from flex, so the core is marked as not backed by
  // evidence although it is filled.
  EXPECT_EQ(einer["kern_belegt"], false);
  EXPECT_EQ(einer["quelle_ids"], Json::parse(R"(["a"])"));
  EXPECT_EQ(einer["description"],
            "Aus 1 Sieg deiner Flamme-Laeufe. Aus einer einzigen Beobachtung - Kern und Kuer sind nicht unterscheidbar, "
            "alle Items gelten als Kern.");
  // Day 0 gives no day to name, so the suggestion is the archetype alone, without a "Tag" part.
  EXPECT_EQ(eb::namensvorschlag(Laufliste(Json::array({lauf({"f1"}, "sieg", 0, "x")})).runs(), bi), "Flamme");

  // Five runs, f4 in three of them: share 0.6, core; f5 in two: flex.
  Json fuenf = Json::array();
  // The runs differ in one respect each: the last is the only defeat, the first has no date, and
  // the days rise from 5 to 9. The expectations below rely on this.
  for (int i = 0; i < 5; ++i) {
    std::vector<std::string> t{"f1"};
    if (i < 3) t.push_back("f4");
    if (i < 2) t.push_back("f5");
    fuenf.push_back(lauf(t, i == 4 ? "niederlage" : "sieg", 5 + i, "r" + std::to_string(i), i ? "2026-07-2" + std::to_string(i) : ""));
  }
  const Laufliste fuenf_liste(fuenf);
  // No threshold is passed, so the default of 60 % applies. It is inclusive: f4 with 3 / 5 = 0.6
  // is just in the core, f5 with 2 / 5 = 0.4 is not.
  const Json b = eb::aus_durchgaengen(fuenf_liste.runs(), std::nullopt, bi);
  EXPECT_EQ(b["core"], Json::parse(R"(["f1", "f4"])"));
  EXPECT_EQ(b["flex"], Json::parse(R"(["f5"])"));
  EXPECT_EQ(b["items"], Json::parse(R"(["f1", "f4", "f5"])"));
  EXPECT_EQ(b["name"], "Flamme 5 Durchgaenge");
  EXPECT_EQ(b["quelle_siege"], 4);
  // Day 9 belongs to the run that was lost, so the best day is taken over all source runs and not
  // just over the wins.
  EXPECT_EQ(b["quelle_tag_bestes"], 9);
  // One undated run is enough to leave the start of the period open, even though the other four
  // carry dates. The end is still the latest date known.
  EXPECT_TRUE(b["quelle_datum_von"].is_null());
  EXPECT_EQ(b["quelle_datum_bis"], "2026-07-24");
  // "2 von 3" is the size of the core against all items of the build, here f1 and f4 out of f1, f4
  // and f5.
  EXPECT_EQ(b["description"],
            "Aus 5 Durchgaengen (4 Siege) deiner Flamme-Laeufe. Kern: Items in mindestens 60 % dieser Durchgaenge (2 von 3).");
  // A threshold no percentage holds (a hand-edited store) is named as no figure.
  Json schwelle = b;
  schwelle["kern_schwelle"] = 1e300;
  EXPECT_EQ(eb::beschreibung(schwelle),
            "Aus 5 Durchgaengen (4 Siege) deiner Flamme-Laeufe. Kern: Items in mindestens – % dieser Durchgaenge (2 von 3).");
  // Starts above any possible share, so the first entry passes. After that the shares must not
  // rise, while equal neighbours are allowed.
  double vorher = 2;
  for (const auto& d : b["kern_details"]) {
    EXPECT_LE(d["anteil"].get<double>(), vorher);
    vorher = d["anteil"].get<double>();
  }
  // With the wins-only flag the defeat is dropped before the build is formed, and the suggested
  // name counts wins instead of runs.
  EXPECT_EQ(eb::aus_durchgaengen(fuenf_liste.runs(), std::nullopt, bi, true)["name"], "Flamme 4 Siege");

  // Two runs: an item held in one of them is flex.
  const Json zwei = eb::aus_durchgaengen(
      Laufliste(Json::array({lauf({"f1", "f2"}, "sieg", 3, "p"), lauf({"f1"}, "sieg", 4, "q")})).runs(),
      std::string("  Mein Name "), bi);
  // f2 is held in one run of two, a share of 0.5, which is below the default threshold.
  EXPECT_EQ(zwei["flex"], Json::parse(R"(["f2"])"));
  // A name that is handed in replaces the suggestion, after the blanks around it are trimmed.
  EXPECT_EQ(zwei["name"], "Mein Name");
}

// The description names the group its tally counts over, also where the tower's
// archetype (its top pack) is another word: a Flame tower named after a meta build.
TEST(EigeneBuildsAbleiten, BeschreibungNenntDieGruppe) {
  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  // e1 completes the meta build's core and sets the group, while two Flame items against one Frost
  // item set the archetype. That makes the two words differ.
  const Json b = eb::aus_durchgang(einzeln(lauf({"e1", "f1", "f2"}, "sieg", 9, "m")), std::nullopt, bi);
  EXPECT_EQ(b["gruppe"], "Feuersturm");
  EXPECT_EQ(b["archetyp"], "Flamme");
  EXPECT_TRUE(b["description"].get<std::string>().starts_with("Aus 1 Sieg deiner Feuersturm-Laeufe.")) << b["description"];
  // An older record without a group names its archetype, as before.
  Json alt = b;
  alt.erase("gruppe");
  EXPECT_TRUE(eb::beschreibung(alt).starts_with("Aus 1 Sieg deiner Flamme-Laeufe.")) << eb::beschreibung(alt);
}

// Earlier versions stored a run's German description as the note of a build saved
// from it; that text is no note of the user's. A note the user wrote stays.
TEST(EigeneBuilds, NotizDesNutzers) {
  // Has the wording that a build from one Frost win gets as its description, so the cases below
  // can store it in either field.
  const std::string text = "Aus 1 Sieg deiner Frost-Laeufe. Aus einer einzigen Beobachtung - Kern und Kuer sind "
                           "nicht unterscheidbar, alle Items gelten als Kern.";
  struct Fall {
    const char* was;
    Json build;
    std::string notiz;
  };
  // A note is dropped if, once trimmed, it equals the record's own description. Without a
  // description nothing can match, so the note stays, and a note that is not text counts as empty
  // instead of raising an error.
  const Fall faelle[] = {
      {"keine Notiz", {{"description", text}}, ""},
      {"leere Notiz", {{"description", text}, {"notiz", ""}}, ""},
      {"die Beschreibung als Notiz", {{"description", text}, {"notiz", text}}, ""},
      {"mit Blanks drumherum", {{"description", text}, {"notiz", "  " + text + " "}}, ""},
      {"eigene Notiz", {{"description", text}, {"notiz", " Nur mit Frostschild spielen "}}, "Nur mit Frostschild spielen"},
      {"eigene Notiz ohne Beschreibung", {{"notiz", "gut"}}, "gut"},
      {"Notiz kein Text", {{"description", text}, {"notiz", nullptr}}, ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(eb::notiz_des_nutzers(f.build), f.notiz) << f.was;
}

TEST(EigeneBuildsAbleiten, FehlerUndGegnerSiege) {
  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  // Turns the outcome into text so that the exact message can be compared. Only invalid_argument
  // is caught; an exception of another type escapes and fails the test.
  const auto meldung = [&](const Json& runs, bool nur_siege) {
    try {
      eb::aus_durchgaengen(Laufliste(runs).runs(), std::nullopt, bi, nur_siege);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("kein Fehler");
  };
  // There is a run here, but the wins-only filter removes it. That case has its own message,
  // separate from having no runs to begin with.
  EXPECT_EQ(meldung(Json::array({lauf({"f1"}, "niederlage", 3, "x")}), true),
            "Unter den gewaehlten Durchgaengen ist kein Sieg.");
  EXPECT_EQ(meldung(Json::array(), false), "Ohne Durchgang laesst sich kein Build bilden.");
  // An entry that is no record yields no usable run, so the outcome is the same as for an empty
  // archive.
  EXPECT_EQ(meldung(Json::array({"kein Lauf"}), false), "Ohne Durchgang laesst sich kein Build bilden.");

  Json gegner = Json::array({lauf({"f1", "f2"}, "sieg", 12, "gegner-1"), lauf({"f1", "f2"}, "sieg", 13, "gegner-2")});
  // Marks both wins as taken from opponents' towers. Since no run of the user's own remains, the
  // description must not speak of "deiner" runs.
  for (auto& g : gegner) g["quelle"] = "gegner";
  const Json b = eb::aus_durchgaengen(Laufliste(gegner).runs(), std::nullopt, bi);
  EXPECT_EQ(b["quelle_gegner"], 2);
  EXPECT_TRUE(b["description"].get<std::string>().starts_with("Aus 2 Siegen - alle von gegnerischen Tuermen (")) << b["description"];
}

TEST(EigeneBuildsVerwalten, AnlegenUmbenennenLoeschenNotiz) {
  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  Json vorlage = eb::aus_durchgang(einzeln(lauf({"f1", "f2"}, "sieg", 13, "a")), std::string("Mein Testbuild"), bi);
  // The return value is the record as stored, with the slug and creation time filled in and the
  // name possibly changed. Callers need it to learn the final slug.
  const Json erster = eb::anlegen(vorlage, ordner);
  EXPECT_EQ(erster["slug"], "eigen-mein-testbuild");
  EXPECT_FALSE(erster["erstellt"].is_null());
  ASSERT_EQ(eb::alle(ordner).size(), 1u);
  // The lookup also accepts the display name and ignores case; the slug itself is spelled
  // differently.
  EXPECT_EQ(eb::nach_slug("MEIN TESTBUILD", ordner)->slug, "eigen-mein-testbuild");

  // Names are compared without regard to case, so this one collides with "Mein Testbuild". The
  // name gets " (2)" and the slug follows with "-2", which keeps both unique.
  vorlage["name"] = "mein testbuild";
  const Json zweiter = eb::anlegen(vorlage, ordner);
  EXPECT_EQ(zweiter["name"], "mein testbuild (2)");
  EXPECT_EQ(zweiter["slug"], "eigen-mein-testbuild-2");
  vorlage["name"] = "feuersturm";  // a meta build's name in another case
  EXPECT_EQ(eb::anlegen(vorlage, ordner)["name"], "feuersturm (2)");
  // No character of this name can go into a slug, so the base falls back to "build".
  vorlage["name"] = "!!!";
  EXPECT_EQ(eb::anlegen(vorlage, ordner)["slug"], "eigen-build");
  // The slug base is cut at 40 characters: of the 60 x only 40 remain and the rest of the name is
  // lost. The folding of umlauts, sharp s and accents is therefore checked on slug_basis directly.
  vorlage["name"] = std::string(60, 'x') + "Ärger Straße";
  EXPECT_EQ(eb::anlegen(vorlage, ordner)["slug"], "eigen-" + std::string(40, 'x'));
  EXPECT_EQ(eb::slug_basis("Ärger Straße é"), "arger-strasse-e");

  // Renaming changes only the display name. The slug stays, so anything that refers to the build
  // by slug still finds it.
  const auto umbenannt = eb::umbenennen("eigen-mein-testbuild", "Flamme", ordner);
  EXPECT_EQ(umbenannt.slug, "eigen-mein-testbuild");
  EXPECT_EQ(umbenannt.name, "Flamme");
  EXPECT_EQ(eb::umbenennen("eigen-mein-testbuild", "Flamme", ordner).name, "Flamme");  // its own name is free
  EXPECT_THROW(eb::umbenennen("eigen-mein-testbuild", "   ", ordner), std::invalid_argument);
  // Written out instead of EXPECT_THROW because the message matters too; ADD_FAILURE catches the
  // case that nothing is thrown.
  try {
    eb::umbenennen("gibt-es-nicht", "X", ordner);
    ADD_FAILURE();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Eigener Build 'gibt-es-nicht' ist nicht vorhanden.");
  }
  // A note of blanks clears the note to an empty string, and other notes are stored trimmed.
  EXPECT_EQ(eb::notiz_setzen("eigen-build", "   ", ordner)["notiz"], "");
  EXPECT_EQ(eb::notiz_setzen("eigen-build", " gut ", ordner)["notiz"], "gut");

  const auto vorher = eb::alle(ordner).size();
  EXPECT_TRUE(eb::loeschen("eigen-build", ordner));
  // Deleting a second time reports false and must not remove anything else, which the size check
  // below confirms with a difference of exactly one.
  EXPECT_FALSE(eb::loeschen("eigen-build", ordner));
  EXPECT_EQ(eb::alle(ordner).size(), vorher - 1);
  EXPECT_TRUE(eb::verzicht(ordner).empty());  // a hand-made build leaves the opt-outs alone
}

TEST(EigeneBuildsVerwalten, AutomatischeVorlageLoeschenVerzichtet) {
  const fs::path ordner = datenordner();
  // The flag "automatisch" together with a group marks a build as a maintained template. Deleting
  // it must leave an opt-out for the group, or the next maintenance pass would create it again.
  Json b = {{"name", "Flamme"}, {"items", {"f1"}}, {"core", {"f1"}}, {"gruppe", "Flamme"}, {"automatisch", true}};
  const std::string slug = eb::anlegen(b, ordner)["slug"];
  EXPECT_TRUE(eb::loeschen(slug, ordner));
  EXPECT_EQ(eb::verzicht(ordner), std::vector<std::string>{"Flamme"});
  EXPECT_TRUE(eb::verzicht_aufheben("Flamme", ordner));
  // The opt-out is already gone, so a second lifting reports that there was nothing to lift.
  EXPECT_FALSE(eb::verzicht_aufheben("Flamme", ordner));
  EXPECT_TRUE(eb::verzicht(ordner).empty());
}

TEST(EigeneBuildsVerwalten, GleichzeitigeAenderungenGehenNichtVerloren) {
  const fs::path ordner = datenordner();
  std::vector<std::thread> faeden;
  // Each thread uses one name five times, so the threads compete for the store while the suffix
  // for taken names is worked out too. The thread number is captured by value because the loop
  // variable keeps changing.
  for (int f = 0; f < 4; ++f)
    faeden.emplace_back([&, f] {
      for (int i = 0; i < 5; ++i)
        eb::anlegen(Json{{"name", "B" + std::to_string(f)}, {"items", {"f1"}}, {"core", {"f1"}}}, ordner);
    });
  for (auto& t : faeden) t.join();
  // 4 threads times 5 builds. If two threads read the same state and both wrote it back, one build
  // would be missing.
  EXPECT_EQ(eb::alle(ordner).size(), 20u);
}

TEST(EigeneBuildsBilanz, VertrauensregelUndGruppe) {
  // Few runs are given as plain counts, and a percentage appears only with more, as in 9 of 20 =
  // 45 %. More hits than runs are capped, so 7 of 5 reads as 5 of 5. Zero or null totals mean
  // nothing was decided, while a value that is no number gives "keine Angabe".
  struct Fall {
    Json treffer, gesamt;
    const char* text;
  } faelle[] = {{1, 1, "1 Sieg"},
                {0, 1, "1 Niederlage"},
                {3, 4, "3 von 4 gewonnen"},
                {7, 5, "5 von 5 gewonnen"},
                {9, 20, "45 % (9 von 20)"},
                {5, 0, "noch kein gewerteter Durchgang"},
                {nullptr, nullptr, "noch kein gewerteter Durchgang"},
                {"x", 3, "keine Angabe"}};
  for (const auto& f : faelle) EXPECT_EQ(eb::quote_text(f.treffer, f.gesamt), f.text);
  EXPECT_EQ(eb::bilanz_text(3, 4, 14), "3 von 4 gewonnen, bester Tag 14");
  // A best day of 0 means none is known, so that part of the sentence is left out.
  EXPECT_EQ(eb::bilanz_text(3, 4, 0), "3 von 4 gewonnen");

  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  // Runs a and b fall into the build's group, but c with its Frost items does not and must stay
  // out of the tally.
  Json runs = Json::array({lauf({"f1", "f2"}, "sieg", 9, "a"), lauf({"f1", "f3"}, "niederlage", 6, "b"),
                           lauf({"e1", "e2"}, "sieg", 4, "c")});
  const Json build = eb::aus_durchgang(einzeln(runs[0]), std::nullopt, bi);
  auto e = eb::bilanz(build, Laufliste(runs).runs(), bi);
  EXPECT_EQ(e.gruppe, build["gruppe"]);
  EXPECT_EQ(e.spiele, 2);
  EXPECT_EQ(e.siege, 1);
  EXPECT_FALSE(e.quote);  // 2 decided runs
  EXPECT_EQ(e.quote_text, "1 von 2 gewonnen");
  // The build's core is f1 and f2. Run a holds both and run b only f1, so the mean is (2 + 1) / 2
  // = 1.5.
  EXPECT_EQ(e.kern_treffer_schnitt, 1.5);
  // Only run a is among the build's source ids.
  EXPECT_EQ(e.quelle_gefunden, 1);
  EXPECT_EQ(e.bilanz_text, "1 von 2 gewonnen, bester Tag 9");
  runs.push_back(lauf({"f1", "f2"}, "sieg", 11, "d"));
  e = eb::bilanz(build, Laufliste(runs).runs(), bi);
  ASSERT_TRUE(e.quote);
  // With three decided runs the rate is given: 2 / 3, rounded to three places.
  EXPECT_EQ(*e.quote, 0.667);

  // With an empty group the tally falls back to the build's name. The name is one that no run can
  // match, so the result shows where it came from.
  Json ohne_gruppe = build;
  ohne_gruppe["gruppe"] = "";
  ohne_gruppe["name"] = "Niemand";
  EXPECT_EQ(eb::bilanz(ohne_gruppe, Laufliste(runs).runs(), bi).gruppe, "Niemand");
}

TEST(EigeneBuildsPflege, VorlagenEntstehenUndFolgenDenSiegen) {
  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  // Flame has two wins and a defeat, Frost a single win. Two wins are enough for a template and
  // one is not, so Frost is only reported, with its win count in brackets.
  Json runs = Json::array({lauf({"f1", "f2", "f3"}, "sieg", 9, "a"), lauf({"f1", "f2"}, "sieg", 7, "b"),
                           lauf({"e2", "e3"}, "sieg", 5, "c"), lauf({"f1", "f2"}, "niederlage", 3, "d")});
  auto b = eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner);
  ASSERT_EQ(b.angelegt, std::vector<std::string>{"Flamme"});
  EXPECT_EQ(b.zu_wenig, std::vector<std::string>{"Frost (1)"});
  auto alle = eb::alle(ordner);
  ASSERT_EQ(alle.size(), 1u);
  EXPECT_EQ(alle[0].roh["automatisch"], true);
  // The defeat d belongs to the group but is not a source, as templates are built from wins alone.
  EXPECT_TRUE(alle[0].roh["description"].get<std::string>().starts_with("Aus 2 Siegen deiner Flamme-Laeufe.")) << alle[0].roh;
  EXPECT_EQ(alle[0].roh["quelle_gegner"], 0);

  // Nothing new: nothing written.
  const auto zeit = fs::last_write_time(eb::pfad(ordner));
  const std::string vorher = test::lesen(eb::pfad(ordner));
  b = eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner);
  EXPECT_TRUE(b.angelegt.empty() && b.erneuert.empty());
  EXPECT_EQ(b.unveraendert, std::vector<std::string>{"Flamme"});
  EXPECT_EQ(fs::last_write_time(eb::pfad(ordner)), zeit);
  EXPECT_EQ(test::lesen(eb::pfad(ordner)), vorher);

  // The user's name and note survive a refresh; a hand-made build of the group stays as it was;
  // a pass that refreshes one group and creates another keeps both.
  const std::string slug = alle[0].slug;
  eb::umbenennen(slug, "Mein eigener Name", ordner);
  eb::notiz_setzen(slug, "Notiz des Nutzers", ordner);
  const Json hand = eb::anlegen(eb::aus_durchgang(einzeln(runs[0]), std::string("Handgemacht"), bi), ordner);
  // Day 99 makes the refresh visible in the best day, and the extra Frost win lifts that group to
  // the two it needs. One pass then has to do a refresh and a creation.
  runs.push_back(lauf({"f1", "f2", "f4"}, "sieg", 99, "e", "2099-01-01"));
  runs.push_back(lauf({"e2", "e3"}, "sieg", 6, "f"));
  b = eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner);
  // The report names a refreshed template by its current name, while the opt-out further down
  // names the group.
  EXPECT_EQ(b.erneuert, std::vector<std::string>{"Mein eigener Name"});
  EXPECT_EQ(b.angelegt, std::vector<std::string>{"Frost"});
  const Json erneuert = eb::nach_slug(slug, ordner)->roh;
  EXPECT_EQ(erneuert["name"], "Mein eigener Name");
  EXPECT_EQ(erneuert["notiz"], "Notiz des Nutzers");
  // The wins a, b and e; the defeat d is still left out.
  EXPECT_EQ(erneuert["quelle_anzahl"], 3);
  EXPECT_EQ(erneuert["quelle_tag_bestes"], 99);
  // Compares the whole record with what was returned on creation, so a change to any field of the
  // hand-made build would fail.
  EXPECT_EQ(eb::nach_slug(hand["slug"], ordner)->roh, hand);
  EXPECT_FALSE(hand.contains("automatisch"));
  EXPECT_EQ(eb::alle(ordner).size(), 3u);

  // Deleting a template opts its group out until the opt-out is lifted.
  EXPECT_TRUE(eb::loeschen(slug, ordner));
  b = eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner);
  EXPECT_EQ(b.verzichtet, std::vector<std::string>{"Flamme"});
  EXPECT_TRUE(b.angelegt.empty());
  EXPECT_TRUE(eb::verzicht_aufheben("Flamme", ordner));
  // The same runs suffice to create the template again, and the hand-made build of the same group
  // does not stand in its way.
  EXPECT_EQ(eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner).angelegt, std::vector<std::string>{"Flamme"});
}

TEST(EigeneBuildsPflege, GegnerSiegeZaehlenMit) {
  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  // One win of the user's own would be too few for a template, so one can only come about if the
  // two opponents' wins are counted as well: 1 + 2 = 3.
  Json runs = Json::array({lauf({"f1", "f2"}, "sieg", 9, "a")});
  for (int tag : {12, 13}) {
    Json g = lauf({"f1", "f2"}, "sieg", tag, "gegner-" + std::to_string(tag));
    g["quelle"] = "gegner";
    runs.push_back(g);
  }
  const auto b = eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner, false);
  ASSERT_EQ(b.angelegt.size(), 1u);
  const Json t = eb::alle(ordner)[0].roh;
  EXPECT_EQ(t["quelle_anzahl"], 3);
  EXPECT_EQ(t["quelle_gegner"], 2);
  EXPECT_NE(t["description"].get<std::string>().find("gegnerischen Tuermen"), std::string::npos);
}

TEST(EigeneBuildsPflege, UmbenennenWaehrendDerPflegeGehtNichtVerloren) {
  const fs::path ordner = datenordner();
  const build_identity::BuildIdentity bi(ordner);
  Json runs = Json::array({lauf({"f1", "f2"}, "sieg", 9, "a"), lauf({"f1", "f2"}, "sieg", 7, "b")});
  // The first pass creates the template before the thread starts, so that the slug to rename
  // exists.
  eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner);
  const std::string slug = eb::alle(ordner)[0].slug;
  // A third win gives the passes below something to refresh. Without it they would write nothing
  // and could not get in the way of the renaming.
  runs.push_back(lauf({"f1", "f3"}, "sieg", 8, "c"));
  std::thread umbenennen([&] {
    for (int i = 0; i < 20; ++i) eb::umbenennen(slug, "Name " + std::to_string(i), ordner);
  });
  // The passes run while the other thread renames. A pass that wrote back an entry read earlier
  // would bring an old name back.
  for (int i = 0; i < 5; ++i) eb::automatisch_pflegen(Laufliste(runs).runs(), &bi, ordner);
  umbenennen.join();
  const Json t = eb::nach_slug(slug, ordner)->roh;
  // The last rename must win, whatever the interleaving. The source count of 3 checks the other
  // direction: no rename may overwrite the refreshed template with its older state.
  EXPECT_EQ(t["name"], "Name 19");
  EXPECT_EQ(t["quelle_anzahl"], 3);
}

// The two developer self-checks on a small archive of shipped items, each as a process.
TEST(EigeneBuildsSelbstpruefung, BeideBestehenAufEinemArchiv) {
  const auto items = json_io::lesen(test::quellbaum() / "data" / "items.json").value();
  // Takes up to the first eight items of each pack from the shipped data. Both lists must end up
  // non-empty, since the towers below index them modulo their size.
  std::vector<std::string> flamme, frost;
  for (const auto& e : items) {
    if (e["pack"] == "Flame" && flamme.size() < 8) flamme.push_back(e["slug"]);
    if (e["pack"] == "Frost" && frost.size() < 8) frost.push_back(e["slug"]);
  }
  Json runs = Json::array();
  int k = 0;
  for (const auto& [gruppe, ergebnis] : std::vector<std::pair<std::vector<std::string>*, const char*>>{
           {&flamme, "sieg"}, {&flamme, "sieg"}, {&flamme, "sieg"}, {&flamme, "niederlage"}, {&frost, "sieg"}, {&frost, "sieg"}}) {
    std::vector<std::string> turm;
    // Each run shifts the window by one item: with eight items, run 0 takes 0 to 4 and run 1 takes
    // 1 to 5. Neighbouring towers share four of five items, which gives cores and flex items to
    // check; at the end the index wraps round.
    for (int p = 0; p < 5; ++p) turm.push_back((*gruppe)[static_cast<std::size_t>(k + p) % gruppe->size()]);
    // The counter also sets day, id and date, so the runs stay distinct. The date takes it as a
    // single digit, which allows at most ten runs.
    runs.push_back(lauf(turm, ergebnis, 8 + k, "id" + std::to_string(k), "2026-07-1" + std::to_string(k)));
    ++k;
  }
  // The self-checks run as processes of their own and can only see what is on disk, so the archive
  // has to be written before they start.
  test::schreiben(pfade::daten_dir() / "verlauf.json", json_io::text(Json{{"version", 1}, {"durchgaenge", runs}}, 1));
  const auto eigene = test::ausfuehren({test::programm("quarn-dev").string(), "eigene_builds"});
  EXPECT_EQ(eigene.code, 0) << eigene.ausgabe;
  // The closing line is checked as well as the exit code, so a check that ended early with code 0
  // would still be noticed.
  EXPECT_NE(eigene.ausgabe.find("eigene_builds: alle Pruefungen bestanden."), std::string::npos) << eigene.ausgabe;
  EXPECT_EQ(eigene.ausgabe.find("FEHLER"), std::string::npos) << eigene.ausgabe;
  EXPECT_FALSE(fs::exists(eb::pfad()));  // the real store is never written
  const auto identitaet = test::ausfuehren({test::programm("quarn-dev").string(), "build_identity"});
  EXPECT_EQ(identitaet.code, 0) << identitaet.ausgabe;
  EXPECT_NE(identitaet.ausgabe.find("Alle Pruefungen bestanden."), std::string::npos) << identitaet.ausgabe;
  // An unknown option ends with code 2 instead of being ignored.
  EXPECT_EQ(test::ausfuehren({test::programm("quarn-dev").string(), "eigene_builds", "--bogus"}).code, 2);
}

}  // namespace
}  // namespace qv
