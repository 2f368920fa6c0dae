// The program swap killed at every step, in-process and by script: afterwards the
// program folder holds every file old or new, whole, the program starts, and that
// start leaves no half-written file behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "exchange/update.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
using Json = json_io::Json;

std::vector<std::string> neu_reste(const fs::path& ordner) {
  std::vector<std::string> reste;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(ordner, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->path().filename().string().ends_with(update::NEU_ENDUNG)) reste.push_back(it->path().string());
  return reste;
}

// The program is large: unchanged copies are hard links (the swap never writes a file in
// place, so a link stays as it was), made copies only where the file system refuses.
void verknuepfen(const fs::path& von, const fs::path& nach) {
  std::error_code ec;
  fs::create_directories(nach.parent_path());
  fs::create_hard_link(von, nach, ec);
  if (ec) fs::copy_file(von, nach);
}

struct Abbruch : ::testing::Test {
  test::EigeneAnzeige anzeige{980, 640};
  fs::path programm, ablage;
  fs::path neue_fassung = test::neuer_ordner("vorlage") / "QuarnVidezar";
  std::string summe_alt, summe_neu;

  // The new program: the built one with a few bytes more (it runs the same).
  void SetUp() override {
    fs::copy_file(test::programm("QuarnVidezar"), neue_fassung);
    std::FILE* f = std::fopen(neue_fassung.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("\nneue Fassung\n", f);
    std::fclose(f);
    summe_alt = *pruefsummen::sha256_datei(test::programm("QuarnVidezar"));
    summe_neu = *pruefsummen::sha256_datei(neue_fassung);
  }

  // An installed program folder with the built program and a staged update: the
  // new program, a changed and a new data file.
  void einrichten(const std::string& name) {
    programm = test::neuer_ordner("installiert-" + name);
    ablage = update::ablage_standard();
    fs::remove_all(ablage);
    verknuepfen(test::programm("QuarnVidezar"), programm / update::programmname());
    test::schreiben(programm / pfade::INSTALLATIONSMARKE, "");
    test::schreiben(programm / "lib" / "daten.txt", "alt");
    verknuepfen(neue_fassung, ablage / update::programmname());
    test::schreiben(ablage / "lib" / "daten.txt", "neu");
    test::schreiben(ablage / "lib" / "zusatz.txt", "zusatz");
    const Json dateien = {{update::programmname(), summe_neu},
                          {"lib/daten.txt", pruefsummen::sha256_hex("neu")},
                          {"lib/zusatz.txt", pruefsummen::sha256_hex("zusatz")}};
    test::schreiben(ablage / update::AUFTRAG,
                    json_io::text({{"fassung", "0.99.0"}, {"ziel", programm.string()}, {"dateien", dateien}}, -1));
  }

  void pruefen_nach_abbruch(const std::string& schritt) {
    SCOPED_TRACE(schritt);
    const fs::path exe = programm / update::programmname();
    const auto summe = pruefsummen::sha256_datei(exe);
    ASSERT_TRUE(summe) << "the program file is missing";
    EXPECT_TRUE(*summe == summe_alt || *summe == summe_neu);
    const std::string daten = test::lesen(programm / "lib" / "daten.txt");
    EXPECT_TRUE(daten == "alt" || daten == "neu") << daten;
    // The next start: clean-up first, then the window for a second.
    const auto lauf = test::ausfuehren({exe.string(), "--kein-mutex", "--sekunden", "1"});
    EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
    EXPECT_EQ(neu_reste(programm), std::vector<std::string>{});
    EXPECT_EQ(neu_reste(ablage), std::vector<std::string>{});
    fs::remove_all(programm);
    fs::remove_all(ablage);
  }
};

// The files in the order's sequence: 0 the program, 1 the changed, 2 the new data file.
const std::vector<std::string> SCHRITTE_IM_PROZESS = {"gesichert:0", "kopiert:0", "ersetzt:0", "gesichert:1",
                                                      "ersetzt:1",   "kopiert:2", "neustart"};

TEST_F(Abbruch, TauschImProzessHinterlaesstAnJedemSchrittEinStartfaehigesProgramm) {
  for (const auto& schritt : SCHRITTE_IM_PROZESS) {
    einrichten("prozess");
    const auto lauf = test::ausfuehren({(programm / update::programmname()).string(), "--austauschen", "--pid", "0",
                                        "--ablage", ablage.string()},
                                       {std::string(update::TESTHALT) + "=" + schritt});
    EXPECT_EQ(lauf.code, 128 + SIGKILL) << schritt << ": " << lauf.ausgabe;
    pruefen_nach_abbruch(schritt);
  }
}

TEST_F(Abbruch, TauschskriptHinterlaesstAnJedemSchrittEinStartfaehigesProgramm) {
  // The script waits for a process that has ended already.
  const auto beendet = test::starten({"/bin/true"});
  ::waitpid(beendet.pid, nullptr, 0);
  ::close(beendet.ausgabe);
  for (const auto& schritt : std::vector<std::string>{"gesichert", "kopiert:0", "ersetzt:0", "kopiert:2", "neustart"}) {
    einrichten("skript");
    pfade::vorgeben({.gefroren = true, .programm = programm});
    ::setenv(update::TESTHALT, schritt.c_str(), 1);
    (void)update::anwenden(ablage, beendet.pid);
    ::unsetenv(update::TESTHALT);
    EXPECT_TRUE(test::warten_bis([&] { return test::lesen(ablage / update::PROTOKOLL).find("HALT " + schritt) != std::string::npos; },
                                 std::chrono::seconds(120)))
        << schritt << ": " << test::lesen(ablage / update::PROTOKOLL);
    pruefen_nach_abbruch(schritt);
  }
  pfade::vorgeben({});
}

}  // namespace
}  // namespace qv
