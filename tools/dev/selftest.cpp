// The developer self-test that the settings view's advanced card starts: the
// reference picture first, then every module's self-check that needs neither a
// window nor the game, one after the other in this process (so that ending
// this process's group ends all of them). The last line is the verdict.
//
// The modules run on a temporary copy of the data folder, the user's glyph and
// price templates included: those checks cut their templates anew from the drawn
// reference picture, and a user's templates cut from the real game must not be
// replaced by them. The pack checks judge the pictures drawn here, so they read them
// with label templates cut from those pictures over the shipped ones, never with
// the words a user learned from the game's screen, which another drawing scores low.
#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "dev/befehle.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "game/archiv_ursache.hpp"
#include "game/history_archive.hpp"
#include "recognition/paket_lernen.hpp"

namespace {

namespace fs = std::filesystem;
namespace pr = qv::pruefrahmen;

// shots/game.png and the reference pictures come first: the recognition checks read them.
constexpr std::array<std::string_view, 21> MODULE = {
    "referenzbild", "matcher",      "rovaz",       "capture",        "shop_preise",   "seltenheit_lesen",
    "bildfakten",   "shop_gedaechtnis", "ocr_probe", "gegner_lesen", "paket_lesen",   "scoring",
    "gegner_archiv", "pfade",       "version",     "app_config",     "run_schema",    "build_identity",
    "eigene_builds", "ausfuhr",     "sprache"};

// The data folders whose files the modules rewrite: the user's copies go into the
// temporary folder, so the checks read the user's state, not only the shipped one.
const std::vector<std::string> VORLAGEN = {"ziffern", "preis_ziffern"};

constexpr const char* MITGELIEFERT = "Mitgelieferte Daten vorhanden";

std::optional<pr::Ursache> mitlieferung_fehlt() {
  const auto ordner = qv::pfade::res_daten_dir();
  std::error_code ec;
  if (fs::is_directory(ordner, ec)) return std::nullopt;
  return pr::Ursache{.datei = ordner.string(),
                     .grund = fmt::format("mitgelieferte Daten fehlen: {} (weder installiert noch beim Quellbaum)",
                                          ordner.string()),
                     .kurz = "mitgelieferte Daten fehlen"};
}

// The label words of the drawn reference pictures, learned over the copy's shipped set.
void paketvorlagen_schneiden() {
  const auto e = qv::paket_lesen::lernen_aus_referenz();
  std::vector<std::string> woerter = e.neu;
  woerter.insert(woerter.end(), e.ersetzt.begin(), e.ersetzt.end());
  std::ranges::sort(woerter);
  std::cout << (e.gespeichert ? fmt::format("Paketvorlagen aus den gezeichneten Bildern: {}", fmt::join(woerter, ", "))
                              : "Paketvorlagen aus den gezeichneten Bildern: keine - " + e.grund)
            << std::endl;
}

int selbsttest() {
  pr::Pruefung gesamt(pr::SELBSTTEST);
  const pr::Sammellauf sammellauf;
  const qv::abschirmung::Abschirmung schirm("selftest", {.ordner = VORLAGEN});
  if (schirm.fehler()) {
    gesamt.pruefe(false, "Arbeitskopie der Daten", *schirm.fehler());
    return gesamt.abschluss();
  }
  // A damaged item list or run archive is one cause for many modules: named here once,
  // with the file and the reason, and the run fails on it; the modules skip what needs it
  // with their own line for it. An archive the user can no longer read is a fault in the
  // user's data, never a pass.
  // Without the shipped data (a tool neither installed nor beside the tree it was built
  // from) the copy holds no sprites and no templates: one cause, named where it lies.
  if (const auto u = mitlieferung_fehlt()) gesamt.nenne(MITGELIEFERT, *u);
  if (const auto u = qv::itemliste::ursache()) gesamt.nenne(qv::itemliste::LESBAR, *u);
  const auto archiv = qv::history_archive::archivpfad().filename();
  if (const auto u = qv::history_archive::ursache(schirm.echte_daten() / archiv))
    gesamt.nenne(qv::history_archive::LESBAR, *u);
  for (const auto modul : MODULE) {
    const auto eintrag = qv::dev::befehle().find(std::string(modul));
    if (eintrag == qv::dev::befehle().end()) continue;
    std::cout << "=== " << modul << std::endl;
    const auto start = std::chrono::steady_clock::now();
    const pr::Stand vorher = pr::gesamtstand();
    int code = 1;
    std::string ausnahme;
    try {
      code = eintrag->second.aufruf({});
    } catch (const std::exception& e) {
      ausnahme = e.what();
    } catch (...) {
      ausnahme = "unbekannter Art";
    }
    const pr::Stand nachher = pr::gesamtstand();
    const int fehl = nachher.fehlgeschlagen - vorher.fehlgeschlagen;
    const int sprung = nachher.uebersprungen - vorher.uebersprungen;
    const int bestanden = nachher.bestanden - vorher.bestanden;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A module that ends 0 after failed checks (the rating engine's demonstration
    // does) has not passed either.
    std::string detail = fmt::format("{:.1f} s", s);
    if (!ausnahme.empty()) detail += ", Ausnahme: " + ausnahme;
    if (code != 0) detail += fmt::format(", Ende {}", code);
    if (fehl > 0) detail += fmt::format(", {} FEHLER", fehl);
    if (sprung > 0) detail += fmt::format(", {} uebersprungen", sprung);
    // A module that judged nothing (everything it checks needs what could not be had)
    // has not passed: it could not run.
    if (ausnahme.empty() && code == 0 && fehl == 0 && bestanden == 0 && sprung > 0) {
      gesamt.ueberspringe(modul, detail);
      gesamt.sprung_mitzaehlen(sprung - 1);
    } else {
      gesamt.pruefe(ausnahme.empty() && code == 0 && fehl == 0, modul, detail);
      gesamt.sprung_mitzaehlen(sprung);
    }
    if (modul == "referenzbild") paketvorlagen_schneiden();
  }
  return gesamt.abschluss();
}

qv::dev::Befehl befehl{"selftest", "befehlszeile.modul.selftest",
                       [] { return selbsttest(); }};

}  // namespace
