#pragma once
// The settings store by raw dotted path, beside its typed keys: for the store's own
// self-check and for tests that plant values no typed write could store (a text where
// a number belongs, a key the program does not know). The program itself reads and
// writes only through the typed keys of app_config.hpp; a test keeps it so.
#include <string_view>

#include "foundation/app_config.hpp"

namespace qv::app_config {

struct Rohzugang {
  // The stored value (also null), else the built-in default, else vorgabe.
  static Json get(const Konfiguration& k, std::string_view pfad, const Json& vorgabe = nullptr) {
    return k.get(pfad, vorgabe);
  }
  // True only when the stored value changed (clamped as every change).
  static bool set(Konfiguration& k, std::string_view pfad, Json wert, bool speichern = true) {
    return k.set(pfad, std::move(wert), speichern);
  }
  static int setzen_viele(Konfiguration& k, const Json& werte) { return k.setzen_viele(werte); }
  // The defaults of one subtree or leaf.
  static void zuruecksetzen(Konfiguration& k, std::string_view pfad) { k.pfad_zuruecksetzen(pfad); }
};

namespace roh {
inline Json get(const Konfiguration& k, std::string_view pfad, const Json& vorgabe = nullptr) {
  return Rohzugang::get(k, pfad, vorgabe);
}
inline bool set(Konfiguration& k, std::string_view pfad, Json wert, bool speichern = true) {
  return Rohzugang::set(k, pfad, std::move(wert), speichern);
}
inline int setzen_viele(Konfiguration& k, const Json& werte) { return Rohzugang::setzen_viele(k, werte); }
inline void zuruecksetzen(Konfiguration& k, std::string_view pfad) { Rohzugang::zuruecksetzen(k, pfad); }
}  // namespace roh

}  // namespace qv::app_config
