#pragma once
// A stand-in for the main window's overlay control, for the builds view's
// self-check and tests: the overlay is never on, and every build_setzen call
// is recorded. The recognition object and the overlay window are concrete
// classes of the program, so the stand-in offers neither.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/videzar_steuerung.hpp"

namespace qv::view_builds {

class ErsatzSteuerung : public app::VidezarSteuerung {
 public:
  std::vector<std::optional<std::string>> rufe;
  bool ist_an() const override { return false; }
  std::pair<bool, std::string> einschalten() override { return {true, ""}; }
  void ausschalten() override {}
  void zeigen() override {}
  void verbergen() override {}
  void beenden() override {}
  void deckkraft_setzen(int) override {}
  void groesse_setzen(int) override {}
  void takt_setzen(double) override {}
  void anzeige_auffrischen() override {}
  void build_setzen(const std::optional<std::string>& slug) override { rufe.push_back(slug); }
  std::optional<json_io::Json> letzte_erkennung() const override { return std::nullopt; }
  app::Entferner beim_erkennen(std::function<void(const json_io::Json&)>) override { return [] {}; }
  app::Entferner beim_zustandswechsel(std::function<void()>) override { return [] {}; }
  void position_setzen(double, double) override {}
  std::optional<app::Lage> position_lesen() const override { return std::nullopt; }
  bool entsperren() override { return false; }
  std::optional<app::Lage> festnageln() override { return std::nullopt; }
  bool ist_entsperrt() const override { return false; }
  void vorschau_an() override {}
  void vorschau_aus() override {}
  void rundenende() override {}
  app::Erkennung* erkennung() override { return nullptr; }
  videzar_fenster::VidezarWindow* videzar() override { return nullptr; }
};

}  // namespace qv::view_builds
