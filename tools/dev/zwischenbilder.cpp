// Developer command line of the short image memory: --leeren, --zeigen, or its self-check.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <opencv2/imgcodecs.hpp>

#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "recognition/zwischenbilder.hpp"

namespace {
namespace fs = std::filesystem;
namespace zb = qv::zwischenbilder;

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

struct Pruefung {
  int ok = 0;
  int fehl = 0;
  void pruefen(const std::string& name, bool bestanden, const std::string& wert = "") {
    std::cout << "  " << (bestanden ? "OK  " : "FEHL") << "  " << name << (wert.empty() ? "" : " (" + wert + ")") << "\n";
    ++(bestanden ? ok : fehl);
  }
};

int breite_von(const std::optional<fs::path>& datei) {
  return datei ? cv::imread(datei->string()).cols : 0;
}

void im_ordner_pruefen(Pruefung& p) {
  const cv::Mat bild(1440, 3440, CV_8UC3, cv::Scalar(40, 90, 160));
  double t = 1'700'000'000.0;

  auto erstes = zb::merken(bild, t);
  p.pruefen("erstes reduziertes Bild gespeichert", erstes.has_value());
  p.pruefen("keines nach 1 s", !zb::merken(bild, t + 1.0));
  t += 2.0;
  auto zweites = zb::merken(bild, t);
  p.pruefen("eines nach 2 s", zweites.has_value());
  const int breite = breite_von(zweites);
  p.pruefen("reduziert auf 1600 Breite", breite == zb::BREITE, std::to_string(breite));
  // Filling the ring only needs pictures, not big ones.
  const cv::Mat klein(9, 16, CV_8UC3, cv::Scalar(40, 90, 160));
  for (int i = 0; i < 2420; ++i) zb::merken(klein, t += 2.0);
  const auto reduziert = zb::alle();
  p.pruefen("Ring haelt genau 2400", reduziert.size() == 2400, std::to_string(reduziert.size()));
  const double abdeckung_min =
      reduziert.size() < 2 ? 0
                           : (std::stod(reduziert.back().stem().string()) - std::stod(reduziert.front().stem().string())) /
                                 60000.0;
  p.pruefen("2400 Bilder decken mindestens 60 Minuten", abdeckung_min >= 60.0, fmt::format("{:.0f} min", abdeckung_min));

  double v = 1'700'000'000.0;
  p.pruefen("erstes volles Bild gespeichert", zb::merken_voll(bild, v).has_value());
  p.pruefen("keines nach 15 s", !zb::merken_voll(bild, v + 15.0));
  v += 30.0;
  auto voll = zb::merken_voll(bild, v);
  p.pruefen("eines nach 30 s", voll.has_value());
  const int volle_breite = breite_von(voll);
  p.pruefen("volle Breite 3440", volle_breite == 3440, std::to_string(volle_breite));
  for (int i = 0; i < 70; ++i) zb::merken_voll(klein, v += 30.0);
  p.pruefen("Ring haelt genau 60", zb::alle_voll().size() == 60, std::to_string(zb::alle_voll().size()));

  const int geloescht = zb::leeren();
  p.pruefen("leeren loescht 2460", geloescht == 2460, std::to_string(geloescht));
  p.pruefen("danach beide Ordner leer", zb::alle().empty() && zb::alle_voll().empty());
  p.pruefen("Ordner bleibt bestehen", fs::is_directory(zb::ordner()));
}

int selbstpruefung() {
  std::cout << "zwischenbilder - Selbstpruefung\n";
  const std::string echter_ordner = zb::ordner().string();
  // The memory follows the writable root: point that at a temporary folder for the run.
  const char* alt = std::getenv(qv::pfade::SCHALTER_WURZEL);
  const std::optional<std::string> vorher = alt ? std::optional<std::string>(alt) : std::nullopt;
  std::string vorlage = (fs::temp_directory_path() / "qv-zwischenbilder-XXXXXX").string();
  if (!::mkdtemp(vorlage.data())) {
    std::cout << "  FEHL  kein temporaerer Ordner\n";
    return 1;
  }
  ::setenv(qv::pfade::SCHALTER_WURZEL, vorlage.c_str(), 1);
  zb::zeiten_vergessen();
  Pruefung p;
  try {
    im_ordner_pruefen(p);
  } catch (const std::exception& e) {
    p.pruefen(std::string("Ablauf ohne Ausnahme: ") + e.what(), false);
  }
  if (vorher) ::setenv(qv::pfade::SCHALTER_WURZEL, vorher->c_str(), 1);
  else ::unsetenv(qv::pfade::SCHALTER_WURZEL);
  zb::zeiten_vergessen();
  std::error_code ec;
  fs::remove_all(vorlage, ec);

  std::cout << "\nOrdner: " << echter_ordner << "\n"
            << fmt::format("  reduziert: {} Bilder, alle {:.0f} s, {} Minuten Rueckblick\n", zb::HOECHSTENS, zb::TAKT_S,
                           static_cast<int>(zb::HOECHSTENS * zb::TAKT_S / 60))
            << fmt::format("  voll:      {} Bilder, alle {:.0f} s, {} Minuten Rueckblick\n", zb::VOLL_HOECHSTENS,
                           zb::VOLL_TAKT_S, static_cast<int>(zb::VOLL_HOECHSTENS * zb::VOLL_TAKT_S / 60))
            << "Ergebnis: " << p.ok << " bestanden, " << p.fehl << " fehlgeschlagen\n";
  return p.fehl == 0 ? 0 : 1;
}

qv::dev::Befehl zwischenbilder{
    "zwischenbilder", "Kurzes Bildgedaechtnis: --leeren, --zeigen, sonst Selbstpruefung",
    {{"--leeren", "alle Bilder loeschen"}, {"--zeigen", "die Bilder auflisten"}},
    [](const std::vector<std::string>& argumente) {
      for (const auto& a : argumente) {
        if (a == "--leeren") {
          const int n = zb::leeren();
          std::cout << n << " Bilder geloescht aus " << zb::ordner().string() << "\n";
          return 0;
        }
        if (a == "--zeigen") return zeigen();
        std::cerr << "Unbekannter Schalter: " << a << "\nAufruf: quarn-dev zwischenbilder [--leeren | --zeigen]\n";
        return 2;
      }
      return selbstpruefung();
    }};

}  // namespace
