// The catalog checker: its lexer on tricky C++ and the classification of calls
// and literals against a small catalog.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/katalog_pruefung.hpp"
#include "foundation/pfade.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace sp = sprache;
namespace fs = std::filesystem;
using Art = sp::Aufruf::Art;

// One piece of source with what the lexer must find in it, both lists in source order. A string
// that serves as the key of a call belongs to the calls and is not repeated among the literals.
struct Fall {
  const char* quelle;
  std::vector<std::pair<Art, std::string>> aufrufe;
  std::vector<std::string> literale;
};

TEST(KatalogPruefung, LexerFindetAufrufeUndLiterale) {
  // A call needs t as a whole identifier: "st(" and "t_(" are none, while qualified and member
  // calls count, and declarations of t do not. A string followed by more text gives a prefix, and
  // a format string is cut at its first brace, so "v.s.{}" becomes "v.s.". For a key chosen at run
  // time the call is dynamic and its strings remain literals, so "d.kurz" and "d.lang" are still
  // seen. An empty t() is not recorded.
  const Fall faelle[] = {
      {R"~(t("a.b");)~", {{Art::literal, "a.b"}}, {}},
      {R"~(x = sprache::t("a.b", {{"n", 1}});)~", {{Art::literal, "a.b"}}, {"n"}},
      {R"~(qv::sprache::t("a.b"); obj.t("c.d"); p->t("e.f");)~",
       {{Art::literal, "a.b"}, {Art::literal, "c.d"}, {Art::literal, "e.f"}}, {}},
      {R"~(return t("a." "b");)~", {{Art::literal, "a.b"}}, {}},
      {R"~(text("a.b"); st("c.d"); t_("e.f");)~", {}, {"a.b", "c.d", "e.f"}},
      {R"~(std::string t(std::string_view s); auto t(int);)~", {}, {}},
      {R"~(// t("im.kommentar")
          /* t("auch.hier") */ s = "t(\"im.text\")";)~",
       {}, {R"~(t("im.text"))~"}},
      {R"~(s = R"x(t("roh.text") )" )x"; t("nach.roh");)~", {{Art::literal, "nach.roh"}}, {R"~(t("roh.text") )" )~"}},
      {R"~(c = '"'; n = 1'000; t(u8"a.b"); q = '\'';)~", {{Art::literal, "a.b"}}, {}},
      {R"~(t("statistik.bereich." + name);)~", {{Art::vorsilbe, "statistik.bereich."}}, {}},
      {R"~(t(std::string("v.s.") + k);)~", {{Art::vorsilbe, "v.s."}}, {}},
      {R"~(t(fmt::format("v.s.{}", k));)~", {{Art::vorsilbe, "v.s."}}, {}},
      {R"~(t(std::string("a.b"));)~", {{Art::literal, "a.b"}}, {}},
      {R"~(t(kurz ? "d.kurz" : "d.lang", werte); t(schluessel); t();)~",
       {{Art::dynamisch, ""}, {Art::dynamisch, ""}}, {"d.kurz", "d.lang"}},
      {R"~(#include "foundation/sprache.hpp"
          t("a.b"s);)~", {{Art::literal, "a.b"}}, {"foundation/sprache.hpp"}},
  };
  for (const auto& f : faelle) {
    std::string grund;
    const auto z = sp::quelltext_zerlegen(f.quelle, &grund);
    // Ends the test on failure, because the result is dereferenced right after.
    ASSERT_TRUE(z) << f.quelle << ": " << grund;
    std::vector<std::pair<Art, std::string>> aufrufe;
    // Line numbers are left out of this comparison; the next test covers them.
    for (const auto& a : z->aufrufe) aufrufe.emplace_back(a.art, a.schluessel);
    std::vector<std::string> literale;
    for (const auto& l : z->literale) literale.push_back(l.text);
    EXPECT_EQ(aufrufe, f.aufrufe) << f.quelle;
    EXPECT_EQ(literale, f.literale) << f.quelle;
  }
}

TEST(KatalogPruefung, LexerZaehltZeilenUndMeldetOffeneLiterale) {
  const auto z = sp::quelltext_zerlegen("/* eins\nzwei */\nR\"(a\nb)\";\n\n  t(\"x.y\");\n");
  ASSERT_TRUE(z);
  ASSERT_EQ(z->aufrufe.size(), 1u);
  EXPECT_EQ(z->aufrufe[0].zeile, 6);
  // In order: a comment that never closes, a plain string broken by a newline, a raw string whose
  // end lacks its delimiter x, and a character literal without an end.
  for (const char* kaputt : {"/* offen", "s = \"offen\n\";", "R\"x(ohne ende)\"", "c = 'a"}) {
    std::string grund;
    EXPECT_FALSE(sp::quelltext_zerlegen(kaputt, &grund)) << kaputt;
    EXPECT_FALSE(grund.empty()) << kaputt;
  }
}

// The tests below rely on details of this table: the blank English "videzar.titel" is its one
// incomplete entry, "videzar.build" and "builds.titel" are the equal pairs, and the first entry is
// used on its own as a faultless catalog. "videzar.ansicht." counts as a group apart from
// "videzar.". A new entry changes the expected lists of unused keys.
const sp::Eintrag KATALOG[] = {
    {"ergebnis.sieg", {{{"de", "Sieg"}, {"en", "Victory"}}}},
    {"ergebnis.niederlage", {{{"de", "Niederlage"}, {"en", "Defeat"}}}},
    {"statistik.bereich.alle", {{{"de", "Alle"}, {"en", "All"}}}},
    {"statistik.bereich.siege", {{{"de", "Siege"}, {"en", "Wins"}}}},
    {"videzar.titel", {{{"de", "Titel"}, {"en", "  "}}}},
    {"videzar.build", {{{"de", "Build"}, {"en", "Build"}}}},
    {"videzar.bereit", {{{"de", "Bereit"}, {"en", "Ready"}}}},
    {"videzar.ansicht.kopf", {{{"de", "Kopf"}, {"en", "Head"}}}},
    {"builds.titel", {{{"de", "Builds"}, {"en", "Builds"}}}},
};

// The file name is fixed because the expected findings quote it with a line number, as in
// "probe_ansicht.cpp:2".
fs::path probe(const std::string& text) {
  const fs::path datei = test::neuer_ordner("probe") / "probe_ansicht.cpp";
  test::schreiben(datei, text);
  return datei;
}

TEST(KatalogPruefung, VergleichtKatalogUndQuelltext) {
  const fs::path datei = probe(
      "void f() {\n"
      "  t(\"erfunden.gibt.es.nicht\");\n"
      "  t(\"ergebnis.sieg\");\n"
      "  t(\"statistik.bereich.\" + bereich);\n"
      "  konfig(\"videzar.\");\n"
      "  const char* k = \"videzar.titel\";\n"
      "  t(k);\n"
      "}\n");
  const auto r = sp::pruefe_uebersetzungen(std::vector<fs::path>{datei}, KATALOG);
  // Findings name files without their folder, so the temporary path does not show up in them.
  EXPECT_EQ(r.geprueft, std::vector<std::string>{"probe_ansicht.cpp"});
  ASSERT_EQ(r.ohne_text.size(), 1u);
  EXPECT_EQ(r.ohne_text.begin()->first, "erfunden.gibt.es.nicht");
  EXPECT_EQ(r.ohne_text.begin()->second, std::vector<std::string>{"probe_ansicht.cpp:2"});
  // A text of blanks alone counts as missing, so "en" is listed although the entry has an English
  // version.
  EXPECT_EQ(r.halb, (std::map<std::string, std::vector<std::string>>{{"videzar.titel", {"en"}}}));
  // Sorted by key, not in catalog order, where "builds.titel" comes last.
  EXPECT_EQ(r.gleich, (std::vector<std::string>{"builds.titel", "videzar.build"}));
  // The prefix call uses both statistik keys; "videzar." alone uses nothing.
  EXPECT_EQ(r.ohne_nutzung, (std::vector<std::string>{"builds.titel", "ergebnis.niederlage", "videzar.ansicht.kopf",
                                                      "videzar.bereit", "videzar.build"}));
  // The prefix is listed under its call, while the matching catalog keys are taken as used.
  EXPECT_EQ(r.vorsilben.at("statistik.bereich."), std::vector<std::string>{"probe_ansicht.cpp:4"});
  EXPECT_EQ(r.verdacht.at("videzar."), std::vector<std::string>{"probe_ansicht.cpp:5"});
  EXPECT_EQ(r.unklar, std::vector<std::string>{"probe_ansicht.cpp:7"});
  // Groups that no source touches are not yet used; ergebnis and videzar are in use.
  EXPECT_EQ(r.noch_nicht_verwendet, (std::vector<std::string>{"builds.titel", "videzar.ansicht.kopf"}));
}

// The self-check's "no key without use": a group whose every use disappeared from the
// sources fails it, not only a lone unused key beside used ones.
TEST(KatalogPruefung, UngenutzteGruppeFaelltDurch) {
  // Uses eight of the nine keys and leaves out "builds.titel", the only key of its group.
  const std::string alle_genutzt =
      "t(\"ergebnis.sieg\"); t(\"ergebnis.niederlage\"); t(\"statistik.bereich.alle\"); t(\"statistik.bereich.siege\");\n"
      "t(\"videzar.titel\"); t(\"videzar.build\"); t(\"videzar.bereit\"); t(\"videzar.ansicht.kopf\");\n";
  // In the second case the builds group would merely be listed as not yet used, which must not
  // excuse it. In the third just one key is used and the other groups are untouched.
  const std::pair<std::string, bool> faelle[] = {
      {alle_genutzt + "t(\"builds.titel\");\n", true},
      {alle_genutzt, false},  // no source touches the builds group any more
      {"t(\"builds.titel\");\n", false},
  };
  for (const auto& [quelle, ok] : faelle) {
    const auto r = sp::pruefe_uebersetzungen(std::vector<fs::path>{probe("void f() {\n" + quelle + "}\n")}, KATALOG);
    EXPECT_EQ(sp::jeder_schluessel_genutzt(r), ok) << quelle;
  }
}

TEST(KatalogPruefung, BerichtZaehltMaengelUndNenntDenErfundenenSchluessel) {
  const fs::path datei = probe("void f() { t(\"erfunden.gibt.es.nicht\"); t(\"ergebnis.sieg\"); }\n");
  // GoogleTest allows one capture of stdout at a time, so each one has to be ended by
  // GetCapturedStdout before the next begins.
  testing::internal::CaptureStdout();
  const int maengel = sp::bericht(std::vector<fs::path>{datei}, KATALOG);
  const std::string aus = testing::internal::GetCapturedStdout();
  // Unused keys and equal texts are printed but not counted, otherwise "ergebnis.niederlage" alone
  // would raise the number.
  EXPECT_EQ(maengel, 2);  // the invented key and the blank English title
  EXPECT_NE(aus.find("   FEHLT  erfunden.gibt.es.nicht   (probe_ansicht.cpp:1)\n"), std::string::npos) << aus;
  EXPECT_NE(aus.find("   FEHLT  videzar.titel   ohne: en\n"), std::string::npos) << aus;
  EXPECT_NE(aus.find("   unbenutzt  ergebnis.niederlage\n"), std::string::npos) << aus;
  EXPECT_NE(aus.find("2 echte Maengel"), std::string::npos) << aus;

  const fs::path sauber = probe("void f() { t(\"ergebnis.sieg\"); }\n");
  // With the whole table the blank "videzar.titel" would count as a fault whatever the source
  // says, so zero needs a catalog of this one complete entry.
  const sp::Eintrag ein[] = {KATALOG[0]};
  testing::internal::CaptureStdout();
  EXPECT_EQ(sp::bericht(std::vector<fs::path>{sauber}, ein), 0);
  // Drops the text and ends the capture, so that later output reaches the console again.
  testing::internal::GetCapturedStdout();
}

TEST(KatalogPruefung, VorsilbeDesEchtenKatalogsDecktAlleZehnBereiche) {
  const fs::path datei = probe("void f(const std::string& b) {\n  t(\"statistik.bereich.\" + b);\n  pfad(\"videzar.\");\n}\n");
  testing::internal::CaptureStdout();
  // Without a second argument the report runs against the real catalog, so the ten below is its
  // number of keys that begin with "statistik.bereich.". Adding or removing such a key changes the
  // expected line.
  sp::bericht(std::vector<fs::path>{datei});
  const std::string aus = testing::internal::GetCapturedStdout();
  EXPECT_NE(aus.find("   t(f\"statistik.bereich.…\")  -> 10 Schluessel   (probe_ansicht.cpp:2)\n"), std::string::npos) << aus;
  EXPECT_NE(aus.find("   Vorsilben ohne t() daneben (KEINE Nutzung, nur Hinweis - meist Konfigurationspfade):\n"
                     "     videzar.  (probe_ansicht.cpp:3)\n"),
            std::string::npos)
      << aus;
  EXPECT_EQ(aus.find("unbenutzt  statistik.bereich."), std::string::npos);
  // A suspicious prefix is no use, not even of its group.
  EXPECT_NE(aus.find("   noch nicht verwendet  videzar.*   ("), std::string::npos) << aus;
}

TEST(KatalogPruefung, UnlesbareDateienWerdenGemeldetUndUebersprungen) {
  const fs::path ordner = test::neuer_ordner("unlesbar");
  // The bytes ff and fe never occur in UTF-8. They sit in a trailing comment, after a well-formed
  // call, to show that the whole file is rejected and not just the damaged part.
  test::schreiben(ordner / "kaputt.cpp", std::string("t(\"ergebnis.sieg\"); // \xff\xfe\n"));
  test::schreiben(ordner / "offen.cpp", "/* t(\"ergebnis.sieg\");\n");
  // "fehlt.cpp" is never written. The errors are expected in the order of this list.
  const std::vector<fs::path> dateien{ordner / "fehlt.cpp", ordner / "kaputt.cpp", ordner / "offen.cpp"};
  const auto r = sp::pruefe_uebersetzungen(dateien, KATALOG);
  ASSERT_EQ(r.fehler.size(), 3u);
  EXPECT_TRUE(r.fehler[0].starts_with("fehlt.cpp: "));
  EXPECT_EQ(r.fehler[1], "kaputt.cpp: kein gueltiges UTF-8");
  EXPECT_TRUE(r.fehler[2].starts_with("offen.cpp: Kommentar"));
  EXPECT_TRUE(r.ohne_text.empty());
  // Two of the files name "ergebnis.sieg", yet all keys stay unused: a file that cannot be read in
  // full contributes nothing.
  EXPECT_EQ(r.ohne_nutzung.size(), std::size(KATALOG));
}

TEST(KatalogPruefung, ProbeUndQuellbaum) {
  const auto p = sp::werkzeug_probe();
  EXPECT_TRUE(p.ohne_text);
  EXPECT_TRUE(p.ohne_nutzung);
  // The uninstalled program scans its own tree, never the catalog module itself.
  const auto dateien = sp::quelldateien();
  ASSERT_FALSE(dateien.empty());
  EXPECT_TRUE(std::ranges::any_of(dateien, [](const fs::path& d) { return d.filename() == "turmstreifen.cpp"; }));
  // Compares the generic form of the path, which has forward slashes on every platform, so the
  // same endings work on Windows.
  const auto endet = [](const fs::path& d, const char* pfad) { return d.generic_string().ends_with(pfad); };
  // The exclusion goes by the path within the tree and not by the bare file name, which the check
  // after it confirms with a second "sprache.cpp".
  EXPECT_TRUE(std::ranges::none_of(dateien, [&](const fs::path& d) { return endet(d, "/src/foundation/sprache.cpp"); }));
  // A file of that name elsewhere is a user of the catalog like any other.
  EXPECT_TRUE(std::ranges::any_of(dateien, [&](const fs::path& d) { return endet(d, "/tools/dev/sprache.cpp"); }));
}

TEST(KatalogPruefung, OhneQuellbaumZaehltJederSchluesselAlsUnbenutzt) {
  // The default paths are shared by the whole process, so they are kept here and put back below.
  // Until then the test uses only EXPECT, since an ASSERT would return early and leave later tests
  // with the empty folder.
  const auto vorher = pfade::vorgabe();
  auto ohne = vorher;
  ohne.projekt = test::neuer_ordner("installiert");
  pfade::vorgeben(ohne);
  EXPECT_FALSE(sp::quellbaum());
  // With nullopt the checker looks for the source files itself, and finds none under the
  // redirected project folder.
  const auto r = sp::pruefe_uebersetzungen(std::nullopt, KATALOG);
  EXPECT_TRUE(r.geprueft.empty());
  EXPECT_EQ(r.ohne_nutzung.size(), std::size(KATALOG));
  EXPECT_TRUE(r.noch_nicht_verwendet.empty());  // nothing scanned: nothing is excused
  testing::internal::CaptureStdout();
  sp::bericht(std::nullopt, KATALOG);
  const std::string aus = testing::internal::GetCapturedStdout();
  // Comes after the report, which still has to see the folder without sources, and before the last
  // check.
  pfade::vorgeben(vorher);
  EXPECT_NE(aus.find("Geprueft: 0 Dateien\nKeine Quelltexte: "), std::string::npos) << aus;
}

// A source tree is one that holds the sources: an empty src folder beside an
// installed program is none, and a tree without a view's folder has no sources of it.
TEST(KatalogPruefung, QuellbaumNurMitQuellen) {
  const auto vorher = pfade::vorgabe();
  struct Fall {
    const char* name;
    std::vector<std::string> dateien;  // "ordner/" makes a folder
    bool baum;
    bool statistik;  // sources of src/views/statistics found
  };
  // Only the rows with both "CMakeLists.txt" and "src/foundation/sprache.cpp" count as a tree;
  // sources without the build file do not. The statistics sources are found only inside such a
  // tree, so "src_mit_ansicht" yields none although its file exists, and an existing but empty
  // folder yields none either.
  const Fall faelle[] = {
      {"leer", {}, false, false},
      {"leeres_src", {"src/"}, false, false},
      {"src_mit_ansicht", {"src/views/statistics/view_statistik.cpp"}, false, false},
      {"ohne_bauplan", {"src/foundation/sprache.cpp", "src/views/statistics/view_statistik.cpp"}, false, false},
      {"baum_ohne_ansicht", {"CMakeLists.txt", "src/foundation/sprache.cpp", "src/views/statistics/"}, true, false},
      {"baum", {"CMakeLists.txt", "src/foundation/sprache.cpp", "src/views/statistics/view_statistik.cpp"}, true, true},
  };
  for (const auto& f : faelle) {
    const fs::path wurzel = test::neuer_ordner(f.name);
    for (const auto& d : f.dateien) {
      // A trailing slash asks for an empty folder, which is how a row tells a missing folder from
      // one without files.
      if (d.ends_with('/')) fs::create_directories(wurzel / d);
      else test::schreiben(wurzel / d, "// Quelle\n");
    }
    // Starts from a copy of the current paths, so that only the project folder differs.
    auto mit = vorher;
    mit.projekt = wurzel;
    pfade::vorgeben(mit);
    const auto baum = sp::quellbaum();
    const auto quellen = sp::quellen_in("src/views/statistics");
    // Both results are already held in locals, so the paths can be restored before the checks; the
    // ASSERT below may leave the test at once.
    pfade::vorgeben(vorher);
    EXPECT_EQ(baum.has_value(), f.baum) << f.name;
    if (baum) EXPECT_EQ(*baum, wurzel) << f.name;
    ASSERT_EQ(quellen.has_value(), f.statistik) << f.name;
    if (quellen) EXPECT_EQ(*quellen, std::vector<fs::path>{wurzel / "src/views/statistics/view_statistik.cpp"});
  }
}

}  // namespace
}  // namespace qv
