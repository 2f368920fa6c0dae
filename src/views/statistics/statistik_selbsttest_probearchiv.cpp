// The synthetic archive of a fresh data folder.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "game/history_archive.hpp"
#include "views/statistics/statistik_selbsttest.hpp"

namespace qv::view_statistik {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- the synthetic archive

const char* const GRUPPEN[][6] = {
    {"elven_shield", "elven_blade", "elven_bow", "elven_staff", "elven_orb", "elven_spear"},
    {"holy_sigil", "divine_axe", "blessed_bomb", "blessed_hammer", "blessed_shield", "blessed_bow"},
    {"shadow_shield", "shadow_bow", "shadow_staff", "shadow_hammer", "shadow_helm", "cursed_garnet"},
};

}  // namespace

json_io::Json probearchiv(std::chrono::year_month_day heute) {
  using Json = json_io::Json;
  // group, result, days ago, tower variant: wins and defeats in every group, so that both
  // leaderboard sides fill; the newest run is a win with upgrades and a skipped encounter.
  struct Lauf {
    int gruppe;
    const char* ergebnis;
    int vor_tagen;
  };
  const Lauf laeufe[] = {{0, "sieg", 1},        {1, "niederlage", 2}, {0, "sieg", 3},        {2, "niederlage", 4},
                         {1, "sieg", 6},        {0, "niederlage", 8}, {2, "sieg", 10},       {0, "sieg", 12},
                         {1, "niederlage", 14}, {2, "niederlage", 16}, {0, "niederlage", 18}, {1, "sieg", 20},
                         {2, "unbekannt", 22},  {0, "sieg", 25}};
  const char* upgrades[] = {"obj_slotBurn", "obj_slotArtillery", "obj_slotCrit", "obj_slotHeal", "obj_slotMagic"};
  const char* optionen[] = {"alchemist1", "alderos2", "bard1", "alderos1", "blacksmith3", "elder1", "alchemist2"};
  Json runs = Json::array();
  int n = 0;
  for (const auto& l : laeufe) {
    const auto tag = std::chrono::year_month_day(std::chrono::sys_days(heute) - std::chrono::days(l.vor_tagen));
    const std::string datum = fmt::format("{:04}-{:02}-{:02}", static_cast<int>(tag.year()),
                                          static_cast<unsigned>(tag.month()), static_cast<unsigned>(tag.day()));
    Json turm = Json::array();
    // The last place changes from run to run, so the item tally has items of both signs.
    for (int p = 0; p < 6; ++p) {
      const char* slug = p == 5 && n % 2 ? GRUPPEN[(l.gruppe + 1) % 3][p] : GRUPPEN[l.gruppe][p];
      turm.push_back(Json{{"platz", p + 1}, {"slug", slug}, {"schaden", p == 2 ? 0 : 4 + p + n % 3}});
    }
    Json verbesserungen = Json::object();
    verbesserungen["slot1"] = upgrades[n % 5];
    if (n % 3 == 0) verbesserungen["slot4"] = upgrades[(n + 2) % 5];
    Json begegnungen = Json::array({optionen[n % 7], n % 4 == 1 ? "none" : optionen[(n + 3) % 7], optionen[(n + 5) % 7]});
    // The newest run took a perk, so the compendium has a chosen one to mark.
    if (n == 0) begegnungen.push_back("perk1");
    runs.push_back(Json{{"_id", fmt::format("probe-{:02}", n)},
                        {"datum", datum},
                        {"_gesichert", datum + "T20:00:00"},
                        {"ergebnis", l.ergebnis},
                        {"tag", 6 + (n * 5) % 11},
                        {"trophaeen", 80 + n * 9},
                        {"leben", n % 4},
                        {"stufe", 3 + n % 6},
                        {"max_lp", 30 + (n * 7) % 25},
                        {"turm", turm},
                        {"platz_verbesserungen", verbesserungen},
                        {"begegnungen", begegnungen},
                        {"_wertung", 1480},
                        {"_rang", 312}});
    ++n;
  }
  return Json{{"version", history_archive::VERSION}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}};
}

int probearchiv_schreiben() {
  const fs::path ziel = history_archive::archivpfad();
  if (fs::exists(ziel)) {
    std::cerr << "Es gibt schon ein Archiv, es bleibt unberührt: " << ziel.string() << std::endl;
    return 1;
  }
  history_archive::speichere_archiv(probearchiv(heute()));
  std::cout << "Probearchiv geschrieben: " << ziel.string() << std::endl;
  return 0;
}

}  // namespace qv::view_statistik
