#pragma once
// The bodies of the settings view's slow jobs, free of Tk so that they run on
// workers and in tests: the submission loop, the update check and download,
// the developer self-test as a child process, the archive take-over and the
// report. Every failure comes back as a result, never as an exception.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "exchange/einsenden.hpp"
#include "exchange/update.hpp"
#include "foundation/json_io.hpp"

namespace qv::view_einstellungen {

namespace fs = std::filesystem;
using Json = json_io::Json;

// The submission loop: up to this many requests per switch-on.
inline constexpr int SENDE_RUNDEN = 8;
// The developer self-test gets this long, then its process group is killed.
inline constexpr std::chrono::milliseconds SELBSTTEST_FRIST{300'000};

struct Sendeergebnis {
  int anzahl = 0;      // runs that arrived (accepted or already known)
  std::string grund;   // why the loop stopped early; empty otherwise
};
Sendeergebnis senden_schleife(const std::function<einsenden::Einsendebilanz()>& senden);

// The update module's steps, replaceable in tests.
struct Aktualisierer {
  std::function<update::Pruefbefund()> pruefen;
  std::function<update::Unterschiedsbefund()> unterschied;
  std::function<update::Ladebefund()> laden;
  std::function<update::Tauschstart()> anwenden;
  static Aktualisierer standard();
};
struct Pruefergebnis {
  std::string text;
  bool laden_moeglich = false;
};
Pruefergebnis aktualisierung_pruefen(const Aktualisierer& a);
struct Ladeergebnis {
  std::string text;
  bool ok = false;
};
Ladeergebnis aktualisierung_holen(const Aktualisierer& a);

// The developer self-test: the fixed program with the fixed arguments.
struct Selbsttestauftrag {
  fs::path programm;
  std::vector<std::string> argumente;  // after the program
  fs::path arbeitsordner;
  std::chrono::milliseconds frist = SELBSTTEST_FRIST;
};
struct Selbsttestergebnis {
  std::optional<int> code;  // nothing: failure text in fehler
  std::string letzte;       // last non-blank output line, trimmed
  std::string fehler;
};
Selbsttestergebnis selbsttest_ausfuehren(const Selbsttestauftrag& auftrag, std::stop_token stopp = {});
// quarn-dev beside the running program, when it is there.
std::optional<fs::path> entwicklerwerkzeug();

// The last non-blank line of a text, trimmed; bytes that are no UTF-8 replaced.
std::string letzte_zeile(std::string_view ausgabe);

// Archive now: the take-over's balance as a record (fehler set on any failure).
Json verlauf_sichern();
// Regenerate the report: {anzahl} or {fehler}.
Json bericht_erzeugen();

}  // namespace qv::view_einstellungen
