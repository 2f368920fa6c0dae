/*
 * Turns one run of the external diagnosis tool into a Diagnoseergebnis. diagnose_ausfuehren looks
 * for the program, starts it with a time limit and hands the outcome to diagnose_bewerten, which
 * sorts out a failed start, a timeout and a bad exit before it gives the printed text to
 * diagnose_auswerten. That parser goes through the output line by line with the regular
 * expressions below and attaches each candidate to the field header read last. ok becomes true
 * when the exit code is 0 and a count of recognised fields was read; otherwise meldung carries the
 * reason.
 */
#include "views/videzar_settings/videzar_diagnose.hpp"

#include <regex>
#include <sstream>

#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/sprache.hpp"

namespace qv::view_videzar {

namespace fs = std::filesystem;
using sprache::t;

namespace {

// The line forms of the tool's output.
const std::regex& feldzahl_form() {
  static const std::regex r(R"(^\d+ Felder im Bild gefunden \((\w+))");
  return r;
}
const std::regex& feldkopf_form() {
  static const std::regex r(R"(^--- Feld (\d+)\s)");
  return r;
}
const std::regex& kandidat_form() {
  // The groups are score, name, pack and the optional mark: "    0.912  Bomb Wagon
  // [bomba]  <-- genommen" gives 0.912, Bomb Wagon, bomba and a matched fourth group. The pattern
  // demands the four leading blanks, so it has to see the untrimmed line.
  static const std::regex r(R"(^\s{4}(\d+\.\d+)\s{2}(.*?)\s*\[([^\]]*)\]\s*(<--\s*genommen)?\s*$)");
  return r;
}
const std::regex& verworfen_form() {
  static const std::regex r(R"(^\s+->\s*verworfen: bester Wert [\d.]+)");
  return r;
}
const std::regex& bilanz_form() {
  static const std::regex r(R"(^(\d+) von (\d+) Feldern erkannt, (\d+) ms)");
  return r;
}

std::optional<int> ganz(const std::string& text) {
  try {
    // The patterns let digits through and nothing else, so what remains to fail is a number too
    // large for int; it becomes an empty value instead of ending the parse.
    return std::stoi(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string erste_fehlerzeile(const std::string& fehlerausgabe) {
  std::istringstream zeilen(fehlerausgabe);
  std::string zeile;
  std::getline(zeilen, zeile);
  // Searches again from the start after each erase until no marker is left. Empty error output
  // passes through as an empty string, which diagnose_bewerten replaces with a general message.
  for (auto stelle = zeile.find("SystemExit:"); stelle != std::string::npos; stelle = zeile.find("SystemExit:"))
    zeile.erase(stelle, std::string_view("SystemExit:").size());
  return std::string(helfer::getrimmt(zeile));
}

}  // namespace

Diagnoseergebnis diagnose_auswerten(const std::string& ausgabe) {
  Diagnoseergebnis e;
  std::istringstream zeilen(ausgabe);
  std::string zeile;
  // Points into e.felder and is null until the first header. push_back may move the elements, so
  // the pointer is taken anew after each one.
  Diagnosefeld* offen = nullptr;
  std::smatch m;
  while (std::getline(zeilen, zeile)) {
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    const std::string getrimmt(helfer::getrimmt(zeile));
    if (getrimmt.starts_with("KEIN LADEN ERKANNT")) e.kein_laden = true;
    if (std::regex_search(getrimmt, m, feldzahl_form())) e.quelle = m[1].str();
    if (std::regex_search(zeile, m, feldkopf_form())) {
      e.felder.push_back({.feld = m[1].str()});
      offen = &e.felder.back();
      continue;
    }
    if (offen) {
      if (std::regex_match(zeile, m, kandidat_form())) {
        const bool markiert = m[4].matched;
        // The first candidate of a field fills the record, and a later one replaces it only when
        // it carries the mark. A rejected field therefore keeps its first candidate: 0.402 Novice
        // Blade stays visible next to "unter_schwelle".
        if (!offen->punkte || markiert) {
          offen->punkte = std::stod(m[1].str());
          offen->name = std::string(helfer::getrimmt(m[2].str()));
          offen->pack = std::string(helfer::getrimmt(m[3].str()));
          if (markiert) offen->genommen = true;
        }
        continue;
      }
      if (std::regex_search(zeile, m, verworfen_form())) {
        offen->grund = "unter_schwelle";
        continue;
      }
      if (getrimmt == "keine Kandidaten") {
        offen->grund = "leer";
        continue;
      }
    }
    // Stands outside the block above because offen still points at the last field when the closing
    // count arrives. "1 von 6 Feldern erkannt, 128 ms" gives 1, 6 and 128.
    if (std::regex_search(getrimmt, m, bilanz_form())) {
      e.erkannt = ganz(m[1].str());
      e.gesamt = ganz(m[2].str());
      e.dauer_ms = ganz(m[3].str());
    }
  }
  return e;
}

fs::path diagnose_ordner() {
  fs::path ordner = pfade::diagnose_dir();
  std::error_code ec;
  // The error code keeps a failed creation from throwing, so the returned path may name a folder
  // that does not exist.
  fs::create_directories(ordner, ec);
  return ordner;
}

fs::path diagnose_programm() { return pfade::exe_ordner() / DIAGNOSE_PROGRAMM; }

Diagnoseergebnis diagnose_ausfuehren(std::chrono::seconds grenze) {
  const fs::path programm = diagnose_programm();
  std::error_code ec;
  // With an error code the query answers false instead of throwing, so a path that cannot be
  // examined counts as missing.
  if (!fs::is_regular_file(programm, ec)) {
    Diagnoseergebnis e;
    e.meldung = pfade::ist_gefroren()
                    ? t("videzar.ansicht.diagnose_nur_quelltext", {{"ordner", pfade::mitschnitt_dir().string()}})
                    : t("videzar.ansicht.diagnose_fehlt", {{"ordner", pfade::exe_ordner().string()}});
    return e;
  }
  platform::Kindauftrag auftrag{.argumente = {programm.string(), DIAGNOSE_BEFEHL},
                                .frist = std::chrono::duration_cast<std::chrono::milliseconds>(grenze),
                                .arbeitsordner = pfade::res_dir()};
  return diagnose_bewerten(platform::ausfuehren(auftrag), grenze);
}

Diagnoseergebnis diagnose_bewerten(const std::expected<platform::Kindergebnis, std::string>& lauf,
                                   std::chrono::seconds grenze) {
  if (!lauf) {
    Diagnoseergebnis e;
    e.meldung = t("videzar.ansicht.diagnose_start_fehler", {{"grund", lauf.error()}});
    return e;
  }
  // Output printed before the limit is dropped: lief stays false and felder empty.
  if (lauf->zeit_um) {
    Diagnoseergebnis e;
    e.meldung = t("videzar.ansicht.diagnose_zeitschranke",
                  {{"dauer", app_theme::zahl(static_cast<long long>(grenze.count()), 0, " s")}});
    return e;
  }
  Diagnoseergebnis e = diagnose_auswerten(lauf->ausgabe);
  e.lief = true;
  e.roh = lauf->ausgabe;
  e.ordner = diagnose_ordner();
  // The fields parsed so far stay in the result, so a table can appear beside the error message
  // even though ok is false.
  if (lauf->code != 0 || !e.erkannt) {
    const std::string grund = erste_fehlerzeile(lauf->fehlerausgabe);
    e.meldung = grund.empty() ? t("videzar.ansicht.diagnose_kein_ergebnis") : grund;
    return e;
  }
  e.ok = true;
  e.meldung = e.kein_laden ? t("videzar.ansicht.diagnose_kein_laden")
                           : t("videzar.ansicht.diagnose_bilanz",
                               {{"erkannt", *e.erkannt},
                                {"gesamt", *e.gesamt},
                                {"dauer", app_theme::zahl(*e.dauer_ms, 0, " ms")}});
  return e;
}

}  // namespace qv::view_videzar
