/*
 * Copies a tick's report into a JSON object for the console, adding each key in the order of the
 * statements below.
 */
#include "overlay/taktbericht.hpp"

namespace qv::videzar {

namespace {

// An empty optional adds no key, whereas a set 0 or false is written.
template <typename T>
void setzen(json_io::Json& satz, const char* schluessel, const std::optional<T>& wert) {
  if (wert) satz[schluessel] = *wert;
}

}  // namespace

json_io::Json konsolensatz(const Taktbericht& b) {
  json_io::Json satz = json_io::Json::object();
  satz["zustand"] = b.zustand;
  setzen(satz, "gefunden", b.gefunden);
  setzen(satz, "felder", b.felder);
  setzen(satz, "turm", b.turm);
  setzen(satz, "dauer_ms", b.dauer_ms);
  setzen(satz, "takt_s", b.takt_s);
  setzen(satz, "gedrosselt", b.gedrosselt);
  setzen(satz, "quelle", b.quelle);
  setzen(satz, "slot_ms", b.slot_ms);
  setzen(satz, "meldung", b.meldung);
  if (b.unveraendert) satz["unveraendert"] = true;
  // An empty list still counts as 0; the key is absent only without a list.
  if (b.ergebnisse) satz["ergebnisse"] = b.ergebnisse->size();
  setzen(satz, "eingefroren", b.eingefroren);
  setzen(satz, "erinnert", b.erinnert);
  setzen(satz, "frost_grund", b.frost_grund);
  setzen(satz, "gegner_gesehen", b.gegner_gesehen);
  setzen(satz, "zeit", b.zeit);
  return satz;
}

}  // namespace qv::videzar
