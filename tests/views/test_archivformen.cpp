// The view checks over run archives a user may have: rapidcheck picks the archive's
// form (from none to a few hundred runs, only wins, only defeats, meta-named groups,
// a leading group past 20 decided runs, long names, an archive file damaged), the
// archive is written into a fresh root over the shipped data set, and the check runs
// there as a user runs it. Every check passes on a sound archive; a line whose
// precondition the archive lacks (too few runs, no group of two wins, no slot upgrade or
// perk ever chosen) is skipped, and only then. A damaged archive file (cut, or holding
// entries that are no runs) is a fault of the user's data: the checks that read it fail
// on it, in one line, and on nothing else. No step may miss its condition: a verdict is taken only from
// the screen its step reached. Sizes that cost minutes run once each in the self-check
// table (form_2000, form_10000).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "foundation/json_io.hpp"
#include "foundation/speicher.hpp"
#include "game/codex.hpp"
#include "game/history_archive.hpp"
#include "support/anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/veraenderung.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// How the archive file is damaged after it was written.
enum class Schaden { keiner, abgeschnitten, fremde_eintraege };

struct Form {
  int laeufe = 0;
  std::string ergebnisse = "gemischt";
  int gruppen = 1, meta_gruppen = 0;
  int haupt_prozent = 40;
  bool lange_namen = false;
  Schaden verlauf = Schaden::keiner;
  bool aktives_ohne_items = false;  // the user's active build is one none of whose items the list holds
  int eigene_builds = 0;  // own builds in the user's store (a large store is slow to read)
  unsigned saat = 1;
};

void showValue(const Form& f, std::ostream& os) {
  os << fmt::format("{} Durchgaenge, {}, {} Gruppen ({} nach Meta-Builds), erste {} %, {}{}{}{} eigene Builds, Saat {}",
                    f.laeufe, f.ergebnisse, f.gruppen, f.meta_gruppen, f.haupt_prozent,
                    f.lange_namen ? "lange Namen, " : "",
                    f.verlauf == Schaden::abgeschnitten      ? "verlauf.json abgeschnitten, "
                    : f.verlauf == Schaden::fremde_eintraege ? "verlauf.json mit Eintraegen, die keine Durchgaenge sind, "
                                                             : "",
                    f.aktives_ohne_items ? "aktives Build ohne Gegenstaende, " : "", f.eigene_builds, f.saat);
}

// Forms from `mindestens` runs up; long names only where the check names no item or
// build of the shipped data set; a damaged archive file where asked.
rc::Gen<Form> formen(int mindestens, bool mit_langen_namen, bool mit_kaputtem_verlauf = false,
                     bool mit_aktivem_ohne_items = false) {
  const auto laeufe = rc::gen::oneOf(rc::gen::inRange(mindestens, mindestens + 3), rc::gen::inRange(mindestens, 60),
                                     rc::gen::inRange(60, 400));
  return rc::gen::build<Form>(
      rc::gen::set(&Form::laeufe, laeufe),
      rc::gen::set(&Form::ergebnisse, rc::gen::element<std::string>("gemischt", "gemischt", "siege", "niederlagen")),
      rc::gen::set(&Form::gruppen, rc::gen::inRange(1, 7)), rc::gen::set(&Form::meta_gruppen, rc::gen::inRange(0, 4)),
      rc::gen::set(&Form::haupt_prozent, rc::gen::element(0, 40, 80)),
      rc::gen::set(&Form::lange_namen, mit_langen_namen ? rc::gen::arbitrary<bool>() : rc::gen::just(false)),
      rc::gen::set(&Form::verlauf, mit_kaputtem_verlauf ? rc::gen::element(Schaden::keiner, Schaden::keiner, Schaden::keiner,
                                                                            Schaden::abgeschnitten, Schaden::fremde_eintraege)
                                                         : rc::gen::just(Schaden::keiner)),
      rc::gen::set(&Form::aktives_ohne_items, mit_aktivem_ohne_items ? rc::gen::element(false, true, true) : rc::gen::just(false)),
      rc::gen::set(&Form::saat, rc::gen::inRange(1u, 100000u)));
}

// What a check could judge in a root: its output and exit code, and the facts of the
// archive that decide the lines a check's own description lets fail.
struct Befund {
  test::Lauf lauf;
  int meiste_siege = 0;  // wins of the group with the most wins
  bool verbesserung = false, perk = false;
  int laeufe = 0;  // runs a reader finds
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
  // A damaged file holds no run a reader could use: the facts stay those of an empty archive.
  if (f.verlauf == Schaden::abgeschnitten) fs::resize_file(daten / "verlauf.json", fs::file_size(daten / "verlauf.json") / 2);
  if (f.verlauf == Schaden::fremde_eintraege) {
    // A number, a text and null among the runs, at places the seed picks.
    json_io::Json kaputt = *archiv;
    auto& runs = kaputt["durchgaenge"];
    std::mt19937 zufall(f.saat);
    for (json_io::Json fremd : {json_io::Json(42), json_io::Json("kein Durchgang"), json_io::Json(nullptr)})
      runs.insert(runs.begin() + static_cast<long>(zufall() % (runs.size() + 1)), fremd);
    RC_ASSERT(speicher::json_schreiben(daten / "verlauf.json", kaputt, 2).has_value());
  }
  // The item list replaced by one without the items of the build the user chose.
  if (f.aktives_ohne_items) {
    auto builds = json_io::lesen(daten / "builds.json");
    auto items = json_io::lesen(daten / "items.json");
    RC_ASSERT(builds.has_value() && items.has_value());
    std::set<std::string> weg;
    for (const auto& b : *builds)
      if (b.value("slug", "") == "silver-moon") weg = b["items"].get<std::set<std::string>>();
    RC_ASSERT(!weg.empty());
    json_io::Json rest = json_io::Json::array();
    for (const auto& e : *items)
      if (!weg.contains(e.value("slug", ""))) rest.push_back(e);
    RC_ASSERT(speicher::json_schreiben(daten / "items.json", rest, 2).has_value());
    fs::create_directories(wurzel / "lokal" / "QuarnVidezar");
    RC_ASSERT(speicher::json_schreiben(wurzel / "lokal" / "QuarnVidezar" / "config.json",
                                       {{"builds", {{"automatisch", false}, {"aktives", "silver-moon"}}}}, 2)
                  .has_value());
  }
  if (f.eigene_builds > 0) {
    const auto items = json_io::lesen(daten / "items.json");
    RC_ASSERT(items.has_value() && items->size() >= 6u);
    json_io::Json slugs = json_io::Json::array();
    for (std::size_t i = 0; i < 6; ++i) slugs.push_back((*items)[i]["slug"]);
    json_io::Json builds = json_io::Json::array();
    for (int i = 0; i < f.eigene_builds; ++i)
      builds.push_back({{"slug", fmt::format("eigen-{}", i)}, {"name", fmt::format("Eigenes {}", i)}, {"tier", nullptr},
                        {"description", ""}, {"items", slugs}, {"core", slugs}, {"flex", json_io::Json::array()},
                        {"url", nullptr}, {"herkunft", "eigen"}, {"notiz", ""}});
    RC_ASSERT(speicher::json_schreiben(daten / "eigene_builds.json", {{"version", 1}, {"builds", builds}}, 2).has_value());
  }
  // What a run chose is what the compendium reads its identifiers as (a perk's
  // identifier may be a slot's picture).
  const codex::Codex kompendium(daten, false);
  const auto bereich_von = [&](const json_io::Json& kennung) {
    const auto e = kennung.is_string() ? kompendium.aufloesen(kennung.get<std::string>()) : std::nullopt;
    return e ? e->eintrag->bereich : std::string();
  };
  for (const auto& satz : f.verlauf != Schaden::keiner ? json_io::Json::array() : (*archiv)["durchgaenge"]) {
    ++b.laeufe;
    const auto run = history_archive::Archivlauf::aus(satz);
    if (run.sieg_streng()) b.meiste_siege = std::max(b.meiste_siege, ++siege[ident.gruppe_von(run)]);
    for (const auto& kennungen : {satz["begegnungen"], satz["platz_verbesserungen"]})
      for (const auto& k : kennungen) {
        b.verbesserung = b.verbesserung || bereich_von(k) == "platz";
        b.perk = b.perk || bereich_von(k) == "perk";
      }
  }
  b.lauf = test::ausfuehren({test::programm("quarn-dev").string(), befehl}, umgebung);
  fs::remove_all(wurzel);
  return b;
}

// The texts of the lines with one verdict ("  FEHLER  text  -> detail", "  SPRUNG  text  -> reason").
std::set<std::string> zeilen_mit(const std::string& ausgabe, const std::string& urteil) {
  std::set<std::string> aus;
  const std::regex zeile("^\\s*" + urteil + R"(\s+(.*?)(?:\s+-> .*)?$)");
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

// An archive file that can't be read is a fault in the user's data, not a small archive:
// the check fails on exactly that, in one line naming the file once, and no other; what
// it skips for it names the archive, never an archive without runs.
void scheitert_nur_am_archiv(const Befund& b) {
  jeder_schritt_erreicht(b);
  static const std::regex ursache(
      R"(^\s*FEHLER\s+Archiv lesbar +-> verlauf\.json nicht lesbar: (/[^:]*/verlauf\.json): (.+)$)");
  int zeilen = 0;
  bool einmal_genannt = true;
  std::istringstream aus(b.lauf.ausgabe);
  for (std::string z; std::getline(aus, z);)
    if (std::smatch m; std::regex_match(z, m, ursache)) ++zeilen, einmal_genannt = m[2].str().find(m[1].str()) == std::string::npos;
  if (b.lauf.code != 1 || zeilen_mit(b.lauf.ausgabe, "FEHLER") != std::set<std::string>{"Archiv lesbar"} || zeilen != 1 ||
      !einmal_genannt || b.lauf.ausgabe.find("kein Durchgang im Archiv") != std::string::npos)
    RC_FAIL(ende(b.lauf.ausgabe));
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

// Whatever the archive held before it was damaged, each window check that reads it
// names it once and fails on that alone.
TEST_F(Archivformen, BeschaedigtesArchivScheitertNurDaran) {
  test::eigenschaft(FORMEN / 2, [] {
    Form f = *formen(0, false);
    f.verlauf = *rc::gen::element(Schaden::abgeschnitten, Schaden::fremde_eintraege);
    for (const char* befehl : {"uebersicht", "view_builds"}) scheitert_nur_am_archiv(pruefen(f, befehl));
  });
}

// Also where the user's own active build lost its items: the view warns of that, and its
// check judges the warning of the build it sets itself.
TEST_F(Archivformen, VidezaransichtBesteht) {
  test::eigenschaft(FORMEN / 2, [] { besteht(pruefen(*formen(0, true, false, true), "view_videzar")); });
}

// The user's own active build lost its items, so its hint stands when the check makes its
// own build active, and stays until the view has read the builds anew: with a large own
// builds store for hundreds of milliseconds. The check judges the hint of its own build
// once the view shows it, never the user's still on screen.
TEST_F(Archivformen, VidezaransichtUeberDemHinweisZumBuildDesNutzers) {
  test::eigenschaft(1, [] {
    besteht(pruefen(Form{.laeufe = 20, .aktives_ohne_items = true, .eigene_builds = 5000}, "view_videzar"));
  });
}

// A line over what the archive may lack is skipped exactly where it lacks it: judged
// (and passed, besteht() holds) where it has it.
void sprung_genau_wenn(const Befund& b, const std::string& text, bool fehlt) {
  if (zeilen_mit(b.lauf.ausgabe, "SPRUNG").contains(text) != fehlt)
    RC_FAIL(fmt::format("\"{}\" {}uebersprungen\n{}", text, fehlt ? "nicht " : "", ende(b.lauf.ausgabe)));
}

// The statistics check wants 10 runs for its figures: a new user's smaller archive
// skips that line and passes; a damaged one fails on it alone.
TEST_F(Archivformen, StatistikBesteht) {
  test::eigenschaft(FORMEN, [] {
    const Form f = *formen(0, false, true);
    const auto b = pruefen(f, "view_statistik");
    if (f.verlauf != Schaden::keiner) scheitert_nur_am_archiv(b);
    else besteht(b);
    sprung_genau_wenn(b, "genug Daten (mindestens 10 Durchgänge)", b.laeufe < 10);
  });
}

// The builds check passes on every sound archive: where there is no group of two wins
// (its own-build balance has nothing to be judged on) or no run ever chose a slot
// upgrade or a perk, those lines are skipped; a damaged one fails on it alone.
TEST_F(Archivformen, BuildsansichtBesteht) {
  test::eigenschaft(FORMEN, [] {
    const Form f = *formen(0, false, true);
    const auto b = pruefen(f, "view_builds");
    if (f.verlauf != Schaden::keiner) scheitert_nur_am_archiv(b);
    else besteht(b);
    sprung_genau_wenn(b, "die Gruppe mit den meisten Siegen hat mindestens zwei", b.meiste_siege < 2);
    sprung_genau_wenn(b, "Bilanz aus echten Durchgaengen: Gruppe, Spiele, mindestens zwei Siege", b.meiste_siege < 2);
    sprung_genau_wenn(b, "mindestens ein platz in eigenen Durchgaengen gewaehlt", !b.verbesserung);
    sprung_genau_wenn(b, "mindestens ein perk in eigenen Durchgaengen gewaehlt", !b.perk);
  });
}

}  // namespace
}  // namespace qv
