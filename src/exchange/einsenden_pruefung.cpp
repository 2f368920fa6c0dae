// The submission's developer self-check, in a temporary data folder, sending to a
// local address where nothing listens.
#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "exchange/ausfuhr.hpp"
#include "foundation/pruefrahmen.hpp"
#include "exchange/einsenden.hpp"
#include "exchange/http.hpp"
#include "foundation/abschirmung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
#include "game/history_archive.hpp"

namespace qv::einsenden {
namespace {

constexpr const char* UNERREICHBAR = "http://127.0.0.1:9/api/einsenden.php";

Json lauf_mit_verbotenem() {
  return Json::parse(R"({"_id": "pruef-1", "ergebnis": "niederlage", "tag": 6, "datum": "2026-07-27",
    "gold": 4711, "_wertung": 1834, "_rang": "Gold", "quelle": "match1", "lager": [{"slug": "x"}],
    "turm": [{"slug": "silver_lance"}], "begegnungen": [], "_spiel": {"spiel": {"kennung": "feedfacecafebeef"}}})");
}

// Runs the checks with the data folder moved to a fresh temporary folder and the
// consent held in memory; both are restored afterwards, whatever happens.
void pruefen(pruefrahmen::Pruefung& p) {
  auto& konfig = app_config::konfiguration();
  konfig.schreiben(app_config::schluessel::DATEN_EINSENDEN, false);
  const auto ohne = senden(Json::array({ausfuhr::satz(history_archive::Archivlauf::aus(lauf_mit_verbotenem()))}));
  p.pruefe(ohne.gesendet == 0 && ohne.grund == KEINE_EINWILLIGUNG, "ohne Einwilligung nichts gesendet", ohne.grund);
  p.pruefe(!fs::exists(protokollpfad()) && !fs::exists(kennungspfad()), "ohne Einwilligung kein Protokoll, keine Kennung",
           fs::exists(protokollpfad()) ? "Protokoll angelegt" : "nichts angelegt");

  const std::string k1 = installationskennung();
  const std::string k2 = installationskennung();
  p.pruefe(k1.size() == 32 && k1.find_first_not_of("0123456789abcdef") == std::string::npos && k1 == k2,
           "Installationskennung: 32 Hexzeichen, beständig", k1);

  konfig.schreiben(app_config::schluessel::DATEN_EINSENDEN, true);
  const Json satz = ausfuhr::satz(history_archive::Archivlauf::aus(lauf_mit_verbotenem()));
  const auto fehl = senden(Json::array({satz}), UNERREICHBAR);
  const Json log = protokoll();
  p.pruefe(fehl.gesendet == 0 && log["kennungen"].empty(), "fehlgeschlagene Sendung markiert nichts",
           fmt::format("gesendet {}, Grund {}", fehl.gesendet, fehl.grund));
  p.pruefe(!log["verlauf"].empty() && log["verlauf"][0].contains("fehler"), "Versuch mit fehler protokolliert",
           log["verlauf"].empty() ? "kein Eintrag" : json_io::text(log["verlauf"][0], -1));
  bool nur_erlaubte = true;
  for (const auto& [feld, wert] : satz.items())
    nur_erlaubte = nur_erlaubte && std::find(ausfuhr::ERLAUBT_DURCHGANG.begin(), ausfuhr::ERLAUBT_DURCHGANG.end(),
                                             feld) != ausfuhr::ERLAUBT_DURCHGANG.end();
  p.pruefe(nur_erlaubte, "Satz nur mit erlaubten Feldern", json_io::text(satz, -1));
}

}  // namespace

int selbstpruefung() {
  pruefrahmen::Pruefung p;
  // The address and the consent switch are read, and the switch set and put back, on a
  // copy of the settings: loading the user's file would complete and write it.
  const abschirmung::Abschirmung schirm("einsenden");
  if (schirm.fehler()) {
    std::cout << "Einsendung - Selbstpruefung\n";
    p.pruefe(false, "Arbeitskopie der Einstellungen", *schirm.fehler());
    return p.abschluss();
  }
  std::cout << "Einsendung - Selbstpruefung\n  Ziel: " << ziel() << "\n  Schalter daten.einsenden (Vorgabe AUS)\n";
  // Judged as the update's check judges the manifest address.
  p.pruefe_ohne(http::https_nicht_pruefbar(ziel()), ziel().starts_with("https://"), "Einsendeadresse nutzt HTTPS", ziel());
  p.pruefe(JE_ANFRAGE <= 25, "höchstens 25 Durchgänge je Anfrage", std::to_string(JE_ANFRAGE));

  const bool vorher = app_config::konfiguration().lesen(app_config::schluessel::DATEN_EINSENDEN);
  {
    // The submission's ledger starts empty: a data folder with nothing in it.
    const abschirmung::Abschirmung leer("einsenden_daten", {.nur_dateien = std::vector<std::string>{}});
    if (leer.fehler()) {
      p.pruefe(false, "temporärer Datenordner", *leer.fehler());
    } else {
      try {
        pruefen(p);
      } catch (const std::exception& e) {
        p.pruefe(false, "Ablauf", e.what());
      }
    }
    app_config::konfiguration().schreiben(app_config::schluessel::DATEN_EINSENDEN, vorher);
  }
  return p.abschluss();
}

}  // namespace qv::einsenden
