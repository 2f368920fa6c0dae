// Storage locations: modes, the moved root, data-file names and the listing.
#include <gtest/gtest.h>

#include <regex>

#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;

// Gives each test two folders of its own: lokal plays the user's application data, prog the
// program or project folder. Tests that depend on the mode set it themselves through
// pfade::vorgeben and compare the answers with paths built from these members.
struct Pfade : ::testing::Test {
  fs::path lokal = test::neuer_ordner("lokal");
  fs::path prog = test::neuer_ordner("programm");
  // Built from lokal, so it has to stay declared after it: members are initialised in declaration
  // order.
  fs::path ordner = lokal / "QuarnVidezar";

  // The environment belongs to the whole process, and some tests below change it. Setting both
  // variables again here keeps a moved root or an empty LOCALAPPDATA from leaking into the next
  // test.
  void SetUp() override {
    pfade::Zwischenstand::saat_ueberspringen();
    ::setenv("LOCALAPPDATA", lokal.c_str(), 1);
    ::unsetenv("QUARN_DATEN");
  }
};

TEST_F(Pfade, InstalliertLiegtAllesImNutzerordner) {
  pfade::vorgeben({.gefroren = true, .programm = prog});
  EXPECT_EQ(pfade::schreib_wurzel(), ordner);
  EXPECT_EQ(pfade::daten_dir(), ordner / "data");
  EXPECT_EQ(pfade::berichte_dir(), ordner / "reports");
  EXPECT_EQ(pfade::app_bilder_dir(), ordner / "shots" / "app");
  EXPECT_EQ(pfade::mitschnitt_dir(), ordner / "mitschnitt");
  EXPECT_EQ(pfade::protokoll_dir(), ordner / "protokoll");
  // Asking for the path is enough to create the folder, its parent shots included.
  EXPECT_TRUE(fs::is_directory(ordner / "shots" / "app"));
  // Without an unpack folder the shipped files lie beside the executable.
  EXPECT_EQ(pfade::res_dir(), prog);
  // An unpack folder that is named but does not exist counts as none, so the answer falls back to
  // the executable's folder.
  pfade::vorgeben({.gefroren = true, .programm = prog, .entpackt = lokal / "fehlt"});
  EXPECT_EQ(pfade::res_dir(), prog);
  // lokal does exist, so it now takes precedence over prog as the place of the shipped files.
  pfade::vorgeben({.gefroren = true, .programm = prog, .entpackt = lokal});
  EXPECT_EQ(pfade::res_daten_dir(), lokal / "data");
}

TEST_F(Pfade, EntwicklungNutztDenProgrammordner) {
  pfade::vorgeben({.gefroren = false, .projekt = prog});
  EXPECT_EQ(pfade::daten_dir(), prog / "data");
  EXPECT_EQ(pfade::berichte_dir(), prog / "reports");
  EXPECT_EQ(pfade::bilder_dir(), prog / "shots");
  // In development the shipped data and the written data are one and the same folder.
  EXPECT_EQ(pfade::res_daten_dir(), pfade::daten_dir());
  // The settings stay in the user's folder even when everything else lies in the project.
  EXPECT_EQ(pfade::konfig_dir(), ordner);
}

TEST_F(Pfade, WurzelFolgtQuarnDatenBeimNaechstenAufruf) {
  pfade::vorgeben({.gefroren = true, .programm = prog});
  // HOME has to be set for this test, since a path cannot be built from the null pointer getenv
  // returns for a missing variable.
  const fs::path heim = std::getenv("HOME");
  // The case "relativ" resolves against the working directory, so that must be a folder the test
  // knows.
  fs::current_path(prog);
  struct Fall { std::string wert; fs::path wurzel; };
  // An empty or blank value counts as unset and gives the user folder. Blanks around a path are
  // cut off, so a leading space and a trailing tab still lead to lokal / "w"; a tilde stands for
  // HOME, alone or before a slash.
  const Fall faelle[] = {
      {"", ordner},
      {"   ", ordner},
      {" " + (lokal / "w").string() + "\t", lokal / "w"},
      {"~", heim},
      {"~/daten", heim / "daten"},
      {"relativ", prog / "relativ"},
  };
  // The mode is set once, before the loop. Each round changes only the variable, so a root
  // remembered from the round before would fail here.
  for (const auto& f : faelle) {
    ::setenv("QUARN_DATEN", f.wert.c_str(), 1);
    EXPECT_EQ(pfade::schreib_wurzel(), f.wurzel) << "'" << f.wert << "'";
    EXPECT_EQ(pfade::berichte_dir(), f.wurzel / "reports") << f.wert;
    // Settings and recordings do not move with the root; the reports above do.
    EXPECT_EQ(pfade::konfig_dir(), ordner) << f.wert;
    EXPECT_EQ(pfade::mitschnitt_dir(), ordner / "mitschnitt") << f.wert;
  }
}

TEST_F(Pfade, OhneLocalAppDataGiltDasHeim) {
  ::setenv("LOCALAPPDATA", "", 1);
  // A variable that is set but empty is treated like a missing one, otherwise the result would be
  // a relative path.
  EXPECT_EQ(pfade::konfig_dir(), fs::path(std::getenv("HOME")) / "QuarnVidezar");
}

TEST_F(Pfade, OrdnerDerNichtAngelegtWerdenKannWirdSpaeterNochmalVersucht) {
  // A plain file with the folder's name makes it impossible to create anything below it.
  test::schreiben(lokal / "QuarnVidezar", "eine Datei im Weg");
  EXPECT_EQ(pfade::protokoll_dir(), ordner / "protokoll");  // no throw
  fs::remove(lokal / "QuarnVidezar");
  // The same query has to try again now that the way is free. Had the first call marked the folder
  // as done, the path would still be right but the folder would be missing.
  EXPECT_EQ(pfade::protokoll_dir(), ordner / "protokoll");
  EXPECT_TRUE(fs::is_directory(ordner / "protokoll"));
}

TEST_F(Pfade, DiagnoseLaufOrdner) {
  EXPECT_EQ(pfade::diagnose_lauf_dir("lauf-1").filename(), "lauf-1");
  const auto name = pfade::diagnose_lauf_dir().filename().string();
  // Without a name of its own the folder gets a timestamp: groups of four, two and two digits, an
  // underscore, then six digits. regex_match covers the whole name, so nothing may stand before or
  // after it.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{6})"))) << name;
}

TEST_F(Pfade, DateiKopiertEinmalUndVerlaesstDenDatenordnerNie) {
  pfade::vorgeben({.gefroren = true, .programm = prog});
  const fs::path daten = ordner / "data";
  test::schreiben(prog / "data" / "sprites" / "spr_a.png", "bild");
  // Moves the source two days back. A copy that got the current time would then differ clearly
  // from it, which gives the comparison of the two times below its meaning.
  fs::last_write_time(prog / "data" / "sprites" / "spr_a.png", fs::file_time_type::clock::now() - std::chrono::hours(48));

  const fs::path kopie = pfade::datei("sprites/spr_a.png");
  EXPECT_EQ(kopie, daten / "sprites" / "spr_a.png");
  EXPECT_EQ(test::lesen(kopie), "bild");
  EXPECT_EQ(fs::last_write_time(kopie), fs::last_write_time(prog / "data" / "sprites" / "spr_a.png"));
  // The shipped picture changes after the first copy. The second call must leave the existing copy
  // alone, so the file still reads "bild".
  test::schreiben(prog / "data" / "sprites" / "spr_a.png", "neues bild");
  pfade::datei("sprites/spr_a.png");
  EXPECT_EQ(test::lesen(kopie), "bild");

  // A name the shipped data lacks: a path in the data folder, nothing created.
  EXPECT_EQ(pfade::datei("fehlt/x.json"), daten / "fehlt" / "x.json");
  EXPECT_FALSE(fs::exists(daten / "fehlt"));

  test::schreiben(lokal / "geheim.json", "{}");
  // Refused are the empty name, an absolute path and a ".." part at any position, even where the
  // path first goes down into sprites. The backslash counts as a separator too, although Linux
  // allows it inside a file name.
  for (const char* name : {"", "/etc/passwd", "../geheim.json", "sprites/../../geheim.json", "..", "a\\..\\b"})
    EXPECT_THROW(pfade::datei(name), std::invalid_argument) << name;
  // Two dots are harmless inside a longer part, as in "a..b.json"; only a part that consists of
  // them is refused. A leading "./" is accepted as well.
  for (const char* name : {"items.json", "sprites/spr_a.png", "a..b.json", "./items.json"})
    EXPECT_TRUE(pfade::ist_sicherer_name(name)) << name;
}

// The real program, installed: the marker beside the executable decides the mode,
// the shipped data lies beside it, and the entry reports the seeding on its log.
TEST(PfadeProgramm, InstalliertesProgrammRichtetDatenEinUndMeldetEs) {
  const fs::path inst = test::neuer_ordner("installiert");
  const fs::path lokal = test::neuer_ordner("lokal");
  std::error_code ec;
  // The program needs an entry of its own in inst, because the marker is looked for beside the
  // executable. A hard link saves copying the binary.
  fs::create_hard_link(test::programm("QuarnVidezar"), inst / "QuarnVidezar", ec);
  // Hard links fail across file systems, for example when the temporary folder lies on another
  // one.
  if (ec) fs::copy_file(test::programm("QuarnVidezar"), inst / "QuarnVidezar");
  // The marker is empty: its presence decides, not its content.
  test::schreiben(inst / "quarn-installiert", "");
  test::schreiben(inst / "data" / "items.json", "[]");
  test::schreiben(inst / "data" / "builds.json", "[]");
  test::schreiben(inst / "data" / "sprites" / "spr_a.png", "bild");
  test::schreiben(inst / "data" / "paket_vorlagen" / "de" / "vorlagen.json", "{}");
  // A file where the template folder belongs makes this one part of the seeding fail. The rest has
  // to be set up all the same, with a warning in the log.
  test::schreiben(lokal / "QuarnVidezar" / "data" / "paket_vorlagen", "eine Datei im Weg");

  const auto lauf = test::ausfuehren({(inst / "QuarnVidezar").string(), "--help"},
                                     {"LOCALAPPDATA=" + lokal.string(), "QUARN_DATEN=", "DISPLAY="});
  EXPECT_EQ(lauf.code, 0);
  const fs::path daten = lokal / "QuarnVidezar" / "data";
  const auto log = test::lesen(lokal / "QuarnVidezar" / "protokoll" / "start.log");
  // The two created files are items.json and builds.json. The sprite is counted separately as a
  // picture, and the blocked template appears in none of the numbers.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[\d\d:\d\d:\d\d\] Daten eingerichtet: 2 angelegt, 0 erneuert, )"
                                                R"(0 behalten, 1 Bilder → )" + daten.string() + "\n")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] WARNUNG beim Einrichten der Daten: paket_vorlagen: )"))) << log;
  EXPECT_EQ(test::lesen(daten / "sprites" / "spr_a.png"), "bild");
  // The seed book is written even though one part failed.
  EXPECT_TRUE(fs::exists(daten / "mitlieferung.json"));
}

// Which installation an executable belongs to: its own folder with the marker, or the
// installed command beside it leads there (a developer tool copied into the bin folder).
// A build tree's program beside the tool, or a command leading nowhere, makes none.
TEST(PfadeProgramm, InstallationEinesProgrammordners) {
  const fs::path w = test::neuer_ordner("installationen");
  const fs::path programm = w / "prefix" / "lib" / "quarn-videzar";
  test::schreiben(programm / pfade::INSTALLATIONSMARKE, "");
  test::schreiben(programm / "QuarnVidezar", "programm");
  fs::create_directories(w / "prefix" / "bin");
  // The link's target is relative to the folder the link lies in: from prefix/bin one step up,
  // then into lib.
  fs::create_symlink("../lib/quarn-videzar/QuarnVidezar", w / "prefix" / "bin" / "QuarnVidezar");
  test::schreiben(w / "bau" / "tools" / "QuarnVidezar", "programm");
  fs::create_directories(w / "bau_bin");
  fs::create_symlink("../bau/tools/QuarnVidezar", w / "bau_bin" / "QuarnVidezar");
  fs::create_directories(w / "ins_leere");
  fs::create_symlink("../fehlt/QuarnVidezar", w / "ins_leere" / "QuarnVidezar");
  fs::create_directories(w / "allein");
  struct Fall {
    fs::path ordner;
    // Empty when the folder belongs to no installation.
    std::optional<fs::path> installation;
  };
  const Fall faelle[] = {
      {programm, programm},                // the program folder itself
      {w / "prefix" / "bin", programm},    // the bin folder whose command leads there
      {w / "bau" / "tools", std::nullopt},  // a build tree: program beside, no marker
      {w / "bau_bin", std::nullopt},       // a link into a build tree
      {w / "ins_leere", std::nullopt},     // a link leading nowhere
      {w / "allein", std::nullopt},        // nothing beside the tool
  };
  for (const auto& f : faelle) EXPECT_EQ(pfade::installierter_programmordner(f.ordner), f.installation) << f.ordner;
}

// The developer tool in an installation's bin folder runs installed: it seeds from the
// installation's shipped data, never from the source tree it was built from.
TEST(PfadeProgramm, EntwicklerwerkzeugImBinOrdnerNutztDieInstallation) {
  const fs::path w = test::neuer_ordner("bin_werkzeug");
  const fs::path programm = w / "lib" / "quarn-videzar";
  test::schreiben(programm / pfade::INSTALLATIONSMARKE, "");
  test::schreiben(programm / "QuarnVidezar", "programm");
  test::schreiben(programm / "data" / "builds.json", "[]");
  fs::create_directories(w / "bin");
  fs::create_symlink("../lib/quarn-videzar/QuarnVidezar", w / "bin" / "QuarnVidezar");
  std::error_code ec;
  // The tool has to lie in bin itself, as its own folder is the starting point for finding the
  // installation.
  fs::create_hard_link(test::programm("quarn-dev"), w / "bin" / "quarn-dev", ec);
  if (ec) fs::copy_file(test::programm("quarn-dev"), w / "bin" / "quarn-dev");
  const auto lauf = test::ausfuehren({(w / "bin" / "quarn-dev").string(), "pfade", "--zeigen"},
                                     {"QUARN_DATEN=" + (w / "d").string(), "LOCALAPPDATA=" + (w / "l").string()});
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_NE(lauf.ausgabe.find("\nBetrieb: gefrorene EXE\n"), std::string::npos) << lauf.ausgabe;
  // The line breaks at both ends pin the whole line, so a longer path that merely begins with the
  // expected one does not pass.
  EXPECT_NE(lauf.ausgabe.find("\n  mitlieferung_daten  " + (programm / "data").string() + "\n"), std::string::npos)
      << lauf.ausgabe;
  // The run seeded the data under QUARN_DATEN before it listed the paths.
  EXPECT_EQ(test::lesen(w / "d" / "data" / "builds.json"), "[]");
}

TEST(PfadeProgramm, ZeigenListetAlleOrte) {
  const fs::path w = test::neuer_ordner("zeigen");
  const auto lauf = test::ausfuehren({test::programm("quarn-dev").string(), "pfade", "--zeigen"},
                                     {"QUARN_DATEN=" + (w / "d").string(), "LOCALAPPDATA=" + (w / "l").string()});
  EXPECT_EQ(lauf.code, 0);
  const std::string erwartet_anfang = "\nBetrieb: Entwicklung\nSchalter QUARN_DATEN=" + (w / "d").string() +
                                      "\n  gefroren            False\n  entpackt            –\n";
  // substr shortens itself to what is there, so output that is too short fails the comparison and
  // does not throw.
  EXPECT_EQ(lauf.ausgabe.substr(0, erwartet_anfang.size()), erwartet_anfang) << lauf.ausgabe;
  // Names are padded to 20 characters: "daten" gets 15 blanks, "sicherungen" 9.
  EXPECT_NE(lauf.ausgabe.find("\n  daten               " + (w / "d" / "data").string() + "\n"), std::string::npos);
  // The backups hang on LOCALAPPDATA and not on the moved root. The double line break shows that
  // this is the last entry of its block.
  EXPECT_NE(lauf.ausgabe.find("\n  sicherungen         " + (w / "l" / "QuarnVidezar" / "sicherungen").string() + "\n\n"),
            std::string::npos);
  EXPECT_TRUE(lauf.ausgabe.ends_with("\n\n"));
}

}  // namespace
}  // namespace qv
