#include "exchange/webseite.hpp"

#include <cstdlib>

#include "foundation/app_config.hpp"

namespace qv::webseite {

std::string basis() {
  std::string b;
  if (const char* w = std::getenv(SCHALTER); w && *w) {
    b = w;
  } else {
    const auto wert = app_config::konfiguration().get(EINSTELLUNG, VORGABE);
    b = wert.is_string() && !wert.get_ref<const std::string&>().empty() ? wert.get<std::string>() : VORGABE;
  }
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

std::string adresse(const std::string& pfad) { return basis() + pfad; }

}  // namespace qv::webseite
