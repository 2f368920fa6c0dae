#pragma once
// Submission of finished runs to the program's website: only with the user's
// consent, only the export's records, in requests of at most 25.
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/app_config.hpp"
#include "foundation/json_io.hpp"

namespace qv::einsenden {

namespace fs = std::filesystem;
using Json = json_io::Json;

// Nothing is sent while the user's consent (app_config::schluessel::DATEN_EINSENDEN) reads false.
inline constexpr int JE_ANFRAGE = 25;
inline constexpr double ZEITGRENZE_S = 8.0;
inline constexpr const char* PFAD = "/api/einsenden.php";
inline constexpr const char* KEINE_EINWILLIGUNG = "keine Einwilligung";
inline constexpr const char* NICHTS_OFFEN = "nichts offen";
// A submission that a closing window cut off: its runs stay pending and go next time.
inline constexpr const char* ABGEBROCHEN_HINWEIS =
    "Einsendung beim Schließen abgebrochen – die Durchgänge bleiben offen und gehen beim nächsten Mal mit.";

// The submission address on the website.
std::string ziel();

struct Einsendebilanz {
  int gesendet = 0;
  int angenommen = 0;
  std::optional<int> bekannt{};    // only after an answer
  std::optional<int> verworfen{};  // only after an answer
  std::string grund{};             // empty after an answer
};
void to_json(Json& j, const Einsendebilanz& b);

bool erlaubt();
std::string installationskennung();
fs::path kennungspfad();
fs::path protokollpfad();
Json protokoll();
// The export records not yet sent, newest first (of the given export, else one built now).
Json offene(const std::optional<Json>& alles = std::nullopt);
// Sends the given records, or the pending ones. Calls run one after the other, across processes
// too (the log's lock, held from reading what is pending to writing what was sent). A log that
// could not be written is reported to the window (ablage) and shown there until it is written.
Einsendebilanz senden(const std::optional<Json>& saetze = std::nullopt, const std::optional<std::string>& ziel = std::nullopt);
Json stand();

// The developer self-check; returns the exit code.
int selbstpruefung();

}  // namespace qv::einsenden
