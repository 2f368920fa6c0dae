#include "foundation/saat.hpp"

#include "foundation/pfade.hpp"

// Placeholder until the seeding lands: nothing is copied yet.
namespace qv::pfade {
const Saatbilanz& bereit() {
  static const Saatbilanz leer{};
  return leer;
}
Saatbilanz erstbefuellen(bool) { return {}; }
}  // namespace qv::pfade
