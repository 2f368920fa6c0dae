// The settings store: loading config.json (set aside when unreadable) and reading values back.
#include "foundation/app_config.hpp"
#include "foundation/json_io.hpp"
#include "gemeinsam.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  const auto ordner = fuzz::wurzel() / "konfig";
  fuzz::leeren(ordner);
  fuzz::ablegen(ordner / "config.json", fuzz::als_text(daten, n));
  auto k = app_config::Konfiguration::laden(ordner / "config.json");
  (void)k->lesen(app_config::schluessel::VIDEZAR_DECKKRAFT);
  (void)k->geometrie_lesen();
  k->speichern(true);
  return 0;
}
