// The opponent archive: its read, the linking to the runs (which writes it back), the
// report and one more sighting of a tower. A damaged archive is kept or set aside, and a
// write keeps every observation the file held.
#include <iostream>

#include <opencv2/core.hpp>

#include "evaluation/gegner_archiv.hpp"
#include "game/history_archive.hpp"
#include "foundation/json_io.hpp"
#include "foundation/zeit.hpp"
#include "gemeinsam.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::leer;  // emptied for every input

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  (void)fuzz::wurzel();
  std::cout.setstate(std::ios::badbit);
  const auto datei = gegner_archiv::archivpfad();
  fuzz::leeren(datei.parent_path());
  const auto bytes = fuzz::als_text(daten, n);
  fuzz::ablegen(datei, bytes);
  gegner_archiv::Gegnerarchiv archiv(datei);
  const auto gelesen = archiv.laden();
  (void)archiv.auswerten();
  try {
    (void)archiv.siegreiche_tuerme(1);
  } catch (const std::runtime_error&) {
    // A damaged archive is named to the upkeep, never read as one without wins.
  }
  (void)archiv.bericht();
  if (!fuzz::erhalten(datei, bytes)) __builtin_trap();
  const history_archive::Laufliste runs(json_io::Json::parse(R"([{"_id": "a", "ergebnis": "sieg", "tag": 14,
    "gespeichert_um": "2026-07-27T10:09:00"}])"));
  try {
    (void)archiv.verknuepfen(runs.runs());
  } catch (const std::runtime_error&) {
    return 0;  // an unreadable archive is refused for writing, and stays
  }
  // Written back: a readable archive keeps every observation, an unusable one was set aside first.
  const auto nachher = archiv.laden();
  const auto anzahl = [](const json_io::Json& a) {
    const auto& b = json_io::feld(a, "beobachtungen");
    return b.is_array() ? b.size() : 0;
  };
  const auto roh = json_io::parsen(bytes);
  const bool brauchbar = roh && *roh == gelesen;
  if (brauchbar ? anzahl(nachher) < anzahl(gelesen) : !fuzz::erhalten(datei, bytes)) __builtin_trap();
  // The same tower again half a minute after the seeds' last sighting: counted onto the
  // stored sightings.
  const gegner_archiv::Gegnerleser leser = [](const cv::Mat&) {
    std::vector<gegner_archiv::Turmfeld> felder;
    for (const char* sprite : {"spr_a", "spr_b", "spr_c", "spr_d"})
      felder.push_back({.platz = static_cast<int>(felder.size()) + 1, .sprite = sprite, .erkannt = true, .name = sprite,
                        .guete = 0.9, .sicher = true});
    return felder;
  };
  (void)archiv.merken(cv::Mat(1, 1, CV_8UC3), leser, zeit::iso_parsen("2026-07-27T10:09:30")->zeitpunkt);
  return 0;
}
