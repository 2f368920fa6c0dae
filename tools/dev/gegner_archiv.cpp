// quarn-dev gegner_archiv [--bericht | <bild>]: report of the opponent towers seen,
// recording of one battle picture, or (without arguments) the self-check.
#include <iostream>


#include "dev/befehle.hpp"
#include "evaluation/gegner_archiv.hpp"
#include "evaluation/gegner_bildleser.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/capture.hpp"

namespace {
qv::dev::Befehl gegner_archiv{
    "gegner_archiv", "befehlszeile.modul.gegner_archiv",
    {{"--bericht", "befehlszeile.modul.gegner_archiv.bericht", true}, {.name = "bild", .hilfe = "befehlszeile.modul.gegner_archiv.bild", .handlung = true, .bild = true}},
    [](const std::vector<std::string>& argumente) {
      namespace ga = qv::gegner_archiv;
      const ga::Gegnerleser leser = ga::bildleser();
      // The reference picture where quarn-dev referenzbild draws it, else among the program's files.
      if (argumente.empty())
        return ga::selbstpruefung(&leser, qv::capture::referenz_ordner() / std::filesystem::path(ga::REFERENZ).filename());
      if (argumente[0] == "--bericht") {
        const auto bericht = ga::Gegnerarchiv().bericht();
        std::cout << bericht.text;
        return bericht.beschaedigt ? 1 : 0;
      }
      // A picture that cannot be read ended the command before it ran (befehle.hpp).
      const cv::Mat bild = qv::bildcodec::lesen(argumente[0], cv::IMREAD_COLOR);
      try {
        const auto e = ga::Gegnerarchiv().merken(bild, leser);
        std::cout << (e.gespeichert ? "gespeichert" : "nicht gespeichert");
        if (!e.grund.empty()) std::cout << " (" << e.grund << ")";
        std::cout << "\n  " << e.sicher << " von " << e.felder << " Feldern sicher:";
        for (const auto& n : e.namen) std::cout << " " << n;
        std::cout << std::endl;
        return 0;
      } catch (const std::exception& f) {
        std::cerr << "nicht gespeichert: " << f.what() << std::endl;
        return 1;
      }
    }};
}  // namespace
