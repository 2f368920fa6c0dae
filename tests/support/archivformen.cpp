/*
 * Makes up archives of played runs in a chosen shape and writes them, with the item and build
 * lists they are drawn from, into the data folder. The draws for one archive come from a single
 * generator seeded by the form, so the order of the calls is part of the result: one draw added or
 * removed changes everything after it. The form itself can come from a RapidCheck generator, and
 * showValue prints it with its seed so that a failing case can be built again.
 */
#include "support/archivformen.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "foundation/speicher.hpp"
#include "game/history_archive.hpp"

namespace qv::test {

namespace {

using Json = json_io::Json;

// The draws in archiv use the lengths of these two lists as fixed numbers, 8 and 5; a changed list
// needs them changed too.
const char* const OPTIONEN[] = {"alchemist1", "alderos2", "bard1", "alderos1", "blacksmith3", "elder1", "alchemist2", "none"};
const char* const VERBESSERUNGEN[] = {"obj_slotBurn", "obj_slotArtillery", "obj_slotCrit", "obj_slotHeal", "obj_slotMagic"};

// Adds the whole phrase until 60 bytes are reached, so no multi-byte letter is cut. The phrase has
// 37 bytes: a name of 10 grows to 47, then 84, and one of 60 or more stays as it is.
std::string lang(const std::string& name) {
  std::string aus = name;
  while (aus.size() < 60) aus += " der übergroßen Namensvetternschaft";
  return aus;
}

std::string ergebnis(Ergebnisse art, std::mt19937& zufall) {
  // The two fixed outcomes return without drawing, so with the same seed the later values differ
  // between the kinds.
  switch (art) {
    case Ergebnisse::nur_siege: return "sieg";
    case Ergebnisse::nur_niederlagen: return "niederlage";
    case Ergebnisse::mit_offenen: {
      const char* alle[] = {"sieg", "niederlage", "unbekannt"};
      return alle[zufall() % 3];
    }
    case Ergebnisse::gemischt: break;
  }
  return zufall() % 2 ? "sieg" : "niederlage";
}

// Six places: a meta build's core and as much of its flex as fits, or items of one pack,
// or any items.
std::vector<std::string> turm(const Archivform& form, const Json& items, const Json& builds, std::mt19937& zufall) {
  std::vector<std::string> slugs;
  // The draw lies in 0 to 99, so 0 percent never picks a build and 100 always does. Without builds
  // nothing is drawn here.
  if (!builds.empty() && static_cast<int>(zufall() % 100) < form.meta_prozent) {
    const Json& b = builds[zufall() % builds.size()];
    for (const auto& s : b.value("core", Json::array())) slugs.push_back(s.get<std::string>());
    std::vector<std::string> flex;
    for (const auto& s : b.value("flex", Json::array())) flex.push_back(s.get<std::string>());
    // Only the flex part is shuffled and it goes in after the core, so the cut to six drops flex
    // first: 4 core and 5 flex items leave all 4 and any 2.
    std::shuffle(flex.begin(), flex.end(), zufall);
    for (const auto& s : flex) slugs.push_back(s);
  } else {
    // The item list must not be empty here, since its size is the divisor.
    const Json& erstes = items[zufall() % items.size()];
    const std::string pack = erstes.value("pack", "");
    const bool ein_pack = zufall() % 2;
    for (const auto& e : items)
      if (!ein_pack || e.value("pack", "") == pack) slugs.push_back(e.value("slug", ""));
    std::shuffle(slugs.begin(), slugs.end(), zufall);
  }
  // A pack or build with fewer items gives a shorter tower; nothing is filled up.
  if (slugs.size() > 6) slugs.resize(6);
  return slugs;
}

}  // namespace

Json archiv(const Archivform& form, const Json& items, const Json& builds) {
  std::mt19937 zufall(form.saat);
  using namespace std::chrono;
  // Dates count back from the current day, so a seed repeats the distances between runs but not
  // the dates themselves.
  const sys_days heute = floor<days>(system_clock::now());
  Json runs = Json::array();
  int vor_tagen = 0;
  for (std::size_t n = 0; n < form.anzahl; ++n) {
    // Grows by 0 to 2 days per run, so runs go from newest to oldest and may share a day: draws of
    // 0, 2, 1 give 0, 2 and 3 days ago.
    vor_tagen += static_cast<int>(zufall() % 3);
    const year_month_day tag(heute - days(vor_tagen));
    const std::string datum = fmt::format("{:04}-{:02}-{:02}", static_cast<int>(tag.year()), static_cast<unsigned>(tag.month()),
                                          static_cast<unsigned>(tag.day()));
    Json platz = Json::array();
    const auto slugs = turm(form, items, builds, zufall);
    for (std::size_t p = 0; p < slugs.size(); ++p)
      platz.push_back(Json{{"platz", p + 1}, {"slug", slugs[p]}, {"schaden", static_cast<int>(zufall() % 20)}});
    Json verbesserungen = Json::object();
    // One improved place from slot1 to slot6, drawn without regard to how many places the tower
    // fills.
    verbesserungen["slot" + std::to_string(1 + zufall() % 6)] = VERBESSERUNGEN[zufall() % 5];
    Json begegnungen = Json::array();
    for (int b = 0; b < 3; ++b) begegnungen.push_back(OPTIONEN[zufall() % 8]);
    // Elements of a braced list are evaluated from left to right, so the draws inside have a fixed
    // order; moving a field changes the data for a given seed.
    runs.push_back(Json{{"_id", fmt::format("form-{:05}", n)},
                        {"datum", datum},
                        {"_gesichert", datum + "T20:00:00"},
                        {"ergebnis", ergebnis(form.ergebnisse, zufall)},
                        {"tag", 3 + static_cast<int>(zufall() % 18)},
                        {"trophaeen", static_cast<int>(zufall() % 400)},
                        {"leben", static_cast<int>(zufall() % 4)},
                        {"stufe", 1 + static_cast<int>(zufall() % 8)},
                        {"max_lp", 20 + static_cast<int>(zufall() % 40)},
                        {"turm", platz},
                        {"platz_verbesserungen", verbesserungen},
                        {"begegnungen", begegnungen},
                        {"_wertung", 1200 + static_cast<int>(zufall() % 600)},
                        {"_rang", 1 + static_cast<int>(zufall() % 900)}});
    // Most runs carry the stamp of the game build they were played on.
    if (zufall() % 5) runs.back()["_spiel"] = Json{{"kennung", "feedfacecafebeef"}};
  }
  return Json{{"version", history_archive::VERSION}, {"durchgaenge", runs}, {"letzte_sicherung", nullptr}};
}

void archiv_schreiben(const Archivform& form) {
  (void)pfade::bereit();
  const auto daten = pfade::daten_dir();
  // From the shipped files every time: the names of a form before stay with it.
  Json items = json_io::lesen(pfade::res_daten_dir() / "items.json").value_or(Json::array());
  // An unreadable build list counts as empty, and the towers then come from the items alone.
  Json builds = json_io::lesen(pfade::res_daten_dir() / "builds.json").value_or(Json::array());
  // The groups carry the builds' names into every table; the item names stay the game's,
  // which the checks of the drawn reference pictures read.
  if (form.lange_namen)
    for (auto& b : builds) b["name"] = lang(b.value("name", ""));
  (void)speicher::json_schreiben(daten / "items.json", items, 2);
  (void)speicher::json_schreiben(daten / "builds.json", builds, 2);
  // Drawn from the same two lists that were just written, so long build names are the same in both
  // places.
  history_archive::speichere_archiv(archiv(form, items, builds));
}

rc::Gen<Archivform> archivformen(std::size_t hoechstens) {
  // inRange leaves out its upper end, so the + 1 makes hoechstens itself possible: 5 gives 0 to 5
  // runs, the empty archive included.
  return rc::gen::build<Archivform>(
      rc::gen::set(&Archivform::anzahl, rc::gen::inRange<std::size_t>(0, hoechstens + 1)),
      rc::gen::set(&Archivform::ergebnisse, rc::gen::element(Ergebnisse::gemischt, Ergebnisse::nur_siege,
                                                            Ergebnisse::nur_niederlagen, Ergebnisse::mit_offenen)),
      rc::gen::set(&Archivform::meta_prozent, rc::gen::element(0, 50, 90, 100)),
      rc::gen::set(&Archivform::lange_namen, rc::gen::arbitrary<bool>()),
      rc::gen::set(&Archivform::saat, rc::gen::arbitrary<std::uint32_t>()));
}

void showValue(const Archivform& form, std::ostream& aus) {
  // Indexed by the enum's value, so the texts must stand in the order in which Ergebnisse declares
  // its values.
  const char* art[] = {"gemischt", "nur Siege", "nur Niederlagen", "mit offenen"};
  aus << fmt::format("{} Durchgaenge, {}, {} % Meta-Tuerme, {}, Saat {}", form.anzahl,
                     art[static_cast<int>(form.ergebnisse)], form.meta_prozent,
                     form.lange_namen ? "lange Namen" : "kurze Namen", form.saat);
}

}  // namespace qv::test
