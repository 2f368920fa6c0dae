#include "app/app.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <iostream>

#include <fmt/format.h>

#include "app/anwendung.hpp"
#include "app/hauptfenster_pruefung.hpp"
#include "app/konsole.hpp"
#include "exchange/update.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_config.hpp"
#include "foundation/kommandozeile.hpp"
#include "foundation/metabuilds.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"
#include "foundation/sprache.hpp"
#include "game/game_control.hpp"
#include "tk/tk.hpp"
#include "tk/unterbrechung.hpp"

namespace qv::app {
namespace {

using sprache::t;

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
  for (const auto& g : b.gesichert) log("HINWEIS beim Einrichten der Daten: " + g);
  for (const auto& f : b.fehler) log("WARNUNG beim Einrichten der Daten: " + f);
}

// Runs are named after the meta builds: with a damaged file every run falls back to its
// packs, and the user hears why in the log and the footer instead of seeing other names.
void metabuilds_pruefen() {
  const std::filesystem::path datei = metabuilds::standardpfad();
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(datei, ec))) return;
  if (const auto gelesen = metabuilds::lesen(datei); !gelesen) {
    log("WARNUNG: " + gelesen.error() + " - die Laeufe werden nur nach ihren Paketen benannt");
    ablage::melden({.datei = metabuilds::DATEINAME, .art = ablage::Art::UNBENUTZT, .kopie = {}});
  }
}

// Parses the switches; a refused command line gives the exit code to end with.
std::optional<int> schalter_lesen(const std::vector<std::string>& argumente, Schalter& s) {
  CLI::App cli{t("befehlszeile.hauptfenster"), "QuarnVidezar"};
  cli.add_flag("--minimiert", s.minimiert, t("befehlszeile.hauptfenster.minimiert"));
  cli.add_flag("--autostart", s.autostart, t("befehlszeile.hauptfenster.autostart"));
  cli.add_flag("--kein-mutex", s.kein_mutex, t("befehlszeile.hauptfenster.kein_mutex"));
  cli.add_flag("--selbsttest", s.selbsttest, t("befehlszeile.hauptfenster.selbsttest"));
  kommandozeile::sekunden(cli.add_option("--sekunden", s.sekunden, t("befehlszeile.hauptfenster.sekunden")));
  return kommandozeile::parsen(cli, argumente, "QuarnVidezar");
}

// The main window until the user closes it or sekunden have passed.
int fenster_zeigen(const Schalter& s) {
  tk::Unterbrechung strg_c;
  const auto start = std::chrono::steady_clock::now();
  Anwendung anwendung({.minimiert = s.minimiert, .autostart = s.autostart, .fabriken = std::nullopt, .meldung_standzeit = MELDUNG_STANDZEIT});
  tk::nach(std::chrono::milliseconds(0), [start] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    log(fmt::format("Sichtbar nach {} ms", ms.count()));
  });
  if (s.sekunden > 0) {
    // The event loop's timers count in int milliseconds: a longer time is as good as never.
    const double ms = std::min(s.sekunden * 1000, static_cast<double>(std::numeric_limits<int>::max()));
    tk::nach(std::chrono::milliseconds(static_cast<long long>(ms)), [&anwendung] { anwendung.beenden(); });
  }
  strg_c.beim_ausloesen([&anwendung] { anwendung.beenden(); });
  anwendung.laufen();
  tk::beenden();
  return 0;
}

// Another instance holds the lock: its main window comes forward.
int schon_gestartet() {
  log(eigenes_fenster_nach_vorn()
          ? "Läuft bereits – vorhandenes Fenster nach vorn geholt."
          : "Läuft bereits – das laufende Fenster war nicht auffindbar (minimiert in den Infobereich?).");
  return 0;
}

}  // namespace

int main(const std::vector<std::string>& argumente) {
  // The help and a refused command line speak the user's language, read from the
  // settings file as it stands: the window loads the settings itself, the self-check
  // only from its copy, and neither the help nor a self-check writes the user's file.
  const sprache::Ablage nur_lesen{[] { return app_config::sprache_aus_datei(); }, {}};
  if (std::ranges::find(argumente, "--austauschen") != argumente.end()) {
    sprache::aus_konfiguration(&nur_lesen);
    return update::austauschen_cli(argumente);
  }
  try {
    const int n = update::aufraeumen(std::nullopt, [](const std::string& zeile) { log(zeile); });
    if (n > 0) log(fmt::format("Reste der letzten Aktualisierung entfernt: {}", n));
  } catch (const std::exception& e) {
    log(std::string("WARNUNG beim Aufräumen der Aktualisierung: ") + e.what());
  }
  saat_melden(pfade::bereit());
  metabuilds_pruefen();
  sprache::aus_konfiguration(&nur_lesen);
  Schalter s;
  if (auto code = schalter_lesen(argumente, s)) return *code;
  if (s.selbsttest) return hauptfenster_selbsttest();
  if (!s.kein_mutex && !game_control::einzelinstanz_sichern()) return schon_gestartet();
  return fenster_zeigen(s);
}

}  // namespace qv::app
