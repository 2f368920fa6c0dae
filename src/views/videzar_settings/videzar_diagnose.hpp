#pragma once
// The recognition check of the overlay view: one run of the developer tool's
// diagnosis (`quarn-dev diagnose`, beside the program's executable) as a child
// process, its German text output read into field records and a one-line
// result. The child runs apart from the user interface: it captures the game
// window, ends with an exit status of its own and may take long.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/kindprozess.hpp"

namespace qv::view_videzar {

inline constexpr int DIAGNOSE_ZEITSCHRANKE_S = 120;
// The developer tool and its subcommand that the check starts.
inline constexpr const char* DIAGNOSE_PROGRAMM = "quarn-dev";
inline constexpr const char* DIAGNOSE_BEFEHL = "diagnose";

struct Diagnosefeld {
  std::string feld;  // the field's number as printed
  std::optional<std::string> name{}, pack{};
  std::optional<double> punkte{};
  bool genommen = false;
  std::string grund{};  // internal, never shown: "", "leer" or "unter_schwelle"
};

struct Diagnoseergebnis {
  bool ok = false;
  std::string meldung;
  bool lief = false;  // the tool ran: the fields below are its output
  std::vector<Diagnosefeld> felder;
  std::optional<int> erkannt, gesamt, dauer_ms;
  bool kein_laden = false;
  std::optional<std::string> quelle;
  std::string roh;
  std::optional<std::filesystem::path> ordner;
};

// Reads the tool's standard output into felder, erkannt, gesamt, dauer_ms,
// kein_laden and quelle. Lines of no known form are skipped.
Diagnoseergebnis diagnose_auswerten(const std::string& ausgabe);

// The diagnosis folder (shots/diagnose below the writable root), made when missing.
std::filesystem::path diagnose_ordner();
// Where the developer tool is expected: beside the running executable.
std::filesystem::path diagnose_programm();

// Runs the tool and returns the complete result; blocks up to the limit (a
// worker's job).
Diagnoseergebnis diagnose_ausfuehren(std::chrono::seconds grenze = std::chrono::seconds(DIAGNOSE_ZEITSCHRANKE_S));
// The result of a finished (or failed) child run.
Diagnoseergebnis diagnose_bewerten(const std::expected<platform::Kindergebnis, std::string>& lauf,
                                   std::chrono::seconds grenze);

}  // namespace qv::view_videzar
