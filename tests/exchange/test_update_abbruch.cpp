// The program swap killed after each of its steps, in-process and by script, and the
// start after it: every program file of the order is then byte-equal to the old
// version, or every one to the new, never some of each. The new version wins whenever
// its staged files are whole; a start that can take the folder to neither version
// changes nothing and keeps every file it would need.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <map>
#include <regex>

#include "exchange/update.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
namespace fs = std::filesystem;
using Json = json_io::Json;

constexpr int GETOETET = 128 + SIGKILL;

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

// The SHA-256 of a file, "fehlt" for none.
std::string summe_oder_fehlt(const fs::path& datei) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(datei, ec))) return "fehlt";
  return pruefsummen::sha256_datei(datei).value_or("unlesbar");
}

// What may spoil a staged update between the kill and the start.
enum class Schaden {
  keiner,         // the staged files stay whole: the swap is completed
  geladen,        // every staged file is damaged: rolled back, unless every file is new already
  geladen_und_alt,  // the backups too: neither way, unless the folder is whole already
};

struct Abbruch : ::testing::Test {
  fs::path programm, ablage;
  fs::path neue_fassung = test::neuer_ordner("vorlage") / "QuarnVidezar";
  // The order's files: path → SHA-256 of the old and of the new version ("fehlt": none).
  std::map<std::string, std::string> alt, neu;

  // The new program: the built one with a few bytes more (it runs the same).
  void SetUp() override {
    fs::copy_file(test::programm("QuarnVidezar"), neue_fassung);
    std::FILE* f = std::fopen(neue_fassung.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("\nneue Fassung\n", f);
    std::fclose(f);
  }
  void TearDown() override { pfade::vorgeben({}); }

  // An installed program folder of the built program, its icon, a data file and one that
  // the update leaves alone; staged: all three new, and a new file in a new folder.
  void einrichten() {
    programm = test::neuer_ordner("installiert");
    ablage = update::ablage_standard();
    fs::remove_all(ablage);
    verknuepfen(test::programm("QuarnVidezar"), programm / update::programmname());
    test::schreiben(programm / pfade::INSTALLATIONSMARKE, "");
    test::schreiben(programm / "quarn.ico", "altes Symbol");
    test::schreiben(programm / "lib" / "daten.txt", "alt");
    test::schreiben(programm / "bleibt.txt", "bleibt");
    verknuepfen(neue_fassung, ablage / update::programmname());
    test::schreiben(ablage / "quarn.ico", "neues Symbol");
    test::schreiben(ablage / "lib" / "daten.txt", "neu");
    test::schreiben(ablage / "lib" / "neu" / "zusatz.txt", "zusatz");
    Json dateien = Json::object();
    // The new file second: a rollback after it removes it.
    for (const std::string& rel : std::vector<std::string>{update::programmname(), "lib/neu/zusatz.txt", "quarn.ico",
                                                           "lib/daten.txt"}) {
      alt[rel] = summe_oder_fehlt(programm / rel);
      neu[rel] = summe_oder_fehlt(ablage / rel);
      dateien[rel] = neu[rel];
    }
    test::schreiben(ablage / update::AUFTRAG,
                    json_io::text({{"fassung", "0.99.0"}, {"ziel", programm.string()}, {"dateien", dateien}}, -1));
    pfade::vorgeben({.gefroren = true, .programm = programm});
  }

  // "alt", "neu", or which file is of which version.
  std::string fassung() const {
    bool ganz_alt = true, ganz_neu = true;
    std::string gemischt;
    for (const auto& [rel, summe_alt] : alt) {
      const std::string ist = summe_oder_fehlt(programm / rel);
      ganz_alt &= ist == summe_alt;
      ganz_neu &= ist == neu.at(rel);
      gemischt += " " + rel + "=" + (ist == summe_alt ? "alt" : ist == neu.at(rel) ? "neu" : "weder noch");
    }
    return ganz_neu ? "neu" : ganz_alt ? "alt" : "gemischt:" + gemischt;
  }
  bool vorgang_steht() const { return fs::exists(fs::symlink_status(programm / update::VORGANG)); }

  void beschaedigen(Schaden schaden) {
    if (schaden == Schaden::keiner) return;
    // Each staged file anew, not written into: the staged program is a link to the template.
    for (const auto& [rel, summe] : neu) {
      fs::remove(ablage / rel);
      test::schreiben(ablage / rel, "kaputt");
    }
    if (schaden == Schaden::geladen_und_alt) fs::remove_all(ablage / update::ALT);
  }

  // The program run from the program folder with the extra environment entries; its
  // exit code and what it wrote to the console and to its start-up log.
  static test::Lauf ausfuehren(const fs::path& programm, const std::vector<std::string>& argumente,
                               const std::vector<std::string>& umgebung = {}) {
    std::vector<std::string> befehl = {(programm / update::programmname()).string()};
    befehl.insert(befehl.end(), argumente.begin(), argumente.end());
    const fs::path log = pfade::protokoll_dir() / "start.log";
    const std::size_t vorher = test::lesen(log).size();
    auto lauf = test::ausfuehren(befehl, umgebung);
    // Only this run's lines (all of them when the log was started anew).
    const std::string danach = test::lesen(log);
    lauf.ausgabe += danach.size() >= vorher ? danach.substr(vorher) : danach;
    return lauf;
  }
  // The next start (its clean-up, then a command line that ends at once).
  test::Lauf starten(const std::vector<std::string>& umgebung = {}) const {
    return ausfuehren(programm, {"--help"}, umgebung);
  }

  // After a kill: the start takes the folder to one version; the new one whenever the
  // record stood and its staged files are whole; none at all when neither way is open,
  // and then everything either way needs stays.
  void pruefen_nach_abbruch(const std::string& schritt, Schaden schaden) {
    SCOPED_TRACE(schritt);
    const bool stand = vorgang_steht();
    const std::string beim_abbruch = fassung();
    beschaedigen(schaden);
    const auto lauf = starten();
    ASSERT_EQ(lauf.code, 0) << lauf.ausgabe;
    const std::string danach = fassung();
    if (schaden == Schaden::geladen_und_alt && beim_abbruch != "alt" && beim_abbruch != "neu") {
      EXPECT_EQ(danach, beim_abbruch) << "nothing changed when neither way is open";
      EXPECT_TRUE(vorgang_steht());
      EXPECT_TRUE(fs::exists(ablage / update::AUFTRAG)) << "the staging folder stays";
      EXPECT_NE(lauf.ausgabe.find("WARNUNG: Unterbrochene Aktualisierung nicht abzuschließen"), std::string::npos)
          << lauf.ausgabe;
    } else {
      const bool neu_gewinnt = stand && (schaden == Schaden::keiner || beim_abbruch == "neu");
      EXPECT_EQ(danach, neu_gewinnt ? "neu" : beim_abbruch == "neu" ? "neu" : "alt") << "at the kill: " << beim_abbruch;
      EXPECT_FALSE(vorgang_steht());
      std::vector<std::string> rest;
      for (const auto& e : fs::directory_iterator(ablage)) rest.push_back(e.path().filename());
      EXPECT_TRUE(rest.empty() || rest == std::vector<std::string>{"alt"}) << lauf.ausgabe;
      if (stand) {
        EXPECT_NE(lauf.ausgabe.find("Unterbrochene Aktualisierung auf 0.99.0 "), std::string::npos) << lauf.ausgabe;
      }
    }
    EXPECT_EQ(test::lesen(programm / "bleibt.txt"), "bleibt");
    EXPECT_EQ(neu_reste(programm), std::vector<std::string>{});
    EXPECT_EQ(neu_reste(ablage), std::vector<std::string>{});
  }

  // The in-process swap killed after step n; the step's name, "" when it ran to its end.
  std::string im_prozess_abbrechen(int n) {
    const auto lauf = ausfuehren(programm, {"--austauschen", "--pid", "0", "--ablage", ablage.string()},
                                 {std::string(update::TESTHALT) + "=" + std::to_string(n)});
    std::smatch m;
    const std::regex schritt("Tauschschritt " + std::to_string(n) + ": (\\S+)");
    if (lauf.code == GETOETET && std::regex_search(lauf.ausgabe, m, schritt)) return m[1];
    ADD_FAILURE() << "step " << n << " not reached, code " << lauf.code << ": " << lauf.ausgabe;
    return "";
  }

  // The swap by script killed after step n (the program it waits for has ended).
  std::string skript_abbrechen(int n) {
    const auto beendet = test::starten({"/bin/true"});
    ::waitpid(beendet.pid, nullptr, 0);
    ::close(beendet.ausgabe);
    // A script that stops itself at once counts as not started; only its log tells.
    ::setenv(update::TESTHALT, std::to_string(n).c_str(), 1);
    (void)update::anwenden(ablage, beendet.pid);
    ::unsetenv(update::TESTHALT);
    const std::regex schritt("HALT " + std::to_string(n) + " (\\S+)");
    std::smatch m;
    std::string log;
    EXPECT_TRUE(test::warten_bis(
        [&] {
          log = test::lesen(ablage / update::PROTOKOLL);
          return std::regex_search(log, m, schritt) || !fs::exists(ablage / update::SKRIPT);
        },
        std::chrono::seconds(120)))
        << log;
    if (std::regex_search(log, m, schritt)) return m[1];
    ADD_FAILURE() << "step " << n << " not reached: " << log;
    return "";
  }

  // Kills the swap after every one of its steps up to the restart and checks the start after it.
  std::vector<std::string> jeden_schritt(const std::function<std::string(int)>& abbrechen, Schaden schaden) {
    std::vector<std::string> schritte;
    for (int n = 1; n < 40; ++n) {
      einrichten();
      const std::string schritt = abbrechen(n);
      if (schritt.empty()) break;
      schritte.push_back(schritt);
      pruefen_nach_abbruch(schritt, schaden);
      if (schritt == "neustart") break;
    }
    return schritte;
  }
};

// Each way of the swap with each damage between the kill and the start.
struct AbbruchMitSchaden : Abbruch, ::testing::WithParamInterface<Schaden> {};

TEST_P(AbbruchMitSchaden, TauschImProzessLaesstNachJedemSchrittEineFassung) {
  const auto schritte = jeden_schritt([&](int n) { return im_prozess_abbrechen(n); }, GetParam());
  // The old program, icon and data file kept, the record, then each of the four files
  // written beside and renamed, the record removed, the restart.
  EXPECT_EQ(schritte, (std::vector<std::string>{"gesichert:0", "gesichert:2", "gesichert:3", "vorgang:daneben",
                                                "vorgang", "kopiert:0", "ersetzt:0", "kopiert:1", "ersetzt:1",
                                                "kopiert:2", "ersetzt:2", "kopiert:3", "ersetzt:3", "abgeschlossen",
                                                "neustart"}));
}

TEST_P(AbbruchMitSchaden, TauschskriptLaesstNachJedemSchrittEineFassung) {
  const auto schritte = jeden_schritt([&](int n) { return skript_abbrechen(n); }, GetParam());
  // Waited, the record taken into place, the four files, the record removed, the restart.
  EXPECT_EQ(schritte, (std::vector<std::string>{"frei", "vorgang", "kopiert:0", "ersetzt:0", "kopiert:1", "ersetzt:1",
                                                "kopiert:2", "ersetzt:2", "kopiert:3", "ersetzt:3", "abgeschlossen",
                                                "neustart"}));
}

std::string schadenname(const ::testing::TestParamInfo<Schaden>& info) {
  constexpr std::array<const char*, 3> NAMEN = {"keiner", "geladen", "geladen_und_alt"};
  return NAMEN[static_cast<std::size_t>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Schaeden, AbbruchMitSchaden,
                         ::testing::Values(Schaden::keiner, Schaden::geladen, Schaden::geladen_und_alt), schadenname);

// The start that completes or rolls back a stopped swap killed itself after each of its
// steps: the start after it still reaches one version.
TEST_F(Abbruch, AbgebrochenerAbschlussWirdBeimNaechstenStartVollendet) {
  for (const Schaden schaden : {Schaden::keiner, Schaden::geladen}) {
    SCOPED_TRACE(static_cast<int>(schaden));
    for (int m = 1; m < 40; ++m) {
      einrichten();
      ASSERT_EQ(im_prozess_abbrechen(9), "ersetzt:1");
      ASSERT_TRUE(fassung().starts_with("gemischt")) << fassung();
      beschaedigen(schaden);
      const auto lauf = starten({std::string(update::TESTHALT) + "=" + std::to_string(m)});
      if (lauf.code != GETOETET) {
        EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
        EXPECT_GT(m, 2) << "the start took at least two steps";
        break;
      }
      const auto zweiter = starten();
      EXPECT_EQ(zweiter.code, 0) << zweiter.ausgabe;
      EXPECT_EQ(fassung(), schaden == Schaden::keiner ? "neu" : "alt") << lauf.ausgabe << zweiter.ausgabe;
      EXPECT_FALSE(vorgang_steht());
    }
  }
}

// A start that could take the folder to neither version keeps it all: once the staged
// files are whole again, the next start completes the swap.
TEST_F(Abbruch, OffenerTauschWirdVollendetSobaldDieDateienWiederDaSind) {
  einrichten();
  ASSERT_EQ(im_prozess_abbrechen(7), "ersetzt:0");
  beschaedigen(Schaden::geladen_und_alt);
  auto lauf = starten();
  EXPECT_TRUE(fassung().starts_with("gemischt")) << fassung();
  EXPECT_TRUE(vorgang_steht());
  // Neither a new swap of the same order nor one by script starts over it.
  const Json tausch = update::austauschen(0, ablage, false);
  EXPECT_EQ(tausch["getauscht"], 0);
  EXPECT_TRUE(tausch["grund"].get<std::string>().starts_with(update::UNTERBROCHEN)) << tausch.dump();
  EXPECT_TRUE(update::anwenden(ablage, 0).grund.starts_with(update::UNTERBROCHEN));

  verknuepfen(neue_fassung, ablage / "neu-exe");
  fs::rename(ablage / "neu-exe", ablage / update::programmname());
  test::schreiben(ablage / "quarn.ico", "neues Symbol");
  test::schreiben(ablage / "lib" / "daten.txt", "neu");
  test::schreiben(ablage / "lib" / "neu" / "zusatz.txt", "zusatz");
  lauf = starten();
  EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
  EXPECT_EQ(fassung(), "neu");
  EXPECT_FALSE(vorgang_steht());
  EXPECT_NE(lauf.ausgabe.find("Unterbrochene Aktualisierung auf 0.99.0 vollendet: 3 von 4 Dateien nachgetragen."),
            std::string::npos)
      << lauf.ausgabe;
}

// A record that cannot be read, or names another folder, decides nothing: the start
// keeps the staging folder and says why.
TEST_F(Abbruch, UnbrauchbarerVorgangBehaeltDieAblage) {
  struct Fall {
    std::string name, inhalt;
  };
  for (const Fall& f : {Fall{"kein JSON", "{halb"}, Fall{"Liste", "[1,2,3]"},
                        Fall{"fremder Ordner", R"({"fassung": "1", "ziel": "/anderswo", "dateien": {}, "ablage": "/a", "alt": {}})"},
                        Fall{"alt ohne Pruefsumme", ""}}) {
    SCOPED_TRACE(f.name);
    einrichten();
    std::string inhalt = f.inhalt;
    if (inhalt.empty()) {
      Json j = Json::parse(test::lesen(ablage / update::AUFTRAG));
      j["ablage"] = ablage.string();
      j["alt"] = {{update::programmname(), "zz"}};
      inhalt = json_io::text(j, -1);
    }
    test::schreiben(programm / update::VORGANG, inhalt);
    const auto lauf = starten();
    EXPECT_EQ(lauf.code, 0) << lauf.ausgabe;
    EXPECT_EQ(fassung(), "alt");
    EXPECT_TRUE(fs::exists(ablage / update::AUFTRAG));
    EXPECT_TRUE(fs::exists(ablage / "quarn.ico"));
    EXPECT_NE(lauf.ausgabe.find("WARNUNG: Unterbrochene Aktualisierung nicht abzuschließen: "), std::string::npos)
        << lauf.ausgabe;
  }
}

}  // namespace
}  // namespace qv
