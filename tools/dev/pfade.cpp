// quarn-dev pfade [--zeigen]: the storage locations, or the self-check of the
// locations and the seeding of shipped data.
#include "dev/befehle.hpp"
#include "foundation/pfade.hpp"
#include "foundation/saat.hpp"

namespace {
qv::dev::Befehl pfade{"pfade", "befehlszeile.modul.pfade",
                      {{"--zeigen", "befehlszeile.modul.pfade.zeigen"}}, [](const std::vector<std::string>& argumente) {
                        if (argumente.empty()) return qv::pfade::selbstpruefung();
                        qv::pfade::zeigen();
                        return 0;
                      }};
}  // namespace
