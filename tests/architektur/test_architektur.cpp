// The architecture checker fails on each kind of planted violation and passes the
// same tree without it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/testumgebung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Runs the checker as its own process and hands back its exit code and output. The arguments
// follow the checker's command line: the source folder first, then one argument per subsystem.
test::Lauf pruefen(const fs::path& src) {
  std::vector<std::string> argumente = {QV_ARCHITEKTUR_PRUEFER, src.string()};
  std::stringstream schichten(QV_SCHICHTEN);
  // The order of the comma-separated names matters, because the checker takes each position as the
  // rank, the first being the lowest. A swapped pair would turn allowed includes into violations
  // and hide real ones.
  for (std::string s; std::getline(schichten, s, ',');) argumente.push_back(s);
  return test::ausfuehren(argumente);
}

// A small clean tree: each subsystem uses only the ones below it.
fs::path sauberer_baum(const std::string& name) {
  const fs::path src = test::neuer_ordner(name) / "src";
  test::schreiben(src / "platform/fenster.cpp", "#include <X11/Xlib.h>\n#include \"platform/fenster.hpp\"\n");
  test::schreiben(src / "tk/tk.cpp", "#include <tcl.h>\n#include <tk.h>\n#include \"platform/fenster.hpp\"\n");
  // This line would count as a violation in another file; the checker exempts exactly the relative
  // path foundation/faeden.cpp. The next two files test the exemptions for writing and for
  // temporary folders in the same way.
  test::schreiben(src / "foundation/faeden.cpp", "#include <thread>\nstd::thread t;\n");
  test::schreiben(src / "foundation/speicher.cpp", "int fd = ::open(p, O_WRONLY | O_CREAT);\n");
  test::schreiben(src / "foundation/tempordner.cpp", "::mkdtemp(fs::temp_directory_path().string().data());\n");
  // Near misses that must stay silent: the block comment ends one line after it opens, so its
  // state has to carry over, and std::thread::id names a type without starting a thread.
  test::schreiben(src / "evaluation/scoring.cpp",
                  "#include \"foundation/faeden.hpp\"\n#include \"game/savefile.hpp\"\n"
                  "// std::thread in a comment is no thread\n/* std::ofstream aus;\n   nor this */\n"
                  "std::thread::id wer;\n");
  // Only the first path component decides the rank, so views/statistics may include views/builds:
  // both count as views.
  test::schreiben(src / "views/statistics/statistik.cpp", "#include \"app/app.hpp\"\n#include \"views/builds/b.hpp\"\n");
  return src;
}

TEST(Architektur, SaubererBaumBesteht) {
  const auto lauf = pruefen(sauberer_baum("sauber"));
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  // One file each in platform, tk, evaluation and views plus three in foundation make 7. The count
  // matters because a checker that found no files would also end with 0.
  EXPECT_NE(lauf.ausgabe.find("Architektur sauber: 7 Dateien"), std::string::npos) << lauf.ausgabe;
}

TEST(Architektur, GepflanzteVerstoesseFallenAuf) {
  struct Fall {
    const char* datei;
    const char* inhalt;
    // Text expected right after "VERSTOSS "; it may stop early, since the output is only searched
    // for it.
    const char* meldung;
  };
  const Fall faelle[] = {
      {"foundation/pfade.cpp", "#include \"evaluation/scoring.hpp\"\n",
       "foundation/pfade.cpp:1: bindet evaluation/scoring.hpp ein: foundation liegt unter evaluation"},
      {"app/app.cpp", "#include \"views/statistics/statistik.hpp\"\n",
       "app/app.cpp:1: bindet views/statistics/statistik.hpp ein: app liegt unter views"},
      {"platform/bild.cpp", "\n#  include \"tk/tk.hpp\"\n", "platform/bild.cpp:2: bindet tk/tk.hpp ein"},
      {"overlay/fenster.cpp", "#include <X11/Xlib.h>\n", "overlay/fenster.cpp:1: bindet <X11/Xlib.h> ein"},
      {"tk/tk.hpp", "#include <tcl.h>\n", "tk/tk.hpp:1: bindet <tcl.h> ein"},
      {"exchange/einsenden.cpp", "void f() { std::ofstream(p) << neu; }\n",
       "exchange/einsenden.cpp:1: schreibt eine Datei an speicher::schreiben vorbei"},
      {"game/archiv.cpp", "FILE* f = fopen(name, \"w\");\n", "game/archiv.cpp:1: schreibt eine Datei"},
      {"foundation/json_io.cpp", "std::thread faden([&] {});\n",
       "foundation/json_io.cpp:1: startet einen Faden an faeden::Faden vorbei"},
      {"game/history_archive.cpp", "std::jthread weg([] {});\n", "game/history_archive.cpp:1: startet einen Faden"},
      {"recognition/matcher.cpp", "auto f = std::async(std::launch::async, g);\n",
       "recognition/matcher.cpp:1: startet einen Faden"},
      {"views/builds/pruefung.cpp", "const auto temp = fs::temp_directory_path() / \"quarn-builds-1\";\n",
       "views/builds/pruefung.cpp:1: legt einen temporaeren Ordner an tempordner::Tempordner vorbei an"},
      {"exchange/senden.cpp", "if (!::mkdtemp(vorlage.data())) return;\n", "exchange/senden.cpp:1: legt einen temporaeren"},
  };
  for (const Fall& f : faelle) {
    const fs::path src = sauberer_baum("gepflanzt");
    test::schreiben(src / f.datei, f.inhalt);
    const auto lauf = pruefen(src);
    EXPECT_EQ(lauf.code, 1) << f.datei << "\n" << lauf.ausgabe;
    // Exit code 1 only says that something was reported; this search ties it to the planted file,
    // line and rule.
    EXPECT_NE(lauf.ausgabe.find(std::string("VERSTOSS ") + f.meldung), std::string::npos) << lauf.ausgabe;
  }
}

}  // namespace
}  // namespace qv
