/*
 * Turns archived runs and opponents' winning towers into one JSON document and writes it to disk.
 * schreiben() calls ausfuhr(), which filters the runs of a snapshot, sends the qualifying ones
 * through satz() and the opponent wins through gegnersatz(), then adds the header values. Both
 * record builders start from an empty object and copy named fields, so a new archive field doesn't
 * reach the export by itself. Failed lookups of group, installed version or opponent wins become
 * null or an empty array, while errors from reading the run archive or writing the file reach the
 * caller.
 */
#include "exchange/ausfuhr.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "evaluation/gegner_archiv.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/version.hpp"
#include "foundation/zeit.hpp"
#include "game/history_archive.hpp"
#include "game/spielversion.hpp"

namespace qv::ausfuhr {
namespace {

// One build identity for the life of the process; a failure to make it leaves the
// group empty and the next call tries again.
std::shared_ptr<const build_identity::BuildIdentity> identitaet() {
  static std::mutex mutex;
  static std::shared_ptr<const build_identity::BuildIdentity> gemacht;
  {
    std::lock_guard lock(mutex);
    if (gemacht) return gemacht;
  }
  // Built without holding the mutex, so two early callers may each make one; the second check
  // under the lock keeps whichever was stored first, and both return that object.
  try {
    auto neu = std::make_shared<const build_identity::BuildIdentity>();
    std::lock_guard lock(mutex);
    if (!gemacht) gemacht = std::move(neu);
    return gemacht;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Sorts its own copy, so the caller's order stays. Equal slugs are kept: b, a, b becomes a, b, b.
Json sortiert(std::vector<std::string> slugs) {
  std::sort(slugs.begin(), slugs.end());
  return slugs;
}

// An opponent's tower comes from the opponent archive, not from a run record.
Json turm_slugs(const Json& turm) {
  // Entries without a non-empty string slug are dropped; a value that is no array gives an empty
  // array, not null.
  std::vector<std::string> slugs;
  if (turm.is_array())
    for (const auto& teil : turm)
      if (teil.is_object() && teil.contains("slug") && teil["slug"].is_string() &&
          !teil["slug"].get_ref<const std::string&>().empty())
        slugs.push_back(teil["slug"].get<std::string>());
  return sortiert(std::move(slugs));
}

// Null means no usable version stamp; ausfuhr() then leaves the run out and counts it.
Json spielfassung_von(const Json& stempel) {
  if (stempel.is_object() && stempel.contains("spiel") && stempel["spiel"].is_object()) {
    const Json& k = stempel["spiel"].value("kennung", Json());
    if (k.is_string()) return k;
  }
  return nullptr;
}

// Null for an empty tower, a missing build identity or a throwing classify(): the run still goes
// out, only without a group.
Json gruppe_von(const std::vector<std::string>& slugs) {
  if (slugs.empty()) return nullptr;
  const auto bi = identitaet();
  if (!bi) return nullptr;
  try {
    return bi->classify(slugs).archetype;
  } catch (const std::exception&) {
    return nullptr;
  }
}

Json gewaehlt_von(const Json& begegnungen) {
  // The set removes duplicates and sorts in one go: spr_b, spr_a, spr_b, none becomes spr_a,
  // spr_b.
  std::set<std::string> namen;
  if (begegnungen.is_array())
    for (const auto& b : begegnungen)
      if (b.is_string() && !b.get_ref<const std::string&>().empty() && b.get_ref<const std::string&>() != "none")
        namen.insert(b.get<std::string>());
  return Json(std::vector<std::string>(namen.begin(), namen.end()));
}

Json installierte_fassung() {
  try {
    const Json v = spielversion::version();
    const Json& k = v.value("kennung", Json());
    return k.is_string() ? k : Json();
  } catch (const std::exception&) {
    return nullptr;
  }
}

Json siege_der_gegner() {
  try {
    return gegner_archiv::Gegnerarchiv().siegreiche_tuerme();
  } catch (const std::exception&) {
    return Json::array();
  }
}

}  // namespace

Json satz(const history_archive::Archivlauf& run) {
  // The fields the record doesn't type leave as they stand in it.
  const Json& r = run.satz;
  // Keep the insertion order equal to ERLAUBT_DURCHGANG: the self-check compares the keys in
  // sequence, not as a set.
  Json s = Json::object();
  s["id"] = json_io::feld(r, "_id");
  s["spielfassung"] = spielfassung_von(json_io::feld(r, "_spiel"));
  s["ergebnis"] = run.ergebnis.empty() ? Json() : Json(run.ergebnis);
  s["tag"] = json_io::feld(r, "tag");
  s["turm"] = sortiert(run.turm_slugs);
  s["gruppe"] = gruppe_von(run.turm_slugs);
  s["gewaehlt"] = gewaehlt_von(json_io::feld(r, "begegnungen"));
  const Json& beraten = json_io::feld(r, "_beraten");
  // Anything but a real boolean becomes null, so a missing statement stays distinct from false.
  s["beraten"] = beraten.is_boolean() ? beraten : Json();
  return s;
}

Json gegnersatz(const Json& sieg) {
  Json s = Json::object();
  s["spielfassung"] = sieg.value("spielfassung", Json());
  s["tag"] = sieg.value("tag", Json());
  s["turm"] = turm_slugs(sieg.value("turm", Json()));
  return s;
}

Json ausfuhr(history_archive::Stand stand, const std::optional<Json>& gegner) {
  if (!stand) stand = history_archive::archivstand();
  Json saetze = Json::array();
  int ohne_fassung = 0;
  // Newest first as every reader orders the runs, whatever order the file keeps: the
  // submission sends the first ones of the list.
  for (const auto* run : history_archive::neueste_zuerst(*stand)) {
    if (!run->satz.is_object()) continue;
    // Only runs with a tower and a stored win or defeat go out.
    if (run->turm_slugs.empty() || !(run->sieg_streng() || run->niederlage_streng())) continue;
    Json s = satz(*run);
    // Tested after the tower and result filter, so the count holds only runs that would otherwise
    // have gone out.
    if (s["spielfassung"].is_null()) {
      ++ohne_fassung;
      continue;
    }
    saetze.push_back(std::move(s));
  }
  Json gegnertuerme = Json::array();
  for (const auto& sieg : gegner ? *gegner : siege_der_gegner())
    if (sieg.is_object()) gegnertuerme.push_back(gegnersatz(sieg));

  Json datei = Json::object();
  datei["form"] = FORM;
  datei["erzeugt"] = zeit::datum_lokal();
  datei["werkzeug"] = std::string(version::VERSION);
  datei["spielfassung"] = installierte_fassung();
  datei["durchgaenge"] = std::move(saetze);
  datei["ohne_spielfassung"] = ohne_fassung;
  datei["gegnertuerme"] = std::move(gegnertuerme);
  return datei;
}

fs::path zielpfad() { return pfade::daten_dir() / "ausfuhr.json"; }

fs::path schreiben(const std::optional<fs::path>& pfad) {
  const fs::path ziel = pfad ? *pfad : zielpfad();
  // Built completely before the target is touched, so an exception from here leaves the previous
  // file alone.
  const Json datei = ausfuhr();
  std::error_code ec;
  // ec goes unread; the result of the write below decides whether the call succeeds.
  if (ziel.has_parent_path()) fs::create_directories(ziel.parent_path(), ec);
  if (auto ok = speicher::json_schreiben(ziel, datei, 1); !ok) throw std::runtime_error(ok.error());
  return ziel;
}

}  // namespace qv::ausfuhr
