// The view checks over run archives a user may have: rapidcheck picks the archive's
// form (from none to a few hundred runs, only wins, only defeats, meta-named groups,
// a leading group past 20 decided runs, long names), the archive is written into a
// fresh root over the shipped data set, and the check runs there as a user runs it.
// Every check passes; where its own description says a check fails on such an archive
// (too few runs, no group of two wins, no slot upgrade or perk ever chosen), exactly
// those lines fail and no other. No step may miss its condition: a verdict is taken
// only from the screen its step reached. Sizes that cost minutes run once each in the
// self-check table (form_2000, form_10000).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/veraenderung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Form {
  int laeufe = 0;
  std::string ergebnisse = "gemischt";
  int gruppen = 1, meta_gruppen = 0;
  int haupt_prozent = 40;
  bool lange_namen = false;
  unsigned saat = 1;
};

void showValue(const Form& f, std::ostream& os) {
  os << fmt::format("{} Durchgaenge, {}, {} Gruppen ({} nach Meta-Builds), erste {} %, {}Saat {}", f.laeufe, f.ergebnisse,
                    f.gruppen, f.meta_gruppen, f.haupt_prozent, f.lange_namen ? "lange Namen, " : "", f.saat);
}

// Forms from `mindestens` runs up; long names only where the check names no item or
// build of the shipped data set.
rc::Gen<Form> formen(int mindestens, bool mit_langen_namen) {
  const auto laeufe = rc::gen::oneOf(rc::gen::inRange(mindestens, mindestens + 3), rc::gen::inRange(mindestens, 60),
                                     rc::gen::inRange(60, 400));
  return rc::gen::build<Form>(
      rc::gen::set(&Form::laeufe, laeufe),
      rc::gen::set(&Form::ergebnisse, rc::gen::element<std::string>("gemischt", "gemischt", "siege", "niederlagen")),
      rc::gen::set(&Form::gruppen, rc::gen::inRange(1, 7)), rc::gen::set(&Form::meta_gruppen, rc::gen::inRange(0, 4)),
      rc::gen::set(&Form::haupt_prozent, rc::gen::element(0, 40, 80)),
      rc::gen::set(&Form::lange_namen, mit_langen_namen ? rc::gen::arbitrary<bool>() : rc::gen::just(false)),
      rc::gen::set(&Form::saat, rc::gen::inRange(1u, 100000u)));
}

// What a check could judge in a root: its output and exit code, and the facts of the
// archive that decide the lines a check's own description lets fail.
struct Befund {
  test::Lauf lauf;
  int meiste_siege = 0;  // wins of the group with the most wins
  bool verbesserung = false, perk = false;
};

Befund pruefen(const Form& f, const std::string& befehl) {
  const fs::path wurzel = test::neuer_ordner("archivform");
  const std::vector<std::string> umgebung{
      "QUARN_DATEN=" + (wurzel / "daten").string(), "LOCALAPPDATA=" + (wurzel / "lokal").string(),
      "HOME=" + (wurzel / "heim").string(),         "APPDATA=" + (wurzel / "roaming").string(),
      "QUARN_LAUFWERKE=" + (wurzel / "laufwerke").string(), "QUARN_REGISTRY=" + (wurzel / "registry.json").string(),
      "QV_ZEITEN_NUR_MELDEN=1"};
  for (const char* ordner : {"daten", "lokal", "heim", "roaming", "laufwerke"}) fs::create_directories(wurzel / ordner);
  std::vector<std::string> erzeugen{test::programm("archiv_erzeugen").string(), "--laeufe", std::to_string(f.laeufe),
                                    "--ergebnisse", f.ergebnisse, "--gruppen", std::to_string(f.gruppen),
                                    "--meta-gruppen", std::to_string(f.meta_gruppen), "--haupt-anteil",
                                    fmt::format("{}", f.haupt_prozent / 100.0), "--saat", std::to_string(f.saat)};
  if (f.lange_namen) erzeugen.push_back("--lange-namen");
  const auto erzeugt = test::ausfuehren(erzeugen, umgebung);
  RC_ASSERT(erzeugt.code == 0);

  Befund b;
  const fs::path daten = wurzel / "daten" / "data";
  const auto archiv = json_io::lesen(daten / "verlauf.json");
  RC_ASSERT(archiv.has_value());
  const build_identity::BuildIdentity ident(daten);
  std::map<std::string, int> siege;
  for (const auto& satz : (*archiv)["durchgaenge"]) {
    const auto run = history_archive::Archivlauf::aus(satz);
    if (run.sieg_streng()) b.meiste_siege = std::max(b.meiste_siege, ++siege[ident.gruppe_von(run)]);
    b.verbesserung = b.verbesserung || !satz["platz_verbesserungen"].empty();
    for (const auto& w : satz["begegnungen"]) b.perk = b.perk || w.get<std::string>().starts_with("perk");
  }
  b.lauf = test::ausfuehren({test::programm("quarn-dev").string(), befehl}, umgebung);
  fs::remove_all(wurzel);
  return b;
}

// The texts of the failed lines ("  FEHLER  text  -> detail").
std::set<std::string> fehlschlaege(const std::string& ausgabe) {
  std::set<std::string> aus;
  static const std::regex zeile(R"(^\s*FEHLER\s+(.*?)(?:\s+-> .*)?$)");
  std::istringstream zeilen(ausgabe);
  for (std::string z; std::getline(zeilen, z);)
    if (std::smatch m; std::regex_match(z, m, zeile)) aus.insert(m[1]);
  return aus;
}

// No step waited out its condition: whatever was judged, was on screen.
void jeder_schritt_erreicht(const Befund& b) {
  RC_ASSERT(b.lauf.ausgabe.find("s nicht erreicht; nicht gelaufen") == std::string::npos);
}

// The end of a check's output, for a counterexample.
std::string ende(const std::string& ausgabe) { return ausgabe.substr(ausgabe.size() > 4000 ? ausgabe.size() - 4000 : 0); }

void besteht(const Befund& b) {
  jeder_schritt_erreicht(b);
  if (b.lauf.code != 0) RC_FAIL(ende(b.lauf.ausgabe));
}

// Each case runs a check as a user does and costs seconds: a few forms per property.
constexpr int FORMEN = 6;

class Archivformen : public ::testing::Test {
 protected:
  // The checks with windows run on the process's own X server.
  void SetUp() override { test::prozessanzeige(1920, 1080); }
};

TEST_F(Archivformen, EigeneBuildsUndBuildErkennungBestehen) {
  test::eigenschaft(2 * FORMEN, [] {
    const Form f = *formen(0, true);
    for (const char* befehl : {"eigene_builds", "build_identity"}) besteht(pruefen(f, befehl));
  });
}

TEST_F(Archivformen, StartansichtBesteht) {
  test::eigenschaft(FORMEN, [] { besteht(pruefen(*formen(0, true), "uebersicht")); });
}

TEST_F(Archivformen, VidezaransichtBesteht) {
  test::eigenschaft(FORMEN / 2, [] { besteht(pruefen(*formen(0, true), "view_videzar")); });
}

// The statistics check wants 10 runs at least ("genug Daten"): with fewer it fails by its description.
TEST_F(Archivformen, StatistikBestehtAbZehnDurchgaengen) {
  test::eigenschaft(FORMEN, [] { besteht(pruefen(*formen(10, false), "view_statistik")); });
}

// The builds check fails, by its description, where the archive has no group of two
// wins (its own-build scenario has nothing to make a build of) and where no run ever
// chose a slot upgrade or a perk; every other line passes.
TEST_F(Archivformen, BuildsansichtBestehtBisAufWasDasArchivNichtHat) {
  test::eigenschaft(FORMEN, [] {
    const auto b = pruefen(*formen(0, false), "view_builds");
    jeder_schritt_erreicht(b);
    std::set<std::string> erlaubt;
    if (b.meiste_siege < 2)
      erlaubt.insert({"die Gruppe mit den meisten Siegen hat mindestens zwei",
                      "Bilanz aus echten Durchgaengen: Gruppe, Spiele, mindestens zwei Siege"});
    if (!b.verbesserung) erlaubt.insert("mindestens ein platz in eigenen Durchgaengen gewaehlt");
    if (!b.perk) erlaubt.insert("mindestens ein perk in eigenen Durchgaengen gewaehlt");
    for (const auto& text : fehlschlaege(b.lauf.ausgabe))
      if (!erlaubt.contains(text)) RC_FAIL("FEHLER " + text + "\n" + ende(b.lauf.ausgabe));
    RC_ASSERT(b.lauf.code == 0 || b.lauf.code == 1);
  });
}

}  // namespace
}  // namespace qv
