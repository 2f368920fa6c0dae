// quarn-dev bot_builds [--zeigen]: reads the bots' towers from the game's
// build_codes.json, stores them as bot_builds.json and prints the day table.
#include <iostream>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "evaluation/bot_builds.hpp"
#include "foundation/json_io.hpp"

namespace {

int ausfuehren(bool zeigen) {
  namespace bb = qv::bot_builds;
  std::error_code ec;
  bb::Json daten;
  // Whatever stands at the stored file's place is shown or named: a folder there is no file to read anew.
  if (zeigen && std::filesystem::exists(std::filesystem::symlink_status(bb::ziel(), ec))) {
    daten = bb::laden();
    // A stored file that cannot be shown is a failure, not an empty table.
    if (!qv::json_io::wahr(qv::json_io::feld(daten, "ok"))) {
      const auto& meldung = qv::json_io::feld(daten, "meldung");
      std::cerr << "quarn-dev bot_builds: "
                << (meldung.is_string() ? meldung.get<std::string>()
                                        : bb::ziel().filename().string() + " enthaelt keine gueltigen Bot-Tuerme")
                << std::endl;
      return 1;
    }
  } else {
    daten = bb::einlesen();
    if (!qv::json_io::wahr(qv::json_io::feld(daten, "ok"))) {
      std::cout << qv::json_io::py_text(qv::json_io::feld(daten, "meldung")) << std::endl;
      return 1;
    }
    const auto pfad = bb::speichern(daten);
    std::cout << fmt::format("{} -> {} ({} KB)", qv::json_io::py_text(daten["meldung"]), pfad.string(),
                             std::filesystem::file_size(pfad, ec) / 1024)
              << std::endl;
  }
  bb::auswertung(daten);
  return 0;
}

qv::dev::Befehl bot_builds{"bot_builds", "befehlszeile.modul.bot_builds",
                           {{"--zeigen", "befehlszeile.modul.bot_builds.zeigen"}},
                           [](const std::vector<std::string>& argumente) {
                             try {
                               return ausfuehren(!argumente.empty());
                             } catch (const std::exception& e) {
                               std::cerr << "quarn-dev bot_builds: " << e.what() << std::endl;
                               return 1;
                             }
                           }};

}  // namespace
