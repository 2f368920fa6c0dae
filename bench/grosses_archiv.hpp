/*
 * Derives every field of a run from its index alone, so each process writes the same archive, and
 * saves the whole list in one call.
 */
#pragma once
// The archive of 10,000 runs the statistics and main-window benchmarks read: four
// build families, every run with tower, slot upgrades and encounters, written once
// per process into the data folder.
#include <string>

#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::bench {

inline void grosses_archiv() {
  static bool geschrieben = false;
  if (geschrieben) return;
  const char* packs[][3] = {{"elven_shield", "elven_blade", "elven_bow"},
                            {"holy_sigil", "divine_axe", "blessed_bomb"},
                            {"silver_lance", "moon_knife", "moonstone"},
                            {"shadow_shield", "shadow_bow", "shadow_staff"}};
  const char* begegnungen[] = {"alchemist1", "none", "alderos2", "obj_unbekannt"};
  using Json = json_io::Json;
  // Results repeat every 3 runs and families every 4, so within 12 runs each leading family has
  // met each result.
  Json runs = Json::array();
  for (int i = 0; i < 10000; ++i) {
    Json turm = Json::array();
    // The integer division p / 3 splits the tower in two halves: run 3 takes places 1 to 3 from
    // family 3 and places 4 to 6 from family 0.
    for (int p = 0; p < 6; ++p) turm.push_back(Json{{"platz", p + 1}, {"slug", packs[(i + p / 3) % 4][p % 3]}});
    // One digit follows each fixed "0" or "1", so month and day keep two digits: run 7 gives
    // 2021-08-17.
    const std::string datum = "20" + std::to_string(20 + i % 6) + "-0" + std::to_string(1 + i % 9) + "-1" +
                              std::to_string(i % 10);
    runs.push_back(Json{{"_id", "r" + std::to_string(i)},
                        {"datum", datum},
                        {"ergebnis", i % 3 == 0 ? "sieg" : (i % 3 == 1 ? "niederlage" : "unbekannt")},
                        {"tag", i % 17},
                        {"trophaeen", i % 300},
                        {"leben", i % 4},
                        {"stufe", i % 9},
                        {"max_lp", 20 + i % 40},
                        {"turm", turm},
                        {"platz_verbesserungen", Json{{"slot1", "obj_slotBurn"}, {"slot4", "obj_slotArtillery"}}},
                        {"begegnungen", Json::array({begegnungen[i % 4], begegnungen[(i + 1) % 4]})}});
  }
  qv::history_archive::speichere_archiv(Json{{"version", 1}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}});
  // Set only after the save, so a save that throws leaves the next call to try again.
  geschrieben = true;
}

}  // namespace qv::bench
