#include "app/app.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <iostream>

#include <fmt/format.h>

#include "app/konsole.hpp"
#include "exchange/update.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/kommandozeile.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "foundation/sprache.hpp"
#include "game/game_control.hpp"
#include "platform/fenster.hpp"
#include "tk/tk.hpp"

namespace qv::app {
namespace {

struct Schalter {
  bool minimiert = false;
  bool autostart = false;
  bool kein_mutex = false;
  bool selbsttest = false;
  double sekunden = 0.0;
};

void saat_melden(const pfade::Saatbilanz& b) {
  if (!b.gesaet.empty() || !b.erneuert.empty() || b.sprites != 0) {
    log(fmt::format("Daten eingerichtet: {} angelegt, {} erneuert, {} behalten, {} Bilder → {}", b.gesaet.size(),
                    b.erneuert.size(), b.behalten.size(), b.sprites, pfade::daten_dir().string()));
  }
  for (const auto& f : b.fehler) log("WARNUNG beim Einrichten der Daten: " + f);
}

// Parses the switches; a refused command line gives the exit code to end with.
std::optional<int> schalter_lesen(const std::vector<std::string>& argumente, Schalter& s) {
  CLI::App cli{"Quarn Zezez Videzar – Hauptfenster", "QuarnVidezar"};
  cli.add_flag("--minimiert", s.minimiert, "minimiert starten");
  cli.add_flag("--autostart", s.autostart, "von Windows beim Anmelden gestartet");
  cli.add_flag("--kein-mutex", s.kein_mutex, "Einzelinstanz-Sicherung überspringen (nur zum Testen)");
  cli.add_flag("--selbsttest", s.selbsttest, "Selbstprüfung: bauen, fotografieren, schließen");
  cli.add_option("--sekunden", s.sekunden, "nach so vielen Sekunden von selbst beenden");
  return kommandozeile::parsen(cli, argumente, "QuarnVidezar");
}

// The themed root window, empty until the main window's frame and views fill it.
// It ends when the user closes it or after sekunden.
int fenster_zeigen(double sekunden) {
  sprache::aus_konfiguration();
  if (auto gestartet = tk::starten(); !gestartet) throw std::runtime_error(gestartet.error());
  app_theme::thema_setzen();
  tk::rufen({"wm", "title", ".", "Quarn Videzar"});
  tk::rufen({"wm", "geometry", ".",
             fmt::format("{}x{}", app_theme::mass("fenster_breite"), app_theme::mass("fenster_hoehe"))});
  app_theme::fenster_einrichten(".");
  if (sekunden > 0) {
    const auto ms = std::chrono::milliseconds(static_cast<long long>(sekunden * 1000));
    tk::nach(ms, [] { tk::rufen({"destroy", "."}); });
  }
  tk::hauptschleife();
  tk::beenden();
  return 0;
}

// Another instance holds the lock: its main window (our title, Tk's class) comes forward.
int schon_gestartet() {
  const auto fenster = platform::fenster_finden("Quarn Videzar", "tk");
  const bool vorn = fenster && platform::nach_vorn_bringen(*fenster);
  log(vorn ? "Quarn Videzar läuft bereits – das Fenster wurde nach vorn geholt."
           : "Quarn Videzar läuft bereits – kein Fenster gefunden.");
  return 0;
}

}  // namespace

int main(const std::vector<std::string>& argumente) {
  if (std::ranges::find(argumente, "--austauschen") != argumente.end()) return update::austauschen_cli(argumente);
  try {
    if (const int n = update::aufraeumen(); n > 0) log(fmt::format("Reste der letzten Aktualisierung entfernt: {}", n));
  } catch (const std::exception& e) {
    log(std::string("WARNUNG beim Aufräumen der Aktualisierung: ") + e.what());
  }
  saat_melden(pfade::bereit());
  Schalter s;
  if (auto code = schalter_lesen(argumente, s)) return *code;
  if (s.selbsttest) {
    log("Die Selbstprüfung des Hauptfensters ist in diesem Stand noch nicht eingebaut.");
    return 1;
  }
  if (!s.kein_mutex && !game_control::einzelinstanz_sichern()) return schon_gestartet();
  const int code = fenster_zeigen(s.sekunden);
  game_control::einzelinstanz_freigeben();
  return code;
}

}  // namespace qv::app
