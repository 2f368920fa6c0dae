// Developer command line of the short image memory: --leeren, --zeigen, or its self-check.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "foundation/tempordner.hpp"
#include "foundation/pruefrahmen.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/zwischenbilder.hpp"

namespace {
namespace fs = std::filesystem;
namespace zb = qv::zwischenbilder;

// Lists, empties or self-checks the store of recent pictures, which keeps a reduced and a
// full-size series. The command at the end picks the path from its first argument; without one the
// self-check runs. That check points the writable root at a temporary folder, then drives both
// series with made-up times, so over an hour of pictures needs no waiting. The listing here shows
// the newest five: with 12 pictures it starts at index 7, and with five or fewer at 0, as the
// unsigned subtraction would wrap.
int zeigen() {
  const auto bilder = zb::alle();
  std::cout << bilder.size() << " Bilder in " << zb::ordner().string() << "\n";
  const std::size_t ab = bilder.size() > 5 ? bilder.size() - 5 : 0;
  for (std::size_t i = ab; i < bilder.size(); ++i) {
    std::error_code ec;
    const auto groesse = fs::file_size(bilder[i], ec);
    std::cout << "   " << bilder[i].filename().string() << "  " << (ec ? 0 : groesse / 1024) << " kB\n";
  }
  return 0;
}

using qv::pruefrahmen::Pruefung;

int breite_von(const std::optional<fs::path>& datei) {
  return datei ? qv::bildcodec::lesen(datei->string()).cols : 0;
}

// The steps build on each other: the counts expected at the end include the pictures stored at the
// start, and the folder must be empty beforehand.
void im_ordner_pruefen(Pruefung& p) {
  const cv::Mat bild(1440, 3440, CV_8UC3, cv::Scalar(40, 90, 160));
  double t = 1'700'000'000.0;

  auto erstes = zb::merken(bild, t);
  p.pruefe(erstes.has_value(), "erstes reduziertes Bild gespeichert");
  p.pruefe(!zb::merken(bild, t + 1.0), "keines nach 1 s");
  t += 2.0;
  // Passes only if the refused call at 1 s left the last stored time alone; otherwise just 1 s
  // would have gone by.
  auto zweites = zb::merken(bild, t);
  p.pruefe(zweites.has_value(), "eines nach 2 s");
  const int breite = breite_von(zweites);
  p.pruefe(breite == zb::BREITE, "reduziert auf 1600 Breite", std::to_string(breite));
  // Filling the ring only needs pictures, not big ones.
  const cv::Mat klein(9, 16, CV_8UC3, cv::Scalar(40, 90, 160));
  // With the two pictures above, 2422 are stored, so the oldest 22 must go. The 2400 left span
  // 2399 gaps of 2 s, about 80 minutes.
  for (int i = 0; i < 2420; ++i) zb::merken(klein, t += 2.0);
  const auto reduziert = zb::alle();
  p.pruefe(reduziert.size() == 2400, "Ring haelt genau 2400", std::to_string(reduziert.size()));
  const double abdeckung_min =
      reduziert.size() < 2 ? 0
                           : (std::stod(reduziert.back().stem().string()) - std::stod(reduziert.front().stem().string())) /
                                 60000.0;
  p.pruefe(abdeckung_min >= 60.0, "2400 Bilder decken mindestens 60 Minuten", fmt::format("{:.0f} min", abdeckung_min));

  // Starts again at the first time, long before the last reduced picture, so the full series has
  // to keep a clock of its own.
  double v = 1'700'000'000.0;
  p.pruefe(zb::merken_voll(bild, v).has_value(), "erstes volles Bild gespeichert");
  p.pruefe(!zb::merken_voll(bild, v + 15.0), "keines nach 15 s");
  v += 30.0;
  auto voll = zb::merken_voll(bild, v);
  p.pruefe(voll.has_value(), "eines nach 30 s");
  const int volle_breite = breite_von(voll);
  p.pruefe(volle_breite == 3440, "volle Breite 3440", std::to_string(volle_breite));
  for (int i = 0; i < 70; ++i) zb::merken_voll(klein, v += 30.0);
  p.pruefe(zb::alle_voll().size() == 60, "Ring haelt genau 60", std::to_string(zb::alle_voll().size()));

  // 2400 reduced and 60 full pictures: the count covers both series.
  const int geloescht = zb::leeren();
  p.pruefe(geloescht == 2460, "leeren loescht 2460", std::to_string(geloescht));
  p.pruefe(zb::alle().empty() && zb::alle_voll().empty(), "danach beide Ordner leer");
  p.pruefe(fs::is_directory(zb::ordner()), "Ordner bleibt bestehen");
}

int selbstpruefung() {
  std::cout << "zwischenbilder - Selbstpruefung\n";
  // Read before the root changes, so that the closing summary names the real folder.
  const std::string echter_ordner = zb::ordner().string();
  // The memory follows the writable root: point that at a temporary folder for the run.
  const qv::tempordner::Tempordner ordner("zwischenbilder");
  Pruefung p;
  // Stops before any picture is touched: without the temporary folder, the check would fill and
  // empty the real one.
  if (ordner.fehler()) {
    p.pruefe(false, "temporaerer Ordner", *ordner.fehler());
    return p.abschluss();
  }
  {
    const qv::pfade::Zwischenstand stand;
    ::setenv(qv::pfade::SCHALTER_WURZEL, ordner.pfad().c_str(), 1);
    zb::zeiten_vergessen();
    try {
      im_ordner_pruefen(p);
    } catch (const std::exception& e) {
      // An exception becomes a failed check, so the times are still forgotten and the summary
      // still appears.
      p.pruefe(false, "Ablauf ohne Ausnahme", e.what());
    }
  }
  // Drops the made-up times, so that later calls aren't measured against them.
  zb::zeiten_vergessen();

  std::cout << "\nOrdner: " << echter_ordner << "\n"
            << fmt::format("  reduziert: {} Bilder, alle {:.0f} s, {} Minuten Rueckblick\n", zb::HOECHSTENS, zb::TAKT_S,
                           static_cast<int>(zb::HOECHSTENS * zb::TAKT_S / 60))
            << fmt::format("  voll:      {} Bilder, alle {:.0f} s, {} Minuten Rueckblick\n", zb::VOLL_HOECHSTENS,
                           zb::VOLL_TAKT_S, static_cast<int>(zb::VOLL_HOECHSTENS * zb::VOLL_TAKT_S / 60));
  return p.abschluss();
}

qv::dev::Befehl zwischenbilder{
    "zwischenbilder", "befehlszeile.modul.zwischenbilder",
    {{"--leeren", "befehlszeile.modul.zwischenbilder.leeren", true}, {"--zeigen", "befehlszeile.modul.zwischenbilder.zeigen", true}},
    [](const std::vector<std::string>& argumente) {
      // Only the first argument counts, and anything but --zeigen leads to the deletion.
      if (argumente.empty()) return selbstpruefung();
      if (argumente[0] == "--zeigen") return zeigen();
      const int n = zb::leeren();
      std::cout << n << " Bilder geloescht aus " << zb::ordner().string() << "\n";
      return 0;
    }};

}  // namespace
