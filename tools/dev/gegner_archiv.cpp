// quarn-dev gegner_archiv [--bericht | <bild>]: report of the opponent towers seen,
// recording of one battle picture, or (without arguments) the self-check.
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "dev/befehle.hpp"
#include "evaluation/gegner_archiv.hpp"

namespace {
qv::dev::Befehl gegner_archiv{
    "gegner_archiv", "Gegnertuerme: --bericht zeigt die Auswertung, <bild> nimmt ein Kampfbild auf, ohne Argument der Selbsttest",
    {{"--bericht", "die Auswertung zeigen"}, {"bild", "ein Kampfbild aufnehmen"}},
    [](const std::vector<std::string>& argumente) {
      namespace ga = qv::gegner_archiv;
      if (argumente.empty()) return ga::selbstpruefung();
      if (argumente.size() == 1 && argumente[0] == "--bericht") {
        std::cout << ga::Gegnerarchiv().bericht();
        return 0;
      }
      if (argumente.size() != 1 || argumente[0].starts_with("-")) {
        std::cerr << "Aufruf: quarn-dev gegner_archiv [--bericht | <bild>]" << std::endl;
        return 2;
      }
      const cv::Mat bild = cv::imread(argumente[0], cv::IMREAD_COLOR);
      if (bild.empty()) {
        std::cerr << "Bild nicht lesbar: " << argumente[0] << std::endl;
        return 1;
      }
      // The screen reader of the opponent's tower is not part of this build yet.
      std::cerr << "nicht gespeichert: kein Leser fuer gegnerische Tuerme vorhanden" << std::endl;
      return 1;
    }};
}  // namespace
