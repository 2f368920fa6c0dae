// Developer command lines of the run export and the submission.
#include <iostream>

#include <fmt/format.h>

#include "dev/befehle.hpp"
#include "exchange/ausfuhr.hpp"
#include "exchange/einsenden.hpp"

namespace {

// Pads the label to 14 columns so that the values line up: "Einwilligung:" has 13 characters and
// gets one space, "offen:" has 6 and gets eight. A longer label would not be cut.
std::string zeile(const char* name, const std::string& wert) { return fmt::format("{:<14}{}\n", name, wert); }

qv::dev::Befehl ausfuhr{"ausfuhr", "befehlszeile.modul.ausfuhr",
                        {{"--schreiben", "befehlszeile.modul.ausfuhr.schreiben", true}, {"--zeigen", "befehlszeile.modul.ausfuhr.zeigen", true}},
                        [](const std::vector<std::string>& args) {
                          if (args.empty()) return qv::ausfuhr::selbstpruefung();
                          if (args[0] == "--schreiben") {
                            const auto pfad = qv::ausfuhr::schreiben();
                            // Whole kilobytes, rounded down: 1500 bytes show as 1 kB.
                            std::cout << "geschrieben: " << pfad.string() << "  ("
                                      << std::filesystem::file_size(pfad) / 1024 << " kB)\n";
                            return 0;
                          }
                          // Reached with --zeigen: the export is printed and no file is written by
                          // this branch. Only the first argument decides.
                          std::cout << qv::json_io::text(qv::ausfuhr::ausfuhr(), 1) << "\n";
                          return 0;
                        }};

qv::dev::Befehl einsenden{"einsenden", "befehlszeile.modul.einsenden",
                          {{"--stand", "befehlszeile.modul.einsenden.stand", true}, {"--jetzt", "befehlszeile.modul.einsenden.jetzt", true}},
                          [](const std::vector<std::string>& args) {
                            namespace e = qv::einsenden;
                            if (args.empty()) return e::selbstpruefung();
                            if (args[0] == "--stand") {
                              const auto s = e::stand();
                              // Only a JSON true counts as consent; null or any other value shows
                              // as NEIN. The fields below are converted to fixed types, and a
                              // value of another type throws.
                              std::cout << zeile("Einwilligung:", s["erlaubt"] == true ? "JA" : "NEIN (Vorgabe)")
                                        << zeile("Ziel:", s["ziel"].get<std::string>())
                                        << zeile("gesendet:", fmt::format("{} Durchgaenge", s["gesendet"].get<int>()))
                                        << zeile("offen:", std::to_string(s["offen"].get<int>()));
                              // Null means there is nothing to show for the last submission, so
                              // the line is left out.
                              if (!s["zuletzt"].is_null())
                                std::cout << zeile("zuletzt:", qv::json_io::text(s["zuletzt"], -1));
                              return 0;
                            }
                            // Reached with --jetzt, and unlike --stand this calls the submission
                            // itself. Its result is only printed; the exit code stays 0 whatever
                            // it says.
                            std::cout << qv::json_io::text(qv::einsenden::Json(e::senden()), -1) << "\n";
                            return 0;
                          }};

}  // namespace
