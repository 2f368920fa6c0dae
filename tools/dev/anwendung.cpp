// Developer command line of the main window: photos of the frame in German and
// English, at the default and at the least size, of the error panel and of the
// footer naming stores that could not be written.
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "app/anwendung.hpp"
#include "foundation/ablage.hpp"
#include "foundation/abschirmung.hpp"
#include "dev/befehle.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/fensterlauf.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"
#include "tk/tk.hpp"

namespace {

namespace fs = std::filesystem;

// The window at that size as the user sees it once it has settled: a photo waits for
// the shown view's reads and relayouts, however long a busy machine takes for them.
bool groesse(const qv::app::Anwendung& anwendung, int breite, int hoehe) {
  qv::tk::rufen({"wm", "geometry", ".", std::to_string(breite) + "x" + std::to_string(hoehe)});
  const bool da = qv::fensterlauf::zweimal_bis(
      [&] { return qv::fensterlauf::steht(".", std::pair{breite, hoehe}) && anwendung.ansicht_bereit(); });
  if (!da) std::cout << "Fenster nicht bereit nach " << qv::fensterlauf::FRIST.count() << " s\n";
  return da;
}

int fotos(const fs::path& ordner) {
  std::map<std::string, qv::app::Fabrik> fabriken;
  fabriken["statistik"] = [](const std::string&, const qv::app::Dienste&) -> std::unique_ptr<qv::app::Ansicht> {
    throw std::runtime_error("Probe: diese Ansicht scheitert absichtlich");
  };
  qv::sprache::sprache_setzen("de");
  qv::app::Anwendung anwendung({.minimiert = false, .autostart = false, .fabriken = fabriken, .meldung_standzeit = qv::app::MELDUNG_STANDZEIT});
  anwendung.zeige_ansicht("uebersicht");
  bool gut = groesse(anwendung, 1180, 760);
  gut &= qv::app_theme::bildschirmfoto(".", ordner / "hauptfenster_de.png");
  anwendung.zeige_ansicht("statistik");
  gut &= groesse(anwendung, 1180, 760);
  gut &= qv::app_theme::bildschirmfoto(".", ordner / "hauptfenster_fehler_de.png");
  anwendung.zeige_ansicht("uebersicht");
  qv::sprache::sprache_setzen("en");
  gut &= groesse(anwendung, 1180, 760);
  gut &= qv::app_theme::bildschirmfoto(".", ordner / "hauptfenster_en.png");
  gut &= groesse(anwendung, 980, 640);
  gut &= qv::app_theme::bildschirmfoto(".", ordner / "hauptfenster_klein_en.png");
  qv::sprache::sprache_setzen("de");
  anwendung.zeige_ansicht("videzar");
  gut &= groesse(anwendung, 980, 640);
  gut &= qv::app_theme::bildschirmfoto(".", ordner / "hauptfenster_klein_de.png");
  // The footer after a start on a full disk and a switch taken back: the longest message
  // that stores which could not be written give together, at the least size.
  anwendung.zeige_ansicht("uebersicht");
  for (const auto& [datei, art] : {std::pair{"verlauf.json", qv::ablage::Art::NICHT_GESCHRIEBEN},
                                   {"eigene_builds.json", qv::ablage::Art::NICHT_GESCHRIEBEN},
                                   {"config.json", qv::ablage::Art::ZURUECKGENOMMEN}})
    qv::ablage::melden({.datei = datei, .art = art, .kopie = {}, .fehlernummer = ENOSPC});
  anwendung.ablagen_melden();
  gut &= groesse(anwendung, 980, 640);
  gut &= qv::app_theme::bildschirmfoto(".", ordner / "hauptfenster_schreibfehler_de.png");
  qv::sprache::sprache_setzen("en");
  gut &= groesse(anwendung, 980, 640);
  gut &= qv::app_theme::bildschirmfoto(".", ordner / "hauptfenster_schreibfehler_en.png");
  for (const auto& stelle : qv::app_theme::abgeschnittene_texte(".")) {
    std::cout << "abgeschnitten: " << stelle.pfad << " \"" << stelle.text << "\" braucht " << stelle.noetig
              << " px, hat " << stelle.vorhanden << " px\n";
    gut = false;
  }
  anwendung.beenden();
  qv::tk::beenden();
  return gut ? 0 : 1;
}

qv::dev::Befehl anwendung{"anwendung", "befehlszeile.modul.anwendung",
                          {{"ordner", "befehlszeile.modul.anwendung.ordner"}},
                          [](const std::vector<std::string>& argumente) {
                            const fs::path ordner =
                                argumente.empty() ? qv::pfade::bilder_dir() / "app" : fs::path(argumente[0]);
                            // The window saves its geometry and view: into a copy of the settings.
                            const qv::abschirmung::Abschirmung schirm("anwendung");
                            if (schirm.fehler()) {
                              std::cerr << "Arbeitskopie der Daten: " << *schirm.fehler() << "\n";
                              return 1;
                            }
                            return fotos(ordner);
                          }};

}  // namespace
