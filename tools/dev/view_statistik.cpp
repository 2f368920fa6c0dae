// Developer command of the statistics view: its self-check, and a synthetic
// archive for a fresh data folder that the self-check can run on.
#include <string>
#include <vector>

#include "dev/befehle.hpp"
#include "views/statistics/statistik_selbsttest.hpp"

namespace {

qv::dev::Befehl view_statistik{
    "view_statistik", "befehlszeile.modul.view_statistik",
    {{"--probearchiv", "befehlszeile.modul.view_statistik.probearchiv"}},
    [](const std::vector<std::string>& argumente) {
      for (const auto& a : argumente)
        if (a == "--probearchiv") return qv::view_statistik::probearchiv_schreiben();
      return qv::view_statistik::selbsttest();
    }};

}  // namespace
