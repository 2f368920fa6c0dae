/*
 * Looks up the website's base address afresh on each call and builds full addresses from it.
 */
#include "exchange/webseite.hpp"

#include <cstdlib>

#include "foundation/app_config.hpp"

namespace qv::webseite {

std::string basis() {
  std::string b;
  // A variable set to the empty string counts as unset.
  if (const char* w = std::getenv(SCHALTER); w && *w) {
    b = w;
  } else {
    b = app_config::konfiguration().lesen(app_config::schluessel::AUSTAUSCH_WEBSEITE).value_or(VORGABE);
  }
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

std::string adresse(const std::string& pfad) { return basis() + pfad; }

}  // namespace qv::webseite
