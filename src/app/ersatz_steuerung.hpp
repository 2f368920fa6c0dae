#pragma once
// A stand-in for the main window's overlay control, for the views' self-checks
// and tests: the overlay is never on; every reload of the own builds is recorded. The recognition object and the overlay window
// are concrete classes of the program, so the stand-in offers neither; a reload
// of the own builds runs the program's own refresh on a counting engine and a
// recording picker whose names come from a fresh rating engine.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/videzar_steuerung.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"

namespace qv::app {

class ErsatzSteuerung : public VidezarSteuerung {
 public:
  int neu_geladen = 0;  // the engine read the own builds again
  std::string auswahl = sprache::t("videzar.automatik");  // the picker's current entry
  // Every refill of the picker: the names and the entry it was told to keep.
  std::vector<std::pair<std::vector<std::string>, std::string>> fuellungen;
  // What the self-checks judge after the own builds changed: the engine read them
  // again, and the picker got a list naming `name` and kept the entry it showed.
  struct Auffrischung {
    bool neu_geladen = false, auswahl_bleibt = false;
    std::string detail{};
  };
  Auffrischung auffrischung(const std::string& name) const {
    Auffrischung a{.neu_geladen = neu_geladen >= 1};
    if (fuellungen.empty()) {
      a.detail = "keine Auffrischung";
      return a;
    }
    const auto& [namen, gewaehlt] = fuellungen.back();
    a.auswahl_bleibt = gewaehlt == auswahl && std::ranges::find(namen, name) != namen.end();
    a.detail = std::to_string(neu_geladen) + "x neu gelesen, " + std::to_string(namen.size()) + " Eintraege, gewaehlt " + gewaehlt;
    return a;
  }
  bool ist_an() const override { return false; }
  std::pair<bool, std::string> einschalten() override { return {true, ""}; }
  void ausschalten() override {}
  void zeigen() override {}
  void verbergen() override {}
  void beenden() override {}
  std::optional<videzar::Taktbericht> letzte_erkennung() const override { return std::nullopt; }
  Entferner beim_erkennen(std::function<void(const videzar::Taktbericht&)>) override { return [] {}; }
  Entferner beim_zustandswechsel(std::function<void()>) override { return [] {}; }
  std::optional<Lage> position_lesen() const override { return std::nullopt; }
  bool entsperren() override { return false; }
  std::optional<Lage> festnageln() override { return std::nullopt; }
  bool ist_entsperrt() const override { return false; }
  void vorschau_an() override {}
  void vorschau_aus() override {}
  void rundenende() override {}
  Erkennung* erkennung() override { return nullptr; }
  videzar_fenster::VidezarWindow* videzar() override { return nullptr; }
  void eigene_builds_neu_laden() override {
    eigene_builds_auffrischen({.engine_neu_laden = [this] { ++neu_geladen; },
                               .namen =
                                   [] {
                                     std::vector<std::string> namen;
                                     for (const auto& b : scoring::BuildAdvisor(pfade::daten_dir()).list_builds())
                                       namen.push_back(b.name.empty() ? b.slug : b.name);
                                     return namen;
                                   },
                               .gewaehlt = [this] { return auswahl; },
                               .fuellen = [this](std::vector<std::string> namen,
                                                 std::string gewaehlt) { fuellungen.emplace_back(std::move(namen), std::move(gewaehlt)); }});
  }
};

}  // namespace qv::app
