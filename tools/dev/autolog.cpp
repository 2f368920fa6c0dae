// Developer command line of the capture log: its self-check in a temporary folder.
#include <filesystem>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/tempordner.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"
#include "recognition/autolog.hpp"

namespace {
namespace fs = std::filesystem;
using qv::autolog::Json;
using qv::autolog::Mitschnitt;

using qv::pruefrahmen::Pruefung;

std::string ja_nein(bool b) { return b ? "ja" : "nein"; }

cv::Mat testbild() {
  // The developer's own screenshot when there is a readable one, else a plain grey frame of a wide screen.
  auto bild = qv::capture::referenzbild_lesen(qv::pfade::bilder_dir() / "game.png");
  // Rows come first, so the substitute is 3440 wide and 1440 high. That is twice the 720 rows
  // expected of the stored picture, so the scaling is exercised too.
  return bild ? std::move(*bild) : cv::Mat(1440, 3440, CV_8UC3, cv::Scalar(128, 128, 128));
}

void im_ordner_pruefen(Pruefung& p, const fs::path& tmp) {
  const cv::Mat bild = testbild();
  // Made-up seconds: the pacing is checked without waiting for it.
  double uhr = 1000.0;
  // Keeps at most 5 pictures and reads the made-up clock by reference, so advancing uhr moves time
  // for the log.
  Mitschnitt m(tmp / "sitzung", 5, [&] { return uhr; });
  m.starten();
  p.pruefe(qv::faeden::lebt("quarn-mitschnitt"), "Schreiber laeuft", ja_nein(qv::faeden::lebt("quarn-mitschnitt")));
  const Json slugs = Json::array({"a", nullptr, "b"});
  bool r = m.anbieten(bild, "laden", slugs);
  p.pruefe(r, "erstes Angebot angenommen", ja_nein(r));
  uhr += 0.1;
  r = m.anbieten(bild, "laden", slugs);
  p.pruefe(!r, "sofortige Wiederholung verworfen", ja_nein(r));
  uhr += 2.1;
  r = m.anbieten(bild, "laden", slugs);
  // 2.2 s after the accepted offer the pause is over, but the same kind and slugs are still
  // refused. At the same instant changed slugs pass, so a refused offer does not restart the
  // pause.
  p.pruefe(!r, "gleicher Zustand nach 2,2 s verworfen", ja_nein(r));
  r = m.anbieten(bild, "laden", Json::array({"a", "c", "b"}));
  p.pruefe(r, "geaenderte Slugs angenommen", ja_nein(r));
  uhr += 2.05;
  r = m.anbieten(bild, "kein_laden", Json::array({"a", "c", "b"}));
  p.pruefe(r, "andere Art angenommen", ja_nein(r));
  int angenommen = 0;
  // Each round moves the clock by 2.05 s and brings a new slug, so neither the pause nor the
  // comparison may refuse one. With the three accepted before, that makes 11 offers for a ring of
  // 5.
  for (int i = 0; i < 8; ++i) {
    uhr += 2.05;
    if (m.anbieten(bild, "laden", Json::array({fmt::format("item-{}", i)}), {{"runde", i}})) ++angenommen;
  }
  p.pruefe(angenommen == 8, "acht weitere Angebote angenommen", std::to_string(angenommen));
  // Stopped before the folder is read, so that the writer no longer adds or removes files during
  // the scan. The 5.0 limits the wait, and the thread must really be gone.
  const bool beendet = m.stoppen(5.0);
  p.pruefe(beendet && !qv::faeden::lebt("quarn-mitschnitt"), "Schreiber endet beim Stoppen", ja_nein(beendet));

  int bilder = 0, verwaist = 0;
  fs::path neuestes;
  for (const auto& e : fs::directory_iterator(m.ordner())) {
    const auto name = e.path().filename().string();
    if (e.path().extension() == ".jpg") {
      ++bilder;
      // The newest picture is the one whose name sorts last as text, not the one with the latest
      // file time.
      if (neuestes.empty() || name > neuestes.filename().string()) neuestes = e.path();
    }
    if (e.path().extension() == ".json" && !fs::exists(fs::path(e.path()).replace_extension(".jpg"))) ++verwaist;
  }
  p.pruefe(bilder >= 1 && bilder <= 5, "1 bis 5 Bilder im Ring", std::to_string(bilder));
  p.pruefe(verwaist == 0, "kein Eintrag ohne Bild", std::to_string(verwaist));
  // Without any picture this stays an empty matrix with 0 rows, so the height check fails instead
  // of the read.
  const cv::Mat letztes = neuestes.empty() ? cv::Mat() : qv::bildcodec::lesen(neuestes.string());
  p.pruefe(letztes.rows == 720, "neuestes Bild 720 hoch", std::to_string(letztes.rows));
  const auto groesse = neuestes.empty() ? 0 : fs::file_size(neuestes);
  // The test for a found picture is needed, since the size 0 used for a missing one would pass the
  // limit.
  p.pruefe(!neuestes.empty() && groesse < 400 * 1024, "neuestes Bild unter 400 kB", fmt::format("{} kB", groesse / 1024));
  const Json ueber = qv::autolog::uebersicht(m.ordner());
  p.pruefe(ueber["eintraege"].get<int>() > 0, "sitzung.jsonl hat Zeilen", ueber["eintraege"].dump());
  const auto z = m.zaehler();
  p.pruefe(z.fehler == 0, "keine Schreibfehler", std::to_string(z.fehler));
  p.pruefe(z.geloescht > 0, "Ring hat Eintraege entfernt", std::to_string(z.geloescht));

  // The tick must never wait for the disk.
  Mitschnitt schnell(tmp / "schnell", 50);
  schnell.starten();
  // Only the offers are timed, not starting or stopping the writer. The limit of 60 ms for 20
  // offers allows 3 ms each on average.
  const auto anfang = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) schnell.anbieten(bild, "laden", Json::array({fmt::format("x{}", i)}));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anfang).count();
  p.pruefe_zeit(ms < 60.0, "20 Angebote unter 60 ms", fmt::format("{:.1f} ms", ms));
  schnell.stoppen(5.0);
}

int selbstpruefung() {
  std::cout << "autolog - Selbstpruefung\n";
  Pruefung p(qv::pruefrahmen::MITSCHNITT);
  // Lives outside the try block, so the folder outlasts the logs created in the check, even when
  // an exception ends it early.
  const qv::tempordner::Tempordner ordner("autolog");
  if (ordner.fehler()) {
    p.pruefe(false, "temporaerer Ordner", *ordner.fehler());
    return p.abschluss();
  }
  try {
    im_ordner_pruefen(p, ordner.pfad());
  } catch (const std::exception& e) {
    p.pruefe(false, "Ablauf ohne Ausnahme", e.what());
  }
  return p.abschluss();
}

qv::dev::Befehl autolog{"autolog", "befehlszeile.modul.autolog",
                        [] { return selbstpruefung(); }};

}  // namespace
