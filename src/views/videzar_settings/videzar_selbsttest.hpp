#pragma once
// The overlay view's developer self-check (quarn-dev view_videzar) and its two
// substitutes: the overlay control PruefSteuerung, which switches nothing,
// records every command and on request makes one real measurement on the
// running game along the road of one recognition tick; and the main window's
// services PruefApp around it.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ansicht.hpp"
#include "app/videzar_steuerung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"

namespace qv::game_control {
class Spielsteuerung;
}

namespace qv::view_videzar {

class PruefSteuerung : public app::VidezarSteuerung {
 public:
  static constexpr double GEGNER_TAKT_S = 3.0;

  explicit PruefSteuerung(app_config::Konfiguration& konfig);
  // A pass still measuring works on this object: it ends first.
  ~PruefSteuerung() override { faeden::alle_beenden(messungen_, faeden::ENDFRIST); }

  // Starts one measuring pass on the thread quarn-pruefmessung and returns at once.
  void messen();
  // Waits up to the bound for the passes still running; true when all ended.
  bool abwarten(std::chrono::milliseconds bis);
  // The commands the view gave, each "name(arguments,)", in order (UI thread).
  std::vector<std::string> aufrufe;

  bool ist_an() const override;
  std::optional<videzar::Taktbericht> letzte_erkennung() const override;
  app::Entferner beim_erkennen(std::function<void(const videzar::Taktbericht&)> horcher) override;
  std::optional<app::Lage> position_lesen() const override { return std::nullopt; }

  // Recorded, answered with nothing (or its nearest: no success without a message, false, no position).
  std::pair<bool, std::string> einschalten() override;
  void ausschalten() override { notiere("ausschalten"); }
  void zeigen() override { notiere("zeigen"); }
  void verbergen() override { notiere("verbergen"); }
  void beenden() override { notiere("beenden"); }
  app::Entferner beim_zustandswechsel(std::function<void()>) override;
  bool entsperren() override;
  std::optional<app::Lage> festnageln() override;
  bool ist_entsperrt() const override { return false; }
  void vorschau_an() override { notiere("vorschau_an"); }
  void vorschau_aus() override { notiere("vorschau_aus"); }
  void rundenende() override { notiere("rundenende"); }
  app::Erkennung* erkennung() override { return nullptr; }
  videzar_fenster::VidezarWindow* videzar() override { return nullptr; }

 private:
  void notiere(const std::string& name, const std::string& argumente = "");
  // Rows only when the pass made them: without, the preview keeps what it shows.
  void melden(videzar::Taktbericht bericht);
  void einmal_messen();
  bool gegner_merken(const void* bild);

  app_config::Konfiguration& konfig_;
  mutable std::mutex mutex_;  // the last record and the listener list
  std::shared_ptr<const videzar::Taktbericht> letzte_;
  std::vector<std::shared_ptr<std::function<void(const videzar::Taktbericht&)>>> horcher_;
  double letzter_gegner_ = 0.0;  // measuring threads only, under mutex_
  std::vector<faeden::Faden> messungen_;  // UI thread
};

// The main window's services for the view: the process-wide settings, a game
// control, the substitute control and a message list.
struct PruefApp {
  PruefApp();
  ~PruefApp();
  app::Dienste dienste() ;
  app_config::Konfiguration& config;
  std::unique_ptr<game_control::Spielsteuerung> spiel;
  std::unique_ptr<PruefSteuerung> videzar_steuerung;
  std::vector<std::pair<std::string, std::string>> meldungen;  // (tone, text)
};

// Runs the self-check in its own root window; 0 when every check passed, else 1.
int selbsttest();

class Ansicht;
// The verdict of "Sprachrückruf ist abgemeldet" on a view built in German: a switch
// to English (with the queued work done) leaves it as built, when no listener of it is
// left; German again afterwards. Returns the verdict and "built -> after the switch".
std::pair<bool, std::string> sprachrueckruf_abgemeldet(Ansicht& ansicht);

}  // namespace qv::view_videzar
