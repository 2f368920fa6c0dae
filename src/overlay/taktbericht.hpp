#pragma once
// What one recognition tick reports. Its own header, so the overlay control's
// interface and the views that show the report need not pull in the cycle.
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_io.hpp"
#include "overlay/ergebniszeilen.hpp"

namespace qv::videzar {

// One tick's report (Erkennungssatz). Which fields a report carries depends on
// its state; an empty field is absent from the report. The fields stand in the
// order the cycle sets them, which is the order the console prints them in.
struct Taktbericht {
  std::string zustand{};  // kein_spiel, pausiert, aufnahme_fehler, begegnung, kein_shop, ok
  std::optional<int> gefunden{};  // fields with an item; encounter rows
  std::optional<int> felder{};    // shop fields found
  std::optional<int> turm{};      // tower cells with an item in the latest reading
  std::optional<double> dauer_ms{};  // the whole tick, unrounded
  std::optional<double> takt_s{};    // the wait after this tick
  std::optional<bool> gedrosselt{};
  std::optional<std::string> quelle{};  // dynamisch or kein_laden
  std::optional<double> slot_ms{};      // the shop-field search, unrounded
  std::optional<std::string> meldung{};
  bool unveraendert = false;
  // The rows as the window shows them, when the tick made rows: a tick that found
  // the shop unchanged or no game has none.
  std::optional<std::vector<ergebniszeilen::Ergebniszeile>> ergebnisse{};
  std::optional<int> eingefroren{};
  std::optional<int> erinnert{};
  std::optional<std::string> frost_grund{};
  // Only in the overlay view's measuring pass: the opponent archive stored a tower.
  std::optional<bool> gegner_gesehen{};
  // Seconds since 1970, stamped by the overlay control when the report reaches it.
  std::optional<double> zeit{};
};

// The report as the console prints it (videzar --bericht): a JSON record of its
// fields in their order, the rows only counted.
json_io::Json konsolensatz(const Taktbericht& bericht);

}  // namespace qv::videzar
